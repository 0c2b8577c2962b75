/*
 * Runs posts on an estimate's line table against real tables in a work folder and checks what the
 * attached posting handlers leave behind. A test seeds header, item and line rows, calls open() to
 * attach the handlers, then appends or edits on doc.TblMei. The post carries the line through
 * numbering, link changes, totals and registration in the item master, and reports to a fake
 * window. Results are read back from the stored tables and from the window's counters. Two groups
 * go other ways: one calls the item registration directly on a line cursor, the other compares the
 * totals left by a post with a full recalculation.
 */
#include "estimate/lineposting.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/rounding.h"
#include "core/schema.h"
#include "estimate/autoregister.h"
#include "estimate/misdocument.h"
#include "estimate/recalcengine.h"
#include "platform/db/errors.h"
#include "platform/ui/abort.h"
#include "tests/support/detailentryhost.h"
#include "tests/support/documenthost.h"
#include "tests/support/estimaterows.h"
#include "tests/support/totalshost.h"

namespace {

using estimate_test::Row;
using estimate_test::Values;

using estimate_test::kKey;
using testsupport::QuietDocumentHost;
using FakeTotalsHost = testsupport::WarningTotalsHost;

// The window as the posting sees it: showing an item ranges the document's lines on it.
class FakeWindow : public testsupport::QuietDetailEntryHost {
public:
    // The window keeps a reference to the document, so the document has to be constructed before
    // it and outlive it.
    explicit FakeWindow(estimate::MisDocument& doc) : doc_(doc) {}

    // The handlers get the very struct that the reference members further down are bound to. A
    // test that sets window.insRow therefore sets what the posting reads, and what the posting
    // writes shows up in the same name without copying.
    estimate::DetailEntryState& entryState() override { return state; }
    int shownItem() override { return shown; }
    bool autoMaster() override { return autoMasterOn; }
    bool tableFormInput() override { return tableForm; }
    void setGridRowMode() override { ++rowModes; }
    void DBGrd1ColEnter() override { ++colEnters; }
    void focusCodeColumn() override { ++codeFocus; }
    void showInputGuide(int fieldNo) override { guides.push_back(fieldNo); }
    void showLineCategory(int fHinsyu) override { category = fHinsyu; }
    void rebuildSelectedNode(int kouNo, bool expand) override { rebuilt.push_back({kouNo, expand}); }
    // Reports success after moving the window, so a post that links a sub-item ends with the line
    // table ranged on that sub-item. The link tests see this as a changed window.shown.
    bool selectChildNode(int code) override {
        ShowKouItem(code);
        return true;
    }
    // The shown item changes before the lines are ranged. Ranging moves the line table and thereby
    // posts a pending line, so handlers that run inside RangeLines already find the new item
    // number in shownItem().
    void ShowKouItem(int kouNo) override {
        shown = kouNo;
        doc_.RangeLines(kouNo);
    }
    void writeRecoveryCopy() override { ++recoveries; }
    void refreshMaterialGuide() override { ++guideRefreshes; }
    // Counts nesting instead of storing a flag. A value of 0 after a post means that each switch
    // to busy was matched by a switch back, also when the post ended in an exception.
    void setBusy(bool on) override { busy += on ? 1 : -1; }

    // The window's entry state; the names below read and write its fields.
    estimate::DetailEntryState state{.FErrCol = 999, .FGridEditing = true};
    // The initial 999 lets a post through; a column number such as 3 stands for a rejected entry
    // and makes the post refuse the line.
    int& errCol = state.FErrCol;
    std::uint8_t& guideCol = state.FGuideCol;
    std::int16_t& insRow = state.FInsRow;
    bool& treeStale = state.FTreeStale;
    bool& gridEditing = state.FGridEditing;
    std::uint16_t& lastKey = state.FLastKey;
    bool& shiftDown = state.FShiftDown;
    int shown = 0;
    bool autoMasterOn = false;
    bool tableForm = false;
    int rowModes = 0;
    int colEnters = 0;
    int codeFocus = 0;
    std::vector<int> guides;
    std::optional<int> category;
    std::vector<std::pair<int, bool>> rebuilt;
    int recoveries = 0;
    int guideRefreshes = 0;
    int busy = 0;

private:
    estimate::MisDocument& doc_;
};

class LinePostingTest : public estimate_test::WorkFolderTest {
protected:
    LinePostingTest() : doc(*session_, kKey, documentHost), window(doc) {
        // These settings are globals, so they are set again for each test; the fixture is built
        // anew every time. PostThenRecalcTest overwrites two of them after this constructor has
        // run.
        core::AmountRounding = 1;
        core::CostQtyMode = 1;
        core::PriceDecimals = 1;
        // The order matters: the folder has to exist before the alias names it, and the alias has
        // to be known before the database is looked up by it to create the item master tables. The
        // posting object is made last, when all it is given is in place.
        std::filesystem::create_directories(root_ / "items");
        session_->addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
        core::CreateMissingTables(*session_->database("ZOLTHIN6"), core::itemMasterTableDefs());
        posting = std::make_unique<estimate::LinePosting>(doc, tables(), *session_, window, totalsHost);
    }

    core::CalcTables tables() { return {*session_, "ZOLTINI6", *session_, "ZOLTTBL6"}; }

    // Rows belong in the tables before this call, since it positions the document on the estimate
    // and the given item. Handlers are attached before the window ranges the lines, so from here
    // on a post on doc.TblMei runs the posting.
    void open(int shown) {
        doc.OpenTables();
        doc.PositionOnKey(shown);
        posting->Attach();
        window.ShowKouItem(shown);
    }

    // What the grid does for a new line: FInsRow, then an appended line without a number.
    void typeNewLine(int insRow, const Values& values) {
        // The wanted place travels only through the entry state. The appended line carries no
        // fGyoNo of its own, so the number found in the stored row afterwards was given by the
        // posting.
        window.insRow = static_cast<std::int16_t>(insRow);
        doc.TblMei.append();
        for (const auto& [name, value] : values) {
            doc.TblMei.field(name).setValue(value);
        }
        doc.TblMei.post();
    }
    // The line is looked up in the item the window shows, so call ShowKouItem first when another
    // item is meant. A failed lookup ends only this helper, as a fatal assertion returns from the
    // function it stands in; the test is marked failed but runs on.
    void editLine(int gyo, const Values& values) {
        ASSERT_TRUE(doc.TblMei.findKey({db::Value(kKey), db::Value(window.shown), db::Value(gyo)}));
        doc.TblMei.edit();
        for (const auto& [name, value] : values) {
            doc.TblMei.field(name).setValue(value);
        }
        doc.TblMei.post();
    }

    // The change goes to the first record of the settings table through a separate cursor.
    // KouRenTest calls it before open(), so the document opens with the value already stored.
    void setSetting(const char* field, const db::Value& value) {
        db::Table drv(*session_, "ZOLTINI6", "M8drv.DB");
        drv.open();
        drv.first();
        drv.edit();
        drv.field(field).setValue(value);
        drv.post();
    }
    // The flag is 1 for an item linked into the estimate and 0 for one that is not. An unlinked
    // top item has 1000 as its parent, while an item below it keeps its real parent and only has
    // the flag at 0.
    void addItem(int kou, int parent, int flag) {
        addWork("M8KBN.DB", {{"fMisNo", kKey}, {"fKouNo", kou}, {"fFLG", flag}, {"fOKouNo", parent}});
    }
    // Reads the stored row afresh at each call, so a test sees what was written and not what a
    // cursor still holds. An unknown number gives an empty Row.
    Row item(int kou) {
        for (const Row& r : rowsOf("M8KBN.DB", kKey)) {
            if (r.at("fKouNo").integer() == kou) {
                return r;
            }
        }
        return {};
    }
    // The lines of item `kou` as (number, name), and the range of its subtotal and tax lines.
    std::vector<std::string> linesOf(int kou) {
        std::vector<std::string> out;
        for (const Row& r : rowsOf("M8MEISAI.DB", kKey)) {
            if (r.at("fKouNo").integer() != kou) {
                continue;
            }
            std::string s = std::to_string(r.at("fGyoNo").integer()) + " " + r.at("fMei").text();
            const auto kind = r.at("fGyoKu").integer();
            if (kind == 4 || kind == 5) {
                s += " " + r.at("fMSu").text() + "-" + r.at("fGSu").text();
            }
            out.push_back(s);
        }
        return out;
    }
    // The smallest estimate that can be opened: one header and the root item 0, which names itself
    // as parent and is flagged as linked.
    void addHeader() {
        addWork("M8KENMEI.DB", {{"fMisNo", kKey}, {"fTRitsu", 100}, {"fZSyori", "1"}, {"fPHyo", "1"}});
        addItem(0, 0, 1);
    }

    // The member order is needed: the document takes its host, the window takes the document, and
    // the posting takes the document, the window and the totals host. Destruction runs backwards,
    // so the posting goes first while everything it refers to still exists.
    QuietDocumentHost documentHost;
    FakeTotalsHost totalsHost;
    estimate::MisDocument doc;
    FakeWindow window;
    std::unique_ptr<estimate::LinePosting> posting;
};

// --- before post ---

TEST_F(LinePostingTest, PendingRejectionRefusesThePostAndKeepsTheLine) {
    addHeader();
    open(0);
    // Any value other than 999 would do here as long as it means a rejected column. The refused
    // line stays in insert state with its typed fields, so the user can correct it instead of
    // typing it again.
    window.errCol = 3;
    doc.TblMei.append();
    doc.TblMei.field("fHinCD").setString("1001");
    EXPECT_THROW(doc.TblMei.post(), ui::Abort);
    EXPECT_EQ(doc.TblMei.state(), db::TableState::Insert);
    EXPECT_TRUE(rowsOf("M8MEISAI.DB", kKey).empty());
}

// This refusal throws the same Abort as a rejected entry but ends differently: the table is back
// in browse state, so the typed name is gone. The missing code is what decides, even though
// another field was filled.
TEST_F(LinePostingTest, NewLineWithoutCodeIsDroppedAndTheGridReturnsToRowMode) {
    addHeader();
    open(0);
    window.errCol = 999;
    window.guideCol = 4;
    doc.TblMei.append();
    doc.TblMei.field("fMei").setString("名前だけ");
    EXPECT_THROW(doc.TblMei.post(), ui::Abort);
    EXPECT_EQ(doc.TblMei.state(), db::TableState::Browse);
    EXPECT_TRUE(rowsOf("M8MEISAI.DB", kKey).empty());
    // The cancel's own handler ran.
    EXPECT_EQ(window.guideCol, 0);
    EXPECT_FALSE(window.gridEditing);
    EXPECT_EQ(window.rowModes, 1);
    EXPECT_EQ(window.colEnters, 1);
}

TEST_F(LinePostingTest, PostedLineIsCompletedWithoutRecomputingFromItsPrices) {
    addHeader();
    addItem(4, 0, 1);
    open(4);
    int priceValidations = 0;
    // Counts validations of the price. The posting fills the blank fMTan with "0", which would
    // count here if the handler stayed attached meanwhile; the count of 0 after the post shows it
    // was detached, and the count of 1 after the edit shows it came back.
    doc.TblMei.fieldEvents("fMTan").onValidate = [&](db::Field) { ++priceValidations; };
    // The window's key and item are taken even when the line carries others.
    typeNewLine(1, {{"fHinCD", "12005"}, {"fMei", "配管"}, {"fHinsyu", 120}, {"fKouNo", 9}});

    const auto rows = rowsOf("M8MEISAI.DB", kKey);
    ASSERT_EQ(rows.size(), 1U);
    const Row& r = rows[0];
    // The line was typed with item 9 while the window shows item 4, and the window wins. The
    // numeric fSHin is derived from the text code, so "12005" becomes 12005.
    EXPECT_EQ(r.at("fKouNo").integer(), 4);
    EXPECT_EQ(r.at("fGyoNo").integer(), 1);
    EXPECT_EQ(r.at("fSHin").integer(), 12005);
    for (const char* text : {"fMSu", "fGSu", "fMTan", "fMGen", "fKin"}) {
        EXPECT_EQ(r.at(text).text(), "0") << text;
    }
    for (const char* number : {"fGen", "fKake", "fMasTan", "fRitsu1", "fTeiTan", "fMKake5"}) {
        EXPECT_FALSE(r.at(number).isNull()) << number;
    }
    // Text, date and blob fields stay blank.
    EXPECT_TRUE(r.at("fBikou").isNull());
    EXPECT_TRUE(r.at("fDate").isNull());
    EXPECT_EQ(window.category, 120);
    EXPECT_EQ(priceValidations, 0);

    // The price validation is attached again afterwards.
    editLine(1, {{"fMTan", "100"}});
    EXPECT_EQ(priceValidations, 1);
}

// --- line numbers of a new line ---

struct PlaceCase {
    // The place put into FInsRow before the append; it may lie outside the existing lines.
    int insRow;
    std::vector<std::string> expected;
};

class NewLinePlaceTest : public LinePostingTest, public ::testing::WithParamInterface<PlaceCase> {};

// Item 1: four lines, a subtotal line 5 over 1-4 and a second subtotal (line 6) over 2-4.
TEST_P(NewLinePlaceTest, NewLineTakesItsPlaceAndSubtotalRangesFollow) {
    addHeader();
    addItem(1, 0, 1);
    int gyo = 1;
    for (const char* name : {"a", "b", "c", "d"}) {
        addLine(kKey, 1, gyo++, "1001", name, 0, "100", "80");
    }
    addWork("M8MEISAI.DB", {{"fMisNo", kKey},
                            {"fKouNo", 1},
                            {"fGyoNo", 5},
                            {"fHinCD", "91001"},
                            {"fGyoKu", 5},
                            {"fMei", "小計"},
                            {"fMSu", "1"},
                            {"fGSu", "4"}});
    addWork("M8MEISAI.DB", {{"fMisNo", kKey},
                            {"fKouNo", 1},
                            {"fGyoNo", 6},
                            {"fHinCD", "91001"},
                            {"fGyoKu", 5},
                            {"fMei", "計2"},
                            {"fMSu", "2"},
                            {"fGSu", "4"}});
    open(1);
    typeNewLine(GetParam().insRow, {{"fHinCD", "1002"}, {"fMei", "new"}, {"fKin", "50"}});
    EXPECT_EQ(linesOf(1), GetParam().expected);
    // The window stands on the new line.
    EXPECT_EQ(doc.TblMei.field("fMei").asString(), "new");
}

// With place 3, lines c and d move to 4 and 5 and both ranges contain the new line, so 1-4 becomes
// 1-5 and 2-4 becomes 2-5. With place 5 only the subtotal standing right below grows to 1-5; the
// other also ended at 4 but is not the next line, so it stays 2-4. With place 1 the range 1-4
// keeps its start and grows, while 2-4 shifts as a whole to 3-5. Place 0 acts like 1, and 40 like
// 7, one past the six stored lines.
INSTANTIATE_TEST_SUITE_P(
    Places, NewLinePlaceTest,
    ::testing::Values(PlaceCase{3, {"1 a", "2 b", "3 new", "4 c", "5 d", "6 小計 1-5", "7 計2 2-5"}},
                      // Directly above the subtotal that closes 1-4: the new line joins its range.
                      PlaceCase{5, {"1 a", "2 b", "3 c", "4 d", "5 new", "6 小計 1-5", "7 計2 2-4"}},
                      // At the first line of a range the new line joins it; a range below moves.
                      PlaceCase{1, {"1 new", "2 a", "3 b", "4 c", "5 d", "6 小計 1-5", "7 計2 3-5"}},
                      // At the end, beyond every range.
                      PlaceCase{7, {"1 a", "2 b", "3 c", "4 d", "5 小計 1-4", "6 計2 2-4", "7 new"}},
                      // A place outside the lines never leaves the line at 0 nor a gap.
                      PlaceCase{0, {"1 new", "2 a", "3 b", "4 c", "5 d", "6 小計 1-5", "7 計2 3-5"}},
                      PlaceCase{40, {"1 a", "2 b", "3 c", "4 d", "5 小計 1-4", "6 計2 2-4", "7 new"}}));

// The new line in item 2 has to reach every level above it. Its 5000 lifts item 2 from 10000 to
// 15000, item 1 from 30000 to 35000 and the header amount to 45000 + 5000 = 50000; its cost of
// 3000 lifts the header cost from 30000 to 33000.
TEST_F(LinePostingTest, PostedLineIsRolledUpToTheHeader) {
    addThreeLevelEstimate(kKey);
    // Item totals that agree with their lines.
    for (auto [kou, kin, gen] : {std::tuple{0, 45000.0, 30000.0},
                                 {1, 30000.0, 20000.0},
                                 {2, 10000.0, 8000.0},
                                 {3, 15000.0, 10000.0}}) {
        // The seeded totals fit together: item 0 has 45000 = 30000 of item 1 + 15000 of item 3,
        // and the cost 30000 = 20000 + 10000. They are stored before open(), so the expected
        // values are simply these plus the new line.
        db::Table t(*session_, "ZOLTINI6", "M8KBN.DB");
        t.open();
        ASSERT_TRUE(t.findKey({db::Value(kKey), db::Value(kou)}));
        t.edit();
        t.field("fTKin").setFloat(kin);
        t.field("fTGen").setFloat(gen);
        t.post();
    }
    open(2);
    typeNewLine(2, {{"fHinCD", "1004"},
                    {"fMei", "巾木"},
                    {"fMSu", "1"},
                    {"fMTan", "5000"},
                    {"fKin", "5000"},
                    {"fGen", 3000.0}});
    EXPECT_DOUBLE_EQ(item(2).at("fTKin").real(), 15000);
    EXPECT_DOUBLE_EQ(item(1).at("fTKin").real(), 35000);
    EXPECT_DOUBLE_EQ(rowsOf("M8KENMEI.DB", kKey)[0].at("fKin").real(), 50000);
    EXPECT_DOUBLE_EQ(rowsOf("M8KENMEI.DB", kKey)[0].at("fGenka").real(), 33000);
    EXPECT_EQ(window.busy, 0);
}

// The window moves to another item while a line of item 1 is pending: moving the line table posts
// it (as the tree's change does), and the line stays in item 1 with the hierarchy untouched and
// the totals of both items consistent; before, it was taken into the item shown, where a line of
// that number made the post fail after item 2 had been hung under item 3.
TEST_F(LinePostingTest, ALinePostedOnTheWayToAnotherItemStaysInItsOwn) {
    addThreeLevelEstimate(kKey);
    for (auto [kou, kin, gen] : {std::tuple{0, 45000.0, 30000.0},
                                 {1, 30000.0, 20000.0},
                                 {2, 10000.0, 8000.0},
                                 {3, 15000.0, 10000.0}}) {
        db::Table t(*session_, "ZOLTINI6", "M8KBN.DB");
        t.open();
        ASSERT_TRUE(t.findKey({db::Value(kKey), db::Value(kou)}));
        t.edit();
        t.field("fTKin").setFloat(kin);
        t.field("fTGen").setFloat(gen);
        t.post();
    }
    open(1);
    // The link line to item 2, renamed.
    ASSERT_TRUE(doc.TblMei.findKey({db::Value(kKey), db::Value(1), db::Value(1)}));
    doc.TblMei.edit();
    doc.TblMei.field("fMei").setString("内装工事");
    // The shown item is switched before the lines are ranged, in the order ShowKouItem uses. The
    // edit of the link line is still pending at this point, so its post runs while the window
    // already claims to be on item 3.
    window.shown = 3;
    doc.RangeLines(3);
    // A new line of item 1, pending as the window moves to item 3.
    window.shown = 1;
    doc.RangeLines(1);
    // Item 1 has two lines, so place 3 is the end of its list. Item 3 has only one line, which
    // makes a line numbered for the wrong item easy to tell.
    window.insRow = 3;
    doc.TblMei.append();
    for (const auto& [name, value] :
         Values{{"fHinCD", "1005"}, {"fMei", "巾木"}, {"fMSu", "1"}, {"fMTan", "5000"}, {"fKin", "5000"}}) {
        doc.TblMei.field(name).setValue(value);
    }
    window.shown = 3;
    doc.RangeLines(3);

    EXPECT_EQ(linesOf(1), (std::vector<std::string>{"1 内装工事", "2 配管", "3 巾木"}));
    EXPECT_EQ(linesOf(3), (std::vector<std::string>{"1 照明"}));
    EXPECT_EQ(item(2).at("fOKouNo").integer(), 1);
    EXPECT_EQ(item(2).at("fFLG").integer(), 1);
    EXPECT_EQ(item(3).at("fOKouNo").integer(), 0);
    // Only item 1 and the header take the 5000: 30000 + 5000 = 35000 and 45000 + 5000 = 50000.
    // Item 3 keeps its 15000 although it was the item shown during the post.
    EXPECT_DOUBLE_EQ(item(1).at("fTKin").real(), 35000);
    EXPECT_DOUBLE_EQ(item(3).at("fTKin").real(), 15000);
    EXPECT_DOUBLE_EQ(rowsOf("M8KENMEI.DB", kKey)[0].at("fKin").real(), 50000);
    // The window stayed where it went.
    EXPECT_EQ(window.shown, 3);
    EXPECT_EQ(doc.TblMei.field("fKouNo").asInteger(), 3);
}

// A new link line of item 1 posted on the way to item 3 and refused by the store (a line 0 of item 1
// left by an older version takes its key): the refusal reaches the caller, the line stays pending,
// and neither the new sub-item nor any total was written.
TEST_F(LinePostingTest, ARefusedPostOnTheWayToAnotherItemWritesNothing) {
    addThreeLevelEstimate(kKey);
    addLine(kKey, 1, 0, "1004", "古い行", 0, "0", "0");
    open(1);
    // Taken after open(), so that only changes made by the refused post can differ. Code 4 has no
    // item row yet, and a row created for it too early would show up in the comparison of
    // M8KBN.DB.
    const std::vector<Row> itemsBefore = rowsOf("M8KBN.DB", kKey);
    const std::vector<Row> headerBefore = rowsOf("M8KENMEI.DB", kKey);
    window.insRow = 3;
    doc.TblMei.append();
    for (const auto& [name, value] : Values{{"fHinCD", "4"}, {"fMei", "外構工事"}}) {
        doc.TblMei.field(name).setValue(value);
    }
    window.shown = 3;
    EXPECT_ANY_THROW(doc.RangeLines(3));
    EXPECT_EQ(doc.TblMei.state(), db::TableState::Insert);
    EXPECT_EQ(doc.TblMei.field("fMei").asString(), "外構工事");
    EXPECT_EQ(rowsOf("M8KBN.DB", kKey), itemsBefore);
    EXPECT_EQ(rowsOf("M8KENMEI.DB", kKey), headerBefore);
    EXPECT_EQ(linesOf(1), (std::vector<std::string>{"0 古い行", "1 内装", "2 配管"}));
    // The pending line has to be cancelled before the lines are ranged again; otherwise the move
    // would try to post it once more and be refused again.
    doc.TblMei.cancel();
    doc.RangeLines(3);
    EXPECT_EQ(linesOf(3), (std::vector<std::string>{"1 照明"}));
}

TEST_F(LinePostingTest, FailedRecalculationStillNumbersTheNewLine) {
    addHeader();
    addItem(1, 0, 1);
    // The formula "Z*2" belongs to the code of the line seeded at place 2, and evaluating it
    // raises a FormulaError. That makes the recalculation after the post fail while the new line
    // itself is in order.
    addMaster("M6KIS.DB", {{"fCD1", 500}, {"fCD2", 90001}, {"fSiki1", "Z*2"}, {"fKeiKu", 3}});
    addLine(kKey, 1, 1, "1001", "a", 0, "100", "80");
    addWork("M8MEISAI.DB", {{"fMisNo", kKey},
                            {"fKouNo", 1},
                            {"fGyoNo", 2},
                            {"fHinCD", "90001"},
                            {"fGyoKu", 3},
                            {"fHinsyu", 500},
                            {"fMei", "式"},
                            {"fMSu", "1"}});
    open(1);
    window.insRow = 2;
    doc.TblMei.append();
    doc.TblMei.field("fHinCD").setString("1002");
    doc.TblMei.field("fMei").setString("new");
    // The exception reaches the caller, yet the renumbering has already been stored: the new line
    // holds place 2 and the formula line has moved from 2 to 3. The busy count is back at 0 on
    // this path too.
    EXPECT_THROW(doc.TblMei.post(), core::FormulaError);
    EXPECT_EQ(linesOf(1), (std::vector<std::string>{"1 a", "2 new", "3 式"}));
    EXPECT_EQ(window.busy, 0);
}

// --- where the grid goes after a post ---

TEST_F(LinePostingTest, LastLinePostedWithDownOrTabStaysInEditingMode) {
    // Each case pairs the key that ended the edit with the line it happened on; the expected
    // outcome depends on both.
    struct Case {
        const char* what;
        int line;  // edited line of three
        std::uint16_t key;
        bool shift;
        bool tableForm;
        bool next;  // ready for a new line
    };
    // Only Down (40) or Tab (9) without Shift on the last of the three lines prepares a new line.
    // Enter, Shift+Tab and an inner line go back to row mode. Table-form input with Enter prepares
    // no new line either, but keeps the grid in editing mode.
    const std::vector<Case> cases = {
        {"Down on the last line", 3, 40, false, false, true},
        {"Tab on the last line", 3, 9, false, false, true},
        {"Shift+Tab on the last line", 3, 9, true, false, false},
        {"Enter on the last line", 3, 13, false, false, false},
        {"Down on an inner line", 2, 40, false, false, false},
        {"Enter in table-form input", 3, 13, false, true, false},
    };
    addHeader();
    for (int gyo = 1; gyo <= 3; ++gyo) {
        addLine(kKey, 0, gyo, "1001", "x", 0, "100", "80");
    }
    open(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one window and one document, so what the previous case left has to be
        // cleared. Without it, the 4 that a Down case puts into insRow would still stand when the
        // next case expects 0.
        window.insRow = 0;
        window.gridEditing = true;
        window.rowModes = window.colEnters = window.recoveries = 0;
        window.lastKey = c.key;
        window.shiftDown = c.shift;
        window.tableForm = c.tableForm;
        editLine(c.line, {{"fMei", c.what}});
        EXPECT_EQ(window.recoveries, 1);
        EXPECT_EQ(doc.TblMei.field("fGyoNo").asInteger(), c.line);
        if (c.next) {
            // Three lines exist, so the next new line is number 4; editing mode is kept and the
            // column-enter handler is not called.
            EXPECT_EQ(window.insRow, 4);
            EXPECT_TRUE(window.gridEditing);
            EXPECT_EQ(window.colEnters, 0);
        } else {
            EXPECT_EQ(window.insRow, 0);
            EXPECT_EQ(window.gridEditing, c.tableForm);
            EXPECT_EQ(window.rowModes, c.tableForm ? 0 : 1);
            EXPECT_EQ(window.colEnters, 1);
        }
    }
}

TEST_F(LinePostingTest, AfterInsertFocusesTheCodeColumn) {
    addHeader();
    open(0);
    // The append alone moves the focus; the line is neither filled nor posted in this test.
    doc.TblMei.append();
    EXPECT_EQ(window.codeFocus, 1);
}

// --- links to sub-items ---

class LinkPostingTest : public LinePostingTest {
protected:
    // Item 0 links item 5 (line 1), item 5 has sub-item 6; item 7 with sub-item 8 is unlinked.
    LinkPostingTest() {
        addHeader();
        addItem(5, 0, 1);
        addItem(6, 5, 1);
        // Items 7 and 8 start out unlinked but already have their own hierarchy and a heading
        // line, so linking 7 has to switch on 8 as well, without creating either row.
        addItem(7, 1000, 0);
        addItem(8, 7, 0);
        addLine(kKey, 0, 1, "5", "基礎工事", 0, "0", "0");
        addLine(kKey, 0, 2, "1001", "配管", 0, "100", "80");
        addLine(kKey, 5, 1, "91000", "基礎工事", 0, "0", "0");
        addLine(kKey, 7, 1, "91000", "外構", 0, "0", "0");
    }
    int flag(int kou) { return static_cast<int>(item(kou).at("fFLG").integer()); }
    int parent(int kou) { return static_cast<int>(item(kou).at("fOKouNo").integer()); }
};

// Changing the code from 5 to 7 works on two branches at once. Item 5 gets flag 0 and parent 1000,
// and its sub-item 6 gets flag 0; item 7 gets flag 1 and parent 0, and its sub-item 8 gets flag 1.
// The name field was not edited, so item 7's heading takes the link line's old name.
TEST_F(LinkPostingTest, ChangingALinkUnlinksTheOldSubItemAndLinksTheNew) {
    open(0);
    window.lastKey = 13;
    editLine(1, {{"fHinCD", "7"}});
    EXPECT_EQ(flag(5), 0);
    EXPECT_EQ(parent(5), 1000);
    EXPECT_EQ(flag(6), 0);
    EXPECT_EQ(flag(7), 1);
    EXPECT_EQ(parent(7), 0);
    EXPECT_EQ(flag(8), 1);
    EXPECT_TRUE(window.treeStale);
    // The window goes on inside the sub-item just linked; its heading line keeps its place.
    EXPECT_EQ(window.shown, 7);
    EXPECT_EQ(window.insRow, 2);
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{0, false}}), window.rebuilt);
    EXPECT_EQ(window.recoveries, 1);
    EXPECT_EQ(window.guides, std::vector<int>{38});
    EXPECT_FALSE(window.gridEditing);
    EXPECT_EQ(linesOf(7), std::vector<std::string>{"1 基礎工事"});  // heading follows (fKouRen 0)
}

// The old branch is unlinked as before, but 1001 names no sub-item, so the window stays on item 0.
// The tree is rebuilt with expansion and is not left marked as stale, the reverse of what happens
// when the link moves to another sub-item.
TEST_F(LinkPostingTest, LinkChangedToAnItemCodeRebuildsTheTree) {
    open(0);
    editLine(1, {{"fHinCD", "1001"}});
    EXPECT_EQ(flag(5), 0);
    EXPECT_EQ(flag(6), 0);
    EXPECT_FALSE(window.treeStale);
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{0, true}}), window.rebuilt);
    EXPECT_EQ(window.shown, 0);
}

TEST_F(LinkPostingTest, NewLinkCreatesTheItemRowAndItsHeadingLine) {
    open(0);
    typeNewLine(3, {{"fHinCD", "12"}, {"fMei", "電気工事"}, {"fMSu", "1"}});
    EXPECT_EQ(flag(12), 1);
    EXPECT_EQ(parent(12), 0);
    EXPECT_DOUBLE_EQ(item(12).at("fTKin").real(), 0);  // blank numbers filled
    const auto lines = rowsOf("M8MEISAI.DB", kKey);
    const auto heading =
        std::find_if(lines.begin(), lines.end(), [](const Row& r) { return r.at("fKouNo").integer() == 12; });
    ASSERT_NE(heading, lines.end());
    EXPECT_EQ(heading->at("fGyoNo").integer(), 1);
    EXPECT_EQ(heading->at("fHinCD").text(), "91000");
    EXPECT_EQ(heading->at("fMei").text(), "電気工事");
    EXPECT_EQ(heading->at("fGyoKu").integer(), 8);
    EXPECT_EQ(heading->at("fKin").text(), "0");
    EXPECT_EQ(heading->at("fHikCD").integer(), 0);
    EXPECT_FALSE(heading->at("fTeiKin").isNull());
    // The window shows the sub-item; the next new line there is line 2.
    EXPECT_EQ(window.shown, 12);
    EXPECT_EQ(window.insRow, 2);
    EXPECT_EQ(doc.TblMei.recordCount(), 1);
}

// Setting "0" renames the heading along with the link, "1" leaves an existing heading alone but
// still creates one for a new link, and "2" does neither.
struct KouRenCase {
    const char* fKouRen;
    const char* headingAfterRename;
    bool newHeading;  // a new link gets a heading line
};

class KouRenTest : public LinkPostingTest, public ::testing::WithParamInterface<KouRenCase> {};

TEST_P(KouRenTest, HeadingLineFollowsTheSettingOfItemNames) {
    setSetting("fKouRen", db::Value(GetParam().fKouRen));
    open(0);
    editLine(1, {{"fMei", "基礎・地業"}});
    EXPECT_EQ(linesOf(5).at(0), std::string("1 ") + GetParam().headingAfterRename);

    window.ShowKouItem(0);
    window.insRow = 0;
    typeNewLine(3, {{"fHinCD", "20"}, {"fMei", "新規"}});
    EXPECT_EQ(linesOf(20).size(), GetParam().newHeading ? 1U : 0U);
    EXPECT_EQ(window.insRow, GetParam().newHeading ? 2 : 3);
    EXPECT_EQ(window.shown, 20);
    EXPECT_EQ(window.gridEditing, !GetParam().newHeading);  // an empty sub-item is typed at once
}

INSTANTIATE_TEST_SUITE_P(Settings, KouRenTest,
                         ::testing::Values(KouRenCase{"0", "基礎・地業", true},
                                           KouRenCase{"1", "基礎工事", true},
                                           KouRenCase{"2", "基礎工事", false}));

// --- ｵｰﾄﾏｽﾀ ---

class AutoRegisterTest : public LinePostingTest {
protected:
    AutoRegisterTest()
        : items(*session_, "ZOLTHIN6", "M8HINMEI.DB"), line(*session_, "ZOLTINI6", "M8MEISAI.DB") {
        addRow("ZOLTHIN6", "M8HINMEI.DB",
               {{"fCD", 12001},
                {"fMei", "塩ビ管"},
                {"fHinban", "VP-13"},
                {"fTani", "m"},
                {"fTanka", 500.0},
                {"fGenka", 300.0},
                {"fKake1", 0.1},
                {"fKake2", 0.0},
                {"fKake3", 0.2},
                {"fKake4", 0.0},
                {"fKake5", 0.0},
                {"fHinsyu", 120},
                {"fColor", 0},
                {"fHokyu", 0.0},
                {"fRi1", 0},
                {"fRi2", 0},
                {"fTeika", 0.0}});
        line.open();
        // The line stays pending and is not posted: the tests change its fields in place and hand
        // the cursor straight to AutoRegisterItem. This cursor is separate from doc.TblMei, so no
        // posting handlers take part.
        line.append();
        // A line as the lookup leaves it for item 12001, unchanged.
        for (const auto& [name, value] :
             Values{{"fMisNo", kKey}, {"fKouNo", 0},      {"fGyoNo", 1},        {"fHinCD", "12001"},
                    {"fGyoKu", 0},    {"fMei", "塩ビ管"}, {"fHinban", "VP-13"}, {"fTani", "m"},
                    {"fMSu", "2"},    {"fMTan", "500"},   {"fMGen", "300"},     {"fKake", 0.1},
                    {"fKake1", 1},    {"fMKake1", 0.1},   {"fMKake3", 0.2},     {"fHokyu", 0.0},
                    {"fRitsu1", 0},   {"fRitsu2", 0},     {"fTeiTan", 0.0},     {"fHikCD", 0}}) {
            line.field(name).setValue(value);
        }
    }
    ~AutoRegisterTest() override {
        line.close();
        items.close();
    }
    // Reads the item through its own cursor, so it shows what was stored regardless of where the
    // shared items table stands. A code that does not exist gives an empty Row, which tests use as
    // proof that nothing was registered.
    Row master(int code) {
        db::Table t(*session_, "ZOLTHIN6", "M8HINMEI.DB");
        t.open();
        Row r;
        if (t.findKey({db::Value(code)})) {
            for (int i = 0; i < t.fieldCount(); ++i) {
                r[t.field(i).name()] = t.field(i).value();
            }
        }
        return r;
    }
    // The middle value is the colour a newly created item receives in fColor, and the last one is
    // the rate that decides whether prices are written. The result is true when an item was
    // registered or changed, and false when the master was left as it was.
    bool registerLine(int rate = 100) { return estimate::AutoRegisterItem(line, items, {0, 0x00FF00, rate}); }

    db::Table items;
    db::Table line;
};

TEST_F(AutoRegisterTest, NewCodeCreatesTheItemMarkedForReview) {
    line.field("fHinCD").setString("12005");
    line.field("fMei").setString("塩ビ管 VP20");
    line.field("fHinban").setString("VP-20");
    line.field("fTani").setString("本");
    line.field("fURL").setString("http://example.invalid/vp20");
    // The length is given explicitly, so the field holds exactly four bytes and the size check on
    // the stored item can be exact.
    line.field("fImage").setBlob(std::string("\x89PNG", 4));
    EXPECT_TRUE(registerLine());
    const Row r = master(12005);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.at("fMei").text(), "塩ビ管 VP20");
    EXPECT_EQ(r.at("fHinban").text(), "VP-20");
    EXPECT_EQ(r.at("fTani").text(), "本");
    EXPECT_EQ(r.at("fHinsyu").integer(), 0);
    EXPECT_EQ(r.at("fColor").integer(), 0x00FF00);
    EXPECT_DOUBLE_EQ(r.at("fTanka").real(), 500);
    EXPECT_DOUBLE_EQ(r.at("fGenka").real(), 300);
    EXPECT_DOUBLE_EQ(r.at("fKake1").real(), 0.1);
    EXPECT_DOUBLE_EQ(r.at("fKake3").real(), 0);  // only the factor of the line's kind
    EXPECT_EQ(r.at("fURL").text(), "http://example.invalid/vp20");
    EXPECT_EQ(r.at("fImage").text().size(), 4U);
    EXPECT_FALSE(r.at("fTeika").isNull());
}

// The fixture's line agrees with the seeded item: price 500, cost 300, and factors 0.1 and 0.2 for
// kinds 1 and 3. With no difference there is nothing to write, so the colour stays 0.
TEST_F(AutoRegisterTest, UnchangedItemIsLeftAlone) {
    EXPECT_FALSE(registerLine());
    EXPECT_EQ(master(12001).at("fColor").integer(), 0);
}

TEST_F(AutoRegisterTest, PricesAreWrittenOnlyAtFullRateAndForPricedLines) {
    struct Case {
        const char* what;
        int rate;
        int kind;
        const char* qty;
        const char* unit;
        bool prices;
    };
    // Prices are taken only at rate 100. A unit of 式 with quantity 1 blocks them even with spaces
    // around the unit, while the same unit with quantity 2 lets them through; a line of kind 7
    // blocks them as well.
    const std::vector<Case> cases = {
        {"rate 100", 100, 0, "2", "m", true},         {"rate 80", 80, 0, "2", "m", false},
        {"lump sum", 100, 0, "1", " 式 ", false},     {"two lump sums", 100, 0, "2", "式", true},
        {"price-text line", 100, 7, "2", "m", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line.field("fGyoKu").setInteger(c.kind);
        line.field("fMSu").setString(c.qty);
        line.field("fTani").setString(c.unit);
        line.field("fMTan").setString("650");
        line.field("fMGen").setString("420.5");
        registerLine(c.rate);
        const Row r = master(12001);
        EXPECT_DOUBLE_EQ(r.at("fTanka").real(), c.prices ? 650 : 500);
        EXPECT_DOUBLE_EQ(r.at("fGenka").real(), c.prices ? 420.5 : 300);
        // Put the master back.
        items.open();
        // Each case compares against 500 and 300, so the prices are restored before the next one;
        // otherwise a case that must not write prices would find the 650 of an earlier case.
        ASSERT_TRUE(items.findKey({db::Value(12001)}));
        items.edit();
        items.field("fTanka").setFloat(500);
        items.field("fGenka").setFloat(300);
        items.post();
    }
}

// The ditto mark refers to the line above and is no unit itself, so the item keeps "m". The
// changed name is still written, which shows that the mark holds back only the unit.
TEST_F(AutoRegisterTest, DittoUnitKeepsTheItemsUnit) {
    line.field("fTani").setString("〃");
    line.field("fMei").setString("塩ビ管（改）");
    EXPECT_TRUE(registerLine());
    EXPECT_EQ(master(12001).at("fTani").text(), "m");
    EXPECT_EQ(master(12001).at("fMei").text(), "塩ビ管（改）");
}

// The line's fKake1 chooses which factor is meant. With 3, the 0.35 in fKake replaces the item's
// 0.2 in fKake3 and is copied to the line's fMKake3, while the factor of kind 1 remains 0.1 on
// both sides.
TEST_F(AutoRegisterTest, FactorOfTheLinesKindGoesToTheItemAndTheLine) {
    line.field("fKake1").setInteger(3);
    line.field("fKake").setFloat(0.35);
    EXPECT_TRUE(registerLine());
    const Row r = master(12001);
    EXPECT_DOUBLE_EQ(r.at("fKake3").real(), 0.35);
    EXPECT_DOUBLE_EQ(r.at("fKake1").real(), 0.1);
    EXPECT_DOUBLE_EQ(line.field("fMKake3").asFloat(), 0.35);
    EXPECT_DOUBLE_EQ(line.field("fMKake1").asFloat(), 0.1);
}

TEST_F(AutoRegisterTest, LinesOutsideTheCurrentItemMasterAreNotRegistered) {
    struct Case {
        const char* what;
        const char* code;
        int hikCD;
    };
    // Every case also changes the name, so a refusal comes from the code or the location and not
    // from a line without changes.
    const std::vector<Case> cases = {
        {"another item-master location", "12006", 3},
        {"link line", "12", 0},
        {"class 90", "90001", 0},
        {"heading line", "91000", 0},
        {"below the item codes", "999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line.field("fHinCD").setString(c.code);
        line.field("fHikCD").setInteger(c.hikCD);
        line.field("fMei").setString("変更");
        EXPECT_FALSE(registerLine());
        EXPECT_TRUE(master(std::atoi(c.code)).empty());
    }
    EXPECT_EQ(master(12001).at("fMei").text(), "塩ビ管");
}

// The same kind of line is posted twice, first with the switch off and then with it on. Only 12003
// may reach the item master, with the line's 90 as its price, and the material guide is refreshed
// once.
TEST_F(LinkPostingTest, AutoMasterRegistersThePostedLine) {
    open(0);
    typeNewLine(3, {{"fHinCD", "12002"}, {"fMei", "継手"}, {"fHinban", "TS-13"}, {"fMTan", "80"}});
    EXPECT_EQ(window.guideRefreshes, 0);  // switched off

    window.autoMasterOn = true;
    typeNewLine(4, {{"fHinCD", "12003"}, {"fMei", "エルボ"}, {"fHinban", "L-13"}, {"fMTan", "90"}});
    EXPECT_EQ(window.guideRefreshes, 1);
    db::Table hin(*session_, "ZOLTHIN6", "M8HINMEI.DB");
    hin.open();
    EXPECT_FALSE(hin.findKey({db::Value(12002)}));
    ASSERT_TRUE(hin.findKey({db::Value(12003)}));
    EXPECT_EQ(hin.field("fMei").asString(), "エルボ");
    EXPECT_DOUBLE_EQ(hin.field("fTanka").asFloat(), 90);
}

TEST_F(LinkPostingTest, FailingRegistrationUndoesTheLinkChange) {
    // Removing the item table makes the registration fail in the middle of a post that also gives
    // up the link to item 5. The link rows and the line must then look as if nothing had been
    // posted, while the edit itself stays pending until it is cancelled.
    session_->database("ZOLTHIN6")->dropTable("M8HINMEI.DB");
    window.autoMasterOn = true;
    open(0);
    ASSERT_TRUE(doc.TblMei.findKey({db::Value(kKey), db::Value(0), db::Value(1)}));
    doc.TblMei.edit();
    doc.TblMei.field("fHinCD").setString("12003");
    EXPECT_THROW(doc.TblMei.post(), db::Error);
    EXPECT_EQ(doc.TblMei.state(), db::TableState::Edit);
    doc.TblMei.cancel();
    EXPECT_EQ(flag(5), 1);
    EXPECT_EQ(flag(6), 1);
    EXPECT_EQ(parent(5), 0);
    EXPECT_EQ(rowsOf("M8MEISAI.DB", kKey)[0].at("fHinCD").text(), "5");
}

// --- a recalculation right after a post ---

// The roll-up after a post and the whole recalculation compute the same numbers by two routes; on
// an estimate that was consistent before the post, the recalculation must change nothing. Link
// quantities with halves make the carried tax and payments fall between two units, so every
// rounding rule shows.
struct PostThenRecalcCase {
    const char* what;
    int taxRounding;  // the header's fZHasu
    int taxRate;      // the header's fZRitsu
    int amountRounding;
    int costQtyMode;
    int taxMode;       // the header's fZSyori, as the menu passes it
    int paymentsMode;  // the header's fNyuKu
    int kou;           // the item of the posted line
    int gyo;
    Values typed;  // fMTan or fSouTan (as the set-text rules store them) and quantities
};

class PostThenRecalcTest : public LinePostingTest, public ::testing::WithParamInterface<PostThenRecalcCase> {
protected:
    ~PostThenRecalcTest() override {
        // The engine refers to the document and is released first. The calculation settings are
        // globals and outlive the test, so they are put back to defaults for the tests that
        // follow.
        engine.reset();
        core::ApplyCalcSettings({});
    }

    // Item 0 links item 1 (quantities 1.5 and 2.5), item 1 links item 2 (2.5 and 1.5); every item
    // has an ordinary line, a tax line over the lines above it and a payment line; item 1 also a
    // subtotal.
    void addEstimate(const PostThenRecalcCase& c) {
        // The header takes its rounding, rate and modes from the case, so the same lines are
        // computed under different rules.
        addWork("M8KENMEI.DB", {{"fMisNo", kKey},
                                {"fTRitsu", 100},
                                {"fZSyori", std::to_string(c.taxMode)},
                                {"fZRitsu", c.taxRate},
                                {"fZHasu", std::to_string(c.taxRounding)},
                                {"fNyuKu", c.paymentsMode},
                                {"fNyukin", 12345.0},
                                {"fPHyo", "1"}});
        addItem(0, 0, 1);
        addItem(1, 0, 1);
        addItem(2, 1, 1);
        const auto priced = [&](int kou, int gyo, const char* code, const char* qty, double price,
                                double cost, double kake) {
            // The tax-included price is derived from the plain one: 1234.5 at 10 percent gives
            // 1234.5 * 110 / 100 = 1357.95. Both are stored, so the case that calculates from
            // tax-included prices has a starting value on these lines.
            line(kou, gyo,
                 {{"fHinCD", code},
                  {"fHinsyu", 100},
                  {"fMSu", qty},
                  {"fGSu", qty},
                  {"fMTan", price},
                  {"fMGen", cost},
                  {"fSouTan", price * (100 + c.taxRate) / 100},
                  {"fTeiTan", price + 100},
                  {"fKake", kake}});
        };
        line(0, 1, {{"fHinCD", "1"}, {"fMSu", "1.5"}, {"fGSu", "2.5"}});
        priced(0, 2, "1001", "3", 1234.5, 1000, 0.5);
        line(0, 3, {{"fHinCD", "91002"}, {"fGyoKu", 4}, {"fMSu", "1"}, {"fGSu", "2"}});
        line(0, 4, {{"fHinCD", "91004"}, {"fGyoKu", 11}, {"fMSu", "1"}, {"fMTan", "300"}, {"fKin", "300"}});
        priced(1, 1, "1010", "3", 1111.1, 999, 1.25);
        line(1, 2, {{"fHinCD", "2"}, {"fMSu", "2.5"}, {"fGSu", "1.5"}});
        line(1, 3, {{"fHinCD", "91002"}, {"fGyoKu", 4}, {"fMSu", "1"}, {"fGSu", "2"}});
        line(1, 4, {{"fHinCD", "91001"}, {"fGyoKu", 5}, {"fMSu", "1"}, {"fGSu", "3"}});
        line(1, 5, {{"fHinCD", "91004"}, {"fGyoKu", 11}, {"fMSu", "1"}, {"fMTan", "777"}, {"fKin", "777"}});
        priced(2, 1, "1020", "2.5", 1333, 999, 0.75);
        line(2, 2, {{"fHinCD", "91002"}, {"fGyoKu", 4}, {"fMSu", "1"}, {"fGSu", "1"}});
        line(2, 3, {{"fHinCD", "91004"}, {"fGyoKu", 11}, {"fMSu", "1"}, {"fMTan", "555"}, {"fKin", "555"}});
    }
    void line(int kou, int gyo, Values values) {
        // The key fields go in front of the given values, so callers list only what differs
        // between lines. The list is taken by value because it is changed here.
        values.insert(values.begin(), {{"fMisNo", kKey}, {"fKouNo", kou}, {"fGyoNo", gyo}});
        addWork("M8MEISAI.DB", values);
    }

    std::vector<std::vector<Row>> snapshot() {
        return {rowsOf("M8KENMEI.DB", kKey), rowsOf("M8KBN.DB", kKey), rowsOf("M8MEISAI.DB", kKey)};
    }
    // Returns the first difference with the name of its table, or an empty string when all rows
    // agree. The names follow the order in which snapshot() returns the tables, so both have to
    // change together.
    static std::string diff(const std::vector<std::vector<Row>>& a, const std::vector<std::vector<Row>>& b) {
        const char* names[] = {"header", "items", "lines"};
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (const std::string d = estimate_test::diffRows(a[i], b[i]); !d.empty()) {
                return std::string(names[i]) + ": " + d;
            }
        }
        return {};
    }

    std::unique_ptr<estimate::RecalcEngine> engine;
};

TEST_P(PostThenRecalcTest, RecalculationRightAfterAPostChangesNoNumber) {
    const PostThenRecalcCase& c = GetParam();
    core::AmountRounding = c.amountRounding;
    core::CostQtyMode = c.costQtyMode;
    addEstimate(c);
    open(0);
    engine = std::make_unique<estimate::RecalcEngine>(doc, tables(), totalsHost);
    engine->RecalcItem(0, c.taxMode, 0);  // a consistent estimate to start from
    const auto consistent = snapshot();
    // A second run has to leave everything as it is. If the engine did not settle after one run, a
    // later difference could not be blamed on the post.
    engine->RecalcItem(0, c.taxMode, 0);
    ASSERT_EQ(diff(consistent, snapshot()), "");

    window.ShowKouItem(c.kou);
    ASSERT_TRUE(doc.TblMei.findKey({db::Value(kKey), db::Value(c.kou), db::Value(c.gyo)}));
    doc.TblMei.edit();
    for (const auto& [name, value] : c.typed) {
        doc.TblMei.field(name).setValue(value);
    }
    // The amounts are computed while the line is still being edited, so the post already sees
    // them. The values were set directly, without the engine attached to the fields.
    engine->CalcLineAmounts();  // what the validate events of the typed fields do
    doc.TblMei.post();
    const auto posted = snapshot();
    // Guards the final comparison: a post that wrote nothing would trivially agree with the
    // recalculation.
    ASSERT_NE(diff(consistent, posted), "") << "the post changed nothing";

    engine->RecalcItem(0, c.taxMode, 0);
    EXPECT_EQ(diff(posted, snapshot()), "");
}

// Where a case types both prices, they match at its tax rate to one decimal: 1444 at 10 percent is
// 1588.4, 1444 at 8 percent is 1559.52 and stored as 1559.5, and 1500 at 8 percent is 1620. The
// cases vary the rounding rules and also where the post happens: the innermost item, the middle
// one, a payment line, and the link line itself.
INSTANTIATE_TEST_SUITE_P(
    Estimates, PostThenRecalcTest,
    ::testing::Values(
        PostThenRecalcCase{
            "half up everywhere", 1, 10, 1, 1, 1, 0, 2, 1, {{"fMTan", 1444.0}, {"fSouTan", 1588.4}}},
        PostThenRecalcCase{"tax truncated, amounts half up",
                           2,
                           8,
                           1,
                           1,
                           1,
                           0,
                           2,
                           1,
                           {{"fMTan", 1444.0}, {"fSouTan", 1559.5}}},
        PostThenRecalcCase{"tax up, amounts truncated, cost by estimate quantity",
                           3,
                           10,
                           2,
                           2,
                           1,
                           0,
                           2,
                           1,
                           {{"fMSu", "3.5"}, {"fGSu", "1.5"}}},
        PostThenRecalcCase{"tax truncated, amounts up, middle item",
                           2,
                           10,
                           3,
                           1,
                           1,
                           0,
                           1,
                           1,
                           {{"fMSu", "4.5"}, {"fGSu", "4.5"}}},
        PostThenRecalcCase{
            "a payment posted, payments kept by hand", 2, 8, 1, 1, 1, 1, 2, 3, {{"fMTan", "1001.5"}}},
        PostThenRecalcCase{
            "a payment posted in the sub-item", 1, 10, 2, 1, 1, 0, 2, 3, {{"fMTan", "1001.5"}}},
        PostThenRecalcCase{
            "link quantity changed", 2, 8, 1, 1, 1, 0, 0, 1, {{"fMSu", "2.5"}, {"fGSu", "0.5"}}},
        PostThenRecalcCase{"prices from tax-included prices",
                           2,
                           8,
                           1,
                           1,
                           3,
                           0,
                           2,
                           1,
                           {{"fSouTan", 1620.0}, {"fMTan", 1500.0}}}),
    [](const ::testing::TestParamInfo<PostThenRecalcCase>& info) {
        // The index is used because the descriptions contain spaces and commas, which a test name
        // must not have.
        return "case" + std::to_string(info.index);
    });

}  // namespace
