/*
 * Gives typed access to the current row of the settings table. Each reader looks its field up at
 * the time of the call and turns an empty field into a default or nullopt, so the object holds no
 * values of its own. Fields are reached in three ways: by name, by position after a named first
 * field, or by a built name that may be absent from the table. LoadCalcSettings() passes five of
 * the values on to ApplyCalcSettings().
 */
#include "core/settingsrecord.h"

#include <stdexcept>

#include "core/schema.h"
#include "platform/db/table.h"

namespace core {

namespace {

// Both limits are allowed values. checkNumber("price band", 7, 1, 6) throws with the text "price
// band 7 is outside 1 to 6".
void checkNumber(const char* what, int n, int low, int high) {
    if (n < low || n > high) {
        throw std::out_of_range(std::string(what) + " " + std::to_string(n) + " is outside " +
                                std::to_string(low) + " to " + std::to_string(high));
    }
}

}  // namespace

// Keeps a reference, so the table object must outlive this record.
SettingsRecord::SettingsRecord(db::Table& tblDrv) : tbl_(tblDrv) {}

db::Field SettingsRecord::field(const char* name) const {
    return tbl_.field(name);
}

// The groups addressed by position: the first field by name, the others as the fields after it.
db::Field SettingsRecord::fieldAfter(const char* first, int offset) const {
    // Offset 0 is the first field itself. The result depends on the column order of the table: a
    // column inserted within a group would shift the later members of that group.
    return tbl_.field(tbl_.field(first).index() + offset);
}

// Keeps an empty field apart from a stored 0. With value_or(1), for instance, an empty field reads
// 1 but a stored 0 stays 0.
std::optional<int> SettingsRecord::integer(const char* name) const {
    const auto f = field(name);
    if (f.isNull()) {
        return std::nullopt;
    }
    return f.asInteger();
}

std::optional<double> SettingsRecord::real(const char* name) const {
    const auto f = field(name);
    if (f.isNull()) {
        return std::nullopt;
    }
    return f.asFloat();
}

std::string SettingsRecord::text(const char* name) const {
    return field(name).asString();
}

std::string SettingsRecord::fNengo() const {
    return text("fNengo");
}
int SettingsRecord::fWa() const {
    return integer("fWa").value_or(0);
}
std::optional<double> SettingsRecord::fZRitsu() const {
    return real("fZRitsu");
}
int SettingsRecord::fZHasu() const {
    return integer("fZHasu").value_or(1);
}
int SettingsRecord::fZSyori() const {
    return integer("fZSyori").value_or(1);
}
// The exports compare the field with "0" (print order); an empty field is item-number order.
int SettingsRecord::fJyun() const {
    return integer("fJyun").value_or(1);
}
std::optional<int> SettingsRecord::fSyaCD() const {
    return integer("fSyaCD");
}
std::optional<int> SettingsRecord::fHaHin() const {
    return integer("fHaHin");
}
std::optional<int> SettingsRecord::fHaHinCD() const {
    return integer("fHaHinCD");
}
int SettingsRecord::fSuSyo() const {
    return integer("fSuSyo").value_or(3);
}
int SettingsRecord::fTanSyo() const {
    return integer("fTanSyo").value_or(1);
}
int SettingsRecord::fKouRen() const {
    return integer("fKouRen").value_or(0);
}
int SettingsRecord::fTaniMd() const {
    return integer("fTaniMd").value_or(2);
}
int SettingsRecord::fSuHa() const {
    return integer("fSuHa").value_or(1);
}
int SettingsRecord::fKinHa() const {
    return integer("fKinHa").value_or(1);
}
int SettingsRecord::fGSyori() const {
    return integer("fGSyori").value_or(1);
}
int SettingsRecord::fYusen() const {
    return integer("fYusen").value_or(1);
}
int SettingsRecord::fAHinCD() const {
    return integer("fAHinCD").value_or(0);
}
int SettingsRecord::fAHsyCD() const {
    return integer("fAHsyCD").value_or(0);
}
int SettingsRecord::fTHasu(int band) const {
    checkNumber("price band", band, 1, 6);
    // Band 3 reads "fTHasu3". The temporary string lives until the end of the full expression, so
    // its c_str() is valid throughout the lookup.
    return integer(("fTHasu" + std::to_string(band)).c_str()).value_or(0);
}
std::string SettingsRecord::fBunMei(int n) const {
    checkNumber("cost category name", n, 1, 2);
    return text(("fBunMei" + std::to_string(n)).c_str());
}

// Start and end fields alternate, so range n takes the offsets 2(n - 1) and 2(n - 1) + 1: range 3
// reads offsets 4 and 5. Each end is tested for itself, so a range can come back with one end set
// and the other empty.
ExpenseRange SettingsRecord::expenseRange(int n) const {
    checkNumber("expense range", n, 1, kDrvBunFieldCount / 2);
    const auto read = [](const db::Field& f) -> std::optional<int> {
        if (f.isNull()) {
            return std::nullopt;
        }
        return f.asInteger();
    };
    const std::string first(kDrvBunFirstField);
    return {read(fieldAfter(first.c_str(), 2 * (n - 1))), read(fieldAfter(first.c_str(), 2 * (n - 1) + 1))};
}

double SettingsRecord::fRou(int n) const {
    checkNumber("labour unit price", n, 1, kDrvRouFieldCount);
    const auto f = fieldAfter(std::string(kDrvRouFirstField).c_str(), n - 1);
    return f.isNull() ? 0.0 : f.asFloat();
}

std::string SettingsRecord::fPPat(int n) const {
    checkNumber("report file name", n, 1, kDrvPPatFieldCount);
    return fieldAfter(std::string(kDrvPPatFirstField).c_str(), n - 1).asString();
}

Colour SettingsRecord::fAColor() const {
    return integer("fAColor").value_or(colour::Red);
}

// The grid reads these by name ("fMCol" and the line kind); a kind without colours of its own
// (0 通常) reads the default.
Colour SettingsRecord::fMCol(int lineKind) const {
    // findField() may find nothing, hence the test before use: a line kind without a column gets
    // the default, as does an empty field. Reading a large integer lets values beyond the range of
    // int reach the cast whole.
    const auto f = tbl_.findField("fMCol" + std::to_string(lineKind));
    return f && !f.isNull() ? static_cast<Colour>(f.asLargeInt()) : colour::WindowText;
}
bool SettingsRecord::fMBold(int lineKind) const {
    const auto f = tbl_.findField("fMBold" + std::to_string(lineKind));
    // A missing column, an empty field and a stored false all give false.
    return f && !f.isNull() && f.asBool();
}
Colour SettingsRecord::fMBCol(int lineKind) const {
    const auto f = tbl_.findField("fMBCol" + std::to_string(lineKind));
    return f && !f.isNull() ? static_cast<Colour>(f.asLargeInt()) : colour::Window;
}

std::string SettingsRecord::fFName() const {
    return text("fFName");
}
std::optional<int> SettingsRecord::fFSize() const {
    return integer("fFSize");
}
std::string SettingsRecord::fMeiPat(int n) const {
    checkNumber("user pattern", n, 1, 5);
    const auto name = "fMeiPat" + std::to_string(n);
    const auto f = field(name.c_str());
    // Replaces an empty field alone, with the pattern number attached: n = 2 gives "ユーザーパターン2".
    return f.isNull() ? "ユーザーパターン" + std::to_string(n) : f.asString();
}
std::optional<int> SettingsRecord::fHikCD() const {
    return integer("fHikCD");
}
double SettingsRecord::fFLSu1() const {
    return real("fFLSu1").value_or(0.0);
}
double SettingsRecord::fFMSu1() const {
    return real("fFMSu1").value_or(0.0);
}

CalcSettingFields SettingsRecord::calcSettingFields() const {
    // The values are matched by position, so their order must follow the members of
    // CalcSettingFields. A row with all five fields empty gives 3, 1, 1, 1, 1.
    return {fSuSyo(), fTanSyo(), fSuHa(), fKinHa(), fGSyori()};
}

PriceBands SettingsRecord::priceBands() const {
    PriceBands bands{};
    for (int band = 1; band <= 6; ++band) {
        // Bands count from 1 and the array from 0: band 1 goes to slot 0, band 6 to slot 5.
        bands[band - 1] = fTHasu(band);
    }
    return bands;
}

// Passes on the values as they are at the time of the call; after an edit of the record it must be
// called again for the new values to reach ApplyCalcSettings().
void LoadCalcSettings(const SettingsRecord& record) {
    ApplyCalcSettings(record.calcSettingFields());
}

}  // namespace core
