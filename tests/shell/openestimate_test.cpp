/*
 * Checks the functions behind opening, adapting, repairing, creating and carrying over an estimate
 * by the rows they leave in the work tables. A database test first writes rows under an estimate
 * key such as "FrmMis", then calls one shell function through tables(), and reads the same key
 * back to compare. Reading back rather than trusting return values also shows which fields were
 * left blank and which hold 0. The command line, caption and tax tests need no tables and call
 * their functions directly.
 */
#include "shell/openestimate.h"

#include <gtest/gtest.h>

#include <tuple>

#include "core/settingsrecord.h"
#include "platform/text/datetime.h"
#include "platform/text/pathtext.h"
#include "tests/support/estimaterows.h"

namespace {

using estimate_test::Row;
namespace fs = std::filesystem;

class OpenEstimate : public estimate_test::WorkFolderTest {
protected:
    // Returns a reference into rows_, so the next header() call invalidates the row returned
    // before; take a fresh one after each change. The EXPECT only records a wrong row count, and
    // at(0) then throws when there is no row at all.
    const Row& header(const std::string& key) {
        rows_ = rowsOf("M8KENMEI.DB", key);
        EXPECT_EQ(rows_.size(), 1u);
        return rows_.at(0);
    }
    // Gives a blank field as the word "null", so a comparison can tell it from an empty text; a
    // value that is neither text nor null goes through show().
    static std::string text(const Row& row, const char* name) {
        const db::Value& v = row.at(name);
        return v.isText() ? v.text() : v.isNull() ? "null" : estimate_test::show(v);
    }
    static double number(const Row& row, const char* name) { return row.at(name).toDouble(); }
    // Changes fields of an existing header row only. The ASSERT leaves this helper, not the
    // calling test, so after a failed locate the test runs on with the row unchanged.
    void setHeader(const std::string& key, const estimate_test::Values& values) {
        db::Table t(*session_, "ZOLTINI6", "M8KENMEI.DB");
        t.open();
        ASSERT_TRUE(t.locate("fMisNo", db::Value(key)));
        t.edit();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
    }
    // Owns the row that header() hands out by reference.
    std::vector<Row> rows_;
};

TEST(OpenDispatch, TheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool opens;
        int mode;
        std::string stored;
    };
    // The first argument alone decides whether a file opens, its extension in either letter case.
    // Mode 1 and the stored path need exactly three arguments with the last exactly "1": "1 " with
    // a blank, or a fourth argument, falls back to mode 0 with no stored path.
    const Case cases[] = {
        {{}, false, 0, ""},
        {{"a.txt"}, false, 0, ""},
        {{"a.MI6"}, true, 0, ""},
        {{"a.zlt", "b.mi6"}, true, 0, ""},
        {{"a.mv4", "b.mi6", "1"}, true, 1, "b.mi6"},
        {{"a.mi6", "b.mi6", "1 "}, true, 0, ""},
        {{"a.mi6", "b.mi6", "2", "x"}, true, 0, ""},
    };
    for (const Case& c : cases) {
        const auto open = shell::CommandLineFile(c.args);
        ASSERT_EQ(open.has_value(), c.opens) << c.args.size();
        if (open) {
            EXPECT_EQ(open->path, c.args[0]);
            EXPECT_EQ(open->mode, c.mode);
            EXPECT_EQ(open->storedPath, c.stored);
        }
    }
}

TEST_F(OpenEstimate, AFileIsOpenWhenItsCanonicalPathOrTheFileItselfIsStored) {
    writeBytes(file("a.mi6"), "x");
    // The folder has to exist for "sub/../a.mi6" to resolve to a real file.
    fs::create_directories(filesFolder() + "sub");
    fs::create_symlink(file("a.mi6"), file("link.mi6"));
    addWork("M8KENMEI.DB", {{"fMisNo", "FrmMis"}, {"fPass", filesFolder() + "sub/../a.mi6"}});
    // A header with no stored path, as an estimate that was never saved has; it must not match any
    // file looked for below.
    addWork("M8KENMEI.DB", {{"fMisNo", "FrmMis_1"}, {"fPass", ""}});

    EXPECT_EQ(shell::FindOpenEstimate(tables(), file("a.mi6")), "FrmMis");
    EXPECT_EQ(shell::FindOpenEstimate(tables(), file("link.mi6")), "FrmMis");
    EXPECT_EQ(shell::FindOpenEstimate(tables(), filesFolder() + "./sub/../a.mi6"), "FrmMis");
    // Another letter case is another file here, unless it is the same file.
    EXPECT_FALSE(shell::FindOpenEstimate(tables(), file("A.mi6")));
    // No such file exists, so there is nothing to resolve, and the blank path of FrmMis_1 must not
    // count as a match.
    EXPECT_FALSE(shell::FindOpenEstimate(tables(), file("b.mi6")));
    EXPECT_EQ(shell::AlreadyOpenMessage(file("a.mi6")), "ﾌｧｲﾙ a.mi6 は既に開かれています");
}

TEST_F(OpenEstimate, RootItemAndOlderFormats) {
    addWork("M8KENMEI.DB",
            {{"fMisNo", "FrmMis"}, {"fYY1", 2024}, {"fMM1", 2}, {"fDD1", 29}, {"fYusen", "1"}});
    db::Table h(*session_, "ZOLTINI6", "M8KENMEI.DB");
    h.open();
    h.edit();
    h.field("fKin").clear();  // a blank number, as an old reader leaves it
    h.post();
    // Item 0 is left out on purpose, so that the root has to be added. Parent 999 is how the older
    // rows say "not linked"; items 1 and 4 carry it.
    for (auto [kou, parent] : {std::pair{1, 999}, {2, 1}, {3, 0}, {4, 999}}) {
        addWork("M8KBN.DB", {{"fMisNo", "FrmMis"}, {"fKouNo", kou}, {"fFLG", 1}, {"fOKouNo", parent}});
    }
    EXPECT_TRUE(shell::EnsureRootItem(tables(), "FrmMis"));
    // The root is there now: a second call adds nothing and says so.
    EXPECT_FALSE(shell::EnsureRootItem(tables(), "FrmMis"));
    const Row root = rowsOf("M8KBN.DB", "FrmMis").at(0);
    EXPECT_EQ(root.at("fKouNo").integer(), 0);
    EXPECT_EQ(root.at("fFLG").integer(), 1);
    EXPECT_EQ(root.at("fOKouNo").integer(), 0);
    EXPECT_EQ(root.at("fTKin").toDouble(), 0);
    EXPECT_FALSE(root.at("fTKin").isNull());

    // The result lists the items whose parent was 999, in item order. The last argument replaces
    // the header's fYusen, "1" before and "2" after.
    EXPECT_EQ(shell::AdaptOlderEstimate(tables(), "FrmMis", 400, "2"), (std::vector<int>{1, 4}));
    const Row& adapted = header("FrmMis");
    EXPECT_EQ(text(adapted, "fYusen"), "2");
    EXPECT_EQ(text(adapted, "fTanKu"), "1");
    EXPECT_EQ(number(adapted, "fCrDate"), *text::encodeDate(2024, 2, 29));
    EXPECT_FALSE(adapted.at("fKin").isNull());
    std::vector<int> parents;
    for (const Row& r : rowsOf("M8KBN.DB", "FrmMis")) {
        parents.push_back(static_cast<int>(r.at("fOKouNo").integer()));
    }
    // Items 0 to 4 in order: the added root, then 999 turned into 1000 for items 1 and 4, while
    // the real parents 1 and 0 of items 2 and 3 stay.
    EXPECT_EQ(parents, (std::vector<int>{0, 1000, 1, 0, 1000}));

    // A first date that is no date leaves the creation date; version 5 files keep theirs.
    setHeader("FrmMis", {{"fYY1", 2023}, {"fMM1", 2}, {"fDD1", 30}, {"fCrDate", 100.0}});
    shell::AdaptOlderEstimate(tables(), "FrmMis", 300, "1");
    EXPECT_EQ(number(header("FrmMis"), "fCrDate"), 100.0);
    // The first date is valid this time, so only the version 500 can be what keeps the creation
    // date at 100.
    setHeader("FrmMis", {{"fYY1", 2020}, {"fMM1", 1}, {"fDD1", 1}});
    shell::AdaptOlderEstimate(tables(), "FrmMis", 500, "1");
    EXPECT_EQ(number(header("FrmMis"), "fCrDate"), 100.0);

    // The steps are chosen by version word. Of the versions tried, 105 still has its tree
    // recalculated and 110 does not; 500 still gets the older header step but keeps its creation
    // date; 600 has its own window state. A version of 0 counts as old.
    const auto a = shell::AdaptationFor(105);
    EXPECT_TRUE(a.recalcTree && a.olderHeader && a.creationDate && a.labourFactorSums && !a.storedLayout);
    const auto b = shell::AdaptationFor(500);
    EXPECT_TRUE(!b.recalcTree && b.olderHeader && !b.creationDate && !b.labourFactorSums && b.storedLayout);
    const auto c = shell::AdaptationFor(600);
    EXPECT_TRUE(c.windowState && !c.olderHeader && c.storedLayout);
    EXPECT_TRUE(shell::AdaptationFor(0).labourFactorSums);
    EXPECT_FALSE(shell::AdaptationFor(110).recalcTree);
}

// What was read of a damaged file: link lines name items 1 and 3 that never came, item 2 hangs
// below item 5 that never came, item 4 is not linked.
TEST_F(OpenEstimate, RepairedItemLinksNameOnlyItemsThatAreThere) {
    for (auto [kou, parent] : {std::pair{0, 0}, {2, 5}, {4, 1000}}) {
        addWork("M8KBN.DB", {{"fMisNo", "FrmMis"}, {"fKouNo", kou}, {"fFLG", 1}, {"fOKouNo", parent}});
    }
    // A code such as "1" or "3" makes the line a link to that item, while 1001 is an ordinary line
    // and must not create an item. The link to 3 stands in item 1, which has lines but no item
    // row.
    for (auto [kou, gyo, code] : {std::tuple{0, 1, "1"}, {0, 2, "2"}, {0, 3, "1001"}, {1, 1, "3"}}) {
        addWork("M8MEISAI.DB", {{"fMisNo", "FrmMis"}, {"fKouNo", kou}, {"fGyoNo", gyo}, {"fHinCD", code}});
    }
    // Only the items that had to be added are returned. Item 2 is repaired as well but was already
    // there.
    EXPECT_EQ(shell::RepairItemLinks(tables(), "FrmMis"), (std::vector<int>{1, 3}));
    std::vector<std::tuple<int, int, int>> items;  // item, flag, parent
    for (const Row& r : rowsOf("M8KBN.DB", "FrmMis")) {
        items.emplace_back(static_cast<int>(r.at("fKouNo").integer()),
                           static_cast<int>(r.at("fFLG").integer()),
                           static_cast<int>(r.at("fOKouNo").integer()));
        // Holds for the added items too: their amount is a number, not blank.
        EXPECT_FALSE(r.at("fTKin").isNull());
    }
    // Added items hang where their link line stands: 1 below the root, 3 below item 1. Item 2
    // loses the parent 5 that does not exist and becomes unlinked (1000) with flag 0; item 4 was
    // unlinked already and keeps its flag.
    EXPECT_EQ(items, (std::vector<std::tuple<int, int, int>>{
                         {0, 1, 0}, {1, 1, 0}, {2, 0, 1000}, {3, 1, 1}, {4, 1, 1000}}));
    // A second run finds nothing to do, so repairing twice is harmless.
    EXPECT_TRUE(shell::RepairItemLinks(tables(), "FrmMis").empty());
}

TEST_F(OpenEstimate, AdaptationsByVersionWord) {
    // Per key: a stale header total, one counted line of 1500 with labour factor 2 × 1.5, an
    // item 1 not linked in the old way with a linked child 2.
    const auto build = [this](const std::string& key) {
        addWork("M8KENMEI.DB", {{"fMisNo", key}, {"fKin", 999.0}, {"fBuKin2", 7.0}});
        addWork("M8MEISAI.DB", {{"fMisNo", key},
                                {"fKouNo", 0},
                                {"fGyoNo", 1},
                                {"fHinCD", "1001"},
                                {"fGyoKu", 0},
                                {"fMSu", "2"},
                                {"fGSu", "2"},
                                {"fKake", 1.5},
                                {"fKin", "1500"}});
        for (auto [kou, parent] : {std::pair{1, 999}, {2, 1}}) {
            addWork("M8KBN.DB", {{"fMisNo", key}, {"fKouNo", kou}, {"fFLG", 1}, {"fOKouNo", parent}});
        }
    };
    struct Case {
        int version;
        double fKin;
        double fBuKin2;
        int childFlag;
    };
    // At 105 the stale 999 is recalculated to the line's 1500 and the factor sum becomes 2 × 1.5 =
    // 3. At 400 only the factor sum is rebuilt, at 500 neither. Up to 500 the child of the
    // unlinked item 1 gets flag 0; at 600 it keeps 1.
    for (const Case& c :
         {Case{105, 1500, 3, 0}, Case{400, 999, 3, 0}, Case{500, 999, 7, 0}, Case{600, 999, 7, 1}}) {
        // A key per version keeps the rows of one case out of the next.
        const std::string key = "FrmMis_" + std::to_string(c.version);
        build(key);
        shell::AdaptEstimate(tables(), key, c.version, "1");
        const Row& h = header(key);
        EXPECT_EQ(number(h, "fKin"), c.fKin) << c.version;
        EXPECT_EQ(number(h, "fBuKin2"), c.fBuKin2) << c.version;
        const auto items = rowsOf("M8KBN.DB", key);
        ASSERT_EQ(items.size(), 3u) << c.version;  // the root item added
        EXPECT_EQ(items[0].at("fKouNo").integer(), 0);
        EXPECT_EQ(items[2].at("fFLG").integer(), c.childFlag) << c.version;
    }
}

TEST_F(OpenEstimate, StoredPathOfTheCommandLineAndOfACopy) {
    addWork("M8KENMEI.DB", {{"fMisNo", "FrmMis"}, {"fPass", "/old/a.mi6"}});
    writeBytes(file("stored.mi6"), "x");
    // The file only has to exist: its content "x" is no estimate. The canonical path is what gets
    // stored.
    EXPECT_TRUE(shell::SetCommandLinePath(tables(), "FrmMis", file("stored.mi6")));
    EXPECT_EQ(text(header("FrmMis"), "fPass"), fs::canonical(file("stored.mi6")).string());
    // A file that is not there gives false and also blanks the path stored before, rather than
    // leaving the old one.
    EXPECT_FALSE(shell::SetCommandLinePath(tables(), "FrmMis", file("missing.mi6")));
    EXPECT_TRUE(header("FrmMis").at("fPass").isNull());
    shell::ClearStoredPath(tables(), "FrmMis");
    EXPECT_EQ(text(header("FrmMis"), "fPass"), "null");  // the empty text is blank
}

// A Shift-JIS file name copied from Windows: the stored path is UTF-8 text that gives back the
// file's own bytes, and messages show the name readably.
TEST_F(OpenEstimate, AFileNameThatIsNotUtf8IsStoredAsTextAndFoundAgain) {
    const std::string sjis = file("\x8C\xA9\x90\xCF.mi6");  // 見積.mi6 in CP932
    writeBytes(sjis, "x");
    addWork("M8KENMEI.DB", {{"fMisNo", "FrmMis"}});
    // A second header, so that the command line's way of storing the path is checked apart from
    // SetOpenedPath.
    addWork("M8KENMEI.DB", {{"fMisNo", "FrmMis_1"}});

    shell::SetOpenedPath(tables(), "FrmMis", sjis);
    const std::string stored = text(header("FrmMis"), "fPass");
    // Each byte that is not valid UTF-8 becomes the character U+F700 plus the byte, so 0x8C is
    // stored as U+F78C and can be turned back; the ASCII part stays as it is.
    EXPECT_EQ(stored, filesFolder() + "\uF78C\uF7A9\uF790\uF7CF.mi6");
    EXPECT_EQ(shell::FindOpenEstimate(tables(), sjis), "FrmMis");
    EXPECT_TRUE(shell::SetCommandLinePath(tables(), "FrmMis_1", sjis));
    EXPECT_EQ(text(header("FrmMis_1"), "fPass"), text::pathToText(fs::canonical(sjis).string()));
    EXPECT_EQ(shell::AlreadyOpenMessage(sjis), "ﾌｧｲﾙ 見積.mi6 は既に開かれています");
}

TEST_F(OpenEstimate, ANewEstimateCarriesTheSettingsRecordDefaults) {
    {
        // The block closes this table before it is opened again below, so the defaults are read
        // from the posted record.
        db::Table drv(*session_, "ZOLTINI6", "M8drv.DB");
        drv.open();
        drv.edit();
        drv.field("fZSyori").setInteger(3);
        drv.field("fZHasu").setInteger(2);
        drv.field("fRou2").setFloat(1500.5);
        drv.field("fPPat3").setString("rep3.rp5");
        drv.field("fSyaCD").setInteger(4);
        drv.field("fYusen").setInteger(2);
        drv.post();
    }
    db::Table drv(*session_, "ZOLTINI6", "M8drv.DB");
    drv.open();
    db::Table jyo(*session_, "ZOLTTBL6", "M6JYOMEI.DB");
    jyo.open();
    // With no row in the condition-name master, the built-in names are given.
    const auto builtIn = shell::ConditionNames(jyo);
    EXPECT_EQ(builtIn,
              (std::vector<std::string>{"工事名", "工事場所", "有効期限", "備  考", "概　要", "支払条件"}));
    addMaster("M6JYOMEI.DB", {{"fCD", 1}, {"fMei1", "件名"}, {"fMei6", "支払"}});
    // The table was opened before the row was added and has to read again to see it.
    jyo.refresh();
    const auto names = shell::ConditionNames(jyo);
    EXPECT_EQ(names.front(), "件名");
    // Once the master has a set, a name it leaves out is blank; the built-in names do not fill the
    // gaps.
    EXPECT_EQ(names[1], "");

    const double today = *text::encodeDate(2025, 4, 3);
    shell::AppendNewEstimate(tables(), "FrmMis_2", core::SettingsRecord(drv), names, today);
    const Row& h = header("FrmMis_2");
    // Values set in the settings record above (such as 3, 2, 1500.5 and rep3.rp5) stand beside
    // fixed defaults. Numbers among them are compared as text, because these header fields hold
    // text.
    const std::pair<const char*, const char*> texts[] = {
        {"fNengo2", "令和"}, {"fKeiCD", "1"},       {"fKeisyo", "御中"},    {"fZSyori", "3"},
        {"fZHasu", "2"},     {"fJyuKu", "1"},       {"fPHyo", "1"},         {"fHyodai", "御見積書"},
        {"fPPatNo", "1"},    {"fTanKu", "1"},       {"fJyo1", "件名"},      {"fJyo6", "支払"},
        {"fRoumu1", "0"},    {"fRoumu2", "1500.5"}, {"fPPat3", "rep3.rp5"}, {"fYusen", "2"},
    };
    for (const auto& [name, value] : texts) {
        EXPECT_EQ(text(h, name), value) << name;
    }
    // The date is split into its western parts with the era's base year beside it: 2025 with 2018.
    // The null check matters for fKin and fYY1, which must hold 0 and not be blank.
    const std::pair<const char*, double> numbers[] = {
        {"fYY2", 2025}, {"fMM2", 4},     {"fDD2", 3},   {"fWa2", 2018}, {"fTRitsu", 100},
        {"fHasu", 1},   {"fZRitsu", 10}, {"fSyaCD", 4}, {"fKin", 0},    {"fYY1", 0},
    };
    for (const auto& [name, value] : numbers) {
        EXPECT_EQ(number(h, name), value) << name;
        EXPECT_FALSE(h.at(name).isNull()) << name;
    }
    const auto items = rowsOf("M8KBN.DB", "FrmMis_2");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].at("fFLG").integer(), 1);
}

TEST(CopyCaption, FirstFreeNumberUpTo499) {
    // Number 3 is free between taken ones, so the gap is filled instead of going on to 5.
    std::set<std::string> open = {"コピー1 ～ 見積", "コピー2 ～ 見積", "コピー4 ～ 見積"};
    const auto taken = [&](const std::string& c) { return open.count(c) > 0; };
    EXPECT_EQ(shell::CopyCaption("コピー", "見積", taken), "コピー3 ～ 見積");
    // The prefix is part of the caption asked about, so another prefix starts at 1 again.
    EXPECT_EQ(shell::CopyCaption("繰越", "見積", taken), "繰越1 ～ 見積");
    // When every caption is taken the search stops at 499 and returns that one although it is in
    // use, so it cannot run forever.
    EXPECT_EQ(shell::CopyCaption("コピー", "x", [](const std::string&) { return true; }), "コピー499 ～ x");
}

TEST(CarryOver, PreviousTotalByTaxMode) {
    EXPECT_EQ(shell::PreviousTotal("1", 10005, 10, 1, 0), 10005 + 1001);  // 1000.5 rounded half up
    EXPECT_EQ(shell::PreviousTotal("1", 10005, 10, 2, 0), 10005 + 1000);  // truncated
    EXPECT_EQ(shell::PreviousTotal("1", 10001, 10, 3, 0), 10001 + 1001);  // 1000.1 up
    // Mode "2" adds no tax and ignores the last argument, here 99. Mode "3" returns the last
    // argument as the total, and an empty mode gives 0.
    EXPECT_EQ(shell::PreviousTotal("2", 10005, 10, 1, 99), 10005);
    EXPECT_EQ(shell::PreviousTotal("3", 10005, 10, 1, 11006), 11006);
    EXPECT_EQ(shell::PreviousTotal("", 10005, 10, 1, 11006), 0);
}

TEST_F(OpenEstimate, CarryOverKeepsItemRowsOrClearsTheEstimate) {
    for (int option : {0, 1}) {
        const std::string key = "FrmMis_" + std::to_string(option);
        addThreeLevelEstimate(key);
        setHeader(key, {{"fZenSei", 1000.0},
                        {"fNyukin", 300.0},
                        {"fZRitsu", 10},
                        {"fZHasu", "1"},
                        {"fEdDate", 5.0},
                        {"fPrDate", 6.0}});
        // Two headings and a subtotal, placed with gaps in the line numbers, to show which special
        // lines survive and how they are renumbered.
        addLine(key, 1, 3, "91000", "見出し", 6, "0", "0");
        addLine(key, 1, 4, "91001", "小計", 5, "0", "0");
        addLine(key, 3, 5, "91000", "見出し2", 6, "0", "0");

        // 45000.25 is the new creation date, its day fraction kept; it only happens to resemble
        // the estimate's total of 45000.
        shell::CarryOverEstimate(tables(), key, option, 45000.25);
        const Row& h = header(key);
        // The old balance less the payment, plus this estimate's total and its 10 % tax: 1000 -
        // 300 + 45000 + 4500 = 50200. The payment is then reset to 0, so it is not taken off
        // twice.
        EXPECT_EQ(number(h, "fZenSei"), 1000 - 300 + 45000 + 4500) << option;
        EXPECT_EQ(number(h, "fNyukin"), 0);
        EXPECT_EQ(number(h, "fCrDate"), 45000.25);
        EXPECT_TRUE(h.at("fEdDate").isNull());
        EXPECT_TRUE(h.at("fPrDate").isNull());

        std::vector<std::string> lines;
        for (const Row& r : rowsOf("M8MEISAI.DB", key)) {
            lines.push_back(std::to_string(r.at("fKouNo").integer()) + "/" +
                            std::to_string(r.at("fGyoNo").integer()) + ":" + text(r, "fHinCD"));
        }
        std::vector<int> items;
        for (const Row& r : rowsOf("M8KBN.DB", key)) {
            items.push_back(static_cast<int>(r.at("fKouNo").integer()));
        }
        if (option == 0) {
            EXPECT_TRUE(lines.empty());
            // Option 0 leaves just the root item.
            EXPECT_EQ(items, std::vector<int>{0});
        } else {
            // Option 1 keeps the item links (codes 1, 2 and 3) and the headings 91000, and drops
            // the subtotal 91001 and the counted lines. What stays is numbered from 1 within its
            // item: the heading at 1/3 moves to 1/2, the one at 3/5 to 3/1.
            EXPECT_EQ(lines, (std::vector<std::string>{"0/1:1", "0/2:3", "1/1:2", "1/2:91000", "3/1:91000"}));
            EXPECT_EQ(items, (std::vector<int>{0, 1, 2, 3}));
        }
    }
}

}  // namespace
