#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QtGlobal>
#include <string>

#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/location.h"
#include "platform/os/supportlog.h"

namespace {

// A server that cannot be reached is recorded for support by its shown address, with the client
// library's reason; the password the client library would send (here from the environment) is in
// neither.
TEST(ServerLog, AFailedConnectionIsLoggedWithoutThePassword) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    const bool hadPassword = qEnvironmentVariableIsSet("PGPASSWORD");
    const QByteArray savedPassword = qgetenv("PGPASSWORD");
    qputenv("XDG_STATE_HOME", dir.path().toUtf8());
    qputenv("PGPASSWORD", "pw-Geheim-4711");
    os::startSupportLog("test_db");
    const std::string socket = QUrl::toPercentEncoding(dir.filePath("no-server")).toStdString();
    const db::Location place =
        db::Location::parse("postgresql://ze_clerk@/ze80office?host=" + socket + "&schema=master");
    EXPECT_THROW(db::Database::open(place), db::Error);
    qputenv("XDG_STATE_HOME", savedState);
    if (hadPassword) {
        qputenv("PGPASSWORD", savedPassword);
    } else {
        qunsetenv("PGPASSWORD");
    }

    QFile file(dir.filePath("zolt6/support.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string log = file.readAll().toStdString();
    EXPECT_NE(log.find("] サーバー: データベースサーバーに接続できません: " + place.shown() + " ("),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("pw-Geheim-4711"), std::string::npos) << log;
}

}  // namespace
