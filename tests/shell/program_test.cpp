#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/estimatefilebytes.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

bool waitFor(const std::function<bool()>& done, int ms = 60000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

// The program itself, started in a folder of its own; ended with the test.
class Program : public QProcess {
public:
    ~Program() override {
        kill();
        waitForFinished();
    }
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("ZOLT6_RUNTIME", dir_.filePath("run"));
        env_.insert("ZOLT6_REGISTRY", dir_.filePath("registry.ini"));
        for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            env_.insert(xdg, dir_.filePath(xdg));
        }
    }

    // A settings file in `folder` whose folders lie beside it.
    void writeSettings(const QString& folder) {
        QString ini = QStringLiteral("[Path]\r\n");
        for (const char* key : {"AliasIni", "AliasTbl", "AliasHin", "DatDir"}) {
            ASSERT_TRUE(QDir(folder).mkpath(key));
            ini += QStringLiteral("%1=%2/%1/\r\n").arg(key, folder);
        }
        QFile file(folder + "/ze80.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini.toLatin1());
    }

    void start(Program& program, const QString& path, const QStringList& arguments = {}) {
        program.setProcessEnvironment(env_);
        program.start(path, arguments);
        ASSERT_TRUE(program.waitForStarted());
    }

    // The data module has set the work folder up (its backup folder is made last).
    static bool setUp(const QString& workFolder) { return QDir(workFolder + "/BACKUP").exists(); }

    QString path(const char* name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    QProcessEnvironment env_;
};

TEST_F(ProgramTest, SecondStartHandsItsEstimateToTheFirstWhichOpensIt) {
    env_.insert("ZOLT6_HOME", dir_.path());
    writeSettings(dir_.path());
    writeBytes(path("small.mi6").toStdString(), join(smallEstimate()));

    Program first;
    start(first, QStringLiteral(ZE80_PATH));
    ASSERT_TRUE(waitFor([&] { return setUp(path("AliasIni")); }));

    // A relative name counts from the folder the second start was made in.
    QProcess second;
    second.setProcessEnvironment(env_);
    second.setWorkingDirectory(dir_.path());
    second.start(QStringLiteral(ZE80_PATH), {"small.mi6"});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // The first has the estimate open: its work tables hold the header read from the file.
    const std::string opened = fs::canonical(path("small.mi6").toStdString()).string();
    db::Session session("Watcher");
    const bool found = waitFor([&] {
        db::Table headers(session, path("AliasIni").toStdString() + "/", "M8KENMEI.DB");
        headers.open();
        for (headers.first(); !headers.eof(); headers.next()) {
            if (headers.field("fPass").asString() == opened) {
                return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(found);

    // With nothing to open, a third start only brings the first to the front.
    QProcess third;
    third.setProcessEnvironment(env_);
    third.start(QStringLiteral(ZE80_PATH), {});
    ASSERT_TRUE(third.waitForFinished(30000));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
}

// No settings file anywhere: the program makes the user's own, with the starter data, as an
// installer would.
TEST_F(ProgramTest, FirstStartWithEmptyUserFoldersMakesTheUsersSettingsAndData) {
    env_.remove("ZOLT6_HOME");
    ASSERT_FALSE(QFile::exists(QFileInfo(QStringLiteral(ZE80_PATH)).dir().filePath("ze80.ini")));
    Program first;
    start(first, QStringLiteral(ZE80_PATH));
    const QString data = path("XDG_DATA_HOME") + "/zolt6";
    ASSERT_TRUE(waitFor([&] { return setUp(data + "/work"); }));
    EXPECT_TRUE(QFile::exists(path("XDG_CONFIG_HOME") + "/zolt6/ze80.ini"));
    for (const char* folder : {"master", "item", "estimates", "reports", "itembackup"}) {
        EXPECT_TRUE(QDir(data + "/" + folder).exists()) << folder;
    }
    EXPECT_TRUE(QFile::exists(data + "/master/tables.sqlite3"));
    EXPECT_TRUE(QFile::exists(data + "/reports/見積書A4.rp5"));
}

// A settings file beside the program (an office-wide or portable installation) wins over the
// user's: the program, linked into a folder of its own with one there, uses that one's folders.
TEST_F(ProgramTest, SettingsFileInTheProgramFolderWins) {
    env_.remove("ZOLT6_HOME");
    const QString folder = path("program");
    ASSERT_TRUE(QDir().mkpath(folder));
    std::error_code ec;
    fs::create_hard_link(ZE80_PATH, (folder + "/ze80").toStdString(), ec);
    if (ec) {
        fs::copy_file(ZE80_PATH, (folder + "/ze80").toStdString());
    }
    writeSettings(folder);
    Program first;
    start(first, folder + "/ze80");
    ASSERT_TRUE(waitFor([&] { return setUp(folder + "/AliasIni"); }));
    EXPECT_FALSE(QDir(path("XDG_CONFIG_HOME") + "/zolt6").exists());
    EXPECT_FALSE(QDir(path("XDG_DATA_HOME") + "/zolt6").exists());
}

}  // namespace
