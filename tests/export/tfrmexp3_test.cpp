/*
 * Drives the material summary's text export dialog over an open estimate window and checks the
 * files it leaves behind. The fixture opens the window, points the global data module at the same
 * work folder and records each message box. A main window double answers the save dialog from
 * `chosen` and keeps the request it was given. Most tests build the dialog on a two-row grid,
 * press its handlers directly, then read the export or the settings file back from disk. The last
 * one checks the window's own command and button that lead to the dialog.
 */
#include "export/tfrmexp3.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>

#include <filesystem>
#include <memory>
#include <optional>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "estimate/tfrmmis.h"
#include "export/fieldlistmodels.h"
#include "platform/db/database.h"
#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"
#include "shell/misexporthost.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"
#include "tests/support/estimaterows.h"
#include "tests/support/fakemismain.h"

namespace {

using exports::ChosenListModel;
using exports::TFrmExp3;

// Main window double. The inherited `chosen` is what the user would pick in the save dialog, an
// empty optional standing for Cancel. `request` is set even on Cancel, so a test can tell a
// cancelled dialog from one that was not reached.
class MaterialExportMain : public testsupport::FakeMisMain {
public:
    MaterialExportMain() : FakeMisMain({}, QSize(1000, 700)) {}
    std::optional<std::string> chooseSaveAsName(const estimate::SaveAsRequest& r) override {
        request = r;
        return chosen;
    }
    // Counts the call and opens nothing, so the command test sees just whether a click got
    // through.
    void ShowMaterialExport(estimate::EstimateWindow&) override { ++materialExportsShown; }
    std::optional<estimate::SaveAsRequest> request;
    int materialExportsShown = 0;
};

// Row 0 stays blank and the data starts at index 1. The amount carries a thousands separator on
// purpose: the export is expected to write it as 1200.
printing::MaterialGrid SmallSummary() {
    printing::MaterialGrid grid;
    grid.Rows.resize(3);
    grid.Rows[1][0] = "1001";
    grid.Rows[1][1] = "ケーブル";
    grid.Rows[1][6] = "1,200";
    grid.Rows[2][1] = "合計";
    grid.Rows[2][6] = "1,200";
    return grid;
}

// The three-level estimate open in its window, with a data module over the same folders.
class TFrmExp3Test : public estimate_test::WorkFolderTest {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_export_ui"); }
    // The message hook comes first so that a box raised during the rest of the setup is answered
    // and cannot block the run. `core::FrmDbm` is set before the window is created and shown, and
    // `asked_` is emptied last, so a test sees just the messages it caused itself.
    void SetUp() override {
        WorkFolderTest::SetUp();
        boxAnswers_.emplace([this](const ui::Message& box) {
            asked_.push_back(box.text);
            return ui::Answer::Ok;
        });
        core::CreateMissingTables(*session_->database("ZOLTTBL6"), core::masterTableDefs());
        dbm_ = dataModule(root_ / "work");
        core::FrmDbm = dbm_.get();
        drv_.open();
        main_.frame.show();
        w_ = estimate::TFrmMis::Create(main_, *session_, {tis_, tnt_, sya_, grp_, bco_, jme_, drv_});
        host_ = std::make_unique<shell::MisExportHost>(*w_);
        addThreeLevelEstimate(w_->key());
        w_->show();
        w_->ShowDocument("見積");
        asked_.clear();
    }
    // `host_` was built on the window, so it goes before the window does. Closing the sub windows
    // may leave their deletion posted; delivering the DeferredDelete events here destroys them
    // while the tables and the data module still exist. The global pointer is cleared before the
    // module it points to is released. `w_` must not be used after this.
    void TearDown() override {
        host_.reset();
        main_.area->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::FrmDbm = nullptr;
        boxAnswers_.reset();
        dbm_.reset();
        other_.reset();
        WorkFolderTest::TearDown();
    }

    // Only the work folder varies. The master alias stays on the fixture's own folder, so two
    // modules made here share master data and differ in their estimates and settings.
    std::unique_ptr<core::TFrmDbm> dataModule(const std::filesystem::path& work) {
        auto dbm =
            std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm->Session0.addAlias("ZOLTINI6", work.string() + "/");
        dbm->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        return dbm;
    }

    std::string settingsPath() const { return (root_ / "work" / "ExpZai50.dat").string(); }
    // Reads the numbers as the grid displays them, through the model, so the renumbering itself is
    // tested and not just the length of the list.
    static std::vector<QString> numbers(const ChosenListModel& m) {
        std::vector<QString> out;
        for (int r = 0; r < m.rowCount(); ++r) {
            out.push_back(m.data(m.index(r, ChosenListModel::OrderColumn), Qt::DisplayRole).toString());
        }
        return out;
    }

    db::Table drv_{*session_, "ZOLTINI6", "M8drv.DB"};
    db::Table tis_{*session_, "ZOLTTBL6", "M8TIS.DB"};
    db::Table tnt_{*session_, "ZOLTTBL6", "M6TNT.DB"};
    db::Table sya_{*session_, "ZOLTTBL6", "M8SYA.db"};
    db::Table grp_{*session_, "ZOLTTBL6", "M8GRP.DB"};
    db::Table bco_{*session_, "ZOLTTBL6", "M6BCO.DB"};
    db::Table jme_{*session_, "ZOLTTBL6", "M6JYOMEI.DB"};
    std::unique_ptr<core::TFrmDbm> dbm_;
    // Filled by the test that needs a second module. Held here so that it outlives the dialog in
    // the test body and is released in TearDown after the global pointer has been cleared.
    std::unique_ptr<core::TFrmDbm> other_;
    MaterialExportMain main_;
    estimate::TFrmMis* w_ = nullptr;
    std::unique_ptr<shell::MisExportHost> host_;
    std::vector<std::string> asked_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(TFrmExp3Test, OpensWithTheSummaryCataloguesOnTheCoverPage) {
    TFrmExp3 d(*host_, SmallSummary());
    EXPECT_EQ(d.windowTitle(), "材料集計表ﾃｷｽﾄ出力");
    EXPECT_EQ(d.FSettingsPath, settingsPath());
    EXPECT_EQ(d.lineCatalogue().rowCount(), 19);
    EXPECT_EQ(d.lineList().rowCount(), 19);
    EXPECT_EQ(d.headerCatalogue().rowCount(), 34);
    EXPECT_EQ(d.headerList().rowCount(), 34);
    // The last row's number equals the row count, which shows that numbering starts at 1.
    EXPECT_EQ(numbers(d.lineList()).back(), "19");
    EXPECT_EQ(numbers(d.headerList()).back(), "34");
    EXPECT_EQ(d.PgCtrl1->currentWidget(), d.TabSheet1);
    for (QRadioButton* kind : d.rKindItems) {
        EXPECT_TRUE(kind->isEnabled());
    }
    // The dialog is not shown in this test, so `isVisible` would be false for any child.
    // `isVisibleTo` asks whether the button would appear if the dialog were shown.
    EXPECT_FALSE(d.BtnMail->isVisibleTo(&d));
}

// Every confirmed export writes its file, keeps the dialog open and stores the choices; the file
// of the default lists is laid out exactly.
TEST_F(TFrmExp3Test, ExportWritesTheFileStaysOpenAndStoresTheSettings) {
    TFrmExp3 d(*host_, SmallSummary());
    // Shown for real, because the later `isVisible` checks are what prove that the export did not
    // close the dialog.
    d.show();
    main_.chosen = file("集計");
    d.BtnOk->click();
    ASSERT_TRUE(main_.request);
    // Filter indexes count from 1 while kinds count from 0: kind 0 asks for filter 1, and kind 3
    // further down asks for filter 4.
    EXPECT_EQ(main_.request->filterIndex, 1);
    // The estimate's own name is proposed, never the name chosen for another export.
    EXPECT_EQ(main_.request->fileName, w_->Caption + ".txt");
    EXPECT_TRUE(main_.request->exportFile);
    // The dialog completes a bare name before it asks whether to replace the file.
    EXPECT_EQ(main_.request->defaultExtension, "txt");
    EXPECT_NE(main_.request->filter.find("ｴｸｾﾙﾌｧｲﾙ (*.xlsx)|*.xlsx"), std::string::npos);
    EXPECT_TRUE(asked_.empty()) << asked_.front();
    EXPECT_TRUE(d.isVisible());
    const std::string written = text::fromSjis(readBytes(file("集計.txt")));
    // Code and name are followed by four empty fields and then the amount, the seventh of the
    // default line fields, without its comma.
    EXPECT_NE(written.find("1001\tケーブル\t\t\t\t\t1200\t"), std::string::npos) << written;
    // The first number is the kind. Then come a cover block and a line block, each made of a
    // number, a row of captions and a row of ids in the same order. The caption row starts with
    // 項目名 and the id row with an empty cell, so the two stay aligned column by column.
    EXPECT_EQ(readBytes(settingsPath()),
              text::toSjis(
                  "0,1\r\n1035\r\n"
                  "項目名,見積No.,提出日付,提出先ｸﾞﾙｰﾌﾟNo.,提出先ｸﾞﾙｰﾌﾟ名,提出先No.,提出先上,提出先下,敬称,"
                  "単価率,端数,担当者No.,担当者,工事名,工事場所,有効期限,備考,概要,支払条件,条件名1,"
                  "条件名2,条件名3,条件名4,条件名5,条件名6,印刷表題,受注区分,労務単価,消費税処理,"
                  "消費税率,消費税端数,メモ,自社名,税抜金額,定価金額\r\n"
                  ",fMisNo2,fNengo2,fGrpCD,fGrpMei,fTeiCD,fTei1,fTei2,fKeisyo,fTRitsu,fHasu,fTanCD,fTMei,"
                  "fKMei,fKBasyo,fKigen,fBikou,fGaiyo,fHarai,fJyo1,fJyo2,fJyo3,fJyo4,fJyo5,fJyo6,fHyodai,"
                  "fJyuKu,fRoumu1,fZSyori,fZRitsu,fZHasu,fMemo,fSyaCD,fKin,fTeiKin\r\n"
                  "2020\r\n"
                  "項目名,品ｺｰﾄﾞ,品名,見積数量,原価数量,単位,単価,金額,原価,原価金額,粗利益,利益率,工数,"
                  "ﾏｽﾀ単価,ﾏｽﾀ原価,品番,外部ｺｰﾄﾞ1,外部ｺｰﾄﾞ2,定価,定価金額\r\n"
                  ",68,26,27,45,28,29,30,46,47,48,49,50,51,52,25,177,301,325,326\r\n"));

    // A second export from the same dialog: the workbook, under a name that had an extension.
    d.setKind(3);
    // An extension the user typed is kept: the workbook is written as 集計.data, with no .xlsx
    // added.
    main_.chosen = file("集計.data");
    d.BtnOk->click();
    EXPECT_EQ(main_.request->filterIndex, 4);
    EXPECT_EQ(main_.request->defaultExtension, "xlsx");
    EXPECT_TRUE(std::filesystem::exists(file("集計.data")));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(readBytes(settingsPath()).starts_with("3,1\r\n"));
}

TEST_F(TFrmExp3Test, EmptiedCoverListIsNotStored) {
    {
        TFrmExp3 d(*host_, SmallSummary());
        d.setKind(1);
        // The loop tests the list and not `rowCount()`, because an emptied list still shows one
        // blank row and the count would not reach 0. The dialog opens on the cover page, so the
        // delete handler acts on this list.
        while (!d.headerList().list().empty()) {
            d.ExpGrd2->setCurrentIndex(d.headerList().index(0, ChosenListModel::CaptionColumn));
            d.BtnDelClick();
        }
        main_.chosen = file("集計");
        d.BtnOkClick();
        EXPECT_TRUE(std::filesystem::exists(file("集計.csv")));
        // The cover block is left out altogether and the line block follows the first line
        // directly. With nothing stored for the cover, the next dialog falls back to its full
        // default of 34 fields.
        EXPECT_TRUE(readBytes(settingsPath()).starts_with("1,1\r\n2020\r\n"));
    }
    TFrmExp3 again(*host_, SmallSummary());
    EXPECT_EQ(again.Kind(), 1);
    EXPECT_EQ(again.headerList().rowCount(), 34);
}

TEST_F(TFrmExp3Test, CancelledSaveDialogStoresNothing) {
    TFrmExp3 d(*host_, SmallSummary());
    main_.chosen.reset();
    d.BtnOkClick();
    EXPECT_TRUE(main_.request);
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));
}

TEST_F(TFrmExp3Test, MissingHeaderRowIsToldAndTheSettingsAreStillStored) {
    // A data module whose work folder holds no header of the window's estimate.
    std::filesystem::create_directories(root_ / "other");
    // The work tables exist but hold no rows, so the export finds no header for the window's
    // estimate.
    core::CreateWorkTables(*db::Database::open(db::Location::folderAt(root_ / "other")));
    other_ = dataModule(root_ / "other");
    core::FrmDbm = other_.get();
    TFrmExp3 d(*host_, SmallSummary());
    d.setKind(2);
    main_.chosen = file("集計");
    d.BtnOkClick();
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0], "ファイルの出力に失敗しました。");
    EXPECT_FALSE(std::filesystem::exists(file("集計.htm")));
    // The settings follow the data module's work folder, not the folder of the window's session.
    EXPECT_TRUE(std::filesystem::exists(root_ / "other" / "ExpZai50.dat"));
}

TEST_F(TFrmExp3Test, CommandActsOnlyOnTheMaterialPage) {
    QAction* command = w_->action("MnExp3");
    // Only the page matters here, not what entering it computes (the summary's conditions dialog).
    const QSignalBlocker quiet(w_->PgcMis);
    w_->PgcMis->setCurrentWidget(w_->Tbs2);
    // `file1Click` brings the menu commands up to date with the current page, so it is called
    // again after each page change.
    w_->file1Click();
    EXPECT_FALSE(command->isEnabled());
    // Calls the handler directly, past the disabled command: the handler has to refuse the wrong
    // page by itself.
    w_->MnExp3Click();
    EXPECT_EQ(main_.materialExportsShown, 0);

    w_->PgcMis->setCurrentWidget(w_->Tbs4);
    w_->file1Click();
    EXPECT_TRUE(command->isEnabled());
    command->trigger();
    EXPECT_TRUE(w_->BtnTxt1->isEnabled());
    w_->BtnTxt1->click();
    // One call from the menu command and one from the page's button.
    EXPECT_EQ(main_.materialExportsShown, 2);
}

}  // namespace
