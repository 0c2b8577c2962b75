/*
 * Runs the file operations on real files in a temporary folder of each test's own, and checks both
 * the reported statuses and what is on disk afterwards. A source may be a pattern, which can give
 * several results or none, while a plain name gives one even if nothing is there. Copying replaces
 * an existing target unless told to keep it; moving and renaming leave it alone. Trouble with a
 * single file shows as its status, whereas an empty target folder or lists of unequal length
 * throw.
 */
#include "platform/os/fileops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <set>

#include "envvar.h"
#include "platform/os/folders.h"

namespace {

using os::FileStatus;

class FileOpsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Must be declared after dir, since members are initialised in the order of their declaration
    // and this one is built from its path. The closing slash lets the tests append names directly.
    std::string root = dir.path().toStdString() + "/";

    void write(const std::string& path, const std::string& content) {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content.data(), static_cast<qint64>(content.size()));
    }
    // A file that cannot be opened reads as "<missing>", so it cannot be mistaken for an empty
    // file in a comparison.
    static std::string read(const std::string& path) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }
    static bool exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }
    // Keeps the order of the results, so one comparison checks their number, their order and each
    // outcome.
    static std::vector<FileStatus> statuses(const os::FileResults& results) {
        std::vector<FileStatus> out;
        for (const auto& r : results) {
            out.push_back(r.status);
        }
        return out;
    }
};

TEST_F(FileOpsTest, WildcardsMatchFilesWithoutRegardToCase) {
    for (const char* name : {"M8HIN.DB", "m8hin.px", "M8TIS.XG0", "h.dat", "hx", "zz"}) {
        write(root + name, name);
    }
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "h_folder")));
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    // Matches come back in byte order, capitals before small letters, which is why M8TIS.XG0
    // stands before h.dat in the row for "*.*". Names keep their case on disk: "M*.PX" gives
    // m8hin.px. A pattern without a match gives an empty list, but a name without a wildcard is
    // passed on even when no such file exists, so that the operation can report it as not found.
    const Case cases[] = {
        {"M*.PX", {"m8hin.px"}},
        {"M8TIS.*G0", {"M8TIS.XG0"}},
        {"h*.*", {"h.dat", "hx"}},  // "*.*" also takes names without a dot; folders never
        {"m*h*.*", {"M8HIN.DB", "m8hin.px"}},
        {"?x", {"hx"}},
        {"*.*", {"M8HIN.DB", "M8TIS.XG0", "h.dat", "hx", "m8hin.px", "zz"}},
        {"*.rp4", {}},
        {"zz", {"zz"}},  // no wildcard: the entry as given
        {"missing", {"missing"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected;
        for (const auto& n : c.names) {
            expected.push_back(root + n);
        }
        EXPECT_EQ(os::expandSources(root + c.pattern), expected) << c.pattern;
    }
}

TEST_F(FileOpsTest, CopyIntoAFolderKeepsContentAndTime) {
    write(root + "M8HIN.DB", "items");
    write(root + "H1.DAT", "h1");
    // Twenty days back, so that a copy stamped with the current time cannot pass.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 20);
    std::filesystem::last_write_time(root + "H1.DAT", old);

    const std::string target = root + "backup/h20240101_120000";  // made, with its parent
    // Four sources give four results in the same order. The folder "backup" does not exist before
    // the call and is made as the parent of the target, so NotAFile for it, rather than NotFound,
    // also shows that the target folder was made before this source was judged.
    const auto results =
        os::copyFiles({root + "m*.db", root + "h*.*", root + "missing.db", root + "backup"}, target);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(statuses(results),
              (std::vector{FileStatus::Done, FileStatus::Done, FileStatus::NotFound, FileStatus::NotAFile}));
    EXPECT_EQ(results[0].target, target + "/M8HIN.DB");
    EXPECT_EQ(read(target + "/M8HIN.DB"), "items");
    EXPECT_EQ(read(target + "/H1.DAT"), "h1");
    EXPECT_EQ(std::filesystem::last_write_time(target + "/H1.DAT"), old);
    EXPECT_FALSE(os::allDone(results));
    EXPECT_EQ(read(root + "M8HIN.DB"), "items");  // the source stays
}

TEST_F(FileOpsTest, CopyReplacesOrKeepsAnExistingTarget) {
    write(root + "a.db", "new");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "t")));
    write(root + "t/a.db", "old");

    auto kept = os::copyFiles({root + "a.db"}, root + "t/", os::Existing::Keep);
    EXPECT_EQ(statuses(kept), std::vector{FileStatus::TargetExists});
    EXPECT_EQ(read(root + "t/a.db"), "old");

    // Without the third argument the same call replaces the file that Keep has just spared.
    auto replaced = os::copyFiles({root + "a.db"}, root + "t/");
    EXPECT_TRUE(os::allDone(replaced));
    EXPECT_EQ(read(root + "t/a.db"), "new");
    // The Hidden filter is needed because entryList otherwise leaves out names that start with a
    // dot, and a leftover temporary file could have such a name.
    EXPECT_EQ(QDir(QString::fromStdString(root + "t")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"a.db"});  // no temporary file left behind
}

TEST_F(FileOpsTest, AnEmptyTargetFolderIsAnErrorNotTheRoot) {
    write(root + "a.db", "x");
    // With a slash simply appended, an empty folder would turn the target into /a.db. The
    // exception has to come before any file is touched, so the source is read again at the end.
    EXPECT_THROW(os::copyFiles({root + "a.db"}, ""), os::EmptyFolder);
    EXPECT_THROW(os::moveFiles({root + "a.db"}, ""), os::EmptyFolder);
    EXPECT_FALSE(exists("/a.db"));
    EXPECT_EQ(read(root + "a.db"), "x");
}

TEST_F(FileOpsTest, MoveAndRenameNeverReplaceATarget) {
    write(root + "a.mrp", "a");
    write(root + "b.mrp", "b");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "t")));
    write(root + "t/b.mrp", "kept");

    // The pattern expands to a.mrp and b.mrp in this order. The second meets t/b.mrp, and both
    // files of that name keep their own content.
    const auto moved = os::moveFiles({root + "*.mrp"}, root + "t");
    EXPECT_EQ(statuses(moved), (std::vector{FileStatus::Done, FileStatus::TargetExists}));
    EXPECT_EQ(read(root + "t/a.mrp"), "a");
    EXPECT_FALSE(exists(root + "a.mrp"));
    EXPECT_EQ(read(root + "t/b.mrp"), "kept");
    EXPECT_EQ(read(root + "b.mrp"), "b");

    // Sources and targets are paired by position: b.mrp with the existing t/b.mrp, t/a.mrp (moved
    // there above) with the free name c.mrp, and the absent "none" with x. The refused first pair
    // does not stop the second.
    const auto renamed = os::renameFiles({root + "b.mrp", root + "t/a.mrp", root + "none"},
                                         {root + "t/b.mrp", root + "c.mrp", root + "x"});
    EXPECT_EQ(statuses(renamed),
              (std::vector{FileStatus::TargetExists, FileStatus::Done, FileStatus::NotFound}));
    EXPECT_EQ(read(root + "c.mrp"), "a");
    EXPECT_EQ(read(root + "b.mrp"), "b");
    // One source and no target cannot be paired, which is an error of the caller and not a status.
    EXPECT_THROW(os::renameFiles({root + "b.mrp"}, {}), std::invalid_argument);
}

TEST_F(FileOpsTest, MoveAcrossFileSystems) {
    // /dev/shm is a memory file system on most machines; without one the case cannot be made.
    struct stat shm {
    }, tmp{};
    // Equal device numbers mean that both folders lie on one file system, where a plain rename is
    // enough. Between two file systems rename fails, so the move has to copy the content and then
    // remove the source; both halves are checked below.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(root.c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
        ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second file system to move to";
    }
    QTemporaryDir other(QStringLiteral("/dev/shm/zolt-os-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    write(root + "a.dat", "across");
    const auto results = os::moveFiles({root + "a.dat"}, other.path().toStdString());
    EXPECT_TRUE(os::allDone(results));
    EXPECT_EQ(read(other.path().toStdString() + "/a.dat"), "across");
    EXPECT_FALSE(exists(root + "a.dat"));
}

TEST_F(FileOpsTest, DeleteReportsEachFile) {
    for (const char* name : {"a.rp2", "b.RP2", "c.rp5"}) {
        write(root + name, name);
    }
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "d.rp2")));
    // The pattern takes a.rp2 and b.RP2 but not the folder d.rp2, which appears only through its
    // own name, as NotAFile.
    const auto results = os::deleteFiles({root + "*.rp2", root + "gone.rp2", root + "d.rp2"});
    EXPECT_EQ(statuses(results),
              (std::vector{FileStatus::Done, FileStatus::Done, FileStatus::NotFound, FileStatus::NotAFile}));
    EXPECT_FALSE(exists(root + "a.rp2"));
    EXPECT_FALSE(exists(root + "b.RP2"));
    EXPECT_TRUE(exists(root + "c.rp5"));
    EXPECT_TRUE(exists(root + "d.rp2"));
    // A pattern that matches nothing gives no results, unlike the plain name gone.rp2 above, which
    // is reported.
    EXPECT_TRUE(os::deleteFiles({root + "*.none"}).empty());
}

TEST_F(FileOpsTest, TrashKeepsTheFileRestorable) {
    // The trash of a home inside the test folder, never the user's own.
    EnvVar home("HOME", root + "home");
    // Set along with HOME because a value from the user's session would take precedence over it.
    EnvVar data("XDG_DATA_HOME", root + "home/.local/share");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "home/.local/share")));
    write(root + "old.mi6", "estimate");

    const auto results = os::trashFiles({root + "old.mi6", root + "gone.mi6"});
    EXPECT_EQ(statuses(results), (std::vector{FileStatus::Done, FileStatus::NotFound}));
    EXPECT_FALSE(exists(root + "old.mi6"));
    // The freedesktop.org trash keeps the file itself in Trash/files below the data folder.
    EXPECT_EQ(read(root + "home/.local/share/Trash/files/old.mi6"), "estimate");
}

TEST_F(FileOpsTest, CopyBesideReplacesTheTargetOnlyWithAWholeCopy) {
    namespace fs = std::filesystem;
    // Reads the folder afresh at each call. The set makes comparisons independent of the order in
    // which the directory is listed, which is unspecified.
    const auto entries = [&] {
        std::set<std::string> names;  // hidden ones too: a temporary file left behind shows here
        for (const auto& e : fs::directory_iterator(root)) {
            names.insert(e.path().filename().string());
        }
        return names;
    };
    write(root + "new.rp5", "new layout");
    write(root + "m8hin.txt", "old");
    // The result of copyBeside is true on failure, as an error code is, so EXPECT_FALSE stands for
    // success here and EXPECT_TRUE for failure below.
    EXPECT_FALSE(os::copyBeside(root + "new.rp5", root + "m8hin.txt"));
    EXPECT_EQ(read(root + "m8hin.txt"), "new layout");
    EXPECT_EQ(entries(), (std::set<std::string>{"m8hin.txt", "new.rp5"}));

    // Failures keep the target as it was and leave no temporary file.
    write(root + "m8hin.txt", "old");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "folder/inside")));
    const std::set<std::string> before = entries();
    // Three ways to fail: no source, a target that is a folder, and a target inside a folder that
    // does not exist. In the second a finished copy already lies beside the target and has to be
    // removed again, which the comparison with the earlier entries checks.
    EXPECT_TRUE(os::copyBeside(root + "gone.rp5", root + "m8hin.txt"));
    EXPECT_TRUE(os::copyBeside(root + "new.rp5", root + "folder"));  // the rename into place fails
    EXPECT_TRUE(os::copyBeside(root + "new.rp5", root + "nowhere/m8hin.txt"));
    EXPECT_EQ(read(root + "m8hin.txt"), "old");
    EXPECT_TRUE(exists(root + "folder/inside"));
    EXPECT_EQ(entries(), before);
}

}  // namespace
