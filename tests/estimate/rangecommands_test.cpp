/*
 * Exercises the commands that work on a range of an item's lines: sorting with merging, converting
 * prices, quantities and labour factors, and entering a supplier. The fixture builds a small
 * estimate in a work folder, each test writes its lines straight into the tables, runs a command
 * and reads the stored rows back through separate table objects. Sorting and supplier entry need
 * only the tables, while the conversions work through a document, so openDocument has to run after
 * the lines are written and before conversion is called. Failure tests compare the rows with a
 * snapshot, because a command that throws must leave no trace.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/formulas.h"
#include "core/rounding.h"
#include "core/totals.h"
#include "estimate/bulkconvert.h"
#include "estimate/linerules.h"
#include "estimate/misdocument.h"
#include "estimate/rangesort.h"
#include "estimate/recalcengine.h"
#include "platform/text/format.h"
#include "tests/support/detailentryhost.h"
#include "tests/support/estimaterows.h"

namespace {

using estimate_test::Values;

constexpr const char* kRangeKey = "FrmMis";

// Answers that keep a test from waiting for a user: messages are answered with Ok, no name is
// given for saving, and undo is reported as unavailable.
class RangeDocumentHost : public estimate::MisDocumentHost {
public:
    ui::Answer message(const ui::Message&) override { return ui::Answer::Ok; }
    std::optional<std::string> chooseSaveAsName(const estimate::SaveAsRequest&) override {
        return std::nullopt;
    }
    bool undoAvailable() const override { return false; }
    void setUndoAvailable(bool) override {}
};

class RangeTotalsHost : public core::TotalsHost {
public:
    void warn(const std::string&) override {}
    std::optional<int> chooseLabourFactor(const core::LabourFactorRows&, const std::string&,
                                          const std::string&) override {
        // An empty optional means that no labour factor was chosen, so a recalculation that asks
        // goes on without one.
        return std::nullopt;
    }
    void headerTotalsPosted(std::string_view) override {}
};

class RangeRulesHost : public testsupport::QuietDetailEntryHost {
public:
    // Hands out a reference to the host's own state, so the host has to live at least as long as
    // the rules that use it.
    estimate::DetailEntryState& entryState() override { return state; }
    estimate::DetailEntryState state;
};

// One line of item 1 as the tests describe it; the amounts follow from quantity × price.
struct L {
    const char* name;
    int category = 100;
    // Written twice by lines(): as text to fHinCD and as an integer to fSHin. On a link line it is
    // the number of the linked item.
    const char* code = "1001";
    int kind = 0;
    // Goes to both fMSu and fGSu, so a test that needs them to differ must edit the stored row
    // afterwards.
    const char* qty = "1";
    const char* price = "100";
    const char* cost = "60";
    // The unit decides how a line merges: lines with 式 are lump sums, whose price is summed
    // instead of their quantity.
    const char* unit = "";
};

// An estimate whose item 0 links item 1 (line 1) and item 2 (line 2), with the header at 10 % tax
// and half-up rounding; item 1 holds the lines of each test.
class RangeCommandsTest : public estimate_test::WorkFolderTest {
protected:
    // The table members at the end of the class are constructed before this body runs. They may
    // therefore name tables that do not exist yet, and are opened only once the body has finished.
    RangeCommandsTest() {
        std::vector<const db::TableDef*> masters;
        for (const char* name : {"M6TANI.DB", "M6KOM.DB", "M6HAT.db"}) {
            masters.push_back(core::findTableDef(name));
        }
        core::CreateMissingTables(*session_->database("ZOLTTBL6"), masters);
        std::filesystem::create_directories(root_ / "items");
        // The alias has to be added before the next line asks the session for that database.
        session_->addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
        core::CreateMissingTables(*session_->database("ZOLTHIN6"), {core::findTableDef("M7HIMST.DB")});
        // These settings live in namespace core and not in the fixture, so they are set again for
        // each test. The expected values depend on them: with PriceDecimals at 1, a price of
        // 13579.5 keeps its decimal.
        core::AmountRounding = 1;
        core::CostQtyMode = 1;
        core::PriceDecimals = 1;
        core::QtyRounding = 1;
        core::QtyDecimals = 3;

        addWork("M8KENMEI.DB", {{"fMisNo", kRangeKey},
                                {"fZSyori", "1"},
                                {"fZRitsu", 10},
                                {"fZHasu", "1"},
                                {"fHasu", "1"},
                                {"fTRitsu", 90}});
        addWork("M8KBN.DB", {{"fMisNo", kRangeKey}, {"fKouNo", 0}, {"fFLG", 1}, {"fOKouNo", 0}});
        addWork("M8KBN.DB", {{"fMisNo", kRangeKey}, {"fKouNo", 1}, {"fFLG", 1}, {"fOKouNo", 0}});
        addWork("M8KBN.DB", {{"fMisNo", kRangeKey}, {"fKouNo", 2}, {"fFLG", 1}, {"fOKouNo", 0}});
        // Item 3 sits below item 2 in fOKouNo, but no line links to it yet; tests that need the
        // link add it themselves.
        addWork("M8KBN.DB", {{"fMisNo", kRangeKey}, {"fKouNo", 3}, {"fFLG", 1}, {"fOKouNo", 2}});
        // Quantity 1 on the link lines carries the total of items 1 and 2 into item 0 unchanged,
        // so the header amount can be compared directly with sums of lines.
        rawLine(0, 1, {{"fHinCD", "1"}, {"fMSu", "1"}, {"fGSu", "1"}});
        rawLine(0, 2, {{"fHinCD", "2"}, {"fMSu", "1"}, {"fGSu", "1"}});
    }
    ~RangeCommandsTest() override {
        // Users go before what they were built on: rules was given engine, totals and doc, and
        // engine was given doc.
        rules.reset();
        totals.reset();
        engine.reset();
        doc.reset();
    }

    core::CalcTables calcTables() { return {*session_, "ZOLTINI6", *session_, "ZOLTTBL6"}; }

    void rawLine(int kou, int gyo, Values values) {
        // Puts the three key fields in front of the caller's values. The list is taken by value,
        // so the caller's copy stays as it was.
        values.insert(values.begin(), {{"fMisNo", kRangeKey}, {"fKouNo", kou}, {"fGyoNo", gyo}});
        addWork("M8MEISAI.DB", values);
    }
    // Lines 1, 2, 3 ... of item `kou`.
    void lines(const std::vector<L>& ls, int kou = 1) {
        // Numbering starts at 1 on each call, so a second call for the same item would repeat its
        // line numbers. Further lines are added with rawLine and an explicit number.
        int gyo = 0;
        for (const L& l : ls) {
            // Amounts are stored ready computed, since no rule runs here. Quantity 2 at 12345
            // gives 24690, and fSouKin adds a tenth for the header's 10 % tax, giving 27159.
            const double amount = std::atof(l.qty) * std::atof(l.price);
            const double cost = std::atof(l.qty) * std::atof(l.cost);
            rawLine(kou, ++gyo,
                    {{"fMei", l.name},
                     {"fHinsyu", l.category},
                     {"fHinCD", l.code},
                     {"fSHin", std::atoi(l.code)},
                     {"fGyoKu", l.kind},
                     {"fMSu", l.qty},
                     {"fGSu", l.qty},
                     {"fTani", l.unit},
                     {"fMTan", l.price},
                     {"fMGen", l.cost},
                     {"fKin", ::text::floatToStr(amount)},
                     {"fGen", cost},
                     {"fZai", amount},
                     {"fZGen", cost},
                     {"fSouKin", amount + amount / 10}});
        }
    }

    // The names of item `kou`'s lines in line order, checking that they are numbered 1, 2, 3 ...
    std::vector<std::string> names(int kou = 1) {
        std::vector<std::string> found;
        for (auto& row : rowsOf("M8MEISAI.DB", kRangeKey)) {
            if (row["fKouNo"].integer() == kou) {
                EXPECT_EQ(row["fGyoNo"].integer(), static_cast<long long>(found.size() + 1));
                found.push_back(row["fMei"].isNull() ? std::string() : row["fMei"].text());
            }
        }
        return found;
    }
    // Returns the shared probe table, not a copy, so the next call moves the record under any
    // reference still held. An edit has to be posted before another line is looked up. A failed
    // search is reported but does not stop the test.
    db::Table& lineOf(int kou, int gyo) {
        probe.open();
        EXPECT_TRUE(probe.findKey({kRangeKey, kou, gyo})) << kou << "/" << gyo;
        return probe;
    }
    std::string text(int kou, int gyo, const char* field) { return lineOf(kou, gyo).field(field).asString(); }
    double number(int kou, int gyo, const char* field) { return lineOf(kou, gyo).field(field).asFloat(); }
    double headerAmount() {
        // A table object of its own reads the stored header, independently of the document's
        // tables.
        db::Table t(*session_, "ZOLTINI6", "M8KENMEI.DB");
        t.open();
        t.findKey({kRangeKey});
        return t.field("fKin").asFloat();
    }

    void sort(int first, int last, bool merge, int kou = 1) {
        estimate::SortLineRange(calcTables(), totalsHost, kRangeKey, kou, first, last, merge);
    }

    // The document with the window's line rules on its line table, showing item `kou`.
    void openDocument(int kou = 1) {
        // The order matters: the document must exist and stand on the item before the engine is
        // built on it, and the rules need both the engine and the totals.
        drv.open();
        drv.first();
        doc = std::make_unique<estimate::MisDocument>(*session_, kRangeKey, documentHost);
        doc->OpenTables();
        doc->PositionOnKey(kou);
        engine = std::make_unique<estimate::RecalcEngine>(*doc, calcTables(), totalsHost);
        totals = std::make_unique<core::ItemTotals>(calcTables(), totalsHost);
        rules = std::make_unique<estimate::LineRules>(
            *doc, *engine, *totals, estimate::LineMasters{tan, kom, hat, hsy, fuk, hme, drv}, rulesHost);
        // Attached last, so that only posts made after the document is set up are counted. One
        // post with both events attached adds 2.
        doc->TblMei.beforePost = [this](db::Table&) { ++windowPosts; };
        doc->TblMei.afterPost = [this](db::Table&) { ++windowPosts; };
    }
    // Dereferences doc, so openDocument must have been called. Each call gives a fresh object, and
    // nothing carries over between two conversions except the stored rows.
    estimate::RangeConversion conversion() { return {*doc, calcTables(), totalsHost}; }

    // A formula line whose formula cannot be evaluated: the item's recomputation fails after the
    // lines were written.
    void addFailingFormulaLine(int gyo) {
        // Category 300 and code 5001 tie this master row to the line below, so the values must
        // agree in both places. The caller passes the next free line number.
        addMaster("M6KIS.DB",
                  {{"fCD1", 300}, {"fCD2", 5001}, {"fSiki1", "A+Z"}, {"fSiki2", "B"}, {"fKeiKu", 3}});
        rawLine(1, gyo,
                {{"fMei", "式"},
                 {"fHinsyu", 300},
                 {"fHinCD", "5001"},
                 {"fSHin", 5001},
                 {"fGyoKu", 3},
                 {"fMSu", "1"}});
    }

    // The hosts are declared before doc, engine, totals and rules, which are given them by
    // reference. Members are destroyed in reverse order, so the hosts go last.
    RangeDocumentHost documentHost;
    RangeTotalsHost totalsHost;
    RangeRulesHost rulesHost;
    int windowPosts = 0;
    db::Table probe{*session_, "ZOLTINI6", "M8MEISAI.DB"};
    db::Table tan{*session_, "ZOLTTBL6", "M6TANI.DB"};
    db::Table kom{*session_, "ZOLTTBL6", "M6KOM.DB"};
    db::Table hat{*session_, "ZOLTTBL6", "M6HAT.db"};
    db::Table hsy{*session_, "ZOLTTBL6", "M7HINCD.DB"};
    db::Table fuk{*session_, "ZOLTTBL6", "M6FUK.DB"};
    db::Table hme{*session_, "ZOLTHIN6", "M7HIMST.DB"};
    db::Table drv{*session_, "ZOLTINI6", "M8drv.DB"};
    std::unique_ptr<estimate::MisDocument> doc;
    std::unique_ptr<estimate::RecalcEngine> engine;
    std::unique_ptr<core::ItemTotals> totals;
    std::unique_ptr<estimate::LineRules> rules;
};

// --- the range sort ---

TEST_F(RangeCommandsTest, SortOrdersTheRangeByCategoryThenCodeAndMergesOnlyEqualItemLines) {
    struct Case {
        const char* what;
        std::vector<L> input;
        int first;
        int last;
        bool merge;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"merging off: ties keep their line order, lines outside stay",
         {{"a", 300, "3001"},
          {"b", 100, "1005"},
          {"c", 100, "1002"},
          {"d", 100, "1005", 0, "2"},
          {"e", 50, "1009"},
          {"f", 10, "1001"}},
         2,
         5,
         false,
         {"a", "e", "c", "b", "d", "f"}},
        {"equal lines merge, the lines after move up",
         {{"x", 100, "1001", 0, "2"},
          {"y", 100, "1001", 0, "3"},
          {"z", 90, "1003"},
          {"w", 100, "1001", 0, "5"},
          {"after1", 10, "1001"},
          {"after2", 10, "1001"}},
         1,
         4,
         true,
         {"z", "x", "after1", "after2"}},
        {"a lump sum kept, an equal line that is no lump sum takes over",
         {{"lump", 100, "1001", 0, "1", "100", "60", "式"}, {"plain", 100, "1001", 0, "2"}},
         1,
         2,
         true,
         {"lump", "plain"}},
        {"different price or cost never merge",
         {{"p1", 100, "1001", 0, "1", "100", "60"},
          {"p2", 100, "1001", 0, "1", "110", "60"},
          {"p3", 100, "1001", 0, "1", "100", "70"}},
         1,
         3,
         true,
         {"p1", "p2", "p3"}},
        {"link, subtotal, tax and comment lines are reordered, never merged",
         {{"link1", 0, "3", 0},
          {"sub", 0, "91001", 5, "1", "0", "0"},
          {"link2", 0, "3", 0},
          {"tax", 0, "91002", 4, "1", "0", "0"},
          {"note", 0, "91003", 6},
          {"note2", 0, "91003", 6}},
         1,
         6,
         true,
         {"link1", "link2", "sub", "tax", "note", "note2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The cases share one fixture, so item 1 is emptied first; otherwise the new lines
            // would meet the keys of the previous case. The range shrinks with each deletion, so
            // taking the first row until none is left removes them all.
            db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
            t.open();
            t.setRange({kRangeKey, 1}, {kRangeKey, 1});
            while (!t.isEmpty()) {
                t.first();
                t.del();
            }
        }
        lines(c.input);
        sort(c.first, c.last, c.merge);
        EXPECT_EQ(names(), c.expected);
    }
}

TEST_F(RangeCommandsTest, MergedLinesSumTheirQuantitiesAndAmounts) {
    lines({{"x", 100, "1001", 0, "2"},
           {"y", 100, "1001", 0, "3"},
           {"other", 90, "2001"},
           {"z", 100, "1001", 0, "5"}});
    sort(1, 4, true);
    ASSERT_EQ(names(), (std::vector<std::string>{"other", "x"}));
    // The quantities add up as 2 + 3 + 5 = 10. The price stays 100, which gives 1000 as the
    // amount, 10 × 60 = 600 as the cost and 1100 with tax.
    EXPECT_EQ(text(1, 2, "fMSu"), "10");
    EXPECT_EQ(text(1, 2, "fGSu"), "10");
    EXPECT_EQ(text(1, 2, "fMTan"), "100");
    EXPECT_EQ(text(1, 2, "fKin"), "1000");
    EXPECT_DOUBLE_EQ(number(1, 2, "fGen"), 600);
    EXPECT_DOUBLE_EQ(number(1, 2, "fZai"), 1000);
    EXPECT_DOUBLE_EQ(number(1, 2, "fSouKin"), 1100);
    // The item's totals and the header follow.
    EXPECT_DOUBLE_EQ(headerAmount(), 1100);
}

TEST_F(RangeCommandsTest, MergedLumpSumsArePricedAtTheSummedAmount) {
    // The second unit has a leading space and still counts as a lump sum.
    lines({{"a", 100, "1001", 0, "1", "3000", "2000", "式"},
           {"b", 100, "1001", 0, "1", "3000", "2000", " 式"}});
    sort(1, 2, true);
    ASSERT_EQ(names(), (std::vector<std::string>{"a"}));
    // A lump sum keeps quantity 1, so the sum goes into the price: 3000 + 3000 = 6000, the cost
    // 2000 + 2000 = 4000, and 6600 with tax.
    EXPECT_EQ(text(1, 1, "fMSu"), "1");
    EXPECT_EQ(text(1, 1, "fMTan"), "6000");
    EXPECT_EQ(text(1, 1, "fMGen"), "4000");
    EXPECT_DOUBLE_EQ(number(1, 1, "fSouTan"), 6600);
}

TEST_F(RangeCommandsTest, SubtotalRangesFollowTheLinesThatMovedUp) {
    // Lines 1-3 merge into one; the subtotal at line 6 covered lines 4-5, which become 2-3; the one
    // at line 7 covered 1-5 and keeps its start.
    lines({{"x", 100, "1001"},
           {"y", 100, "1001"},
           {"z", 100, "1001"},
           {"p", 200, "2001", 0, "1", "50", "30"},
           {"q", 200, "2002", 0, "1", "70", "40"}});
    // On a subtotal line fMSu and fGSu hold the first and last line it covers, not quantities.
    rawLine(1, 6,
            {{"fMei", "sub"},
             {"fHinCD", "91001"},
             {"fSHin", 91001},
             {"fGyoKu", 5},
             {"fMSu", "4"},
             {"fGSu", "5"}});
    rawLine(1, 7,
            {{"fMei", "all"},
             {"fHinCD", "91001"},
             {"fSHin", 91001},
             {"fGyoKu", 5},
             {"fMSu", "1"},
             {"fGSu", "5"}});
    sort(1, 3, true);
    ASSERT_EQ(names(), (std::vector<std::string>{"x", "p", "q", "sub", "all"}));
    // Three lines became one, so everything behind them moves up by 2: the range 4 to 5 becomes 2
    // to 3, and its amount is 50 + 70 = 120.
    EXPECT_EQ(text(1, 4, "fMSu"), "2");
    EXPECT_EQ(text(1, 4, "fGSu"), "3");
    EXPECT_EQ(text(1, 4, "fKin"), "120");
    // The start lies inside the merged lines and stays at 1, while the end moves from 5 to 3. The
    // amount is 3 × 100 + 50 + 70 = 420, the same as before the merge.
    EXPECT_EQ(text(1, 5, "fMSu"), "1");
    EXPECT_EQ(text(1, 5, "fGSu"), "3");
    EXPECT_EQ(text(1, 5, "fKin"), "420");
}

TEST_F(RangeCommandsTest, ASortThatFailsMidwayLeavesTheEstimateAsItWas) {
    lines({{"b", 200, "2001"}, {"a", 100, "1001"}, {"a2", 100, "1001"}});
    // The failing line is outside the sorted range 1 to 3, so the error comes from recomputing the
    // item and not from the sort itself.
    addFailingFormulaLine(4);
    const auto before = rowsOf("M8MEISAI.DB", kRangeKey);
    const auto items = rowsOf("M8KBN.DB", kRangeKey);
    EXPECT_THROW(sort(1, 3, true), core::FormulaError);
    // An empty difference means equal rows: the new order, the merged quantities and the deleted
    // line must all have been taken back.
    EXPECT_EQ(estimate_test::diffRows(rowsOf("M8MEISAI.DB", kRangeKey), before), "");
    EXPECT_EQ(estimate_test::diffRows(rowsOf("M8KBN.DB", kRangeKey), items), "");
}

// --- the conversions' entries ---

TEST_F(RangeCommandsTest, ConversionEntriesFillTheRangeAndRefuseWhatIsWrong) {
    struct Case {
        const char* first;
        const char* last;
        const char* rate;
        const char* digit;
        int wantFirst;  // 0: refused
        int wantLast;
        int wantRate;
        const char* refusal;
    };
    const Case cases[] = {
        {"", "", "", "", 1, 6, 100, ""},
        {"2", "99", "110", "2", 2, 6, 110, ""},
        {"5", "3", "100", "", 0, 0, 0, "\r\n行範囲指定の誤り"},
        {"1", "6", "1.5", "", 0, 0, 0, "\r\n'1.5' は有効な整数値ではありません。"},
        {"x", "6", "100", "", 0, 0, 0, "\r\n'x' は有効な整数値ではありません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + ".." + c.last + " × " + c.rate);
        const estimate::ConversionCheck check =
            estimate::CheckConversionInput(c.first, c.last, c.rate, c.digit, 6);
        if (c.wantFirst == 0) {
            EXPECT_FALSE(check.input);
            EXPECT_EQ(check.refusal.text, c.refusal);
            continue;
        }
        ASSERT_TRUE(check.input);
        EXPECT_EQ(check.input->first, c.wantFirst);
        EXPECT_EQ(check.input->last, c.wantLast);
        // The text handed back follows the corrected last line, so an entry of 99 comes back as 6.
        EXPECT_EQ(check.input->lastText, std::to_string(c.wantLast));
        EXPECT_EQ(check.input->rate, c.wantRate);
    }
    EXPECT_EQ(estimate::CheckConversionInput("1", "2", "1.5", "", 6).focusRate, true);
    // A true result flags a digit that is too large. The limits are 6 for prices and 3 for
    // quantities, and no digit at all is accepted.
    EXPECT_TRUE(estimate::CheckPriceDigit(7));
    EXPECT_FALSE(estimate::CheckPriceDigit(6));
    EXPECT_FALSE(estimate::CheckPriceDigit(std::nullopt));
    EXPECT_TRUE(estimate::CheckQuantityDigit(4));
    EXPECT_FALSE(estimate::CheckQuantityDigit(3));
}

TEST_F(RangeCommandsTest, ConvertedPriceRoundsToTheDigitOrToPriceDecimals) {
    // 110 % of 12345 is 13579.5. Digit 2 rounds to hundreds, giving 13600, and digit 0 to whole
    // units, giving 13580. The last argument is the rounding mode, with 1 for half up.
    EXPECT_DOUBLE_EQ(estimate::ConvertedPrice(12345, 110, 2, 1), 13600);
    EXPECT_DOUBLE_EQ(estimate::ConvertedPrice(12345, 110, 0, 1), 13580);
    // Mode 2 cuts off, so the same price falls to 13500.
    EXPECT_DOUBLE_EQ(estimate::ConvertedPrice(12345, 110, 2, 2), 13500);
    // Without a digit the price is rounded by core::PriceDecimals, which the fixture sets to 1, so
    // the half survives.
    EXPECT_DOUBLE_EQ(estimate::ConvertedPrice(12345, 110, std::nullopt, 1), 13579.5);
    // Mode 3 rounds up: 1234 is far below one million but still becomes a full million at digit 6.
    EXPECT_DOUBLE_EQ(estimate::ConvertedPrice(1234, 100, 6, 3), 1000000);
}

// --- the conversions ---

TEST_F(RangeCommandsTest, PriceConversionRewritesItemLinesOfTheRangeOnly) {
    lines({{"item", 100, "1001", 0, "2", "12345", "8000"},
           {"link", 0, "3", 0, "1", "500", "300"},
           {"formula", 100, "1002", 2, "1", "700", "400"},
           {"word", 100, "1003", 7, "1", "900", "500"},
           {"sub", 0, "91001", 5, "1", "0", "0"},
           {"outside", 100, "1004", 0, "1", "1000", "600"}});
    // lines() fills only the line rows. The totals are computed once here, so that the header
    // holds a real amount to compare with.
    core::ItemTotals(calcTables(), totalsHost).RecalcTotals(kRangeKey, 1);
    const double before = headerAmount();
    openDocument();
    estimate::PriceConversion c;
    c.rate = 110;
    c.digits = 2;
    conversion().ConvertPrices(1, 1, 5, c, {hsy, fuk, drv});
    EXPECT_EQ(text(1, 1, "fMTan"), "13600");
    // 13600 plus 10 % tax.
    EXPECT_DOUBLE_EQ(number(1, 1, "fSouTan"), 14960);
    // The line's amounts come from the rules on the document's line table.
    EXPECT_EQ(text(1, 1, "fKin"), "27200");
    for (int gyo : {2, 3, 4, 6}) {
        SCOPED_TRACE(gyo);
        EXPECT_NE(text(1, gyo, "fMTan"), "13600");
    }
    EXPECT_EQ(text(1, 2, "fMTan"), "500");
    EXPECT_EQ(text(1, 3, "fMTan"), "700");
    EXPECT_EQ(text(1, 4, "fMTan"), "900");
    EXPECT_EQ(text(1, 6, "fMTan"), "1000");
    // The window's posting events were not run, and are attached again.
    EXPECT_EQ(windowPosts, 0);
    EXPECT_TRUE(doc->TblMei.beforePost && doc->TblMei.afterPost);
    EXPECT_DOUBLE_EQ(headerAmount() - before, 27200 - 24690);
}

TEST_F(RangeCommandsTest, MasterPriceAndCompositeValueSwitchTheLineKind) {
    // Category 200 leads to row 7 of the composite table through fFTanCD. That row holds one
    // formula for the price and one for the cost.
    addMaster("M7HINCD.DB", {{"fCD", 200}, {"fMei", "複合"}, {"fFTanCD", 7}});
    addMaster("M6FUK.DB", {{"fCD", 7}, {"fMei", "式"}, {"fSiki1", "A*2+T*0"}, {"fSiki2", "B*2"}});
    lines({{"composite", 200, "1001", 1, "1", "500", "300"},
           {"normal", 200, "1002", 0, "1", "400", "200"},
           {"no formula", 100, "1003", 0, "1", "400", "200"}});
    for (int gyo : {1, 2, 3}) {
        db::Table& t = lineOf(1, gyo);
        t.edit();
        // The master values differ from the lines' own price and cost, so the results show which
        // of them was used.
        t.field("fMasTan").setFloat(1000);
        t.field("fMasGen").setFloat(700);
        t.post();
    }
    openDocument();
    // openDocument opens drv but not these two tables, in which the composite formula is looked
    // up.
    hsy.open();
    fuk.open();
    estimate::PriceConversion master;
    master.source = estimate::PriceSource::MasterPrice;
    master.rate = 90;
    conversion().ConvertPrices(1, 1, 1, master, {hsy, fuk, drv});
    // 90 % of the master price 1000 is 900, and the line drops from kind 1 to 0 because its price
    // no longer comes from a formula.
    EXPECT_EQ(text(1, 1, "fGyoKu"), "0");
    EXPECT_EQ(text(1, 1, "fMTan"), "900");

    estimate::PriceConversion composite;
    composite.source = estimate::PriceSource::Composite;
    // Selects the cost instead of the price: B*2 with the master cost 700 gives 1400 in fMGen.
    composite.unitPrice = false;
    conversion().ConvertPrices(1, 2, 3, composite, {hsy, fuk, drv});
    EXPECT_EQ(text(1, 2, "fGyoKu"), "1");
    EXPECT_EQ(text(1, 2, "fMGen"), "1400");
    // The test sets up no composite for category 100, so this line keeps both its kind and its
    // cost.
    EXPECT_EQ(text(1, 3, "fGyoKu"), "0");
    EXPECT_EQ(text(1, 3, "fMGen"), "200");
}

TEST_F(RangeCommandsTest, QuantityConversionsWriteTheirTargets) {
    lines({{"both", 100, "1001", 0, "10"}, {"zero", 100, "1002", 0, "0"}, {"factor", 100, "1003"}});
    {
        db::Table& t = lineOf(1, 1);
        t.edit();
        t.field("fGSu").setString("0");
        t.post();
        db::Table& f = lineOf(1, 3);
        f.edit();
        f.field("fKake").setFloat(0.123);
        f.field("fMSu").setString("1.2344");
        f.post();
    }
    openDocument();
    conversion().ConvertQuantities(1, 1, 3, 150, 0);
    // Both quantities are converted at 150 %: 10 becomes 15, and a quantity of 0 stays 0. The
    // amount follows as 15 × 100 = 1500.
    EXPECT_EQ(text(1, 1, "fMSu"), "15");
    EXPECT_EQ(text(1, 1, "fGSu"), "0");
    EXPECT_EQ(text(1, 1, "fKin"), "1500");
    EXPECT_EQ(text(1, 2, "fMSu"), "0");

    // Line 3's estimate quantity 1.2344 became 2 above (× 1.5 = 1.8516, no decimals).
    ASSERT_EQ(text(1, 3, "fMSu"), "2");
    // Writes fGSu from fMSu: 50 % of 2 is 1.
    conversion().ConvertQuantity(1, 3, 3, false, true, 50, 3);
    EXPECT_EQ(text(1, 3, "fGSu"), "1");
    conversion().ConvertQuantity(1, 1, 1, false, true, 100, 3);
    // fGSu was 0 before, so the 15 can only have come from fMSu.
    EXPECT_EQ(text(1, 1, "fGSu"), "15");
    EXPECT_DOUBLE_EQ(number(1, 1, "fGen"), 900);

    conversion().ConvertLabourFactors(1, 1, 3, 105, 3);
    // The last argument is the rounding mode, and three decimals are kept. 0.123 × 1.05 = 0.12915
    // goes up to 0.130 in mode 3.
    EXPECT_DOUBLE_EQ(number(1, 3, "fKake"), 0.13);
    conversion().ConvertLabourFactors(1, 1, 3, 105, 2);
    // Starts from the 0.13 stored by the previous call: 0.13 × 1.05 = 0.1365, cut to 0.136 in mode
    // 2.
    EXPECT_DOUBLE_EQ(number(1, 3, "fKake"), 0.136);
}

TEST_F(RangeCommandsTest, AConversionThatFailsMidwayLeavesTheEstimateAsItWas) {
    lines({{"a", 100, "1001", 0, "2", "100", "60"}, {"b", 100, "1002", 0, "2", "100", "60"}});
    addFailingFormulaLine(3);
    openDocument();
    const auto before = rowsOf("M8MEISAI.DB", kRangeKey);
    estimate::PriceConversion c;
    c.rate = 200;
    EXPECT_THROW(conversion().ConvertPrices(1, 1, 3, c, {hsy, fuk, drv}), core::FormulaError);
    EXPECT_EQ(estimate_test::diffRows(rowsOf("M8MEISAI.DB", kRangeKey), before), "");
    // The open document must show the old price again too, not only the stored rows; with rate 200
    // it would read 200. Its controls and posting events must also be restored when the conversion
    // throws.
    EXPECT_EQ(doc->TblMei.field("fMTan").asString(), "100");
    EXPECT_FALSE(doc->TblMei.controlsDisabled());
    EXPECT_TRUE(doc->TblMei.beforePost && doc->TblMei.afterPost);
}

// --- 発注先一括入力 ---

TEST_F(RangeCommandsTest, SupplierEntryReachesSubItemsOnlyWhenAsked) {
    addMaster("M6HAT.db", {{"fCD", 40}, {"fMei", "東邦資材"}});
    lines({{"item", 100, "1001"},
           {"link", 0, "2"},
           {"sub", 0, "91001", 5, "1", "0", "0"},
           {"tax", 0, "91002", 4, "1", "0", "0"},
           {"note", 0, "91003", 6},
           {"word", 100, "1005", 7}});
    // Item 1 links item 2, which links item 3, so the supplier has to pass through two levels to
    // reach the last item.
    lines({{"in 2", 100, "1002"}, {"link 3", 0, "3"}}, 2);
    lines({{"in 3", 100, "1003"}, {"pay", 0, "91004", 11}}, 3);
    const auto supplier = [&](int kou, int gyo) { return text(kou, gyo, "fHatCD"); };

    estimate::SetSupplierRange(calcTables(), kRangeKey, 1, 6, 1, 40, false);
    // Here the range comes first and the item number after it, the other way round from the
    // conversions. Word lines (kind 7) take the supplier, while subtotal, tax and note lines keep
    // 0.
    EXPECT_EQ(supplier(1, 1), "40");
    EXPECT_EQ(supplier(1, 6), "40");
    EXPECT_EQ(supplier(2, 1), "0");
    for (int gyo : {3, 4, 5}) {
        EXPECT_EQ(supplier(1, gyo), "0") << gyo;
    }

    estimate::SetSupplierRange(calcTables(), kRangeKey, 1, 6, 1, 40, true);
    EXPECT_EQ(supplier(2, 1), "40");
    EXPECT_EQ(supplier(3, 1), "40");
    // Kind 11 is passed over as well, although the line beside it in item 3 was set.
    EXPECT_EQ(supplier(3, 2), "0");

    estimate::SetSupplierRange(calcTables(), kRangeKey, 1, 1, 1, std::nullopt, false);
    // No supplier clears the field to empty, which differs from the 0 read on lines that were
    // never set.
    EXPECT_EQ(supplier(1, 1), "");
}

TEST_F(RangeCommandsTest, SupplierEntryRefusesACircleWithoutChangingAnything) {
    // Item 1 links item 2, and item 2 links back to item 1.
    lines({{"item", 100, "1001"}, {"link", 0, "2"}});
    lines({{"in 2", 100, "1002"}, {"back", 0, "1"}}, 2);
    EXPECT_THROW(estimate::SetSupplierRange(calcTables(), kRangeKey, 1, 2, 1, 40, true), core::ItemTreeError);
    EXPECT_EQ(text(1, 1, "fHatCD"), "0");
    EXPECT_EQ(text(2, 1, "fHatCD"), "0");
}

TEST_F(RangeCommandsTest, SupplierEntryChecksItsEntriesAtOk) {
    const auto exists = [](int code) { return code == 40; };
    struct Case {
        const char* first;
        const char* last;
        const char* code;
        int focus;  // 0: accepted
        int wantLast;
    };
    // With 7 lines, an empty range becomes 1 to 7. An empty code is accepted and means no
    // supplier. Focus names the entry to return to: 1 for a bad first line, 3 for a code that is
    // unknown or no number.
    const Case cases[] = {
        {"", "", "40", 0, 7}, {"2", "3", "", 0, 3},  {"", "", "41", 3, 0},
        {"", "", "4x", 3, 0}, {"a", "", "40", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + ".." + c.last + " " + c.code);
        const estimate::SupplierCheck check =
            estimate::CheckSupplierInput(c.first, c.last, c.code, 7, exists);
        EXPECT_EQ(check.focus, c.focus);
        if (c.focus == 0) {
            ASSERT_TRUE(check.input);
            EXPECT_EQ(check.input->last, c.wantLast);
        } else {
            EXPECT_FALSE(check.input);
        }
    }
    // 41 is a valid number, so the refusal speaks of the missing master row and not of the entry's
    // form.
    EXPECT_EQ(estimate::CheckSupplierInput("", "", "41", 7, exists).refusal.text,
              "\r\n発注先ﾏｽﾀが見つかりません");
}

}  // namespace
