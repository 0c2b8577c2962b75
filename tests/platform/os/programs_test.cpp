#include "platform/os/programs.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include "envvar.h"

namespace {

class StartProgramTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString home = dir.path() + "/home";
    EnvVar zoltHome{"ZOLT6_HOME", home.toStdString()};

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(home)); }

    void writeProgram(const QString& name, const QByteArray& body, bool executable = true) {
        QFile f(home + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
        f.close();
        auto perms = QFile::ReadOwner | QFile::WriteOwner;
        if (executable) {
            perms |= QFile::ExeOwner;
        }
        f.setPermissions(perms);
    }
};

QByteArray waitForFile(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray content = f.readAll();
            if (content.endsWith('\n')) {
                return content;
            }
        }
        QThread::msleep(20);
    }
    return {};
}

TEST_F(StartProgramTest, StartsAProgramOfTheProgramFolderByItsPath) {
    // The script writes its own path and its arguments, then ends; nobody waits for it.
    writeProgram(
        "zolrep",
        "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$0\" \"$2\" \"$3\" > \"$1.part\"\nmv \"$1.part\" \"$1\"\n");
    const QString out = dir.path() + "/out.txt";
    EXPECT_EQ(os::startProgram("ZolRep", {out.toStdString(), "a b", "見積"}), os::StartStatus::Started);
    EXPECT_EQ(waitForFile(out), (home + "/zolrep|a b|見積\n").toUtf8());
}

TEST_F(StartProgramTest, OnlyFilesOfTheProgramFolderStart) {
    writeProgram("plain.txt", "text", false);
    ASSERT_TRUE(QDir().mkpath(home + "/sub"));
    writeProgram("sub/tool", "#!/bin/sh\n");
    EXPECT_EQ(os::startProgram("plain.txt"), os::StartStatus::Failed);  // not executable
    EXPECT_EQ(os::startProgram("sh"), os::StartStatus::NotFound);       // on PATH, not in the folder
    EXPECT_EQ(os::startProgram("/bin/sh"), os::StartStatus::NotFound);
    EXPECT_EQ(os::startProgram("sub/tool"), os::StartStatus::NotFound);
    EXPECT_EQ(os::startProgram("../home/plain.txt"), os::StartStatus::NotFound);
    EXPECT_EQ(os::startProgram("sub"), os::StartStatus::NotFound);  // a folder
    EXPECT_EQ(os::startProgram(""), os::StartStatus::NotFound);
}

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST(OpenWithDesktop, FilesAndAddressesReachTheDesktopUnchanged) {
    // Without xdg-open on the PATH the desktop services take them.
    QTemporaryDir noTools;
    EnvVar path{"PATH", noTools.path().toStdString()};
    UrlRecorder recorder;
    for (const char* scheme : {"file", "https", "mailto"}) {
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    }
    QTemporaryDir dir;
    const QString odd = dir.path() + "/見積 #1 50%?.pdf";
    EXPECT_TRUE(os::openWithDesktop(odd.toStdString()));
    EXPECT_TRUE(os::openWithDesktop("relative.chm"));
    EXPECT_TRUE(os::openWithDesktop("https://example.invalid/a?b=c#d"));
    EXPECT_TRUE(os::openWithDesktop("mailto:someone@example.invalid?subject=x"));
    EXPECT_FALSE(os::openWithDesktop(""));
    for (const char* scheme : {"file", "https", "mailto"}) {
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    ASSERT_EQ(recorder.urls.size(), 4);
    EXPECT_EQ(recorder.urls[0].toLocalFile(), odd);
    EXPECT_EQ(recorder.urls[1].toLocalFile(), QDir::current().absoluteFilePath("relative.chm"));
    EXPECT_EQ(recorder.urls[2].toString(), "https://example.invalid/a?b=c#d");
    EXPECT_EQ(recorder.urls[3].scheme(), "mailto");
}

// A stand-in xdg-open that records its argument and ends with the status it is given: a desktop
// with no program for the file (status 3 or 4) is a failure the caller hears of.
TEST(OpenWithDesktop, AnOpenerThatFailsIsReportedAndOneThatRunsOnHasTakenIt) {
    QTemporaryDir tools;
    EnvVar path{"PATH", tools.path().toStdString()};
    const QString log = tools.path() + "/args.txt";
    const auto writeOpener = [&](const QByteArray& tail) {
        QFile script(tools.path() + "/xdg-open");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.toUtf8() + "'\n" + tail);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const QString odd = tools.path() + "/未処理 #1.txt";
    writeOpener("exit 0\n");
    EXPECT_TRUE(os::openWithDesktop(odd.toStdString()));
    writeOpener("echo 'xdg-open: no method available' >&2\nexit 3\n");
    EXPECT_FALSE(os::openWithDesktop(odd.toStdString()));
    EXPECT_FALSE(os::openWithDesktop("mailto:?subject=x"));
    EXPECT_EQ(waitForFile(log), (odd + "\n" + odd + "\nmailto:?subject=x\n").toUtf8());
    // A program kept open (a viewer, a mail program) beyond the wait has taken the file.
    writeOpener("/bin/sleep 5\n");
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(os::HandOff((tools.path() + "/xdg-open").toStdString(), {"x"}, 300));
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_FALSE(os::HandOff((tools.path() + "/none").toStdString(), {}));
}

}  // namespace

#include "programs_test.moc"
