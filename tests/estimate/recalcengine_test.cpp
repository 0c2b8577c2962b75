#include "estimate/recalcengine.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/itemtree.h"
#include "core/rounding.h"
#include "estimate/misdocument.h"
#include "platform/db/errors.h"
#include "tests/support/documenthost.h"
#include "tests/support/estimaterows.h"
#include "tests/support/stoppingprogress.h"
#include "tests/support/totalshost.h"

namespace {

using estimate_test::Row;
using estimate_test::Values;
using Figures = std::map<std::string, double>;

using estimate_test::kKey;
using testsupport::QuietDocumentHost;
using FakeTotalsHost = testsupport::WarningTotalsHost;

// A three-level estimate whose stored totals and link-line prices are all stale:
//   item 0: link to item 1, an expense line, a payment line, a blank line
//   item 1: an ordinary line, link to item 2 (quantities 2 and 3), a composite line of labour
//           factor kind 2, a tax line over line 1, a subtotal over lines 1-4, a price-word line
//           with a labour factor, a heading with a stray amount
//   item 2: an ordinary line, a comment with a stray amount, a payment line, an automatic formula
//           line (10 % of the materials above)
class RecalcEngineTest : public estimate_test::WorkFolderTest {
protected:
    // Order matters here: the master tables must exist before addMaster fills them, and all rows
    // and the core settings are in place before the document opens its tables and the engine is
    // built on it.
    RecalcEngineTest() {
        std::vector<const db::TableDef*> masters;
        for (const char* name : {"M6FUK.DB", "M7HINCD.DB", "M6KIS.DB"}) {
            masters.push_back(core::findTableDef(name));
        }
        core::CreateMissingTables(*session_->database("ZOLTTBL6"), masters);
        {
            db::Table drv(*session_, "ZOLTINI6", "M8drv.DB");
            drv.open();
            drv.first();
            drv.edit();
            drv.field("fBunS3").setInteger(5000);  // expenses: codes 5000-5999
            drv.field("fBunE3").setInteger(5999);
            drv.post();
        }
        core::AmountRounding = 1;
        core::CostQtyMode = 1;
        core::PriceDecimals = 1;

        // The composite chain starts from a line's fHinsyu: 200 finds this row, whose fFTanCD 7
        // finds the formulas in M6FUK.DB. Category 300 points to 99, which has no row there, and
        // so stands for a composite without a formula.
        addMaster("M7HINCD.DB", {{"fCD", 200}, {"fMei", "複合"}, {"fFTanCD", 7}});
        addMaster("M7HINCD.DB", {{"fCD", 300}, {"fMei", "式なし"}, {"fFTanCD", 99}});
        addMaster("M6FUK.DB", {{"fCD", 7}, {"fMei", "歩掛式"}, {"fSiki1", "A+T*100"}, {"fSiki2", "B+T*50"}});
        addMaster("M6KIS.DB", {{"fCD1", 500},
                               {"fCD2", 90001},
                               {"fSiki1", "K*0.1"},
                               {"fSiki2", "L*0.1"},
                               {"fSyuTai", 2},
                               {"fKeiKu", 3}});

        // The amounts of 1.0 are deliberately wrong, so a header figure that a run fails to write
        // is noticed. The rate of 10 in fZRitsu is behind every tax figure expected below.
        addWork("M8KENMEI.DB", {{"fMisNo", kKey},
                                {"fZSyori", "1"},
                                {"fZRitsu", 10},
                                {"fZHasu", "1"},
                                {"fHasu", 1},
                                {"fTRitsu", 100},
                                {"fKin", 1.0},
                                {"fZei", 1.0},
                                {"fNyukin", 1.0}});
        // Item 1 hangs under item 0 and item 2 under item 1. The stored total of 5.0 matches none
        // of them, which makes every item stale at the start.
        for (auto [kou, parent] : {std::pair{0, 0}, {1, 0}, {2, 1}}) {
            addWork("M8KBN.DB",
                    {{"fMisNo", kKey}, {"fKouNo", kou}, {"fFLG", 1}, {"fOKouNo", parent}, {"fTKin", 5.0}});
        }

        line(0, 1, {{"fHinCD", "1"}, {"fMSu", "1"}, {"fGSu", "1"}, {"fMTan", "1"}, {"fMGen", "1"}});
        line(0, 2,
             {{"fHinCD", "5001"},
              {"fHinsyu", 9900},
              {"fMSu", "1"},
              {"fGSu", "1"},
              {"fMTan", "2000"},
              {"fMGen", "1500"}});
        line(0, 3, {{"fHinCD", "91004"}, {"fGyoKu", 11}, {"fKin", "300"}});
        line(0, 4, {});

        // fSouTan of 1100 disagrees with the unit price on purpose: tax mode 3 starts from it
        // (1100 / 1.1 = 1000), while the other modes overwrite it with 1358.
        line(1, 1,
             {{"fHinCD", "1010"},
              {"fHinsyu", 100},
              {"fMSu", "2"},
              {"fGSu", "2"},
              {"fMTan", "1234.5"},
              {"fMGen", "1000"},
              {"fSouTan", 1100.0}});
        // The quantities differ so that a mix-up of the two sides shows: the price side is taken
        // twice (3300 × 2 = 6600) and the cost side three times (1980 × 3 = 5940).
        line(1, 2, {{"fHinCD", "2"}, {"fMSu", "2"}, {"fGSu", "3"}, {"fMTan", "1"}, {"fMGen", "1"}});
        // Entered and master values are kept apart (700 and 500 against 500 and 400), so each
        // composite option gives a result that tells which of them it used.
        line(1, 3,
             {{"fHinCD", "1020"},
              {"fGyoKu", 1},
              {"fHinsyu", 200},
              {"fMSu", "1"},
              {"fGSu", "1"},
              {"fKake", 3.0},
              {"fKake1", 2},
              {"fMKake1", 1.0},
              {"fMKake2", 3.0},
              {"fMasTan", 500.0},
              {"fMasGen", 400.0},
              {"fMTan", "700"},
              {"fMGen", "500"}});
        // On this line and the next, fMSu and fGSu hold the first and last line covered, not
        // quantities: 1 to 1 here, 1 to 4 for the subtotal.
        line(1, 4, {{"fHinCD", "91002"}, {"fGyoKu", 4}, {"fMSu", "1"}, {"fGSu", "1"}});
        line(1, 5, {{"fHinCD", "91001"}, {"fGyoKu", 5}, {"fMSu", "1"}, {"fGSu", "4"}});
        // Has no amount but still counts with its factor: the 2 is part of fTKake1 (3 + 2 = 5) and
        // of fTKake2 (4.5 + 2 = 6.5) of item 1.
        line(1, 6,
             {{"fHinCD", "1030"},
              {"fGyoKu", 7},
              {"fHinsyu", 100},
              {"fMSu", "1"},
              {"fGSu", "1"},
              {"fKake", 2.0},
              {"fMTan", "0"},
              {"fKin", "0"},
              {"fTanStr", "一式"}});
        // The 777 must not reach any total. Item 1 comes to 10016 without it.
        line(1, 7, {{"fHinCD", "91000"}, {"fGyoKu", 8}, {"fKin", "777"}});

        // No fSouTan is stored, so the run has to derive it: 1000 × 1.1 = 1100, times 3 is 3300,
        // which with 330 from the formula line makes the 3630 of item 2.
        line(2, 1,
             {{"fHinCD", "1001"},
              {"fHinsyu", 100},
              {"fMSu", "3"},
              {"fGSu", "3"},
              {"fKake", 0.5},
              {"fMTan", "1000"},
              {"fMGen", "600"},
              {"fTeiTan", 1200.0}});
        line(2, 2, {{"fHinCD", "91003"}, {"fGyoKu", 6}, {"fMSu", "1"}, {"fKake", 1.0}, {"fKin", "999"}});
        line(2, 3, {{"fHinCD", "91004"}, {"fGyoKu", 11}, {"fKin", "500"}});
        line(2, 4,
             {{"fHinCD", "90001"},
              {"fGyoKu", 3},
              {"fHinsyu", 500},
              {"fMSu", "1"},
              {"fGSu", "1"},
              {"fMTan", "1"},
              {"fMGen", "1"}});

        doc = std::make_unique<estimate::MisDocument>(*session_, kKey, documentHost);
        doc->OpenTables();
        doc->PositionOnKey(0);
        engine = std::make_unique<estimate::RecalcEngine>(*doc, calcTables(), totalsHost);
    }
    ~RecalcEngineTest() override {
        // The engine was built on *doc, so it goes first. CostQtyMode is global and one test
        // changes it, so it is put back for whatever runs next.
        engine.reset();
        doc.reset();
        core::CostQtyMode = 1;
    }

    core::CalcTables calcTables() { return {*session_, "ZOLTINI6", *session_, "ZOLTTBL6"}; }

    // Takes the values by copy so that the key fields can be put in front without touching the
    // caller's list. The row is added through addWork and not through the document, so this works
    // before the document exists as well as in the middle of a test.
    void line(int kou, int gyo, Values values) {
        values.insert(values.begin(), {{"fMisNo", kKey}, {"fKouNo", kou}, {"fGyoNo", gyo}});
        addWork("M8MEISAI.DB", values);
    }

    // Moves the cursor of the document's own line table and hands that table back, so the result
    // is only good until the next call that moves it. A range left on the table is lifted first,
    // since it could hide lines of other items. A missing line is reported but does not stop the
    // test.
    db::Table& lineRow(int kou, int gyo) {
        if (doc->TblMei.hasRange()) {
            doc->TblMei.cancelRange();
        }
        EXPECT_TRUE(doc->TblMei.findKey({kKey, kou, gyo})) << kou << "/" << gyo;
        return doc->TblMei;
    }
    // Posts through the document's table, so handlers set on TblMei would run here too. The row is
    // back in browse state afterwards, and the next run finds no pending edit from it.
    void setLine(int kou, int gyo, const Values& values) {
        db::Table& t = lineRow(kou, gyo);
        t.edit();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
    }

    // Every field named holds its figure.
    static void expectFigures(db::Table& row, const Figures& figures, const std::string& what) {
        for (const auto& [name, value] : figures) {
            // Compares exactly, without a tolerance. The figures are rounded ones or short binary
            // fractions such as 6.5, and a result like 909.1 has to come out as the very same
            // double.
            EXPECT_EQ(row.field(name).asFloat(), value) << what << " " << name;
        }
    }
    void expectLine(int kou, int gyo, const Figures& f) {
        expectFigures(lineRow(kou, gyo), f, "line " + std::to_string(kou) + "/" + std::to_string(gyo));
    }
    void expectItem(int kou, const Figures& f) {
        EXPECT_TRUE(doc->TblKbn.findKey({kKey, kou}));
        expectFigures(doc->TblKbn, f, "item " + std::to_string(kou));
    }
    void expectHeader(const Figures& f) {
        EXPECT_TRUE(doc->TblKen.findKey({kKey}));
        expectFigures(doc->TblKen, f, "header");
    }

    // Covers the header, item and line rows of this estimate, so comparing two snapshots shows any
    // write to these three tables, including ones no test names a field for.
    std::vector<std::vector<Row>> snapshot() {
        return {rowsOf("M8KENMEI.DB", kKey), rowsOf("M8KBN.DB", kKey), rowsOf("M8MEISAI.DB", kKey)};
    }

    // The hosts are declared before the document and the engine that are given them, so they are
    // destroyed after them.
    QuietDocumentHost documentHost;
    FakeTotalsHost totalsHost;
    std::unique_ptr<estimate::MisDocument> doc;
    std::unique_ptr<estimate::RecalcEngine> engine;
};

// Every zero figure is spelled out where a wrongly included line would show.
const Figures kItem2 = {{"fTKin", 3300},   {"fTGen", 1980},    {"fTZai", 3300},   {"fTZGen", 1980},
                        {"fTRou", 0},      {"fTKei", 0},       {"fTZei", 0},      {"fTKake1", 1.5},
                        {"fTKake2", 1.5},  {"fTSouKin", 3630}, {"fTNyukin", 500}, {"fTKakeF1", 1.5},
                        {"fTKakeF2", 1.5}, {"fTTeiKin", 3600}};
// Item 2 taken twice on the estimate side and three times on the cost side.
const Figures kLink2 = {{"fMTan", 3300}, {"fMGen", 1980},   {"fSouTan", 3630}, {"fTeiTan", 3600},
                        {"fKin", 6600},  {"fGen", 5940},    {"fSouKin", 7260}, {"fTeiKin", 7200},
                        {"fZai", 6600},  {"fZGen", 5940},   {"fMasTan", 3},    {"fMasGen", 4.5},
                        {"fMKake1", 0},  {"fTanStr", 1000}, {"fMKake4", 3},    {"fMKake5", 4.5}};
// fTKin is 2469 + 6600 + 700 + 247 = 10016, with the tax line inside it, while fTSouKin is 2716 +
// 7260 + 770 = 10746 without it, as those amounts already carry tax. The subtotal line is not
// added a second time. fTKakeF1 is 3 from the link, 3 from the composite line and 2 from the
// price-word line; fTKake1 leaves the composite line out and is 5. fTNyukin is the 500 of item 2
// taken twice.
const Figures kItem1 = {{"fTKin", 10016},  {"fTGen", 8440},     {"fTZai", 9769},    {"fTZGen", 8440},
                        {"fTRou", 0},      {"fTKei", 0},        {"fTZei", 247},     {"fTKake1", 5},
                        {"fTKake2", 6.5},  {"fTSouKin", 10746}, {"fTNyukin", 1000}, {"fTKakeF1", 8},
                        {"fTKakeF2", 9.5}, {"fTTeiKin", 7200}};
// Item 1 and the expense line together: 10016 + 2000 = 12016, 8440 + 1500 = 9940 and 10746 + 2200
// = 12946. fKin also splits into 9769 of fZai, 2000 of fKKin and 247 of fZei. Payments are 1000
// carried by the link plus the 300 line of item 0.
const Figures kHeader = {{"fKin", 12016}, {"fGenka", 9940}, {"fZai", 9769},     {"fZGen", 8440},
                         {"fRKin", 0},    {"fKKin", 2000},  {"fKGen", 1500},    {"fZei", 247},
                         {"fBuKin", 5},   {"fBuGen", 6.5},  {"fSouKin", 12946}, {"fNyukin", 1300},
                         {"fBuKin2", 8},  {"fBuGen2", 9.5}, {"fTeiKin", 7200}};

TEST_F(RecalcEngineTest, WholeTreeInOneRun) {
    // Makes sure the fixture really is stale; -1 means that no item disagrees with its lines.
    // Without this check, the -1 expected after the run would prove nothing.
    ASSERT_NE(core::FindMismatchedItem(calcTables(), kKey), -1);
    engine->RecalcItem(0, 1, 0);

    expectItem(2, kItem2);
    expectLine(2, 4, {{"fMTan", 300}, {"fMGen", 180}, {"fKin", 300}, {"fZai", 300}});  // formula line
    expectLine(1, 2, kLink2);
    expectLine(1, 1, {{"fSouTan", 1358}, {"fKin", 2469}, {"fSouKin", 2716}, {"fGen", 2000}, {"fZai", 2469}});
    // Option 0: the composite line keeps its prices.
    expectLine(1, 3, {{"fMTan", 700}, {"fMGen", 500}, {"fSouTan", 770}, {"fKin", 700}});
    expectLine(1, 4, {{"fMasTan", 2469}, {"fKin", 247}});
    expectLine(1, 5, {{"fKin", 10016}, {"fGen", 8440}, {"fSouKin", 10746}, {"fTeiKin", 7200}});
    expectItem(1, kItem1);
    // A link line carries more than prices: the tax (247), the payments (1000) and the factor sums
    // of its item travel in fMKake1, fTanStr, fMasTan, fMasGen, fMKake4 and fMKake5. The header
    // figures rely on them, since item 0 has no other source for these parts of item 1.
    expectLine(0, 1,
               {{"fMTan", 10016},
                {"fMGen", 8440},
                {"fKin", 10016},
                {"fZai", 9769},
                {"fMKake1", 247},
                {"fMasTan", 5},
                {"fMasGen", 6.5},
                {"fTanStr", 1000},
                {"fMKake4", 8},
                {"fMKake5", 9.5}});
    expectLine(0, 2, {{"fKin", 2000}, {"fKeihi", 2000}, {"fKGen", 1500}, {"fZai", 0}});
    expectHeader(kHeader);
    EXPECT_EQ(core::FindMismatchedItem(calcTables(), kKey), -1);
    EXPECT_FALSE(doc->TblMei.hasRange());
    EXPECT_TRUE(totalsHost.warnings.empty());

    // A second run changes nothing.
    const auto first = snapshot();
    engine->RecalcItem(0, 1, 0);
    const auto second = snapshot();
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(estimate_test::diffRows(first[i], second[i]), "") << i;
    }
}

// The edit is left unposted when the run starts. The single call of each handler is the post of
// that pending line; the many rows the run itself writes must not trigger them, and the handlers
// have to be back in place afterwards.
TEST_F(RecalcEngineTest, PendingLineIsPostedByItsRulesAndTheRunBypassesThem) {
    int beforePosts = 0;
    int afterPosts = 0;
    doc->TblMei.beforePost = [&](db::Table&) { ++beforePosts; };
    doc->TblMei.afterPost = [&](db::Table&) { ++afterPosts; };
    db::Table& t = lineRow(1, 1);
    t.edit();
    t.field("fMTan").setString("2000");
    engine->RecalcItem(0, 1, 0);
    EXPECT_EQ(beforePosts, 1);
    EXPECT_EQ(afterPosts, 1);
    expectLine(1, 1, {{"fKin", 4000}, {"fSouTan", 2200}});
    expectHeader({{"fKin", 12016 - 2469 + 4000 - 247 + 400}});  // the tax line covers line 1
    EXPECT_TRUE(doc->TblMei.beforePost && doc->TblMei.afterPost);
    EXPECT_FALSE(doc->TblMei.controlsDisabled());
}

TEST_F(RecalcEngineTest, CompositeOptions) {
    // "A+T*100" with T as D (factor 2): master 500 + 3 × 100; cost "B+T*50": 400 + 3 × 50. Option 3
    // takes the entered values: 700 + fKake 3 × 100, 500 + 3 × 50.
    struct Case {
        int option;
        double price, cost, souTan;
    };
    for (const Case c : {Case{1, 800, 550, 880}, Case{2, 800, 550, 880}, Case{3, 1000, 650, 1100}}) {
        // Each run writes its result into fMTan and fMGen, so the entered prices have to be
        // restored before every case. Otherwise option 3 would build on the previous result, 800 +
        // 300 = 1100 instead of 1000.
        setLine(1, 3, {{"fMTan", "700"}, {"fMGen", "500"}});
        engine->RecalcItem(0, 1, c.option);
        expectLine(1, 3, {{"fMTan", c.price}, {"fMGen", c.cost}, {"fSouTan", c.souTan}, {"fKin", c.price}});
        // Only the composite line differs between the cases, so the totals above it move by
        // exactly the change in its price, cost and tax-included price.
        expectItem(1, {{"fTKin", 10016 - 700 + c.price}, {"fTGen", 8440 - 500 + c.cost}});
        expectHeader({{"fKin", 12016 - 700 + c.price}, {"fSouKin", 12946 - 770 + c.souTan}});
        EXPECT_EQ(core::FindMismatchedItem(calcTables(), kKey), -1) << c.option;
    }

    // Master values of 0 under option 2 fall back to the entered ones.
    setLine(1, 3, {{"fMTan", "700"}, {"fMGen", "500"}, {"fMasTan", 0.0}, {"fMKake2", 0.0}});
    engine->RecalcItem(0, 1, 2);
    expectLine(1, 3, {{"fMTan", 1000}, {"fMGen", 550}});

    // A category whose composite code has no formula leaves the prices.
    setLine(1, 3, {{"fHinsyu", 300}, {"fMTan", "700"}, {"fMGen", "500"}});
    engine->RecalcItem(0, 1, 1);
    expectLine(1, 3, {{"fMTan", 700}, {"fMGen", 500}, {"fKin", 700}});
}

// On the current line, as the code entry uses it: an empty price formula takes the line's own
// unit price text; the cost formula's rounding digit 2 rounds to hundreds.
TEST_F(RecalcEngineTest, CompositePriceOfTheCurrentLine) {
    addMaster("M7HINCD.DB", {{"fCD", 400}, {"fFTanCD", 8}});
    addMaster("M6FUK.DB", {{"fCD", 8}, {"fSiki1", ""}, {"fSiki2", "B*2"}, {"fMaru2", 2}});
    db::Table& t = lineRow(1, 3);
    t.edit();
    t.field("fHinsyu").setInteger(400);
    t.field("fMTan").setString("1234.56");
    t.field("fMGen").setString("555");
    // Works on the row being edited and posts nothing. The price 1234.56 becomes 1234.6, and with
    // 10 % tax 1358.06 becomes 1358.1. The cost comes from the typed 555, not from the 400 in
    // fMasGen: 555 × 2 = 1110, to hundreds 1100.
    engine->CalcCompositePrice(2);
    expectFigures(t,
                  {{"fMTan", 1234.6}, {"fSouTan", 1358.1}, {"fMGen", 1100}, {"fKin", 1235}, {"fGen", 1100}},
                  "line 1/3");
    EXPECT_EQ(t.state(), db::TableState::Edit);
    t.cancel();
}

TEST_F(RecalcEngineTest, TaxModes) {
    // Mode 3 derives the unit price from the tax-included price (1100 / 1.1); every other mode the
    // tax-included price from the unit price (1234.5 × 1.1 = 1357.95, rounded to 1358).
    struct Case {
        int taxMode;
        double mTan, souTan, kin;
    };
    for (const Case c :
         {Case{3, 1000, 1100, 2000}, Case{1, 1234.5, 1358, 2469}, Case{2, 1234.5, 1358, 2469}}) {
        // Both prices are reset for each case, because a run overwrites the one it derives and the
        // next case would start from that result.
        setLine(1, 1, {{"fMTan", "1234.5"}, {"fSouTan", 1100.0}});
        engine->RecalcItem(0, c.taxMode, 0);
        expectLine(1, 1, {{"fMTan", c.mTan}, {"fSouTan", c.souTan}, {"fKin", c.kin}});
        // Link lines keep their items' totals whatever the mode.
        EXPECT_EQ(core::FindMismatchedItem(calcTables(), kKey), -1) << c.taxMode;
    }
    // 909.0909... to one decimal.
    setLine(1, 1, {{"fSouTan", 1000.0}});
    engine->RecalcItem(0, 3, 0);
    expectLine(1, 1, {{"fMTan", 909.1}, {"fKin", 1818}});
}

// With prices that include the tax, the tax-included total is the sum of the lines' tax-included
// amounts, each its quantity times its typed price; the amount before tax is derived per line. Two
// lines at 22,082 come to 44,164 although their amounts, 20,074.5 rounded to 20,075 each, sum to
// 40,150, whose tax at 10 % would make 44,165; one line at 44,165 is 40,150 before tax.
TEST_F(RecalcEngineTest, TaxIncludedTotalsAreTheSumOfTheTypedTaxIncludedPrices) {
    struct Case {
        std::vector<double> souTan;
        double kin, souKin;
    };
    for (const Case& c : {Case{{22082, 22082}, 40150, 44164}, Case{{44165}, 40150, 44165}}) {
        // Each case gets an estimate of its own under the key T2 or T1, so the rows of one cannot
        // slip into the totals of the other or of the fixture's estimate.
        const std::string key = "T" + std::to_string(c.souTan.size());
        addWork("M8KENMEI.DB",
                {{"fMisNo", key}, {"fZSyori", "3"}, {"fZRitsu", 10}, {"fZHasu", "1"}, {"fHasu", 1}});
        addWork("M8KBN.DB", {{"fMisNo", key}, {"fKouNo", 0}, {"fFLG", 1}, {"fOKouNo", 0}});
        int gyo = 0;
        for (const double souTan : c.souTan) {
            addWork("M8MEISAI.DB", {{"fMisNo", key},
                                    {"fKouNo", 0},
                                    {"fGyoNo", ++gyo},
                                    {"fHinCD", "1001"},
                                    {"fHinsyu", 100},
                                    {"fMSu", "1"},
                                    {"fGSu", "1"},
                                    {"fMTan", "0"},
                                    {"fMGen", "0"},
                                    {"fSouTan", souTan}});
        }
        estimate::MisDocument taxIncluded(*session_, key, documentHost);
        taxIncluded.OpenTables();
        taxIncluded.PositionOnKey(0);
        estimate::RecalcEngine(taxIncluded, calcTables(), totalsHost).RecalcItem(0, 3, 0);
        ASSERT_TRUE(taxIncluded.TblKen.findKey({key}));
        EXPECT_EQ(taxIncluded.TblKen.field("fKin").asFloat(), c.kin) << key;
        EXPECT_EQ(taxIncluded.TblKen.field("fSouKin").asFloat(), c.souKin) << key;
    }
}

// With fNyuKu at 1 the header keeps the typed 4444 where the lines would give 1300. The other
// header figures and the payments of the items are still recalculated.
TEST_F(RecalcEngineTest, HeaderPaymentsKeptByHand) {
    doc->TblKen.edit();
    doc->TblKen.field("fNyuKu").setInteger(1);
    doc->TblKen.field("fNyukin").setFloat(4444);
    doc->TblKen.post();
    engine->RecalcItem(0, 1, 0);
    expectHeader({{"fNyukin", 4444}, {"fKin", 12016}});
    expectItem(1, {{"fTNyukin", 1000}});
}

TEST_F(RecalcEngineTest, LinksToMissingOrRepeatedItems) {
    // A link to an item without a row keeps its prices; its amounts follow them.
    line(0, 5, {{"fHinCD", "5"}, {"fMSu", "2"}, {"fGSu", "2"}, {"fMTan", "1234"}, {"fMGen", "1000"}});
    // Item 2 linked a second time, from item 0: recalculated for each link.
    line(0, 6, {{"fHinCD", "2"}, {"fMSu", "1"}, {"fGSu", "1"}});
    engine->RecalcItem(0, 1, 0);
    expectLine(0, 5, {{"fMTan", 1234}, {"fMGen", 1000}, {"fKin", 2468}, {"fGen", 2000}});
    expectLine(0, 6, {{"fMTan", 3300}, {"fKin", 3300}, {"fTanStr", 500}});
    expectLine(1, 2, kLink2);
    expectHeader({{"fKin", 12016 + 2468 + 3300}, {"fNyukin", 1300 + 500}});
    EXPECT_EQ(core::FindMismatchedItem(calcTables(), kKey), -1);
}

// Each case damages something, takes a snapshot, runs into an exception and compares. The stored
// totals are stale from the start, so even a partly written run would show as a difference. The
// snapshot has to come after the damage, or the damage itself would count as a change.
TEST_F(RecalcEngineTest, FailureLeavesTheEstimateAsItWas) {
    testsupport::StoppingProgress stopping(3);
    const auto setCostFormula = [&](const char* formula) {
        db::Table f(*session_, "ZOLTTBL6", "M6FUK.DB");
        f.open();
        ASSERT_TRUE(f.findKey({7}));
        f.edit();
        f.field("fSiki2").setString(formula);
        f.post();
    };
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::function<void()> run;
        std::function<void()> repair;
    };
    const std::vector<Case> cases = {
        {"formula", [&] { setCostFormula("B+Z"); },
         [&] { EXPECT_THROW(engine->RecalcItem(0, 1, 1), core::FormulaError); },
         [&] { setCostFormula("B+T*50"); }},
        {"T without a factor kind",
         [&] {
             // The price formula uses T, and with fKake1 at 0 there is no factor kind to take it
             // from. The run must refuse rather than calculate with some default.
             setLine(1, 3, {{"fKake1", 0}});
         },
         [&] { EXPECT_THROW(engine->RecalcItem(0, 1, 1), core::FormulaError); },
         [&] {
             setLine(1, 3, {{"fKake1", 2}});
         }},
        {"circle",
         [&] {
             // Item 2 now links back to item 1, which already links to item 2.
             line(2, 5, {{"fHinCD", "1"}, {"fMSu", "1"}, {"fGSu", "1"}});
         },
         [&] { EXPECT_THROW(engine->RecalcItem(0, 1, 0), core::ItemTreeError); }, [] {}},
        {"stop on the progress", [&] { engine->setProgress(&stopping); },
         [&] {
             EXPECT_THROW(engine->RecalcItem(0, 1, 0), ui::RunStopped);
             // Counted line by line up to the stop, the link line's item first.
             EXPECT_EQ(stopping.begun, "再計算しています 0 行");
             EXPECT_EQ(stopping.counts, (std::vector<std::size_t>{1, 2, 3}));
             EXPECT_TRUE(stopping.ended);
         },
         [&] { engine->setProgress(nullptr); }},
    };
    for (const Case& c : cases) {
        c.damage();
        // Leaves a range on the line table, as a document showing item 1 would, so the run starts
        // from a narrowed table and not only from a fresh one.
        doc->RangeLines(1);
        const auto before = snapshot();
        c.run();
        const auto after = snapshot();
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(estimate_test::diffRows(before[i], after[i]), "") << c.what << " table " << i;
        }
        // A failed run must not leave any of the tables in the middle of an edit, or the next move
        // or post would act on a half-changed row.
        for (db::Table* t : {&doc->TblKen, &doc->TblKbn, &doc->TblMei}) {
            EXPECT_EQ(t->state(), db::TableState::Browse) << c.what;
        }
        c.repair();
    }
}

// A refusal names the estimate by its caption, never by the window's key.
TEST_F(RecalcEngineTest, RefusalsNameTheEstimateByItsCaption) {
    doc->Caption = "町田邸新築";
    db::Table f(*session_, "ZOLTTBL6", "M6FUK.DB");
    f.open();
    ASSERT_TRUE(f.findKey({7}));
    f.edit();
    f.field("fSiki2").setString("B+Z");
    f.post();
    // Returns the text of the exception, or a fixed phrase when nothing is thrown, so a run that
    // wrongly succeeds fails the text checks below with a readable message.
    const auto messageOf = [&](auto run) {
        try {
            run();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("(no refusal)");
    };
    // Option 1 is needed to reach the bad formula, since option 0 leaves composite prices alone.
    // That is also why the circle run below can use option 0 with the bad formula still stored.
    const std::string formula = messageOf([&] { engine->RecalcItem(0, 1, 1); });
    EXPECT_TRUE(formula.starts_with("見積 町田邸新築 の工事項目 1 の 3 行目: ")) << formula;
    line(2, 5, {{"fHinCD", "1"}, {"fMSu", "1"}, {"fGSu", "1"}});
    const std::string circle = messageOf([&] { engine->RecalcItem(0, 1, 0); });
    EXPECT_TRUE(circle.starts_with("見積 町田邸新築 の工事項目 ")) << circle;
    for (const std::string& message : {formula, circle}) {
        EXPECT_EQ(message.find(kKey), std::string::npos) << message;
    }
}

// The line amounts of a link line standing for an item with known totals.
// The carried tax rounds by the header's tax rounding (here truncation), the carried payments to
// units by the amount rounding (half up), as the roll-up after a post rounds them.
TEST_F(RecalcEngineTest, LinkLineAmountsFollowTheQuantities) {
    doc->TblKen.edit();
    doc->TblKen.field("fZHasu").setString("2");
    doc->TblKen.post();
    doc->TblKbn.findKey({kKey, 2});
    doc->TblKbn.edit();
    // The fractions are chosen so that the roundings differ: 33.25 × 2 = 66.5 is cut to 66, while
    // 500.25 × 2 = 1000.5 goes up to 1001.
    for (const auto& [name, value] : Figures{{"fTZai", 3300},
                                             {"fTZGen", 1980},
                                             {"fTRou", 10},
                                             {"fTRGen", 20},
                                             {"fTZei", 33.25},
                                             {"fTKake1", 1.5},
                                             {"fTKake2", 1.25},
                                             {"fTNyukin", 500.25},
                                             {"fTKakeF1", 2},
                                             {"fTKakeF2", 2.5}}) {
        doc->TblKbn.field(name).setFloat(value);
    }
    doc->TblKbn.post();

    struct Case {
        int costQtyMode;
        double costQty;  // the quantity of the cost side
    };
    // The cost side follows fGSu (3) in mode 1 and fMSu (2) in mode 2, so costs and the cost-side
    // factors change between the cases while the price side stays the same.
    for (const Case c : {Case{1, 3}, Case{2, 2}}) {
        core::CostQtyMode = c.costQtyMode;
        db::Table& t = lineRow(1, 2);
        t.edit();
        t.field("fMTan").setString("3300");
        t.field("fMGen").setString("1980");
        // Only the current line is calculated, with no walk through the tree, so the item totals
        // written above are used as they stand, although they do not match the lines of item 2.
        engine->CalcLineAmounts();
        expectFigures(t,
                      {{"fKin", 6600},
                       {"fGen", 1980 * c.costQty},
                       {"fZai", 6600},
                       {"fZGen", 1980 * c.costQty},
                       {"fRoumu", 20},
                       {"fRGen", 20 * c.costQty},
                       {"fMKake1", 66},
                       {"fMasTan", 3},
                       {"fMasGen", 1.25 * c.costQty},
                       {"fTanStr", 1001},
                       {"fMKake4", 4},
                       {"fMKake5", 2.5 * c.costQty}},
                      "CostQtyMode " + std::to_string(c.costQtyMode));
        // Drops the edit so that the second case starts from the stored row and not from the
        // amounts of the first.
        t.cancel();
    }
}

}  // namespace
