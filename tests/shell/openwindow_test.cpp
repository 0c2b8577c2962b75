#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include "core/guidance.h"
#include "core/starterset.h"
#include "core/tfileoperation.h"
#include "estimate/amountsetting.h"
#include "shell/enterkey.h"

#include "core/schema.h"
#include "core/settingsfile.h"
#include "core/settingsregistry.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "docfiles/olderfiles.h"
#include "estimate/coveredit.h"
#include "estimate/coverpage.h"
#include "estimate/materialprint.h"
#include "estimate/tfrmjyou.h"
#include "estimate/tfrmmis.h"
#include "guides/tfrmgid.h"
#include "guides/tfrmgid2.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/os/folders.h"
#include "platform/settings/inifile.h"
#include "platform/settings/registry.h"
#include "platform/ui/messagebox.h"
#include "printing/tfrmpg1.h"
#include "shell/documentbuttons.h"
#include "shell/gridlayout.h"
#include "shell/gridpattern.h"
#include "shell/locationsettings.h"
#include "shell/maintenance.h"
#include "shell/openestimate.h"
#include "shell/tfrdbmei.h"
#include "shell/tfrmdrv.h"
#include "shell/tfrmhyo3.h"
#include "shell/tfrmmain.h"
#include "shell/tfrmmini.h"
#include "shell/zemain.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/dosestimatebytes.h"
#include "tests/support/estimatefilebytes.h"
#include "tests/support/estimaterows.h"
#include "tests/support/focuswatch.h"
#include "tests/support/golden.h"
#include "tests/support/olderfilebytes.h"
#include "tests/support/progressstop.h"
#include "tests/support/startedprograms.h"

namespace {

using estimate::TFrmMis;
using estimate_test::Row;
namespace fs = std::filesystem;

// The handlers connected to a command, through QObject's protected count of receivers.
struct Receivers : QObject {
    using QObject::receivers;
};
int handlersOf(const QObject* command, std::initializer_list<const char*> signalNames) {
    const auto count = &Receivers::receivers;
    int handlers = 0;
    for (const char* signal : signalNames) {
        handlers += (command->*count)(signal);
    }
    return handlers;
}

// The main window over a work folder with the small estimate file of the file tests.
class OpenWindow : public estimate_test::WorkFolderTest {
protected:
    void SetUp() override {
        // Settings and scratch files of this test only.
        qputenv("ZOLT6_REGISTRY", (root_ / "registry.ini").string().c_str());
        qputenv("ZOLT6_RUNTIME", (root_ / "run").string().c_str());
        qputenv("ZOLT6_HOME", (root_ / "home").string().c_str());
        boxes_.clear();
        boxAnswers_.emplace([this](const ui::Message& m) {
            boxes_.push_back(m);
            if (!answers_.empty()) {
                const ui::Answer answer = answers_.front();
                answers_.pop_front();
                return answer;
            }
            return m.buttons == ui::Buttons::Yes ? ui::Answer::Yes : ui::Answer::Ok;
        });
        boxAnswers_->answerInputs([this](const ui::InputRequest& r) -> std::optional<std::string> {
            inputs_.push_back(r);
            return typed_;
        });
        host_.workSession = [this] { return session_.get(); };
        host_.coverMasters = [this] {
            return std::optional(estimate::CoverMasters{tis_, tnt_, sya_, grp_, bco_, jme_, drv_});
        };
        host_.backupFolder = [this] { return backupDir(); };
        drv_.open();
        jme_.open();
        frame_ = std::make_unique<shell::TFrmMain>(host_);
        frame_->CommandLine.clear();
        writeBytes(file("small.mi6"), join(smallEstimate()));
    }
    void TearDown() override {
        closeFrame();
        boxAnswers_.reset();
    }

    TFrmMis* open(const std::string& path, std::int16_t mode = shell::kOpenNormal) {
        frame_->setOpenFileName(path);
        return estimate::TFrmMis::from(frame_->OpenEstimateFile(mode));
    }
    // Closes the estimate windows without questions and frees the main window (before a test's own
    // data module goes, which the windows and guides use).
    void closeFrame() {
        if (!frame_) {
            return;
        }
        for (QMdiSubWindow* w : frame_->MdiArea->subWindowList()) {
            if (auto* mis = qobject_cast<TFrmMis*>(w->widget())) {
                mis->FModified = false;
            }
        }
        frame_->MdiArea->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame_.reset();
    }
    // The small estimate in the shown and active main window, as a user has it.
    TFrmMis* openActive() {
        TFrmMis* w = open(file("small.mi6"));
        if (w == nullptr) {
            return nullptr;
        }
        frame_->show();
        QApplication::setActiveWindow(frame_.get());
        if (!QTest::qWaitForWindowActive(frame_.get())) {
            return nullptr;
        }
        frame_->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        return w;
    }
    int windowCount() const { return static_cast<int>(frame_->MdiArea->subWindowList().size()); }
    std::vector<std::string> columnsOf(TFrmMis* w) {
        std::vector<std::string> names;
        for (const ui::GridColumn& c : w->DBGrd1->Columns()) {
            names.push_back(c.FieldName);
        }
        return names;
    }
    Row headerOf(const std::string& key) {
        const auto rows = rowsOf("M8KENMEI.DB", key);
        EXPECT_EQ(rows.size(), 1u) << key;
        return rows.empty() ? Row{} : rows.front();
    }
    static std::string textOf(const Row& row, const char* name) {
        const auto it = row.find(name);
        return it == row.end() || !it->second.isText() ? std::string() : it->second.text();
    }
    // A data module over this test's folders, with an item master; FrmDbm until it goes.
    struct DataModule {
        std::unique_ptr<core::TFrmDbm> module;
        ~DataModule() { core::FrmDbm = nullptr; }
    };
    std::unique_ptr<DataModule> dataModule() {
        fs::create_directories(root_ / "items");
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                                  core::masterTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "items")),
                                  core::itemMasterTableDefs());
        auto dm = std::make_unique<DataModule>();
        dm->module =
            std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dm->module->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dm->module->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        dm->module->Session2.addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
        core::FrmDbm = dm->module.get();
        return dm;
    }
    std::string lastBox() const { return boxes_.empty() ? std::string() : boxes_.back().text; }
    // The settings dialog's view of this test's folders; the master session's moves are recorded.
    shell::TFrmDrv::Host drvHost() {
        fs::create_directories(root_ / "home");
        shell::TFrmDrv::Host host;
        host.TblDrv = &drv_;
        host.TblSya = &sya_;
        host.programFolder = root_ / "home";
        host.settingsFile = root_ / "home" / "ze80.ini";
        host.workFolder = (root_ / "work").string() + "/";
        host.masterFolder = [this] { return db::Location::folderAt(root_ / "master"); };
        host.moveMasterSession = [this](const db::Location& folder) { moves_.push_back(folder.kept()); };
        host.estimateWindows = [this] {
            std::vector<estimate::EstimateWindow*> windows;
            for (QMdiSubWindow* w : frame_->MdiArea->subWindowList()) {
                windows.push_back(qobject_cast<TFrmMis*>(w->widget()));
            }
            return windows;
        };
        host.currentFolder = [this] { return frame_->currentFolder(); };
        host.setCurrentFolder = [this](const std::string& folder) { frame_->setCurrentFolder(folder); };
        host.setLabourFactorKind = [this](int kind) { frame_->setLabourFactorKind(kind); };
        return host;
    }
    void writeSettingsFile(const std::string& master) {
        fs::create_directories(root_ / "home");
        settings::IniFile ini(root_ / "home" / "ze80.ini");
        ini.writeString("Path", "AliasIni", (root_ / "work").string() + "/");
        ini.writeString("Path", "AliasTbl", master);
        ini.writeString("Path", "DatDir", "");
        ini.writeString("Path", "RepDir", "rep/");
    }
    std::vector<std::string> moves_;

    db::Table drv_{*session_, "ZOLTINI6", "M8drv.DB"};
    db::Table tis_{*session_, "ZOLTTBL6", "M8TIS.DB"};
    db::Table tnt_{*session_, "ZOLTTBL6", "M6TNT.DB"};
    db::Table sya_{*session_, "ZOLTTBL6", "M8SYA.db"};
    db::Table grp_{*session_, "ZOLTTBL6", "M8GRP.DB"};
    db::Table bco_{*session_, "ZOLTTBL6", "M6BCO.DB"};
    db::Table jme_{*session_, "ZOLTTBL6", "M6JYOMEI.DB"};
    shell::DataModuleHost host_;
    std::unique_ptr<shell::TFrmMain> frame_;
    std::vector<ui::Message> boxes_;
    std::deque<ui::Answer> answers_;  // the answers to the next boxes, in turn
    std::vector<ui::InputRequest> inputs_;
    std::optional<std::string> typed_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(OpenWindow, AnEstimateFileOpensIntoAWindowUnderItsKeyOnce) {
    TFrmMis* w = open(file("small.mi6"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(estimate::FrmMis, w);
    EXPECT_FALSE(w->parentWidget()->isHidden());
    EXPECT_EQ(w->Caption, "small");
    EXPECT_EQ(w->windowTitle().toStdString(), "small");
    EXPECT_TRUE(w->FWorkName.starts_with("small "));
    const Row h = headerOf(w->key());
    EXPECT_EQ(textOf(h, "fMisNo2"), "M-001");
    EXPECT_EQ(textOf(h, "fPass"), fs::canonical(file("small.mi6")).string());
    EXPECT_EQ(rowsOf("M8MEISAI.DB", w->key()).size(), 3u);
    EXPECT_EQ(rowsOf("M8KBN.DB", w->key()).size(), 4u);
    EXPECT_FALSE(w->FModified);

    // The file's window state: tree hidden, user pattern 1, whose stored layout the grid shows.
    EXPECT_EQ(frame_->FTreeHidden, 1);
    EXPECT_EQ(frame_->FDisplayPattern, 11);
    EXPECT_TRUE(w->action("MnPat1")->isChecked());
    EXPECT_FALSE(w->action("MnPat0")->isChecked());
    EXPECT_EQ(w->GridPatternNo(), 11);
    const auto columns = w->DBGrd1->Columns();
    ASSERT_EQ(columns.size(), 18u);
    EXPECT_EQ(columns[0].FieldName, "fHinCD");
    EXPECT_EQ(columns[0].Width, 40);
    EXPECT_EQ(columns[3].Title, "名称");
    EXPECT_EQ(columns[3].Ime, ui::ImeMode::Hira);
    EXPECT_EQ(columns[17].FieldName, "fBikou2");
    EXPECT_EQ(w->PgcMis->tabText(w->PgcMis->indexOf(w->Tbs2)).toStdString(), "明細 [ユーザーパターン1]");
    EXPECT_FALSE(w->PnTei->isHidden());  // the layout has fTeiKin

    // Again, and through another spelling of the same path: refused, nothing new.
    const std::size_t rowsBefore = rowCountOfKey(w->key());
    boxes_.clear();
    EXPECT_EQ(open(filesFolder() + "./../files/small.mi6"), nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "ﾌｧｲﾙ small.mi6 は既に開かれています");
    EXPECT_EQ(boxes_[0].buttons, ui::Buttons::Yes);
    EXPECT_EQ(windowCount(), 1);
    EXPECT_EQ(rowCountOfKey(w->key()), rowsBefore);
    EXPECT_EQ(rowCountOfKey("FrmMis_1"), 0u);
}

TEST_F(OpenWindow, AnEstimateThatAsksForItIsRecalculatedOnOpening) {
    // As stored, the header's total leaves out the tax line's 150.
    TFrmMis* plain = open(file("small.mi6"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(headerOf(plain->key()).at("fKin").toDouble(), 1500);
    EXPECT_TRUE(plain->CheckTotals());

    auto records = smallEstimate();
    records[2][8] = 1;  // fKeiKu: recalculate when opened
    writeBytes(file("keiku.mi6"), join(records));
    frame_->setUndoAvailable(true);
    boxes_.clear();
    TFrmMis* w = open(file("keiku.mi6"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(boxes_.empty());  // no options dialog, no error
    EXPECT_EQ(headerOf(w->key()).at("fKin").toDouble(), 1650);
    EXPECT_FALSE(w->CheckTotals());
    EXPECT_FALSE(frame_->undoAvailable());
    EXPECT_FALSE(w->FModified);
}

TEST_F(OpenWindow, ToolButtonsActOnTheCurrentWindow) {
    frame_->SpSave->trigger();  // no window: nothing
    TFrmMis* w = open(file("small.mi6"));
    ASSERT_NE(w, nullptr);
    frame_->show();
    frame_->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    ASSERT_NE(frame_->MdiArea->activeSubWindow(), nullptr);

    w->Tree1->setVisible(true);
    frame_->MnTree->setChecked(true);
    frame_->SpTree->trigger();
    EXPECT_FALSE(w->Tree1->isVisibleTo(w->Splitter1));
    EXPECT_FALSE(frame_->MnTree->isChecked());
    frame_->MnTree->trigger();
    EXPECT_TRUE(w->Tree1->isVisibleTo(w->Splitter1));
    EXPECT_TRUE(frame_->SpTree->isChecked());

    // 再計算 asks for its options like the window's own menu item.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            dialog->close();
        }
    });
    frame_->SpSai->trigger();
    EXPECT_FALSE(frame_->undoAvailable());

    w->FModified = true;
    frame_->SpSave->trigger();
    EXPECT_FALSE(w->FModified);
    frame_->hide();
}

TEST_F(OpenWindow, ThePriceToolBarForwardsToTheWindowsPriceCommands) {
    const auto dbm = dataModule();
    TFrmMis* w = openActive();
    ASSERT_NE(w, nullptr);
    // 複合単価: the window's menu item follows the button.
    frame_->SpFuku->trigger();
    EXPECT_TRUE(w->action("MnFuk")->isChecked());
    EXPECT_TRUE(frame_->SpFuku->isChecked());
    frame_->SpFuku->trigger();
    EXPECT_FALSE(w->action("MnFuk")->isChecked());
    EXPECT_FALSE(frame_->SpFuku->isChecked());

    // The price column of an item line enables the price tool bar; a button opens the window's
    // calculator as its menu item does.
    w->K2Click(w->action("K3"));
    w->DBGrd1->setFocus();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();  // the grid reads its rows
    }
    QTest::keyClick(w->DBGrd1, Qt::Key_Return);
    ASSERT_TRUE(w->entryState().FGridEditing);
    EXPECT_FALSE(frame_->SpKakeP->isEnabled());
    // The code cell left as item-code entry, which offers the price columns.
    w->entryState().FCodeMode = 2;
    const auto columns = w->DBGrd1->Columns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].FieldName == "fMTan") {
            w->DBGrd1->setSelectedIndex(static_cast<int>(c));
        }
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(w->DBGrd1->SelectedField(), "fMTan");
    EXPECT_TRUE(w->action("MnTan")->isEnabled());
    EXPECT_TRUE(frame_->SpKakeP->isEnabled());
    EXPECT_TRUE(frame_->SpBtn24->isEnabled());
    QString caption;
    QTimer::singleShot(0, [&caption] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            caption = dialog->windowTitle();
            dialog->close();
        }
    });
    frame_->SpKakeP->trigger();
    EXPECT_EQ(caption.toStdString(), "単価・原価計算（歩掛×）");
    w->TblMei.cancel();
    closeFrame();
}

TEST_F(OpenWindow, TheGuidesComeWithTheFirstEstimateAndWriteIntoIt) {
    const auto dbm = dataModule();
    addMaster("M8TIS.DB", {{"fTeiCD", 5}, {"fTei1", "山田建設"}});

    TFrmMis* w = open(file("small.mi6"));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(guides::FrmGid, nullptr);
    ASSERT_NE(guides::FrmGid2, nullptr);
    EXPECT_TRUE(guides::FrmGid->isVisible());  // automatic guides are off: shown when created
    guides::TFrmGid* codeGuide = guides::FrmGid;
    ASSERT_NE(open(file("copy.mi6")), w);  // no such file: the guides are not made again
    EXPECT_EQ(guides::FrmGid, codeGuide);

    // F1 in the customer code: the customer list; a choice goes into the estimate's header.
    w->Tbs1->EditTeiCD->setFocus();
    frame_->codeGuide(0, true);
    EXPECT_EQ(guides::FrmGid->Kind, 0);
    ASSERT_TRUE(guides::FrmGid->Qry1.Locate("fTeiCD", db::Value(5)));
    w->Tbs1->EditTeiCD->setFocus();
    guides::FrmGid->ApplyChoice();
    EXPECT_EQ(w->TblKen.field("fTeiCD").asInteger(), 5);

    // The menu closes a shown guide; closing the program stores its place and frees both.
    frame_->MIGide1->trigger();
    EXPECT_FALSE(guides::FrmGid->isVisible());
    w->FModified = false;
    frame_->show();
    ASSERT_TRUE(frame_->close());
    EXPECT_EQ(guides::FrmGid, nullptr);
    EXPECT_EQ(guides::FrmGid2, nullptr);
    EXPECT_TRUE(core::SettingsRegistry().Gide1Rect().has_value());
}

TEST_F(OpenWindow, MasterMenuItemsOpenTheirDialogs) {
    const auto dbm = dataModule();
    const std::pair<QAction*, const char*> items[] = {
        {frame_->K10, "工事項目名設定"},     {frame_->K9, "備考設定"},
        {frame_->N18, "明細備考設定"},       {frame_->K15, "自動計算品番設定"},
        {frame_->K13, "複合単価計算式設定"}, {frame_->K14, "品名ﾃｷｽﾄﾌｧｲﾙ出力"}};
    for (const auto& [item, caption] : items) {
        std::string shown;
        QTimer::singleShot(0, [&shown] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                shown = dialog->windowTitle().toStdString();
                dialog->close();
            }
        });
        item->trigger();
        EXPECT_EQ(shown, caption);
    }
}

TEST_F(OpenWindow, AFileThatFailsLeavesNoWindowAndNoRows) {
    // A second cover record halfway through: the damage question after the window was created;
    // declined, nothing stays.
    auto records = smallEstimate();
    records.insert(records.begin() + 7, records.front());
    writeBytes(file("damaged.mi6"), join(records));
    writeBytes(file("empty.mi6"), "");
    writeBytes(file("old.mv4"), std::string(586, '\0'));

    EXPECT_EQ(open(file("damaged.mi6")), nullptr);
    EXPECT_EQ(windowCount(), 0);
    EXPECT_EQ(estimate::FrmMis, nullptr);
    EXPECT_EQ(rowCountOfKey("FrmMis"), 0u);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().buttons, ui::Buttons::YesNo);
    EXPECT_TRUE(lastBox().starts_with("\r\n"));

    boxes_.clear();
    EXPECT_EQ(open(file("empty.mi6")), nullptr);
    EXPECT_EQ(windowCount(), 0);
    EXPECT_EQ(lastBox(), docfiles::kNotOurFileMessage);
    EXPECT_EQ(rowCountOfKey("FrmMis"), 0u);

    // Files that end early: a DOS file of two records and a part (no header: refused), a
    // version-5 file cut inside its totals record (2 x 586 + 300 bytes: asked, and declined).
    // Each names what is wrong, and no window holds half an estimate.
    const auto mi5 = olderfile_test::fixture(olderfile_test::kFormats[0]);
    writeBytes(file("torn.mi5"), mi5[0] + mi5[1] + mi5[2].substr(0, 300));
    for (const char* name : {"old.mv4", "torn.mi5"}) {
        boxes_.clear();
        EXPECT_EQ(open(file(name)), nullptr) << name;
        EXPECT_EQ(windowCount(), 0) << name;
        ASSERT_FALSE(boxes_.empty()) << name;
        EXPECT_EQ(boxes_.back().kind,
                  std::string_view(name) == "old.mv4" ? ui::MessageKind::Error : ui::MessageKind::Warning)
            << name;
        EXPECT_NE(lastBox().find(docfiles::kCutShortMessage), std::string::npos) << lastBox();
        EXPECT_EQ(rowCountOfKey("FrmMis"), 0u) << name;
    }

    // After all that, the file opens normally under the first key.
    TFrmMis* w = open(file("small.mi6"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->key(), "FrmMis");
}

TEST_F(OpenWindow, ANewEstimateCarriesTheSettingsDefaultsAndThePatternFiles) {
    const std::string work = session_->resolveFolder("ZOLTINI6");
    shell::WritePatternFile(os::includeTrailingSeparator(work) + "m8drv2b.dat",
                            std::vector<shell::PatternColumn>{{"fGyoNo", 30}, {"fHinCD", 50}, {"fMei", 200}});
    shell::WritePatternFile(os::includeTrailingSeparator(work) + "M8DRV2C.DAT",
                            std::vector<shell::PatternColumn>{{"fGyoNo", 30}, {"fSouKin", 70}});
    core::SettingsRegistry().setGyoBColor(0x00FF00);
    shell::NewDocCount = 0;

    TFrmMis* first = estimate::TFrmMis::from(frame_->NewEstimate());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Caption, "無題1");
    EXPECT_FALSE(first->FModified);
    const Row h = headerOf(first->key());
    EXPECT_EQ(textOf(h, "fNengo2"), "令和");
    EXPECT_EQ(h.at("fZRitsu").integer(), 10);
    EXPECT_EQ(textOf(h, "fHyodai"), "御見積書");
    EXPECT_EQ(textOf(h, "fJyo4"), "備  考");
    EXPECT_EQ(rowsOf("M8KBN.DB", first->key()).size(), 1u);
    EXPECT_EQ(shell::ReadGridLayoutRows(tables(), first->key(), 1).size(), 3u);
    EXPECT_EQ(shell::ReadGridLayoutRows(tables(), first->key(), 2).size(), 2u);
    EXPECT_EQ(columnsOf(first), (std::vector<std::string>{"fGyoNo", "fHinCD", "fMei"}));
    EXPECT_EQ(first->DBGrd1->Columns()[0].Color, QColor(0, 0xFF, 0));
    EXPECT_EQ(first->PgcMis->tabText(first->PgcMis->indexOf(first->Tbs2)).toStdString(), "明細");

    // The number goes on even when the first is closed.
    first->parentWidget()->close();
    TFrmMis* second = estimate::TFrmMis::from(frame_->NewEstimate());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Caption, "無題2");
    EXPECT_EQ(shell::NewDocCount, 2);
}

// The amount setting's 新規見積書: the scaled copy's rows become a new window of their own, numbered
// as a new estimate, modified and without the stored path; the copy's rows stay for their owner.
TEST_F(OpenWindow, AnEstimateMadeFromACopysRowsIsANewModifiedEstimate) {
    shell::NewDocCount = 4;
    TFrmMis* source = estimate::TFrmMis::from(frame_->NewEstimate());
    ASSERT_NE(source, nullptr);
    {
        db::Table lines(*session_, "ZOLTINI6", "M8MEISAI.DB");
        lines.open();
        lines.append();
        lines.field("fMisNo").setString(source->key());
        lines.field("fKouNo").setInteger(0);
        lines.field("fGyoNo").setInteger(1);
        lines.field("fHinCD").setString("91003");
        lines.post();
        db::Table headers(*session_, "ZOLTINI6", "M8KENMEI.DB");
        headers.open();
        ASSERT_TRUE(headers.findKey({source->key()}));
        headers.edit();
        headers.field("fPass").setString("/estimates/a.mi6");
        headers.post();
    }
    const std::string scratch(estimate::kScratchKey);
    estimate::CopyEstimateRows(source->calcTables(), source->key(), scratch);
    frame_->NewEstimateFromRows(scratch);
    TFrmMis* made = estimate::FrmMis;
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made, source);
    EXPECT_EQ(made->Caption, "無題6");
    EXPECT_TRUE(made->FModified);
    EXPECT_EQ(shell::NewDocCount, 6);
    for (const char* table : {"M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB", "M6memo.db", "M7Grid.DB"}) {
        EXPECT_EQ(rowsOf(table, made->key()).size(), rowsOf(table, source->key()).size()) << table;
        EXPECT_EQ(rowsOf(table, scratch).size(), rowsOf(table, source->key()).size()) << table;
    }
    EXPECT_EQ(rowsOf("M8MEISAI.DB", made->key()).size(), 1u);
    EXPECT_EQ(textOf(headerOf(made->key()), "fPass"), "");
    EXPECT_EQ(textOf(headerOf(source->key()), "fPass"), "/estimates/a.mi6");
}

// A fresh work folder: no pattern file gives the designed columns with their titles, and without an
// era the year field shows the whole western year (with one, the era year).
TEST_F(OpenWindow, ANewEstimateOnAFreshFolderShowsTheDesignedColumnsAndTheWholeYear) {
    drv_.edit();
    drv_.field("fNengo").clear();
    drv_.field("fWa").clear();
    drv_.post();
    TFrmMis* w = estimate::TFrmMis::from(frame_->NewEstimate());
    ASSERT_NE(w, nullptr);
    const auto& columns = w->DBGrd1->Columns();
    ASSERT_EQ(columns.size(), 15u);
    EXPECT_EQ(columns[0].FieldName, "fGyoNo");
    EXPECT_EQ(columns[2].FieldName, "fMei");
    EXPECT_EQ(columns[2].Title, "名称");
    EXPECT_EQ(columns[3].Title, "見積数");
    EXPECT_EQ(columns[14].FieldName, "fBikou");
    EXPECT_EQ(shell::ReadGridLayoutRows(tables(), w->key(), 2).size(), 15u);

    const int year = QDate::currentDate().year();
    EXPECT_EQ(w->Tbs1->EditTeiYY->text().toStdString(), std::to_string(year));
    // Typing a whole year is taken whole.
    w->Tbs1->EditTeiYY->setFocus();
    w->Tbs1->EditTeiYY->selectAll();
    QTest::keyClicks(w->Tbs1->EditTeiYY, QString::number(year + 1));
    EXPECT_EQ(w->Tbs1->EditTeiYY->text().toStdString(), std::to_string(year + 1));

    drv_.edit();
    drv_.field("fNengo").setString("令和");
    drv_.field("fWa").setInteger(2018);
    drv_.post();
    TFrmMis* era = estimate::TFrmMis::from(frame_->NewEstimate());
    ASSERT_NE(era, nullptr);
    EXPECT_EQ(era->Tbs1->EditTeiYY->text().toStdString(), std::to_string(year - 2018));
}

TEST_F(OpenWindow, CopiesAreNumberedAndLeaveTheSourceAlone) {
    TFrmMis* source = open(file("small.mi6"));
    ASSERT_NE(source, nullptr);
    const auto sourceRows = rowsOf("M8MEISAI.DB", source->key());
    const std::string bytes = readBytes(file("small.mi6"));

    writeBytes(file("copy.mi6"), bytes);
    TFrmMis* copy = estimate::TFrmMis::from(frame_->OpenCopy(file("copy.mi6"), "small", "コピー"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Caption, "コピー1 ～ small");
    EXPECT_EQ(copy->parentWidget()->windowTitle().toStdString(), "コピー1 ～ small");
    EXPECT_TRUE(copy->FWorkName.starts_with("コピー1 ～ small "));
    EXPECT_TRUE(headerOf(copy->key()).at("fPass").isNull());
    TFrmMis* again = estimate::TFrmMis::from(frame_->OpenCopy(file("copy.mi6"), "small", "コピー"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Caption, "コピー2 ～ small");
    EXPECT_TRUE(estimate_test::diffRows(rowsOf("M8MEISAI.DB", source->key()), sourceRows).empty());
    EXPECT_EQ(readBytes(file("small.mi6")), bytes);

    // A copy that cannot be opened opens nothing and changes no window.
    writeBytes(file("bad.mi6"), "");
    EXPECT_EQ(frame_->OpenCopy(file("bad.mi6"), "small", "コピー"), nullptr);
    EXPECT_EQ(windowCount(), 3);
    EXPECT_EQ(again->Caption, "コピー2 ～ small");
}

TEST_F(OpenWindow, CarryOverMakesTheNextBillFromACopy) {
    TFrmMis* source = open(file("small.mi6"));
    ASSERT_NE(source, nullptr);
    const Row before = headerOf(source->key());
    writeBytes(file("carry.mi6"), readBytes(file("small.mi6")));

    for (int option : {0, 1}) {
        frame_->OpenCarryOver(file("carry.mi6"), "small", option);
        auto* w = estimate::FrmMis;
        ASSERT_NE(w, source);
        EXPECT_EQ(w->Caption, "繰越" + std::to_string(option + 1) + " ～ small");
        const Row h = headerOf(w->key());
        // Tax mode 1 at 10 %: 1500 + 150; the earlier payment of 100 is taken off.
        EXPECT_EQ(h.at("fZenSei").toDouble(), 0 - 100 + 1650) << option;
        EXPECT_EQ(h.at("fNyukin").toDouble(), 0);
        EXPECT_EQ(h.at("fKin").toDouble(), 0);  // no counted line is left
        EXPECT_TRUE(h.at("fEdDate").isNull());
        EXPECT_GT(h.at("fCrDate").toDouble(), 40000);
        const auto lines = rowsOf("M8MEISAI.DB", w->key());
        const auto items = rowsOf("M8KBN.DB", w->key());
        if (option == 0) {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(items.size(), 1u);
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].at("fHinCD").text(), "1");
            EXPECT_EQ(lines[0].at("fGyoNo").integer(), 1);
            EXPECT_EQ(items.size(), 4u);
        }
        const QString created = w->Tbs1->StBar5->findChild<QLabel*>("StBar5Panel0")->text();
        EXPECT_TRUE(created.startsWith(QString::fromUtf8("作成　"))) << created.toStdString();
        EXPECT_TRUE(w->Tbs1->StBar5->findChild<QLabel*>("StBar5Panel1")->text().isEmpty());
    }
    EXPECT_TRUE(estimate_test::diffRows({headerOf(source->key())}, {before}).empty());

    // Refused: no window, and the current window is not carried over.
    writeBytes(file("carry.mi6"), "");
    TFrmMis* current = estimate::FrmMis;
    const Row currentHeader = headerOf(current->key());
    frame_->OpenCarryOver(file("carry.mi6"), "small", 0);
    EXPECT_EQ(windowCount(), 3);
    EXPECT_TRUE(estimate_test::diffRows({headerOf(current->key())}, {currentHeader}).empty());
}

TEST_F(OpenWindow, CommandLineModes) {
    writeBytes(file("stored.mi6"), "anything");
    frame_->CommandLine = {file("small.mi6"), file("stored.mi6"), "1"};
    frame_->show();
    ASSERT_EQ(windowCount(), 1);
    auto* w = estimate::FrmMis;
    EXPECT_EQ(w->Caption, "stored");
    EXPECT_EQ(textOf(headerOf(w->key()), "fPass"), fs::canonical(file("stored.mi6")).string());
    EXPECT_TRUE(w->FModified);
    EXPECT_EQ(w->PgcMis->currentWidget(), w->Tbs1);
    frame_->hide();

    // The stored file is missing: the stored path is cleared and the grid keeps its layout.
    TearDown();
    SetUp();
    frame_->CommandLine = {file("small.mi6"), file("gone.mi6"), "1"};
    frame_->show();
    ASSERT_EQ(windowCount(), 1);
    w = estimate::FrmMis;
    EXPECT_EQ(w->Caption, "gone");
    EXPECT_TRUE(headerOf(w->key()).at("fPass").isNull());
    EXPECT_EQ(w->DBGrd1->Columns().size(), 18u);
    frame_->hide();

    // Mode 0, and an argument that is no estimate file.
    TearDown();
    SetUp();
    frame_->CommandLine = {file("small.mi6"), file("stored.mi6")};
    frame_->show();
    ASSERT_EQ(windowCount(), 1);
    EXPECT_EQ(estimate::FrmMis->Caption, "small");
    EXPECT_FALSE(estimate::FrmMis->FModified);
    frame_->hide();
    TearDown();
    SetUp();
    boxes_.clear();
    frame_->CommandLine = {file("notes.txt")};
    frame_->show();
    EXPECT_EQ(windowCount(), 0);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(OpenWindow, StoredLayoutsFollowTheTaxModeAndTheGrid) {
    TFrmMis* w = estimate::TFrmMis::from(frame_->NewEstimate());
    ASSERT_NE(w, nullptr);
    const std::vector<shell::LayoutRow> rows = {{"fGyoNo", 28, false, {}, {}, 2},
                                                {"fMTan", 70, false, {}, {}, 2},
                                                {"fSouTan", 71, false, {}, {}, 2},
                                                {"fHatMei", 90, true, {}, {}, 0},
                                                {"fTeiKin", 72, true, {}, {}, 2}};
    shell::StoreGridLayoutRows(tables(), w->key(), 1, rows);
    frame_->LoadGridLayout(1);
    // fHatMei is no field of the line table here: left out, still stored.
    EXPECT_EQ(columnsOf(w), (std::vector<std::string>{"fGyoNo", "fMTan", "fTeiKin"}));
    EXPECT_EQ(w->DBGrd1->Columns()[2].TitleAlignment, Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(w->DBGrd1->Columns()[0].FontColor, QColor(Qt::white));
    EXPECT_EQ(w->DBGrd1->Columns()[0].Color, QColor(0x80, 0, 0));

    w->TblKen.edit();
    w->TblKen.field("fZSyori").setString("3");
    w->TblKen.post();
    frame_->LoadGridLayout(1);
    EXPECT_EQ(columnsOf(w), (std::vector<std::string>{"fGyoNo", "fMTan", "fSouTan", "fTeiKin"}));

    // A pattern without rows keeps the grid but names the page after the checked user pattern.
    w->action("MnPat0")->setChecked(false);
    w->action("MnPat3")->setChecked(true);
    drv_.edit();
    drv_.field("fMeiPat3").setString("外構");
    drv_.post();
    frame_->LoadGridLayout(13);
    EXPECT_EQ(columnsOf(w).size(), 4u);
    EXPECT_EQ(w->PgcMis->tabText(w->PgcMis->indexOf(w->Tbs2)).toStdString(), "明細 [外構]");

    // The live grid stored over a longer layout.
    w->DBGrd1->setColumnWidth(1, 99);
    frame_->StoreGridLayout(13);
    const auto stored = shell::ReadGridLayoutRows(tables(), w->key(), 13);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[1].fieldName, "fMTan");
    EXPECT_EQ(stored[1].width, 99);
    EXPECT_EQ(stored[0].cellColor, 0x000080);
    EXPECT_EQ(stored[0].titleAlign, shell::kTitleCentre);

    // The window stores its live grid as the main window does, row for row: a column showing the
    // grid's own colours stores them blank, never as 0 (black). Deleting position 1 then takes the
    // first column away.
    w->SaveGridLayout();
    const auto saved = shell::ReadGridLayoutRows(tables(), w->key(), 13);
    EXPECT_EQ(saved, stored);
    EXPECT_EQ(saved[1].cellColor, std::nullopt);
    EXPECT_EQ(saved[1].fontColor, std::nullopt);
    ASSERT_TRUE(shell::DeleteGridLayoutRow(tables(), w->key(), 13, 1));
    EXPECT_EQ(shell::ReadGridLayoutRows(tables(), w->key(), 13).front().fieldName, "fMTan");

    // The line-number column in bold when the registry asks for it.
    core::SettingsRegistry().setGyoBold(true);
    frame_->LoadGridLayout(1);
    EXPECT_TRUE(w->DBGrd1->Columns()[0].Bold);
    EXPECT_FALSE(w->DBGrd1->Columns()[1].Bold);
    core::SettingsRegistry().setGyoBold(false);
}

TEST_F(OpenWindow, AUserPatternComesFromItsFileWhateverItsCaseAndOnlyOnce) {
    TFrmMis* w = estimate::TFrmMis::from(frame_->NewEstimate());
    ASSERT_NE(w, nullptr);
    const std::string work = os::includeTrailingSeparator(session_->resolveFolder("ZOLTINI6"));
    const std::string lower = work + "m8drv2b12.dat";
    shell::WritePatternFile(lower,
                            std::vector<shell::PatternColumn>{{"fGyoNo", 30}, {"fMei", 160}, {"fKin", 90}});
    w->action("MnPat2")->trigger();
    EXPECT_EQ(w->GridPatternNo(), 12);
    EXPECT_EQ(columnsOf(w), (std::vector<std::string>{"fGyoNo", "fMei", "fKin"}));
    EXPECT_EQ(w->DBGrd1->columnWidth(1), 160);

    // Later switches use the estimate's own rows: the file is not read again.
    w->DBGrd1->setColumnWidth(1, 111);
    shell::WritePatternFile(lower, std::vector<shell::PatternColumn>{{"fGyoNo", 30}});
    w->action("MnPat0")->trigger();
    w->action("MnPat2")->trigger();
    EXPECT_EQ(columnsOf(w), (std::vector<std::string>{"fGyoNo", "fMei", "fKin"}));
    EXPECT_EQ(w->DBGrd1->columnWidth(1), 111);

    // A user pattern without a file starts from the layout shown.
    boxes_.clear();
    w->action("MnPat3")->trigger();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(w->GridPatternNo(), 13);
    EXPECT_EQ(columnsOf(w), (std::vector<std::string>{"fGyoNo", "fMei", "fKin"}));
}

// --- the column dialog ---

TEST_F(OpenWindow, ColumnDialogInSettingsModeWritesTheKindsPatternFile) {
    const std::string work = os::includeTrailingSeparator(session_->resolveFolder("ZOLTINI6"));
    shell::TFrmMIni dialog(work);
    dialog.PatternName = "ユーザーパターン1";
    dialog.OpenForKind(11);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "明細項目の初期設定 [見積書 ユーザーパターン1]");
    EXPECT_FALSE(dialog.BtMeiPat->isHidden());
    EXPECT_EQ(dialog.chosenEntries(), shell::DefaultColumnList(11));

    // The fixed entries stay; others go, and widths are typed per entry.
    dialog.LDis1->setCurrentRow(0);
    dialog.LDis1Click();
    EXPECT_FALSE(dialog.BtnOut->isEnabled());
    dialog.BtnOutClick();
    dialog.LDis1->setCurrentRow(2);  // 名称
    dialog.LDis1Click();
    EXPECT_EQ(dialog.eHaba->text().toStdString(), "244");
    dialog.eHaba->setText("150");
    dialog.eHabaExit();
    dialog.LDis1->setCurrentRow(14);  // 備考
    dialog.LDis1Click();
    EXPECT_TRUE(dialog.BtnOut->isEnabled());
    dialog.BtnOutClick();
    // 税込単価 can never be added; 定価金額 once.
    dialog.LSrc1->setCurrentRow(36);
    dialog.LSrc1Click();
    EXPECT_FALSE(dialog.BtnIn->isEnabled());
    dialog.LSrc1->setCurrentRow(59);
    dialog.LSrc1Click();
    EXPECT_TRUE(dialog.BtnIn->isEnabled());
    dialog.BtnInClick();
    dialog.LSrc1Click();
    EXPECT_FALSE(dialog.BtnIn->isEnabled());

    typed_ = "";
    dialog.BtMeiPatClick();
    EXPECT_EQ(dialog.PatternName, "ユーザーパターン1");
    ASSERT_EQ(inputs_.size(), 1u);
    EXPECT_EQ(inputs_[0].caption, "明細パターン名入力");

    dialog.BtnOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    auto expected = shell::PatternOfList(shell::DefaultColumnList(11), shell::DefaultWidths());
    expected[2].width = 150;
    expected.erase(expected.begin() + 14);
    expected.push_back({"fTeiKin", 70});
    EXPECT_EQ(readBytes(work + "M8DRV2B11.DAT"), shell::EncodePatternRecords(expected));

    // Opened again, the file's layout is listed; the tax-inclusive columns are not.
    auto withTax = expected;
    withTax.push_back({"fSouTan", 70});
    shell::WritePatternFile(work + "M8DRV2B11.DAT", withTax);
    shell::TFrmMIni again(work);
    again.OpenForKind(11);
    EXPECT_EQ(again.chosenEntries().size(), expected.size());
    EXPECT_EQ(again.Widths[2], 150);
}

TEST_F(OpenWindow, ColumnDialogInViewModeAppliesToTheCurrentWindow) {
    TFrmMis* w = open(file("small.mi6"));
    ASSERT_NE(w, nullptr);
    const std::string work = os::includeTrailingSeparator(session_->resolveFolder("ZOLTINI6"));
    const std::string runtime = os::runtimeFolder();
    const auto scratchFiles = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(runtime)) {
            n += entry.path().filename().string().starts_with("colpattern-") ? 1 : 0;
        }
        return n;
    };
    const int scratchBefore = scratchFiles();

    const auto viewHost = [this, w] {
        shell::TFrmMIni::ViewHost host;
        host.currentColumns = [w] {
            std::vector<shell::PatternColumn> columns;
            for (const ui::GridColumn& c : w->DBGrd1->Columns()) {
                columns.push_back({c.FieldName, c.Width});
            }
            return columns;
        };
        host.applyPatternFile = [this](const std::string& path, int kind) {
            frame_->ImportGridPatternFile(path, static_cast<std::int16_t>(kind));
            frame_->LoadGridLayout(kind);
        };
        return host;
    };
    {
        shell::TFrmMIni dialog(work, w);
        dialog.PatternName = "ユーザーパターン1";
        dialog.ShowCurrentColumns(11, viewHost());
        EXPECT_EQ(dialog.windowTitle().toStdString(), "表示中の明細項目設定 [見積書 ユーザーパターン1]");
        EXPECT_EQ(dialog.Label2->text().toStdString(), "表示する明細項目");
        EXPECT_TRUE(dialog.BtnOk->isHidden());
        EXPECT_FALSE(dialog.BtnViewOk->isHidden());
        EXPECT_FALSE(dialog.CbDef->isHidden());
        EXPECT_EQ(dialog.chosenEntries().size(), 18u);
        EXPECT_EQ(dialog.chosenEntries()[0], "品ｺｰﾄﾞ");
        EXPECT_EQ(dialog.Widths[1], 40);

        // Move 品番 and 名称 (rows 2, 3) down by one, then drop them on 品ｺｰﾄﾞ.
        dialog.LDis1->item(2)->setSelected(true);
        dialog.LDis1->item(3)->setSelected(true);
        dialog.LDis1->setCurrentRow(2, QItemSelectionModel::NoUpdate);
        dialog.BtnDownClick();
        EXPECT_EQ(dialog.chosenEntries()[3], "品番");
        EXPECT_EQ(dialog.chosenEntries()[4], "名称");
        dialog.LDis1DragOver(0);
        EXPECT_EQ(dialog.DropTarget, 0);
        dialog.LDis1DragDrop(0);
        EXPECT_EQ(dialog.chosenEntries()[0], "品番");
        EXPECT_EQ(dialog.chosenEntries()[1], "名称");
        EXPECT_EQ(dialog.DropTarget, -1);

        dialog.BtnViewOkClick();
        EXPECT_EQ(columnsOf(w)[0], "fHinban");
        EXPECT_EQ(columnsOf(w)[1], "fMei");
        EXPECT_EQ(shell::ReadGridLayoutRows(tables(), w->key(), 11).size(), 18u);
        EXPECT_EQ(scratchFiles(), scratchBefore);
        EXPECT_FALSE(shell::FindPatternFile(work, 11));
    }
    {
        shell::TFrmMIni dialog(work, w);
        dialog.ShowCurrentColumns(11, viewHost());
        dialog.CbDef->setChecked(true);
        dialog.BtnViewOkClick();
        ASSERT_TRUE(shell::FindPatternFile(work, 11));
        EXPECT_EQ(shell::ReadPatternFile(*shell::FindPatternFile(work, 11)).front().field, "fHinban");
        EXPECT_EQ(scratchFiles(), scratchBefore);
    }

    // In view mode "初期状態に戻す" brings back the saved default's columns with the built-in widths.
    shell::TFrmMIni dialog(work, w);
    dialog.ShowCurrentColumns(11, {});
    dialog.BtnResClick();
    EXPECT_EQ(dialog.chosenEntries()[0], "品番");
    EXPECT_EQ(dialog.Widths[1], 46);
}

TEST_F(OpenWindow, ExitFromTheEstimateWindowClosesTheProgramOnceItsHandlerHasReturned) {
    TFrmMis* w = open(file("small.mi6"));
    ASSERT_NE(w, nullptr);
    frame_->show();
    w->FModified = false;
    const QPointer<TFrmMis> window(w);
    w->action("Exit1")->trigger();
    // Closing the program frees the window whose handler is running: nothing is closed yet.
    EXPECT_FALSE(window.isNull());
    EXPECT_EQ(windowCount(), 1);
    EXPECT_TRUE(frame_->isVisible());
    for (int i = 0; i < 5 && frame_->isVisible(); ++i) {
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frame_->isVisible());
    EXPECT_TRUE(window.isNull());
}

TEST_F(OpenWindow, TheFileKeysWorkWhileAnEstimateWindowIsActive) {
    TFrmMis* w = openActive();
    ASSERT_NE(w, nullptr);

    QTest::keyClick(frame_.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(windowCount(), 2);

    QWidget* dialog = nullptr;
    QTimer::singleShot(0, [&dialog] {
        dialog = QApplication::activeModalWidget();
        if (dialog != nullptr) {
            dialog->close();
        }
    });
    QTest::keyClick(frame_.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialog, frame_->OpenDialog1);

    for (QMdiSubWindow* sub : frame_->MdiArea->subWindowList()) {
        qobject_cast<TFrmMis*>(sub->widget())->FModified = false;
    }
    QApplication::setActiveWindow(frame_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    QTest::keyClick(frame_.get(), Qt::Key_Q, Qt::ControlModifier);
    for (int i = 0; i < 5 && frame_->isVisible(); ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(frame_->isVisible());
}

TEST_F(OpenWindow, EnterMovesOnOnTheCoverAndInTheGrid) {
    const auto dbm = dataModule();  // the detail grid's keys come with the data module
    TFrmMis* w = openActive();
    ASSERT_NE(w, nullptr);

    // A cover field: on to the next field.
    w->K2Click(w->action("K2"));
    QCoreApplication::processEvents();
    w->Tbs1->EditKouMei->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w->Tbs1->EditKouMei);
    QTest::keyClick(w->Tbs1->EditKouMei, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), w->Tbs1->EditKouMei);
    EXPECT_EQ(w->entryState().FLastKey, shell::kKeyTab);

    // The grid in row mode: Enter starts editing the line in its code column; then it moves on.
    w->K2Click(w->action("K3"));
    QCoreApplication::processEvents();
    w->DBGrd1->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w->DBGrd1);
    ASSERT_FALSE(w->entryState().FGridEditing);
    QTest::keyClick(w->DBGrd1, Qt::Key_Return);
    ASSERT_TRUE(w->entryState().FGridEditing);
    EXPECT_EQ(w->DBGrd1->SelectedField(), "fHinCD");
    EXPECT_EQ(w->entryState().FLastKey, shell::kKeyEnter);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_NE(w->DBGrd1->SelectedField(), "fHinCD");
    EXPECT_EQ(w->entryState().FLastKey, shell::kKeyTab);

    // While a field is in error Enter stays Enter.
    w->entryState().FErrCol = w->DBGrd1->SelectedIndex();
    const std::string field = w->DBGrd1->SelectedField();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w->DBGrd1->SelectedField(), field);
    EXPECT_EQ(w->entryState().FLastKey, shell::kKeyEnter);
    w->entryState().FErrCol = 999;

    // Table-form input: down to the next line.
    w->TblMei.cancel();
    w->TblMei.first();
    w->MnDEditClick();
    ASSERT_TRUE(w->action("MnDEdit")->isChecked());
    w->TblMei.cancel();
    w->TblMei.first();
    QCoreApplication::processEvents();
    ASSERT_GE(w->TblMei.recordCount(), 2);
    const auto before = w->TblMei.field("fGyoNo").asInteger();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w->entryState().FLastKey, shell::kKeyDown);
    EXPECT_EQ(w->TblMei.field("fGyoNo").asInteger(), before + 1);
    w->TblMei.cancel();
    closeFrame();
}

TEST_F(OpenWindow, StatusBarGuidanceAndFileOperationBoxesAreTheMainWindowsOwn) {
    core::ShowInputGuide(29);
    EXPECT_EQ(frame_->panelText(0).toStdString(), core::InputGuideText(29));
    // The file operations ask through the desktop's boxes, which go through the message boxes.
    const core::FileOpPrompter installed = core::setFileOpPrompter({});
    core::setFileOpPrompter(installed);
    EXPECT_TRUE(static_cast<bool>(installed.confirm));
    frame_.reset();
    core::ShowInputGuide(29);  // no main window: nothing to write into, and no failure
}

TEST_F(OpenWindow, GuidesStayBelowTheDialogsOpenedOverTheMainWindow) {
    const auto dbm = dataModule();
    ASSERT_NE(open(file("small.mi6")), nullptr);
    for (QWidget* guide : {static_cast<QWidget*>(guides::FrmGid), static_cast<QWidget*>(guides::FrmGid2)}) {
        ASSERT_NE(guide, nullptr);
        EXPECT_EQ(guide->parentWidget(), frame_.get());
        EXPECT_EQ(guide->windowType(), Qt::Tool);
        EXPECT_FALSE(guide->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
    closeFrame();
}

TEST_F(OpenWindow, ReportMenuPrintsTheMaterialSummaryAndThePurchaseOrder) {
    std::vector<std::optional<char>> dialogs;
    frame_->PrintDialog = [&dialogs](std::optional<char> kind) { dialogs.push_back(kind); };
    frame_->KR1Click();
    EXPECT_FALSE(frame_->MnLstZai->isEnabled()) << "no estimate";
    EXPECT_FALSE(frame_->MnLstHat->isEnabled());

    TFrmMis* w = openActive();
    ASSERT_NE(w, nullptr);
    frame_->KR1Click();
    EXPECT_TRUE(frame_->MnLstZai->isEnabled());
    EXPECT_FALSE(frame_->MnLstHat->isEnabled()) << "not on the material page";

    // From the detail page: the material page is entered, its conditions asked, then printed.
    bool asked = false;
    QTimer::singleShot(0, [&asked] {
        auto* d = qobject_cast<estimate::TFrmJyou*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        asked = true;
        d->Button1->click();
    });
    frame_->MnLstZai->trigger();
    EXPECT_TRUE(asked);
    EXPECT_EQ(w->PgcMis->currentWidget(), w->Tbs4);
    ASSERT_FALSE(w->materialSummary().empty());
    EXPECT_EQ(dialogs, (std::vector<std::optional<char>>{std::nullopt}));
    // On the page with a result: printed at once.
    frame_->MnLstZai->trigger();
    EXPECT_EQ(dialogs.size(), 2u);

    frame_->KR1Click();
    EXPECT_FALSE(frame_->MnLstHat->isEnabled()) << "no supplier chosen";
    w->BtPrtHat->setEnabled(true);
    frame_->KR1Click();
    EXPECT_TRUE(frame_->MnLstHat->isEnabled());
    frame_->MnLstHat->trigger();
    EXPECT_EQ(dialogs.back(), std::optional<char>('5'));

    // What the reports read of the window: the grid under its titles and the supplier box.
    const printing::MaterialGrid grid = estimate::MaterialGridOf(*w, nullptr);
    ASSERT_EQ(grid.Rows.size(), w->materialSummary().rows.size() + 1);
    EXPECT_EQ(grid.Rows[0][1], "名    称");
    EXPECT_EQ(grid.Rows[1], w->materialSummary().rows[0]);
    EXPECT_EQ(grid.SupplierText, "指定無し");
    const estimate::MaterialGridSummary header(grid, *w);
    EXPECT_EQ(header.LastRowText(6), w->materialSummary().rows.back()[6]) << "the grand total's amount";
    EXPECT_TRUE(header.FMatItems().empty()) << "the whole estimate";

    closeFrame();
}

TEST_F(OpenWindow, EveryCommandThatIsOfferedHasAHandler) {
    const auto dbm = dataModule();
    TFrmMis* w = openActive();
    ASSERT_NE(w, nullptr);

    std::set<std::string> dead;
    const auto look = [&](const std::string& state) {
        QList<QMenu*> menus = frame_->findChildren<QMenu*>();
        menus += w->findChildren<QMenu*>();
        for (QMenu* menu : menus) {
            emit menu->aboutToShow();
        }
        QList<QAction*> commands = frame_->findChildren<QAction*>();
        commands += w->findChildren<QAction*>();
        for (QAction* a : commands) {
            if (a->isSeparator() || a->menu() != nullptr || !a->isEnabled() || !a->isVisible() ||
                a->text().isEmpty()) {
                continue;
            }
            if (handlersOf(a, {SIGNAL(triggered(bool)), SIGNAL(toggled(bool))}) == 0) {
                dead.insert(state + ": " + a->objectName().toStdString() + " " + a->text().toStdString());
            }
        }
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            if (b->isEnabled() &&
                handlersOf(b, {SIGNAL(clicked(bool)), SIGNAL(pressed()), SIGNAL(toggled(bool))}) == 0) {
                dead.insert(state + ": " + b->objectName().toStdString() + " " + b->text().toStdString());
            }
        }
    };
    w->K2Click(w->action("K2"));
    w->Tbs1->EditKouMei->setFocus();
    look("cover");
    w->K2Click(w->action("K3"));
    w->DBGrd1->setFocus();
    look("lines");
    w->Tree1->setFocus();
    look("tree");
    w->DBGrd1->setFocus();
    QTest::keyClick(w->DBGrd1, Qt::Key_Return);
    ASSERT_TRUE(w->entryState().FGridEditing);
    look("editing");
    const auto columns = w->DBGrd1->Columns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].FieldName == "fMTan") {
            w->DBGrd1->setSelectedIndex(static_cast<int>(c));
            look("price column");
        }
    }
    w->TblMei.cancel();
    // Entering the material page without a summary asks for its conditions first.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            dialog->close();
        }
    });
    w->K2Click(w->action("K5"));
    look("material");
    std::string list;
    for (const std::string& d : dead) {
        list += d + "\n";
    }
    EXPECT_TRUE(dead.empty()) << list;
    closeFrame();
}

}  // namespace

namespace {

// A version-4 file: its grid columns replace the window's (a field the line table lacks is left
// off), are stored as the window's layout, and the open routine fills the creation date and
// rebuilds the labour-factor totals that the format does not keep.
TEST_F(OpenWindow, AVersion4FileGivesTheGridItsColumns) {
    const auto cut = [](const Bytes& b) { return std::string(b.r.data(), docfiles::kMi5RecordSize); };
    Bytes a(0), b(1), c(2), line(3), item(4), grid(5);
    a.i16(17, 2024).i8(21, 6).i8(22, 15).str(177, sjis("旧工事"));
    c.i16(453, 400);
    line.i16(3, 1).i32(5, 1001).str(76, sjis("配管")).f64(140, 2).f64(148, 2).f64(161, 1.5);
    item.i8(5, 1);
    const char* names[] = {"fMei", "fNoSuch", "fKin"};
    for (int n = 0; n < 3; ++n) {
        grid.str(1 + 8 * n, names[n]).i16(137 + 2 * n, 60 + n).i8(171 + n, 1).i8(324 + n, 2);
    }
    writeBytes(file("old.mi4"), cut(a) + cut(b) + cut(c) + cut(line) + cut(item) + cut(grid));

    TFrmMis* w = open(file("old.mi4"));
    ASSERT_NE(w, nullptr) << lastBox();
    EXPECT_EQ(columnsOf(w), (std::vector<std::string>{"fMei", "fKin"}));
    const auto& columns = w->DBGrd1->Columns();
    EXPECT_EQ(columns[0].Ime, ui::ImeMode::Hira);
    EXPECT_TRUE(columns[0].ReadOnly);
    EXPECT_EQ(columns[1].Ime, ui::ImeMode::Close);
    EXPECT_FALSE(columns[1].ReadOnly);
    EXPECT_EQ(columns[1].Title, w->FieldDisplayLabel("fKin"));
    EXPECT_EQ(columns[1].TitleAlignment, Qt::AlignHCenter | Qt::AlignVCenter);

    std::vector<std::string> stored;
    for (const Row& r : rowsOf("M7Grid.DB", w->key())) {
        if (r.at("fPHyo") == db::Value(w->GridPatternNo())) {
            stored.push_back(textOf(r, "fFldName"));
        }
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"fMei", "fKin"}));

    const Row h = headerOf(w->key());
    EXPECT_EQ(h.at("fCrDate").toDouble(), 45458);  // 2024-06-15
    EXPECT_EQ(h.at("fBuKin2").toDouble(), 3);      // quantity 2 times factor 1.5
    EXPECT_EQ(textOf(h, "fPass"), fs::canonical(file("old.mi4")).string());
}

// "B-101.mi6" and "B-101.mi4" open side by side: each title shows its file's extension, while
// the caption (the name a save proposes, the recovery copy's name) stays "B-101"; once one is
// closed, the other is "B-101" again.
TEST_F(OpenWindow, TwoFilesOfOneNameShowTheirExtensions) {
    const auto cut = [](const Bytes& b) { return std::string(b.r.data(), docfiles::kMi5RecordSize); };
    Bytes a(0), b(1), c(2), line(3), item(4), grid(5);
    a.i16(17, 2024).i8(21, 6).i8(22, 15);
    c.i16(453, 400);
    item.i8(5, 1);
    grid.str(1, "fMei").i16(137, 60).i8(171, 1).i8(324, 2);
    writeBytes(file("B-101.mi4"), cut(a) + cut(b) + cut(c) + cut(line) + cut(item) + cut(grid));
    writeBytes(file("B-101.mi6"), join(smallEstimate()));
    TFrmMis* newer = open(file("B-101.mi6"));
    ASSERT_NE(newer, nullptr) << lastBox();
    EXPECT_EQ(newer->parentWidget()->windowTitle().toStdString(), "B-101");
    TFrmMis* older = open(file("B-101.mi4"));
    ASSERT_NE(older, nullptr) << lastBox();
    EXPECT_EQ(newer->parentWidget()->windowTitle().toStdString(), "B-101.mi6");
    EXPECT_EQ(older->parentWidget()->windowTitle().toStdString(), "B-101.mi4");
    EXPECT_EQ(newer->Caption, "B-101");
    EXPECT_EQ(older->Caption, "B-101");
    older->FModified = false;
    older->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(newer->parentWidget()->windowTitle().toStdString(), "B-101");
}

// A version-4 file keeps four condition names: the boxes below 備考 show the names of the
// condition-name master's set for the print title, not an empty caption; nothing is stored.
TEST_F(OpenWindow, ConditionBoxesOfAnOlderFileHaveTheirCaptions) {
    jme_.append();
    jme_.field("fCD").setInteger(1);
    jme_.field("fMei5").setString("概要");
    jme_.field("fMei6").setString("支払条件");
    jme_.post();
    const auto cut = [](const Bytes& b) { return std::string(b.r.data(), docfiles::kMi5RecordSize); };
    Bytes a(0), b(1), c(2), line(3), item(4), grid(5);
    a.i16(17, 2024).i8(21, 6).i8(22, 15);
    c.i16(453, 400);
    item.i8(5, 1);
    grid.str(1, "fMei").i16(137, 60).i8(171, 1).i8(324, 2);
    writeBytes(file("old.mi4"), cut(a) + cut(b) + cut(c) + cut(line) + cut(item) + cut(grid));
    TFrmMis* w = open(file("old.mi4"));
    ASSERT_NE(w, nullptr) << lastBox();
    EXPECT_EQ(w->Tbs1->DBJyo5->text().toStdString(), "概要");
    EXPECT_EQ(w->Tbs1->DBJyo6->text().toStdString(), "支払条件");
    EXPECT_EQ(textOf(headerOf(w->key()), "fJyo5"), "");
}

// A DOS file: the detail grid gets the estimate pattern's plain columns with the link and picture
// columns, stored as the window's layout; the cover page is in front; the labour-factor totals,
// which the format does not keep, are rebuilt.
TEST_F(OpenWindow, ADosFileOpensWithItsColumnsOnTheCoverPage) {
    writeBytes(file("dos.mv4"), dosEstimateBytes());
    TFrmMis* w = open(file("dos.mv4"));
    ASSERT_NE(w, nullptr) << lastBox();
    EXPECT_EQ(w->Caption, "dos");
    EXPECT_EQ(w->PgcMis->currentWidget(), w->Tbs1);

    const std::vector<std::string> expected = {"fGyoNo",  "fHinCD", "fMei",   "fMSu", "fGSu",  "fTani",
                                               "fMTan",   "fMGen",  "fKin",   "fGen", "fKake", "fHinban",
                                               "fHinsyu", "fGyoKu", "fBikou", "fURL", "fImage"};
    EXPECT_EQ(columnsOf(w), expected);
    std::vector<std::string> stored;
    for (const Row& r : rowsOf("M7Grid.DB", w->key())) {
        if (r.at("fPHyo") == db::Value(w->GridPatternNo())) {
            stored.push_back(textOf(r, "fFldName"));
        }
    }
    EXPECT_EQ(stored, expected);

    const Row h = headerOf(w->key());
    EXPECT_EQ(textOf(h, "fPass"), fs::canonical(file("dos.mv4")).string());
    EXPECT_EQ(textOf(h, "fTanKu"), "1");
    EXPECT_EQ(h.at("fCrDate").toDouble(), 35886);  // 1998-04-01, the first date
    // Item 3: quantity 2 times factor 0.5; the root: its link line (quantity 2 times item 3's 1)
    // and the plain line (1.5 times 0.25); the cost side has no cost quantity on the link line.
    const auto items = rowsOf("M8KBN.DB", w->key());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].at("fTKakeF1").toDouble(), 1);
    EXPECT_EQ(items[1].at("fTKin").toDouble(), 2500);
    EXPECT_EQ(h.at("fBuKin2").toDouble(), 2.375);
    EXPECT_EQ(h.at("fBuGen2").toDouble(), 0.375);
    EXPECT_EQ(rowsOf("M8MEISAI.DB", w->key()).size(), 7u);
}

// Item marks 253 to 255 and groups without lines, the last one too, are a whole DOS estimate: it
// opens without a question, with every item of the file and its title free of the damage mark.
TEST_F(OpenWindow, ADosFileWithEveryItemMarkOpensWithoutAQuestion) {
    std::string bytes;
    for (const std::string& r : dosMarkedRecords()) {
        bytes += r;
    }
    writeBytes(file("marked.mv4"), bytes);
    boxes_.clear();
    TFrmMis* w = open(file("marked.mv4"));
    ASSERT_NE(w, nullptr) << lastBox();
    EXPECT_TRUE(boxes_.empty()) << lastBox();
    EXPECT_EQ(w->Caption, "marked");
    const auto items = rowsOf("M8KBN.DB", w->key());
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].at("fTKin").toDouble(), 2500);
    EXPECT_EQ(items[3].at("fKouNo"), db::Value(3));
    EXPECT_EQ(rowsOf("M8MEISAI.DB", w->key()).size(), 8u);
}

TEST_F(OpenWindow, BrowserOpensTheMarkedFilesInTurnAndKeepsItsFolder) {
    const auto dbm = dataModule();
    closeFrame();
    host_.workFolder = [this] { return (root_ / "work").string() + "/"; };
    frame_ = std::make_unique<shell::TFrmMain>(host_);
    frame_->CommandLine.clear();
    fs::copy_file(file("small.mi6"), file("second.mi6"));
    fs::create_directories(root_ / "elsewhere");
    frame_->setCurrentFolder((root_ / "elsewhere").string() + "/");
    bool seen = false;
    QTimer::singleShot(0, [&] {
        shell::TFrmHyo3* b = shell::FrmHyo3;
        ASSERT_NE(b, nullptr);
        seen = true;
        EXPECT_TRUE(b->rows().empty());
        b->eFldName->setEditText(QString::fromStdString(file("")));
        b->eFldNameExit();
        ASSERT_EQ(b->rows().size(), 2u);
        b->pressRow(0, Qt::NoModifier);
        b->pressRow(1, Qt::ControlModifier);
        b->BtnOpenClick();
    });
    EXPECT_TRUE(frame_->mainAction("SpHyo") != nullptr && frame_->mainAction("SpHyo")->isEnabled());
    frame_->Open2Click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(shell::FrmHyo3, nullptr);
    EXPECT_EQ(frame_->MdiArea->subWindowList().size(), 2);
    // The folder listed last is where the open dialog starts now.
    EXPECT_EQ(frame_->OpenDialog1->directory().absolutePath().toStdString() + "/", filesFolder());
    closeFrame();
}

}  // namespace

namespace {

// The document buttons as a table: without a window, with one, and after the last one closed.
// Every button that is enabled reaches its handler with its sender; one without a handler is never
// enabled.
TEST_F(OpenWindow, DocumentButtonsReachTheirHandlersWithTheirSenders) {
    const auto dbm = dataModule();
    std::vector<std::pair<std::string, std::string>> reached;  // button, sender
    frame_->DocumentCommand = [&](estimate::EstimateWindow&, const shell::DocumentButton& entry,
                                  QObject* sender) {
        reached.emplace_back(std::string(entry.button),
                             sender != nullptr ? sender->objectName().toStdString() : std::string());
    };
    const auto button = [this](const shell::DocumentButton& entry) {
        return frame_->findChild<QAction*>(QString::fromUtf8(entry.button.data(), entry.button.size()));
    };
    std::set<std::string> checked;
    const auto pressEnabled = [&](const std::string& state) {
        for (const shell::DocumentButton& entry : shell::documentButtons()) {
            QAction* b = button(entry);
            ASSERT_NE(b, nullptr) << entry.button;
            if (!b->isEnabled()) {
                continue;
            }
            reached.clear();
            b->trigger();
            const std::string sender =
                entry.sender.empty() ? std::string(entry.button) : std::string(entry.sender);
            EXPECT_EQ(reached,
                      (std::vector<std::pair<std::string, std::string>>{{std::string(entry.button), sender}}))
                << state << ": " << entry.button;
            checked.insert(std::string(entry.button));
        }
    };
    const auto selectColumn = [](TFrmMis* w, const char* field) {
        const auto columns = w->DBGrd1->Columns();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].FieldName == field) {
                w->DBGrd1->setSelectedIndex(static_cast<int>(c));
                return true;
            }
        }
        return false;
    };

    // No window: nothing is enabled but 新規, 開く, 一覧で開く and ｵｰﾄﾏｽﾀ, and a press reaches nobody.
    pressEnabled("no window");
    EXPECT_TRUE(checked.empty());
    frame_->SpSum->setEnabled(true);
    frame_->SpSum->trigger();
    EXPECT_TRUE(reached.empty());
    frame_->DisableDocumentButtons();

    TFrmMis* w = openActive();
    ASSERT_NE(w, nullptr);
    // Every button runs a command the window has.
    const std::vector<estimate::WindowCommand> commands = w->commands();
    for (const shell::DocumentButton& entry : shell::documentButtons()) {
        EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [&entry](const estimate::WindowCommand& c) {
            return c.name == entry.command;
        })) << entry.button;
    }
    pressEnabled("cover");
    w->K2Click(w->action("K3"));
    w->DBGrd1->setFocus();
    pressEnabled("lines");
    // The special lines act in the code column only, also when their button is pressed elsewhere.
    ASSERT_TRUE(selectColumn(w, "fHinCD"));
    const bool offered = frame_->SpRem->isEnabled();
    frame_->SpRem->setEnabled(true);
    reached.clear();
    frame_->SpRem->trigger();
    EXPECT_EQ(reached, (std::vector<std::pair<std::string, std::string>>{{"SpRem", "SpRem"}}));
    frame_->SpRem->setEnabled(offered);
    ASSERT_TRUE(selectColumn(w, "fMSu"));
    pressEnabled("quantity column");
    frame_->SpSum->setEnabled(true);
    reached.clear();
    frame_->SpSum->trigger();
    EXPECT_TRUE(reached.empty());
    for (const char* button : {"SpSave", "SpHaba", "SpSai", "SpDEdit"}) {
        EXPECT_TRUE(checked.count(button) != 0) << button;
    }

    // ｵｰﾄﾏｽﾀ is no document button: the status bar and the window's own item follow it.
    frame_->SpAuto->trigger();
    EXPECT_EQ(frame_->panelText(2).toStdString(), "ｵｰﾄﾏｽﾀ ON");
    EXPECT_TRUE(w->action("MnAuto")->isChecked());
    frame_->SpAuto->trigger();
    EXPECT_TRUE(frame_->panelText(2).isEmpty());
    EXPECT_FALSE(w->action("MnAuto")->isChecked());

    // After the last window: every document button is disabled again.
    w->FModified = false;
    w->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(windowCount(), 0);
    for (const shell::DocumentButton& entry : shell::documentButtons()) {
        EXPECT_FALSE(button(entry)->isEnabled()) << "closed: " << entry.button;
    }
    EXPECT_TRUE(frame_->SpAuto->isEnabled());
    closeFrame();
}

// Every command the main window shows, on its menu bar (each menu opened as a user opens it) and
// its tool bars: caption, enabled, checked and key, with no window and on each page of an open
// estimate. The reference holds what the program shows; a change to a menu or button shows here.
TEST_F(OpenWindow, EveryCommandShowsItsCaptionStateAndKey) {
    const auto dbm = dataModule();
    std::string listing;
    const std::string root = root_.string();
    const auto plain = [&root](QString text) {
        std::string s = text.toStdString();
        for (std::size_t at = s.find(root); at != std::string::npos; at = s.find(root)) {
            s.replace(at, root.size(), "<root>");
        }
        return s;
    };
    const auto line = [&](const std::string& state, const std::string& path, const QAction* a) {
        listing += state + "\t" + path + "\t" + a->objectName().toStdString() + "\t" + plain(a->text()) +
                   "\t" + (a->isEnabled() ? "on" : "off") + "\t" +
                   (a->isCheckable() ? (a->isChecked() ? "checked" : "unchecked") : "-") + "\t" +
                   a->shortcut().toString(QKeySequence::PortableText).toStdString() + "\n";
    };
    std::function<void(const std::string&, const std::string&, QMenu*)> listMenu =
        [&](const std::string& state, const std::string& path, QMenu* menu) {
            Q_EMIT menu->aboutToShow();
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) {
                    continue;
                }
                line(state, path, a);
                if (a->menu() != nullptr) {
                    listMenu(state, path + "/" + plain(a->text()), a->menu());
                }
            }
        };
    const auto list = [&](const std::string& state) {
        EXPECT_TRUE(boxes_.empty()) << state;
        for (QAction* bar : frame_->menuBar()->actions()) {
            line(state, "", bar);
            if (bar->menu() != nullptr) {
                listMenu(state, plain(bar->text()), bar->menu());
            }
        }
        for (QToolBar* bar : frame_->findChildren<QToolBar*>()) {
            for (QAction* a : bar->actions()) {
                if (!a->isSeparator()) {
                    line(state, bar->objectName().toStdString(), a);
                }
            }
        }
    };
    const auto selectColumn = [](TFrmMis* w, const char* field) {
        const auto columns = w->DBGrd1->Columns();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].FieldName == field) {
                w->DBGrd1->setSelectedIndex(static_cast<int>(c));
                return true;
            }
        }
        return false;
    };

    list("no window");
    TFrmMis* w = openActive();
    ASSERT_NE(w, nullptr);
    list("cover");
    w->K2Click(w->action("K3"));
    w->DBGrd1->setFocus();
    list("lines");
    ASSERT_TRUE(selectColumn(w, "fHinCD"));
    list("code column");
    // The material page asks for its conditions on entering: cancelled, the page shows no summary.
    w->execDialog = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
    w->K2Click(w->action("K5"));
    list("material");
    testsupport::ExpectGoldenFile(std::string(ZOLT_TEST_FIXTURES) + "/shell/commands.txt", listing);
    closeFrame();
}

// The shell runs the window's commands by name, as their menu items would; a name the window has
// no command of runs nothing.
TEST_F(OpenWindow, WindowCommandsRunByName) {
    const auto dbm = dataModule();
    TFrmMis* w = openActive();
    ASSERT_NE(w, nullptr);
    estimate::EstimateWindow& window = *w;
    w->execDialog = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
    using Page = estimate::EstimateWindow::Page;
    for (const auto& [name, page] :
         {std::pair{"K3", Page::Detail}, std::pair{"K5", Page::Material}, std::pair{"K2", Page::Cover}}) {
        EXPECT_TRUE(window.runCommand(name)) << name;
        EXPECT_EQ(window.shownPage(), page) << name;
    }
    EXPECT_FALSE(window.runCommand("K2Click"));
    EXPECT_FALSE(window.runCommand("SpSave"));
    EXPECT_EQ(window.shownPage(), Page::Cover);
    EXPECT_TRUE(boxes_.empty());
    closeFrame();
}

// A program file of the program folder that leaves `marker` behind when it runs.
void writeProgram(const fs::path& file, const fs::path& marker) {
    std::ofstream(file) << "#!/bin/sh\necho started > '" << marker.string() << "'\n";
    fs::permissions(file, fs::perms::owner_all);
}

// The built layout editor in the program folder is what the Tools menu starts.
TEST_F(OpenWindow, ToolMenuStartsTheBuiltLayoutEditor) {
    const fs::path home = root_ / "home";
    fs::create_directories(home);
    fs::create_symlink(ZOLREP_PATH, home / "zolrep");
    StartedProgramMarker started("zolrep-" + root_.filename().string());
    frame_->show();
    frame_->N2->trigger();
    EXPECT_TRUE(boxes_.empty());
    // Running, offscreen as this test, until the test ends it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !started.processes().empty(); }, 10000));
    QTest::qWait(500);
    EXPECT_FALSE(started.processes().empty());
    EXPECT_TRUE(frame_->isVisible());
}

TEST_F(OpenWindow, ToolProgramsStartByPathOrAreNamedWhenMissing) {
    const fs::path home = root_ / "home";
    fs::create_directories(home);
    writeProgram(home / "zolrep", root_ / "zolrep.started");
    frame_->show();

    // The layout editor starts by its path in the program folder; this program goes on.
    frame_->N2->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(root_ / "zolrep.started"); }, 10000));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(frame_->isVisible());

    // A missing converter is named before any question, and nothing closes.
    for (QAction* item : {frame_->K1, frame_->A1, frame_->F1}) {
        boxes_.clear();
        item->trigger();
        const shell::ToolProgram* program = shell::toolProgram(item->objectName().toStdString());
        ASSERT_NE(program, nullptr);
        ASSERT_EQ(boxes_.size(), 1u) << program->file;
        EXPECT_EQ(boxes_[0].text,
                  "\r\n" + (home / std::string(program->file)).string() + " が見つかりません。");
        EXPECT_TRUE(frame_->isVisible());
    }
    fs::remove(home / "zolrep");
    boxes_.clear();
    frame_->N2->trigger();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "\r\n" + (home / "zolrep").string() + " が見つかりません。");

    // A converter with a modified estimate: Cancel at the save question starts and closes nothing.
    writeProgram(home / "zoldconv", root_ / "zoldconv.started");
    TFrmMis* w = openActive();
    ASSERT_NE(w, nullptr);
    w->FModified = true;
    boxes_.clear();
    answers_ = {ui::Answer::Yes, ui::Answer::Cancel};
    frame_->F1->trigger();
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, "\r\n見積ゾルテを終了してから変換処理を行います。続行しますか？");
    EXPECT_EQ(boxes_[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(boxes_[1].buttons, ui::Buttons::YesNoCancel);
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_EQ(windowCount(), 1);

    // Answered No: nothing either. Yes with the estimate saved: the program closes, the tool runs.
    answers_ = {ui::Answer::No};
    frame_->F1->trigger();
    EXPECT_TRUE(frame_->isVisible());
    w->FModified = false;
    answers_ = {ui::Answer::Yes};
    frame_->F1->trigger();
    EXPECT_FALSE(frame_->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(root_ / "zoldconv.started"); }, 10000));
    closeFrame();
}

TEST_F(OpenWindow, WorkFolderRepairEmptiesTheWorkTablesAndKeepsTheSettings) {
    const auto dbm = dataModule();
    TFrmMis* w = open(file("small.mi6"));
    ASSERT_NE(w, nullptr);
    const std::string key = w->key();
    dbm->module->TblDrv.open();  // open for the whole run, as at start-up
    addWork("M8WMEI.DB", {{"fMisNo", "clip"}, {"fKouNo", 0}, {"fGyoNo", 1}, {"fHinCD", 1001}});

    // With an estimate open: the warning and nothing else.
    frame_->S1->trigger();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "\r\n表示中の見積書があります。修復作業を行うには全ての見積書を閉じてください。");
    EXPECT_EQ(rowsOf("M8MEISAI.DB", key).size(), 3u);

    // Rows left behind by a window that is gone, as after a crash; answered No, nothing happens.
    w->FModified = false;
    w->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    addWork("M8KENMEI.DB", {{"fMisNo", "lost"}});
    addWork("M8MEISAI.DB", {{"fMisNo", "lost"}, {"fKouNo", 0}, {"fGyoNo", 1}, {"fHinCD", 1001}});
    boxes_.clear();
    answers_ = {ui::Answer::No};
    frame_->S1->trigger();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "\r\n作業ﾌｫﾙﾀﾞを修復しますか？");
    EXPECT_EQ(rowsOf("M8WMEI.DB", "clip").size(), 1u);

    // A work table that another table object holds open cannot be made again: it is named, no
    // completion box follows, and every table keeps its rows.
    {
        db::Table busy(*session_, "ZOLTINI6", "M8MEISAI.DB");
        busy.open();
        boxes_.clear();
        answers_ = {ui::Answer::Yes};
        frame_->S1->trigger();
        ASSERT_EQ(boxes_.size(), 2u);
        EXPECT_EQ(boxes_[1].kind, ui::MessageKind::Error);
        EXPECT_NE(boxes_[1].text.find("M8MEISAI.DB"), std::string::npos) << boxes_[1].text;
        EXPECT_EQ(boxes_[1].text.find("修復が終了しました"), std::string::npos);
        EXPECT_EQ(rowsOf("M8WMEI.DB", "clip").size(), 1u);
        EXPECT_EQ(rowsOf("M8MEISAI.DB", "lost").size(), 1u);
    }

    boxes_.clear();
    answers_ = {ui::Answer::Yes};
    frame_->S1->trigger();
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "\r\n修復が終了しました。作業を続ける場合は一度見積ゾルテを終了してください。");
    auto work = session_->database("ZOLTINI6");
    for (const db::TableDef* def : core::workTableDefs()) {
        db::Table t(*session_, "ZOLTINI6", def->name);
        t.open();
        EXPECT_TRUE(t.isEmpty()) << def->name;
    }
    db::Table drv(*session_, "ZOLTINI6", "M8drv.DB");
    drv.open();
    EXPECT_FALSE(drv.isEmpty());
    EXPECT_TRUE(dbm->module->TblDrv.active());
    EXPECT_TRUE(work->checkIntegrity().empty());
    closeFrame();
}

TEST_F(OpenWindow, MasterIndexRepairNamesAFailingTableAndClosesTheProgram) {
    struct Case {
        const char* dropped;  // a master table that is gone; null: none
        const char* box;
    };
    const Case cases[] = {
        {nullptr, "\r\n修復処理終了。\r\n見積ゾルテを終了します。"},
        {"M6TANI.DB", nullptr},
    };
    for (const Case& c : cases) {
        const auto dbm = dataModule();
        if (frame_ == nullptr) {
            frame_ = std::make_unique<shell::TFrmMain>(host_);
        }
        frame_->show();
        if (c.dropped != nullptr) {
            db::Database::open(db::Location::folderAt(root_ / "master"))->dropTable(c.dropped);
        }
        boxes_.clear();
        answers_ = {ui::Answer::Yes};
        frame_->MnMIndex1->trigger();
        ASSERT_EQ(boxes_.size(), 2u);
        EXPECT_EQ(boxes_[0].text,
                  "\r\nマスタファイルのインデックスを修復し、見積ゾルテを終了します。処理を行いますか？");
        if (c.box != nullptr) {
            EXPECT_EQ(boxes_[1].text, c.box);
        } else {
            EXPECT_NE(boxes_[1].text.find(c.dropped), std::string::npos) << boxes_[1].text;
            EXPECT_EQ(boxes_[1].text.find("修復処理終了"), std::string::npos);
            EXPECT_EQ(boxes_[1].kind, ui::MessageKind::Error);
        }
        EXPECT_FALSE(frame_->isVisible());
        EXPECT_TRUE(db::Database::open(db::Location::folderAt(root_ / "master"))->checkIntegrity().empty());
        closeFrame();
    }

    // 中止 on the progress box: the tables rebuilt are named, and the program ends all the same.
    const auto dbm = dataModule();
    frame_ = std::make_unique<shell::TFrmMain>(host_);
    frame_->show();
    boxes_.clear();
    answers_ = {ui::Answer::Yes};
    EXPECT_EQ(testsupport::StopOnProgressBox([this] { frame_->MnMIndex1->trigger(); }),
              (std::vector<QString>{QStringLiteral("ｲﾝﾃﾞｯｸｽを修復しています 1 / 14 表")}));
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, shell::IndexRepairStoppedMessage(1, {}));
    EXPECT_FALSE(frame_->isVisible());
    closeFrame();
}

TEST_F(OpenWindow, CopyOfAllMastersIsAReadableCopyOfTheMatchingFiles) {
    const auto dbm = dataModule();
    addMaster("M8TIS.DB", {{"fTeiCD", 5}, {"fTei1", "山田建設"}});
    const auto put = [](const fs::path& p, const char* text) { std::ofstream(p) << text; };
    put(root_ / "master" / "M8TIS.txt", "tis");
    put(root_ / "master" / "notes.txt", "not a master");
    put(root_ / "items" / "hinload_KB.dat", "kb");
    put(root_ / "items" / "M8HIN.lst", "hin");
    put(root_ / "items" / "readme.txt", "not an item master file");
    fs::create_directories(root_ / "copy");
    dbm->module->TblHsy.open();
    const bool categoriesOpen = dbm->module->TblHsy.active();
    const auto copyInto = [this](const fs::path& target) {
        QTimer::singleShot(0, [target] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle().toStdString(), "コピー先のフォルダを選択してください。");
            dialog->setDirectory(QString::fromStdString(target.string()));
            static_cast<QDialog*>(dialog)->accept();
        });
        boxes_.clear();
        frame_->C1->trigger();
    };

    copyInto(root_ / "copy");
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().text, "ファイルのコピーが終了しました。");
    {
        db::Session copied("copy", std::make_shared<db::Aliases>());
        copied.addAlias("C", (root_ / "copy" / "master").string() + "/");
        db::Table tis(copied, "C", "M8TIS.DB");
        tis.open();
        ASSERT_TRUE(tis.locate("fTeiCD", db::Value(5)));
        EXPECT_EQ(tis.field("fTei1").asString(), "山田建設");
    }
    EXPECT_TRUE(
        db::Database::open(db::Location::folderAt(root_ / "copy" / "items"))->tableExists("M8HINMEI.DB"));
    for (const char* name : {"master/M8TIS.txt", "items/hinload_KB.dat", "items/M8HIN.lst"}) {
        EXPECT_TRUE(fs::exists(root_ / "copy" / name)) << name;
    }
    for (const char* name : {"master/notes.txt", "items/readme.txt", "master/hinload_KB.dat"}) {
        EXPECT_FALSE(fs::exists(root_ / "copy" / name)) << name;
    }
    EXPECT_EQ(dbm->module->TblHsy.active(), categoriesOpen);

    // Again into the same place: asked first; 中止 on the progress box keeps the earlier copy.
    put(root_ / "master" / "M8TIS.txt", "changed");
    answers_ = {ui::Answer::Yes};
    const std::vector<QString> stopped = testsupport::StopOnProgressBox([&] { copyInto(root_ / "copy"); }, 0);
    EXPECT_EQ(stopped, (std::vector<QString>{QStringLiteral("全ﾏｽﾀﾌｧｲﾙをｺﾋﾟｰしています 0 / 5 ﾌｧｲﾙ")}));
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "\r\n全ﾏｽﾀﾌｧｲﾙのｺﾋﾟｰを中止しました。ｺﾋﾟｰ先は元のままです。");
    std::string kept;
    std::getline(std::ifstream(root_ / "copy" / "master" / "M8TIS.txt"), kept);
    EXPECT_EQ(kept, "tis");
    EXPECT_EQ(dbm->module->TblHsy.active(), categoriesOpen);

    // No keeps the earlier copy.
    answers_ = {ui::Answer::No};
    copyInto(root_ / "copy");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("上書きしますか"), std::string::npos);
    std::getline(std::ifstream(root_ / "copy" / "master" / "M8TIS.txt"), kept);
    EXPECT_EQ(kept, "tis");

    // Into the folder that holds the masters: the copy would be its own source, and is refused.
    copyInto(root_);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("ｺﾋﾟｰ元"), std::string::npos) << boxes_[0].text;
    EXPECT_EQ(boxes_[0].kind, ui::MessageKind::Error);
    closeFrame();
}

TEST_F(OpenWindow, StandardLayoutBringsBackTheDesignedBarsAndGuides) {
    const auto dbm = dataModule();
    closeFrame();
    host_.workFolder = [this] { return (root_ / "work").string() + "/"; };
    frame_ = std::make_unique<shell::TFrmMain>(host_);
    frame_->show();
    frame_->MIGide1Click();
    frame_->MIGide2Click();
    ASSERT_NE(guides::FrmGid, nullptr);
    ASSERT_NE(guides::FrmGid2, nullptr);
    {
        core::SettingsRegistry registry;
        registry.setGide2Col(3);
        registry.setGide1Rect({10, 10, 300, 300});
    }
    std::ofstream(root_ / "work" / "M8ZAICOL3.DAT") << "layout";
    frame_->MnShowCap->trigger();
    ASSERT_TRUE(frame_->MnShowCap->isChecked());
    frame_->SBHani->trigger();
    ASSERT_TRUE(frame_->ToolBars[2]->isHidden());

    frame_->MnInit->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(frame_->MnShowCap->isChecked());
    EXPECT_EQ(frame_->ToolBars[0]->toolButtonStyle(), Qt::ToolButtonIconOnly);
    const shell::BarLayout designed = shell::designedBarLayout();
    const shell::BarLayout now = frame_->barLayout();
    for (std::size_t i = 0; i < shell::kBandCount; ++i) {
        EXPECT_EQ(now.bands[i].toolBar, designed.bands[i].toolBar) << i;
        EXPECT_TRUE(now.bands[i].visible) << i;
        EXPECT_EQ(now.bands[i].breakBefore, designed.bands[i].breakBefore) << i;
    }
    for (QAction* item : {frame_->SBStnd, frame_->SBKai, frame_->SBHani, frame_->SBTan, frame_->SBToku}) {
        EXPECT_TRUE(item->isChecked()) << item->objectName().toStdString();
    }
    const settings::Registry raw(core::kRegistryKey);
    for (const char* value : {"Gide2Col", "Gide1Rect"}) {
        EXPECT_EQ(raw.valueType(core::kRegistrySection, value), settings::ValueType::None) << value;
    }
    for (const auto& entry : fs::directory_iterator(root_ / "work")) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return std::tolower(ch); });
        EXPECT_FALSE(name.starts_with("m8zaicol")) << name;
    }
    ASSERT_NE(guides::FrmGid, nullptr);
    ASSERT_NE(guides::FrmGid2, nullptr);
    EXPECT_TRUE(guides::FrmGid->isVisible());
    EXPECT_TRUE(guides::FrmGid2->isVisible());
    EXPECT_TRUE(boxes_.empty());
    closeFrame();
}

// Restoring from a recovery copy: the browser over the backup folder, and the chosen copy opened
// under its "~=" caption; without a backup folder nothing at all.
TEST_F(OpenWindow, RestoreOpensTheChosenRecoveryCopy) {
    closeFrame();
    host_.workFolder = [this] { return (root_ / "work").string() + "/"; };
    host_.backupFolder = [] { return std::string(); };
    frame_ = std::make_unique<shell::TFrmMain>(host_);
    frame_->B1->trigger();
    EXPECT_EQ(windowCount(), 0);

    closeFrame();
    host_.backupFolder = [this] { return backupDir(); };
    frame_ = std::make_unique<shell::TFrmMain>(host_);
    fs::copy_file(file("small.mi6"), backupDir() + "~=small 20241201.mi6");
    QString caption;
    QTimer::singleShot(0, [&] {
        shell::TFrmHyo3* b = shell::FrmHyo3;
        ASSERT_NE(b, nullptr);
        caption = b->windowTitle();
        ASSERT_EQ(b->rows().size(), 1u);
        b->pressRow(0, Qt::NoModifier);
        b->BtnOpenClick();
    });
    frame_->B1->trigger();
    EXPECT_EQ(caption.toStdString(), "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ一覧");
    ASSERT_EQ(windowCount(), 1);
    ASSERT_NE(estimate::FrmMis, nullptr);
    EXPECT_TRUE(estimate::FrmMis->Caption.starts_with("~=")) << estimate::FrmMis->Caption;
    closeFrame();
}

// The recovery list without the mouse: it has the keys when it opens, with a row under the
// cursor; Enter opens the first copy, ↓ and Enter the one below.
TEST_F(OpenWindow, TheBackupListIsUsedByKeys) {
    closeFrame();
    host_.workFolder = [this] { return (root_ / "work").string() + "/"; };
    host_.backupFolder = [this] { return backupDir(); };
    frame_ = std::make_unique<shell::TFrmMain>(host_);
    fs::copy_file(file("small.mi6"), backupDir() + "~=small 20241201.mi6");
    fs::copy_file(file("small.mi6"), backupDir() + "~=small 20241202.mi6");
    fs::copy_file(file("small.mi6"), backupDir() + "~=small 20241203.mi6");
    struct Case {
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        int row;
    };
    for (const Case& c :
         {Case{{{Qt::Key_Return, Qt::NoModifier}}, 0},
          Case{{{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}}, 1},
          Case{{{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}, {Qt::Key_O, Qt::AltModifier}},
               2}}) {
        std::string chosen;
        QTimer::singleShot(0, [&] {
            shell::TFrmHyo3* b = shell::FrmHyo3;
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(b));
            ASSERT_EQ(b->rows().size(), 3u);
            ASSERT_EQ(QApplication::focusWidget(), b->StrGrd1) << "the list has the keys";
            EXPECT_EQ(b->StrGrd1->currentRow(), 0);
            chosen = b->rows()[static_cast<std::size_t>(c.row)].path.stem().string();
            for (const auto& [key, modifiers] : c.keys) {
                QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
            }
            // A button's access key presses it the way a click does, a moment later.
            QTest::qWaitFor([] { return shell::FrmHyo3 == nullptr || !shell::FrmHyo3->isVisible(); }, 1000);
            if (shell::FrmHyo3 != nullptr && shell::FrmHyo3->isVisible()) {
                ADD_FAILURE() << "the list is still open";
                shell::FrmHyo3->reject();
            }
        });
        const int before = windowCount();
        frame_->B1->trigger();
        ASSERT_EQ(windowCount(), before + 1);
        ASSERT_NE(estimate::FrmMis, nullptr);
        EXPECT_EQ(estimate::FrmMis->Caption, chosen);
    }
    closeFrame();
}

// 品交換 of the material guide opens the item master window, as 品名編集 does.
TEST_F(OpenWindow, TheMaterialGuidesExchangeButtonOpensTheItemMaster) {
    const auto dbm = dataModule();
    TFrmMis* w = open(file("small.mi6"));
    ASSERT_NE(w, nullptr);
    guides::TFrmGid2* guide = guides::FrmGid2;
    ASSERT_NE(guide, nullptr);
    // The item-master folder the window opens on.
    core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "work")),
                              core::adminTableDefs());
    {
        db::Table folders(dbm->module->Session0, "ZOLTINI6", std::string(core::tablefile::M6hink));
        folders.open();
        folders.append();
        folders.field("fCD").setInteger(1);
        folders.field("fMei").setString("標準");
        folders.field("fPath").setString((root_ / "items").string() + "/");
        folders.post();
    }
    db::Table& drv = dbm->module->TblDrv;
    drv.open();  // open for the whole run, as at start-up
    if (drv.isEmpty()) {
        drv.append();
    } else {
        drv.edit();
    }
    drv.field("fHikCD").setInteger(1);
    drv.post();
    guide->show();
    ASSERT_TRUE(guide->SpeedButton1->isEnabled());
    // Shared: should no window open, the timer would fire after this test.
    auto caption = std::make_shared<QString>();
    QTimer::singleShot(0, [caption] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            *caption = window->windowTitle();
            window->close();
        }
    });
    QTest::mouseClick(guide->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(caption->toStdString(), "品名管理");
    EXPECT_EQ(guides::FrmGid2, guide);
    EXPECT_TRUE(guide->TblHme5.active()) << "the guide reads the item master again";
    closeFrame();
}

TEST_F(OpenWindow, HiddenItemsShowTheRawWorkTableAndNarrowTheMaterialGrid) {
    TFrmMis* w = open(file("small.mi6"));
    ASSERT_NE(w, nullptr);
    int rows = -1;
    QString caption;
    QTimer::singleShot(0, [&] {
        auto* viewer = qobject_cast<shell::TFrDbMei*>(QApplication::activeModalWidget());
        ASSERT_NE(viewer, nullptr);
        caption = viewer->windowTitle();
        // The grid's model reads the table through a posted refresh, which may come after other
        // events the opening window posted.
        QTest::qWaitFor([viewer] { return viewer->DBGrid1->model()->rowCount() > 0; }, 5000);
        rows = viewer->DBGrid1->model()->rowCount();
        viewer->close();
    });
    frame_->MEI1->trigger();
    EXPECT_EQ(caption.toStdString(), "M8MEISAI.DB");
    EXPECT_EQ(rows, 3);

    // The other hidden item narrows eight columns of the material summary grid to nothing.
    frame_->N19->trigger();
    for (int column = 0; column < w->StrGrd1->columnCount(); ++column) {
        // Column 19 (the category) is never shown.
        const bool hidden = column == 4 || column == 9 || column == 10 || column == 11 ||
                            (column >= 14 && column <= 17) || column == 19;
        EXPECT_EQ(w->StrGrd1->columnWidth(column) == 0, hidden) << column;
    }
    closeFrame();
}

std::string pathValue(const fs::path& home, const char* key) {
    return settings::IniFile(home / "ze80.ini").readString("Path", key, "<missing>");
}

TEST_F(OpenWindow, SettingsDialogShowsWhatAnEmptyRecordMeansAndOkStoresIt) {
    const std::string master = (root_ / "master").string() + "/";
    writeSettingsFile(master);
    frame_->setCurrentFolder(filesFolder());
    shell::TFrmDrv dialog(drvHost());
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("初期設定"));
    const std::pair<const char*, const char*> shown[] = {
        {"fZHasu", "四捨五入"}, {"fZSyori", "する"},    {"fKouRen", "連動する"},      {"fTaniMd", "自動入力"},
        {"fSuHa", "四捨五入"},  {"fKinHa", "四捨五入"}, {"fGSyori", "原価数量×原価"}, {"fYusen", "項目優先"},
        {"fSuSyo", "3"},        {"fTanSyo", "1"},       {"fJyun", "工事項目番号順"}};
    for (const auto& [field, caption] : shown) {
        ASSERT_NE(dialog.fieldChoice(field), nullptr) << field;
        EXPECT_EQ(dialog.fieldChoice(field)->currentText().toStdString(), caption) << field;
    }
    // No "KakeKu" stored: the program runs with 0, and the dialog shows that.
    EXPECT_EQ(dialog.cKakeKu->currentText().toStdString(), "常に選択");
    EXPECT_EQ(dialog.eMstDir->text().toStdString(), master);
    EXPECT_EQ(dialog.eHbkDir->text().toStdString(), (root_ / "home").string() + "/");

    // A line kind coloured white; the estimate folder typed without its separator.
    dialog.List1->setCurrentRow(0);
    dialog.ShCol1->setColour(core::colour::White);
    emit dialog.ShCol1->colourChosen();
    dialog.eDatDir->clear();
    dialog.eRepDir->setText("reports");
    dialog.Button2Click();

    ASSERT_EQ(dialog.result(), QDialog::Accepted) << lastBox();
    EXPECT_EQ(drv_.state(), db::TableState::Browse);
    const std::pair<const char*, int> stored[] = {
        {"fZSyori", 1}, {"fZHasu", 1},  {"fTaniMd", 2}, {"fSuHa", 1},  {"fKinHa", 1}, {"fGSyori", 1},
        {"fSuSyo", 3},  {"fTanSyo", 1}, {"fKouRen", 0}, {"fYusen", 1}, {"fWa", 2018}};
    for (const auto& [field, value] : stored) {
        EXPECT_EQ(drv_.field(field).asInteger(), value) << field;
    }
    EXPECT_TRUE(drv_.field("fJyun").isNull());
    EXPECT_TRUE(drv_.field("fMCol1").isNull());
    EXPECT_EQ(drv_.field("fMeiPat1").asString(), "ユーザーパターン1");
    EXPECT_EQ(core::SettingsRegistry().registry().readString(core::kRegistrySection, "KakeKu", "<missing>"),
              "0");
    EXPECT_EQ(shell::LabourFactorKind, 0);
    EXPECT_TRUE(core::SettingsRegistry().CodeFont().has_value());
    // Folders: an empty one stays empty, the others end in one separator; the master session
    // stays where it is.
    EXPECT_EQ(pathValue(root_ / "home", "DatDir"), "");
    EXPECT_EQ(pathValue(root_ / "home", "RepDir"), "reports/");
    EXPECT_EQ(pathValue(root_ / "home", "AliasTbl"), master);
    EXPECT_TRUE(moves_.empty());
    EXPECT_EQ(frame_->currentFolder(), filesFolder());
}

// The master location asked for at start, typed as a user types: the keys start in the location
// over the one that failed; a folder that is not there is refused and the keys come back with the
// text selected, so the next path typed replaces it and OK stores that.
TEST_F(OpenWindow, TheMasterLocationIsTypedOverTheOneThatFailed) {
    writeSettingsFile((root_ / "gone").string() + "/");
    shell::TFrmLocSet dialog(root_ / "home" / "ze80.ini", root_ / "home", "ﾏｽﾀを開けません");
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(QApplication::focusWidget(), dialog.eMstDir);
    EXPECT_EQ(dialog.eMstDir->selectedText().toStdString(), (root_ / "gone").string() + "/");
    const std::string missing = (root_ / "missing").string() + "/";
    QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(missing));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(lastBox(), "\r\nﾌｫﾙﾀﾞが見つかりません。\r\n" + missing);
    EXPECT_EQ(QApplication::focusWidget(), dialog.eMstDir);
    EXPECT_EQ(dialog.eMstDir->selectedText().toStdString(), missing);
    const std::string master = (root_ / "master").string() + "/";
    QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(master));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << lastBox();
    EXPECT_EQ(pathValue(root_ / "home", "AliasTbl"), master);
}

// A new installation's settings, opened in 初期設定: the 経費 page shows the 諸経費 range that places
// the starter's own expense items (class 9), in the boxes a user reads and changes it in.
TEST_F(OpenWindow, SettingsDialogShowsTheStarterExpenseRanges) {
    const fs::path starter = root_ / "starter";
    for (const char* folder : {"work", "master", "item"}) {
        fs::create_directories(starter / folder);
    }
    core::SeedNewInstallation({starter / "work", starter / "master", starter / "item"});
    db::Table starterDrv(*session_, (starter / "work").string() + "/", "M8drv.DB");
    starterDrv.open();
    writeSettingsFile((root_ / "master").string() + "/");
    shell::TFrmDrv::Host host = drvHost();
    host.TblDrv = &starterDrv;
    shell::TFrmDrv dialog(host);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTabBar* tabs = dialog.PageControl1->tabBar();
    int page = -1;
    for (int i = 0; i < tabs->count(); ++i) {
        page = tabs->tabText(i) == QStringLiteral("経費") ? i : page;
    }
    ASSERT_GE(page, 0);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    const std::pair<const char*, const char*> shown[] = {{"fBunS1", ""},     {"fBunE1", ""},
                                                         {"fBunS3", "9001"}, {"fBunE3", "9999"},
                                                         {"fBunS4", ""},     {"fBunE4", ""}};
    for (const auto& [field, text] : shown) {
        QLineEdit* box = dialog.fieldEdit(field);
        ASSERT_NE(box, nullptr) << field;
        EXPECT_TRUE(box->isVisible()) << field;
        EXPECT_EQ(box->text().toStdString(), text) << field;
    }
    dialog.reject();
}

// The own company's code left with Tab is looked up once the focus change is over: companies that
// cannot be read are said so once, after the key, and the keys go on where Tab sent them.
TEST_F(OpenWindow, SettingsDialogLooksTheCompanyUpAfterTheFocusHasLeftItsCode) {
    writeSettingsFile((root_ / "master").string() + "/");
    db::Table missing(*session_, "ZOLTTBL6", "NOSUCH.db");
    shell::TFrmDrv::Host host = drvHost();
    host.TblSya = &missing;
    shell::TFrmDrv dialog(host);
    bool typing = false;
    std::vector<bool> askedInKey;
    std::optional<testsupport::AnsweredBoxes> answered(std::in_place, [&](const ui::Message& m) {
        askedInKey.push_back(typing);
        return ui::Answer::Ok;
    });
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.PageControl1->setCurrentIndex(1);  // ｼｽﾃﾑ
    QLineEdit* code = dialog.fieldEdit("fSyaCD");
    ASSERT_NE(code, nullptr);
    code->setFocus();
    ASSERT_TRUE(code->hasFocus());
    QTest::keyClicks(code, "1");
    typing = true;
    QTest::keyClick(code, Qt::Key_Tab);
    typing = false;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(askedInKey, (std::vector<bool>{false}));
    EXPECT_NE(QApplication::focusWidget(), code);
    EXPECT_EQ(dialog.EdSyaMei->text(), "");
    EXPECT_EQ(drv_.field("fSyaCD").asString(), "1");
    answered.reset();
    dialog.reject();
}

TEST_F(OpenWindow, SettingsDialogRefusalsAndCancelWriteNothing) {
    const std::string master = (root_ / "master").string() + "/";
    writeSettingsFile(master);
    {
        shell::TFrmDrv dialog(drvHost());
        // An expense range with only its start.
        QTest::keyClicks(dialog.fieldEdit("fBunS1"), "1001");
        EXPECT_EQ(drv_.state(), db::TableState::Edit);
        dialog.Button2Click();
        EXPECT_EQ(lastBox(), "\r\n終了ｺｰﾄﾞを入力してください");
        EXPECT_EQ(dialog.PageControl1->currentIndex(), 3);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(drv_.state(), db::TableState::Edit);  // kept for the correction

        // A stored size that the list does not offer: asked for, not converted.
        dialog.fieldEdit("fBunS1")->clear();
        emit dialog.fieldEdit("fBunS1")->textEdited(QString());
        dialog.Combo2->setCurrentIndex(-1);
        dialog.Button2Click();
        EXPECT_EQ(lastBox(), "\r\nｻｲｽﾞを選択してください");
        EXPECT_EQ(dialog.PageControl1->currentIndex(), 4);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        dialog.Combo2->setCurrentIndex(2);

        // A master folder without the customer table.
        dialog.fieldEdit("fBunS1")->clear();
        QTest::keyClicks(dialog.fieldEdit("fNengo"), "X");
        dialog.eMstDir->setText(QString::fromStdString(filesFolder()));
        dialog.Button2Click();
        EXPECT_EQ(lastBox(), "提出先ﾏｽﾀが見つかりません。ﾏｽﾀのあるﾌｫﾙﾀﾞを指定してください。'" +
                                 filesFolder() + "M8TIS.DB'");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(pathValue(root_ / "home", "AliasTbl"), master);
        EXPECT_FALSE(fs::exists(root_ / "registry.ini"));
        EXPECT_TRUE(moves_.empty());
        // Cancel: the typed changes go.
        dialog.Button1Click();
    }
    EXPECT_EQ(drv_.state(), db::TableState::Browse);
    EXPECT_EQ(drv_.field("fNengo").asString(), "令和");
    EXPECT_TRUE(drv_.field("fBunS1").isNull());
}

// A master folder that passes the checks but where the session cannot be opened: nothing of the
// dialog is written, the session goes back to the folder it was in, and the dialog stays open.
TEST_F(OpenWindow, AFailedMasterSwitchWritesNothing) {
    const std::string master = (root_ / "master").string() + "/";
    const std::string other = (root_ / "master2").string() + "/";
    writeSettingsFile(master);
    fs::create_directories(root_ / "master2");
    core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master2")),
                              {core::findTableDef("M8TIS.DB")});
    shell::TFrmDrv::Host host = drvHost();
    host.moveMasterSession = [this, other](const db::Location& folder) {
        moves_.push_back(folder.kept());
        if (folder.kept() == other) {
            throw std::runtime_error("M6TNT.DB を開けません");
        }
    };
    shell::TFrmDrv dialog(host);
    QTest::keyClicks(dialog.fieldEdit("fNengo"), "X");
    dialog.cKakeKu->setCurrentIndex(2);
    dialog.eRepDir->setText("elsewhere");
    dialog.eMstDir->setText(QString::fromStdString(other));
    dialog.Button2Click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(lastBox(), "\r\nM6TNT.DB を開けません");
    EXPECT_EQ(moves_, (std::vector<std::string>{other, master}));
    EXPECT_EQ(pathValue(root_ / "home", "AliasTbl"), master);
    EXPECT_EQ(pathValue(root_ / "home", "RepDir"), "rep/");
    EXPECT_FALSE(fs::exists(root_ / "registry.ini"));
    EXPECT_EQ(drv_.state(), db::TableState::Edit);  // kept for the correction
    {
        db::Table stored(*session_, "ZOLTINI6", "M8drv.DB");
        stored.open();
        EXPECT_EQ(stored.field("fNengo").asString(), "令和");
    }
    // The folder corrected: OK goes through.
    dialog.eMstDir->setText(QString::fromStdString(master));
    dialog.Button2Click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << lastBox();
    EXPECT_EQ(moves_.size(), 2u);
    EXPECT_EQ(pathValue(root_ / "home", "RepDir"), "elsewhere/");
    EXPECT_TRUE(fs::exists(root_ / "registry.ini"));
}

TEST_F(OpenWindow, SettingsDialogOkChangesTheOpenWindowsAndTheGuides) {
    const auto dbm = dataModule();
    // The windows and the guides go before the data module they read.
    const std::shared_ptr<void> frameFirst(nullptr, [this](void*) { closeFrame(); });
    writeSettingsFile((root_ / "master").string() + "/");
    fs::copy_file(file("small.mi6"), file("second.mi6"));
    TFrmMis* first = open(file("small.mi6"));
    TFrmMis* second = open(file("second.mi6"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(guides::FrmGid, nullptr);
    ASSERT_NE(guides::FrmGid2, nullptr);
    const auto withCostColumns = [](TFrmMis* w) {
        std::vector<ui::GridColumn> columns(4);
        columns[0].FieldName = "fGyoNo";
        columns[1].FieldName = "fEKei1";
        columns[2].FieldName = "fEGen1";
        columns[3].FieldName = "fEGen2";
        w->DBGrd1->setColumns(columns);
    };
    withCostColumns(first);
    withCostColumns(second);

    shell::TFrmDrv dialog(drvHost());
    // Typed as an input method delivers it: the whole text at once.
    QLineEdit* name = dialog.fieldEdit("fBunMei1");
    name->setText(QString::fromUtf8("運搬費"));
    emit name->textEdited(name->text());
    const QString family = dialog.Combo1->itemText(dialog.Combo1->count() - 1);
    dialog.Combo1->setCurrentIndex(dialog.Combo1->count() - 1);
    dialog.Combo2->setCurrentText("14");
    dialog.cbCFSize->setCurrentText("15");
    dialog.cbZFSize->setCurrentText("9");
    dialog.ShGyoF->setColour(core::colour::Yellow);
    dialog.CbMeiPat->setItemText(1, "鉄骨用");
    dialog.cKakeKu->setCurrentIndex(2);
    dialog.eDatDir->setText(QString::fromStdString(filesFolder()));
    dialog.Button2Click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << lastBox();

    for (TFrmMis* w : {first, second}) {
        const auto columns = w->DBGrd1->Columns();
        EXPECT_EQ(columns[1].Title, "運搬費");
        EXPECT_EQ(columns[2].Title, "運搬費原価");
        EXPECT_EQ(columns[3].Title, "その他２原価");
        ASSERT_TRUE(columns[0].FontColor.has_value());
        EXPECT_EQ(*columns[0].FontColor, QColor(Qt::yellow));
        EXPECT_EQ(w->DBGrd1->font().family(), family);
        EXPECT_EQ(w->DBGrd1->font().pointSize(), 14);
        EXPECT_EQ(w->action("MnPat1")->text().toStdString(), "鉄骨用(&1)");
    }
    EXPECT_EQ(guides::FrmGid->DBCtrGrd1->font().pointSize(), 15);
    EXPECT_EQ(guides::FrmGid2->DBCtrGrd2->font().pointSize(), 9);
    EXPECT_EQ(shell::LabourFactorKind, 2);
    EXPECT_EQ(frame_->panelText(3).toStdString(), "歩掛 2");
    // The estimate folder typed becomes the main window's folder.
    EXPECT_EQ(pathValue(root_ / "home", "DatDir"), filesFolder());
    EXPECT_EQ(frame_->currentFolder(), filesFolder());
}

TEST_F(OpenWindow, SettingsDialogSwitchesToAValidMasterFolderOnly) {
    const auto dbm = dataModule();
    // The windows and the guides go before the data module they read.
    const std::shared_ptr<void> frameFirst(nullptr, [this](void*) { closeFrame(); });
    dbm->module->TblDrv.open();
    const std::string master = (root_ / "master").string() + "/";
    settings::IniFile(root_ / "ze80.ini").writeString("Path", "AliasTbl", master);
    // Another master folder with customers but no other masters.
    fs::create_directories(root_ / "master2");
    core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master2")),
                              {core::findTableDef("M8TIS.DB")});
    {
        db::Table tis(*session_, (root_ / "master2").string() + "/", "M8TIS.DB");
        tis.open();
        tis.append();
        tis.field("fTeiCD").setInteger(7);
        tis.field("fTei1").setString("新ﾏｽﾀの提出先");
        tis.post();
    }
    const auto typeFolder = [](const std::string& folder) {
        QTimer::singleShot(0, [folder] {
            ASSERT_NE(shell::FrmDrv, nullptr);
            shell::FrmDrv->eMstDir->setText(QString::fromStdString(folder));
            shell::FrmDrv->Button2Click();
            if (shell::FrmDrv->isVisible()) {
                shell::FrmDrv->Button1Click();
            }
        });
    };
    // Refused: nothing moves.
    typeFolder(filesFolder());
    frame_->Minit1Click();
    EXPECT_EQ(dbm->module->AliasToFolder("ZOLTTBL6").kept(), (root_ / "master").string() + "/");
    EXPECT_EQ(pathValue(root_, "AliasTbl"), master);

    typeFolder("master2");  // relative to the program folder
    frame_->Minit1Click();
    EXPECT_EQ(dbm->module->AliasToFolder("ZOLTTBL6").kept(), (root_ / "master2").string() + "/");
    EXPECT_EQ(pathValue(root_, "AliasTbl"), "master2/");
    EXPECT_TRUE(dbm->module->TblHsy.active());
    dbm->module->TblTis.open();
    EXPECT_EQ(dbm->module->TblTis.recordCount(), 1);
    EXPECT_EQ(dbm->module->TblTis.field("fTei1").asString(), "新ﾏｽﾀの提出先");
}

// The print dialog's host as the estimate window will offer it: its header row, no layouts.
class CostPrintHost final : public printing::PrintDialogHost {
public:
    CostPrintHost(db::Session& session, const std::string& key)
        : header_(session, "ZOLTINI6", "M8KENMEI.DB") {
        header_.open();
        header_.locate("fMisNo", db::Value(key));
    }
    db::Table& HeaderTable() override { return header_; }
    bool MaterialPageActive() const override { return false; }
    std::string WindowCaption() const override { return "keiku"; }
    void ShowStatusPrintDate(const std::string&) override {}
    std::vector<std::string> DefaultSlotNames() override { return {}; }
    std::string LayoutFolder() override { return {}; }
    printing::PrintRangeSettings& PrtDlg1() override { return range_; }
    bool PrinterSetup() override { return false; }
    int RunReport(const printing::ReportRunRequest&) override { return 0; }

private:
    db::Table header_;
    printing::PrintRangeSettings range_;
};

TEST_F(OpenWindow, CostDetailsOpenTheirPrintDialogOnlyWhenTheTotalsAgree) {
    TFrmMis* small = openActive();
    ASSERT_NE(small, nullptr);
    emit frame_->KR1->aboutToShow();
    EXPECT_TRUE(frame_->MnLstGen->isEnabled()) << "the estimate window's own report runs";
    frame_->PrintDialogHostFor = nullptr;
    emit frame_->KR1->aboutToShow();
    EXPECT_FALSE(frame_->MnLstGen->isEnabled()) << "no report runs";

    int hosts = 0;
    frame_->PrintDialogHostFor = [&](estimate::EstimateWindow& window) {
        ++hosts;
        return std::make_unique<CostPrintHost>(*session_, window.key());
    };
    emit frame_->KR1->aboutToShow();
    EXPECT_TRUE(frame_->MnLstGen->isEnabled());

    std::vector<std::string> dialogs;
    const auto record = [&](QDialog& dialog) {
        auto& pg1 = dynamic_cast<printing::TFrmPg1&>(dialog);
        pg1.FormShow();
        dialogs.push_back(pg1.windowTitle().toStdString() +
                          (pg1.RbBukake1->isVisibleTo(&pg1) ? " +歩掛" : ""));
        return 0;
    };
    // The stored header total leaves out the tax line: the check's message, and no dialog.
    small->execDialog = record;
    boxes_.clear();
    frame_->MnLstGen->trigger();
    EXPECT_EQ(hosts, 0);
    EXPECT_TRUE(dialogs.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("総合計と明細の合計が違います。"), std::string::npos);

    auto records = smallEstimate();
    records[2][8] = 1;  // recalculated when opened: the totals agree
    writeBytes(file("keiku.mi6"), join(records));
    TFrmMis* agreed = open(file("keiku.mi6"));
    ASSERT_NE(agreed, nullptr);
    frame_->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(agreed->parentWidget()));
    agreed->execDialog = record;
    boxes_.clear();
    frame_->MnLstGen->trigger();
    EXPECT_EQ(hosts, 1);
    EXPECT_EQ(dialogs, (std::vector<std::string>{"原価明細表 印刷 +歩掛"}));
    EXPECT_TRUE(boxes_.empty());
}

}  // namespace
