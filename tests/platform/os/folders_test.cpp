/*
 * Checks how the program's folders are derived from environment variables and how a file name is
 * looked up without regard to case. The tests of derived folders set their variables through
 * EnvVar, often in inner scopes, so that the former value is back before the next one is tried.
 * The derived folders are expected to end in a slash, ready for a file name to be appended. A
 * folder that cannot be determined or accepted is reported by an exception.
 */
#include "platform/os/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>

#include "envvar.h"

namespace {

// The slash is added even without a name, so tempPath(dir) is the temporary folder with a trailing
// slash.
std::string tempPath(const QTemporaryDir& dir, const char* name = "") {
    return (dir.path() + "/" + name).toStdString();
}

// Opening for writing creates the file, and the QFile closes it when it goes out of scope. A
// failed ASSERT leaves only this helper, not the test that called it.
void touch(const std::string& path) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(Folders, TrailingSeparators) {
    const std::pair<const char*, const char*> include[] = {
        {"/a", "/a/"}, {"/a/", "/a/"}, {"/", "/"}, {"a", "a/"}};
    for (const auto& [in, out] : include) {
        EXPECT_EQ(os::includeTrailingSeparator(in), out) << in;
    }
    // An empty setting must never become the root folder.
    EXPECT_THROW(os::includeTrailingSeparator(""), os::EmptyFolder);
    // More than one trailing slash is removed, so "/a//" gives "/a", but a lone "/" stays because
    // it is the root itself. An empty string passes through here, while the function above throws
    // for it.
    const std::pair<const char*, const char*> exclude[] = {
        {"/a/", "/a"}, {"/a//", "/a"}, {"/a", "/a"}, {"/", "/"}, {"", ""}};
    for (const auto& [in, out] : exclude) {
        EXPECT_EQ(os::excludeTrailingSeparator(in), out) << in;
    }
}

TEST(Folders, ProgramFolderFollowsZolt6Home) {
    QTemporaryDir dir;
    {
        EnvVar home("ZOLT6_HOME", tempPath(dir, "home"));
        EXPECT_EQ(os::programFolder(), tempPath(dir, "home/"));
    }
    {
        EnvVar home("ZOLT6_HOME", tempPath(dir, "home") + "/");
        EXPECT_EQ(os::programFolder(), tempPath(dir, "home/"));
    }
    {
        // A relative value is completed with the current folder of the process, whereas the XDG
        // variables in the next test are ignored when relative.
        EnvVar home("ZOLT6_HOME", "relative/home");
        EXPECT_EQ(os::programFolder(), QDir::currentPath().toStdString() + "/relative/home/");
    }
    EnvVar unset("ZOLT6_HOME", std::nullopt);
    // The expected side has its symbolic links resolved, so the test also requires a resolved path
    // from programFolder.
    EXPECT_EQ(os::programFolder(), std::filesystem::canonical(TEST_EXE_DIR).string() + "/");
}

TEST(Folders, UserFoldersFollowTheXdgVariablesElseHome) {
    QTemporaryDir dir;
    EnvVar home("HOME", tempPath(dir, "home"));
    // Each row holds a variable, the function that depends on it and the path expected below the
    // test's HOME when the variable does not count.
    const struct {
        const char* variable;
        std::string (*folder)();
        const char* fallback;
    } cases[] = {{"XDG_CONFIG_HOME", os::userConfigFolder, "home/.config/zolt6/"},
                 {"XDG_DATA_HOME", os::userDataFolder, "home/.local/share/zolt6/"},
                 {"XDG_STATE_HOME", os::userStateFolder, "home/.local/state/zolt6/"}};
    for (const auto& c : cases) {
        {
            // The value already ends in a slash, and the expected path shows that it is not
            // doubled.
            EnvVar set(c.variable, tempPath(dir, "xdg") + "/");
            EXPECT_EQ(c.folder(), tempPath(dir, "xdg/zolt6/")) << c.variable;
        }
        // The conventions ignore a relative path, as they do an empty one.
        for (const auto& ignored : {std::optional<std::string>("relative"), std::optional<std::string>(""),
                                    std::optional<std::string>()}) {
            EnvVar set(c.variable, ignored);
            EXPECT_EQ(c.folder(), tempPath(dir, c.fallback)) << c.variable;
        }
    }
    // With neither variable there is nothing to build a path from, and a throw is expected rather
    // than some path relative to the current folder.
    EnvVar noConfig("XDG_CONFIG_HOME", std::nullopt);
    EnvVar noHome("HOME", std::nullopt);
    EXPECT_THROW(os::userConfigFolder(), std::runtime_error);
}

// Without ZOLT6_HOME the settings folder is the program folder only when the settings file lies
// there; the test program's folder has none (the program itself with one is tried in the shell's
// tests).
TEST(Folders, SettingsFolderIsZolt6HomeElseTheUsersConfigFolder) {
    QTemporaryDir dir;
    EnvVar config("XDG_CONFIG_HOME", tempPath(dir, "config"));
    {
        EnvVar home("ZOLT6_HOME", tempPath(dir, "home"));
        EXPECT_EQ(os::settingsFolder(), tempPath(dir, "home/"));
    }
    EnvVar unset("ZOLT6_HOME", std::nullopt);
    // Guards the premise of the test: with this file beside the test program, the program folder
    // would be the right answer and the next check would fail for no fault of the function.
    ASSERT_FALSE(std::filesystem::exists(std::filesystem::path(TEST_EXE_DIR) / "ze80.ini"));
    EXPECT_EQ(os::settingsFolder(), tempPath(dir, "config/zolt6/"));
}

TEST(Folders, RuntimeFolderIsPrivateAndFollowsTheEnvironment) {
    QTemporaryDir dir;
    {
        EnvVar runtime("ZOLT6_RUNTIME", tempPath(dir, "run/zolt"));
        // The call also makes the folder, including its parent "run", as the stat below relies on.
        EXPECT_EQ(os::runtimeFolder(), tempPath(dir, "run/zolt/"));
        struct stat st {};
        ASSERT_EQ(::stat(tempPath(dir, "run/zolt").c_str(), &st), 0);
        // The mask drops the file type bits of st_mode; 0700 leaves access to the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // The override comes first, then XDG_RUNTIME_DIR, then the temporary folder, so each must be
    // unset to reach the next. Users may share the last one, so the name there carries the user
    // id: for id 1000 it ends in zolt6-1000/.
    EnvVar noOverride("ZOLT6_RUNTIME", std::nullopt);
    {
        EnvVar xdg("XDG_RUNTIME_DIR", tempPath(dir, "xdg"));
        EXPECT_EQ(os::runtimeFolder(), tempPath(dir, "xdg/zolt6/"));
    }
    EnvVar noXdg("XDG_RUNTIME_DIR", std::nullopt);
    EnvVar tmp("TMPDIR", tempPath(dir, "tmp"));
    QDir().mkpath(QString::fromStdString(tempPath(dir, "tmp")));
    const std::string expected = tempPath(dir, "tmp/zolt6-") + std::to_string(::getuid()) + "/";
    EXPECT_EQ(os::runtimeFolder(), expected);
}

TEST(Folders, RuntimeFolderThatIsNotTheUsersIsRefused) {
    QTemporaryDir dir;
    touch(tempPath(dir, "file"));
    {
        EnvVar runtime("ZOLT6_RUNTIME", tempPath(dir, "file"));
        EXPECT_THROW(os::runtimeFolder(), std::runtime_error);
    }
    // Giving a folder to another owner normally takes root, so this part is left out for other
    // users. Any id but the tester's own 0 would serve.
    if (::getuid() == 0) {
        // A folder planted by another user in the shared temporary folder.
        const std::string foreign = tempPath(dir, "foreign");
        ASSERT_EQ(::mkdir(foreign.c_str(), 0777), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EnvVar runtime("ZOLT6_RUNTIME", foreign);
        EXPECT_THROW(os::runtimeFolder(), std::runtime_error);
    }
}

TEST(Folders, FindFileIgnoresCase) {
    QTemporaryDir dir;
    const std::string folder = tempPath(dir);
    for (const char* name : {"M8PRH.DB", "a.txt", "A.TXT", "Ａｂ.dat"}) {
        touch(folder + name);
    }
    struct Case {
        const char* name;
        std::optional<std::string> expected;
    };
    // Names are compared with the entries of the folder and not resolved as paths, so
    // "../M8PRH.DB" and "." find nothing. In byte order A.TXT comes before a.txt, as A is 0x41 and
    // a is 0x61, hence the result for "a.Txt".
    const Case cases[] = {
        {"m8prh.db", folder + "M8PRH.DB"},
        {"M8Prh.Db", folder + "M8PRH.DB"},
        {"A.TXT", folder + "A.TXT"},        // an exact match wins
        {"a.Txt", folder + "A.TXT"},        // else the first in byte order
        {"ａＢ.DAT", folder + "Ａｂ.dat"},  // full-width letters fold too
        {"missing.db", std::nullopt},
        {"../M8PRH.DB", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(os::findFile(folder, c.name), c.expected) << c.name;
    }
    // The folder without its closing slash gives the same path, with the slash put in.
    EXPECT_EQ(os::findFile(folder.substr(0, folder.size() - 1), "m8prh.db"), folder + "M8PRH.DB");
    // A folder that does not exist is an ordinary miss, but an empty folder name throws.
    EXPECT_EQ(os::findFile(folder + "nofolder/", "a.txt"), std::nullopt);
    EXPECT_THROW(os::findFile("", "a.txt"), os::EmptyFolder);
}

}  // namespace
