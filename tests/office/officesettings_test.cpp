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

    fs::path root_;
    std::optional<testsupport::AnsweredBoxes> boxes_;
    std::vector<std::string> messages_;
    testsupport::ModalWatch watch_;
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
    fs::create_directories(master);
    fs::create_directories(items);
    core::CreateMissingTables(*db::Database::open(db::Location::folderAt(master)), core::masterTableDefs());
    core::CreateMissingTables(*db::Database::open(db::Location::folderAt(master)),
                              core::itemMasterTableDefs());
    core::CreateMissingTables(*db::Database::open(db::Location::folderAt(items)),
                              core::itemMasterTableDefs());
    {
        db::Session session("SettingsTest", std::make_shared<db::Aliases>());
        db::Table units(session, master, std::string(core::tablefile::M6TANI));
        units.open();
        for (int code = 1; code <= 3; ++code) {
            units.append();
            units.field("fCode").setInteger(code);
            units.field("fMei").setString("u" + std::to_string(code));
            units.post();
        }
    }
    // The office's database without a schema: the copy names the schemas (each test program has a
    // server of its own).
    const std::string target = PgServer::shared().uri();

    std::string usedMaster;
    std::vector<shell::ItemMasterLocation> usedItems;
    const auto copy = [&](const std::vector<shell::ItemMasterLocation>& itemMasters, const std::string& from,
                          const std::string& to) {
        shell::TFrmSrvCopy::Host host;
        host.masterLocation = db::Location::parse(from);
        host.itemMasters = itemMasters;
        host.programFolder = root_;
        host.useCopies = [&](const db::Location& m, const std::vector<shell::ItemMasterLocation>& i) {
            usedMaster = m.kept();
            usedItems = i;
        };
        shell::TFrmSrvCopy dialog(host);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        typeInto(dialog.EdTarget, to);
        QTest::keyClick(dialog.EdTarget, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << (messages_.empty() ? "" : messages_.back());
    };

    copy({{1, "標準", db::Location::parse(master)}, {2, "設備", db::Location::parse(items)}}, master, target);
    ASSERT_FALSE(messages_.empty());
    EXPECT_NE(messages_.back().find("ﾏｽﾀ: "), std::string::npos) << messages_.back();
    EXPECT_NE(messages_.back().find("品名ﾏｽﾀ 2 設備: 3表 0件"), std::string::npos) << messages_.back();
    EXPECT_EQ(usedMaster, db::Location::parse(target).withSchema("master").kept());
    ASSERT_EQ(usedItems.size(), 2u);
    EXPECT_EQ(usedItems[1].location.kept(), db::Location::parse(target).withSchema("hin2").kept());
    EXPECT_EQ(rowsIn(usedMaster, core::tablefile::M6TANI), 3);

    // Back into folders; again into the same folders asks first.
    messages_.clear();
    const fs::path back = root_ / "back";
    const std::string serverMaster = usedMaster;
    const std::vector<shell::ItemMasterLocation> serverItems = usedItems;
    copy(serverItems, serverMaster, back.string());
    EXPECT_EQ(rowsIn((back / "master").string() + "/", core::tablefile::M6TANI), 3);
    EXPECT_TRUE(fs::exists(back / "hin2" / db::Database::kFileName));
    EXPECT_EQ(usedMaster, (back / "master").string() + "/");
    messages_.clear();
    copy(serverItems, serverMaster, back.string());
    ASSERT_GE(messages_.size(), 2u);
    EXPECT_TRUE(messages_[0].starts_with("\r\nｺﾋﾟｰ先には既に表があります。")) << messages_[0];
    EXPECT_EQ(rowsIn(master, core::tablefile::M6TANI), 3);
}

}  // namespace
