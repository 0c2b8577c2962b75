/*
 * Checks the support log and crash report through the files they leave on disk. Each test first
 * points the user's state folder at a temporary one, then starts the log, so that the paths
 * resolve inside it. What was written is read back as raw bytes and compared with the expected
 * text, file sizes and permissions.
 */
#include "platform/os/supportlog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "envvar.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, so a missing log shows up as a failed
// search.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A temporary folder as the user's state folder.
class StateFolder {
public:
    fs::path operator/(const char* name) const { return fs::path(dir_.path().toStdString()) / name; }
    std::string path() const { return dir_.path().toStdString(); }

private:
    QTemporaryDir dir_;
    // Must stay below dir_: members are initialised in declaration order, and this one reads its
    // path.
    EnvVar state_{"XDG_STATE_HOME", dir_.path().toStdString()};
};

TEST(SupportLog, EachLineCarriesTimeProgramVersionProcessKindAndTextOnOneLine) {
    StateFolder dir;
    os::startSupportLog("ze80");
    EXPECT_EQ(os::supportLogPath(), (dir / "zolt6" / "support.log").string());
    // Line breaks at either end are dropped and the inner one becomes " / ", which keeps the entry
    // on one line.
    os::supportLog("エラー", "\r\nﾌｧｲﾙがありません。\r\n/home/a/見積.mi6");
    const std::string log = readBytes(dir / "zolt6" / "support.log");
    const std::string process = " ze80 " ZOLT_VERSION " [" + std::to_string(::getpid()) + "] ";
    EXPECT_NE(log.find(process + "起動: version " ZOLT_VERSION "\n"), std::string::npos) << log;
    EXPECT_NE(log.find(process + "エラー: ﾌｧｲﾙがありません。 / /home/a/見積.mi6\n"), std::string::npos)
        << log;
    // "2026-12-17 22:10:01 +0900 ze80 ..."
    EXPECT_EQ(log.substr(4, 1) + log.substr(7, 1) + log.substr(13, 1), "--:") << log;
    EXPECT_EQ(fs::status(dir / "zolt6" / "support.log").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(SupportLog, AFullLogMovesAsideAndOnlyThreeOldOnesAreKept) {
    StateFolder dir;
    os::startSupportLog("ze80");
    const std::string line(1000, 'x');
    // At least 5,500,000 bytes, while four files of about 1 MiB hold some 4,200,000, so the oldest
    // text has to be dropped.
    for (int i = 0; i < 5 * 1100; ++i) {
        os::supportLog("警告", line);
    }
    const fs::path folder = dir / "zolt6";
    for (const char* kept : {"support.log", "support.log.1", "support.log.2", "support.log.3"}) {
        EXPECT_TRUE(fs::exists(folder / kept)) << kept;
    }
    EXPECT_FALSE(fs::exists(folder / "support.log.4"));
    // The 2000 bytes leave room for the one line that crosses the limit, 1000 characters and its
    // prefix.
    EXPECT_LE(fs::file_size(folder / "support.log.1"), (1u << 20) + 2000);
    EXPECT_LT(fs::file_size(folder / "support.log"), 1u << 20);
}

// A crash leaves a backtrace, and the next start is told of it once.
TEST(SupportLog, ACrashLeavesABacktraceThatTheNextStartTakesOnce) {
    StateFolder dir;
    // The statement runs in a child process, which dies of the signal; only its files reach the
    // checks below.
    EXPECT_EXIT(
        {
            os::startSupportLog("ze80");
            std::raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGSEGV), "");
    const fs::path folder = dir / "zolt6";
    const std::string crash = readBytes(folder / "crash.log");
    EXPECT_NE(crash.find("ze80 " ZOLT_VERSION), std::string::npos) << crash;
    EXPECT_NE(crash.find("SIGSEGV\n"), std::string::npos) << crash;
    EXPECT_NE(crash.find("test_os("), std::string::npos) << crash;  // frames of the test program
    EXPECT_NE(readBytes(folder / "support.log").find("異常終了: crash.log"), std::string::npos);

    os::startSupportLog("ze80");
    const auto report = os::takeCrashReport();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(fs::path(*report).parent_path(), folder);
    EXPECT_TRUE(fs::path(*report).filename().string().starts_with("crash-"));
    EXPECT_EQ(readBytes(*report), crash);
    EXPECT_FALSE(os::takeCrashReport().has_value());
}

}  // namespace
