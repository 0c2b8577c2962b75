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
#include <chrono>
#include <condition_variable>
#include <mutex>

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

// Refusals told through the callback, which comes on the watching thread in a program without an
// application object.
class Refusals {
public:
    os::Refused callback() {
        return [this] {
            std::lock_guard lock(mutex_);
            ++count_;
            changed_.notify_all();
        };
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    bool waitFor(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return count_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// A stand-in xdg-open that records its argument and ends with the status it is given: a desktop
// with no program for the file (status 3 or 4) is a failure the caller hears of, after the call
// returned at once.
TEST(OpenWithDesktop, TheHandOffReturnsAtOnceAndARefusalIsToldLater) {
    QTemporaryDir tools;
    EnvVar path{"PATH", tools.path().toStdString()};
    const QString log = tools.path() + "/args.txt";
    const QString opener = tools.path() + "/xdg-open";
    const auto writeOpener = [&](const QByteArray& tail) {
        // A new file each time: a run of the former one may still be reading it.
        QFile::remove(opener);
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.toUtf8() + "'\n" + tail);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    Refusals refusals;
    const QString odd = tools.path() + "/未処理 #1.txt";
    writeOpener("exit 0\n");
    EXPECT_TRUE(os::openWithDesktop(odd.toStdString(), refusals.callback()));
    // Its shell has the script open once it wrote: the next one may take the name.
    ASSERT_FALSE(waitForFile(log).isEmpty());

    // A slow opener that finds no program: the call does not wait for it.
    writeOpener("/bin/sleep 1\necho 'xdg-open: no method available' >&2\nexit 3\n");
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(os::openWithDesktop(odd.toStdString(), refusals.callback()));
    EXPECT_TRUE(os::openWithDesktop("mailto:?subject=x", refusals.callback()));
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_EQ(refusals.count(), 0);
    EXPECT_TRUE(refusals.waitFor(2));
    EXPECT_GE(timer.elapsed(), 1000);
    QStringList lines = QString::fromUtf8(waitForFile(log)).split('\n', Qt::SkipEmptyParts);
    lines.sort();
    QStringList expected{odd, odd, "mailto:?subject=x"};
    expected.sort();
    EXPECT_EQ(lines, expected);

    // A program still running after the wait (a viewer, a mail program kept open) has taken it,
    // whatever it ends with later.
    writeOpener("/bin/sleep 1\nexit 3\n");
    timer.restart();
    EXPECT_TRUE(os::HandOff(opener.toStdString(), {"x"}, refusals.callback(), 200));
    EXPECT_LT(timer.elapsed(), 500);
    QThread::msleep(1500);
    EXPECT_EQ(refusals.count(), 2);
    EXPECT_FALSE(os::HandOff((tools.path() + "/none").toStdString(), {}, refusals.callback()));
    EXPECT_EQ(refusals.count(), 2);
}

}  // namespace

#include "programs_test.moc"
