#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/amountrows.h"
#include "core/formulas.h"
#include "core/money.h"
#include "platform/ui/messagebox.h"

namespace db {
class Table;
}  // namespace db

// The price calculators of the estimate window: the sums they offer over an item's lines, the
// rounding of their results, the reading of their entries and the writing of a result into the
// current line. The sums read the lines through table objects of their own, so no cursor of the
// window moves under them.
namespace estimate {

// One detail line as the sums read it. Empty numbers read 0.
struct PriceLine {
    int fGyoNo = 0;
    int fGyoKu = 0;
    bool link = false;  // the code is 1-999: the line stands for a sub-item
    double fMSu = 0;
    double fGSu = 0;
    double fKake = 0;
    double fKin = 0;
    double fGen = 0;
    double fZai = 0;
    double fZGen = 0;
    double fRoumu = 0;
    double fRGen = 0;
    double fKeihi = 0;
    double fKGen = 0;
    double fEKei1 = 0;
    double fEGen1 = 0;
    double fEKei2 = 0;
    double fEGen2 = 0;
    core::Money fTeiKin;
    double fMKake1 = 0;  // on a link line: the sub-item's consumption tax
    double fMKake4 = 0;  // on a link line: the sub-item's factor totals
    double fMKake5 = 0;
    double fMasTan = 0;
    double fMasGen = 0;
    int fRitsu1 = 0;
    int fRitsu2 = 0;
};

// The current line of `t` as the sums read it.
PriceLine PriceLineOf(db::Table& t);
// The lines of item `kouNo` of estimate `misNo` in line order, read through a table object of
// their own on the work tables. A quantity text that is no number throws db::Error naming the
// field. `typing`, the window's line table on that item: the line it edits counts with what is
// typed, not with its stored values, and a line it inserts (as line 0) is counted too.
std::vector<PriceLine> ReadItemLines(const core::CalcTables& tables, std::string_view misNo, int kouNo,
                                     db::Table* typing = nullptr);

// --- the range dialog ---

// The range typed into the range dialog, or the refusal to show while the dialog stays open:
// a bound that is no whole number, a 0 in either bound, a bound beyond `maximum`, a last line
// before the first, checked in that order.
struct RangeInput {
    std::optional<std::pair<int, int>> range;
    ui::Message refusal;
};
RangeInput CheckRange(std::string_view first, std::string_view last, int maximum);

// --- entries of the calculators ---

// What an entry of a calculator holds: nothing (the result is cleared), "-" alone (the result
// shown stays), a number, or a text that is no number.
struct EntryValue {
    enum Kind { Empty, Minus, Number, Invalid } kind = Empty;
    double value = 0;
};
EntryValue ReadEntry(std::string_view text);

// The message of an entry that is no number (a percentage with two points, say).
std::string NotANumberMessage(std::string_view text);
// The message of an entry that is no whole number (a line number, a rate).
std::string NotAWholeNumberMessage(std::string_view text);

// The rounding of every calculator result: the estimate's price rounding `fHasu` to
// PriceDecimals places.
double RoundResult(int fHasu, double value);

// --- 範囲×％ ---

inline constexpr int kRangeSumCount = 7;
extern const std::array<const char*, kRangeSumCount> kRangeSumCaptions;
// Sums over lines `first` to `last`; amounts of kinds 0-3, quantities and factor products of
// kinds 0-3 and 7.
std::array<double, kRangeSumCount> RangeSums(const std::vector<PriceLine>& lines, int first, int last);
// Entries 0 and 3 take the value as a percentage of the sum, the others as a factor.
bool RangeSumIsPercent(int entry);

// --- 合計×％ ---

inline constexpr int kItemSumCount = 13;
// The captions of the thirteen entries; entries 4, 5, 10 and 11 are named after the two extra
// cost groups of the settings record.
std::array<std::string, kItemSumCount> ItemSumCaptions(std::string_view bunMei1, std::string_view bunMei2);
// Sums over the item's lines of kinds 0-3 except line `currentLine`; a link line's amount
// without the tax it carries; the list-price amounts in the money form.
std::array<double, kItemSumCount> ItemSums(const std::vector<PriceLine>& lines, int currentLine);

// --- 労務費 ---

inline constexpr int kLabourSumCount = 4;
extern const std::array<const char*, kLabourSumCount> kLabourSumCaptions;
// Factor totals of the item's lines of kinds 0-3 and 7: estimate and cost quantities, with and
// without composite lines; a link line adds the totals it carries. Each rounded half up to four
// decimals.
std::array<double, kLabourSumCount> LabourSums(const std::vector<PriceLine>& lines);
// The entries of the labour unit-price list: "単価 1 ： 5000", ...
std::array<std::string, 5> LabourPriceCaptions(const std::array<double, 5>& prices);

// --- 雑材率 ---

// The miscellaneous material of the item: every line of kind 0-3 but `currentLine` adds its
// material amount (`fZai`, or the material cost `fZGen` for the cost side) × its rate
// (`fRitsu1` or `fRitsu2`) / 100.
double MiscMaterialSum(const std::vector<PriceLine>& lines, int currentLine, bool costSide, int rateNo);

// --- writing into the current line ---

// Writes `value` into `field` of the current line of `line` (put into edit state when browsing).
// On the unit price the tax-included price fSouTan goes first. The field's rules recompute the
// line's amounts; the line is left in edit state.
void WritePriceResult(db::Table& line, const core::FormulaHeader& header, std::string_view field,
                      double value);

// 雑材率 written into `field` of the current line: the sum rounded by fHasu, and on the unit price
// fSouTan from the sum by the tax rounding fZHasu.
void WriteMiscMaterial(db::Table& line, const core::FormulaHeader& header, std::string_view field,
                       double sum);

// 単価文字 switched on (kind 7; a "0" price becomes an empty price text) or off (kind 0; prices
// from the master price × fTRitsu / 100 and the master cost).
void SetPriceWord(db::Table& line, const core::FormulaHeader& header, bool on);

// --- 複合単価に変更 ---

// The composite price of the current line for the unit price (`unitPrice`) or the cost, from the
// master values (`masterValues`) or the line's own. `categories` is "M7HINCD.DB", `formulas`
// "M6FUK.DB", `settings` the settings record, all open. Nothing, with `refusal` set, when the
// line's category or its composite formula is missing.
struct CompositeResult {
    std::optional<double> price;
    std::string refusal;
};
CompositeResult CompositePriceOfLine(db::Table& line, db::Table& header, db::Table& categories,
                                     db::Table& formulas, db::Table& settings, bool unitPrice,
                                     bool masterValues, core::FormulaHost& host);
// The same for the bulk conversion: `mode` 0 master values, 1 master or entered values, 2 entered
// values; "T" stands for the line's factor `fKake1`, factor 1 when it has none.
CompositeResult ConvertedCompositePrice(db::Table& line, db::Table& header, db::Table& categories,
                                        db::Table& formulas, db::Table& settings, bool unitPrice, int mode,
                                        core::FormulaHost& host);

}  // namespace estimate
