// The dialogs that put an office on a server, typed into as a user types: the server address
// dialog, and the copy of the masters and item masters to a server and back into folders.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/location.h"
#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/ui/serveraddressdialog.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/ui/messagebox.h"
#include "shell/tfrmsrvcopy.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"
#include "tests/support/modalwatch.h"
#include "tests/support/pgserver.h"
#include "tests/support/progressstop.h"

namespace {

namespace fs = std::filesystem;

void typeInto(QWidget* widget, const std::string& text) {
    widget->setFocus();
    QTest::keyClicks(widget, QString::fromStdString(text));
}

long long rowsIn(const std::string& location, std::string_view table) {
    db::Session session("SettingsTest", std::make_shared<db::Aliases>());
    db::Table t(session, location, std::string(table));
    t.open();
    return t.recordCount();
}

class OfficeSettings : public ::testing::Test {
protected:
    OfficeSettings() {
        root_ = testsupport::FreshTestFolder("officesettings-");
        boxes_.emplace([this](const ui::Message& m) {
            messages_.push_back(m.text);
            return ui::Answer::Yes;
        });
    }
    ~OfficeSettings() override {
        boxes_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The copy dialog over the office whose masters are at `from`: `to` typed as the target, then
    // Enter, pressed within `press` when given (a test stops the copy on its box). The locations
    // the dialog switched to land in usedMaster_ and usedItems_. Returns the dialog's result.
    int copyOffice(const std::vector<shell::ItemMasterLocation>& itemMasters, const std::string& from,
                   const std::string& to,
                   const std::function<void(const std::function<void()>&)>& press = {}) {
        shell::TFrmSrvCopy::Host host;
        host.masterLocation = db::Location::parse(from);
        host.itemMasters = itemMasters;
        host.programFolder = root_;
        host.useCopies = [this](const db::Location& m, const std::vector<shell::ItemMasterLocation>& i) {
            usedMaster_ = m.kept();
            usedItems_ = i;
        };
        shell::TFrmSrvCopy dialog(host);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        typeInto(dialog.EdTarget, to);
        const auto enter = [&dialog] { QTest::keyClick(dialog.EdTarget, Qt::Key_Return); };
        if (press) {
            press(enter);
        } else {
            enter();
        }
        return dialog.result();
    }

    // Masters in the folder `master` with `units` units and their item master beside them.
    static void makeMasters(const std::string& master, int units) {
        fs::create_directories(master);
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(master)),
                                  core::masterTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(master)),
                                  core::itemMasterTableDefs());
        addUnits(master, 1, units);
    }
    static void addUnits(const std::string& master, int from, int to) {
        db::Session session("SettingsTest", std::make_shared<db::Aliases>());
        db::Table units(session, master, std::string(core::tablefile::M6TANI));
        units.open();
        db::Transaction tx(units.database());
        for (int code = from; code <= to; ++code) {
            units.append();
            units.field("fCode").setInteger(code);
            units.field("fMei").setString("u" + std::to_string(code));
            units.post();
        }
        tx.commit();
    }

    fs::path root_;
    std::optional<testsupport::AnsweredBoxes> boxes_;
    std::vector<std::string> messages_;
    testsupport::ModalWatch watch_;
    std::string usedMaster_;
    std::vector<shell::ItemMasterLocation> usedItems_;
};

TEST_F(OfficeSettings, TheAddressDialogBuildsTheAddressAndTestsIt) {
    const PgServer& server = PgServer::shared();
    core::ServerAddressDialog dialog(db::Location(), nullptr);
    dialog.show();
    typeInto(dialog.EdHost, server.folder().string());
    typeInto(dialog.EdDatabase, server.database());
    typeInto(dialog.EdUser, "zolt");
    typeInto(dialog.EdSchema, "master");
    const std::string address = dialog.address().kept();
    EXPECT_EQ(core::ParseServerAddress(db::Location::parse(address))->schema, "master");
    EXPECT_EQ(dialog.LbAddress->text().toStdString(), address);
    QTest::mouseClick(dialog.BtnTest, Qt::LeftButton);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].starts_with("\r\nｻｰﾊﾞｰに接続できました。")) << messages_[0];

    // A server that does not answer: its address and the reason, not a password.
    messages_.clear();
    dialog.EdHost->clear();
    typeInto(dialog.EdHost, (root_ / "nobody-listens").string());
    typeInto(dialog.EdOptions, "connect_timeout=2");
    QTest::mouseClick(dialog.BtnTest, Qt::LeftButton);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].starts_with("\r\nｻｰﾊﾞｰに接続できません。\r\npostgresql://zolt@/zolt?host="))
        << messages_[0];
    EXPECT_NE(messages_[0].find("nobody-listens"), std::string::npos);

    // The client key's password typed among the options: neither shown, tried, nor taken.
    messages_.clear();
    typeInto(dialog.EdOptions, "&sslpassword=K3yS3cr3t");
    EXPECT_EQ(dialog.LbAddress->text().toStdString().find("K3yS3cr3t"), std::string::npos);
    QTest::mouseClick(dialog.BtnTest, Qt::LeftButton);
    QTest::mouseClick(dialog.BtnOk, Qt::LeftButton);
    EXPECT_FALSE(dialog.isHidden() && dialog.result() == QDialog::Accepted);
    ASSERT_EQ(messages_.size(), 2u);
    for (const std::string& message : messages_) {
        EXPECT_NE(message.find("ﾊﾟｽﾜｰﾄﾞは書けません"), std::string::npos) << message;
        EXPECT_EQ(message.find("K3yS3cr3t"), std::string::npos) << message;
    }
    dialog.EdOptions->clear();
    typeInto(dialog.EdOptions, "connect_timeout=2");

    // A database name is needed before OK takes it.
    messages_.clear();
    dialog.EdDatabase->clear();
    QTest::mouseClick(dialog.BtnOk, Qt::LeftButton);
    EXPECT_FALSE(dialog.isHidden() && dialog.result() == QDialog::Accepted);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("ﾃﾞｰﾀﾍﾞｰｽ名"), std::string::npos);
}

// Folders to the server and back: every location is copied, named in the closing message, the
// sources are untouched, and a target holding tables is replaced only after a question.
TEST_F(OfficeSettings, AnOfficeGoesOnTheServerAndBackIntoFolders) {
    const std::string master = (root_ / "data").string() + "/";
    const std::string items = (root_ / "hin-b").string() + "/";
    makeMasters(master, 3);
    fs::create_directories(items);
    core::CreateMissingTables(*db::Database::open(db::Location::folderAt(items)),
                              core::itemMasterTableDefs());
    // The office's database without a schema: the copy names the schemas (each test program has a
    // server of its own).
    const std::string target = PgServer::shared().uri();

    const auto copy = [this](const std::vector<shell::ItemMasterLocation>& itemMasters,
                             const std::string& from, const std::string& to) {
        EXPECT_EQ(copyOffice(itemMasters, from, to), QDialog::Accepted)
            << (messages_.empty() ? "" : messages_.back());
    };
    copy({{1, "標準", db::Location::parse(master)}, {2, "設備", db::Location::parse(items)}}, master, target);
    ASSERT_FALSE(messages_.empty());
    EXPECT_NE(messages_.back().find("ﾏｽﾀ: "), std::string::npos) << messages_.back();
    EXPECT_NE(messages_.back().find("品名ﾏｽﾀ 2 設備: 3表 0件"), std::string::npos) << messages_.back();
    EXPECT_EQ(usedMaster_, db::Location::parse(target).withSchema("master").kept());
    ASSERT_EQ(usedItems_.size(), 2u);
    EXPECT_EQ(usedItems_[1].location.kept(), db::Location::parse(target).withSchema("hin2").kept());
    EXPECT_EQ(rowsIn(usedMaster_, core::tablefile::M6TANI), 3);

    // Back into folders; again into the same folders asks first.
    messages_.clear();
    const fs::path back = root_ / "back";
    const std::string serverMaster = usedMaster_;
    const std::vector<shell::ItemMasterLocation> serverItems = usedItems_;
    copy(serverItems, serverMaster, back.string());
    EXPECT_EQ(rowsIn((back / "master").string() + "/", core::tablefile::M6TANI), 3);
    EXPECT_TRUE(fs::exists(back / "hin2" / db::Database::kFileName));
    EXPECT_EQ(usedMaster_, (back / "master").string() + "/");
    messages_.clear();
    copy(serverItems, serverMaster, back.string());
    ASSERT_GE(messages_.size(), 2u);
    EXPECT_TRUE(messages_[0].starts_with("\r\nｺﾋﾟｰ先には既に表があります。")) << messages_[0];
    EXPECT_EQ(rowsIn(master, core::tablefile::M6TANI), 3);
}

// 中止 on the copy's progress box while a location's rows go to the server: the server's location
// keeps the copy it had, the user is told which locations are as they were, and the workstation is
// not switched.
TEST_F(OfficeSettings, StopOnTheCopysProgressBoxLeavesTheServersLocationAsItWas) {
    const std::string master = (root_ / "data").string() + "/";
    makeMasters(master, 3);
    const std::vector<shell::ItemMasterLocation> itemMasters{{1, "標準", db::Location::parse(master)}};
    const std::string target = PgServer::shared().uri();
    ASSERT_EQ(copyOffice(itemMasters, master, target), QDialog::Accepted);
    const std::string serverMaster = db::Location::parse(target).withSchema("master").kept();
    ASSERT_EQ(rowsIn(serverMaster, core::tablefile::M6TANI), 3);

    addUnits(master, 4, 3003);
    usedMaster_.clear();
    messages_.clear();
    std::vector<QString> seen;
    const int result = copyOffice(itemMasters, master, target, [&seen](const std::function<void()>& enter) {
        seen = testsupport::StopOnProgressBox(enter);
    });

    ASSERT_EQ(seen.size(), 1u) << "one box, stopped once";
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("ﾏｽﾀ をｺﾋﾟｰしています (1 / 1 箇所) ")) &&
                seen[0].endsWith(QStringLiteral(" / 3003 行")))
        << seen[0].toStdString();
    EXPECT_EQ(rowsIn(serverMaster, core::tablefile::M6TANI), 3);
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_TRUE(messages_[0].starts_with("\r\nｺﾋﾟｰ先には既に表があります。")) << messages_[0];
    EXPECT_EQ(messages_[1], "\r\nｺﾋﾟｰを中止しました。次のｺﾋﾟｰ先は元のままです。\r\n  ﾏｽﾀ: " +
                                db::Location::parse(serverMaster).shown());
    EXPECT_NE(result, QDialog::Accepted);
    EXPECT_TRUE(usedMaster_.empty());
}

}  // namespace
