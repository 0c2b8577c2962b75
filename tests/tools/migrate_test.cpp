#include "tools/migrate.h"
#include "platform/ui/runprogress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <map>

#include "core/schema.h"
#include "masters/itemfolders.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/text/cp932.h"
#include "tests/support/oldtablebytes.h"
#include "tests/support/pgserver.h"
#include "tests/support/tempdir.h"
#include "tools/oldtable.h"

namespace {

namespace fs = std::filesystem;
using namespace oldtablebytes;

std::string oldTableOf(std::vector<Field> fields, std::vector<std::string> records) {
    Table t;
    t.fields = std::move(fields);
    t.records = std::move(records);
    return t.build();
}

std::string oldIndexRow(int code, const std::string& name, const std::string& path) {
    return int16(static_cast<std::int16_t>(code)) + alpha(name, 20) + alpha(path, 80);
}

const std::vector<std::string_view> kTargets = {
    core::tablefile::M6KIS, core::tablefile::M8TIS,    core::tablefile::M6TNT,  core::tablefile::M6BCO,
    core::tablefile::M6KOM, core::tablefile::M6JYOMEI, core::tablefile::M6TANI, core::tablefile::M6FUK,
    core::tablefile::M8PRH, core::tablefile::M6HAT,    core::tablefile::M8SYA,  core::tablefile::M7HINCD,
};

// A folder no one can write in for as long as it lives: its mode bars other users, and root (whom
// modes do not bar) meets the immutable flag where the file system has one.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& folder) : folder_(folder) {
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        if (::geteuid() == 0) {
            immutable_ = setImmutable(true);
        }
    }
    ~ReadOnlyFolder() {
        if (immutable_) {
            setImmutable(false);
        }
        std::error_code ec;
        fs::permissions(folder_,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                        ec);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool holds() const { return ::geteuid() != 0 || immutable_; }

private:
    bool setImmutable(bool on) const {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    fs::path folder_;
    bool immutable_ = false;
};

// An old installation (old/DATA0, old/DATA1, old/Reports, item folders beside DATA0) and a current
// one (prog/ze80.ini, new/data/work with the item-master list, new/tbl with the twelve masters,
// new/rep).
class MigrationRun : public ::testing::Test {
protected:
    MigrationRun() {
        for (const char* d : {"prog", "new/data/work", "new/tbl", "new/rep", "old/DATA0", "old/DATA1",
                              "old/Reports", "old/hin1", "old/HIN2", "old/Hin3"}) {
            fs::create_directories(dir_ / d);
        }
        writeBytes(dir_ / "prog" / "ze80.ini", "[Path]\r\nAliasIni=" + path("new/data/work/") +
                                                   "\r\nAliasTbl=" + path("new/tbl/") +
                                                   "\r\nRepDir=" + path("new/rep") + "\r\n");
        // The current item-master list holds 1 and 3.
        const auto management = db::Database::open(db::Location::folderAt(dir_ / "new/data/work"));
        management->createTable(core::tableDef(core::tablefile::M6hink));
        for (const int code : {1, 3}) {
            db::Table t(session_, path("new/data/work/"), std::string(core::tablefile::M6hink));
            t.open();
            t.append();
            t["fCD"].setInteger(code);
            t["fMei"].setString("cur" + std::to_string(code));
            t["fPath"].setString("/x/");
            t.post();
        }
        const auto masterDb = db::Database::open(db::Location::folderAt(dir_ / "new/tbl"));
        for (const std::string_view target : kTargets) {
            masterDb->createTable(core::tableDef(target));
        }
        {
            db::Table t(session_, path("new/tbl/"), std::string(core::tablefile::M6TNT));
            t.open();
            t.append();
            t["fTanCD"].setInteger(1);
            t["fTMei"].setString("old");
            t.post();
        }
        for (const std::string_view keep : {core::tablefile::M6HAT, core::tablefile::M8SYA}) {
            db::Table t(session_, path("new/tbl/"), std::string(keep));
            t.open();
            t.append();
            t.post();
        }

        // The old index: a Windows path, a plain one, and a folder that is not here.
        put("old/DATA0/M6HINK.DB",
            oldTableOf(
                {{"fCD", kShort, 2}, {"fMei", kAlpha, 20}, {"fPath", kAlpha, 80}},
                {oldIndexRow(1, "first", "C:\\ZOLT\\HIN1\\"), oldIndexRow(2, "second", path("old/HIN2")),
                 oldIndexRow(3, "third", "D:\\OLD\\HIN3"), oldIndexRow(4, "gone", "C:\\NOPE\\")}));
        // hin1: an M7 pair, set items and both category files.
        put("old/hin1/M7HINMEI.DB",
            oldTableOf({{"fCD", kLong, 4}, {"fMei", kAlpha, 40}, {"fTanka", kNumber, 8}},
                       {int32(1001) + alpha("\x93\x53\x8B\xD8", 40) + real(12.5),
                        int32(1002) + alpha("B", 40) + blank(8)}));
        put("old/hin1/M7HIMST.db",
            oldTableOf({{"fCD", kShort, 2}, {"fMei2", kAlpha, 30}}, {int16(1) + alpha("class", 30)}));
        put("old/hin1/M6HINSET.db", oldTableOf({{"fCD", kLong, 4}, {"fGyo", kShort, 2}, {"fHinCD", kLong, 4}},
                                               {int32(1001) + int16(1) + int32(1002)}));
        put("old/hin1/hinload_KB.dat", "kb");
        put("old/hin1/HINLOAD_SK.DAT", "sk");
        // HIN2: items without classes.
        put("old/HIN2/M6HINMEI.db", oldTableOf({{"fCD", kLong, 4}}, {int32(2001)}));
        // Hin3: M5 and M7 pairs.
        put("old/Hin3/M5HINMEI.db", oldTableOf({{"fCD", kLong, 4}}, {int32(3005)}));
        put("old/Hin3/M5HIMST.db", oldTableOf({{"fCD", kShort, 2}}, {int16(5)}));
        put("old/Hin3/M7HINMEI.db", oldTableOf({{"fCD", kLong, 4}}, {int32(3007)}));
        put("old/Hin3/M7HIMST.db", oldTableOf({{"fCD", kShort, 2}}, {int16(7)}));

        // Masters of generation M6 (M6HINCD beside M7HINCD), without supplier and company tables.
        for (const char* name : {"M6KIS.db", "M6TIS.db", "M6BCO.db", "M6KOM.db", "M6JYOMEI.db", "M6Tani.db",
                                 "M6FUK.db", "M6PRH.db", "M6HINCD.db", "M7HINCD.db"}) {
            put(std::string("old/DATA1/") + name, oldTableOf({{"fUnused", kAlpha, 4}}, {alpha("x", 4)}));
        }
        put("old/DATA1/M6TNT.db",
            oldTableOf({{"fTanCD", kShort, 2}, {"fTMei", kAlpha, 20}}, {int16(5) + alpha("new", 20)}));
        put("old/DATA1/M5TNT.db",
            oldTableOf({{"fTanCD", kShort, 2}, {"fTMei", kAlpha, 20}}, {int16(9) + alpha("m5", 20)}));

        for (const char* name : {"a.RP4", "b.rp5", "c.bmp", ".x.rp4"}) {
            put(std::string("old/Reports/") + name, name);
        }
    }

    std::string path(const std::string& relative) const { return (dir_.path() / relative).string(); }
    void put(const std::string& relative, const std::string& bytes) { writeBytes(dir_ / relative, bytes); }

    tools::MigrationFolders folders() const {
        tools::MigrationFolders f;
        f.program = path("prog/");
        f.oldManagement = path("old/DATA0");
        f.oldMaster = path("old/DATA1/");
        f.oldReport = path("old/Reports");
        return f;
    }

    // Runs as the window does: the checks, then the run. Returns the run's error text, if any.
    std::string run() {
        tools::MigrationFolders f = folders();
        const auto message = tools::CheckMigrationFolders(f);
        if (message) {
            return *message;
        }
        tools::Migration migration(session_, f, [this](const std::string& s) { statuses_.push_back(s); });
        try {
            migration.Run();
        } catch (const std::exception& e) {
            log_ = migration.log();
            return e.what();
        }
        log_ = migration.log();
        return {};
    }

    std::vector<std::vector<db::Value>> rows(const std::string& folder, std::string_view table) {
        db::Table t(session_, folder, std::string(table));
        t.open();
        std::vector<std::vector<db::Value>> out;
        for (t.first(); !t.eof(); t.next()) {
            std::vector<db::Value> row;
            for (int i = 0; i < t.fieldCount(); ++i) {
                row.push_back(t.field(i).value());
            }
            out.push_back(row);
        }
        return out;
    }

    // The list's codes and folders.
    std::map<int, std::string> listed() {
        std::map<int, std::string> out;
        for (const auto& row : rows(path("new/data/work/"), core::tablefile::M6hink)) {
            out[static_cast<int>(row[0].integer())] = row[2].isText() ? row[2].text() : "";
        }
        return out;
    }

    // Everything a stopped run must leave alone: the folders beside the work folder, the list, the
    // masters' rows.
    std::string currentState() {
        std::string out;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ / "new/data")) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        for (const auto& n : names) {
            out += n + ";";
        }
        for (const auto& [code, folder] : listed()) {
            out += std::to_string(code) + "=" + folder + ";";
        }
        for (const std::string_view target : kTargets) {
            out += std::string(target) + ":";
            out += masters::FolderHasTable(db::Location::folderAt(dir_ / "new/tbl"), target)
                       ? std::to_string(rows(path("new/tbl/"), target).size())
                       : std::string("none");
            out += ";";
        }
        const auto tnt = rows(path("new/tbl/"), core::tablefile::M6TNT);
        out += tnt.empty() ? "" : tnt[0][1].text();
        return out;
    }

    std::map<std::string, std::string> oldFiles() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir_ / "old")) {
            if (e.is_regular_file()) {
                out[e.path().string()] = readBytes(e.path());
            }
        }
        return out;
    }

    TempDir dir_;
    db::Session session_{"migr"};
    std::vector<std::string> statuses_;
    std::vector<std::string> log_;
};

// Before anything changes the run tells which masters it replaces that hold rows: the staff table
// with its one row; the supplier and company tables, which have no old file, stay and are not named.
TEST_F(MigrationRun, TheMastersHoldingRowsAreNamedBeforeAnyChange) {
    tools::MigrationFolders f = folders();
    ASSERT_FALSE(tools::CheckMigrationFolders(f));
    tools::Migration migration(session_, f);
    migration.Prepare();
    const auto held = migration.ReplacedRows();
    EXPECT_EQ(held,
              (std::vector<std::pair<std::string, std::int64_t>>{{std::string(core::tablefile::M6TNT), 1}}));
    EXPECT_EQ(
        tools::ReplaceMastersQuestion(f.newMaster, held),
        "\r\n移行先のマスタには既にデータがあります。\r\n" + f.newMaster.kept() + "\r\n\r\n" +
            std::string(core::tablefile::M6TNT) +
            ": 1 件\r\n\r\n移行すると、これらの内容は全て旧バージョンの内容に置き換わります。移行しますか？");
    // Nothing was changed by asking; the run prepared here goes on from it.
    db::Table staff(session_, path("new/tbl/"), std::string(core::tablefile::M6TNT));
    staff.open();
    EXPECT_EQ(staff.recordCount(), 1);
    staff.close();
    migration.Run();
    staff.open();
    ASSERT_EQ(staff.recordCount(), 1);
    staff.first();
    EXPECT_EQ(staff["fTMei"].asString(), "new");
}

TEST_F(MigrationRun, TheFoldersAreCheckedInOrderWithTheirMessages) {
    tools::MigrationFolders f = folders();
    EXPECT_EQ(tools::CheckMigrationFolders(f), std::nullopt);
    EXPECT_EQ(f.newMaster.kept(), path("new/tbl/"));

    f.oldMaster = path("old/none");
    f.oldReport = path("old/none2");
    EXPECT_EQ(tools::CheckMigrationFolders(f),
              "バージョン５以前のマスタフォルダが見つかりません。\r\n" + path("old/none"));
    f.oldManagement.clear();
    EXPECT_EQ(tools::CheckMigrationFolders(f),
              std::string("バージョン５以前の管理フォルダが見つかりません。\r\n"));

    fs::remove_all(dir_ / "new/rep");
    EXPECT_EQ(tools::CheckMigrationFolders(f),
              "新しいバージョンのレポートフォルダが見つかりません。\r\n" + path("new/rep"));

    fs::remove(dir_ / "prog/ze80.ini");
    EXPECT_EQ(tools::CheckMigrationFolders(f), std::string("初期設定ファイルが見つかりません。 ze80.ini"));
    EXPECT_TRUE(f.newManagement.empty());
}

TEST_F(MigrationRun, AFirstRunListsTheItemFoldersReplacesTheMastersAndCopiesTheReports) {
    const auto before = oldFiles();
    ASSERT_EQ(run(), "");
    EXPECT_EQ(oldFiles(), before);

    const std::string hin1 = path("new/data/hin1/");
    const std::string hin3 = path("new/data/Hin3/");
    EXPECT_EQ(listed(), (std::map<int, std::string>{{1, "/x/"}, {2, hin1}, {3, "/x/"}, {4, hin3}}));
    EXPECT_EQ(rows(path("new/data/work/"), core::tablefile::M6hink).at(1).at(1), db::Value("first"));
    EXPECT_TRUE(masters::FolderHasItemMaster(db::Location::folderAt(hin1)));
    EXPECT_TRUE(masters::FolderHasItemMaster(db::Location::folderAt(hin3)));
    EXPECT_FALSE(fs::exists(dir_ / "new/data/HIN2"));

    const auto items = rows(hin1, core::tablefile::M8HINMEI);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0][0], db::Value(1001));
    EXPECT_EQ(items[0][1], db::Value("鉄筋"));
    EXPECT_EQ(items[0][3], db::Value(12.5));
    EXPECT_EQ(rows(hin1, core::tablefile::M7HIMST).at(0).at(1), db::Value("class"));
    EXPECT_EQ(rows(hin1, core::tablefile::M6HINSET).at(0).at(2), db::Value(1002));
    EXPECT_EQ(readBytes(dir_ / "new/data/hin1/hinload_KB.dat"), "kb");
    EXPECT_EQ(readBytes(dir_ / "new/data/hin1/hinload_SK.dat"), "sk");
    // The newest pair is taken.
    EXPECT_EQ(rows(hin3, core::tablefile::M8HINMEI).at(0).at(0), db::Value(3007));
    EXPECT_TRUE(rows(hin3, core::tablefile::M6HINSET).empty());

    // Generation M6: the tables of that column, supplier and company tables keep their rows.
    const auto tnt = rows(path("new/tbl/"), core::tablefile::M6TNT);
    ASSERT_EQ(tnt.size(), 1u);
    EXPECT_EQ(tnt[0][0], db::Value(5));
    EXPECT_EQ(tnt[0][1], db::Value("new"));
    EXPECT_EQ(rows(path("new/tbl/"), core::tablefile::M6KIS).size(), 1u);
    EXPECT_EQ(rows(path("new/tbl/"), core::tablefile::M7HINCD).size(), 1u);
    EXPECT_EQ(rows(path("new/tbl/"), core::tablefile::M6HAT).size(), 1u);
    EXPECT_EQ(rows(path("new/tbl/"), core::tablefile::M8SYA).size(), 1u);

    EXPECT_EQ(readBytes(dir_ / "new/rep/a.RP4"), "a.RP4");
    EXPECT_EQ(readBytes(dir_ / "new/rep/c.bmp"), "c.bmp");
    EXPECT_FALSE(fs::exists(dir_ / "new/rep/b.rp5"));
    EXPECT_FALSE(fs::exists(dir_ / "new/rep/.x.rp4"));

    // The statuses in their order, and a log naming the skipped rows.
    ASSERT_FALSE(statuses_.empty());
    EXPECT_EQ(statuses_.front(), "品名フォルダ変換中");
    EXPECT_NE(std::find(statuses_.begin(), statuses_.end(), "品名フォルダ変換中 " + path("old/hin1/")),
              statuses_.end());
    EXPECT_NE(std::find(statuses_.begin(), statuses_.end(), "発注先マスタ変換中"), statuses_.end());
    EXPECT_EQ(statuses_.back(), "");
    std::string all;
    for (const auto& line : log_) {
        all += line + "\n";
    }
    EXPECT_NE(all.find("C:\\NOPE\\"), std::string::npos) << all;
    EXPECT_NE(all.find(path("old/HIN2")), std::string::npos) << all;
    EXPECT_NE(all.find("c.bmp"), std::string::npos) << all;
}

TEST_F(MigrationRun, ASecondRunAddsSuffixedFoldersAndEndsWithTheSameMasters) {
    ASSERT_EQ(run(), "");
    ASSERT_EQ(run(), "");
    const auto list = listed();
    EXPECT_EQ(list.size(), 6u);
    EXPECT_EQ(list.at(5), path("new/data/hin1_1/"));
    EXPECT_EQ(list.at(6), path("new/data/Hin3_1/"));
    EXPECT_EQ(rows(path("new/data/hin1_1/"), core::tablefile::M8HINMEI).size(), 2u);
    EXPECT_EQ(rows(path("new/tbl/"), core::tablefile::M6TNT).size(), 1u);
    EXPECT_EQ(rows(path("new/tbl/"), core::tablefile::M6KIS).size(), 1u);
    // No temporary folder is left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_ / "new/data")) {
        ++entries;
    }
    EXPECT_EQ(entries, 5);  // work, hin1, Hin3, hin1_1, Hin3_1
}

// Two index rows whose folders share their last name (C:\OLD\HIN1\ and D:\OTHER\HIN1\) with
// only one folder of that name copied: it goes to the row whose stored path agrees with it
// furthest up (the copied tree's "old"), whatever the rows' order; the other row is passed over
// naming its folder, and the closing text counts both kinds.
TEST_F(MigrationRun, TwoRowsNeverMigrateOneFolder) {
    struct Case {
        std::vector<std::string> index;
        std::string winner;
    };
    const std::vector<Case> cases = {
        {{oldIndexRow(5, text::toSjis("ドライブD"), "D:\\OTHER\\HIN1\\"),
          oldIndexRow(1, text::toSjis("標準品名"), "C:\\OLD\\HIN1\\")},
         "標準品名"},
        // Nothing but the last name agrees: the first row keeps the folder.
        {{oldIndexRow(1, text::toSjis("標準品名"), "C:\\ZOLT_V5\\HIN1\\"),
          oldIndexRow(5, text::toSjis("ドライブD"), "D:\\OTHER\\HIN1\\")},
         "標準品名"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> index = c.index;
        index.push_back(oldIndexRow(7, "gone", "C:\\NOPE\\"));
        put("old/DATA0/M6HINK.DB",
            oldTableOf({{"fCD", kShort, 2}, {"fMei", kAlpha, 20}, {"fPath", kAlpha, 80}}, index));
        tools::MigrationFolders f = folders();
        ASSERT_EQ(tools::CheckMigrationFolders(f), std::nullopt);
        tools::Migration migration(session_, f);
        migration.Run();

        ASSERT_EQ(migration.itemFolders().size(), 1u);
        EXPECT_EQ(migration.itemFolders()[0].name, c.winner);
        EXPECT_EQ(migration.skippedItemFolders(), 2);
        std::string all;
        for (const auto& line : migration.log()) {
            all += line + "\n";
        }
        EXPECT_NE(all.find("品名フォルダ D:\\OTHER\\HIN1\\: フォルダが見つかりません。"), std::string::npos)
            << all;
        EXPECT_NE(all.find("品名フォルダ C:\\NOPE\\: フォルダが見つかりません。"), std::string::npos) << all;
        EXPECT_EQ(tools::MigrationResultText(migration.itemFolders().size(), migration.skippedItemFolders()),
                  "品名マスタ 1 件を移行し、2 件を読み飛ばしました。");

        // The list gained one folder under the first free code, named after the copied one, with
        // the winner's name.
        EXPECT_EQ(listed(),
                  (std::map<int, std::string>{{1, "/x/"}, {2, path("new/data/hin1/")}, {3, "/x/"}}));
        db::Table t(session_, path("new/data/work/"), std::string(core::tablefile::M6hink));
        t.open();
        ASSERT_TRUE(t.locate("fCD", db::Value(2)));
        EXPECT_EQ(t["fMei"].asString(), c.winner);
        t.del();
        t.close();
        fs::remove_all(dir_ / "new/data/hin1");
    }
    EXPECT_EQ(tools::MigrationResultText(2, 0), "移行しました。（品名マスタ 2 件）");
}

// A target folder the run cannot write in stops it before any change, naming the folder (not a
// table said to be missing).
TEST_F(MigrationRun, AnUnwritableTargetFolderIsNamedAsSuch) {
    for (const char* target : {"new/tbl", "new/data/work"}) {
        const std::string before = currentState();
        {
            const ReadOnlyFolder locked(dir_ / target);
            if (!locked.holds()) {
                GTEST_SKIP() << "this user writes in any folder";
            }
            const std::string error = run();
            EXPECT_EQ(error.rfind("移行先のフォルダに書き込めません。\r\n" + path(target), 0), 0u) << error;
            EXPECT_EQ(error.find("見つかりません"), std::string::npos) << error;
        }
        EXPECT_EQ(currentState(), before) << target;
    }
}

TEST_F(MigrationRun, AMissingOrRefusedTableStopsTheRunWithNothingChanged) {
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        std::string named;
    };
    const std::vector<Case> cases = {
        {"supplier table of an older generation only",
         [this] {
             put("old/DATA1/M5HAT.db", oldTableOf({{"fUnused", kAlpha, 4}}, {alpha("x", 4)}));
         },
         "M6HAT.db"},
        {"a missing master source", [this] { fs::remove(dir_ / "old/DATA1/M6BCO.db"); }, "M6BCO.db"},
        {"a damaged master source", [this] { put("old/DATA1/M6KOM.db", "short"); }, "M6KOM.db"},
        {"a missing master target",
         [this] {
             db::Database::open(db::Location::folderAt(dir_ / "new/tbl"))
                 ->dropTable(core::tablefile::M6JYOMEI);
         },
         std::string(core::tablefile::M6JYOMEI)},
        {"a damaged item table", [this] { put("old/Hin3/M7HIMST.db", "short"); }, "M7HIMST.db"},
        {"a missing old index", [this] { fs::remove(dir_ / "old/DATA0/M6HINK.DB"); }, "M6HINK.DB"},
    };
    for (const Case& c : cases) {
        TempDir saved;
        fs::copy(dir_.path(), saved.path() / "copy", fs::copy_options::recursive);
        c.breakIt();
        const std::string before = currentState();
        const std::string error = run();
        EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(currentState(), before) << c.what;
        EXPECT_FALSE(fs::exists(dir_ / "new/rep/a.RP4")) << c.what;
        fs::remove_all(dir_ / "old");
        fs::copy(saved.path() / "copy" / "old", dir_ / "old", fs::copy_options::recursive);
        if (c.named == core::tablefile::M6JYOMEI) {
            db::Database::open(db::Location::folderAt(dir_ / "new/tbl"))
                ->createTable(core::tableDef(core::tablefile::M6JYOMEI));
        }
    }
}

TEST_F(MigrationRun, AKeyViolationInAMasterLeavesAllTwelveAsTheyWere) {
    put("old/DATA1/M6TNT.db", oldTableOf({{"fTanCD", kShort, 2}, {"fTMei", kAlpha, 20}},
                                         {int16(5) + alpha("a", 20), int16(5) + alpha("b", 20)}));
    const std::string error = run();
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(rows(path("new/tbl/"), core::tablefile::M6KIS).empty());
    const auto tnt = rows(path("new/tbl/"), core::tablefile::M6TNT);
    ASSERT_EQ(tnt.size(), 1u);
    EXPECT_EQ(tnt[0][1], db::Value("old"));
    // The item folders done before stay done and listed.
    EXPECT_EQ(listed().size(), 4u);
}

// The user's stop, taken at a master's step: the masters are as they were, the item folders done
// before stay done and listed, and nothing after is copied.
TEST_F(MigrationRun, AStopAtAMasterLeavesEveryMasterAsItWas) {
    tools::MigrationFolders f = folders();
    ASSERT_FALSE(tools::CheckMigrationFolders(f));
    tools::Migration migration(session_, f, [](const std::string& s) {
        if (s == "発注先マスタ変換中") {
            throw ui::RunStopped(0);
        }
    });
    EXPECT_THROW(migration.Run(), ui::RunStopped);
    EXPECT_TRUE(rows(path("new/tbl/"), core::tablefile::M6KIS).empty());
    const auto tnt = rows(path("new/tbl/"), core::tablefile::M6TNT);
    ASSERT_EQ(tnt.size(), 1u);
    EXPECT_EQ(tnt[0][1], db::Value("old"));
    EXPECT_EQ(listed().size(), 4u);
    EXPECT_FALSE(fs::exists(dir_ / "new/rep/a.RP4"));
}

TEST_F(MigrationRun, AnItemFolderThatFailsHalfwayLeavesNothingBehind) {
    put("old/Hin3/M7HINMEI.db", oldTableOf({{"fCD", kLong, 4}}, {int32(1), int32(1)}));
    // The message names the old file and its row, where the user can look.
    const std::string error = run();
    EXPECT_TRUE(error.starts_with("M7HINMEI.db: 行 2: ｺｰﾄﾞ番号が重複しています（変換先 ")) << error;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "new/data")) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"hin1", "work"}));
    EXPECT_EQ(listed().size(), 3u);
}

TEST_F(MigrationRun, AReportFileThatCannotBeCopiedIsInTheLogAndTheRunGoesOn) {
    fs::create_directories(dir_ / "new/rep/a.RP4");  // a folder where the copy must go
    ASSERT_EQ(run(), "");
    std::string all;
    for (const auto& line : log_) {
        all += line + "\n";
    }
    EXPECT_NE(all.find("レポートファイル a.RP4: コピーできません"), std::string::npos) << all;
    EXPECT_EQ(readBytes(dir_ / "new/rep/c.bmp"), "c.bmp");
    EXPECT_TRUE(fs::is_directory(dir_ / "new/rep/a.RP4"));
}

// The current masters on a database server (the settings' master location an address): the run
// fills the server's tables as it fills a folder's, and leaves the old installation and the
// master folder it no longer uses alone.
TEST_F(MigrationRun, MastersOnAServerAreReplacedAsInAFolder) {
    const std::string location = PgServer::shared().freshUri("migr");
    {
        const auto server = db::Database::open(db::Location::parse(location));
        for (const std::string_view target : kTargets) {
            server->createTable(core::tableDef(target));
        }
    }
    const auto addRow = [this, &location](std::string_view table, int code, const std::string& name) {
        db::Table t(session_, location, std::string(table));
        t.open();
        t.append();
        t.field(0).setInteger(code);
        t.field(1).setString(name);
        t.post();
    };
    addRow(core::tablefile::M6TNT, 1, "srv");
    addRow(core::tablefile::M6TNT, 2, "srv2");
    addRow(core::tablefile::M6HAT, 3, "hat");
    const auto useLocation = [this](const std::string& master) {
        writeBytes(dir_ / "prog" / "ze80.ini", "[Path]\r\nAliasIni=" + path("new/data/work/") +
                                                   "\r\nAliasTbl=" + master +
                                                   "\r\nRepDir=" + path("new/rep") + "\r\n");
    };
    useLocation(location);
    const auto oldBefore = oldFiles();

    ASSERT_EQ(run(), "");
    EXPECT_EQ(oldFiles(), oldBefore);
    const auto tnt = rows(location, core::tablefile::M6TNT);
    ASSERT_EQ(tnt.size(), 1u);
    EXPECT_EQ(tnt[0][0], db::Value(5));
    EXPECT_EQ(tnt[0][1], db::Value("new"));
    EXPECT_EQ(rows(location, core::tablefile::M6KIS).size(), 1u);
    EXPECT_EQ(rows(location, core::tablefile::M7HINCD).size(), 1u);
    // No supplier table in the old masters: the server's keeps its row.
    ASSERT_EQ(rows(location, core::tablefile::M6HAT).size(), 1u);
    EXPECT_EQ(rows(location, core::tablefile::M6HAT)[0][1], db::Value("hat"));
    // The item masters still become folders beside the work folder.
    EXPECT_TRUE(masters::FolderHasItemMaster(db::Location::folderAt(path("new/data/hin1/"))));
    // The master folder of before is not the target any more: its rows are as they were.
    const auto folderTnt = rows(path("new/tbl/"), core::tablefile::M6TNT);
    ASSERT_EQ(folderTnt.size(), 1u);
    EXPECT_EQ(folderTnt[0][1], db::Value("old"));

    // A missing table on the server stops the run before anything changes, naming the table at
    // its location.
    db::Database::open(db::Location::parse(location))->dropTable(core::tablefile::M6BCO);
    fs::remove_all(dir_ / "new/data/hin1");
    fs::remove_all(dir_ / "new/data/Hin3");
    const auto listBefore = listed();
    const auto kisBefore = rows(location, core::tablefile::M6KIS);
    std::string error = run();
    EXPECT_NE(error.find("移行先のテーブルが見つかりません。"), std::string::npos) << error;
    EXPECT_NE(error.find(std::string(core::tablefile::M6BCO)), std::string::npos) << error;
    EXPECT_EQ(listed(), listBefore);
    EXPECT_EQ(rows(location, core::tablefile::M6KIS), kisBefore);

    // An address with a password is refused before anything is written, and the password is
    // never shown.
    db::Database::open(db::Location::parse(location))->createTable(core::tableDef(core::tablefile::M6BCO));
    std::string withPassword = location;
    withPassword.replace(withPassword.find("zolt@"), 5, "zolt:geheim@");
    useLocation(withPassword);
    error = run();
    EXPECT_NE(error.find("ﾊﾟｽﾜｰﾄﾞ"), std::string::npos) << error;
    EXPECT_EQ(error.find("geheim"), std::string::npos) << error;
    EXPECT_EQ(listed(), listBefore);
    EXPECT_FALSE(fs::exists(dir_ / "new/data/hin1"));
    EXPECT_EQ(oldFiles(), oldBefore);
}

TEST(MigrationFolders, AStoredPathIsFoundHereOrBesideTheManagementFolder) {
    TempDir dir;
    fs::create_directories(dir / "DATA0");
    fs::create_directories(dir / "Hin1");
    const std::string management = (dir / "DATA0").string();
    EXPECT_EQ(tools::FindOldItemFolder((dir / "Hin1").string(), management), (dir / "Hin1").string() + "/");
    EXPECT_EQ(tools::FindOldItemFolder("C:\\OLD\\HIN1\\", management), (dir / "Hin1").string() + "/");
    EXPECT_EQ(tools::FindOldItemFolder("d:/x/hin1", management), (dir / "Hin1").string() + "/");
    EXPECT_EQ(tools::FindOldItemFolder("C:\\OLD\\..\\", management), std::nullopt);
    EXPECT_EQ(tools::FindOldItemFolder("C:\\OLD\\HIN9", management), std::nullopt);
    EXPECT_EQ(tools::FindOldItemFolder("", management), std::nullopt);
    EXPECT_EQ(tools::FreeFolderName(dir.path().string(), "Hin1"), "Hin1_1");
    fs::create_directories(dir / "Hin1_1");
    EXPECT_EQ(tools::FreeFolderName(dir.path().string(), "Hin1"), "Hin1_2");
    EXPECT_EQ(tools::FreeFolderName(dir.path().string(), "New"), "New");
}

}  // namespace
