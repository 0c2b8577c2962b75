#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/money.h"
#include "printing/tfrmqr0.h"

namespace db {
class Field;
class Table;
}  // namespace db

// The texts of the numeric print items of a detail line (quantities, unit prices, amounts), shared
// by every layout-driven report. An item's label is found on the report form by name: "KPr" + the
// text of Prefix x 1000 + Item, where Prefix is the band digit x 10 + the page design (20 + the
// detail band's design for detail rows). A label the layout does not hold is skipped.
namespace printing {

// A number text made of digits, "-" and "." that is still no number ("1-2", ".").
class AmountTextError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A number field, or a text field holding a number, of the current row as an amount: blank reads
// 0, and so does a text that is no number (a price word), which the quantity and price items print
// as it stands.
core::Money AmountOf(db::Table& Table, const char* Field);
// The same of a field found already.
core::Money AmountOf(const db::Field& Field);

// "KPr" + the text of Prefix x 1000 + Item.
std::string ItemLabelName(int Prefix, int Item);

// Sets the item's label from Value with Decimals places. With Align, a right-aligned label and
// Decimals above 0, and only when the layout gave the label its companions "B" (the fraction,
// right of the shortened label) and "C" (the full width), the integer part goes into the label
// and the fraction into "B", so the points of a column line up; a value with more places than
// Decimals goes whole into "C". Otherwise the label takes the whole value: with DropZero without
// trailing zeros, else with exactly Decimals places unless it has more. BlankZero leaves a zero
// unset.
void FormatNumberItem(TFrmQr0& Form, int Prefix, int Item, core::Money Value, bool Align, int Decimals,
                      bool DropZero, bool BlankZero);

// Item 27 (estimate quantity `fMSu`), 45 (cost quantity `fGSu`) or 69 (their difference) of the
// current row of Mei ("M8MEISAI.DB"), with core::QtyDecimals places. An empty quantity is 0.
void FormatQuantityItem(TFrmQr0& Form, db::Table& Mei, int Prefix, int Item, bool Align, bool DropZero,
                        bool BlankZero);

// Item 29, 46, 51, 52, 71, 94, 95 or 325 (the prices of a line and their differences) of the
// current row of Mei, with core::PriceDecimals places. TaxMode 3 prints item 29 tax included.
// QtyOneRule: 0 always printed; 1 not when both quantities are 1; 2 not when both are 1 and the
// unit is "式".
void FormatPriceItem(TFrmQr0& Form, db::Table& Mei, int Prefix, int Item, bool Align, int TaxMode,
                     bool DropZero, int QtyOneRule, bool BlankZero);

// Items that print numbers (the oldest layouts give them thousands separators) and amounts (the
// yen mark).
bool IsNumericItem(int Item);
bool IsAmountItem(int Item);

// A number text of a grid as an amount: "," ignored, empty as 0, any character other than digits,
// "-" and "." gives 0. Throws AmountTextError for a text of those characters that is no number.
core::Money ParseAmountText(std::string_view Text);

}  // namespace printing
