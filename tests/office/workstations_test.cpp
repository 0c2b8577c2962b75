// Two workstations of one office on one server: this test program is one (its unit master window,
// typed into as a user types), the helper program office_workstation is the other (a process of its
// own, started from its own ze80.ini with its own work folder). Each case has its own location on
// the test's throwaway server.
#include <gtest/gtest.h>
#include <stdio.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/location.h"
#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "masters/dbnavigator.h"
#include "masters/itemfolders.h"
#include "masters/rowconflict.h"
#include "masters/tfrmtani.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"
#include "tests/support/focuswatch.h"
#include "tests/support/modalwatch.h"
#include "tests/support/pgserver.h"

namespace {

namespace fs = std::filesystem;

// The other workstation: its own program folder, ze80.ini and work folder, the office's masters.
struct OtherWorkstation {
    fs::path folder;
    std::string location;

    OtherWorkstation(const fs::path& root, std::string masters)
        : folder(root / "other"), location(std::move(masters)) {
        fs::create_directories(folder / "work");
        std::ofstream ini(folder / "ze80.ini");
        ini << "[Path]\r\nAliasIni=" << (folder / "work").string() << "/\r\nAliasTbl=" << location << "\r\n";
    }

    // Runs one command of office_workstation and returns what it printed.
    std::string run(const std::string& arguments) const {
        const std::string command =
            std::string(OFFICE_WORKSTATION) + " '" + folder.string() + "' " + arguments;
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            std::array<char, 256> buffer{};
            while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
                out += buffer.data();
            }
            ::pclose(pipe);
        }
        return out;
    }
};

class Workstations : public ::testing::Test {
protected:
    Workstations() {
        location_ = PgServer::shared().freshUri("ws");
        core::CreateMissingTables(*db::Database::open(location_), core::masterTableDefs());
        // The item master in use of a workstation that has chosen none is the master location's.
        core::CreateMissingTables(*db::Database::open(location_), core::itemMasterTableDefs());
        root_ = testsupport::FreshTestFolder("workstations-");
        fs::create_directories(root_ / "work");
        core::CreateWorkTables(*db::Database::open(root_ / "work"));
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", location_);
        other_ = std::make_unique<OtherWorkstation>(root_, location_);
        boxes_.emplace([this](const ui::Message& m) {
            messages_.push_back(m.text);
            return answer_;
        });
        // The application keeps its handlers for the whole program: installed once, they ask for
        // the sessions of the test that runs.
        static bool installed = false;
        running_ = this;
        if (!installed) {
            auto* app = qobject_cast<ui::Application*>(QApplication::instance());
            masters::InstallRowConflictHandlers(*app, [] {
                return running_ != nullptr ? std::vector<db::Session*>{&running_->dbm_->Session1}
                                           : std::vector<db::Session*>{};
            });
            installed = true;
        }
        for (const auto& [code, name] : {std::pair{1, "m"}, {2, "s"}, {3, "h"}, {4, "AB"}}) {
            EXPECT_EQ(other_->run("unit-add " + std::to_string(code) + " " + name), "ok\n");
        }
    }

    ~Workstations() override {
        running_ = nullptr;
        window_.reset();
        boxes_.reset();
        dbm_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The unit master window of this workstation, shown and active.
    masters::TFrmTani& window() {
        if (!window_) {
            window_ = std::make_unique<masters::TFrmTani>(*dbm_);
            window_->show();
            QApplication::setActiveWindow(window_.get());
            EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        }
        return *window_;
    }

    // Types `text` into the name cell of the current unit, as a user does (the cell's editor stays
    // open, the row in edit).
    void typeText(const std::string& text) {
        masters::TFrmTani& w = window();
        TZEGrid& grid = *w.DBGrd1;
        grid.setFocus();
        QApplication::processEvents();
        grid.setSelectedIndex(1);
        for (const QChar c : QString::fromStdString(text)) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QApplication::processEvents();
        }
    }

    // Types and posts with the navigator.
    void typeName(const std::string& text) {
        typeText(text);
        post();
    }

    void post() {
        QTest::mouseClick(window().DBNavigator1->button(masters::DBNavigator::nbPost), Qt::LeftButton);
        QApplication::processEvents();
    }

    std::string storedName(int code) {
        db::Table t(dbm_->Session1, "ZOLTTBL6", std::string(core::tablefile::M6TANI));
        t.open();
        return t.locate("fCode", db::Value(code)) ? t.field("fMei").asString() : "(none)";
    }

    static inline Workstations* running_ = nullptr;
    std::string location_;
    fs::path root_;
    std::unique_ptr<core::TFrmDbm> dbm_;
    std::unique_ptr<OtherWorkstation> other_;
    std::unique_ptr<masters::TFrmTani> window_;
    std::optional<testsupport::AnsweredBoxes> boxes_;
    std::vector<std::string> messages_;
    ui::Answer answer_ = ui::Answer::Yes;
    testsupport::ModalWatch watch_;
};

// The other workstation changes unit 3 while this window is editing it: this workstation's post is
// refused naming the row, nothing is overwritten, and "はい" reads the other's change.
TEST_F(Workstations, AChangeMadeElsewhereIsRefusedNamedAndReloaded) {
    masters::TFrmTani& w = window();
    ASSERT_TRUE(w.TblTani.locate("fCode", db::Value(3)));
    typeText("Ba");
    EXPECT_EQ(other_->run("unit-name 3 Ak"), "ok\n");
    post();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(
        messages_[0],
        "\r\n単位 ｺｰﾄﾞ 3 「Ba」 は、他のﾜｰｸｽﾃｰｼｮﾝで変更されています。\r\n入力した内容は登録されていません。"
        "\r\n変更された内容を読み込みますか？");
    EXPECT_EQ(storedName(3), "Ak");
    EXPECT_EQ(w.TblTani.state(), db::TableState::Browse);
    EXPECT_EQ(w.TblTani.field("fMei").asString(), "Ak");

    // Answered "いいえ", the typed row stays for the user to decide.
    messages_.clear();
    answer_ = ui::Answer::No;
    ASSERT_TRUE(w.TblTani.locate("fCode", db::Value(3)));
    typeText("D");
    EXPECT_EQ(other_->run("unit-name 3 Cc"), "ok\n");
    post();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("単位 ｺｰﾄﾞ 3 「D」"), std::string::npos) << messages_[0];
    EXPECT_EQ(w.TblTani.state(), db::TableState::Edit);
    EXPECT_EQ(storedName(3), "Cc");
}

TEST_F(Workstations, TheSameNewCodeOnTwoWorkstationsGivesTheDuplicateMessage) {
    masters::TFrmTani& w = window();
    EXPECT_EQ(other_->run("unit-add 5 kg"), "ok\n");
    w.TblTani.append();
    w.TblTani.field("fCode").setInteger(5);
    w.TblTani.field("fMei").setString("t");
    post();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "\r\nｺｰﾄﾞ番号が重複しています");
    EXPECT_EQ(storedName(5), "kg");
    // And the other way round: its add of a code this workstation posted first.
    EXPECT_EQ(other_->run("unit-add 4 x"), "duplicate: ｺｰﾄﾞ番号が重複しています\n");
}

TEST_F(Workstations, ARowDeletedElsewhereWhileShownOrEditedIsSaidClearly) {
    masters::TFrmTani& w = window();
    ASSERT_TRUE(w.TblTani.locate("fCode", db::Value(4)));
    typeText("x");
    EXPECT_EQ(other_->run("unit-delete 4"), "ok\n");
    post();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(
        messages_[0],
        "\r\n単位 ｺｰﾄﾞ 4 「x」 は、他のﾜｰｸｽﾃｰｼｮﾝで削除されています。\r\n入力した内容は登録されていません。"
        "\r\n最新の内容を表示しますか？");
    EXPECT_EQ(storedName(4), "(none)");
    EXPECT_EQ(w.TblTani.state(), db::TableState::Browse);
    EXPECT_FALSE(w.TblTani.locate("fCode", db::Value(4)));
    EXPECT_EQ(w.TblTani.recordCount(), 3);
}

TEST_F(Workstations, RowsPostedElsewhereAreSeenWhenTheWindowIsOpenedOrRefreshed) {
    masters::TFrmTani& w = window();
    EXPECT_EQ(other_->run("unit-add 9 kg"), "ok\n");
    w.TblTani.refresh();
    EXPECT_EQ(w.TblTani.recordCount(), 5);
    EXPECT_TRUE(w.TblTani.locate("fCode", db::Value(9)));
    // What this workstation posts, the other reads at once.
    ASSERT_TRUE(w.TblTani.locate("fCode", db::Value(1)));
    typeName("2");
    EXPECT_TRUE(messages_.empty());
    EXPECT_NE(other_->run("units").find("1 2\n"), std::string::npos);
}

// The connection lost while the window is open: the failed post says so, the typed row stays, and
// once the server is back the same post stores it.
TEST_F(Workstations, ALostConnectionKeepsTheTypedRowForASecondPost) {
    masters::TFrmTani& w = window();
    ASSERT_TRUE(w.TblTani.locate("fCode", db::Value(2)));
    typeText("S");
    PgServer::shared().stopServer();
    post();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].starts_with("\r\nｻｰﾊﾞｰとの接続が切れました。")) << messages_[0];
    EXPECT_EQ(w.TblTani.state(), db::TableState::Edit);
    EXPECT_EQ(w.TblTani.field("fMei").asString(), "S");
    PgServer::shared().startServer();
    messages_.clear();
    post();
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(storedName(2), "S");
    // A restart loses nothing posted.
    PgServer::shared().restart();
    EXPECT_EQ(storedName(2), "S");
    EXPECT_NE(other_->run("units").find("2 S\n"), std::string::npos);
}

// An item priced here while the other workstation is changing it: the price read is the committed
// one, never a change still in the other's transaction.
TEST_F(Workstations, PricesAreReadFromCommittedRowsOnly) {
    {
        db::Table items(dbm_->Session1, "ZOLTTBL6", std::string(core::tablefile::M8HINMEI));
        items.open();
        items.append();
        items.field("fCD").setInteger(1001);
        items.field("fMei").setString("異形棒鋼");
        items.field("fTanka").setFloat(100);
        items.post();
    }
    const auto price = [this] {
        db::Table items(dbm_->Session1, "ZOLTTBL6", std::string(core::tablefile::M8HINMEI));
        items.open();
        return items.locate("fCD", db::Value(1001)) ? items.field("fTanka").asFloat() : -1.0;
    };
    const std::string command = std::string(OFFICE_WORKSTATION) + " '" + other_->folder.string() +
                                "' item-price-hold 1001 250 3 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 64> line{};
    ASSERT_NE(std::fgets(line.data(), line.size(), pipe), nullptr);
    EXPECT_STREQ(line.data(), "held\n");
    EXPECT_EQ(price(), 100.0);  // the other's change is not committed yet
    ASSERT_NE(std::fgets(line.data(), line.size(), pipe), nullptr);
    EXPECT_STREQ(line.data(), "ok\n");
    ::pclose(pipe);
    EXPECT_EQ(price(), 250.0);
}

// A role that may only read and write rows does the day-to-day work; creating a location needs a
// role that may create tables, and the message says so.
TEST_F(Workstations, AReadWriteRoleWorksButMayNotCreateLocations) {
    const std::string schema = core::AddressSchema(location_);
    PgServer& server = PgServer::shared();
    server.psql(
        "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'clerk') THEN CREATE ROLE clerk "
        "LOGIN; END IF; END $$");
    server.psql("GRANT USAGE ON SCHEMA " + schema + " TO clerk");
    server.psql("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + schema + " TO clerk");
    std::string clerk = location_;
    clerk.replace(clerk.find("zolt@"), 5, "clerk@");
    OtherWorkstation clerkStation(root_ / "clerk", clerk);
    EXPECT_EQ(clerkStation.run("unit-add 7 kg"), "ok\n");
    EXPECT_EQ(clerkStation.run("unit-name 7 t"), "ok\n");
    EXPECT_EQ(clerkStation.run("unit-delete 1"), "ok\n");
    EXPECT_EQ(storedName(7), "t");

    const std::string newLocation = core::AddressWithSchema(clerk, "hin" + schema);
    try {
        masters::CreateItemMaster(newLocation);
        FAIL() << "a read/write role created an item master";
    } catch (const std::exception& e) {
        const std::string text = masters::ItemMasterNotCreated(newLocation, e);
        EXPECT_NE(text.find("表を作成する権限のあるﾕｰｻﾞｰ"), std::string::npos) << text;
    }
    // The role that may: the same location is created.
    masters::CreateItemMaster(core::AddressWithSchema(location_, "hin" + schema));
    EXPECT_TRUE(masters::FolderHasItemMaster(core::AddressWithSchema(location_, "hin" + schema)));
}

// A server that cannot be reached at start: the data module names the location (never its password)
// and the reason, and offers the settings; a location changed there is tried at once.
TEST(OfficeStart, AnUnreachableServerIsNamedWithItsReasonAndTheSettingsAreOffered) {
    const fs::path root = testsupport::FreshTestFolder("officestart-");
    fs::create_directories(root / "work");
    fs::create_directories(root / "master");
    const std::string unreachable =
        "postgresql://clerk@/zolt?host=" + (root / "no-server").string() + "&schema=master";
    {
        std::ofstream ini(root / "ze80.ini");
        ini << "[Path]\r\nAliasIni=" << (root / "work").string() << "/\r\nAliasTbl=" << unreachable << "\r\n";
    }
    std::vector<std::string> offered;
    bool change = false;
    core::TFrmDbm::Hooks hooks;
    hooks.ShowError = [](const std::string&) {};
    hooks.OfferLocationSettings = [&](const std::string& text) {
        offered.push_back(text);
        if (change) {
            std::ofstream ini(root / "ze80.ini");
            ini << "[Path]\r\nAliasIni=" << (root / "work").string()
                << "/\r\nAliasTbl=" << (root / "master").string() << "/\r\n";
        }
        return change;
    };
    EXPECT_EQ(core::TFrmDbm::create({root, {}}, hooks), core::TFrmDbm::kTagSetupFailed);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_TRUE(offered[0].starts_with("\r\nﾏｽﾀの場所を開けません。\r\n" + unreachable + "\r\n"))
        << offered[0];
    EXPECT_NE(offered[0].find("no-server"), std::string::npos);
    core::TFrmDbm::destroy();

    // Changed in the offered settings: the start goes on with the new location.
    offered.clear();
    change = true;
    EXPECT_EQ(core::TFrmDbm::create({root, {}}, hooks), core::TFrmDbm::kTagOk);
    EXPECT_EQ(offered.size(), 1u);
    EXPECT_EQ(core::FrmDbm->AliasToFolder(core::kAliasTbl), (root / "master").string() + "/");
    core::TFrmDbm::destroy();

    // A password in the address is refused before any connection is tried.
    {
        std::ofstream ini(root / "ze80.ini");
        ini << "[Path]\r\nAliasIni=" << (root / "work").string()
            << "/\r\nAliasTbl=postgresql://clerk:secret@h/zolt\r\n";
    }
    offered.clear();
    change = false;
    EXPECT_EQ(core::TFrmDbm::create({root, {}}, hooks), core::TFrmDbm::kTagSetupFailed);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].find("secret"), std::string::npos) << offered[0];
    EXPECT_NE(offered[0].find("ﾊﾟｽﾜｰﾄﾞ"), std::string::npos) << offered[0];
    core::TFrmDbm::destroy();
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    testsupport::FocusWatching<ui::Application> app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
