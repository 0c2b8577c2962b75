#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

// The program itself, started twice on one runtime folder.
TEST(Program, SecondInstanceEndsAtOnceAndSilently) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZOLT6_HOME", dir.path());
    env.insert("ZOLT6_RUNTIME", dir.filePath("run"));
    env.insert("ZOLT6_REGISTRY", dir.filePath("registry.ini"));
    // A first-run installation, so that the first instance comes up to its main window.
    QString ini = QStringLiteral("[Path]\r\n");
    for (const char* key : {"AliasIni", "AliasTbl", "AliasHin", "DatDir"}) {
        ASSERT_TRUE(QDir(dir.path()).mkpath(key));
        ini += QStringLiteral("%1=%2/\r\n").arg(key, dir.filePath(key));
    }
    QFile file(dir.filePath("ze80.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ini.toLatin1());
    file.close();

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(ZE80_PATH), {});
    ASSERT_TRUE(first.waitForStarted());
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(dir.filePath("run/zolt6.0.lock")) && !deadline.hasExpired()) {
        QThread::msleep(20);
    }
    ASSERT_TRUE(QFile::exists(dir.filePath("run/zolt6.0.lock")));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(ZE80_PATH), {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}

}  // namespace
