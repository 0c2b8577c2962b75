#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/amountrows.h"
#include "core/totals.h"
#include "platform/ui/messagebox.h"

namespace db {
class Table;
}  // namespace db

// The bulk conversions of the estimate window: one value rewritten on every item line of a line
// range of the item shown (unit prices or costs, both quantities, one quantity, labour factors).
// The lines are written through the document's own line table, whose validation rules recompute
// each line's amounts as a price or quantity is set; its before-post and after-post events are
// detached and its controls disabled for the run and restored on every way out.
namespace estimate {

class MisDocument;

// --- the dialogs' entries ---

// What the range, rate and digit entries of a conversion dialog hold after its OK: the range filled
// in and checked, or the refusal to show (and the entry to focus) while the dialog stays open.
struct ConversionInput {
    int first = 0;
    int last = 0;
    int rate = 100;             // whole per cent
    std::optional<int> digits;  // the rounding digit; none when its entry is empty
    std::string firstText;      // the range entries as they read after filling in
    std::string lastText;
};
struct ConversionCheck {
    std::optional<ConversionInput> input;
    ui::Message refusal;
    bool focusRate = false;  // the refusal is about the rate
};
// An empty first line is line 1, an empty last line the item's last line `lineCount`, and a last
// line above it is lowered to it; a last line before the first, or an entry that is no whole
// number, is refused.
ConversionCheck CheckConversionInput(std::string_view first, std::string_view last, std::string_view rate,
                                     std::string_view digit, int lineCount);

// The refusal of a rounding digit beyond what the member allows; nothing when it is allowed.
std::optional<ui::Message> CheckPriceDigit(std::optional<int> digits);     // 0 to 6
std::optional<ui::Message> CheckQuantityDigit(std::optional<int> digits);  // 0 to 3

// --- the conversions ---

// What 単価一括変換 and 原価一括変換 take from a line, by the entry of their value list.
enum class PriceSource { Price = 0, Cost = 1, MasterPrice = 2, Composite = 3, ListPrice = 4 };

struct PriceConversion {
    bool unitPrice = true;  // 単価一括変換; false: 原価一括変換
    PriceSource source = PriceSource::Price;
    int compositeMode = 0;  // 複合値: 0 master values, 1 master or entered values, 2 entered values
    int rate = 100;
    std::optional<int> digits;  // round to 10^digits; none: to PriceDecimals places
};

// The master tables the composite price reads (open): "M7HINCD.DB", "M6FUK.DB" and the settings
// record.
struct CompositeTables {
    db::Table& categories;
    db::Table& formulas;
    db::Table& settings;
};

// The new unit price or cost from a line's value: rate × value / 100 rounded by the estimate's
// price rounding `fHasu`, to 10^digits or to PriceDecimals places.
double ConvertedPrice(double value, int rate, std::optional<int> digits, int fHasu);

// Runs a conversion on lines `first` to `last` of item `kouNo` of `doc`: every line of kind 0 or 1
// with an item code (1000 and above) is handed to the member's rule, which edits it (or leaves it);
// the line is then posted. Afterwards the item is recomputed, the whole item or (labour factors)
// only its totals. One transaction: on any failure the estimate is as it was and the exception
// passes on.
class RangeConversion {
public:
    RangeConversion(MisDocument& doc, const core::CalcTables& tables, core::TotalsHost& host);

    void ConvertPrices(int kouNo, int first, int last, const PriceConversion& conversion,
                       const CompositeTables& composite);
    // Both quantities × rate / 100, rounded by QtyRounding to `digits` places; a line with both 0
    // is left.
    void ConvertQuantities(int kouNo, int first, int last, int rate, int digits);
    // One quantity from the other (or itself): target := source × rate / 100; a line whose source
    // is 0 is left.
    void ConvertQuantity(int kouNo, int first, int last, bool fromCost, bool toCost, int rate, int digits);
    // The labour factor × rate / 100 rounded to 3 decimals by `roundingMode` (1 half up,
    // 2 truncate, 3 up); a line with factor 0 is left.
    void ConvertLabourFactors(int kouNo, int first, int last, int rate, int roundingMode);

private:
    enum class Recompute { Item, TotalsOnly };
    // `convert` returns false when it left the line as it was.
    void run(int kouNo, int first, int last, const std::function<bool(db::Table&)>& convert,
             Recompute recompute);
    // The line table re-read and back on line `line` (the first line when it is gone).
    void backTo(std::optional<int> line);

    MisDocument& doc_;
    core::CalcTables tables_;
    core::TotalsHost& host_;
};

// --- 発注先一括入力 ---

// The entries of the supplier bulk entry after OK: the range (an empty first line is 1, an empty
// last line the item's `lineCount`) and the supplier code, or the refusal while the dialog stays
// open. `supplierExists` looks a code up in the supplier master.
struct SupplierInput {
    int first = 0;
    int last = 0;
    std::optional<int> code;  // none: the supplier code is emptied
};
struct SupplierCheck {
    std::optional<SupplierInput> input;
    ui::Message refusal;
    int focus = 0;  // the entry to focus: 1 first line, 2 last line, 3 supplier code
};
SupplierCheck CheckSupplierInput(std::string_view first, std::string_view last, std::string_view code,
                                 int lineCount, const std::function<bool(int)>& supplierExists);

inline constexpr std::string_view kSupplierMissingMessage = "\r\n発注先ﾏｽﾀが見つかりません";

// `SetSupplierRange`: sets `fHatCD` of the item lines (kind 0-3 or 7, code above 999) numbered
// `first` to `last` of item `kouNo`; with `subItems`, also of every item line of the items that the
// range's link lines stand for, at every depth. Other lines are left, and so is `fHatMei`. An item
// met again on its own link path throws core::ItemTreeError. One transaction: on any failure
// nothing has changed.
void SetSupplierRange(const core::CalcTables& tables, std::string_view misNo, int kouNo, int last, int first,
                      std::optional<int> code, bool subItems);

}  // namespace estimate
