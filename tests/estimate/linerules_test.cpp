/*
 * Exercises the rules that act while one estimate line is edited: typed text is evaluated and
 * checked, dependent amounts are recomputed, codes are looked up in master tables, and cells are
 * formatted for display. The fixture fills small tables, opens a document on them and attaches the
 * rules to the document's line table. A test then puts a line in edit state, enters values through
 * its fields, and reads back the stored text, the shown text and the calls recorded by the fake
 * host. setText takes the route of typed input, while setString, setInteger and setFloat store a
 * value as the program would. The rounding and quantity settings are globals shared by all tests,
 * so the fixture sets them before each one.
 */
#include "estimate/linerules.h"

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/rounding.h"
#include "core/totals.h"
#include "estimate/misdocument.h"
#include "estimate/recalcengine.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/ui/abort.h"
#include "tests/support/detailentryhost.h"
#include "tests/support/documenthost.h"
#include "tests/support/estimaterows.h"
#include "tests/support/totalshost.h"

namespace {

using estimate_test::Values;

using estimate_test::kKey;
using testsupport::QuietDocumentHost;
using QuietTotalsHost = testsupport::WarningTotalsHost;

// Stands in for the entry form. It records what the rules report and lets a test choose the form's
// state through plain members, which the rules read back through the overrides.
class FakeHost : public testsupport::QuietDetailEntryHost {
public:
    ui::Answer message(const ui::Message& box) override {
        messages.push_back(box);
        return ui::Answer::Ok;
    }
    estimate::DetailEntryState& entryState() override { return state; }
    int currentGridColumn() override { return column; }
    bool tableFormInput() override { return tableForm; }
    bool compositeEditMode() override { return compositeEdit; }
    void guideFollow(estimate::LineGuideKind kind, int code) override {
        follows.push_back({static_cast<int>(kind), code});
    }
    void propertyCategoryName(std::string_view name) override { categoryName = std::string(name); }

    std::vector<ui::Message> messages;
    // Code mode 1 is the starting point: a number typed as a unit is looked up, while a number
    // typed as a name stays text. Name lookups need mode 0.
    estimate::DetailEntryState state{.FCodeMode = 1};
    // This and the next member are references into state, so a test that writes mode changes what
    // the rules see through entryState(). A copied host would still refer to the state of the
    // original.
    int& errColumn = state.FErrCol;
    std::uint8_t& mode = state.FCodeMode;
    // The column the rules note when an entry fails; the error tests expect this 4 in errColumn.
    int column = 4;
    bool tableForm = false;
    bool compositeEdit = false;
    std::vector<std::pair<int, int>> follows;
    std::optional<std::string> categoryName;
};

// An estimate with a header at 10 % tax (half-up rounding), item 0 with a few lines and item 1
// that a link line of item 0 stands for; the masters of units, item names, suppliers, categories
// and composite formulas, and an item folder with one class.
class LineRulesTest : public estimate_test::WorkFolderTest {
protected:
    LineRulesTest() {
        std::vector<const db::TableDef*> masters;
        for (const char* name : {"M6TANI.DB", "M6KOM.DB", "M6HAT.db"}) {
            masters.push_back(core::findTableDef(name));
        }
        core::CreateMissingTables(*session_->database("ZOLTTBL6"), masters);
        // The item folder is a database of its own. Its directory and alias must exist before the
        // tables are created through that alias.
        std::filesystem::create_directories(root_ / "items");
        session_->addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
        core::CreateMissingTables(*session_->database("ZOLTHIN6"), {core::findTableDef("M7HIMST.DB")});
        // Set before every test because tests change these globals. With CostQtyMode 1 the cost
        // amounts use the cost quantity; with 2 they use the estimate quantity.
        core::AmountRounding = 1;
        core::CostQtyMode = 1;
        core::PriceDecimals = 1;

        addMaster("M6TANI.DB", {{"fCode", 3}, {"fMei", "ｍ"}});
        addMaster("M6KOM.DB", {{"fCD", 12}, {"fMei", "仮設工事"}});
        addMaster("M6HAT.db", {{"fCD", 40}, {"fMei", "東邦資材"}});
        addMaster("M7HINCD.DB",
                  {{"fCD", 100}, {"fMei", "材料"}, {"fRi1", 80}, {"fRi2", 90}, {"fHokyu", 1.05}});
        addMaster("M7HINCD.DB", {{"fCD", 200}, {"fMei", "複合"}, {"fFTanCD", 7}});
        addMaster("M6FUK.DB", {{"fCD", 7}, {"fMei", "歩掛式"}, {"fSiki1", "A+T*100"}, {"fSiki2", "B+T*50"}});
        // Class 5 is found from a code such as 5001 and supplies category 300 when the settings
        // name no category.
        addRow("ZOLTHIN6", "M7HIMST.DB", {{"fCD", 5}, {"fMei", "電材"}, {"fHinsyu", 300}});

        addWork("M8KENMEI.DB",
                {{"fMisNo", kKey}, {"fZSyori", "1"}, {"fZRitsu", 10}, {"fZHasu", "1"}, {"fTRitsu", 100}});
        addWork("M8KBN.DB", {{"fMisNo", kKey}, {"fKouNo", 0}, {"fFLG", 1}, {"fOKouNo", 0}});
        addWork("M8KBN.DB", {{"fMisNo", kKey},
                             {"fKouNo", 1},
                             {"fFLG", 1},
                             {"fOKouNo", 0},
                             {"fTKin", 1000.0},
                             {"fTGen", 600.0},
                             {"fTZai", 700.0},
                             {"fTZGen", 400.0},
                             {"fTZei", 50.0},
                             {"fTNyukin", 30.0}});
        line(1, {{"fHinCD", "1010"}, {"fMei", "合板"}});
        line(2, {{"fHinCD", "1"}, {"fMei", "仮設"}});
        line(3, {{"fHinCD", "91001"}, {"fGyoKu", 5}, {"fMSu", "1"}, {"fGSu", "4"}});
        line(4, {{"fHinCD", "91002"}, {"fGyoKu", 4}, {"fMSu", "1"}, {"fGSu", "2"}});
        line(5, {{"fHinCD", "91004"}, {"fGyoKu", 11}});
        line(6, {{"fHinCD", "1030"}, {"fGyoKu", 7}, {"fMSu", "2"}, {"fMTan", "500"}, {"fMGen", "300"}});
        line(7, {{"fMei", "コードなし"}});
        // fKake1 is 2, so the factor in force is fMKake2, that is 1.5. The composite tests rely on
        // this pair.
        line(8, {{"fHinCD", "1040"}, {"fGyoKu", 1}, {"fHinsyu", 200}, {"fKake1", 2}, {"fMKake2", 1.5}});

        // The settings table has to be open and on its row before the rules use it; setSettings
        // also edits whatever row is current here.
        drv.open();
        drv.first();
        doc = std::make_unique<estimate::MisDocument>(*session_, kKey, documentHost);
        doc->OpenTables();
        doc->PositionOnKey(0);
        engine = std::make_unique<estimate::RecalcEngine>(*doc, calcTables(), totalsHost);
        totals = std::make_unique<core::ItemTotals>(calcTables(), totalsHost);
        // The rules work on the fixture's own table objects, which is why tests can open a master
        // themselves or check that a lookup closed it again.
        rules = std::make_unique<estimate::LineRules>(
            *doc, *engine, *totals, estimate::LineMasters{tan, kom, hat, hsy, fuk, hme, drv}, host);
    }
    ~LineRulesTest() override {
        // Torn down in reverse order of construction, because the rules were built on the totals,
        // the engine and the document, and detach their field events from the document's table
        // when they go.
        rules.reset();
        totals.reset();
        engine.reset();
        doc.reset();
        // Some tests switch the mode to 2; putting it back keeps that from reaching tests outside
        // this fixture.
        core::CostQtyMode = 1;
    }

    core::CalcTables calcTables() { return {*session_, "ZOLTINI6", *session_, "ZOLTTBL6"}; }

    void line(int gyo, Values values) {
        // The key fields go in front, so callers list only what makes their line special. Every
        // line made here belongs to item 0.
        values.insert(values.begin(), {{"fMisNo", kKey}, {"fKouNo", 0}, {"fGyoNo", gyo}});
        addWork("M8MEISAI.DB", values);
    }

    // Line `gyo` of item 0 in edit state.
    db::Table& edit(int gyo) {
        // This is the document's own line table, the one the rules are attached to. Another table
        // object on the same data would take entries without running them.
        db::Table& mei = doc->TblMei;
        EXPECT_TRUE(mei.findKey({kKey, 0, gyo})) << gyo;
        mei.edit();
        return mei;
    }
    std::string text(const char* field) { return doc->TblMei.field(field).asString(); }
    double number(const char* field) { return doc->TblMei.field(field).asFloat(); }
    std::string shown(const char* field) { return doc->TblMei.field(field).displayText(); }
    // Changes the default code and category in the settings row. A category of 0 leaves the choice
    // to the class of the code.
    void setSettings(int code, int category) {
        drv.edit();
        drv.field("fAHinCD").setInteger(code);
        drv.field("fAHsyCD").setInteger(category);
        drv.post();
    }

    QuietDocumentHost documentHost;
    QuietTotalsHost totalsHost;
    FakeHost host;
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

// --- typed quantities and prices ---

TEST_F(LineRulesTest, TypedValuesAreEvaluatedRoundedAndAppliedToTheCurrentValue) {
    struct Case {
        const char* field;
        const char* before;  // nullptr: empty
        const char* typed;
        const char* stored;  // nullptr: empty
    };
    // A text that starts with an operator continues the current value: 1000 with "-100" gives 900.
    // On an empty field the sign belongs to the number, so "-123.45" is stored as -123.5. Prices
    // round to one decimal (10 + 0.04 stays 10) and quantities to three (1.23456 becomes 1.235).
    // An empty text clears the field, whereas "*0" stores a real 0.
    const Case cases[] = {
        {"fMTan", "1000", "*1.1", "1100"},
        {"fMTan", "1000", "-100", "900"},
        {"fMTan", "1000", "/4", "250"},
        {"fMTan", nullptr, "123.45", "123.5"},
        {"fMTan", nullptr, "-123.45", "-123.5"},
        {"fMTan", nullptr, "(2+3)*10", "50"},
        {"fMGen", "10", "+0.04", "10"},
        {"fKin", nullptr, "7.75", "7.8"},
        {"fMSu", nullptr, "+5", "5"},
        {"fMSu", nullptr, "1.23456", "1.235"},
        {"fMSu", "3", "-1", "2"},
        {"fMSu", "2", "*0", "0"},
        {"fMSu", "2", "", nullptr},
        {"fGSu", nullptr, "999999.999", "999999.999"},
        {"fMTan", "5", "", nullptr},
    };
    core::PriceDecimals = 0;  // typed prices keep one decimal whatever the display decimals
    for (const Case& c : cases) {
        db::Table& mei = edit(1);
        if (c.before) {
            // Assigned directly, so the starting value does not itself go through the evaluation
            // under test.
            mei.field(c.field).setString(c.before);
        } else {
            mei.field(c.field).clear();
        }
        mei.field(c.field).setText(c.typed);
        const db::Field f = mei.field(c.field);
        if (c.stored) {
            EXPECT_EQ(f.asString(), c.stored) << c.field << " " << c.typed;
        } else {
            EXPECT_TRUE(f.isNull()) << c.field << " " << c.typed;
        }
        // Drops the entry, so the amounts and quantities one case recomputed do not carry over
        // into the next.
        mei.cancel();
    }
    EXPECT_TRUE(host.messages.empty());
    // 999 is the value that means no column has a pending error.
    EXPECT_EQ(host.errColumn, 999);
}

TEST_F(LineRulesTest, TypedPricesAndQuantitiesRecomputeTheLine) {
    db::Table& mei = edit(1);
    // The category decides which split amount receives the line's total. Without one, fZai would
    // stay 0 in the checks below.
    mei.field("fHinsyu").setInteger(100);
    mei.field("fMTan").setText("1000");
    EXPECT_EQ(number("fSouTan"), 1100);  // 10 % on top, half up
    mei.field("fMSu").setText("3");
    // The cost quantity follows the estimate quantity until it is given.
    EXPECT_EQ(text("fGSu"), "3");
    // With quantity 3 the line comes to 3 * 1000 = 3000, with tax 3 * 1100 = 3300, and its cost to
    // 3 * 600 = 1800.
    mei.field("fMGen").setText("600");
    EXPECT_EQ(text("fKin"), "3000");
    EXPECT_EQ(number("fSouKin"), 3300);
    EXPECT_EQ(number("fGen"), 1800);
    EXPECT_EQ(number("fZai"), 3000);  // category 100: material
    EXPECT_EQ(number("fZGen"), 1800);

    mei.field("fGSu").setText("2");
    EXPECT_EQ(number("fGen"), 1200);
    // Clearing the cost quantity makes it follow the estimate quantity again, so it returns to 3
    // and the cost to 1800 instead of dropping to 0.
    mei.field("fGSu").setText("");
    EXPECT_EQ(text("fGSu"), "3");
    EXPECT_EQ(number("fGen"), 1800);

    core::CostQtyMode = 2;
    mei.field("fGSu").setText("1");
    EXPECT_EQ(number("fGen"), 1800);  // the estimate quantity
    // The list price is multiplied by the estimate quantity: 1200 * 3 = 3600.
    mei.field("fTeiTan").setText("1200");
    EXPECT_EQ(number("fTeiKin"), 3600);
}

TEST_F(LineRulesTest, PaymentLinesTakeTheTypedPriceAsTaxIncludedPrice) {
    db::Table& mei = edit(5);
    mei.field("fMTan").setText("1234");
    EXPECT_EQ(number("fSouTan"), 1234);
    mei.field("fSouTan").setText("500");
    EXPECT_EQ(text("fMTan"), "500");
}

TEST_F(LineRulesTest, TaxIncludedPriceGivesTheUnitPrice) {
    db::Table& mei = edit(1);
    mei.field("fMSu").setText("2");
    // The entry is first rounded to 1100, then the 10 % tax is taken out: 1100 / 1.1 = 1000. The
    // amounts follow with quantity 2.
    mei.field("fSouTan").setText("1100.04");
    EXPECT_EQ(number("fSouTan"), 1100);
    EXPECT_EQ(text("fMTan"), "1000");
    EXPECT_EQ(text("fKin"), "2000");
    EXPECT_EQ(number("fSouKin"), 2200);
    // This field takes a plain number, not an expression. A bad text is thrown as a database error
    // here, while the fields with expressions report theirs through the host.
    EXPECT_THROW(mei.field("fSouTan").setText("12x"), db::Error);
}

TEST_F(LineRulesTest, EntryErrorsKeepTheValueAndNameTheColumn) {
    struct Case {
        const char* field;
        const char* typed;
        const char* message;
    };
    // The limit applies to the evaluated and rounded result, not to the text. 999999.9995 rounds
    // up to 1000000 and has seven digits; 7 - 1000007.5 gives -1000000.5, so negative results are
    // held to it as well; 250 * 100000000 is 25000000000, eleven digits.
    const Case cases[] = {
        {"fMSu", "1++2", "見積数入力の誤り"},
        {"fGSu", "*", "原価数入力の誤り"},
        {"fMTan", "12a", "単　価入力の誤り"},
        {"fMSu", "1000000", "項目 '見積数' は6桁以内（少数点以下最大3桁）で入力してください"},
        {"fGSu", "999999.9995", "項目 '原価数' は6桁以内（少数点以下最大3桁）で入力してください"},
        {"fMSu", "-1000007.5", "項目 '見積数' は6桁以内（少数点以下最大3桁）で入力してください"},
        {"fMTan", "10000000000", "項目 '単　価' は10桁以内（少数点以下最大1桁）で入力してください"},
        {"fKin", "*100000000", "項目 '金  額' は10桁以内（少数点以下最大1桁）で入力してください"},
    };
    for (const Case& c : cases) {
        db::Table& mei = edit(1);
        mei.field("fMSu").setString("7");
        mei.field("fGSu").setString("7");
        mei.field("fMTan").setString("250");
        mei.field("fKin").setString("250");
        host.messages.clear();
        // Reset for each case, so that the 4 expected below must come from this entry and not from
        // the one before.
        host.errColumn = 999;
        EXPECT_NO_THROW(mei.field(c.field).setText(c.typed)) << c.typed;
        ASSERT_EQ(host.messages.size(), 1u) << c.typed;
        EXPECT_EQ(host.messages[0].text, c.message);
        EXPECT_EQ(host.messages[0].kind, ui::MessageKind::Error);
        EXPECT_EQ(host.errColumn, 4) << c.typed;
        // The price and amount fields were prepared with 250 and the quantities with 7. Comparing
        // through std::string compares the characters, not the pointers.
        EXPECT_EQ(text(c.field),
                  c.field == std::string("fMTan") || c.field == std::string("fKin") ? "250" : "7");
        mei.cancel();
    }
    // The next good entry clears the pending error.
    edit(1).field("fMSu").setText("1");
    EXPECT_EQ(host.errColumn, 999);
}

TEST_F(LineRulesTest, PriceWordsReplaceThePricesOfKindSevenLines) {
    db::Table& mei = edit(6);
    mei.field("fMTan").setText("一式見積単価");  // six double-byte characters: 12 bytes
    EXPECT_EQ(text("fTanStr"), "一式見積単価");
    EXPECT_EQ(text("fMTan"), "0");
    // The words also wipe the cost price of 300, and with it the cost amount, so no figure is left
    // behind a price that is only words.
    EXPECT_EQ(text("fMGen"), "0");
    EXPECT_EQ(text("fKin"), "0");
    EXPECT_EQ(number("fGen"), 0);
    EXPECT_EQ(shown("fMTan"), "一式見積単価");
    // The amount has wording of its own, kept apart from that of the price; entering one leaves
    // the other as it was.
    mei.field("fKin").setText("別途");
    EXPECT_EQ(text("fKinStr"), "別途");
    EXPECT_EQ(shown("fKin"), "別途");
    EXPECT_EQ(shown("fMGen"), "");

    // Seven double-byte characters make 14 bytes and exceed the 12 allowed. The entry is aborted
    // after a warning, and the earlier words stay.
    EXPECT_THROW(mei.field("fMTan").setText("一式見積単価表"), ui::Abort);
    EXPECT_EQ(text("fTanStr"), "一式見積単価");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "\r\n漢字６文字以内で入力してください");
    EXPECT_EQ(host.messages[0].kind, ui::MessageKind::Warning);
}

// --- table-form input ---

TEST_F(LineRulesTest, CanEditCellFollowsTheLineKindInTableFormInput) {
    struct Case {
        int gyo;
        const char* field;
        bool allowed;
    };
    // An ordinary line (1) takes a price but not an amount, which is computed; a kind 1 line (8)
    // takes the amount too. Link, subtotal and tax lines (2, 3, 4) refuse the cells tried here,
    // and a kind 7 line (6) takes the price but not the cost price.
    const Case cases[] = {
        {1, "fMTan", true},  {1, "fKin", false},    {2, "fMTan", false}, {2, "fHinban", false},
        {3, "fMTan", false}, {4, "fHinsyu", false}, {6, "fMGen", false}, {6, "fMTan", true},
        {8, "fKin", true},   {7, "fMTan", true},
    };
    host.tableForm = true;
    for (const Case& c : cases) {
        edit(c.gyo);
        EXPECT_EQ(rules->CanEditCell(c.field), c.allowed) << c.gyo << " " << c.field;
        doc->TblMei.cancel();
    }
    // A comment line (kind 6) keeps no supplier.
    addWork("M8MEISAI.DB",
            {{"fMisNo", kKey}, {"fKouNo", 0}, {"fGyoNo", 9}, {"fHinCD", "91003"}, {"fGyoKu", 6}});
    edit(9);
    EXPECT_FALSE(rules->CanEditCell("fHatCD"));
    EXPECT_TRUE(rules->CanEditCell("fKin"));
    // The restriction belongs to table-form input alone: the cell refused a moment ago is open
    // once that mode is off.
    host.tableForm = false;
    EXPECT_TRUE(rules->CanEditCell("fHatCD"));
}

TEST_F(LineRulesTest, TableFormInputIgnoresTextsOnLinesThatTakeNone) {
    host.tableForm = true;
    db::Table& mei = edit(2);  // link line
    mei.field("fMTan").setText("500");
    EXPECT_TRUE(mei.field("fMTan").isNull());
    mei.cancel();
    edit(3);  // subtotal over lines 1-4
    mei.field("fMTan").setText("500");
    mei.field("fMSu").setText("2");
    mei.field("fTani").setText("式");
    EXPECT_TRUE(mei.field("fMTan").isNull());
    EXPECT_EQ(text("fMSu"), "1");
    EXPECT_TRUE(mei.field("fTani").isNull());
    mei.cancel();
    edit(4);  // tax line
    mei.field("fGSu").setText("9");
    EXPECT_EQ(text("fGSu"), "2");
    EXPECT_TRUE(host.messages.empty());

    // Outside table-form input the same texts are taken.
    host.tableForm = false;
    mei.field("fTani").setText("式");
    EXPECT_EQ(text("fTani"), "式");
}

// --- category, unit, name, supplier, factor ---

TEST_F(LineRulesTest, CategoryTakesTheRatesOfItsRowAndResplitsTheAmounts) {
    db::Table& mei = edit(1);
    mei.field("fMSu").setText("1");
    mei.field("fMTan").setText("500");
    // Set before the category on purpose. The category fills rates that are empty, so fRitsu1
    // becomes 80, but this 5 is not replaced by the master's 90.
    mei.field("fRitsu2").setInteger(5);
    mei.field("fHinsyu").setText("100");
    EXPECT_EQ(mei.field("fHinsyu").asInteger(), 100);
    EXPECT_EQ(mei.field("fRitsu1").asInteger(), 80);
    EXPECT_EQ(mei.field("fRitsu2").asInteger(), 5);  // a rate of its own stays
    EXPECT_DOUBLE_EQ(number("fHokyu"), 1.05);
    EXPECT_EQ(number("fZai"), 500);
    EXPECT_EQ(host.follows, (std::vector<std::pair<int, int>>{{5, 100}}));
    EXPECT_EQ(host.categoryName, "材料");
    // The lookup opened the category master itself, so it has to close it again.
    EXPECT_FALSE(hsy.active());

    // A category in range but missing from the master is still stored, unlike a supplier code. Its
    // rates become 0, including the 5 that was kept before.
    mei.field("fHinsyu").setText("150");  // not in the master
    EXPECT_EQ(mei.field("fRitsu1").asInteger(), 0);
    EXPECT_EQ(mei.field("fRitsu2").asInteger(), 0);
    EXPECT_EQ(host.categoryName, "");
    mei.field("fHinsyu").setText("");
    EXPECT_EQ(mei.field("fHinsyu").asInteger(), 0);
    EXPECT_EQ(number("fZai"), 0);

    // 99 and 10000 lie just outside the limits. An empty text is no range error and is stored as
    // 0, as shown above.
    for (const char* typed : {"99", "10000", "-100"}) {
        host.messages.clear();
        EXPECT_THROW(mei.field("fHinsyu").setText(typed), ui::Abort) << typed;
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "\r\n項目 '品種' は 100 から 9999 の範囲が許されます");
    }
    EXPECT_EQ(mei.field("fHinsyu").asInteger(), 0);
    EXPECT_THROW(mei.field("fHinsyu").setText("abc"), db::Error);
}

TEST_F(LineRulesTest, CompositeBulkEditRepricesKindOneLinesFromMasterValues) {
    db::Table& mei = edit(8);
    mei.field("fMasTan").setText("400");
    EXPECT_TRUE(mei.field("fMTan").isNull());  // outside the mode nothing is priced
    // Only in this mode does a master price lead to a new unit price. Here formula 7 gives 500 +
    // 1.5 * 100 = 650.
    host.compositeEdit = true;
    mei.field("fMasTan").setText("500");
    EXPECT_EQ(number("fMasTan"), 500);
    EXPECT_EQ(text("fMTan"), "650");  // A + T*100 with factor 2 = 1.5
    // The typed 2 is the number of a factor, not the factor itself: fKake receives the value of
    // fMKake2.
    mei.field("fKake1").setText("2");
    EXPECT_DOUBLE_EQ(number("fKake"), 1.5);
}

TEST_F(LineRulesTest, UnitAndNameCodesAreLookedUp) {
    db::Table& mei = edit(1);
    struct Case {
        const char* field;
        std::uint8_t mode;
        const char* typed;
        const char* stored;
    };
    // A number that is not in the master leaves the field empty, while other text is stored as
    // typed. For names, "1234" is also kept as text in mode 0, although the unknown "99" is
    // emptied.
    const Case cases[] = {
        {"fTani", 1, "3", "ｍ"},       {"fTani", 1, "9", ""},   {"fTani", 1, "m2", "m2"},
        {"fMei", 0, "12", "仮設工事"}, {"fMei", 0, "99", ""},   {"fMei", 0, "ab", "ab"},
        {"fMei", 0, "1234", "1234"},   {"fMei", 1, "12", "12"},
    };
    for (const Case& c : cases) {
        host.mode = c.mode;
        mei.field(c.field).setText(c.typed);
        EXPECT_EQ(text(c.field), c.stored) << c.field << " " << c.typed;
    }
    EXPECT_FALSE(tan.active());
    EXPECT_FALSE(kom.active());
    // A master the code guide shows stays open.
    tan.open();
    mei.field("fTani").setText("3");
    EXPECT_TRUE(tan.active());
}

TEST_F(LineRulesTest, SupplierCodesMustBeInTheMaster) {
    db::Table& mei = edit(1);
    mei.field("fHatCD").setText("40");
    EXPECT_EQ(mei.field("fHatCD").asInteger(), 40);
    EXPECT_EQ(host.follows, (std::vector<std::pair<int, int>>{{7, 40}}));
    EXPECT_EQ(rules->HatMeiText(), "東邦資材");
    // 41 is within the range but not in the master, whereas 1000 already fails the range check.
    // Each has its own message, and both leave supplier 40 in place.
    EXPECT_THROW(mei.field("fHatCD").setText("41"), ui::Abort);
    EXPECT_THROW(mei.field("fHatCD").setText("1000"), ui::Abort);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, "発注先コードがありません！");
    EXPECT_EQ(host.messages[1].text, "\r\n項目 '発注' は 0 から 999 の範囲が許されます");
    EXPECT_EQ(mei.field("fHatCD").asInteger(), 40);
    // Clearing the cell stores 0, not null, so an empty supplier and supplier 0 are the same.
    mei.field("fHatCD").setText("");
    EXPECT_EQ(mei.field("fHatCD").asInteger(), 0);
    EXPECT_FALSE(mei.field("fHatCD").isNull());
    // A code the program assigns is not checked again: the bulk supplier setting stores it as it is.
    mei.field("fHatCD").setInteger(41);
    EXPECT_EQ(mei.field("fHatCD").asInteger(), 41);
    EXPECT_EQ(host.messages.size(), 2u);
}

// --- default code ---

TEST_F(LineRulesTest, LinesWithoutCodeGetTheDefaultCodeWithoutTheItemLookup) {
    int lookups = 0;
    // Counts how often the item lookup would run. The rules have to take this handler off while
    // they assign the default code, then put the same one back.
    doc->TblMei.fieldEvents("fHinCD").onValidate = [&lookups](db::Field) { ++lookups; };
    db::Table& mei = edit(7);
    mei.field("fMSu").setText("2");
    EXPECT_TRUE(mei.field("fHinCD").isNull());  // no default code set

    setSettings(5001, 0);
    mei.field("fMSu").setText("2");
    EXPECT_EQ(text("fHinCD"), "5001");
    EXPECT_EQ(mei.field("fHinsyu").asInteger(), 300);  // the category of class 5
    EXPECT_EQ(lookups, 0);
    mei.cancel();

    // A category in the settings goes before that of the class: 150 is taken although class 5 has
    // 300.
    setSettings(5001, 150);
    edit(7).field("fMTan").setText("10");
    EXPECT_EQ(text("fHinCD"), "5001");
    EXPECT_EQ(mei.field("fHinsyu").asInteger(), 150);
    mei.cancel();

    edit(7).field("fMei").setText("新しい名前");
    EXPECT_EQ(text("fHinCD"), "5001");
    mei.cancel();

    // A code of its own stays.
    edit(1).field("fMSu").setText("1");
    EXPECT_EQ(text("fHinCD"), "1010");
    EXPECT_EQ(lookups, 0);
    // The item lookup is attached again.
    mei.field("fHinCD").setString("1011");
    EXPECT_EQ(lookups, 1);
}

// --- link lines ---

TEST_F(LineRulesTest, LinkLineQuantitiesScaleTheTotalsOfTheirItem) {
    db::Table& mei = edit(2);
    // The totals of item 1 are doubled: 700 gives 1400, 400 gives 800, tax 50 gives 100 and
    // payments 30 give 60. On a link line fMKake1 and fTanStr carry tax and payments, not a factor
    // and price words.
    mei.field("fMSu").setText("2");
    EXPECT_EQ(number("fZai"), 1400);
    EXPECT_EQ(number("fZGen"), 800);
    EXPECT_EQ(number("fMKake1"), 100);  // tax
    EXPECT_EQ(number("fTanStr"), 60);   // payments
    mei.field("fGSu").setText("3");
    EXPECT_EQ(number("fZai"), 1400);
    EXPECT_EQ(number("fZGen"), 1200);  // the cost side follows the cost quantity
    // In this mode the cost side ignores the cost quantity of 4 and uses the estimate quantity:
    // 400 * 2 = 800.
    core::CostQtyMode = 2;
    mei.field("fGSu").setText("4");
    EXPECT_EQ(number("fZGen"), 800);
}

// --- display ---

TEST_F(LineRulesTest, CellsShowNumbersWithoutZeros) {
    db::Table& mei = edit(1);
    struct Case {
        const char* field;
        db::Value value;
        const char* shown;
    };
    // Zero and empty both show as nothing. Factors have four fixed decimals, while quantities show
    // just the decimals they have. A price rounds to one decimal and drops the leading zero, so
    // 0.25 reads ".3", but a quantity of 0.125 keeps its zero.
    const Case cases[] = {
        {"fMSu", db::Value("1234.5"), "1,234.5"},
        {"fMSu", db::Value("0"), ""},
        {"fMSu", db::Value(), ""},
        {"fGSu", db::Value("0.125"), "0.125"},
        {"fMTan", db::Value("1234567.5"), "1,234,567.5"},
        {"fMTan", db::Value("0"), ""},
        {"fKin", db::Value("-1000"), "-1,000"},
        {"fTeiTan", db::Value(0.0), ""},
        {"fSouTan", db::Value(1234567.5), "1,234,567.5"},
        {"fSouTan", db::Value(0.25), ".3"},
        {"fSouTan", db::Value(0.0), ""},
        {"fMasTan", db::Value(1500.0), "1,500"},
        {"fMasTan", db::Value(0.0), ""},
        {"fMKake4", db::Value(1.5), "1.5000"},
        {"fMKake4", db::Value(0.0), ""},
        // Stored amounts read as amounts; codes and factors that are 0 (as on a heading line)
        // show nothing.
        {"fGen", db::Value(315000.0), "315,000"},
        {"fGen", db::Value(-1234.0), "-1,234"},
        {"fGen", db::Value(0.0), ""},
        {"fZai", db::Value(1200000.0), "1,200,000"},
        {"fKake", db::Value(0.25), "0.2500"},
        {"fKake", db::Value(0.0), ""},
        {"fHinsyu", db::Value(300), "300"},
        {"fHinsyu", db::Value(0), ""},
        {"fGyoKu", db::Value(0), ""},
    };
    for (const Case& c : cases) {
        // The value is read back at once because the cases share one line in edit state, where a
        // later assignment may change other fields.
        mei.field(c.field).setValue(c.value);
        EXPECT_EQ(shown(c.field), c.shown) << c.field;
    }
    mei.field("fImage").setBlob("JPEG");
    EXPECT_EQ(shown("fImage"), "○");
    mei.cancel();

    edit(3);  // subtotal
    // The whole range is written in the first quantity cell, so the second one stays blank
    // although it holds 4.
    EXPECT_EQ(shown("fMSu"), "1～4行");
    EXPECT_EQ(shown("fGSu"), "");
    mei.cancel();
    edit(2);  // link line
    mei.field("fMasTan").setFloat(1500);
    EXPECT_EQ(shown("fMasTan"), "");
}

TEST_F(LineRulesTest, CompositeColumnsShowOnKindOneLinesOnly) {
    edit(8);
    EXPECT_EQ(rules->FTanCDText(), "7");
    // The formula "A+T*100" is spelled out for the line: A becomes the unit price, and T the
    // factor chosen by fKake1, here number 2.
    EXPECT_EQ(rules->FSikiText(1), "単価+歩2*100");
    EXPECT_EQ(rules->FSikiText(2), "原価+歩2*50");
    doc->TblMei.cancel();
    edit(1).field("fHinsyu").setInteger(200);
    EXPECT_EQ(rules->FTanCDText(), "");
    EXPECT_EQ(rules->FSikiText(1), "");
}

TEST_F(LineRulesTest, DestroyingTheRulesDetachesOnlyTheirOwnEvents) {
    int foreign = 0;
    // Attached after the rules, this handler takes the place of whatever they had on the field.
    // They must recognise that it is not theirs and leave it when they are destroyed.
    doc->TblMei.fieldEvents("fKin").onValidate = [&foreign](db::Field) { ++foreign; };
    rules.reset();
    db::Table& mei = edit(1);
    mei.field("fMSu").setText("1.23456");
    // With the rules gone the text is neither rounded to 1.235 nor followed by a recomputed
    // amount.
    EXPECT_EQ(text("fMSu"), "1.23456");
    EXPECT_TRUE(mei.field("fKin").isNull());
    mei.field("fKin").setString("5");
    EXPECT_EQ(foreign, 1);
}

TEST(LineRulesTexts, FormulaLegendSpellsEachLetterOnce) {
    struct Case {
        const char* formula;
        int kake1;
        const char* legend;
    };
    // The text has to be replaced in a single pass. E turns into "労A", and a second look at that A
    // would wrongly make it the unit price. T takes the number of the chosen factor and stays a
    // plain T when that is 0; lower-case letters are left alone.
    const Case cases[] = {
        {"A*T", 1, "単価*歩1"},
        {"A*T", 5, "単価*歩5"},
        {"B+C*E+F*G+H*I", 0, "原価+歩1*労A+労B*労C+労D*労E"},
        {"V*J*K+L+M-U", 3, "定価*率1*率2+定1+定2-補給率"},
        {"(D+Q+R+S)/2", 0, "(歩2+歩3+歩4+歩5)/2"},
        {"a+T", 0, "a+T"},
        {"", 2, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(estimate::LineRules::FormulaLegend(c.formula, c.kake1), c.legend) << c.formula;
    }
}

// A grid reads the shown number of every line of the item it shows: the work of one, counted in
// the database's steps, stays the same however many lines the item has.
TEST_F(LineRulesTest, LineNumberOfALineTakesTheSameWorkInAnItemOfAnySize) {
    const std::shared_ptr<db::Database> work = session_->database("ZOLTINI6");
    // Adds up the steps of every statement prepared on the connection. The final argument 1 resets
    // each counter as it is read, so a call returns the work done since the previous call.
    const auto stepsSinceLastAsked = [&] {
        long long steps = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(work->handle(), nullptr); s != nullptr;
             s = sqlite3_next_stmt(work->handle(), s)) {
            steps += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 1);
        }
        return steps;
    };
    const auto stepsPerLine = [&](int kouNo, int lines) {
        {
            // The lines are added through a separate table object, which the rules are not
            // attached to, and in one transaction. Filling the item therefore runs no entry rules.
            db::Transaction tx(*work);
            db::Table mei(*session_, "ZOLTINI6", "M8MEISAI.DB");
            mei.open();
            for (int n = 1; n <= lines; ++n) {
                mei.append();
                mei.field("fMisNo").setString(kKey);
                mei.field("fKouNo").setInteger(kouNo);
                mei.field("fGyoNo").setInteger(n);
                mei.field("fHinCD").setString("1010");
                mei.post();
            }
            tx.commit();
        }
        db::Table& mei = doc->TblMei;
        doc->RangeLines(kouNo);
        mei.first();
        // The result is dropped: this call only clears the counters, so that filling and
        // positioning are not charged to the reading below.
        stepsSinceLastAsked();
        int shown = 0;
        for (mei.first(); !mei.eof(); mei.next()) {
            // The numbers must also be right, running from 1 without a gap; otherwise a cheap but
            // wrong answer would pass.
            EXPECT_EQ(mei.field("fGyoNo").displayText(), std::to_string(++shown));
        }
        EXPECT_EQ(shown, lines);
        return static_cast<double>(stepsSinceLastAsked()) / lines;
    };
    // Finding a number by counting the lines before it would cost about twenty times more in the
    // item of 1000 lines than in that of 50. A factor of 2 catches that and still allows for small
    // differences.
    const double small = stepsPerLine(20, 50);
    const double large = stepsPerLine(21, 1000);
    EXPECT_LT(large, 2 * small) << small << " steps a line in an item of 50 lines, " << large
                                << " in one of 1000";
}

TEST(LineRulesTexts, LineNumbersMakeRoomForTheLineBeingInserted) {
    struct Case {
        int number;
        bool hasLines;
        bool inserting;
        bool isNew;
        const char* shown;
    };
    const Case cases[] = {
        {0, false, true, true, "1"}, {5, true, false, false, "5"}, {0, true, true, true, "3"},
        {2, true, true, false, "2"}, {3, true, true, false, "4"},  {7, true, true, false, "8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(estimate::LineRules::GyoNoText(c.number, c.hasLines, c.inserting, c.isNew, 3), c.shown)
            << c.number;
    }
}

}  // namespace
