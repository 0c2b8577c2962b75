/*
 * Undo snapshots and recovery copies are tested on one small estimate that is loaded into the work
 * tables before each test. An undo snapshot is a numbered file in the work folder; restoring reads
 * number 1 back into the tables, and copying one number over another lets a second undo act as a
 * redo. The tests change rows through small table helpers and compare the rows before and after. A
 * recovery copy is instead a complete estimate file, checked by reading it back under another key.
 */
#include "docfiles/undosnapshot.h"

#include <gtest/gtest.h>

#include "tests/support/estimatefilebytes.h"
#include "tests/support/recordbytes.h"
#include "tests/support/worktables.h"

namespace {

using docfiles::kMi6RecordSize;

// The small estimate read under FrmMis1.
class UndoTest : public WorkFolderTest {
protected:
    // Every test relies on these rows, so a failed read stops here with ASSERT_EQ before the test
    // body runs.
    void SetUp() override {
        WorkFolderTest::SetUp();
        writeBytes(file("small.mi6"), join(smallEstimate()));
        ASSERT_EQ(docfiles::ReadMi6File(file("small.mi6"), tables(), "FrmMis1", {}), 600);
    }

    // The rows of three tables under one key. The defaulted comparison goes through the vectors in
    // order, so rows that come back in a different order count as a difference. Memo and grid rows
    // are not part of it.
    struct State {
        std::vector<Row> header, lines, items;
        bool operator==(const State&) const = default;
    };
    State state(const std::string& key = "FrmMis1") {
        return {rowsOf("M8KENMEI.DB", key), rowsOf("M8MEISAI.DB", key), rowsOf("M8KBN.DB", key)};
    }

    // Returns void because the ASSERT macros need that. If the row is not found, the failure is
    // recorded and only this helper is left; the calling test runs on.
    void edit(const char* table, const std::vector<db::Value>& key,
              const std::vector<std::pair<const char*, db::Value>>& values) {
        db::Table t(*session_, "ZOLTINI6", table);
        t.open();
        ASSERT_TRUE(t.findKey(key));
        t.edit();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
    }
    void remove(const char* table, const std::vector<db::Value>& key) {
        db::Table t(*session_, "ZOLTINI6", table);
        t.open();
        ASSERT_TRUE(t.findKey(key));
        t.del();
    }
    // A bulk command's change: lines, items, amounts and a cover field.
    void change() {
        edit("M8MEISAI.DB", {"FrmMis1", 0, 1}, {{"fMei", "changed"}, {"fImage", db::Value()}, {"fURL", ""}});
        remove("M8MEISAI.DB", {"FrmMis1", 0, 2});
        remove("M8KBN.DB", {"FrmMis1", 3});
        addRow("M8MEISAI.DB", {{"fMisNo", "FrmMis1"}, {"fKouNo", 0}, {"fGyoNo", 9}, {"fHinCD", "1005"}});
        edit("M8KENMEI.DB", {"FrmMis1"}, {{"fKin", 9999.0}, {"fSouKin", 1.0}, {"fKMei", "new cover"}});
    }
};

TEST_F(UndoTest, SnapshotLayoutAndRestore) {
    const State before = state();
    docfiles::WriteUndoSnapshot(tables(), "FrmMis1", 1);
    const std::string snapshot = readBytes(workFile("temp001.dat"));
    ASSERT_EQ(snapshot.size() % kMi6RecordSize, 0u);
    std::vector<int> types;
    for (std::size_t at = 0; at < snapshot.size(); at += kMi6RecordSize) {
        // The first byte of each record is its type.
        types.push_back(snapshot[at]);
    }
    // B, C, line 1 with its two "jpg" chunks, line 2, line 3, the URL pair, two item records.
    EXPECT_EQ(types, (std::vector<int>{1, 2, 3, 8, 8, 3, 3, 7, 4, 4}));
    Mi6Record line{};
    std::memcpy(line.data(), snapshot.data() + 2 * kMi6RecordSize, kMi6RecordSize);
    EXPECT_EQ(i16At(line, 406), 7);  // full level: the supplier is stored

    change();
    // Makes sure the change took effect; otherwise the comparisons after the restore would hold
    // even if it did nothing.
    ASSERT_NE(state(), before);
    ASSERT_TRUE(docfiles::RestoreUndoSnapshot(tables(), "FrmMis1"));
    State after = state();
    EXPECT_EQ(after.lines, before.lines);
    EXPECT_EQ(after.items, before.items);
    // The header's amounts come back; its cover fields keep their new values.
    EXPECT_EQ(realOf(after.header[0], "fKin"), 1500);
    EXPECT_EQ(realOf(after.header[0], "fSouKin"), 1650);
    EXPECT_EQ(textOf(after.header[0], "fKMei"), "new cover");
    // Comparing the whole row with the old one plus the new cover name shows that no other header
    // field was altered by the restore.
    Row expected = before.header[0];
    expected["fKMei"] = db::Value("new cover");
    EXPECT_EQ(after.header[0], expected);
}

TEST_F(UndoTest, DamagedOrMissingSnapshotChangesNothing) {
    docfiles::WriteUndoSnapshot(tables(), "FrmMis1", 1);
    const std::string good = readBytes(workFile("temp001.dat"));
    // The tables are changed before the damaged files are tried, so a restore that got partway
    // before noticing the damage would show up as a difference from this state.
    change();
    const State changed = state();

    std::string cutRun = good;  // without the second "jpg" chunk of line 1
    cutRun.erase(4 * kMi6RecordSize, kMi6RecordSize);
    std::string noHeader = good.substr(kMi6RecordSize);
    const std::pair<const char*, std::string> cases[] = {
        {"cut inside a record", good.substr(0, good.size() - 100)},
        {"picture run cut short", cutRun},
        {"not beginning with header record B", noHeader},
        {"empty", ""},
    };
    for (const auto& [what, bytes] : cases) {
        writeBytes(workFile("temp001.dat"), bytes);
        EXPECT_THROW(docfiles::RestoreUndoSnapshot(tables(), "FrmMis1"), docfiles::Mi6FormatError) << what;
        EXPECT_EQ(state(), changed) << what;
    }
    fs::remove(workFile("temp001.dat"));
    // A missing file is reported with a different error type than a damaged one.
    EXPECT_THROW(docfiles::RestoreUndoSnapshot(tables(), "FrmMis1"), docfiles::FileError);
    EXPECT_EQ(state(), changed);

    // An estimate without a header row restores nothing.
    writeBytes(workFile("temp001.dat"), good);
    EXPECT_FALSE(docfiles::RestoreUndoSnapshot(tables(), "FrmMis7"));
    EXPECT_EQ(rowCountOfKey("FrmMis7"), 0u);
    EXPECT_EQ(state(), changed);
}

TEST_F(UndoTest, UndoAfterRecalculationToggles) {
    auto setAmount = [this](double v) { edit("M8KENMEI.DB", {"FrmMis1"}, {{"fKin", v}}); };
    auto amount = [this] { return realOf(rowsOf("M8KENMEI.DB", "FrmMis1")[0], "fKin"); };
    // The order matters: the present state goes to 2 before the restore overwrites it, and reaches
    // 1 only after 1 has been read. With 1500 in snapshot 1 and 2000 in the table, the first undo
    // saves 2000 to 2, restores 1500 and copies 2000 to 1, so the next undo brings 2000 back.
    auto undo = [this] {  // the window's Undo command
        docfiles::WriteUndoSnapshot(tables(), "FrmMis1", 2);
        ASSERT_TRUE(docfiles::RestoreUndoSnapshot(tables(), "FrmMis1"));
        docfiles::CopyUndoSnapshot(tables(), 2, 1);
    };
    // The recalculation: snapshot 1, copied over 2, then the change.
    docfiles::WriteUndoSnapshot(tables(), "FrmMis1", 1);
    docfiles::CopyUndoSnapshot(tables(), 1, 2);
    setAmount(2000);

    undo();
    EXPECT_EQ(amount(), 1500);
    undo();
    EXPECT_EQ(amount(), 2000);
    undo();
    EXPECT_EQ(amount(), 1500);
}

TEST_F(UndoTest, RecoveryCopyReopensAsTheSameEstimate) {
    // A memo under another key, which must not find its way into the copy.
    addRow("M6memo.db", {{"fMisNo", "FrmMis2"}, {"fMemo", "not this one"}});
    docfiles::RecoveryWindow window;
    window.backupDir = backupDir();
    // The slash cannot stand in a file name; the expected path has an underscore in its place and
    // "~=" in front.
    window.workName = "見積/1 0101_120000";
    window.state = {false, 12};
    window.columns = {{2, "fHinCD", 60, false, 0xFF, 0x10, 0},
                      {2, "fMei", 200, true, 0, 0, 2},
                      {3, "fKin", 90, true, 0, 0, 1}};
    ASSERT_TRUE(docfiles::WriteRecoveryCopy(tables(), "FrmMis1", window));
    const std::string path = backupDir() + "~=見積_1 0101_120000.mi6";
    EXPECT_EQ(docfiles::recoveryCopyPath(window), path);
    ASSERT_TRUE(fs::exists(path));

    docfiles::Mi6WindowState reopened;
    ASSERT_EQ(docfiles::ReadMi6File(path, tables(), "FrmMis5", {.window = &reopened}), 600);
    EXPECT_EQ(reopened.displayPattern, 12);
    EXPECT_FALSE(reopened.treeHidden);
    // The two sets of rows were read under different keys, so fMisNo must differ and is taken out
    // before comparing; fPass is left out of the comparison too.
    auto strip = [](std::vector<Row> rows) {
        for (Row& r : rows) {
            r.erase("fMisNo");
            r.erase("fPass");
        }
        return rows;
    };
    EXPECT_EQ(strip(rowsOf("M8MEISAI.DB", "FrmMis5")), strip(rowsOf("M8MEISAI.DB", "FrmMis1")));
    EXPECT_EQ(strip(rowsOf("M8KBN.DB", "FrmMis5")), strip(rowsOf("M8KBN.DB", "FrmMis1")));
    EXPECT_EQ(strip(rowsOf("M8KENMEI.DB", "FrmMis5")), strip(rowsOf("M8KENMEI.DB", "FrmMis1")));
    EXPECT_EQ(strip(rowsOf("M6memo.db", "FrmMis5")), strip(rowsOf("M6memo.db", "FrmMis1")));
    // The grid as the window showed it, under its display pattern (not the print-title kind "1").
    auto grid = rowsOf("M7Grid.DB", "FrmMis5");
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_EQ(textOf(grid[1], "fFldName"), "fMei");
    EXPECT_EQ(grid[1].at("fWidth"), db::Value(200));
    for (const Row& row : grid) {
        EXPECT_EQ(row.at("fPHyo"), db::Value(12));
    }
    // No report layouts in a recovery copy.
    const std::string bytes = readBytes(path);
    for (std::size_t at = 0; at < bytes.size(); at += kMi6RecordSize) {
        // The length 4 covers the type byte 8 and the three letters of the tag, which is how a
        // layout chunk would begin.
        EXPECT_NE(bytes.substr(at, 4), std::string("\x08rep", 4));
    }
}

TEST_F(UndoTest, RecoveryCopyIsSkippedForWorkFilesAndMissingHeaders) {
    docfiles::RecoveryWindow window;
    window.backupDir = backupDir();
    // A work name that already begins with "~=" is refused: the call returns false and the folder
    // stays empty.
    window.workName = "~=opened from a work file";
    EXPECT_FALSE(docfiles::WriteRecoveryCopy(tables(), "FrmMis1", window));
    EXPECT_TRUE(fs::is_empty(backupDir()));

    window.workName = "gone 0101_120000";
    const std::string path = docfiles::recoveryCopyPath(window);
    writeBytes(path, "an earlier copy");
    // No header row exists under this key. The call returns false before touching the path, so the
    // earlier copy survives.
    EXPECT_FALSE(docfiles::WriteRecoveryCopy(tables(), "FrmMis8", window));
    EXPECT_EQ(readBytes(path), "an earlier copy");

    window.backupDir.clear();  // never the root folder
    EXPECT_ANY_THROW(docfiles::WriteRecoveryCopy(tables(), "FrmMis1", window));
}

}  // namespace
