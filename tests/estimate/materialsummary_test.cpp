/*
 * Checks how the detail lines of an estimate become the material summary, and how that summary
 * becomes chart data. The fixture stores an estimate with linked items, categories and expense
 * ranges; each test adds lines to it, has them summarised and compares the text of the rows. The
 * same tables serve the tests of the supplier list, the price change and the item tree. The chart
 * tests use no database and build their summary from lines in memory. Two rounding settings are
 * global, so the fixture sets them for each test and puts them back.
 */
#include "estimate/materialsummary.h"

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/rounding.h"
#include "core/schema.h"
#include "core/tablesetup.h"
#include "estimate/costchart.h"
#include "platform/text/format.h"
#include "tests/support/estimaterows.h"

namespace {

using estimate::MaterialSummary;
using estimate::SummaryConditions;
using estimate::SummaryMode;

using estimate_test::kKey;

// One detail line of the fixture. A negative amount is computed from quantity and price.
struct LineSpec {
    int kou = 0;
    const char* code = "1001";
    int category = 101;
    const char* name = "杉板";
    // Quantities and prices are texts, as this lets a case store a value such as "abc" or "100.0"
    // unchanged.
    const char* qty = "1";
    const char* costQty = "1";
    const char* price = "100";
    const char* cost = "80";
    double amount = -1;
    double costAmount = -1;
    // Kind 0 is a plain line and 1 a composite one, which can be valued at its own or at the
    // master price. The cases show that kinds 4, 5, 6, 8 and 11 are left out of the summary.
    int kind = 0;
    const char* unit = "枚";
    int supplier = 0;
    // Hours per unit: 0.25 with a quantity of 2 gives 0.5 hours in the row.
    double kake = 0;
    double masterPrice = 0;
    double masterCost = 0;
    double listAmount = 0;
};

// An estimate with items 0, 1 (linked from item 0 with quantity 1), 3 (linked with quantities 3
// and 3) and 2 (no line links it); categories 100-102, 200 and 9900-9901; expense ranges
// 5001-5999 labour, 6001-6999 expenses, 7001-7999 "運搬費", 8001-8999 "仮設費".
class MaterialSummaryTest : public estimate_test::WorkFolderTest {
protected:
    MaterialSummaryTest() {
        // Both settings are global and outlast the test. They are saved before being fixed at 1,
        // because the expected amounts depend on them.
        savedCostMode_ = core::CostQtyMode;
        savedRounding_ = core::AmountRounding;
        core::CostQtyMode = 1;
        core::AmountRounding = 1;
        addWork("M8KENMEI.DB", {{"fMisNo", kKey}, {"fKMei", "本社改修工事"}});
        // Each entry is item, parent and flag. Item 2 has flag 0 and no link line, so it counts
        // only when it is chosen by number.
        for (auto [kou, parent, flag] : {std::tuple{0, 0, 1}, {1, 0, 1}, {3, 0, 1}, {2, 0, 0}}) {
            addWork("M8KBN.DB", {{"fMisNo", kKey}, {"fKouNo", kou}, {"fFLG", flag}, {"fOKouNo", parent}});
        }
        addLink(1, "1", "1", "内装");
        addLink(2, "3", "3", "外構");
        // A category belongs to the major category at its hundred: 101 and 102 to 100, 9901 to
        // 9900. The cases from 9900 up are subtotalled as expenses, not as materials.
        for (auto [code, name] : {std::pair{100, "木材"},
                                  {101, "製材"},
                                  {102, "合板"},
                                  {200, "鋼材"},
                                  {9900, "経費"},
                                  {9901, "労務"}}) {
            addMaster("M7HINCD.DB", {{"fCD", code}, {"fMei", name}});
        }
        db::Table drv(*session_, "ZOLTINI6", "M8drv.DB");
        drv.open();
        // Edits the record that is already there, so the table must not be empty at this point.
        drv.first();
        drv.edit();
        // The range fields come in pairs per group, and only the first of each pair is filled: 1
        // for labour, 3 for expenses, 5 and 7 for the two groups named below.
        for (auto [n, start, end] :
             {std::tuple{1, 5001, 5999}, {3, 6001, 6999}, {5, 7001, 7999}, {7, 8001, 8999}}) {
            drv.field("fBunS" + std::to_string(n)).setInteger(start);
            drv.field("fBunE" + std::to_string(n)).setInteger(end);
        }
        drv.field("fBunMei1").setString("運搬費");
        drv.field("fBunMei2").setString("仮設費");
        drv.post();
    }
    // Runs after a failed test as well, so the settings of one test do not leak into others.
    ~MaterialSummaryTest() override {
        core::CostQtyMode = savedCostMode_;
        core::AmountRounding = savedRounding_;
    }

    // A line of item 0 whose code is the number of another item links that item. Its quantity
    // multiplies the lines below it; its category 0 keeps the link itself from being counted as
    // material. Line numbers below 10 are reserved for links, which clearLines() relies on.
    void addLink(int gyo, const char* item, const char* qty, const char* name) {
        addWork("M8MEISAI.DB", {{"fMisNo", kKey},
                                {"fKouNo", 0},
                                {"fGyoNo", gyo},
                                {"fHinCD", item},
                                {"fMei", name},
                                {"fMSu", qty},
                                {"fGSu", qty},
                                {"fGyoKu", 0},
                                {"fHinsyu", 0}});
    }
    void addLines(const std::vector<LineSpec>& lines) {
        // Numbering starts at 10 on every call, so a second call within a test needs clearLines()
        // first or the line numbers repeat.
        int gyo = 10;
        for (const LineSpec& l : lines) {
            // An amount of 0 or more is stored as given, even if it does not fit the price.
            // Otherwise it is quantity times price, rounded: 0.5 × 101 = 50.5 is stored as 51. A
            // text that is no number counts as 0.
            const double amount =
                l.amount >= 0 ? l.amount : core::RoundAmount(1, 0, std::atof(l.qty) * std::atof(l.price));
            const double cost = l.costAmount >= 0
                                    ? l.costAmount
                                    : core::RoundAmount(1, 0, std::atof(l.costQty) * std::atof(l.cost));
            addWork("M8MEISAI.DB", {{"fMisNo", kKey},
                                    {"fKouNo", l.kou},
                                    {"fGyoNo", gyo++},
                                    {"fHinCD", l.code},
                                    {"fGyoKu", l.kind},
                                    {"fHinsyu", l.category},
                                    {"fMei", l.name},
                                    {"fMSu", l.qty},
                                    {"fGSu", l.costQty},
                                    {"fTani", l.unit},
                                    {"fMTan", l.price},
                                    {"fMGen", l.cost},
                                    {"fKin", text::floatToStr(amount)},
                                    {"fGen", cost},
                                    {"fHatCD", l.supplier},
                                    {"fKake", l.kake},
                                    {"fMasTan", l.masterPrice},
                                    {"fMasGen", l.masterCost},
                                    {"fTeiKin", l.listAmount}});
        }
    }
    // Removes every line but the two link lines of item 0.
    void clearLines() {
        db::Table lines(*session_, "ZOLTINI6", "M8MEISAI.DB");
        lines.open();
        lines.first();
        while (!lines.eof()) {
            // Deleting moves the cursor on to the following line, so next() is called only for a
            // line that is kept; calling it after a deletion would skip one.
            if (lines.field("fGyoNo").asInteger() >= 10) {
                lines.del();
            } else {
                lines.next();
            }
        }
    }
    MaterialSummary summarise(const SummaryConditions& conditions = {}) {
        return estimate::SummariseMaterials(calc(), kKey, conditions);
    }
    // Work tables and master tables come from two databases of the same session, given in that
    // order.
    core::CalcTables calc() { return {*session_, "ZOLTINI6", *session_, "ZOLTTBL6"}; }

    int savedCostMode_ = 1;
    int savedRounding_ = 1;
};

// Code, name, quantity, unit price, amount and cost amount of each row.
std::vector<std::string> brief(const MaterialSummary& s) {
    // Takes columns 0, 1, 2, 5, 6 and 8 in that order, parted by bars. Empty cells leave their
    // bars, so a heading reads "100|木材||||".
    std::vector<std::string> rows;
    for (const auto& r : s.rows) {
        rows.push_back(r[0] + "|" + r[1] + "|" + r[2] + "|" + r[5] + "|" + r[6] + "|" + r[8]);
    }
    return rows;
}

// Subtotal rows have no code, so these begin with the bar after an empty first column. The spaces
// inside the labels are part of the text compared.
const std::string kSub = "|小　分　類  計|";
const std::string kMajor = "|品  種  小  計|";
const std::string kMaterials = "|材　料　費　小　計|";
const std::string kGrand = "|合　  　    計|";

struct SummaryCase {
    const char* name;
    std::vector<LineSpec> lines;
    SummaryConditions conditions;
    std::vector<std::string> rows;
};

// The rows that a single material category 101 ends with, at amount a and cost amount g.
std::vector<std::string> closing101(const std::string& a, const std::string& g) {
    // With a single category, the subtotals of the minor category, the major category and all
    // materials equal the grand total, so the same two figures appear four times. The double bar
    // stands for the empty quantity and unit price.
    return {kSub + "||" + a + "|" + g, kMajor + "||" + a + "|" + g, kMaterials + "||" + a + "|" + g,
            kGrand + "||" + a + "|" + g};
}

// The first list is taken by value so that it can be extended and returned without changing the
// caller's head rows.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(MaterialSummaryTest, RowsByCase) {
    const std::vector<std::string> head = {"100|木材||||", "101|製材||||"};
    SummaryConditions masterPrice;
    masterPrice.masterPrice = 1;
    SummaryConditions supplier5;
    supplier5.supplier = 5;
    SummaryConditions byCategory;
    byCategory.mode = SummaryMode::Categories;
    // Each case gives lines, conditions and the rows expected in order. In the sub-item case,
    // quantity 2 in item 3 counts three times through the link: 6 × 100 = 600. Lump sums add up
    // instead: 5,000 + 3,000 becomes one row of 8,000, and " 式" with its leading space is treated
    // as 式. At master price, 2 × 120 = 240 and the cost is 3 × 90 = 270. By category, major
    // category 100 shows 100 + 200 = 300 from 101 and 102.
    const std::vector<SummaryCase> cases = {
        // Stored amounts 51 + 51; the merged row is priced from its total quantity: 1 × 101.
        {"equal prices in two items merge and are recomputed",
         {{.kou = 0, .qty = "0.5", .costQty = "0.5", .price = "101", .cost = "81"},
          {.kou = 1, .qty = "0.5", .costQty = "0.5", .price = "101", .cost = "81"}},
         {},
         join(join(head, {"1001|杉板|1|101|101|81"}), closing101("101", "81"))},
        {"different prices give two rows",
         {{.kou = 0, .qty = "2", .price = "100"}, {.kou = 1, .qty = "3", .price = "120"}},
         {},
         join(join(head, {"1001|杉板|2|100|200|80", "1001|杉板|3|120|360|80"}), closing101("560", "160"))},
        {"a sub-item's lines count times its link quantity",
         {{.kou = 3, .qty = "2", .costQty = "2", .price = "100", .cost = "80"}},
         {},
         join(join(head, {"1001|杉板|6|100|600|480"}), closing101("600", "480"))},
        {"lump sums at different prices make one row of quantity 1",
         {{.code = "1003", .name = "運搬", .price = "5000", .cost = "4000", .unit = " 式"},
          {.code = "1003", .name = "運搬", .price = "3000", .cost = "2000", .unit = "式"}},
         {},
         join(join(head, {"1003|運搬|1|8,000|8,000|6,000"}), closing101("8,000", "6,000"))},
        // Lines typed without a master item all carry the default code: their names tell them
        // apart, lump sums included; a name's lump sums still make one row.
        {"differently named lines of one code stay apart",
         {{.name = "仮設電気設備", .price = "150000", .cost = "120000", .unit = "式"},
          {.name = "電気配線工事", .price = "120000", .cost = "100000", .unit = "式"},
          {.kou = 1, .name = "仮設電気設備", .price = "50000", .cost = "40000", .unit = "式"}},
         {},
         join(join(head, {"1001|仮設電気設備|1|200,000|200,000|160,000",
                          "1001|電気配線工事|1|120,000|120,000|100,000"}),
              closing101("320,000", "260,000"))},
        {"codes and prices order as numbers",
         {{.code = "10001", .name = "床板", .price = "50"},
          {.price = "1000"},
          {.kou = 1, .price = "200"},
          {.kou = 1, .qty = "1.5", .price = "1000"}},
         {},
         join(
             join(head, {"1001|杉板|1|200|200|80", "1001|杉板|2.5|1,000|2,500|160", "10001|床板|1|50|50|80"}),
             closing101("2,750", "320"))},
        {"composite lines at the composite price",
         {{.qty = "2",
           .costQty = "2",
           .price = "150",
           .cost = "100",
           .kind = 1,
           .masterPrice = 120,
           .masterCost = 90}},
         {},
         join(join(head, {"1001|杉板|2|150|300|200"}), closing101("300", "200"))},
        {"composite lines at the master price",
         {{.qty = "2",
           .costQty = "3",
           .price = "150",
           .cost = "100",
           .kind = 1,
           .masterPrice = 120,
           .masterCost = 90}},
         masterPrice,
         join(join(head, {"1001|杉板|2|120|240|270"}), closing101("240", "270"))},
        {"only the chosen supplier's lines",
         {{.price = "100", .supplier = 5}, {.code = "1002", .name = "桧", .price = "300", .supplier = 6}},
         supplier5,
         join(join(head, {"1001|杉板|1|100|100|80"}), closing101("100", "80"))},
        {"lines of other kinds, of category 0 and of unlinked items are not counted",
         {{.price = "100"},
          {.code = "1002", .kind = 4},
          {.code = "1002", .kind = 5},
          {.code = "1002", .kind = 6},
          {.code = "1002", .kind = 8},
          {.code = "1002", .kind = 11},
          {.code = "1002", .category = 0},
          {.kou = 2, .code = "1002"}},
         {},
         join(join(head, {"1001|杉板|1|100|100|80"}), closing101("100", "80"))},
        {"a text that is no number counts 0",
         {{.qty = "abc", .costQty = "1", .price = "100", .amount = 0}},
         {},
         join(join(head, {"1001|杉板|0|100|0|80"}), closing101("0", "80"))},
        {"expenses only end with their group subtotals and the expense total",
         {{.code = "5001", .category = 9901, .name = "大工", .price = "20000", .cost = "15000"},
          {.code = "6001", .category = 9901, .name = "諸経費", .price = "5000", .cost = "0"}},
         {},
         {"9900|経費||||", "9901|労務||||", "5001|大工|1|20,000|20,000|15,000",
          "|労　務　費　小　計|||20,000|15,000", "6001|諸経費|1|5,000|5,000|0",
          "|諸　経　費　小　計|||5,000|0", "|経　費　合　計|||25,000|15,000", kGrand + "||25,000|15,000"}},
        {"by category: each category one row with its totals",
         {{.code = "1001", .category = 101, .price = "100"},
          {.code = "1002", .category = 102, .price = "200"},
          {.code = "2001", .category = 200, .name = "鉄骨", .price = "300"},
          {.code = "5001", .category = 9901, .name = "大工", .price = "1000", .cost = "500"}},
         byCategory,
         {"100|木材|||300|160", "101|製材|||100|80", "102|合板|||200|80", "200|鋼材|||300|80",
          kMaterials + "||600|240", "9900|経費||||", "|労　務　費　小　計|||1,000|500",
          "|経　費　合　計|||1,000|500", kGrand + "||1,600|740"}},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the lines of the one before are removed first; the links
        // stay and are needed by every case.
        clearLines();
        addLines(c.lines);
        const MaterialSummary s = summarise(c.conditions);
        EXPECT_EQ(brief(s), c.rows);
        EXPECT_EQ(s.tag, c.conditions.mode == SummaryMode::Categories ? 1 : 0);
    }
}

TEST_F(MaterialSummaryTest, ItemRowCellsAndTheChartLists) {
    addLines({{.code = "1001",
               .category = 101,
               .qty = "2",
               .costQty = "3",
               .price = "100",
               .cost = "50",
               .unit = "枚",
               .kake = 0.25,
               .listAmount = 260},
              {.code = "2001", .category = 200, .name = "鉄骨", .price = "300", .cost = "100"},
              {.code = "5001", .category = 9901, .name = "大工", .price = "1000", .cost = "500"},
              {.code = "7001", .category = 9901, .name = "運搬", .price = "400", .cost = "300"},
              {.code = "9001", .category = 9901, .name = "雑", .price = "10", .cost = "10"}});
    {
        const MaterialSummary s = summarise();
        // Rows 0 and 1 are the headings of categories 100 and 101, so the first item row is row 2.
        const estimate::SummaryRow& item = s.rows.at(2);
        EXPECT_EQ(item[0], "1001");
        EXPECT_EQ(item[3], "3");
        EXPECT_EQ(item[4], "枚");
        EXPECT_EQ(item[7], "50");
        // Cost quantity times cost price: 3 × 50 = 150. The next cell is the amount less this
        // cost: 200 − 150 = 50.
        EXPECT_EQ(item[8], "150");
        EXPECT_EQ(item[9], "50");
        EXPECT_EQ(item[10], "25.0");
        EXPECT_EQ(item[11], "0.5000");  // 2 × 0.25 from the estimate quantity
        EXPECT_EQ(item[18], "260");
        EXPECT_EQ(item[19], "101");
        // Six blocks of amount, cost and difference: materials first, then expense groups 1 to 5.
        // Materials are 200 + 300 = 500 at a cost of 150 + 100 = 250. A group without lines keeps
        // three empty texts, not zeros, so the positions never shift.
        EXPECT_EQ(s.groups,
                  (std::array<std::string, 18>{"500", "250", "250", "1000", "500", "500", "", "", "", "400",
                                               "300", "100", "", "", "", "10", "10", "0"}));
        // Also triples of amount, cost and difference, but for the major material categories only:
        // 100, then 200. The expense category 9900 adds none.
        EXPECT_EQ(s.majors, (std::vector<std::string>{"200", "150", "50", "300", "100", "200"}));
        // 500 of materials and 1,000 + 400 + 10 of expenses; the cost is 250 + 500 + 300 + 10.
        EXPECT_DOUBLE_EQ(s.grandAmount, 1910);
        EXPECT_DOUBLE_EQ(s.grandCost, 1060);
        EXPECT_EQ(s.scopeNumber, "0");
        EXPECT_EQ(s.scopeName, "本社改修工事");
        std::vector<std::string> labels;
        for (const auto& r : s.rows) {
            // Rows without a code are the subtotals. The groups at 6001 and 8001 have no lines
            // here, so they get no subtotal row.
            if (r[0].empty()) {
                labels.push_back(r[1]);
            }
        }
        EXPECT_EQ(labels,
                  (std::vector<std::string>{"小　分　類  計", "品  種  小  計", "品  種  小  計",
                                            "材　料　費　小　計", "労　務　費　小　計", "運搬費　小　計",
                                            "そ　の　他　小　計", "経　費　合　計", "合　  　    計"}));
    }
    SummaryConditions byCost;
    // Only the hours change their basis with this setting. Choosing item 0 alone keeps the same
    // lines, as this test puts all of them there.
    byCost.hoursByCost = 1;
    byCost.items = {"0"};
    const MaterialSummary s = summarise(byCost);
    EXPECT_EQ(s.rows.at(2)[11], "0.7500");  // 3 × 0.25 from the cost quantity
}

TEST_F(MaterialSummaryTest, ChosenItemsAndTheirScope) {
    addLines({{.kou = 0, .price = "100"},
              {.kou = 1, .code = "1002", .price = "200"},
              {.kou = 3, .code = "1003", .price = "300"},
              {.kou = 2, .code = "1004", .price = "400"}});
    SummaryConditions items;
    // Item 3 is named first on purpose: the scope shown is taken from the first number of the
    // list, while the rows still follow the item codes.
    items.items = {"3", "2"};
    const MaterialSummary s = summarise(items);
    std::vector<std::string> codes;
    for (const auto& r : s.rows) {
        // Only item rows have a quantity; headings and subtotals leave it empty.
        if (!r[2].empty()) {
            codes.push_back(r[0] + "×" + r[2]);
        }
    }
    // A chosen unlinked item counts; item 3's parent 0 is not chosen, so its link quantity is not.
    EXPECT_EQ(codes, (std::vector<std::string>{"1003×1", "1004×1"}));
    EXPECT_EQ(s.scopeNumber, "3");
    EXPECT_EQ(s.scopeName, "外構");
}

TEST_F(MaterialSummaryTest, NoCountedLineGivesNoRows) {
    // One line is left out for its category and the other for its kind. Without a counted line
    // there is not even a row for the grand total.
    addLines({{.category = 0}, {.kind = 5}});
    const MaterialSummary s = summarise();
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.majors.empty());
}

// Two neighbouring ranges feed one group: indexes 0 and 1 group 1, 2 and 3 group 2, 4 and 5 group
// 3, 6 and 7 group 4. What falls in none is group 5. For example, 5500 lies in both index 0 and
// index 2 and gives 1. Code 0 gives 5, so a range left unset does not catch it.
TEST(ExpenseGroupOf, RangesInOrderAndUnnamedGroups) {
    estimate::ExpenseGroups g;
    // Ranges 1 and 3 overlap: the first wins. Ranges 5-8 count only with their group's name.
    g.ranges[0] = {5000, 5999};
    g.ranges[1] = {1001, 1001};
    g.ranges[2] = {5500, 6999};
    g.ranges[4] = {7000, 7999};
    g.ranges[6] = {8000, 8999};
    const struct {
        int code;
        int unnamed;
        int named;
    } cases[] = {{5000, 1, 1}, {5999, 1, 1}, {1001, 1, 1}, {5500, 1, 1}, {6999, 2, 2},
                 {7000, 5, 3}, {8999, 5, 4}, {9000, 5, 5}, {1002, 5, 5}, {0, 5, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(estimate::ExpenseGroupOf(g, c.code), c.unnamed) << c.code;
    }
    // The ranges stay as they are; the names alone move 7000 from group 5 to 3 and 8999 from 5 to
    // 4.
    g.name1 = "運搬費";
    g.name2 = "仮設費";
    for (const auto& c : cases) {
        EXPECT_EQ(estimate::ExpenseGroupOf(g, c.code), c.named) << c.code;
    }
    EXPECT_EQ(estimate::ExpenseSubtotalLabel(g, 3), "運搬費　小　計");
    EXPECT_EQ(estimate::ExpenseSubtotalLabel(g, 4), "仮設費　小　計");
}

TEST_F(MaterialSummaryTest, SuppliersOfTheEstimateInTableOrder) {
    core::CreateMissingTables(*session_->database("ZOLTTBL6"), {core::findTableDef("M6HAT.db")});
    for (auto [code, name] : {std::pair{3, "山田商店"}, {5, "佐藤建材"}, {7, "鈴木鋼業"}}) {
        addMaster("M6HAT.db", {{"fCD", code}, {"fMei", name}});
    }
    // Supplier 5 has no line in the estimate and supplier 9 has no master row, so both are missing
    // from the list. The order is that of the supplier table, not of the lines.
    addLines({{.supplier = 7}, {.supplier = 3}, {.supplier = 9}});
    EXPECT_EQ(estimate::SupplierEntries(calc(), kKey),
              (std::vector<std::string>{"3 山田商店", "7 鈴木鋼業"}));
    // The code is read back from the start of the entry's text; an entry without a number gives no
    // code, which means no restriction.
    EXPECT_EQ(estimate::SupplierCodeOf("7 鈴木鋼業"), 7);
    EXPECT_EQ(estimate::SupplierCodeOf("指定無し"), std::nullopt);
}

TEST_F(MaterialSummaryTest, PriceChangeTakesOnlyLinesAtTheRowsPrices) {
    addLines({{.kou = 0, .price = "100", .cost = "80"},
              {.kou = 1, .price = "100.0", .cost = "80"},
              {.kou = 3, .price = "100", .cost = "70"},
              {.kou = 1, .code = "1002", .price = "100", .cost = "80"},
              {.kou = 1, .category = 102, .price = "100", .cost = "80"},
              {.kou = 1, .name = "杉板（特）", .price = "100", .cost = "80"}});
    db::Table lines(*session_, "ZOLTINI6", "M8MEISAI.DB");
    lines.open();
    // After the item list come category, code and name, then the old price and cost, then the new
    // ones. The result is the number of lines changed. Prices compare as numbers, so "100.0"
    // matches 100, while a line differing in cost, code, category or name is left alone.
    EXPECT_EQ(estimate::ChangeSummaryPrices(lines, kKey, {}, 101, "1001", "杉板", 100, 80, 110, 85), 2);
    std::vector<std::string> prices;
    // Limits the walk to this estimate. Lines come in order of item and then line number, so the
    // line of item 3 is last although it was added third.
    lines.setRange({db::Value(kKey)}, {db::Value(kKey)});
    for (lines.first(); !lines.eof(); lines.next()) {
        if (lines.field("fGyoNo").asInteger() >= 10) {
            prices.push_back(lines.field("fMTan").asString() + "/" + lines.field("fMGen").asString());
        }
    }
    // Only the row's name: another name of the same code keeps its price.
    EXPECT_EQ(prices, (std::vector<std::string>{"110/85", "110/85", "100/80", "100/80", "100/80", "100/70"}));
    // Chosen items restrict the change; a price no line has changes nothing.
    EXPECT_EQ(estimate::ChangeSummaryPrices(lines, kKey, {"3"}, 101, "1001", "杉板", 100, 70, 90, 60), 1);
    EXPECT_EQ(estimate::ChangeSummaryPrices(lines, kKey, {"3"}, 101, "1001", "杉板", 100, 80, 90, 60), 0);
}

TEST_F(MaterialSummaryTest, PriceChangeIsRefusedForHeadingsSubtotalsAndLumpSums) {
    addLines({{.price = "100"}, {.code = "1003", .unit = "式"}});
    const MaterialSummary s = summarise();
    ASSERT_EQ(s.rows.at(2)[0], "1001");
    ASSERT_EQ(s.rows.at(3)[0], "1003");
    // Rows 0 and 1 are headings, 2 is the plain item, 3 the lump sum and 4 the first subtotal. A
    // lump sum's price may be the sum of several lines, so there need be no line with that price
    // to change.
    EXPECT_FALSE(estimate::PriceChangeAllowed(s, 0));
    EXPECT_FALSE(estimate::PriceChangeAllowed(s, 1));
    EXPECT_TRUE(estimate::PriceChangeAllowed(s, 2));
    EXPECT_FALSE(estimate::PriceChangeAllowed(s, 3));
    EXPECT_FALSE(estimate::PriceChangeAllowed(s, 4));
    // Cells hold formatted text, so the thousands separators have to be dropped before a cell can
    // be used as a number.
    EXPECT_DOUBLE_EQ(estimate::SummaryNumber("1,234.5"), 1234.5);
}

TEST_F(MaterialSummaryTest, ItemTreeWithTwoLinksAndALinkBackUp) {
    // Item 3 links item 1 again (a damaged tree) and item 1 links item 3 back.
    addLines({{.kou = 3, .code = "1", .category = 0, .name = "内装"},
              {.kou = 1, .code = "3", .category = 0, .name = ""}});
    const estimate::ItemBranch root = estimate::ReadItemBranches(calc(), kKey);
    EXPECT_EQ(root.text, "0  本社改修工事");
    // Only linked items appear: item 2 has a record of its own but no link line, so the root has
    // two children.
    ASSERT_EQ(root.children.size(), 2u);
    // A node's name comes from the line that links it. Item 3 is therefore 外構 below the root but
    // has no name below item 1, whose link line has an empty one.
    EXPECT_EQ(root.children[0].text, "1   内装");
    EXPECT_EQ(root.children[1].text, "3   外構");
    // Item 1 → 3 → 1: the second 1 gets a node but is not walked again.
    const estimate::ItemBranch& three = root.children[0].children.at(0);
    EXPECT_EQ(three.text, "3  ");
    ASSERT_EQ(three.children.size(), 1u);
    EXPECT_EQ(three.children[0].number, 1);
    EXPECT_TRUE(three.children[0].children.empty());
    // Item 3 under item 0 walks to item 1, whose link back to 3 is not walked.
    EXPECT_EQ(root.children[1].children.at(0).number, 1);
    EXPECT_TRUE(root.children[1].children.at(0).children.at(0).children.empty());
}

}  // namespace

namespace {

// Lines for the chart: category, code, amount (cost 0).
estimate::SummaryLine chartLine(int category, const char* code, double amount) {
    // With both quantities at 1 the price equals the amount, so an amount worked out again from
    // quantity and price comes out the same.
    estimate::SummaryLine l;
    l.category = category;
    l.code = code;
    l.qty = 1;
    l.costQty = 1;
    l.price = amount;
    l.amount = amount;
    return l;
}

// Builds the summary straight from lines, with default conditions. The lookup refers to the local
// map, so it may be called only before this function returns. Codes outside the map, such as 101,
// give an empty name; the slices need only the names of the major categories.
MaterialSummary chartSummary(const std::vector<estimate::SummaryLine>& lines,
                             const estimate::ExpenseGroups& groups) {
    const std::map<int, std::string> names = {{100, "木材"}, {200, "鋼材"}, {9900, "経費"}};
    return estimate::BuildMaterialSummary(lines, {}, groups, [&names](int code) {
        const auto it = names.find(code);
        return it == names.end() ? std::string() : it->second;
    });
}

std::vector<std::string> slices(const estimate::CostChart& chart) {
    std::vector<std::string> out;
    for (const auto& s : chart.pie) {
        // Label and value in one text, so that names, figures and order are checked in a single
        // comparison.
        out.push_back(s.label + "=" + text::floatToStr(s.value));
    }
    return out;
}

TEST(CostChart, SeriesOfTheSummary) {
    estimate::ExpenseGroups groups;
    // Group 2 has no range here. Groups 3 and 4 are reached only because the two names are set as
    // well.
    groups.ranges[0] = {5001, 5999};
    groups.ranges[4] = {7001, 7999};
    groups.ranges[6] = {8001, 8999};
    groups.name1 = "運搬費";
    groups.name2 = "仮設費";
    {
        // Materials only: a slice per major category, in the order of their subtotals.
        const auto chart = estimate::CostChartOf(
            chartSummary(
                {chartLine(101, "1001", 300), chartLine(102, "1002", 100), chartLine(200, "2001", 600)},
                groups),
            groups);
        // Categories 101 and 102 both fall under 100: 300 + 100 = 400.
        EXPECT_EQ(slices(chart), (std::vector<std::string>{"木材=400", "鋼材=600"}));
        // A share that is a whole number is written without decimals, any other with one.
        EXPECT_EQ(chart.materials.label, "材料費　100%");
        EXPECT_EQ(chart.materials.value, 1000);
        EXPECT_EQ(chart.expenses.label, "経費　0%");
        EXPECT_EQ(chart.expenses.value, 0);
    }
    {
        // Expenses only: a slice per group that occurred, named groups 3 and 4 by their names.
        const auto chart =
            estimate::CostChartOf(chartSummary({chartLine(9901, "5001", 500), chartLine(9901, "7001", 300),
                                                chartLine(9901, "8001", 150), chartLine(9901, "9001", 50)},
                                               groups),
                                  groups);
        // Code 9001 lies in no range and ends up in the group of the rest. Group 2 did not occur,
        // so it has no slice.
        EXPECT_EQ(slices(chart),
                  (std::vector<std::string>{"労務費=500", "運搬費=300", "仮設費=150", "その他=50"}));
        EXPECT_EQ(chart.materials.label, "材料費　0%");
        EXPECT_EQ(chart.expenses.label, "経費　100%");
        EXPECT_EQ(chart.expenses.value, 1000);
    }
    {
        const auto chart = estimate::CostChartOf(
            chartSummary({chartLine(101, "1001", 250), chartLine(9901, "5001", 500)}, groups), groups);
        // 250 of 750 is 33.33… and 500 of 750 is 66.66…, each rounded to one decimal by itself.
        EXPECT_EQ(chart.materials.label, "材料費　33.3%");
        EXPECT_EQ(chart.expenses.label, "経費　66.7%");
    }
    {
        // A total of 0: shares of 0, no division.
        const auto chart = estimate::CostChartOf(chartSummary({chartLine(101, "1001", 0)}, groups), groups);
        EXPECT_EQ(chart.materials.label, "材料費　0%");
        EXPECT_EQ(chart.expenses.label, "経費　0%");
        // The arguments are the value and the total. The total of 0 is handled before dividing,
        // and the slice text has a space before the sign, unlike the two labels above.
        EXPECT_EQ(estimate::SlicePercent(0, 0), "0 %");
    }
    EXPECT_EQ(estimate::SlicePercent(1, 3), "33.3 %");
}

TEST(CostChart, LegendPlacesWrapAround) {
    using estimate::LegendPlace;
    LegendPlace place = LegendPlace::Right;
    std::vector<LegendPlace> seen;
    // Four steps from Right pass through each place once and end at Right again, which covers the
    // wrap from the last place to the first.
    for (int i = 0; i < 4; ++i) {
        place = estimate::NextLegendPlace(place);
        seen.push_back(place);
    }
    EXPECT_EQ(seen, (std::vector<LegendPlace>{LegendPlace::Top, LegendPlace::Bottom, LegendPlace::Left,
                                              LegendPlace::Right}));
}

}  // namespace
