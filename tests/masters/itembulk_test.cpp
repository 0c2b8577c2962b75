// The bulk commands on item rows: code change with set rows, data delete, price and factor
// changes with their rounding, and text replacement; each undone by the item master's undo.

#include "masters/itembulk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/schema.h"
#include "platform/db/database.h"
#include "tests/support/itemmasterfixture.h"
#include "tests/support/stoppingprogress.h"

namespace {

namespace fs = std::filesystem;
using masters::ClearField;

// Runs the bulk item commands against a real item master under root_ and checks the stored rows,
// the refusal texts and the undo file. The commands get the tables through tables() and the folder
// of their undo data through work(), so undo() reverses whatever the last finished command left
// there. The small readers open the item table afresh on each call, so a test sees what was stored
// and not a cursor's copy. The base fixture supplies items 3001, 3002, 3005 and 4001; the
// constructor adds class 1 so that tests can add items from 1001 up.
class ItemBulk : public hintest::ItemMasterFixture {
protected:
    ItemBulk() { addClass(1); }
    fs::path work() const { return root_ / "work"; }

    // Presets one field of an existing item. ASSERT_TRUE leaves only this helper when the code is
    // missing: the test is marked failed but runs on.
    void setField(int code, const char* field, const db::Value& value) {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
        t.open();
        ASSERT_TRUE(t.findKey({code}));
        t.edit();
        t.field(field).setValue(value);
        t.post();
    }
    // Returns the raw value, so a test can tell null from zero. The lookup uses EXPECT_TRUE
    // because gtest's ASSERT macros return without a value and cannot be used in a function that
    // returns one.
    db::Value valueOf(int code, const char* field) {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
        t.open();
        EXPECT_TRUE(t.findKey({code}));
        return t.field(field).value();
    }
    double number(int code, const char* field) {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
        t.open();
        EXPECT_TRUE(t.findKey({code}));
        return t.field(field).asFloat();
    }
    // Null comes back as "(null)", which keeps an emptied field apart from one that holds an empty
    // string.
    std::string textOf(int code, const char* field) {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
        t.open();
        EXPECT_TRUE(t.findKey({code}));
        return t.field(field).isNull() ? std::string("(null)") : t.field(field).asString();
    }
    void undo() { masters::UndoItemRows(tables(), work()); }
    // Reduces the check's result to its text; nullopt means that the change is allowed. The codes
    // are passed as typed text, so input that is no number can be tested too.
    std::optional<std::string> refusal(const char* start, const char* end, const char* newCode,
                                       bool renumber) {
        const auto r = masters::CheckCodeChange(tables(), start, end, newCode, renumber);
        return r ? std::optional<std::string>(r->text) : std::nullopt;
    }
};

// --- code change --------------------------------------------------------------------------------------

TEST_F(ItemBulk, CodeChangeChecks) {
    // The gaps matter: 1004 is missing for the unknown start code, 1010 stands in the way of a
    // shifted range, and 1990 and 1999 lie near the end of class 1.
    for (int code : {1001, 1002, 1003, 1005, 1010, 1990, 1999}) {
        addItem(code, "P", "品");
    }
    struct Case {
        const char *start, *end, *newCode;
        bool renumber;
        std::optional<std::string> refusal;
    };
    // Without renumbering each code moves by new code minus start. From 1001 to 1009 the shift is
    // 8, so 1002 would land on 1010, which lies outside the range and is refused. From 1990 to
    // 1995 the shift is 5, so 1999 would become 2004 and leave class 1; renumbered, the two items
    // become 1995 and 1996 and fit.
    const Case cases[] = {
        {"1001", "1003", "1020", false, std::nullopt},
        {"1001", "1003", "1009", false, "\r\n変更後の品ｺｰﾄﾞと同じ品名ﾏｽﾀが存在します"},  // 1010 is held
        {"1001", "1003", "1002", false, std::nullopt},  // targets inside the range move with it
        {"1001", "1010", "1101", true, std::nullopt},
        {"1990", "1999", "1995", false, "\r\n変更後の品ｺｰﾄﾞが同じ分類内に収まりません"},
        {"1990", "1999", "1995", true, std::nullopt},
        {"1001", "3001", "1101", false, "\r\n開始と終了の品名ﾏｽﾀは同じ分類でなければなりません"},
        {"1004", "1005", "1101", false, "\r\n開始品ｺｰﾄﾞが存在しません"},
        {"1001", "1003", "5001", false, "\r\n新ｺｰﾄﾞの分類が存在しません"},
        {"1001", "1003", "91000", false, "\r\n新ｺｰﾄﾞは 1001 から 90999 の範囲で入力して下さい"},
        {"1001", "1003", "x", false,
         "\r\n'x' は有効な整数値ではありません。\r\n新ｺｰﾄﾞは 1001 から 90999 の整数で入力して下さい"},
        {"1001", "y", "1101", false,
         "\r\n'y' は有効な整数値ではありません。\r\n終了品ｺｰﾄﾞは 1001 から 90999 の整数で入力して下さい"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.start, c.end, c.newCode, c.renumber), c.refusal)
            << c.start << "-" << c.end << " → " << c.newCode << (c.renumber ? " renumbered" : "");
    }
}

TEST_F(ItemBulk, CodeChangeMovesItemsAndSetsAndIsUndone) {
    for (int code : {1001, 1002, 1003}) {
        addItem(code, "P", "品");
    }
    // The set rows cover three relations to the moved range 1001-1003: owner and part both inside
    // (1001 with 1002), only the owner inside (1001 with 4001), and only the part inside (3001
    // with 1002).
    setField(1001, "fSetFlg", "1");
    setField(1002, "fSetFlg", "2");
    setField(3001, "fSetFlg", "1");
    addSetRow(1001, 1, 1002);
    addSetRow(1001, 2, 4001);
    addSetRow(3001, 1, 1002);
    const auto setsBefore = setRows();

    // The shift is 9, so 1001, 1002 and 1003 become 1010, 1011 and 1012.
    masters::ChangeItemCodes(tables(), work(), 1001, 1003, 1010, false);
    EXPECT_EQ(itemCodes(), (std::vector<int>{1010, 1011, 1012, 3001, 3002, 3005, 4001}));
    EXPECT_EQ(flagOf(1010), "1");
    // Codes inside the range are rewritten wherever a set row names them, even under owner 3001,
    // which does not move itself; 4001 stays. The last two values of each row repeat the owner and
    // part codes and must follow as well.
    EXPECT_EQ(setRows(),
              (std::vector<SetRowView>{
                  {1010, 1, 1011, 1010, 1011}, {1010, 2, 4001, 1010, 4001}, {3001, 1, 1011, 3001, 1011}}));
    undo();
    EXPECT_EQ(itemCodes(), (std::vector<int>{1001, 1002, 1003, 3001, 3002, 3005, 4001}));
    EXPECT_EQ(setRows(), setsBefore);
    // Undo keeps what it replaces, so a second undo applies the code change again.
    undo();
    EXPECT_EQ(itemCodes(), (std::vector<int>{1010, 1011, 1012, 3001, 3002, 3005, 4001}));
}

// Renumbering hands out consecutive codes in code order: 1001, 1005 and 1010 become 1101, 1102 and
// 1103. A plain shift by 100 would have given 1101, 1105 and 1110.
TEST_F(ItemBulk, RenumberingCloseTheGaps) {
    for (int code : {1001, 1005, 1010}) {
        addItem(code, "P", "品");
    }
    masters::ChangeItemCodes(tables(), work(), 1001, 1010, 1101, true);
    EXPECT_EQ(itemCodes(), (std::vector<int>{1101, 1102, 1103, 3001, 3002, 3005, 4001}));
}

TEST_F(ItemBulk, AFailingCodeChangeLeavesEverythingWhereItWas) {
    for (int code : {1001, 1002, 1003}) {
        addItem(code, "P", "品");
    }
    setField(1001, "fSetFlg", "1");
    addSetRow(1001, 1, 3001);
    // An earlier command leaves an undo file with content, so the test can show that the failing
    // change does not replace it.
    masters::ClearItemData(tables(), work(), 3001, 3001, masters::ClearFields().set(0));
    // Read inside a lambda so that the stream is closed before the next command runs; binary mode
    // keeps the bytes exact.
    const std::string undoBefore = [&] {
        std::ifstream in(work() / "hinundo1.dat", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const auto sets = setRows();
    // 1012 is the target of 1003, so the insert for that item fails. In SQLite, RAISE(ABORT) takes
    // back only the statement that fired the trigger; rows already moved return only if the
    // command itself rolls back.
    db::Database::open(db::Location::folderAt(root_ / "items"))
        ->exec(
            "CREATE TRIGGER fail_move BEFORE INSERT ON \"M8HINMEI.DB\" WHEN NEW.\"fCD\" = 1012 "
            "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    EXPECT_ANY_THROW(masters::ChangeItemCodes(tables(), work(), 1001, 1003, 1010, false));
    EXPECT_EQ(itemCodes(), (std::vector<int>{1001, 1002, 1003, 3001, 3002, 3005, 4001}));
    EXPECT_EQ(setRows(), sets);
    std::ifstream in(work() / "hinundo1.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), undoBefore);
}

// --- data delete ----------------------------------------------------------------------------------------

TEST_F(ItemBulk, DataDeleteEmptiesTheCheckedFieldsOfTheRange) {
    setField(3001, "fTanka", 120.0);
    setField(3002, "fTanka", 80.0);
    setField(3005, "fTanka", 50.0);
    // A set of bits indexed by ClearField; only the fields whose bit is set are asked to be
    // emptied.
    masters::ClearFields fields;
    fields.set(static_cast<std::size_t>(ClearField::Mei));
    fields.set(static_cast<std::size_t>(ClearField::Tan));
    // Both ends belong to the range: 3001 and 3002 are covered, and 3005 keeps its price.
    masters::ClearItemData(tables(), work(), 3001, 3002, fields);
    EXPECT_EQ(textOf(3001, "fMei"), "(null)");
    EXPECT_EQ(number(3001, "fTanka"), 0.0);
    EXPECT_EQ(textOf(3002, "fHinban"), "abd-2");  // unchecked
    EXPECT_EQ(number(3005, "fTanka"), 50.0);      // outside the range
    // The colour value goes along with the checked fields although neither bit is named after it.
    // valueOf is used because null, not 0, is expected here; undo brings back 255.
    EXPECT_TRUE(valueOf(3001, "fColor").isNull());
    undo();
    EXPECT_EQ(textOf(3001, "fMei"), "鋼材");
    EXPECT_EQ(number(3002, "fTanka"), 80.0);
    EXPECT_EQ(valueOf(3001, "fColor").toDouble(), 255.0);
}

// --- prices and factors --------------------------------------------------------------------------------

TEST_F(ItemBulk, RoundResultByUnitAndMode) {
    // From keta 1 up the unit is 10 to the power keta - 1: 1357.4 with keta 3 is 13.574 hundreds,
    // which gives 14 × 100 = 1400 half up and 1300 down. A value not above the unit's threshold,
    // like 57.44 with keta 3, is rounded to one decimal instead, giving 57.4. The negative -1357.4
    // likewise keeps its decimal and is not taken to hundreds.
    struct Case {
        double v;
        int keta, mode;
        double want;
    };
    // keta: 0 小数点第一位, 1 整数値, 2 "10", 3 "100", … 8 "10,000,000"; mode 1 half up, 2 down, 3 up.
    const Case cases[] = {
        {1357.44, 0, 1, 1357.4},  {1357.45, 0, 1, 1357.5},    {1357.41, 0, 3, 1357.5},
        {1357.5, 1, 1, 1358},     {1357.5, 1, 2, 1357},       {1357.1, 1, 3, 1358},
        {1357.4, 2, 1, 1360},     {1357.4, 3, 1, 1400},       {1357.4, 3, 2, 1300},
        {1301, 3, 3, 1400},       {57.44, 3, 1, 57.4},        {100, 3, 1, 100},
        {1234567, 5, 1, 1230000}, {12345678, 8, 2, 10000000}, {0, 3, 1, 0},
        {-1357.4, 3, 1, -1357.4},
    };
    // EXPECT_DOUBLE_EQ allows a few units in the last place, since results such as 1357.4 have no
    // exact binary form.
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(masters::RoundResult(c.v, c.keta, c.mode), c.want)
            << c.v << " keta " << c.keta << " mode " << c.mode;
    }
}

TEST_F(ItemBulk, PriceAndFactorChanges) {
    setField(3001, "fGenka", 1234.0);
    setField(3002, "fGenka", 52.0);
    // Target field first, then source field: fTanka becomes 110 % of fGenka, rounded half up with
    // keta 3.
    masters::ChangePrices(tables(), work(), {3001, 3002}, "fTanka", "fGenka", 110, 3, 1);
    EXPECT_EQ(number(3001, "fTanka"), 1400.0);  // 1357.4 → 14 × 100
    EXPECT_EQ(number(3002, "fTanka"), 57.2);    // not above 100: one decimal
    // A missing percentage counts as 0, so fTeika ends at 0 and not at a share of the 1234 in
    // fGenka.
    masters::ChangePrices(tables(), work(), {3001}, "fTeika", "fGenka", std::nullopt, 3, 1);
    EXPECT_EQ(number(3001, "fTeika"), 0.0);

    setField(3005, "fKake2", 1.23456);
    // For factors keta 0 to 4 leaves four down to no decimals, unlike the price units above.
    struct Case {
        int keta;
        double want;
    };
    // 110 % of 1.23456 is 1.358016. Four and three decimals both give 1.358, then come 1.36, 1.4
    // and 1.
    for (const Case& c : {Case{0, 1.3580}, Case{1, 1.358}, Case{2, 1.36}, Case{3, 1.4}, Case{4, 1.0}}) {
        // Index 0 is the target fKake1 and index 1 the source fKake2. The source is not written,
        // so each pass starts from the same 1.23456.
        masters::ChangeFactors(tables(), work(), {3005}, 0, 1, 110, c.keta, 1);
        EXPECT_DOUBLE_EQ(number(3005, "fKake1"), c.want) << c.keta;
    }
    // The same 1.358016 without decimals, but rounded up, gives 2 where half up gave 1.
    masters::ChangeFactors(tables(), work(), {3005}, 0, 1, 110, 4, 3);
    EXPECT_DOUBLE_EQ(number(3005, "fKake1"), 2.0);
}

// Stopped at its second row, a price change leaves every row as it was.
TEST_F(ItemBulk, AStoppedPriceChangeChangesNothing) {
    setField(3001, "fGenka", 1000.0);
    setField(3002, "fGenka", 2000.0);
    setField(3001, "fTanka", 5.0);
    setField(3002, "fTanka", 6.0);
    // Stops the run when the count reaches 2.
    testsupport::StoppingProgress stop(2);
    EXPECT_THROW(
        masters::ChangePrices(tables(), work(), {3001, 3002, 3003}, "fTanka", "fGenka", 110, 1, 1, &stop),
        ui::RunStopped);
    // The 3 is the length of the list passed in; the run is stopped before it gets to 3003.
    EXPECT_EQ(stop.begun, "一括変更しています 3 行");
    // The count that triggers the stop is recorded too, so 2 appears although the second row is
    // not kept.
    EXPECT_EQ(stop.counts, (std::vector<std::size_t>{1, 2}));
    EXPECT_TRUE(stop.ended);
    EXPECT_EQ(number(3001, "fTanka"), 5.0);
    EXPECT_EQ(number(3002, "fTanka"), 6.0);

    // Without a limit the same progress only records, showing one count per row on a run that
    // completes.
    testsupport::StoppingProgress counted;
    masters::ChangePrices(tables(), work(), {3001, 3002}, "fTanka", "fGenka", 110, 1, 1, &counted);
    EXPECT_EQ(counted.counts, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(number(3002, "fTanka"), 2200.0);
}

// The code change, the data delete and the replacement stopped on their progress: the item
// master and the undo file are as they were.
TEST_F(ItemBulk, StoppedRowCommandsChangeNothing) {
    for (int code : {1001, 1002, 1003}) {
        // Both texts contain P, so a replacement that got through would show in fHinban as well as
        // in fMei.
        addItem(code, "P品", "品P");
    }
    // Gives the undo file content to compare with, as a stopped command must not overwrite it.
    masters::ClearItemData(tables(), work(), 3001, 3001, masters::ClearFields().set(0));
    // Opens the file anew on each call, because it is read once before the cases and again after
    // each of them.
    const auto undoFile = [&] {
        std::ifstream in(work() / "hinundo1.dat", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string undoBefore = undoFile();
    const std::vector<int> codesBefore = itemCodes();
    masters::ReplaceRequest replace;
    replace.search = "P";
    replace.replacement = "Q";
    // run receives the progress to hand to its command; begun is the caption and row count the
    // command must announce.
    struct Case {
        const char* what;
        std::function<void(ui::RunProgress*)> run;
        std::string begun;
    };
    const std::vector<Case> cases = {
        {"code change",
         [&](ui::RunProgress* p) { masters::ChangeItemCodes(tables(), work(), 1001, 1003, 1010, false, p); },
         "品ｺｰﾄﾞを変更しています 0 行"},
        {"data delete",
         [&](ui::RunProgress* p) {
             masters::ClearItemData(tables(), work(), 1001, 1003, masters::ClearFields().set(0), p);
         },
         "ﾃﾞｰﾀを削除しています 0 行"},
        {"replace",
         [&](ui::RunProgress* p) {
             masters::ReplaceItemTexts(tables(), work(), {1001, 1002, 1003}, replace, p);
         },
         "置換しています 3 行"},
    };
    // The cases share one item master, so each relies on the one before having changed nothing.
    for (const Case& c : cases) {
        // StoppedRunText folds caption, counts, stop and end into one string, so a single
        // comparison checks their order as well.
        EXPECT_EQ(testsupport::StoppedRunText(2, c.run), c.begun + ": 1 2, stopped, ended") << c.what;
        EXPECT_EQ(itemCodes(), codesBefore) << c.what;
        EXPECT_EQ(textOf(1001, "fMei"), "品P") << c.what;
        EXPECT_EQ(textOf(1002, "fHinban"), "P品") << c.what;
        EXPECT_EQ(undoFile(), undoBefore) << c.what;
    }
}

// Three outcomes: a number, a refusal with its text, or neither for empty input. A caller must
// look at both members, since a missing value alone does not mean that the input was refused.
TEST_F(ItemBulk, PercentageIsCheckedBeforeAnything) {
    EXPECT_FALSE(masters::ParsePercentage("").value);
    EXPECT_FALSE(masters::ParsePercentage("").refusal);
    EXPECT_EQ(masters::ParsePercentage("-5").value, -5);
    for (const char* bad : {"-", "1-2"}) {
        const masters::Percentage p = masters::ParsePercentage(bad);
        EXPECT_FALSE(p.value) << bad;
        EXPECT_EQ(p.refusal, "\r\n'" + std::string(bad) +
                                 "' は有効な整数値ではありません。\r\n率は ％ の整数で入力してください。");
    }
}

// --- replace -------------------------------------------------------------------------------------------

TEST_F(ItemBulk, ReplaceTextCases) {
    // want is nullopt when nothing matched, which differs from a replacement that yields a text.
    struct Case {
        const char *text, *search, *with;
        bool caseSensitive;
        std::optional<std::string> want;
    };
    // Every match in a text is replaced, as "ab-ab" shows, and the search ignores case unless told
    // otherwise: in "ABCabc" the case-sensitive search for "abc" leaves the capitals alone.
    const Case cases[] = {
        {"abcd", "ABC", "X", false, "Xd"},       {"abcd", "ABC", "X", true, std::nullopt},
        {"ABCabc", "abc", "-", true, "ABC-"},    {"ab-ab", "ab", "xyz", false, "xyz-xyz"},
        {"ソ\\", "\\", "/", false, "ソ/"},        // "ソ" ends on the byte of "\": no match inside it
        {"アイ", "A", "B", false, std::nullopt},  // "ア" ends on the byte of "A"
        {"", "a", "b", false, std::nullopt},     {"鋼材 鋼材", "鋼材", "鉄", false, "鉄 鉄"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(masters::ReplaceText(c.text, c.search, c.with, c.caseSensitive), c.want) << c.text;
    }
}

// The steps build on each other: "ab" becomes "a本", then "ab本", then "axx". The last cut leaves 3
// bytes, not 4, because the fourth would be half of 本.
TEST_F(ItemBulk, ReplaceCutsAtACharacterBoundaryAndIsUndone) {
    setField(3001, "fTani", "ab");
    masters::ReplaceRequest request;
    request.search = "b";
    request.replacement = "本";  // "a本" would be 3 bytes; the unit holds 4
    masters::ReplaceItemTexts(tables(), work(), {3001}, request);
    EXPECT_EQ(textOf(3001, "fTani"), "a本");
    request.search = "a";
    request.replacement = "ab";  // "ab本" is 4 bytes: fits
    masters::ReplaceItemTexts(tables(), work(), {3001}, request);
    EXPECT_EQ(textOf(3001, "fTani"), "ab本");
    request.search = "b";
    request.replacement = "xx";  // "axx本" is 5 bytes: the double-byte character goes whole
    masters::ReplaceItemTexts(tables(), work(), {3001}, request);
    EXPECT_EQ(textOf(3001, "fTani"), "axx");
    // Undo goes back one command only, to "ab本" and not to the "ab" set at the start.
    undo();
    EXPECT_EQ(textOf(3001, "fTani"), "ab本");
}

}  // namespace
