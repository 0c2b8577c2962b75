/*
 * Turns the stored lines of one estimate into a material summary: a grid of text rows with
 * headings, item rows, subtotals and a grand total, plus plain number lists for the chart.
 * SummariseMaterials reads and filters the lines, sorts them, loads the category names and expense
 * groups, and hands everything to a Builder, which makes one forward pass. The pass finds rows and
 * subtotals by comparing neighbouring lines, so it depends on the sort having run first. The
 * remaining functions serve the window around the grid: the supplier choice, writing a changed
 * unit price back to the matching lines, and the tree of linked items.
 */
#include "estimate/materialsummary.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "core/linecode.h"
#include "core/money.h"
#include "core/recalc.h"
#include "core/rounding.h"
#include "core/schema.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/text/format.h"

namespace estimate {

const std::array<const char*, kSummaryColumnCount> kSummaryTitles = {
    "コード",  "名    称",  "見積数",    "原価数",    "単位",     "単   価", "金   額",
    "原   価", "原価金額",  "粗利益",    "利益率(%)", "工　数",   "ﾏｽﾀ単価", "ﾏｽﾀ原価",
    "品  番",  "外部ｺｰﾄﾞ1", "外部ｺｰﾄﾞ2", "定   価",   "定価金額", "品種"};

namespace {

constexpr std::string_view kSubCategoryLabel = "小　分　類  計";
constexpr std::string_view kMajorLabel = "品  種  小  計";
constexpr std::string_view kMaterialsLabel = "材　料　費　小　計";
constexpr std::string_view kExpensesLabel = "経　費　合　計";
constexpr std::string_view kGrandLabel = "合　  　    計";
constexpr std::string_view kLumpSumUnit = "式";
// The expense group after the last line.
constexpr int kNoGroup = 9;

constexpr const char* kQtyFormat = "#,##0.###";
constexpr const char* kAmountFormat = "#,##0";
constexpr const char* kMasterFormat = "#,##0.#";

// A number field or a number text; a text that is no number counts 0.
double numberOrZero(const db::Field& f) {
    if (f.isNull()) {
        return 0;
    }
    // A text field may hold a word instead of a number; it adds nothing to the totals instead of
    // stopping the summary.
    if (f.category() == db::FieldCategory::Text) {
        return text::parseFloat(f.asString()).value_or(0);
    }
    return f.asFloat();
}

// Drops leading blanks and control characters. The cast to unsigned matters: with a signed char
// the bytes of Japanese text are negative, would compare below ' ' and be stripped as well.
std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') {
        s.remove_prefix(1);
    }
    return s;
}

// Both quantities must be exactly 1 and the unit must be 式 apart from leading blanks. Such lines
// may share a row even at different prices, see takeRow.
bool isLumpSum(const SummaryLine& l) {
    return l.qty == 1 && l.costQty == 1 && trimLeft(l.unit) == kLumpSumUnit;
}

// Compares the values after conversion to Money, so a floating-point difference that the
// conversion drops does not make two prices different.
bool sameMoney(double a, double b) {
    return core::Money::fromReal(a) == core::Money::fromReal(b);
}

// The code as a number when it is one: codes order 999 < 1001 < 10001, as they read.
std::optional<long long> codeNumber(const std::string& code) {
    // The limit of 15 digits keeps std::stoll within range, so it cannot throw here. A longer
    // code, or one with a sign, letter or blank, is ordered as text.
    if (code.empty() || code.size() > 15 || code.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoll(code);
}

// Number codes come before text codes, and two text codes compare byte by byte. So 999, 1001 and
// A10 stand in that order.
bool codeBefore(const std::string& a, const std::string& b) {
    const std::optional<long long> x = codeNumber(a);
    const std::optional<long long> y = codeNumber(b);
    if (x && y) {
        return *x < *y;
    }
    if (x || y) {
        return x.has_value();
    }
    return a < b;
}

// The lines in the summary's order: category, code, name, then unit price and cost as numbers.
// The line table's index keeps prices as texts (1000 before 200) and puts lines of one code that
// are named differently between each other; the rows are built from runs of this order.
void sortSummaryLines(std::vector<SummaryLine>& lines) {
    // The sort is stable: lines that tie on every key keep the order in which they were read, and
    // the first of them supplies the descriptive cells of its row.
    std::stable_sort(lines.begin(), lines.end(), [](const SummaryLine& a, const SummaryLine& b) {
        if (a.category != b.category) {
            return a.category < b.category;
        }
        if (a.code != b.code) {
            return codeBefore(a.code, b.code);
        }
        if (a.name != b.name) {
            return a.name < b.name;
        }
        if (!sameMoney(a.price, b.price)) {
            return a.price < b.price;
        }
        if (!sameMoney(a.cost, b.cost)) {
            return a.cost < b.cost;
        }
        return false;
    });
}

// The sums carried at every level: item row, category, major category, expense group and whole
// estimate. Profit is derived from amount and cost on request, so it cannot drift from them.
struct Totals {
    double amount = 0;
    double cost = 0;
    double hours = 0;
    double listAmount = 0;

    void add(const Totals& o) {
        amount += o.amount;
        cost += o.cost;
        hours += o.hours;
        listAmount += o.listAmount;
    }
    double profit() const { return amount - cost; }
};

// The profit as a percentage of the amount, not of the cost: an amount of 1000 with a cost of 750
// gives 250 / 1000 * 100 = 25.0. A zero amount is answered first because it would be the divisor.
std::string profitRate(const Totals& t) {
    if (t.amount == 0) {
        return "0.0";
    }
    return text::formatFloat("##0.0", t.profit() / t.amount * 100);
}

// The texts of the lists the chart reads: plain numbers without grouping.
std::string listText(double v) {
    return text::floatToStr(v);
}

// Writes the rows the way the grid is filled: cells go into the current row, and a row is only
// added when the current one is finished (a heading may share its row with what follows).
class RowWriter {
public:
    explicit RowWriter(std::vector<SummaryRow>& rows) : rows_(rows) {}

    // The index of the row being filled, which equals the number of finished rows. That row need
    // not exist in `rows_` until something is put into it.
    int current() const { return static_cast<int>(written_); }
    // Creates missing rows up to `row`. An earlier, finished row can be addressed too; that is how
    // totals get into a heading row written long before.
    void put(int row, int column, std::string text) {
        while (rows_.size() <= static_cast<std::size_t>(row)) {
            rows_.emplace_back();
        }
        rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = std::move(text);
    }
    void put(int column, std::string text) { put(current(), column, std::move(text)); }
    void advance() { ++written_; }
    // Drops cells written into a row that was never finished.
    void finish() { rows_.resize(written_); }

    // The totals' cells of a subtotal row (label, amount, cost, profit, rate, hours, list amount).
    void totals(int row, const Totals& t) {
        put(row, kSumAmount, text::formatFloat(kAmountFormat, t.amount));
        put(row, kSumCostAmount, text::formatFloat(kAmountFormat, t.cost));
        put(row, kSumProfit, text::formatFloat(kAmountFormat, t.profit()));
        put(row, kSumProfitRate, profitRate(t));
        put(row, kSumHours, text::formatFloat("#,##0.0000", t.hours));
        put(row, kSumListAmount, text::formatFloat(kAmountFormat, t.listAmount));
    }
    // Uses the current row even if cells were already put there: the label replaces the name, but
    // a code left in the row would stay visible.
    void subtotal(std::string_view label, const Totals& t) {
        put(kSumName, std::string(label));
        totals(current(), t);
        advance();
    }

private:
    std::vector<SummaryRow>& rows_;
    std::size_t written_ = 0;
};

// In cost quantity mode 1 costs are computed on the line's own cost quantity, otherwise on the
// estimate quantity.
double costQtyFor(double qty, double costQty) {
    return core::CostQtyMode == 1 ? costQty : qty;
}

// One item row: consecutive lines of one category and code at one price, or lump sums.
struct ItemRow {
    // Points into the caller's line vector, which must not change while the row is in use.
    const SummaryLine* first = nullptr;
    double price = 0;
    double cost = 0;
    bool lumpSum = false;
    int lineCount = 0;
    double qty = 0;
    double costQty = 0;
    Totals totals;
};

// Makes the single pass over the sorted lines. It keeps references to its arguments, so these must
// outlive it, and build() moves the result out, so an object serves for one call.
class Builder {
public:
    Builder(const std::vector<SummaryLine>& lines, const SummaryConditions& conditions,
            const ExpenseGroups& groups, const std::function<std::string(int)>& categoryName)
        : lines_(lines),
          conditions_(conditions),
          groups_(groups),
          categoryName_(categoryName),
          out_(summary_.rows) {
        summary_.tag = conditions.mode == SummaryMode::Categories ? 1 : 0;
        summary_.supplier = conditions.supplier;
    }

    // Each turn of the loop opens headings if the category changed, takes one row's worth of
    // lines, adds it to the running totals and then looks at the next line to decide which
    // subtotals are due. Without lines the result carries only the mode tag and the supplier: no
    // rows, not even a grand total.
    MaterialSummary build() {
        if (lines_.empty()) {
            return std::move(summary_);
        }
        std::optional<int> major;
        std::optional<int> category;
        int headingRow = 0;
        int categoryRow = 0;
        int group = 0;
        std::size_t i = 0;
        while (i < lines_.size()) {
            const SummaryLine& line = lines_[i];
            const bool expense = line.category >= kFirstExpenseCategory;
            // The hundreds of a category form its major category: 305 belongs to 300. The empty
            // optional differs from any number, so the first line always opens a heading.
            if (major != line.category / 100) {
                major = line.category / 100;
                // Remembered because in 品種 mode the major category's totals are written back into
                // this row once its last line is known.
                headingRow = out_.current();
                out_.put(kSumCode, std::to_string(*major * 100));
                out_.put(kSumName, categoryName_(*major * 100));
                // When the category is itself a round hundred, its own heading would repeat this
                // one. The row stays open and the category heading below overwrites it with the
                // same code and name.
                if (line.category % 100 != 0) {
                    out_.advance();
                }
                if (expense) {
                    // Sets the group for the first expense line. Later changes of group come from
                    // the look-ahead after each row.
                    group = ExpenseGroupOf(groups_, codeOf(line));
                }
            }
            if (category != line.category) {
                category = line.category;
                out_.put(kSumCode, std::to_string(line.category));
                out_.put(kSumName, categoryName_(line.category));
                if (itemsMode() || !expense) {
                    categoryRow = out_.current();
                    out_.advance();
                } else {
                    // In 品種 mode an expense category gets no row of its own. The row stays open
                    // for the group subtotal, whose label replaces the name; the code has to be
                    // blanked here or it would stand beside that label.
                    out_.put(kSumCode, {});
                }
            }
            // Moves `i` past the lines it used, so from here on lines_[i] is the first line of the
            // next row, while `line` still refers to the first line of this one.
            const ItemRow row = takeRow(i);
            if (itemsMode()) {
                writeItemRow(row);
            }
            // The totals are kept in both modes; the mode only decides whether item rows are
            // written.
            categoryTotals_.add(row.totals);
            majorTotals_.add(row.totals);
            grandTotals_.add(row.totals);
            if (expense) {
                groupTotals_.add(row.totals);
                expenseTotals_.add(row.totals);
            }
            const SummaryLine* next = i < lines_.size() ? &lines_[i] : nullptr;
            if (expense) {
                // Past the last line the group is kNoGroup, which no expense code yields, so the
                // last open group gets its subtotal too.
                const int nextGroup = next != nullptr ? ExpenseGroupOf(groups_, codeOf(*next)) : kNoGroup;
                if (nextGroup != group) {
                    out_.subtotal(ExpenseSubtotalLabel(groups_, group), groupTotals_);
                    storeGroup(group, groupTotals_);
                    groupTotals_ = {};
                    group = nextGroup;
                }
                // Expense rows are subtotalled by group only; the category and major subtotals
                // below are for materials.
                continue;
            }
            // The subtotals must close from the inside out, category, then major category, then
            // all materials, because in 明細 mode each one appends a row.
            const bool categoryEnds = next == nullptr || next->category != line.category;
            if (categoryEnds) {
                // A round hundred such as 300 gets no sub-category subtotal; its sums go into the
                // major category's subtotal.
                if (line.category % 100 != 0) {
                    subtotalInto(categoryRow, kSubCategoryLabel, categoryTotals_);
                }
                categoryTotals_ = {};
            }
            if (next == nullptr || next->category / 100 != line.category / 100) {
                subtotalInto(headingRow, kMajorLabel, majorTotals_);
                summary_.majors.push_back(listText(majorTotals_.amount));
                summary_.majors.push_back(listText(majorTotals_.cost));
                summary_.majors.push_back(listText(majorTotals_.profit()));
                majorTotals_ = {};
            }
            // Expense categories sort behind all material categories, so at this point the grand
            // totals hold materials only and serve as the materials subtotal. An estimate with
            // expenses alone never gets here and has no such row.
            if (next == nullptr || next->category >= kFirstExpenseCategory) {
                out_.subtotal(kMaterialsLabel, grandTotals_);
                storeGroup(0, grandTotals_);
            }
        }
        // The lines are sorted by category, so the last one tells whether there were any expenses.
        if (lines_.back().category >= kFirstExpenseCategory) {
            out_.subtotal(kExpensesLabel, expenseTotals_);
        }
        out_.subtotal(kGrandLabel, grandTotals_);
        out_.finish();
        summary_.grandAmount = grandTotals_.amount;
        summary_.grandCost = grandTotals_.cost;
        return std::move(summary_);
    }

private:
    bool itemsMode() const { return conditions_.mode == SummaryMode::Items; }

    // A code that is no number counts as 0 when the expense ranges are checked.
    static int codeOf(const SummaryLine& line) { return text::parseInt(line.code).value_or(0); }

    // In 明細 mode a subtotal row of its own; in 品種 mode the totals go into the category's or
    // major category's row, which keeps its code and name.
    void subtotalInto(int row, std::string_view label, const Totals& t) {
        if (itemsMode()) {
            out_.subtotal(label, t);
        } else {
            out_.totals(row, t);
        }
    }

    // Each group takes three consecutive places, amount, cost and profit: group 2 fills 6, 7 and
    // 8. Group 0 stands for the materials, 1 to 5 for the expense groups.
    void storeGroup(int group, const Totals& t) {
        const auto at = static_cast<std::size_t>(group) * 3;
        summary_.groups[at] = listText(t.amount);
        summary_.groups[at + 1] = listText(t.cost);
        summary_.groups[at + 2] = listText(t.profit());
    }

    // The unit price and cost a line is summed at. With the master price condition set, composite
    // lines use their master values; other lines keep their own prices.
    std::pair<double, double> pricesOf(const SummaryLine& l) const {
        if (l.kind == core::linekind::kComposite && conditions_.masterPrice == 1) {
            return {l.masterPrice, l.masterCost};
        }
        return {l.price, l.cost};
    }

    // The lines from `i` on that form one row; `i` moves past them.
    ItemRow takeRow(std::size_t& i) {
        ItemRow row;
        row.first = &lines_[i];
        std::tie(row.price, row.cost) = pricesOf(*row.first);
        row.lumpSum = isLumpSum(*row.first);
        while (i < lines_.size()) {
            const SummaryLine& l = lines_[i];
            // The first line is taken without comparison, so a call consumes at least one line and
            // the loop in build() cannot stall.
            if (row.lineCount > 0) {
                if (l.category != row.first->category || l.code != row.first->code ||
                    l.name != row.first->name) {
                    break;
                }
                const auto [p, c] = pricesOf(l);
                const bool samePrice = p == row.price && c == row.cost;
                // Lump sums of one category, code and name join whatever their prices, because the
                // row shows their total instead of a unit price.
                if (!samePrice && !(row.lumpSum && isLumpSum(l))) {
                    break;
                }
            }
            addLine(row, l);
            ++i;
        }
        // A row of several lines is recomputed from its total quantity, so that the amount agrees
        // with the quantity and price shown. Three lines of 1.5 at 33 come to 49.5 each; rounded
        // singly they add up to 147 or 150, while 4.5 * 33 = 148.5 rounds to 148 or 149. A single
        // line keeps the amount from addLine, and lump sums keep their plain sum.
        if (row.lineCount > 1 && !row.lumpSum) {
            row.totals.amount = core::RoundAmount(core::AmountRounding, 0, row.qty * row.price);
            row.totals.cost =
                core::RoundAmount(core::AmountRounding, 0, costQtyFor(row.qty, row.costQty) * row.cost);
        }
        return row;
    }

    void addLine(ItemRow& row, const SummaryLine& l) const {
        const auto [p, c] = pricesOf(l);
        double a = l.amount;
        double g = l.costAmount;
        // The stored amounts belong to the line's own prices, so they are computed anew when the
        // master prices apply.
        if (l.kind == core::linekind::kComposite && conditions_.masterPrice == 1) {
            a = core::RoundAmount(core::AmountRounding, 0, l.qty * l.masterPrice);
            g = core::RoundAmount(core::AmountRounding, 0, costQtyFor(l.qty, l.costQty) * l.masterCost);
        }
        double q = l.qty;
        double qc = l.costQty;
        // Each pair is a factor for the estimate quantity and one for the cost quantity, and all
        // of them multiply. A quantity of 2 with factors 3 and 2 counts as 12.
        for (const auto& [estimate, cost] : l.parentFactors) {
            q *= estimate;
            qc *= cost;
        }
        // If the factors change neither quantity, the amounts already held are taken as they are;
        // recomputing could differ from the stored amount by a rounding step or lose one that is
        // not quantity times price.
        if (q == l.qty && qc == l.costQty) {
            row.totals.amount += a;
            row.totals.cost += g;
        } else {
            row.totals.amount += core::RoundAmount(core::AmountRounding, 0, q * p);
            row.totals.cost += core::RoundAmount(core::AmountRounding, 0, costQtyFor(q, qc) * c);
        }
        row.qty += q;
        row.costQty += qc;
        // Hours are rounded to four decimals per line and then added up; takeRow does not
        // recompute them as it does the amounts. A quantity of 12 at 0.15 gives 1.8.
        row.totals.hours += core::RoundAmount(1, 4, (conditions_.hoursByCost == 1 ? qc : q) * l.kake);
        row.totals.listAmount += l.listAmount;
        ++row.lineCount;
    }

    // Unit, item number, external codes, master prices and list price come from the first line of
    // the run, even where later lines differ. A lump-sum row shows quantity 1 and its total as the
    // price: 30,000 and 50,000 become one row of 1 at 80,000.
    void writeItemRow(const ItemRow& row) {
        const SummaryLine& f = *row.first;
        const Totals& t = row.totals;
        out_.put(kSumCode, f.code);
        out_.put(kSumName, f.name);
        out_.put(kSumQty, text::formatFloat(kQtyFormat, row.lumpSum ? 1 : row.qty));
        out_.put(kSumCostQty, text::formatFloat(kQtyFormat, row.lumpSum ? 1 : row.costQty));
        out_.put(kSumUnit, f.unit);
        out_.put(kSumPrice, text::formatFloat(kQtyFormat, row.lumpSum ? t.amount : row.price));
        out_.put(kSumCostPrice, text::formatFloat(kQtyFormat, row.lumpSum ? t.cost : row.cost));
        out_.totals(out_.current(), t);
        out_.put(kSumMasterPrice, text::formatFloat(kMasterFormat, f.masterPrice));
        out_.put(kSumMasterCost, text::formatFloat(kMasterFormat, f.masterCost));
        out_.put(kSumItemNumber, f.hinban);
        out_.put(kSumExpCD1, f.expCD1);
        out_.put(kSumExpCD2, f.expCD2);
        out_.put(kSumListPrice, text::formatFloat(kMasterFormat, f.listPrice));
        out_.put(kSumCategory, std::to_string(f.category));
        out_.advance();
    }

    const std::vector<SummaryLine>& lines_;
    const SummaryConditions& conditions_;
    const ExpenseGroups& groups_;
    const std::function<std::string(int)>& categoryName_;
    // Must be declared before `out_`, which is bound to its rows. Copying a Builder would leave
    // the copy's writer pointing at the original's rows.
    MaterialSummary summary_;
    RowWriter out_;
    Totals categoryTotals_, majorTotals_, grandTotals_, groupTotals_, expenseTotals_;
};

// Entries that are no numbers are dropped. A list that ends up empty means no restriction to the
// callers, the same as an empty selection.
std::vector<int> itemNumbers(const std::vector<std::string>& items) {
    std::vector<int> numbers;
    for (const std::string& s : items) {
        if (const std::optional<int> n = text::parseInt(s)) {
            numbers.push_back(*n);
        }
    }
    return numbers;
}

db::Table workTable(const core::CalcTables& tables, std::string_view file, std::string index = {}) {
    return db::Table(tables.work, tables.workDatabase, std::string(file), std::move(index));
}

}  // namespace

// --- expense groups ---

ExpenseGroups ExpenseGroups::of(const core::SettingsRecord& settings) {
    ExpenseGroups g;
    for (int n = 1; n <= static_cast<int>(g.ranges.size()); ++n) {
        // The settings number their ranges from 1, the array from 0.
        g.ranges[static_cast<std::size_t>(n - 1)] = settings.expenseRange(n);
    }
    g.name1 = settings.fBunMei(1);
    g.name2 = settings.fBunMei(2);
    return g;
}

// The pairs of ranges are tried in order and the first hit wins, so a code covered by ranges 1 and
// 3 belongs to group 1. Groups 3 and 4 exist only while they have a name; without one their ranges
// are ignored and the code falls through to group 5, the rest.
int ExpenseGroupOf(const ExpenseGroups& groups, int code) {
    const auto in = [&](int range) {
        const core::ExpenseRange& r = groups.ranges[static_cast<std::size_t>(range - 1)];
        // A range of which neither end is set takes no code (not even a code that reads 0).
        if (!r.start && !r.end) {
            return false;
        }
        // Both ends are included. A missing start counts as 0, so a range with only an end of 500
        // takes 0 to 500.
        return r.start.value_or(0) <= code && code <= r.end.value_or(0);
    };
    if (in(1) || in(2)) {
        return 1;
    }
    if (in(3) || in(4)) {
        return 2;
    }
    if (!groups.name1.empty() && (in(5) || in(6))) {
        return 3;
    }
    if (!groups.name2.empty() && (in(7) || in(8))) {
        return 4;
    }
    return 5;
}

// Takes the group numbers of ExpenseGroupOf; a number outside 1 to 4 gets the label of the rest.
std::string ExpenseSubtotalLabel(const ExpenseGroups& groups, int group) {
    switch (group) {
        case 1:
            return "労　務　費　小　計";
        case 2:
            return "諸　経　費　小　計";
        case 3:
            return groups.name1 + "　小　計";
        case 4:
            return groups.name2 + "　小　計";
        default:
            return "そ　の　他　小　計";
    }
}

// The short names of the same groups. The numbering has to stay in step with ExpenseGroupOf and
// ExpenseSubtotalLabel.
std::string ExpenseGroupName(const ExpenseGroups& groups, int group) {
    switch (group) {
        case 1:
            return "労務費";
        case 2:
            return "諸経費";
        case 3:
            return groups.name1;
        case 4:
            return groups.name2;
        default:
            return "その他";
    }
}

// --- the summary ---

MaterialSummary BuildMaterialSummary(const std::vector<SummaryLine>& lines,
                                     const SummaryConditions& conditions, const ExpenseGroups& groups,
                                     const std::function<std::string(int)>& categoryName) {
    // The lines must arrive in the order of sortSummaryLines: equal lines that are not neighbours
    // would give separate rows, and a category that returns later would get a second heading.
    return Builder(lines, conditions, groups, categoryName).build();
}

// Works in three stages: decide which items count, collect their lines with the quantity factors
// of the items above them, then sort, build and name the scope.
MaterialSummary SummariseMaterials(const core::CalcTables& tables, std::string_view misNo,
                                   const SummaryConditions& conditions) {
    const std::string key(misNo);
    const std::vector<int> chosen = itemNumbers(conditions.items);
    // One snapshot of the estimate for every walk and look-up below.
    const db::ReadTransaction snapshot(*tables.work.database(tables.workDatabase));

    // Items a line links (fFLG set); item 0 always counts.
    std::set<int> linked{0};
    // Needed only without a selection; chosen items count whether or not a line links them.
    if (chosen.empty()) {
        db::Table items = workTable(tables, core::tablefile::M8KBN);
        items.open();
        items.setRange({db::Value(key)}, {db::Value(key)});
        for (items.first(); !items.eof(); items.next()) {
            const db::Field flag = items.field("fFLG");
            if (!flag.isNull() && flag.asInteger() != 0) {
                linked.insert(items.field("fKouNo").asInteger());
            }
        }
    }
    const auto counts = [&](int kouNo) {
        if (!chosen.empty()) {
            return std::find(chosen.begin(), chosen.end(), kouNo) != chosen.end();
        }
        return linked.count(kouNo) > 0;
    };

    core::TreeRecalc tree(tables);
    // The parent factors depend on the item, not on the line, so they are worked out once per item
    // and reused for its other lines.
    std::unordered_map<int, std::vector<std::pair<double, double>>> factors;
    std::vector<SummaryLine> lines;
    {
        db::Table mei = workTable(tables, core::tablefile::M8MEISAI, "MeiIX5");
        mei.open();
        mei.setRange({db::Value(key)}, {db::Value(key)});
        const db::Field fKouNo = mei.field("fKouNo"), fGyoKu = mei.field("fGyoKu"),
                        fHinsyu = mei.field("fHinsyu"), fHatCD = mei.field("fHatCD"),
                        fHinCD = mei.field("fHinCD"), fMei = mei.field("fMei"), fTani = mei.field("fTani"),
                        fHinban = mei.field("fHinban"), fExpCD1 = mei.field("fExpCD1"),
                        fExpCD2 = mei.field("fExpCD2"), fMSu = mei.field("fMSu"), fGSu = mei.field("fGSu"),
                        fMTan = mei.field("fMTan"), fMGen = mei.field("fMGen"),
                        fMasTan = mei.field("fMasTan"), fMasGen = mei.field("fMasGen"),
                        fKin = mei.field("fKin"), fGen = mei.field("fGen"), fKake = mei.field("fKake"),
                        fTeiTan = mei.field("fTeiTan"), fTeiKin = mei.field("fTeiKin");
        // Room for every line at once: grown by doubling, the vector moved each line it held to
        // fresh memory over and over, and that took most of the summary's time.
        lines.reserve(static_cast<std::size_t>(mei.recordCount()));
        for (mei.first(); !mei.eof(); mei.next()) {
            const int kind = fGyoKu.isNull() ? 0 : fGyoKu.asInteger();
            // Kinds above kAutoFormula are left out, except for price-word lines. A missing kind
            // counts as 0 and stays in.
            if (kind > core::linekind::kAutoFormula && !core::IsPriceWordLine(kind)) {
                continue;
            }
            const int category = fHinsyu.isNull() ? 0 : fHinsyu.asInteger();
            // A line without a category has no heading to stand under and is left out of every
            // total, the grand total included.
            if (category == 0) {
                continue;
            }
            // With a supplier chosen, lines that name no supplier are dropped too.
            if (conditions.supplier && (fHatCD.isNull() || fHatCD.asInteger() != *conditions.supplier)) {
                continue;
            }
            const int kouNo = fKouNo.asInteger();
            if (!counts(kouNo)) {
                continue;
            }
            SummaryLine l;
            l.kouNo = kouNo;
            l.kind = kind;
            l.category = category;
            l.code = fHinCD.asString();
            l.name = fMei.asString();
            l.unit = fTani.asString();
            l.hinban = fHinban.asString();
            l.expCD1 = fExpCD1.asString();
            l.expCD2 = fExpCD2.asString();
            l.qty = numberOrZero(fMSu);
            l.costQty = numberOrZero(fGSu);
            l.price = numberOrZero(fMTan);
            l.cost = numberOrZero(fMGen);
            l.masterPrice = numberOrZero(fMasTan);
            l.masterCost = numberOrZero(fMasGen);
            l.amount = numberOrZero(fKin);
            l.costAmount = numberOrZero(fGen);
            l.kake = numberOrZero(fKake);
            l.listPrice = numberOrZero(fTeiTan);
            l.listAmount = numberOrZero(fTeiKin);
            auto found = factors.find(kouNo);
            if (found == factors.end()) {
                found = factors.emplace(kouNo, tree.ParentQuantityFactors(key, kouNo, chosen)).first;
            }
            l.parentFactors = found->second;
            lines.push_back(std::move(l));
        }
    }
    sortSummaryLines(lines);

    std::map<int, std::string> names;
    {
        db::Table hsy(tables.masters, tables.masterDatabase, std::string(core::tablefile::M7HINCD));
        // Without the category master the summary is still built; the headings then show codes
        // with blank names.
        if (hsy.exists()) {
            hsy.open();
            for (hsy.first(); !hsy.eof(); hsy.next()) {
                names[hsy.field("fCD").asInteger()] = hsy.field("fMei").asString();
            }
        }
    }
    ExpenseGroups groups;
    {
        db::Table drv = workTable(tables, core::tablefile::M8drv);
        if (drv.exists()) {
            drv.open();
            drv.first();
            if (!drv.eof()) {
                groups = ExpenseGroups::of(core::SettingsRecord(drv));
            }
        }
    }
    // Refers to the local `names`, so it may only be used while this function runs. A code the
    // master does not know yields a blank name.
    const std::function<std::string(int)> categoryName = [&names](int code) {
        const auto it = names.find(code);
        return it == names.end() ? std::string() : it->second;
    };
    MaterialSummary summary = BuildMaterialSummary(lines, conditions, groups, categoryName);

    db::Table header = workTable(tables, core::tablefile::M8KENMEI);
    header.open();
    const std::string kMei =
        header.findKey({db::Value(key)}) ? header.field("fKMei").asString() : std::string();
    // An empty selection, or one that starts with item 0, is titled with the estimate's own name.
    // Otherwise the first chosen item gives number and name, even if several are chosen.
    if (chosen.empty() || chosen.front() == 0) {
        summary.scopeNumber = "0";
        summary.scopeName = kMei;
    } else {
        summary.scopeNumber = std::to_string(chosen.front());
        db::Table links = workTable(tables, core::tablefile::M8MEISAI, "MeiIX2");
        links.open();
        if (links.findKey({db::Value(key), db::Value(std::to_string(chosen.front()))})) {
            summary.scopeName = links.field("fMei").asString();
        }
    }
    return summary;
}

// --- suppliers ---

std::vector<std::string> SupplierEntries(const core::CalcTables& tables, std::string_view misNo) {
    const std::string key(misNo);
    std::set<int> used;
    {
        db::Table mei = workTable(tables, core::tablefile::M8MEISAI);
        mei.open();
        mei.setRange({db::Value(key)}, {db::Value(key)});
        const db::Field hat = mei.field("fHatCD");
        for (mei.first(); !mei.eof(); mei.next()) {
            if (!hat.isNull()) {
                used.insert(hat.asInteger());
            }
        }
    }
    std::vector<std::string> entries;
    db::Table suppliers(tables.masters, tables.masterDatabase, std::string(core::tablefile::M6HAT));
    if (used.empty() || !suppliers.exists()) {
        return entries;
    }
    suppliers.open();
    for (suppliers.first(); !suppliers.eof(); suppliers.next()) {
        const int code = suppliers.field("fCD").asInteger();
        if (used.count(code) > 0) {
            entries.push_back(std::to_string(code) + " " + suppliers.field("fMei").asString());
        }
    }
    return entries;
}

// Reads the code back from a text made by SupplierEntries: everything before the first blank.
// Without a blank the whole text is tried, and a text that is no number gives no code.
std::optional<int> SupplierCodeOf(std::string_view entry) {
    const std::size_t blank = entry.find(' ');
    return text::parseInt(entry.substr(0, blank));
}

// --- the unit-price change ---

bool PriceChangeAllowed(const MaterialSummary& summary, int row) {
    // Row 0 is refused along with indexes outside the grid; in 明細 mode it holds a heading, never
    // an item.
    if (row <= 0 || row >= static_cast<int>(summary.rows.size())) {
        return false;
    }
    const SummaryRow& r = summary.rows[static_cast<std::size_t>(row)];
    // Only item rows fill the price cell, so an empty one marks a heading or subtotal.
    if (r[kSumPrice].empty()) {
        return false;
    }
    // The price of a lump-sum row may be the sum of several lines. No single line need carry that
    // price, so there would be nothing to match it against.
    return !(text::trimControls(r[kSumQty]) == "1" && text::trimControls(r[kSumUnit]) == kLumpSumUnit);
}

// Reads a number back from a grid cell by dropping the thousands separators: "12,345.5" gives
// 12345.5. A blank cell gives 0.
double SummaryNumber(std::string_view shown) {
    std::string digits;
    for (const char c : shown) {
        if (c != ',') {
            digits += c;
        }
    }
    return text::parseFloat(digits).value_or(0);
}

// Finds the lines behind one summary row by category, code, name and old prices, writes the new
// prices and returns how many lines changed. The range set on `lines` is still in place afterwards
// and the cursor stands at its end, which the caller has to allow for.
int ChangeSummaryPrices(db::Table& lines, std::string_view misNo, const std::vector<std::string>& items,
                        int category, std::string_view code, std::string_view name, double oldPrice,
                        double oldCost, double newPrice, double newCost) {
    const std::string key(misNo);
    const std::vector<int> chosen = itemNumbers(items);
    lines.cancelRange();
    lines.setRange({db::Value(key)}, {db::Value(key)});
    int changed = 0;
    for (lines.first(); !lines.eof(); lines.next()) {
        const std::optional<int> n = core::ReadCode(lines.field("fHinCD"));
        // Codes up to kLastLink are kept for links to other items, so such lines, and those whose
        // code cannot be read, are never repriced.
        if (!n || *n < core::code::kLastLink + 1) {
            continue;
        }
        if (!chosen.empty() &&
            std::find(chosen.begin(), chosen.end(), lines.field("fKouNo").asInteger()) == chosen.end()) {
            continue;
        }
        if (lines.field("fHinsyu").asInteger() != category || lines.field("fHinCD").asString() != code ||
            lines.field("fMei").asString() != name) {
            continue;
        }
        // The old prices must match as well: the same article at another price stands in another
        // summary row and has to keep its price.
        if (!sameMoney(numberOrZero(lines.field("fMTan")), oldPrice) ||
            !sameMoney(numberOrZero(lines.field("fMGen")), oldCost)) {
            continue;
        }
        lines.edit();
        // Only the two prices are written here. If `lines` is the table LineRules is attached to,
        // each assignment runs its validate rule, which recomputes the line's amounts before the
        // post.
        lines.field("fMTan").setFloat(newPrice);
        lines.field("fMGen").setFloat(newCost);
        lines.post();
        ++changed;
    }
    return changed;
}

// --- the item tree ---

std::string ItemBranchText(std::string_view code, std::string_view name) {
    std::string text(code);
    while (text.size() < 3) {
        text += ' ';
    }
    if (!name.empty()) {
        text += ' ';
        text += name;
    }
    return text;
}

namespace {

void addItemBranches(db::Table& mei, const std::string& key, ItemBranch& node, std::vector<int>& path) {
    // The links are collected before descending because the recursion uses the same table object:
    // it sets another range and moves the cursor, which would break a walk still in progress.
    std::vector<std::pair<int, std::string>> links;
    mei.setRange({db::Value(key), db::Value(node.number)}, {db::Value(key), db::Value(node.number)});
    for (mei.first(); !mei.eof(); mei.next()) {
        if (const std::optional<int> link = core::LinkedItemNo(mei.field("fHinCD"))) {
            links.emplace_back(*link,
                               ItemBranchText(mei.field("fHinCD").asString(), mei.field("fMei").asString()));
        }
    }
    // `path` holds the items from the root down to this node, not all items seen. An item linked
    // from two places is thus expanded under both, and only a link back to one of its own
    // ancestors stops the descent.
    path.push_back(node.number);
    for (auto& [number, label] : links) {
        // The reference is valid only within this turn, since the next emplace_back may move the
        // children. The recursion adds to the child's own list and leaves this one alone.
        ItemBranch& child = node.children.emplace_back();
        child.number = number;
        child.text = std::move(label);
        // A link back to an item on the way down (a damaged estimate) gets its node, not its walk.
        if (std::find(path.begin(), path.end(), number) == path.end()) {
            addItemBranches(mei, key, child, path);
        }
    }
    // Must undo the push above, or sibling branches would take this item for an ancestor and not
    // expand it.
    path.pop_back();
}

}  // namespace

// Builds the whole tree in memory, starting from the estimate itself as item 0. An estimate
// without a header record still gets a root, only without a name.
ItemBranch ReadItemBranches(const core::CalcTables& tables, std::string_view misNo) {
    const std::string key(misNo);
    ItemBranch root;
    db::Table header = workTable(tables, core::tablefile::M8KENMEI);
    header.open();
    root.text = "0  " + (header.findKey({db::Value(key)}) ? header.field("fKMei").asString() : std::string());
    db::Table mei = workTable(tables, core::tablefile::M8MEISAI);
    mei.open();
    std::vector<int> path;
    addItemBranches(mei, key, root, path);
    return root;
}

}  // namespace estimate
