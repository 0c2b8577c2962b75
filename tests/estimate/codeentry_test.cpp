/*
 * Checks what happens between typing in the code cell of a line and the finished line. The tests
 * set the host's answers and the master rows, type or assign a code, and then read the line fields
 * along with what the host recorded. They start with the rules for typed text, go on to the item
 * lookup with its prices, factors and formulas, and end with the factor switch on an existing
 * line. Most lines are cancelled and not posted, so the cases of a loop do not see each other; a
 * line is posted where a later one has to add it up.
 */
#include "estimate/codeentry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/errors.h"
#include "platform/ui/abort.h"
#include "tests/estimate/codeentry_fixture.h"

namespace {

using estimate_test::CodeEntryTest;
using estimate_test::kKey;
using estimate_test::Values;

// --- typed text ---

TEST_F(CodeEntryTest, TypedNumbersByMode) {
    addItem(1500, "ボルト");
    // Item 3 is linked and item 5 has an existing parent, so their numbers are taken. Item 4 names
    // a parent 1000 that does not exist, so 4 can be used again, and 7 has no row at all.
    addWork("M8KBN.DB", {{"fMisNo", kKey}, {"fKouNo", 3}, {"fFLG", 1}, {"fOKouNo", 0}});
    // Unlinked with its parent gone: free. Unlinked below an existing parent: taken.
    addWork("M8KBN.DB", {{"fMisNo", kKey}, {"fKouNo", 4}, {"fFLG", 0}, {"fOKouNo", 1000}});
    addWork("M8KBN.DB", {{"fMisNo", kKey}, {"fKouNo", 5}, {"fFLG", 0}, {"fOKouNo", 0}});
    struct Case {
        int mode;
        const char* text;
        const char* code;     // the code afterwards; "" none
        const char* message;  // "" none
        int modeAfter;
    };
    // In mode 0 a small number is the number of a sub-item, while 1500 or 91003 is still taken as
    // a code and switches to mode 2. In mode 1 a small number is a class, so 500 and 1000 are out
    // of range. The codes 91002 and 91004 are refused because the header has fZSyori 1 and fPHyo
    // 1.
    const Case cases[] = {
        {0, "1500", "1500", "", 2},
        {0, "1000", "", "\r\n項目番号は 1～999 の範囲で入力してください", 0},
        {0, "0", "", "\r\n項目番号は 1～999 の範囲で入力してください", 0},
        {0, "91003", "91003", "", 2},
        {0, "3", "", "項目番号がすでに使用されています", 0},
        {0, "5", "", "項目番号がすでに使用されています", 0},
        {0, "4", "4", "", 0},
        {0, "7", "7", "", 0},
        {1, "123456", "", "\r\n5桁以内で入力してください", 1},
        {1, "500", "", "\r\n品種分類は1～90の範囲で入力してください", 1},
        {1, "1000", "", "\r\n品種分類は1～90の範囲で入力してください", 1},
        {1, "0", "", "\r\n品名ｺｰﾄﾞ又は品種分類を入力してください", 1},
        {1, "91005", "", "\r\n品名ｺｰﾄﾞは 1001 ～ 90999 の範囲で入力してください", 1},
        {1, "91002", "", "\r\n消費税行は消費税区分で”自動計算しない”を選択した場合のみ、入力できます。", 1},
        {1, "91004", "", "\r\n入金行は表紙の”印刷表題”が請求書の場合のみ、入力できます。", 1},
        {2, "1500", "1500", "", 2},
        {1, "", "", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in mode " + std::to_string(c.mode));
        host_.codeMode = static_cast<std::uint8_t>(c.mode);
        host_.messages.clear();
        host_.column = 4;
        // Starts from 0, which is neither outcome: an accepted entry must write 999 and a refused
        // one the column, 4.
        host_.errCol = 0;
        typeCode(c.text);
        EXPECT_EQ(field("fHinCD").asString(), c.code);
        EXPECT_EQ(host_.codeMode, c.modeAfter);
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(host_.messages.empty());
            EXPECT_EQ(host_.errCol, 999);
        } else {
            ASSERT_EQ(host_.messages.size(), 1u);
            EXPECT_EQ(host_.messages[0], c.message);
            EXPECT_EQ(host_.errCol, 4);
        }
        // Drops the line, so the table is back in Browse state and the next case gets a fresh
        // line.
        mei().cancel();
    }
}

TEST_F(CodeEntryTest, PaymentLineOnlyOnInvoicesWithoutCoverPayments) {
    // fPHyo 2 makes the document an invoice, but fNyuKu 1 says the payment is already on the
    // cover, so a payment line as well would count it twice.
    setHeader({{"fPHyo", "2"}, {"fNyuKu", 1}});
    typeCode("91004");
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_NE(host_.messages[0].find("入金額が入力されています。"), std::string::npos);
    EXPECT_EQ(field("fHinCD").asString(), "");

    setHeader({{"fNyuKu", 0}});
    // The refused line is still being inserted, so this types into the same line. Only the header
    // has changed in between.
    typeCode("91004");
    EXPECT_EQ(field("fHinCD").asString(), "91004");
    EXPECT_EQ(field("fGyoKu").asInteger(), 11);
    EXPECT_EQ(field("fMei").asString(), "当月入金額");
}

TEST_F(CodeEntryTest, ClassNumberShowsTheClassAndKeepsTheCell) {
    host_.column = 3;
    // 5 is a class and not an item, so it opens the guide at that class and leaves the cell empty.
    // The column is kept in guideCol so that the guide's choice can be matched to the cell it was
    // opened from.
    typeCode("5");
    EXPECT_EQ(field("fHinCD").asString(), "");
    EXPECT_EQ(host_.guideCodes, std::vector<int>{5});
    EXPECT_EQ(host_.codeMode, 2);
    EXPECT_EQ(host_.guideCol, 3);
    EXPECT_EQ(host_.guides, std::vector<int>{27});
}

TEST_F(CodeEntryTest, ItemCodeOfAMissingClassAborts) {
    host_.errCol = 999;
    // 7001 belongs to class 7, as 7001 ÷ 1000 gives 7, and that class has no row. The exception
    // stops the assignment, so the cell stays empty, and errCol keeps its 999 because the abort
    // does the refusing.
    EXPECT_THROW(typeCode("7001"), ui::Abort);
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0], "このコードが属する分類 '7' がありません。分類 '7' を先に登録してください");
    EXPECT_EQ(host_.errCol, 999);
    EXPECT_EQ(field("fHinCD").asString(), "");
}

TEST_F(CodeEntryTest, AnExistingItemIsShownInTheGuide) {
    addItem(1010, "鋼材");
    typeCode("1010");
    // The line is still open, so this replaces 1010. The guide list keeps its single entry because
    // a code without an item is accepted but not shown.
    typeCode("1020");  // class 1 exists, the item does not
    EXPECT_EQ(host_.guideCodes, std::vector<int>{1010});
    EXPECT_EQ(field("fHinCD").asString(), "1020");
}

TEST_F(CodeEntryTest, SearchTakesASingleHitWithTheSameItemNumber) {
    addItem(1010, "鋼材");
    struct Case {
        int count;
        const char* hinban;
        const char* code;
    };
    // One hit is taken only if its item number equals the typed text without regard to case: ab-1
    // matches AB-1, AB-12 does not. Two hits are refused even when the number is the same.
    for (const Case c :
         {Case{1, "ab-1", "1010"}, Case{1, "AB-12", ""}, Case{2, "AB-1", ""}, Case{0, "", ""}}) {
        SCOPED_TRACE(c.hinban);
        host_.searchResult = {c.count, c.hinban, 1010};
        host_.guideCodes.clear();
        host_.guideCol = 0;
        host_.codeMode = 1;
        host_.column = 2;
        typeCode("AB-1");
        EXPECT_EQ(host_.searches.back(), "AB-1");
        // The mode becomes 2 after a search with or without a hit, so it says nothing about
        // whether a code was found. The code field does.
        EXPECT_EQ(host_.codeMode, 2);
        EXPECT_EQ(field("fHinCD").asString(), c.code);
        if (std::string(c.code).empty()) {
            // Without a usable hit the column is remembered for the guide, and no code is sent to
            // it.
            EXPECT_EQ(host_.guideCol, 2);
            EXPECT_TRUE(host_.guideCodes.empty());
        } else {
            EXPECT_EQ(field("fMei").asString(), "鋼材");
            EXPECT_EQ(host_.guideCodes, std::vector<int>{1010});
        }
        mei().cancel();
    }
}

// --- the item lookup ---

TEST_F(CodeEntryTest, UnitPriceByPriceKindAndRate) {
    addItem(1010, "鋼材");
    addItem(1011, "無償品", {{"fTanka", 0.0}, {"fGenka", 0.0}, {"fTeika", 0.0}});
    struct Case {
        const char* tanKu;
        int rate;
        int code;
        double price;
    };
    // Kinds 1, 2 and 3 start from fTanka, fGenka and fTeika, and the rate is applied after that:
    // 600 × 80 % = 480 and 1,200 × 55 % = 660. Kind 9 is unknown and gives 0, as does a rate of 0.
    for (const Case c : {Case{"1", 100, 1010, 1000}, Case{"2", 100, 1010, 600}, Case{"2", 80, 1010, 480},
                         Case{"3", 55, 1010, 660}, Case{"9", 100, 1010, 0}, Case{"1", 0, 1010, 0},
                         Case{"1", 150, 1011, 0}}) {
        SCOPED_TRACE(std::string(c.tanKu) + " " + std::to_string(c.rate));
        setHeader({{"fTanKu", c.tanKu}, {"fTRitsu", c.rate}});
        newLine(1);
        // The quantity is set before the code, so the amounts are computed by the price writes of
        // the lookup itself and not by a later change of quantity.
        field("fMSu").setString("2");
        typeCode(std::to_string(c.code));
        EXPECT_DOUBLE_EQ(number("fMTan"), c.price);
        // The master price is kept as it stands, without price kind or rate, so 480 in fMTan still
        // goes with 1,000 in fMasTan.
        EXPECT_DOUBLE_EQ(number("fMasTan"), c.code == 1010 ? 1000 : 0);
        EXPECT_DOUBLE_EQ(number("fSouTan"), c.price * 1.1);
        // The amounts follow the prices the lookup wrote, tax-included price first.
        EXPECT_DOUBLE_EQ(number("fKin"), c.price * 2);
        EXPECT_DOUBLE_EQ(number("fSouKin"), c.price * 2.2);
        mei().cancel();
    }
}

TEST_F(CodeEntryTest, ItemFillsTheLineWithCategoryDefaults) {
    // fRi1 is left out and fRi2 given, so one rate must come from the category and the other from
    // the item: 15 and 7.
    addItem(1010, "鋼材",
            {{"fRi2", 7},
             {"fKake2", 0.25},
             {"fURL", "http://example.invalid/a"},
             {"fImage", "JPEG"},
             {"fTiiki", "関東"}});
    // The tested value 3 comes from the settings row and not from the item or its category.
    setSettings({{"fHikCD", 3}});
    typeCode("1010");
    EXPECT_EQ(field("fMei").asString(), "鋼材");
    EXPECT_EQ(field("fTani").asString(), "個");
    EXPECT_EQ(field("fHinban").asString(), "HB-1010");
    EXPECT_EQ(field("fHinsyu").asInteger(), 100);  // from the class
    EXPECT_EQ(field("fHikCD").asInteger(), 3);
    EXPECT_DOUBLE_EQ(number("fMGen"), 600);
    EXPECT_DOUBLE_EQ(number("fMasGen"), 600);
    EXPECT_DOUBLE_EQ(number("fTeiTan"), 1200);
    // The category fills only the rates the item leaves at 0.
    EXPECT_EQ(field("fRitsu1").asInteger(), 15);
    EXPECT_EQ(field("fRitsu2").asInteger(), 7);
    EXPECT_DOUBLE_EQ(number("fHokyu"), 1.5);
    // The item has just one factor, the second, so kind 2 is taken without a question. fKaMei0
    // then holds the name of that kind, and fKaMei3 the name of the third.
    EXPECT_EQ(field("fKake1").asInteger(), 2);
    EXPECT_DOUBLE_EQ(number("fKake"), 0.25);
    EXPECT_EQ(field("fKaMei0").asString(), "歩掛B");
    EXPECT_EQ(field("fKaMei3").asString(), "歩掛C");
    EXPECT_EQ(field("fURL").asString(), "http://example.invalid/a");
    EXPECT_EQ(field("fImage").asBlob(), "JPEG");
    EXPECT_EQ(field("fTiiki").asString(), "関東");
    EXPECT_EQ(field("fGyoKu").asInteger(), 0);
    EXPECT_EQ(host_.codeMode, 2);
}

// Covers how a factor kind is picked: a fixed default kind from 1 to 4 wins, a single factor is
// taken silently, and several lead to a question.
TEST_F(CodeEntryTest, FactorKindOfTheItem) {
    struct Case {
        const char* name;
        Values factors;
        int kakeKu;
        std::optional<estimate::FactorChoice> choice;
        bool asked;
        int kind;
        double kake;
    };
    // A cancelled question falls back to the first factor the item has, here 0.5 of kind 1. Fixed
    // kind 4 is kept although the item has no factor there, and the value in the line stays 9.5. A
    // fixed kind of 9 is ignored, as if none were set.
    const Case cases[] = {
        {"none", {}, 0, std::nullopt, false, 1, 9.5},
        {"one", {{"fKake3", 0.7}}, 0, std::nullopt, false, 3, 0.7},
        {"two chosen",
         {{"fKake1", 0.5}, {"fKake2", 0.8}},
         0,
         estimate::FactorChoice{2, 0.8, "歩掛B"},
         true,
         2,
         0.8},
        {"two cancelled", {{"fKake1", 0.5}, {"fKake2", 0.8}}, 0, std::nullopt, true, 1, 0.5},
        {"fixed kind empty in the master", {{"fKake1", 0.5}}, 4, std::nullopt, false, 4, 9.5},
        {"fixed kind out of range", {{"fKake1", 0.5}}, 9, std::nullopt, false, 1, 0.5},
    };
    int code = 1100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case adds an item under a new code, so the factors of an earlier case cannot be
        // looked up by mistake.
        addItem(++code, "品", c.factors);
        host_.kakeKuValue = c.kakeKu;
        host_.factorChoice = c.choice;
        host_.factorRows.clear();
        newLine(1);
        // 9.5 belongs to no item. If it is still there afterwards, the lookup did not write the
        // factor.
        field("fKake").setFloat(9.5);
        typeCode(std::to_string(code));
        EXPECT_EQ(host_.factorRows.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(field("fKake1").asInteger(), c.kind);
        EXPECT_DOUBLE_EQ(number("fKake"), c.kake);
        mei().cancel();
    }
}

TEST_F(CodeEntryTest, UnknownItemKeepsNameAndUnitWithZeroPrices) {
    addItem(1010, "鋼材");
    host_.kakeKuValue = 3;
    typeCode("1010");
    field("fMSu").setString("1");
    // The line already holds the name, unit and prices of 1010. An unknown code keeps the texts
    // for the user to edit but must not keep the prices, or the old amount would stand under a new
    // code. The category 9900 comes from class 5.
    field("fHinCD").setString("5099");  // class 5 exists, the item does not
    EXPECT_EQ(field("fMei").asString(), "鋼材");
    EXPECT_EQ(field("fTani").asString(), "個");
    EXPECT_EQ(field("fHinsyu").asInteger(), 9900);
    for (const char* name : {"fMTan", "fMasTan", "fMGen", "fMasGen", "fSouTan", "fTeiTan", "fKin", "fSouKin",
                             "fTeiKin", "fGen", "fRitsu1", "fRitsu2"}) {
        EXPECT_DOUBLE_EQ(number(name), 0) << name;
    }
    // The default kind applies even though no item was found to give a factor.
    EXPECT_EQ(field("fKake1").asInteger(), 3);
}

TEST_F(CodeEntryTest, LumpSumUnitSetsBothQuantities) {
    addItem(1010, "諸経費", {{"fTani", "式"}});
    // Setting 2 fills both quantities with 1 for the unit 式. Setting 1 leaves them blank for the
    // same unit.
    for (auto [mode, quantity] : {std::pair{2, "1"}, std::pair{1, ""}}) {
        SCOPED_TRACE(mode);
        setSettings({{"fTaniMd", std::to_string(mode)}});
        typeCode("1010");
        EXPECT_EQ(field("fMSu").asString(), quantity);
        EXPECT_EQ(field("fGSu").asString(), quantity);
        mei().cancel();
    }
}

TEST_F(CodeEntryTest, FormulaLineTakesItsFormula) {
    addItem(1010, "鋼材");
    addItem(1090, "雑材");
    // The row is keyed by category and code, 100 and 1090, so typing 1090 finds a formula where
    // 1010 finds none.
    addMaster("M6KIS.DB", {{"fCD1", 100},
                           {"fCD2", 1090},
                           {"fSiki1", "K*0.1"},
                           {"fSiki2", "L*0.1"},
                           {"fSyuTai", 2},
                           {"fHSyuS", 1},
                           {"fHSyuE", 9899},
                           {"fKeiKu", 3}});
    typeCode("1010");
    field("fMSu").setString("3");
    field("fGSu").setString("3");
    mei().post();
    typeCode("1090", 2);
    EXPECT_EQ(field("fGyoKu").asInteger(), 3);
    EXPECT_DOUBLE_EQ(number("fMTan"), 300);  // 10 % of 3 000
    EXPECT_DOUBLE_EQ(number("fMGen"), 180);
}

TEST_F(CodeEntryTest, CompositePriceInTheCompositeView) {
    // Category 200 names formula row 7, which is how an item with that category becomes a
    // composite line.
    addMaster("M7HINCD.DB", {{"fCD", 200}, {"fMei", "複合"}, {"fFTanCD", 7}});
    addMaster("M6FUK.DB", {{"fCD", 7}, {"fSiki1", "A+T*100"}, {"fSiki2", "B+T*50"}});
    addItem(1010, "複合品", {{"fHinsyu", 200}, {"fKake1", 2.0}, {"fKake3", 4.0}});
    host_.factorChoice = estimate::FactorChoice{1, 2.0, "歩掛A"};  // the item's own question
    struct Case {
        bool view;
        int kakeKu;
        std::optional<int> chosen;  // the formula's factor question
        bool asked;
        int kind;
        double price;
        double cost;
    };
    // A kind the item's factors gave (chosen: 1) is the formula's T; a fixed default kind leaves the
    // formula to ask, and a cancelled question keeps the master prices.
    for (const Case c :
         {Case{false, 0, std::nullopt, false, 1, 1000, 600}, Case{true, 0, 3, false, 1, 1200, 700},
          Case{true, 2, 3, true, 3, 1400, 800}, Case{true, 2, std::nullopt, true, 2, 1000, 600}}) {
        SCOPED_TRACE(std::to_string(c.view) + " " + std::to_string(c.kakeKu));
        host_.composite = c.view;
        host_.kakeKuValue = c.kakeKu;
        host_.formulaFactor = c.chosen;
        // The question list is cleared for each case because the check below compares it as a
        // whole and would otherwise see the questions of earlier cases.
        host_.formulaQuestions.clear();
        typeCode("1010");
        EXPECT_EQ(field("fGyoKu").asInteger(), c.view ? 1 : 0);
        EXPECT_EQ(field("fKake1").asInteger(), c.kind);
        EXPECT_DOUBLE_EQ(number("fMTan"), c.price);
        // The tax-included price has to follow the formula price, not the master price: 1,200
        // gives 1,320.
        EXPECT_DOUBLE_EQ(number("fSouTan"), c.price * 1.1);
        EXPECT_DOUBLE_EQ(number("fMGen"), c.cost);
        EXPECT_EQ(host_.formulaQuestions,
                  c.asked ? std::vector<std::string>{"式：A+T*100"} : std::vector<std::string>{});
        mei().cancel();
    }
}

TEST_F(CodeEntryTest, CostFormulaWithTheFactorOfAPriceFormulaWithout) {
    addMaster("M7HINCD.DB", {{"fCD", 200}, {"fMei", "複合"}, {"fFTanCD", 7}});
    addMaster("M6FUK.DB", {{"fCD", 7}, {"fSiki1", "A*2"}, {"fSiki2", "B+T*10"}});
    // The price formula has no T, so the factor must still be worked out for the cost formula
    // alone: 600 + 3 × 10 = 630. The price is 1,000 × 2 = 2,000.
    addItem(1010, "複合品", {{"fHinsyu", 200}, {"fKake2", 3.0}});
    host_.composite = true;
    typeCode("1010");
    EXPECT_DOUBLE_EQ(number("fMTan"), 2000);
    EXPECT_DOUBLE_EQ(number("fMGen"), 630);
}

TEST_F(CodeEntryTest, LinkLineCarriesTheSubItemTotals) {
    // Each total has a value of its own, so a field filled from the wrong total would show. The
    // parent 1000 does not exist, which leaves number 1 free to be linked.
    addWork("M8KBN.DB", {{"fMisNo", kKey},
                         {"fKouNo", 1},
                         {"fFLG", 0},
                         {"fOKouNo", 1000},
                         {"fTKin", 5000.0},
                         {"fTGen", 3000.0},
                         {"fTSouKin", 5500.0},
                         {"fTZai", 4000.0},
                         {"fTZGen", 2500.0},
                         {"fTKake1", 1.5},
                         {"fTKake2", 1.25},
                         {"fTZei", 500.0},
                         {"fTNyukin", 200.0},
                         {"fTKakeF1", 2.5},
                         {"fTKakeF2", 2.0},
                         {"fTTeiKin", 6000.0}});
    // In mode 0 the typed 1 is a sub-item number. In mode 1 it would be taken for a class.
    host_.codeMode = 0;
    newLine(1);
    field("fHinban").setString("old");
    field("fGyoKu").setInteger(5);
    field("fMSu").setString("1");
    field("fGSu").setString("4");
    field("fMei").setString("電気工事");
    field("fBikou").setString("備考");
    typeCode("1");
    EXPECT_EQ(field("fGyoKu").asInteger(), 0);
    EXPECT_EQ(field("fHinban").asString(), "");
    EXPECT_EQ(field("fMei").asString(), "電気工事");
    EXPECT_EQ(field("fBikou").asString(), "備考");
    EXPECT_EQ(field("fMSu").asString(), "1");
    EXPECT_EQ(field("fGSu").asString(), "1");
    EXPECT_EQ(field("fTani").asString(), "式");
    EXPECT_DOUBLE_EQ(number("fMTan"), 5000);
    EXPECT_DOUBLE_EQ(number("fKin"), 5000);
    EXPECT_DOUBLE_EQ(number("fMGen"), 3000);
    EXPECT_DOUBLE_EQ(number("fSouTan"), 5500);
    EXPECT_DOUBLE_EQ(number("fZai"), 4000);
    EXPECT_DOUBLE_EQ(number("fZGen"), 2500);
    // The last totals go into fields with unrelated names: fTZei ends up in fMKake1 and fTNyukin
    // in fTanStr. A change to these columns has to keep the pairs together.
    EXPECT_DOUBLE_EQ(number("fMKake1"), 500);
    EXPECT_DOUBLE_EQ(number("fTanStr"), 200);
    EXPECT_DOUBLE_EQ(number("fTeiTan"), 6000);
    EXPECT_EQ(host_.codeMode, 0);

    // A sub-item without a row yet: quantity 1, "式" and nothing else.
    mei().cancel();
    // The number has no row to copy totals from. The prices stay null and are not set to 0, which
    // is why both checks on fMTan hold: number() reads a null as 0.
    typeCode("2");
    EXPECT_EQ(field("fHinCD").asString(), "2");
    EXPECT_EQ(field("fTani").asString(), "式");
    EXPECT_DOUBLE_EQ(number("fMTan"), 0);
    EXPECT_TRUE(field("fMTan").isNull());
}

TEST_F(CodeEntryTest, SubtotalAndTaxLinesCoverTheLinesAbove) {
    addItem(1010, "鋼材");
    // Tax lines are accepted only with fZSyori 2, so the header must be changed before 91002 is
    // typed.
    setHeader({{"fZSyori", "2"}});
    for (int line = 1; line <= 2; ++line) {
        typeCode("1010", line);
        field("fMSu").setString("1");
        // Both lines must be stored, as the subtotal and the tax below are taken from the lines
        // above them.
        mei().post();
    }
    host_.sumStrValue = "";
    typeCode("91001", 3);
    EXPECT_EQ(field("fGyoKu").asInteger(), 5);
    EXPECT_EQ(field("fMei").asString(), "小      計");
    EXPECT_EQ(field("fMSu").asString(), "1");
    EXPECT_EQ(field("fGSu").asString(), "2");
    EXPECT_DOUBLE_EQ(number("fKin"), 2000);
    mei().cancel();

    typeCode("91002", 3);
    EXPECT_EQ(field("fGyoKu").asInteger(), 4);
    EXPECT_EQ(field("fMei").asString(), "消 費 税");
    // The tax line keeps its base in fMasTan and takes 10 % of it as its amount: 2,000 gives 200.
    EXPECT_DOUBLE_EQ(number("fMasTan"), 2000);
    EXPECT_DOUBLE_EQ(number("fKin"), 200);
    mei().cancel();

    // On line 1 the range never ends before line 1.
    host_.sumStrValue = "計";
    typeCode("91001", 1);
    EXPECT_EQ(field("fMei").asString(), "計");
    EXPECT_EQ(field("fGSu").asString(), "1");
}

TEST_F(CodeEntryTest, SpecialCodeEmptiesTheLine) {
    addItem(1010, "鋼材");
    typeCode("1010");
    field("fMSu").setString("2");
    // Assigned over a filled item line, the code must clear what the item left behind. The texts,
    // quantity and prices become null and the category 0, so nothing of 1010 is counted in the
    // totals.
    field("fHinCD").setString("91003");
    EXPECT_EQ(field("fGyoKu").asInteger(), 6);
    EXPECT_EQ(field("fHinsyu").asInteger(), 0);
    for (const char* name : {"fHinban", "fMei", "fMSu", "fMTan", "fTani", "fTeiTan", "fURL"}) {
        EXPECT_TRUE(field(name).isNull()) << name;
    }
    EXPECT_DOUBLE_EQ(number("fKin"), 0);
    // A heading line typed over it, then an item code: the range fields of a former special line go.
    field("fHinCD").setString("91000");
    EXPECT_EQ(field("fGyoKu").asInteger(), 8);
}

TEST_F(CodeEntryTest, ACodeThatIsNoNumberIsRefused) {
    newLine(1);
    // Typed text that is no number goes to the search, but an assigned code has to be numeric. The
    // error leaves the field null, with no partial value.
    EXPECT_THROW(field("fHinCD").setString("12A"), db::Error);
    EXPECT_TRUE(field("fHinCD").isNull());
}

// --- labour factors ---

TEST_F(CodeEntryTest, ChooseFactor) {
    addItem(1010, "鋼材", {{"fKake1", 0.5}, {"fKake2", 0.75}});
    struct Case {
        std::optional<estimate::FactorChoice> choice;
        int kind;
        double kake;
        const char* name;
        int defaultKind;
    };
    // The fourth value of a choice asks to keep the kind as the default, so the host is told 1 in
    // the second case and nothing in the others. A kind without a value returns 0 and clears the
    // factor but still takes the name. A cancelled choice also returns 0 and changes nothing.
    const Case cases[] = {
        {estimate::FactorChoice{2, 0.75, "歩掛B", false}, 2, 0.75, "歩掛B", -1},
        {estimate::FactorChoice{1, 0.5, "歩掛A", true}, 1, 0.5, "歩掛A", 1},
        {estimate::FactorChoice{4, std::nullopt, "歩掛D", false}, 0, 0, "歩掛D", -1},
        {std::nullopt, 0, 9.25, "前", -1},
    };
    for (const Case& c : cases) {
        // The fixed kind keeps the lookup from asking while 1010 is typed, so the answer left over
        // from the previous case is not used there.
        host_.kakeKuValue = 1;
        host_.defaultKakeKu = -1;
        typeCode("1010");
        // Factor, kind and name get values that the choices do not produce, so a cancelled
        // question can be seen to have left them alone.
        field("fKake").setFloat(9.25);
        field("fKake1").setInteger(3);
        field("fKaMei0").setString("前");
        host_.factorChoice = c.choice;
        EXPECT_EQ(entry_->ChooseFactor(), c.kind);
        ASSERT_FALSE(host_.factorRows.empty());
        // Index 1 is kind 2: the offered rows count from 0, the kinds from 1.
        EXPECT_EQ(host_.factorRows.back().factorNames[1], "歩掛B");
        ASSERT_TRUE(host_.factorRows.back().factorValues[1].has_value());
        EXPECT_DOUBLE_EQ(*host_.factorRows.back().factorValues[1], 0.75);
        EXPECT_EQ(field("fKake1").asInteger(), c.choice ? c.kind : 3);
        EXPECT_DOUBLE_EQ(number("fKake"), c.kake);
        EXPECT_EQ(field("fKaMei0").asString(), c.name);
        EXPECT_EQ(host_.defaultKakeKu, c.defaultKind);
        mei().cancel();
    }
}

// 歩掛切換 on a line whose item has no labour factor says so and leaves the line as it was; with
// factors the choice is offered.
TEST_F(CodeEntryTest, FactorSwitchWithoutFactorsSaysWhy) {
    addItem(1011, "配管工");
    addItem(1012, "冷媒工", {{"fKake1", 0.5}});
    typeCode("1011");
    mei().post();
    // Both records are cleared after typing, so what they hold next can only come from the click.
    host_.factorRows.clear();
    host_.messages.clear();
    entry_->MnKakeClick();
    EXPECT_EQ(host_.messages, std::vector<std::string>{"この行の品名には歩掛が登録されていません。"});
    EXPECT_TRUE(host_.factorRows.empty());
    // The refusal comes before the line is put into edit state, so there is nothing to cancel.
    EXPECT_EQ(mei().state(), db::TableState::Browse);

    host_.messages.clear();
    typeCode("1012", 2);
    mei().post();
    host_.factorRows.clear();
    entry_->MnKakeClick();
    EXPECT_TRUE(host_.messages.empty());
    // The item has a single factor. Typing its code takes it silently, but the switch still offers
    // the choice.
    EXPECT_EQ(host_.factorRows.size(), 1u);
    mei().cancel();
}

TEST_F(CodeEntryTest, FactorSwitchRecomputesACompositeLineInBulkEditMode) {
    addMaster("M7HINCD.DB", {{"fCD", 200}, {"fMei", "複合"}, {"fFTanCD", 7}});
    addMaster("M6FUK.DB", {{"fCD", 7}, {"fSiki1", "A+T*100"}, {"fSiki2", "B"}});
    addItem(1010, "複合品", {{"fHinsyu", 200}, {"fKake1", 2.0}, {"fKake3", 4.0}});
    host_.composite = true;
    // Answers the formula's question with kind 1 if it is asked, so the starting price is 1,000 +
    // 2 × 100 = 1,200.
    host_.formulaFactor = 1;
    typeCode("1010");
    field("fMSu").setString("1");
    mei().post();
    EXPECT_DOUBLE_EQ(number("fMTan"), 1200);

    // The switch to kind 3 changes the factor in both passes, but only with compositeEdit set is
    // the formula run again: 1,000 + 4 × 100 = 1,400. Otherwise the price stays at 1,200.
    for (auto [bulkEdit, price] : {std::pair{false, 1200.0}, std::pair{true, 1400.0}}) {
        SCOPED_TRACE(bulkEdit);
        host_.compositeEdit = bulkEdit;
        host_.factorChoice = estimate::FactorChoice{3, 4.0, "歩掛C"};
        entry_->MnKakeClick();
        // The click leaves the line open for editing without posting it. The cancel below
        // therefore brings back the stored line, and the second pass starts from kind 1 and 1,200
        // again.
        EXPECT_EQ(mei().state(), db::TableState::Edit);
        EXPECT_EQ(field("fKake1").asInteger(), 3);
        EXPECT_DOUBLE_EQ(number("fMTan"), price);
        EXPECT_DOUBLE_EQ(number("fKin"), price);
        mei().cancel();
    }
}

}  // namespace
