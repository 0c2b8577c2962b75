#include "core/ui/serverwaitsign.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/db/tabledef.h"
#include "tests/support/application.h"
#include "tests/support/pgserver.h"
#include "tests/support/waitlimit.h"

namespace {

// Sees the waits the sign is told of, after the sign: whether the busy cursor and the box showed,
// and a click on a window's button made while the program waits.
class Onlooker : public db::ServerWaitWatcher {
public:
    Onlooker(core::ServerWaitSign& sign, QPushButton& button) : sign_(sign), button_(button) {
        before_ = db::setServerWaitWatcher(this);
    }
    ~Onlooker() override { db::setServerWaitWatcher(before_); }
    Onlooker(const Onlooker&) = delete;
    Onlooker& operator=(const Onlooker&) = delete;

    void waiting(const db::ServerWait& wait) override {
        if (!clicked_) {
            clicked_ = true;
            const QPointF at(5, 5);
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QCoreApplication::postEvent(
                    &button_,
                    new QMouseEvent(type, at, button_.mapToGlobal(at), Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                    Qt::NoModifier));
            }
        }
        sign_.waiting(wait);
        const QCursor* cursor = QApplication::overrideCursor();
        busyCursor = busyCursor || (cursor != nullptr && cursor->shape() == Qt::WaitCursor);
        if (QLabel* box = sign_.box()) {
            boxText = box->text().toStdString();
            boxAfter = wait.waited;
        }
    }
    void ended() override { sign_.ended(); }

    bool busyCursor = false;
    std::string boxText;
    std::optional<std::chrono::milliseconds> boxAfter;

private:
    core::ServerWaitSign& sign_;
    QPushButton& button_;
    db::ServerWaitWatcher* before_ = nullptr;
    bool clicked_ = false;
};

// A post held up by another connection's lock: while it waits, the program shows the busy cursor
// and, past a second, the box naming the server; a click made meanwhile does nothing, then or
// after; the post is refused at the limit.
TEST(ServerWaitSign, APostHeldUpByALockShowsTheSignAndDropsClicksMadeMeanwhile) {
    testsupport::EnsureApplication("test_core_ui");
    const testsupport::WaitLimit limit("2");

    const std::string location = PgServer::shared().freshUri("sign");
    db::TableDef d;
    d.name = "M6HAT.db";
    d.fields = {{"fCD", db::FieldType::Int32, 0}, {"fName", db::FieldType::Text, 20}};
    d.keyFieldCount = 1;
    const auto holder = db::Database::open(db::Location::parse(location), "holder");
    holder->createTable(d);
    db::Session session("Sign", std::make_shared<db::Aliases>());
    session.addAlias("ZOLTTBL6", location);
    db::Table table(session, "ZOLTTBL6", "M6HAT.db");
    table.open();

    QPushButton button("閉じる");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
    button.show();
    core::ServerWaitSign sign;
    Onlooker onlooker(sign, button);

    holder->exec("BEGIN; LOCK TABLE \"M6HAT.db\" IN EXCLUSIVE MODE");
    table.append();
    table.field("fCD").setInteger(1);
    table.field("fName").setString("Abe");
    EXPECT_THROW(table.post(), db::ServerBusy);
    holder->exec("ROLLBACK");

    EXPECT_TRUE(onlooker.busyCursor);
    EXPECT_NE(onlooker.boxText.find("ｻｰﾊﾞｰの応答を待っています"), std::string::npos) << onlooker.boxText;
    // The longest the answer is waited for: the limit and the second given to a server slow to answer.
    EXPECT_NE(onlooker.boxText.find("最長 約3 秒"), std::string::npos) << onlooker.boxText;
    EXPECT_NE(onlooker.boxText.find(db::Location::parse(location).shown()), std::string::npos)
        << onlooker.boxText;
    ASSERT_TRUE(onlooker.boxAfter.has_value());
    EXPECT_GE(onlooker.boxAfter->count(), core::ServerWaitSign::kBoxAfterMs);
    // Over: no cursor, no box, and the click made meanwhile never acts.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(sign.box(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);
    // The same click now is a click.
    QCoreApplication::postEvent(
        &button, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)),
                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        &button, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)),
                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(table.state(), db::TableState::Insert);  // the typed row stays for a second post
}

}  // namespace
