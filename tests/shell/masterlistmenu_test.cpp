// The master list entries of the main window's 帳票 menu: their captions, and the list print
// dialog each opens for its list.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"
#include "printing/masterlistrun.h"
#include "printing/tfrmpg3.h"
#include "shell/tfrmmain.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"

namespace {

// Fixture that gives each test a temporary home with a master folder full of tables, and a data
// module of its own in the global core::FrmDbm. dir_ is declared first, so it is destroyed last,
// after the members that may use its files.
class MasterListMenu : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_masterlistmenu"); }
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        qputenv("ZOLT6_REGISTRY", dir_.filePath("registry.ini").toUtf8());
        qputenv("ZOLT6_HOME", dir_.path().toUtf8());
        qputenv("ZOLT6_RUNTIME", dir_.filePath("run").toUtf8());
        // Answers each message box with Ok, so none waits for a user while a test runs.
        boxAnswers_.emplace([](const ui::Message&) { return ui::Answer::Ok; });
        const std::filesystem::path master = std::filesystem::path(dir_.path().toStdString()) / "master";
        std::filesystem::create_directories(master);
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(master)),
                                  core::masterTableDefs());
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{dir_.path().toStdString(), {}},
                                               core::TFrmDbm::Hooks{});
        dbm_->Session1.addAlias("ZOLTTBL6", master.string() + "/");
        // The global is swapped only once the module has its alias; the earlier pointer is kept
        // for TearDown.
        saved_ = core::FrmDbm;
        core::FrmDbm = dbm_.get();
    }
    void TearDown() override {
        // Restored before dbm_ is reset, so the global never points at a destroyed module.
        core::FrmDbm = saved_;
        dbm_.reset();
        boxAnswers_.reset();
    }

    QTemporaryDir dir_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
    shell::DataModuleHost host_;
    std::unique_ptr<core::TFrmDbm> dbm_;
    core::TFrmDbm* saved_ = nullptr;
};

TEST_F(MasterListMenu, EntriesCarryTheListCaptionsAndAreEnabled) {
    shell::TFrmMain frame(host_);
    for (const printing::MasterListEntry& l : printing::MasterLists()) {
        auto* item = frame.KR1->findChild<QAction*>(QString::fromUtf8(l.menuName.data(), l.menuName.size()));
        ASSERT_NE(item, nullptr) << l.menuName;
        EXPECT_EQ(item->text().toStdString(), l.menuCaption);
        // Runs the menu's click handler first, so the enabled state checked is the one it leaves.
        frame.KR1Click();
        EXPECT_TRUE(item->isEnabled()) << l.menuName;
    }
}

TEST_F(MasterListMenu, EachEntryOpensItsDialog) {
    shell::TFrmMain frame(host_);
    for (const int no : {9, 19, 13, 5}) {
        auto* item = frame.KR1->findChild<QAction*>("MnList" + QString::number(no));
        ASSERT_NE(item, nullptr);
        bool seen = false;
        // Queued before trigger(), which does not return while the modal dialog is open; the
        // dialog's own event loop runs the lambda. A failed ASSERT in it leaves only the lambda,
        // so seen stays false and the check after trigger() reports it.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<printing::TFrmPg3*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            EXPECT_EQ(d->ListNo, no);
            EXPECT_EQ(d->windowTitle().toStdString(), printing::FindMasterList(no)->dialogCaption);
            // Lists 9 and 13 expect RgPaper1 enabled and GroupBox2 hidden; 19 and 5 expect the
            // reverse.
            const bool paperKinds = no == 9 || no == 13;
            EXPECT_EQ(d->GroupBox2->isVisible(), !paperKinds) << no;
            EXPECT_EQ(d->RgPaper1->isEnabled(), paperKinds) << no;
            // Closes the dialog so that trigger() returns; without it the test would hang.
            d->Button2->click();
        });
        item->trigger();
        EXPECT_TRUE(seen) << no;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

}  // namespace
