// The rules behind the line dialogs: item registration, the property dialog's legend and
// write-back, the detail-line CSV import and the invoice amounts.
#include <optional>
#include <string>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "estimate/invoice.h"
#include "estimate/itemregistration.h"
#include "estimate/lineimport.h"
#include "estimate/lineproperties.h"
#include "platform/db/database.h"
#include "platform/text/cp932.h"
#include "platform/text/datetime.h"
#include "tests/support/estimaterows.h"

namespace {

using estimate_test::Values;
namespace fs = std::filesystem;

using estimate_test::kKey;

// The three-level estimate, an item master with classes 1, 2 and 90, and the line table of item 1
// as the window holds it.
class LineDialogsTest : public estimate_test::WorkFolderTest {
protected:
    // The table members are constructed before this body runs, so they only name the ZOLTHIN6
    // alias and are opened once the alias and its tables exist. The folder comes first, then the
    // alias, then the tables, then the rows, as each step uses the one before. item_ stays closed
    // here and is opened by itemRow or by the test itself.
    LineDialogsTest() {
        fs::create_directories(root_ / "items");
        session_->addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
        core::CreateMissingTables(*session_->database("ZOLTHIN6"), core::itemMasterTableDefs());
        addThreeLevelEstimate(kKey);
        // Class numbers are the thousands of the item codes: 1001 belongs to class 1, 2005 to
        // class 2 and 90999 to class 90. Class 5 is left out so that code 5001 has no class to go
        // into.
        for (int c : {1, 2, 90}) {
            addRow("ZOLTHIN6", "M7HIMST.DB", {{"fCD", c}, {"fMei", "分類"}});
        }
        lines_.open();
        showItem(1);
        classes_.open();
    }

    // Equal lower and upper bounds limit lines_ to one item of the estimate, so a test can locate
    // a row by its line number alone without landing in another item.
    void showItem(int item) {
        lines_.setRange({db::Value(kKey), db::Value(item)}, {db::Value(kKey), db::Value(item)});
    }
    core::ItemMasterTables items() { return {*session_, "ZOLTHIN6"}; }
    // Reopens the table so that the row is read after the tested function has written it through
    // its own tables. The result is the shared item_, so a reference kept from an earlier call
    // moves to the new row with the next one. The check is an EXPECT because an ASSERT cannot be
    // used in a function that returns a value.
    db::Table& itemRow(int code) {
        item_.close();
        item_.open();
        EXPECT_TRUE(item_.findKey({db::Value(code)})) << code;
        return item_;
    }

    db::Table lines_{*session_, "ZOLTINI6", "M8MEISAI.DB"};
    db::Table classes_{*session_, "ZOLTHIN6", "M7HIMST.DB"};
    db::Table item_{*session_, "ZOLTHIN6", "M8HINMEI.DB"};
};

// --- item registration ---

TEST_F(LineDialogsTest, RegistrationChecksRunInTheirOrder) {
    // Item 1: line 1 links item 2, line 2 is item 1001; a special line is added as line 3.
    addLine(kKey, 1, 3, "91001", "小計", 5, "0", "0");
    lines_.refresh();
    using B = estimate::RegistrationBox;
    const std::string range = "\r\n行番号は 1 から 3 までの値が許されます";
    const std::string code = "\r\n品ｺｰﾄﾞは 1001 から 90999 までの値が許されます";
    const std::string notItem(estimate::kNotAnItemLine);
    struct Case {
        const char* line;
        const char* code;
        std::optional<std::string> text;
        // Compared only when a refusal is expected; in the two accepted cases the value is a
        // filler.
        B box;
    };
    const Case cases[] = {
        {"0", "1001", range, B::Line},
        {"4", "1001", range, B::Line},
        {"2", "1000", code, B::Code},
        {"2", "91000", code, B::Code},
        {"2", "1001", std::nullopt, B::Line},
        {"2", "90999", std::nullopt, B::Line},
        // A missing class is reported before the line is looked at.
        {"1", "5001", "このコードが属する分類 '5' がありません。分類 '5' を先に登録してください", B::Code},
        {"1", "1001", notItem, B::Line},
        {"3", "1001", notItem, B::Line},
        {"", "1001", "\r\n'' は整数ではありません", B::Line},
    };
    for (const Case& c : cases) {
        const auto refusal = estimate::CheckItemRegistration(c.line, c.code, lines_, classes_);
        ASSERT_EQ(refusal.has_value(), c.text.has_value()) << c.line << " " << c.code;
        if (refusal) {
            EXPECT_EQ(refusal->text, *c.text) << c.line << " " << c.code;
            EXPECT_EQ(refusal->box, c.box) << c.line << " " << c.code;
        } else {
            // RegisterLineAsItem takes no line number and works on the current row of lines_, so
            // an accepted check has to leave the table on the line that was entered.
            EXPECT_EQ(lines_.field("fGyoNo").asInteger(), 2) << "the line checked becomes current";
        }
    }
}

TEST_F(LineDialogsTest, RegistrationWritesTheFieldMapWithPicture) {
    ASSERT_TRUE(lines_.locate("fGyoNo", db::Value(2)));
    lines_.edit();
    // The values all differ, so a value copied to the wrong item field shows up. fKake1 is 2 and
    // selects the second factor: fKake 0.25 takes the place of fMKake2's 0.2 in the item, while
    // factors 1 and 3 keep 0.1 and 0.3.
    for (const auto& [name, value] : Values{{"fMTan", "1200"},
                                            {"fMGen", "800.5"},
                                            {"fTeiTan", 1500.0},
                                            {"fTani", "m"},
                                            {"fHinsyu", 120},
                                            {"fHinban", "P-20"},
                                            {"fMKake1", 0.1},
                                            {"fMKake2", 0.2},
                                            {"fMKake3", 0.3},
                                            {"fKake1", 2},
                                            {"fKake", 0.25},
                                            {"fURL", "http://x"},
                                            {"fHokyu", 1.05},
                                            {"fRitsu1", 80},
                                            {"fRitsu2", 90},
                                            {"fExpCD1", "E1"},
                                            {"fExpCD2", "E2"},
                                            {"fTiiki", "東京"}}) {
        lines_.field(name).setValue(value);
    }
    lines_.field("fMKake4").clear();
    // The length of 12 is needed because the bytes contain a zero; without it the string would end
    // after the first 6 bytes and the test would not show that the picture is copied whole.
    lines_.field("fImage").setBlob(std::string("\xff\xd8jpeg\0bytes", 12));
    lines_.post();
    ASSERT_TRUE(estimate::RegisterLineAsItem(lines_, items(), 2005, [] { return true; }));

    db::Table& item = itemRow(2005);
    EXPECT_EQ(item.field("fMei").asString(), "配管");
    EXPECT_EQ(item.field("fTani").asString(), "m");
    EXPECT_DOUBLE_EQ(item.field("fTanka").asFloat(), 1200);
    EXPECT_DOUBLE_EQ(item.field("fGenka").asFloat(), 800.5);
    EXPECT_DOUBLE_EQ(item.field("fTeika").asFloat(), 1500);
    EXPECT_DOUBLE_EQ(item.field("fKake1").asFloat(), 0.1);
    EXPECT_DOUBLE_EQ(item.field("fKake2").asFloat(), 0.25)
        << "the line's factor over its kind's master factor";
    EXPECT_DOUBLE_EQ(item.field("fKake3").asFloat(), 0.3);
    EXPECT_FALSE(item.field("fKake4").isNull()) << "a blank number becomes 0";
    EXPECT_EQ(item.field("fHinsyu").asInteger(), 120);
    EXPECT_EQ(item.field("fHinban").asString(), "P-20");
    EXPECT_EQ(item.field("fURL").asString(), "http://x");
    EXPECT_EQ(item.field("fImage").asBlob(), std::string("\xff\xd8jpeg\0bytes", 12));
    EXPECT_DOUBLE_EQ(item.field("fHokyu").asFloat(), 1.05);
    EXPECT_EQ(item.field("fRi1").asInteger(), 80);
    EXPECT_EQ(item.field("fRi2").asInteger(), 90);
    EXPECT_EQ(item.field("fExpCD1").asString(), "E1");
    EXPECT_EQ(item.field("fExpCD2").asString(), "E2");
    EXPECT_EQ(item.field("fTiiki").asString(), "東京");
    EXPECT_TRUE(item.field("fColor").isNull());
}

TEST_F(LineDialogsTest, RegistrationOverExistingItemAsksAndCancelChangesNothing) {
    addRow("ZOLTHIN6", "M8HINMEI.DB", {{"fCD", 1005}, {"fMei", "既存"}, {"fTanka", 10.0}, {"fColor", 255}});
    ASSERT_TRUE(lines_.locate("fGyoNo", db::Value(2)));
    int asked = 0;
    // The callback is the question whether to overwrite. It must be asked once, and a false answer
    // has to leave both the name and the colour of item 1005 as they were.
    EXPECT_FALSE(estimate::RegisterLineAsItem(lines_, items(), 1005, [&] {
        ++asked;
        return false;
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(itemRow(1005).field("fMei").asString(), "既存");
    EXPECT_EQ(itemRow(1005).field("fColor").asInteger(), 255);

    EXPECT_TRUE(estimate::RegisterLineAsItem(lines_, items(), 1005, [] { return true; }));
    EXPECT_EQ(itemRow(1005).field("fMei").asString(), "配管");
    EXPECT_DOUBLE_EQ(itemRow(1005).field("fTanka").asFloat(), 20000);
}

TEST_F(LineDialogsTest, RegistrationOfAPriceThatIsNoNumberFailsWithoutWriting) {
    ASSERT_TRUE(lines_.locate("fGyoNo", db::Value(2)));
    lines_.edit();
    // The line keeps its price as text. An empty price text makes the registration throw, unlike a
    // null factor such as fMKake4 in the field map test, which becomes 0.
    lines_.field("fMTan").setString("");
    lines_.post();
    EXPECT_THROW(estimate::RegisterLineAsItem(lines_, items(), 1006, [] { return true; }), std::exception);
    // itemRow cannot be used here because it expects the row to exist. The lookup shows that the
    // failed call left no partly filled item 1006 behind.
    item_.open();
    EXPECT_FALSE(item_.findKey({db::Value(1006)}));
}

// --- line property dialog ---

TEST(CalcFormulaLegend, SpellsOutTheLetters) {
    struct Case {
        const char* formula;
        int kake1;
        const char* shown;
    };
    // T takes its number from the second argument, so T*E with 3 becomes 歩3*労A, while C, D, Q, R
    // and S stand for 歩1 to 歩5 whatever that argument is. Operators and brackets pass through
    // unchanged, and lower-case letters are not replaced.
    const Case cases[] = {
        {"", 1, ""},
        {"A*J", 1, "単価*単価率"},
        {"B+V", 1, "原価+定価"},
        {"T*E", 1, "歩1*労A"},
        {"T*E", 3, "歩3*労A"},
        {"T*F", 5, "歩5*労B"},
        {"(K-L)/M+N*O-P", 1, "(見積計-原価計)/歩計(見積)+歩計(原価)*数量計(見積)-数量計(原価)"},
        {"C+D+Q+R+S+G+H+I", 1, "歩1+歩2+歩3+歩4+歩5+労C+労D+労E"},
        {"a*j", 1, "a*j"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(estimate::CalcFormulaLegend(c.formula, c.kake1), c.shown) << c.formula << " " << c.kake1;
    }
}

TEST(LineKindName, NamesEveryKind) {
    EXPECT_EQ(estimate::LineKindName(0), "通常");
    EXPECT_EQ(estimate::LineKindName(7), "単価文字");
    EXPECT_EQ(estimate::LineKindName(11), "入金");
    // A number without a name gives an empty string, not an error.
    EXPECT_EQ(estimate::LineKindName(9), "");
}

TEST(ItemMasterUpdateAllowed, OnlyItemCodes) {
    struct Case {
        const char* code;
        bool allowed;
    };
    // The limits are those of the registration check, 1001 to 90999 inclusive. The code comes in
    // as text, and an empty text is refused like a code out of range.
    for (const Case& c : {Case{"500", false}, Case{"5", false}, Case{"", false}, Case{"1000", false},
                          Case{"1001", true}, Case{"90999", true}, Case{"91001", false}}) {
        EXPECT_EQ(estimate::ItemMasterUpdateAllowed(c.code), c.allowed) << c.code;
    }
}

TEST_F(LineDialogsTest, SaveToItemMasterAppendsAndEditsWithMasterPrices) {
    ASSERT_TRUE(lines_.locate("fGyoNo", db::Value(2)));
    lines_.edit();
    // fMasTan and fMasGen are the prices that SaveToItemMaster writes to fTanka and fGenka.
    // RegisterLineAsItem fills the same two item fields from fMTan and fMGen, so the two functions
    // must not be swapped.
    lines_.field("fMasTan").setFloat(900);
    lines_.field("fMasGen").setFloat(700);
    lines_.field("fMKake5").setFloat(1.5);
    lines_.field("fRitsu1").setInteger(70);
    lines_.field("fImage").setBlob("picture");
    lines_.post();
    estimate::SaveToItemMaster(lines_, items());
    {
        db::Table& item = itemRow(1001);
        EXPECT_EQ(item.field("fMei").asString(), "配管");
        EXPECT_DOUBLE_EQ(item.field("fTanka").asFloat(), 900) << "the master price, not the line's 20000";
        EXPECT_DOUBLE_EQ(item.field("fGenka").asFloat(), 700);
        EXPECT_DOUBLE_EQ(item.field("fKake5").asFloat(), 1.5);
        EXPECT_EQ(item.field("fRi1").asInteger(), 70);
        EXPECT_FALSE(item.field("fTeika").isNull());
        EXPECT_TRUE(item.field("fImage").isNull()) << "the picture is not written back";
        EXPECT_TRUE(item.field("fColor").isNull());
    }
    // Item 1002 already exists, so this save edits a row. The name is replaced and the colour 255
    // is cleared, but the set flag, which the line does not supply, has to survive.
    addRow("ZOLTHIN6", "M8HINMEI.DB", {{"fCD", 1002}, {"fMei", "旧"}, {"fColor", 255}, {"fSetFlg", "1"}});
    ASSERT_TRUE(lines_.locate("fGyoNo", db::Value(2)));
    lines_.edit();
    lines_.field("fHinCD").setString("1002");
    lines_.post();
    estimate::SaveToItemMaster(lines_, items());
    EXPECT_EQ(itemRow(1002).field("fMei").asString(), "配管");
    EXPECT_EQ(itemRow(1002).field("fSetFlg").asString(), "1") << "the set flag is kept";
    EXPECT_TRUE(itemRow(1002).field("fColor").isNull());

    // A link line never becomes an item.
    ASSERT_TRUE(lines_.locate("fGyoNo", db::Value(1)));
    EXPECT_THROW(estimate::SaveToItemMaster(lines_, items()), std::exception);
    item_.open();
    EXPECT_FALSE(item_.findKey({db::Value(2)}));
}

// --- CSV import ---

TEST(SplitCsvRecord, SplitsByKind) {
    using V = std::vector<std::string>;
    struct Case {
        const char* record;
        int kind;
        V fields;
    };
    // Kind 0 honours quotes: a comma inside them does not split, the quotes are dropped, and an
    // unclosed quote runs to the end of the record. Kind 1 splits at every comma and keeps the
    // quotes. A trailing comma adds no empty last field, so "a,b," gives two fields and "," gives
    // one empty field.
    const Case cases[] = {
        {"1001,\"鋼材,大\",5", 0, V{"1001", "鋼材,大", "5"}},
        {"1001,\"鋼材,大\",5", 1, V{"1001", "\"鋼材", "大\"", "5"}},
        {"a,b,", 0, V{"a", "b"}},
        {"a,,b", 0, V{"a", "", "b"}},
        {",", 0, V{""}},
        {"a,5", 0, V{"a", "5"}},
        {"\"x\"y,z", 0, V{"xy", "z"}},
        {"\"open", 0, V{"open"}},
        {"", 0, V{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(estimate::SplitCsvRecord(c.record, c.kind), c.fields) << c.record << " kind " << c.kind;
    }
}

TEST(NormalizeImportNumber, FollowsTheNumberBoxAndRefusesTenDigits) {
    struct Case {
        const char* text;
        std::optional<std::string> value;
    };
    // An empty value means that the text holds no number, while nullopt means that the number is
    // refused for having ten digits before the decimal point. Reading stops at the first character
    // that does not fit, so 12abc gives 12. Decimals are cut after the third, not rounded:
    // 1,234.5678 becomes 1234.567.
    const Case cases[] = {
        {"１２３", "123"},
        {"1,234.5678", "1234.567"},
        {"007", "7"},
        {"-5", "-5"},
        {"12abc", "12"},
        {"abc", ""},
        {"", ""},
        {"123456789", "123456789"},
        {"1234567890", std::nullopt},
        {"1234567890.5", std::nullopt},
        {" 42 ", "42"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(estimate::NormalizeImportNumber(c.text), c.value) << c.text;
    }
}

TEST(LineImportSettings, ReadFromBytesAndWrittenBack) {
    // Positions of コード, 品種 and 名称 (fields 1, 2 and 4); start 2, end empty, kind 1.
    const std::string bytes = text::toSjis("位置,1,2,,4\r\n2,,1,1001,100\r\n");
    // The first record starts with a label, so positions[0] comes from its second field. The
    // second record holds start, end, kind, hinCD and hsyCD in that order. Positions that the
    // short first record does not reach stay empty.
    const estimate::LineImportSettings s = estimate::ParseLineImportSettings(bytes);
    EXPECT_EQ(s.positions[0], "1");
    EXPECT_EQ(s.positions[1], "2");
    EXPECT_EQ(s.positions[2], "");
    EXPECT_EQ(s.positions[3], "4");
    EXPECT_EQ(s.positions[4], "");
    EXPECT_EQ(s.start, "2");
    EXPECT_EQ(s.end, "");
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(s.hinCD, "1001");
    EXPECT_EQ(s.hsyCD, "100");
    const std::string written = estimate::FormatLineImportSettings(s);
    // Only the beginning is compared, because the writer puts out a field for each position and so
    // more commas than the text that was read. Parsing the written text again and comparing it
    // with s covers the rest.
    const std::string head = text::toSjis("位置,1,2,,4,,,,");
    EXPECT_EQ(written.substr(0, head.size()), head) << "an empty item is written as nothing";
    EXPECT_EQ(estimate::ParseLineImportSettings(written), s);
    EXPECT_EQ(estimate::ParseLineImportSettings(""), estimate::LineImportSettings{})
        << "no file: the defaults";
}

TEST(PreviewCsv, CountsTheFirstLinesFields) {
    EXPECT_EQ(estimate::PreviewCsv("a,b,c,d,e\r\nx\r\n").fieldCount, 5);
    EXPECT_EQ(estimate::PreviewCsv("abc\r\nx,y,z\r\n").fieldCount, 1);
    EXPECT_TRUE(estimate::PreviewCsv("").empty);
    std::string many;
    for (int i = 0; i < 20; ++i) {
        many += "l" + std::to_string(i) + "\r\n";
    }
    // Twenty lines go in and ten come out, so a long file is previewed only by its beginning.
    EXPECT_EQ(estimate::PreviewCsv(many).lines.size(), 10u);
}

TEST(CheckLineImport, RefusesInItsOrder) {
    // Each step corrects only what was last reported, so that the next check in the order comes to
    // the front. Reordering the checks changes which message a user with several wrong entries
    // sees first.
    estimate::LineImportSettings s;
    EXPECT_EQ(estimate::CheckLineImport(s), "\r\n入力ファイルの項目位置を設定してください。");
    s.positions[0] = "1";
    s.start = "5";
    s.end = "3";
    EXPECT_EQ(estimate::CheckLineImport(s), "\r\n入力レコードの開始行が終了行より大きい。");
    // An empty end sets no upper limit, so start 5 now passes and the item code is checked next.
    s.end = "";
    EXPECT_EQ(estimate::CheckLineImport(s), "\r\n品ｺｰﾄﾞは1001～90999の範囲で入力して下さい。");
    s.hinCD = "1001";
    s.hsyCD = "99";
    EXPECT_EQ(estimate::CheckLineImport(s), "\r\n品種ｺｰﾄﾞは100～9999の範囲で入力して下さい。");
    s.hsyCD = "100";
    EXPECT_EQ(estimate::CheckLineImport(s), "");
}

// Imports go to item 3 of the seeded estimate, which holds one line beforehand. Imported lines
// therefore start at line number 2 and at index 1 of item3().
class LineImportTest : public LineDialogsTest {
protected:
    // Columns: code 1, category 2, name 3, quantity 4, price 5, date 6.
    estimate::LineImportRequest request(int start = 1, int end = 999) {
        estimate::LineImportRequest r;
        r.key = kKey;
        r.item = 3;
        // One slot for each entry of ImportFields(), in the same order. Columns count from 1, and
        // 0 marks a field that is not taken from the file.
        r.positions.assign(estimate::ImportFields().size(), 0);
        // Finds the slot by field name, so the tests do not depend on the order of ImportFields().
        // A name that is not in the list sets nothing.
        const auto at = [&](const char* field, int p) {
            for (std::size_t i = 0; i < estimate::ImportFields().size(); ++i) {
                if (std::string_view(estimate::ImportFields()[i].name) == field) {
                    r.positions[i] = p;
                }
            }
        };
        at("fHinCD", 1);
        at("fHinsyu", 2);
        at("fMei", 3);
        at("fMSu", 4);
        at("fMTan", 5);
        at("fDate", 6);
        r.start = start;
        r.end = end;
        // These two replace a code or category in the file that is out of range or not a number.
        // kakeKu is not read from the file but goes into fKake1 of the imported lines.
        r.defaultCode = 1009;
        r.defaultCategory = 150;
        r.kakeKu = 3;
        return r;
    }
    // Picks the rows of item 3 out of all the lines of the estimate. The line that was there
    // before the import is at index 0, so a size of 1 means that nothing was imported.
    std::vector<estimate_test::Row> item3() {
        std::vector<estimate_test::Row> rows;
        for (const auto& row : rowsOf("M8MEISAI.DB", kKey)) {
            if (row.at("fKouNo").integer() == 3) {
                rows.push_back(row);
            }
        }
        return rows;
    }
};

TEST_F(LineImportTest, AppendsRecordsAsReadWithDefaults) {
    // The records end in CRLF, in LF alone and, for the last one, in nothing, and they stop at
    // different columns. All four must still be imported.
    const std::string file = text::toSjis(
        "1001,120,\"鋼材,大\",５,\"1,234.5678\",2024/01/15\r\n"
        "500,99,ボルト,3,10\r\n"
        "91001,abc,ナット,2\n"
        "2002,9999,座金,1");
    const estimate::LineImportResult result = estimate::ImportLines(*session_, request(), file);
    EXPECT_EQ(result.appended, 4);
    EXPECT_FALSE(result.lineLimit);
    const auto rows = item3();
    ASSERT_EQ(rows.size(), 5u);  // the item's line 1 and the four records
    const auto& first = rows[1];
    EXPECT_EQ(first.at("fGyoNo").integer(), 2);
    EXPECT_EQ(first.at("fHinCD").text(), "1001");
    // The item code is stored twice, as text in fHinCD and as a number in fSHin, and the two must
    // agree.
    EXPECT_EQ(first.at("fSHin").integer(), 1001);
    EXPECT_EQ(first.at("fHinsyu").integer(), 120);
    EXPECT_EQ(first.at("fMei").text(), "鋼材,大");
    // Numbers pass through the same rules as NormalizeImportNumber: the full-width ５ is stored as
    // 5, and the quoted 1,234.5678 loses its comma and its fourth decimal.
    EXPECT_EQ(first.at("fMSu").text(), "5");
    EXPECT_EQ(first.at("fMTan").text(), "1234.567");
    EXPECT_EQ(first.at("fKin").text(), "0") << "imported lines carry no amount";
    EXPECT_EQ(first.at("fGSu").text(), "0");
    EXPECT_EQ(first.at("fKake1").integer(), 3);
    EXPECT_DOUBLE_EQ(first.at("fGen").real(), 0);
    EXPECT_EQ(text::formatDateTime("yyyy/mm/dd", first.at("fDate").real()), "2024/01/15");
    // Codes 500 and 91001 and categories 99 and "abc" take the defaults.
    for (std::size_t i : {2u, 3u}) {
        EXPECT_EQ(rows[i].at("fHinCD").text(), "1009") << i;
        EXPECT_EQ(rows[i].at("fHinsyu").integer(), 150) << i;
    }
    EXPECT_EQ(rows[4].at("fHinCD").text(), "2002");
    // 9999 is the highest category allowed, so it is kept and not replaced by the default 150.
    EXPECT_EQ(rows[4].at("fHinsyu").integer(), 9999);
    EXPECT_EQ(rows[4].at("fMSu").text(), "1") << "a one-character last field";
}

TEST_F(LineImportTest, StartSkipsAHeaderAndEndStops) {
    const std::string file = text::toSjis("コード,品種,名称\r\n1001,120,a\r\n1002,120,b\r\n1003,120,c\r\n");
    // Start and end count the records of the file from 1, and both are included: 2 to 3 skips the
    // header, takes a and b, and leaves out c.
    EXPECT_EQ(estimate::ImportLines(*session_, request(2, 3), file).appended, 2);
    const auto rows = item3();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].at("fMei").text(), "a");
    EXPECT_EQ(rows[2].at("fMei").text(), "b");
}

TEST_F(LineImportTest, StopsAtLine999KeepingWhatWasRead) {
    for (int n = 2; n <= 998; ++n) {
        addLine(kKey, 3, n, "1003", "照明", 0, "1", "1");
    }
    const std::string file = "1001,120,a\r\n1002,120,b\r\n1003,120,c\r\n";
    const estimate::LineImportResult result = estimate::ImportLines(*session_, request(), file);
    EXPECT_EQ(result.appended, 1);
    EXPECT_TRUE(result.lineLimit);
    const auto rows = item3();
    ASSERT_EQ(rows.size(), 999u);
    EXPECT_EQ(rows.back().at("fMei").text(), "a");
}

TEST_F(LineImportTest, ARecordThatCannotBeStoredLeavesNothingImported) {
    struct Case {
        std::string file;
        std::string named;  // what the message names
    };
    // The causes are a date with month 13, a ten-digit quantity, and a lone 0x82, which in CP932
    // is the first half of a two-byte character. The last file is written as raw bytes because
    // toSjis produces whole characters. The message counts records and columns from 1.
    const Case cases[] = {
        {text::toSjis("1001,120,a,1\r\n1002,120,b,1,5,2024/13/45\r\n"), "2 行目の 6 番目の項目（日付）"},
        {text::toSjis("1001,120,a,1\r\n1002,120,b,1234567890\r\n"), "2 行目の 4 番目の項目（見積数）"},
        {"1001,120,a\r\n1002,120,\x82\r\n", "2 行目の 3 番目の項目（名称）"},
    };
    for (const Case& c : cases) {
        try {
            estimate::ImportLines(*session_, request(), c.file);
            ADD_FAILURE() << "no error for " << c.named;
        } catch (const estimate::LineImportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
        // The first record of each file is good, so finding only the seeded line shows that
        // records before the failing one are not kept either.
        EXPECT_EQ(item3().size(), 1u) << c.named;
    }
    // A bad byte in a column that is not imported does not matter.
    EXPECT_EQ(estimate::ImportLines(*session_, request(), "1001,120,a,1,2,,\x82\r\n").appended, 1);
}

// --- invoice ---

TEST_F(LineDialogsTest, InvoiceAmountsByTaxMode) {
    db::Table header(*session_, "ZOLTINI6", "M8KENMEI.DB");
    header.open();
    ASSERT_TRUE(header.locate("fMisNo", db::Value(kKey)));
    // Edits the same header row each time, so values from earlier calls stay in force unless they
    // are set again; the rate of 5 from the first call is still there in the third. The row is
    // posted before the amounts are worked out from it.
    const auto with = [&](const Values& values) {
        header.edit();
        for (const auto& [name, value] : values) {
            header.field(name).setValue(value);
        }
        header.post();
        return estimate::InvoiceSalesAndTax(header);
    };
    // Mode 1 adds the tax on top: 5% of 100000 is 5000, and the sales stay at 100000.
    estimate::InvoiceAmounts a =
        with({{"fZSyori", "1"}, {"fKin", 100000.0}, {"fZRitsu", 5}, {"fZHasu", "0"}});
    EXPECT_DOUBLE_EQ(a.tax, 5000);
    EXPECT_DOUBLE_EQ(a.sales, 100000);
    // The first amount less the last, plus sales and tax: 30000 - 20000 + 100000 + 5000 = 115000.
    // The carried amount is the same difference without the new sales, 10000.
    EXPECT_DOUBLE_EQ(estimate::BilledAmount(30000, a, 20000), 115000);
    EXPECT_DOUBLE_EQ(estimate::CarriedAmount(30000, 20000), 10000);
    // The expected sales and tax add up to the 105000 in fSouKin, and the 5000 is 5% of the sales,
    // not of the total.
    a = with({{"fZSyori", "3"}, {"fSouKin", 105000.0}, {"fZRitsu", 5}, {"fZHasu", "0"}});
    EXPECT_DOUBLE_EQ(a.sales, 100000);
    EXPECT_DOUBLE_EQ(a.tax, 5000);
    // Here the tax is the stored fZei, and the sales are fKin less that tax: 105000 - 5000 =
    // 100000.
    a = with({{"fZSyori", "2"}, {"fKin", 105000.0}, {"fZei", 5000.0}});
    EXPECT_DOUBLE_EQ(a.sales, 100000);
    EXPECT_DOUBLE_EQ(a.tax, 5000);
    // With no mode set both amounts are 0, although the row still holds the amounts of the calls
    // before.
    a = with({{"fZSyori", ""}});
    EXPECT_DOUBLE_EQ(a.sales, 0);
    EXPECT_DOUBLE_EQ(a.tax, 0);

    EXPECT_FALSE(estimate::HasPaymentLine(*session_, kKey));
    // Kind 11 is the payment kind, 入金. The line is added to item 2, while the query names only the
    // estimate, so a payment line need not be in the first item to count.
    addLine(kKey, 2, 2, "91004", "入金", 11, "0", "0");
    EXPECT_TRUE(estimate::HasPaymentLine(*session_, kKey));
    EXPECT_FALSE(estimate::HasPaymentLine(*session_, "FrmMis_1"));
}

}  // namespace
