#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace db {
class Table;
}

// The master files of the DOS version: fixed-size binary records without header or trailer. Each
// reader opens its target table object, appends one row per record (or per entry), and closes the
// table at the end, also on error; it returns the rows it added. A file shorter than its fixed
// layout, a digit field holding another character than a digit or a blank, a text that is no CP932
// or a row the target refuses (a duplicate code) throws DosFileError. The readers open no
// transaction: the caller holds one on the target's database, so that a failure leaves it as it
// was.
namespace tools {

// A refused DOS file: the file, the record (from 1; 0 for the file as a whole) and the field (empty
// for the record as a whole).
class DosFileError : public std::runtime_error {
public:
    DosFileError(std::string file, int record, std::string field, const std::string& cause);
    const std::string& file() const { return file_; }
    int record() const { return record_; }
    const std::string& field() const { return field_; }

private:
    std::string file_;
    int record_;
    std::string field_;
};

// Rounds the fraction of `value` to `digits` decimals: mode 0 and 1 half up, 2 down, 3 up, any other
// mode not at all. A negative value's magnitude is rounded and its sign put back.
// Kept apart from core's RoundAmount and RoundToPlace, which round in the money form: this rounds a
// DOS single-precision real (a labour factor, not an amount) in floating point, and takes any
// magnitude such a record holds, where the money form would refuse one beyond its range.
double RoundDecimal(unsigned mode, int digits, double value);

// An item file "Hin" + class number n (1 to 24): items n * 1000 + slot, and their item numbers.
int ReadDosItemFile(const std::filesystem::path& file, db::Table& TblHin);
// "HIMST": six classes per record.
int ReadDosClassFile(const std::filesystem::path& file, db::Table& TblMst);
// "M4Kis.dt": calculation formulas.
int ReadDosKisFile(const std::filesystem::path& file, db::Table& TblKis);
// "M4Tis.dt": customers.
int ReadDosTisFile(const std::filesystem::path& file, db::Table& TblTis);
// "M4Tnt.dt": persons in charge.
int ReadDosTntFile(const std::filesystem::path& file, db::Table& TblTnt);
// "M4Bco.dt": remarks, numbered by their place in the file.
int ReadDosBcoFile(const std::filesystem::path& file, db::Table& TblBco);
// "M4Kom.dt": construction item names, numbered by their place in the file.
int ReadDosKomFile(const std::filesystem::path& file, db::Table& TblKom);
// "M4Jyoken.dt": condition names.
int ReadDosJyokenFile(const std::filesystem::path& file, db::Table& TblJMei);
// "ﾀﾝｲ.dt": forty units of one record, the empty ones skipped.
int ReadDosTaniFile(const std::filesystem::path& file, db::Table& TblTani);

}  // namespace tools
