#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/colour.h"
#include "core/rounding.h"

namespace db {
class Table;
class Field;
}  // namespace db

// The settings record: the one row of "M8drv.DB" in the work folder, shared by every user of that
// folder. An empty field is a normal state; each reader below applies the field's default, so no
// caller repeats one. Readers read the table object's current row as it stands (the settings
// dialog edits that row in place).
namespace core {

// The nine line kinds that have their own colours, in slot order.
inline constexpr std::array<int, 9> kColouredLineKinds = {1, 2, 3, 4, 5, 6, 7, 8, 11};

// One of the ten item-code ranges of the expense split (category 9900); a field may be empty.
struct ExpenseRange {
    std::optional<int> start;
    std::optional<int> end;
    bool operator==(const ExpenseRange&) const = default;
};

class SettingsRecord {
public:
    // `tblDrv` is the open table object on "M8drv.DB" (the data module's `TblDrv`).
    explicit SettingsRecord(db::Table& tblDrv);

    db::Table& table() const { return tbl_; }

    std::string fNengo() const;              // era name for new dates; ""
    int fWa() const;                         // added to an era year to give the Western year; 0
    std::optional<double> fZRitsu() const;   // tax rate in percent for new estimates
    int fZHasu() const;                      // tax rounding 1, 2, 3; 1
    int fZSyori() const;                     // automatic tax 1 on, 2 off; 1
    int fJyun() const;                       // output order 0 print order, 1 item numbers; 1
    std::optional<int> fSyaCD() const;       // own-company code for new estimates
    std::optional<int> fHaHin() const;       // category of the rounding-adjustment line
    std::optional<int> fHaHinCD() const;     // item code of the rounding-adjustment line
    int fSuSyo() const;                      // decimals of quantities; 3
    int fTanSyo() const;                     // decimals of unit prices; 1
    int fKouRen() const;                     // heading line of sub-items 0, 1, 2; 0
    int fTaniMd() const;                     // quantity of "式" lines 1 manual, 2 automatic; 2
    int fSuHa() const;                       // rounding mode of quantities; 1
    int fKinHa() const;                      // rounding mode of amounts; 1
    int fGSyori() const;                     // cost amount from 1 cost qty, 2 estimate qty; 1
    int fYusen() const;                      // 1 item tree first, 2 item names first; 1
    int fAHinCD() const;                     // item code for lines left without one; 0 = off
    int fAHsyCD() const;                     // its category; 0 = the category of the code's class
    int fTHasu(int band) const;              // band 1-6: rounding place of computed prices; 0
    std::string fBunMei(int n) const;        // n 1-2: names of the extra cost categories; ""
    ExpenseRange expenseRange(int n) const;  // n 1-10: `fBunS`n, `fBunE`n, read by position
    double fRou(int n) const;                // n 1-5: labour unit prices A-E, read by position; 0
    std::string fPPat(int n) const;          // n 1-10: report file names, read by position; ""
    Colour fAColor() const;                  // colour of items added automatically; red
    Colour fMCol(int lineKind) const;        // text colour of a line kind; the window-text colour
    bool fMBold(int lineKind) const;         // bold text of a line kind; off
    Colour fMBCol(int lineKind) const;       // background of a line kind; the window colour
    std::string fFName() const;              // font of the detail grid; "" keeps the grid's own
    std::optional<int> fFSize() const;       // its size
    std::string fMeiPat(int n) const;        // n 1-5: user pattern names; "ユーザーパターン"n
    std::optional<int> fHikCD() const;       // current item-master location (`M6hink.DB` `fCD`)
    double fFLSu1() const;                   // constant L of composite formulas; 0
    double fFMSu1() const;                   // constant M of composite formulas; 0

    // The five calculation settings' fields, each with its default applied.
    CalcSettingFields calcSettingFields() const;
    // `fTHasu1` to `fTHasu6`.
    PriceBands priceBands() const;

private:
    db::Field field(const char* name) const;
    db::Field fieldAfter(const char* first, int offset) const;
    std::optional<int> integer(const char* name) const;
    std::optional<double> real(const char* name) const;
    std::string text(const char* name) const;

    db::Table& tbl_;
};

// Sets QtyDecimals, PriceDecimals, QtyRounding, AmountRounding and CostQtyMode from the settings
// record (the main window at start-up and the settings dialog's OK).
void LoadCalcSettings(const SettingsRecord& record);

}  // namespace core
