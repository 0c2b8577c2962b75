/*
 * Exercises the estimate's text export, the purchase order export, the Excel export and the mail
 * flows from the dialogs down to the files and mails they produce. `ExportMain` takes the main
 * window's place: it answers the save dialog, records outgoing mails and, when a flag is set, runs
 * the real export dialogs. `TFrmExpTest` opens an estimate window over a work folder, and
 * `MailFlowTest` adds scripted dialog answers and a private temporary folder. Modal dialogs reach
 * the tests through the window's `execDialog` hook, so a flow runs to its end inside one call. The
 * settings files in the work folder carry choices from one dialog to the next, which several tests
 * rely on.
 */
#include "export/tfrmexp.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "estimate/coveredit.h"
#include "estimate/coverpage.h"
#include "estimate/materialsummary.h"
#include "estimate/tfrmmis.h"
#include "export/excelexporthost.h"
#include "export/fieldlistmodels.h"
#include "export/mailflows.h"
#include "export/tfrmexp2.h"
#include "export/tfrselmail.h"
#include "platform/mail/mail.h"
#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/tablemodel.h"
#include "shell/misexporthost.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"
#include "tests/support/estimaterows.h"
#include "tests/support/fakemismain.h"
#include "tests/support/progressstop.h"
#include "tests/support/xlsxdump.h"

#if defined(__SANITIZE_ADDRESS__)
// Qt's fontconfig font engine keeps the fallback-font patterns it matched for Japanese text and
// never frees them; the leak checker is told to ignore allocations made inside fontconfig only.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

using exports::ChosenListModel;
using exports::TFrmExp;

// Main window double for the export and mail flows. `chosen`, inherited, is the answer of the save
// dialog, and empty means Cancel. By default the two Show functions just record the call; the run
// flags make them open the real dialog.
class ExportMain : public testsupport::FakeMisMain {
public:
    ExportMain() : FakeMisMain({}, QSize(1000, 700)) {}
    std::optional<std::string> chooseSaveAsName(const estimate::SaveAsRequest& r) override {
        request = r;
        return chosen;
    }
    // The count goes up whether or not a dialog is run. The dialog is declared after the host it
    // uses, so it is destroyed first, and both live until `runDialog` returns from the test's
    // `execDialog` hook.
    void ShowTextExport(estimate::EstimateWindow& w) override {
        ++exportsShown;
        if (runTextDialog) {
            shell::MisExportHost host(w);
            TFrmExp dialog(host);
            dialog.LoadSaveSettings(true);
            w.runDialog(dialog);
        }
    }
    void ShowExcelExport(estimate::EstimateWindow& w) override {
        // Taken at the moment of the call: it shows that the window had left edit mode in both the
        // header and the line table before the export began, which a check made afterwards could
        // not prove.
        excelHeaderPosted.push_back(w.document().TblKen.state() == db::TableState::Browse &&
                                    w.document().TblMei.state() == db::TableState::Browse);
        if (runExcelDialog) {
            shell::MisExportHost host(w);
            exports::ShowExcelExportDialog(host, core::FrmDbm);
        }
    }
    bool mailProgramPresent() const override { return mailPresent; }
    void SendMapiMail(const std::vector<std::string>& lines, const std::string& subject, std::int16_t mode,
                      const std::string& attachment) override {
        mails.push_back({"mapi", lines, subject, mode, attachment});
    }
    // This route has neither a mode nor an attachment, so they are recorded as 0 and empty. Tests
    // tell a mail without its file by the empty attachment.
    std::int16_t SendMailto(const std::vector<std::string>& lines, const std::string& subject) override {
        mails.push_back({"mailto", lines, subject, 0, ""});
        return 0;
    }
    // One mail as handed over. `route` is "mapi" or "mailto", after the function that received it.
    struct Mail {
        std::string route;
        std::vector<std::string> lines;
        std::string subject;
        int mode = 0;
        std::string attachment;
    };
    std::optional<estimate::SaveAsRequest> request;
    int exportsShown = 0;
    std::vector<bool> excelHeaderPosted;  // per ShowExcelExport: the window's tables posted
    bool runExcelDialog = false;
    bool runTextDialog = false;
    bool mailPresent = true;
    std::vector<Mail> mails;
};

// The three-level estimate open in its window, with a data module over the same folders.
class TFrmExpTest : public estimate_test::WorkFolderTest {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_export_ui"); }
    // Message boxes are answered from the start so none can block the run, and the global data
    // module is in place before the window is created. `asked_` is emptied at the very end, so
    // messages from the setup do not count in a test.
    void SetUp() override {
        WorkFolderTest::SetUp();
        boxAnswers_.emplace([this](const ui::Message& box) {
            asked_.push_back(box.text);
            return ui::Answer::Ok;
        });
        core::CreateMissingTables(*session_->database("ZOLTTBL6"), core::masterTableDefs());
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        core::FrmDbm = dbm_.get();
        drv_.open();
        main_.frame.show();
        w_ = estimate::TFrmMis::Create(main_, *session_, {tis_, tnt_, sya_, grp_, bco_, jme_, drv_});
        host_ = std::make_unique<shell::MisExportHost>(*w_);
        addThreeLevelEstimate(w_->key());
        w_->show();
        w_->ShowDocument("見積");
        // The grid gets exactly four columns because the dialog takes its default line fields from
        // them. Tests that expect fGyoNo, fHinCD, fMei and fKin, or three commas in a CSV row,
        // depend on this list.
        std::vector<ui::GridColumn> columns;
        for (const char* field : {"fGyoNo", "fHinCD", "fMei", "fKin"}) {
            ui::GridColumn c;
            c.FieldName = field;
            columns.push_back(c);
        }
        w_->DBGrd1->setColumns(columns);
        asked_.clear();
    }
    // The host goes before the window it was built on. The posted deletions are then delivered
    // while tables and data module still exist, and the global pointer is cleared before its
    // module is released.
    void TearDown() override {
        host_.reset();
        main_.area->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::FrmDbm = nullptr;
        boxAnswers_.reset();
        dbm_.reset();
        WorkFolderTest::TearDown();
    }

    std::string settingsPath() const { return (root_ / "work" / "ExpMei50.dat").string(); }
    // Reads the chosen fields from the list and not from the model, so the blank row displayed for
    // an empty list does not appear as an id.
    static std::vector<std::string> ids(const ChosenListModel& m) {
        std::vector<std::string> out;
        for (const auto& f : m.list().rows()) {
            out.push_back(f.id);
        }
        return out;
    }
    // Reads the order column as displayed, which for an empty list still gives one number, "1".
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
    ExportMain main_;
    // Not owned here. The window is destroyed in TearDown when the sub windows are closed, so the
    // pointer is valid just between SetUp and TearDown.
    estimate::TFrmMis* w_ = nullptr;
    std::unique_ptr<shell::MisExportHost> host_;
    std::vector<std::string> asked_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(TFrmExpTest, OpensWithTheCataloguesAndTheDefaultLists) {
    TFrmExp d(*host_);
    EXPECT_EQ(d.windowTitle(), "見積書ﾃｷｽﾄ出力設定");
    EXPECT_EQ(d.FSettingsPath, settingsPath());
    EXPECT_EQ(d.headerCatalogue().rowCount(), 39);
    EXPECT_EQ(d.lineCatalogue().rowCount(), 56);
    // The header list starts with its whole catalogue, while the line list starts with the fields
    // of the window's grid columns.
    EXPECT_EQ(d.headerList().rowCount(), 39);
    EXPECT_EQ(ids(d.lineList()), (std::vector<std::string>{"fGyoNo", "fHinCD", "fMei", "fKin"}));
    EXPECT_EQ(d.Kind(), 0);
    EXPECT_TRUE(d.CbHyousi->isChecked());
    EXPECT_TRUE(d.rKindItems[3]->isEnabled());
    EXPECT_EQ(d.rKindItems[3]->text(), "ｴｸｾﾙﾌｧｲﾙ .xlsx");
    // Opening the dialog alone must not create a settings file.
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));
}

TEST_F(TFrmExpTest, AddDeleteAndDragOnTheActivePage) {
    TFrmExp d(*host_);
    // The add and delete handlers work on the page in front, so the line page is selected first.
    d.PgCtrl1->setCurrentWidget(d.TabSheet2);
    ChosenListModel& lines = d.lineList();
    // Deleting every row leaves one blank row numbered 1 and disables 項目削除.
    for (int i = 0; i < 4; ++i) {
        // The row has to be made current again before each delete. Four rounds match the four
        // default fields, and the button is still enabled before the last of them.
        d.ExpGrd1->setCurrentIndex(lines.index(0, ChosenListModel::CaptionColumn));
        EXPECT_TRUE(d.BtnDel->isEnabled());
        d.BtnDelClick();
    }
    EXPECT_EQ(lines.rowCount(), 1);
    EXPECT_TRUE(lines.list().empty());
    EXPECT_EQ(numbers(lines), std::vector<QString>{"1"});
    EXPECT_FALSE(d.BtnDel->isEnabled());
    // Adding fills row 1; the same field again adds nothing.
    d.InGrd1->setCurrentIndex(d.lineCatalogue().index(6, 0));  // 名称
    d.BtnAddClick();
    d.BtnAddClick();
    EXPECT_EQ(ids(lines), std::vector<std::string>{"fMei"});
    EXPECT_TRUE(d.BtnDel->isEnabled());
    d.InGrd1->setCurrentIndex(d.lineCatalogue().index(17, 0));  // 金額
    d.BtnAddClick();
    d.InGrd1->setCurrentIndex(d.lineCatalogue().index(0, 0));  // 工事項目No
    d.BtnAddClick();
    // A row dragged from the end to the top: the rows follow and are numbered from 1.
    std::unique_ptr<QMimeData> drag(lines.mimeData({lines.index(2, ChosenListModel::CaptionColumn)}));
    EXPECT_TRUE(lines.dropMimeData(drag.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(ids(lines), (std::vector<std::string>{"fKouNo", "fMei", "fKin"}));
    EXPECT_EQ(numbers(lines), (std::vector<QString>{"1", "2", "3"}));
    // The order column never holds the cursor.
    d.ExpGrd1->setCurrentIndex(lines.index(1, ChosenListModel::OrderColumn));
    EXPECT_EQ(d.ExpGrd1->currentIndex().column(), ChosenListModel::CaptionColumn);
    // The header page's lists are untouched.
    EXPECT_EQ(d.headerList().rowCount(), 39);
}

TEST_F(TFrmExpTest, ExportsWritesTheFileAndKeepsTheChoices) {
    TFrmExp d(*host_);
    d.setKind(2);
    d.CbHyousi->setChecked(false);
    // The name has no extension; kind 2 adds .htm, and the file is looked for under that name
    // below.
    main_.chosen = (root_ / "files" / "見積").string();
    d.BtnOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_TRUE(main_.request);
    EXPECT_EQ(main_.request->filterIndex, 3);
    // The dialog completes a bare name before it asks whether to replace the file.
    EXPECT_EQ(main_.request->defaultExtension, "htm");
    // The estimate's own name is proposed, never the name chosen for another export.
    EXPECT_EQ(main_.request->fileName, w_->Caption + ".htm");
    EXPECT_TRUE(main_.request->exportFile);
    const std::string page = text::fromSjis(readBytes(file("見積.htm")));
    // With the cover switched off the first table opens and closes without a row, yet the title
    // still carries the name of the work.
    EXPECT_TRUE(page.starts_with(
        "<html><head><meta charset=\"Shift_JIS\"><title>本社改修工事</title></head><body>\r\n<table "
        "border=\"1\" width=\"100%\">\r\n"
        "</table><br>\r\n"))
        << page;
    EXPECT_NE(page.find("1 建築工事<br>"), std::string::npos);
    EXPECT_TRUE(asked_.empty());

    // The next opening finds the choices again.
    TFrmExp again(*host_);
    EXPECT_EQ(again.Kind(), 2);
    EXPECT_FALSE(again.CbHyousi->isChecked());
    EXPECT_FALSE(again.CbHyousi->isChecked());
    EXPECT_EQ(ids(again.lineList()), ids(d.lineList()));
}

TEST_F(TFrmExpTest, WorkbookKindWritesAnXlsxWorkbook) {
    TFrmExp d(*host_);
    d.setKind(3);
    main_.chosen = (root_ / "files" / "見積").string();
    d.BtnOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_TRUE(main_.request);
    // One more than the kind, since filter indexes count from 1.
    EXPECT_EQ(main_.request->filterIndex, 4);
    EXPECT_EQ(main_.request->defaultExtension, "xlsx");
    EXPECT_NE(main_.request->filter.find("ｴｸｾﾙﾌｧｲﾙ (*.xlsx)|*.xlsx"), std::string::npos);
    EXPECT_TRUE(readBytes(file("見積.xlsx")).starts_with("PK")) << "a zip container";
    EXPECT_TRUE(asked_.empty());
}

TEST_F(TFrmExpTest, CancelledSaveDialogWritesNothing) {
    TFrmExp d(*host_);
    main_.chosen.reset();
    // False tells the caller that nothing was exported. A cancelled save dialog must not store the
    // choices either, hence the check on the settings file.
    EXPECT_FALSE(d.ExportToFile());
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));
}

TEST_F(TFrmExpTest, SavedWorkbookKindOpensAsTheWorkbook) {
    // Just the first line, without any field lists: the kind is still taken from it.
    writeBytes(settingsPath(), "3,1\r\n");
    TFrmExp d(*host_);
    EXPECT_EQ(d.Kind(), 3);
}

// A damaged file is named in a message and left alone; the dialog opens with its own lists.
TEST_F(TFrmExpTest, UnreadableSettingsFileIsIgnoredWithAMessage) {
    // "1x" stands where a number is expected, so the whole file is refused. The list it names has
    // a single field, fKMei; finding all 39 rows below shows that not even that part was taken
    // over.
    writeBytes(settingsPath(), text::toSjis("0,1\r\n1x\r\n項目名,工事名\r\n,fKMei\r\n"));
    TFrmExp d(*host_);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_NE(asked_[0].find(settingsPath()), std::string::npos);
    EXPECT_EQ(d.headerList().rowCount(), 39);
    // Compared byte for byte, so the user's file is not replaced by defaults when the dialog
    // opens.
    EXPECT_EQ(readBytes(settingsPath()), text::toSjis("0,1\r\n1x\r\n項目名,工事名\r\n,fKMei\r\n"));
}

TEST_F(TFrmExpTest, MailModeOffersTheTextKindsAndNeverWrites) {
    // Kind 2 is the web page, which mail mode does not offer, so the stored choice has to be
    // turned into one that it does.
    writeBytes(settingsPath(), "2,0\r\n");
    TFrmExp d(*host_);
    d.UseMailMode();
    EXPECT_EQ(d.windowTitle(), "ﾒｰﾙ送信設定");
    EXPECT_EQ(d.Kind(), 1);  // the web page is not offered: shown as CSV
    EXPECT_FALSE(d.BtnOk->isVisibleTo(&d));
    EXPECT_TRUE(d.BtnMail->isDefault());
    EXPECT_FALSE(d.rKindItems[2]->isVisibleTo(&d));
    EXPECT_FALSE(d.rKindItems[3]->isVisibleTo(&d));
    // The same replacement applies to a kind set from code: the workbook becomes CSV, 1.
    d.setKind(3);
    EXPECT_EQ(d.Kind(), 1);
    // The kind is made to differ from the stored 2, so a write by the next call would show up in
    // the file.
    d.setKind(0);
    d.LoadSaveSettings(false);
    EXPECT_EQ(readBytes(settingsPath()), "2,0\r\n");
}

TEST_F(TFrmExpTest, ExportCommandChecksTheTotalsFirst) {
    w_->MnExpClick();
    EXPECT_EQ(main_.exportsShown, 1);
    {
        db::Table ken(*session_, "ZOLTINI6", "M8KENMEI.DB");
        ken.open();
        ASSERT_TRUE(ken.locate("fMisNo", db::Value(w_->key())));
        ken.edit();
        ken.field("fKin").setFloat(1.0);
        ken.post();
    }
    w_->MnExpClick();
    // Still 1: the command stopped at its message and did not ask for the dialog a second time.
    EXPECT_EQ(main_.exportsShown, 1);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_NE(asked_[0].find("総合計と明細の合計が違います"), std::string::npos) << asked_[0];
}

TEST_F(TFrmExpTest, ExcelMenuPostsTheEditsAndWritesTheWindowsEstimate) {
    // The header is left in edit mode on purpose; the menu command itself has to post it.
    w_->TblKen.edit();
    w_->TblKen.field("fTei1").setString("大阪建設");
    w_->TblKen.field("fKeisyo").setString("様");
    w_->action("N16")->trigger();
    ASSERT_EQ(main_.excelHeaderPosted, std::vector<bool>{true});
    {
        db::Table ken(*session_, "ZOLTINI6", "M8KENMEI.DB");
        ken.open();
        ASSERT_TRUE(ken.locate("fMisNo", db::Value(w_->key())));
        EXPECT_EQ(ken.field("fTei1").asString(), "大阪建設");
    }

    // The dialog on the window: layout "Ａ4縦備考つき", OK, the main window's save dialog.
    main_.runExcelDialog = true;
    main_.chosen = (root_ / "見積").string();
    // The submission date is typed into the cover page's four separate fields; the workbook joins
    // them into one text in I2.
    w_->Tbs1->EditTeiNengou->setText("令和");
    w_->Tbs1->EditTeiYY->setText("7");
    w_->Tbs1->EditTeiMM->setText("5");
    w_->Tbs1->EditTeiDD->setText("20");
    std::vector<std::string> shown;
    // Takes the place of showing the dialog modally. A dialog of another type is rejected at once,
    // so an unexpected one ends the flow instead of blocking it, and its name still appears in
    // `shown`.
    w_->execDialog = [&shown](QDialog& d) {
        shown.push_back(d.objectName().toStdString());
        auto* dialog = dynamic_cast<exports::TFrExpExl*>(&d);
        if (dialog == nullptr) {
            return static_cast<int>(QDialog::Rejected);
        }
        dialog->CbPaper->setCurrentIndex(2);
        dialog->BtOk->click();
        return dialog->result();
    };
    w_->action("N16")->trigger();
    EXPECT_EQ(shown, std::vector<std::string>{"FrExpExl"});
    ASSERT_TRUE(main_.request.has_value());
    EXPECT_EQ(main_.request->filter, "ｴｸｾﾙﾌｧｲﾙ (*.xlsx)|*.xlsx");
    EXPECT_EQ(main_.request->fileName, w_->Caption + ".xlsx");
    EXPECT_TRUE(std::filesystem::exists(root_ / "work" / "M7expexl.dat"));
    const QJsonObject s = testsupport::XlsxSheet(testsupport::DumpXlsx(root_ / "見積.xlsx"), 0);
    const auto cell = [&s](const char* ref) {
        return testsupport::Str(testsupport::XlsxCell(s, ref).value("value"));
    };
    EXPECT_EQ(cell("I2"), "令和7年5月20日");
    // Customer and honorific come from two fields and are joined with a space.
    EXPECT_EQ(cell("B5"), "大阪建設 様");
    EXPECT_EQ(cell("I4"), "M-001");
    EXPECT_EQ(testsupport::XlsxCell(s, "C9").value("value").toDouble(), 45000);
    EXPECT_EQ(cell("B22"), "建築工事");
}

// The workbook export runs under a progress box that counts the lines; 中止 clicked while they go in
// keeps the workbook the user had whole, says so and leaves the dialog for another try.
TEST_F(TFrmExpTest, ExcelExportStoppedOnItsProgressBoxKeepsTheOldWorkbook) {
    const std::filesystem::path target = root_ / "見積.xlsx";
    const std::string old = "PK an older workbook the user keeps";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the export looks at it.
    std::ofstream(target, std::ios::binary) << old;
    main_.runExcelDialog = true;
    main_.chosen = (root_ / "見積").string();
    std::vector<QString> counts;
    std::optional<int> result;
    // The dialog does not outlive the command, so its result and the progress texts are copied
    // into locals that the checks below can still read.
    w_->execDialog = [&](QDialog& d) {
        auto* dialog = dynamic_cast<exports::TFrExpExl*>(&d);
        if (dialog == nullptr) {
            return static_cast<int>(QDialog::Rejected);
        }
        dialog->CbPaper->setCurrentIndex(2);
        // The export runs inside the click and returns after the stop. The helper gets the click
        // as a function because it has to deal with the progress box while that call is still
        // running.
        counts =
            testsupport::StopOnProgressBox([dialog] { QTest::mouseClick(dialog->BtOk, Qt::LeftButton); });
        result = dialog->result();
        return dialog->result();
    };
    w_->action("N16")->trigger();

    ASSERT_EQ(counts.size(), 1u) << "one box, stopped once";
    EXPECT_TRUE(counts[0].startsWith(QStringLiteral("エクセルファイルを作成しています 1 / ")) &&
                counts[0].endsWith(QStringLiteral(" 行")))
        << counts[0].toStdString();
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
    // Looks for .xlsx anywhere in the name, so a partial file with something added after the
    // extension is found as well.
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
        if (entry.path().filename().string().find(".xlsx") != std::string::npos) {
            EXPECT_EQ(entry.path(), target) << "a part written is left beside the workbook";
        }
    }
    ASSERT_FALSE(asked_.empty());
    // The message gives the full name with its extension, although the chosen name had none.
    EXPECT_EQ(asked_.back(),
              "\r\nエクセルファイルの作成を中止しました。\r\n" + target.string() + " は元のままです。");
    EXPECT_NE(result, std::optional<int>(QDialog::Accepted)) << "the dialog closed after the stop";
}

// The text export from the window's menu runs under a progress box that counts the lines; 中止
// clicked while they are read keeps the file the user had, says so and leaves the dialog open.
TEST_F(TFrmExpTest, CsvExportStoppedOnItsProgressBoxKeepsTheOldFile) {
    const std::filesystem::path target = root_ / "見積.csv";
    std::ofstream(target, std::ios::binary) << "old,export\r\n";
    main_.runTextDialog = true;
    main_.chosen = (root_ / "見積").string();
    std::vector<QString> counts;
    std::optional<int> result;
    w_->execDialog = [&](QDialog& d) {
        auto* dialog = dynamic_cast<TFrmExp*>(&d);
        if (dialog == nullptr) {
            return static_cast<int>(QDialog::Rejected);
        }
        // Picks CSV by clicking the radio button, as a user would, so the choice passes through
        // the button's own handling.
        QTest::mouseClick(dialog->rKindItems[1], Qt::LeftButton);
        counts =
            testsupport::StopOnProgressBox([dialog] { QTest::mouseClick(dialog->BtnOk, Qt::LeftButton); });
        result = dialog->result();
        return dialog->result();
    };
    w_->MnExpClick();

    ASSERT_EQ(counts.size(), 1u) << "one box, stopped once";
    EXPECT_TRUE(counts[0].startsWith(QStringLiteral("CSVﾌｧｲﾙを作成しています 1 / ")) &&
                counts[0].endsWith(QStringLiteral(" 行")))
        << counts[0].toStdString();
    // The old content is unchanged, so the export must not open the target for writing until all
    // lines are ready.
    EXPECT_EQ(readBytes(target.string()), "old,export\r\n");
    // A partial file would lie beside the target, so the folder is searched for any other name
    // containing .csv.
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
        if (entry.path().filename().string().find(".csv") != std::string::npos) {
            EXPECT_EQ(entry.path(), target) << "a part written is left beside the file";
        }
    }
    ASSERT_FALSE(asked_.empty());
    EXPECT_EQ(asked_.back(), "\r\nCSVﾌｧｲﾙの作成を中止しました。\r\n" + target.string() + " は元のままです。");
    EXPECT_NE(result, std::optional<int>(QDialog::Accepted)) << "the dialog closed after the stop";
}

// The mail flows with the mail program replaced and the dialogs answered by script: what a dialog
// does when shown is looked up by its object name; the names shown are recorded.
class MailFlowTest : public TFrmExpTest {
protected:
    // TMPDIR is pointed at an empty folder of the test's own, so that whatever a flow leaves there
    // can be counted. The old value is kept as an optional because an unset variable and an empty
    // one have to be restored differently.
    void SetUp() override {
        TFrmExpTest::SetUp();
        tmp_ = root_ / "tmp";
        std::filesystem::create_directories(tmp_);
        const char* old = std::getenv("TMPDIR");
        oldTmp_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        setenv("TMPDIR", tmp_.c_str(), 1);
        w_->execDialog = [this](QDialog& d) {
            const std::string name = d.objectName().toStdString();
            shown_.push_back(name);
            // A dialog without a scripted answer is rejected, which stands for the user cancelling
            // it. The answer runs on the entry in the map and not on a copy, so state held in its
            // lambda lasts from one showing to the next.
            const auto it = answers_.find(name);
            if (it == answers_.end()) {
                return static_cast<int>(QDialog::Rejected);
            }
            it->second(d);
            return d.result();
        };
        std::filesystem::create_directories(root_ / "files");
    }
    // The environment belongs to the whole process, so it is put back before the next test can
    // read it.
    void TearDown() override {
        if (oldTmp_) {
            setenv("TMPDIR", oldTmp_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        TFrmExpTest::TearDown();
    }

    // The method dialog answers `method` and presses OK (once; shown again it cancels).
    void answerMethod(int method) {
        answers_["FrSelMail"] = [method, pressed = false](QDialog& d) mutable {
            if (pressed) {
                d.reject();
                return;
            }
            pressed = true;
            auto& m = dynamic_cast<exports::TFrSelMail&>(d);
            m.setMethod(method);
            // For the estimate file sent as an attachment this click opens the confirmation, so
            // `execDialog` is entered again while this answer is still running.
            m.Button1Click();
            if (m.result() != QDialog::Accepted) {
                m.reject();  // the confirmation was cancelled: the user cancels this one too
            }
        };
    }
    // If OK does not close the confirmation, for instance because Save As was cancelled, the
    // answer cancels it. It holds no state, so one call serves several rounds.
    void pressConfirmation() {
        answers_["FrDummy"] = [](QDialog& d) {
            auto& c = dynamic_cast<exports::TFrDummy&>(d);
            c.Button1Click();
            if (c.result() != QDialog::Accepted) {
                c.reject();
            }
        };
    }
    // Counts whatever lies in the private temporary folder; 0 means that the flow removed its own
    // files.
    int tempFiles() const {
        return static_cast<int>(std::distance(std::filesystem::directory_iterator(tmp_), {}));
    }
    // Sets the number that the mails carry as their subject. It is posted so that the flows read
    // it from the record.
    void setEstimateNumber(const char* number) {
        w_->TblKen.edit();
        w_->TblKen.field("fMisNo2").setString(number);
        w_->TblKen.post();
    }

    // One item row, a subtotal and a total, with row 0 left blank. Column 19 of the item holds its
    // category number, which the 品種名 field needs; the test with a throwing writer replaces it with
    // "X".
    static printing::MaterialGrid orderGrid() {
        printing::MaterialGrid grid;
        grid.Rows.resize(4);
        grid.Rows[1][0] = "1001";
        grid.Rows[1][1] = "杉板";
        grid.Rows[1][2] = "1,200";
        grid.Rows[1][19] = "101";
        grid.Rows[2][1] = "小計";
        grid.Rows[2][6] = "5,000";
        grid.Rows[3][1] = "合計";
        grid.Rows[3][6] = "5,000";
        return grid;
    }
    std::string orderSettingsPath() const { return (root_ / "work" / "ExpHat30.dat").string(); }

    std::filesystem::path tmp_;
    // Empty when TMPDIR was not set before the test.
    std::optional<std::string> oldTmp_;
    // Keyed by the dialog's object name; looked up again each time a dialog is run.
    std::map<std::string, std::function<void(QDialog&)>> answers_;
    std::vector<std::string> shown_;
};

// Three starting points, two methods and mail program present or not make the twelve cases. Each
// runs a whole flow and checks the route, the content, the settings file, the warning and the
// temporary folder.
TEST_F(MailFlowTest, EveryStartMethodAndMailProgram) {
    const std::string saved = file("見積.mi6");
    enum Start { Send, Export, Order };
    // Method 0 puts the text into the mail and method 1 attaches a file. Purchase orders take the
    // mapi route in all four of their rows. The other two use mailto for text, and mapi for a file
    // when a mail program is present. Without one, they fall back to mailto with neither text nor
    // file, and the user is told which file was not attached.
    const struct {
        Start start;
        int method;
        bool present;
        const char* route;
        bool withBody;  // the mail carries lines
        bool attached;  // the mail carries a file
        bool settingsWritten;
        bool warned;  // the file that could not be attached is named first
    } cases[] = {
        {Send, 0, true, "mailto", true, false, false, false},
        {Send, 0, false, "mailto", true, false, false, false},
        {Send, 1, true, "mapi", false, true, false, false},
        {Send, 1, false, "mailto", false, false, false, true},
        {Export, 0, true, "mailto", true, false, true, false},
        {Export, 0, false, "mailto", true, false, true, false},
        {Export, 1, true, "mapi", false, true, true, false},
        {Export, 1, false, "mailto", false, false, true, true},
        {Order, 0, true, "mapi", true, false, true, false},
        {Order, 0, false, "mapi", true, false, true, false},
        {Order, 1, true, "mapi", false, true, true, false},
        {Order, 1, false, "mapi", false, true, true, false},
    };
    // The characters &, # and % have a meaning of their own in a link, so the subject shows
    // whether they arrive unchanged.
    setEstimateNumber("A&B#1%");
    for (const auto& c : cases) {
        // `c` is a reference into the array, so the pointer difference is the row index; with a
        // copy it would be meaningless.
        SCOPED_TRACE(std::to_string(&c - cases) + ": start " + std::to_string(c.start) + " method " +
                     std::to_string(c.method) + (c.present ? " present" : " absent"));
        main_.mails.clear();
        main_.mailPresent = c.present;
        asked_.clear();
        // Everything a previous case left is removed, answers and settings files included.
        // Otherwise `settingsWritten` could be met by an earlier row, and a used method answer
        // would cancel.
        answers_.clear();
        std::filesystem::remove(settingsPath());
        std::filesystem::remove(orderSettingsPath());
        answerMethod(c.method);
        pressConfirmation();
        std::string exported;
        std::string settings = settingsPath();
        if (c.start == Send) {
            main_.chosen = saved;
            // Reached with method 0, where the fields are chosen in the text export dialog. That
            // dialog is in mail mode here, which is why the Send rows expect no settings file.
            answers_["FrmExp"] = [](QDialog& d) { dynamic_cast<TFrmExp&>(d).BtnMailClick(); };
            exports::SendEstimateByMail(*host_);
        } else if (c.start == Export) {
            exported = file("出力.csv");
            main_.chosen = exported;
            TFrmExp d(*host_);
            d.setKind(1);
            d.BtnMailClick();
            EXPECT_EQ(d.result(), QDialog::Accepted);
        } else {
            exported = file("発注.txt");
            main_.chosen = exported;
            settings = orderSettingsPath();
            exports::TFrmExp2 d(*host_, orderGrid());
            // The default fields are cleared, so the order consists of the one field added below
            // and its text can be compared exactly.
            d.headerList().setList(exports::ChosenFieldList());
            d.lineList().setList(exports::ChosenFieldList());
            d.PgCtrl1->setCurrentWidget(d.TabSheet2);
            d.InGrd1->setCurrentIndex(d.lineCatalogue().index(5, 0));  // 品名
            d.BtnAddClick();
            d.BtnMailClick();
            EXPECT_EQ(d.result(), QDialog::Accepted);
        }
        ASSERT_EQ(main_.mails.size(), 1u);
        const ExportMain::Mail& mail = main_.mails[0];
        EXPECT_EQ(mail.route, c.route);
        EXPECT_EQ(mail.subject, "A&B#1%");
        EXPECT_EQ(!mail.lines.empty(), c.withBody);
        EXPECT_EQ(!mail.attachment.empty(), c.attached);
        if (c.attached) {
            EXPECT_EQ(mail.mode, 1);
            // Sending the estimate attaches its own saved file; the other two starts attach what
            // they have just exported.
            EXPECT_EQ(mail.attachment, c.start == Send ? saved : exported);
            EXPECT_TRUE(std::filesystem::exists(mail.attachment));
        }
        if (c.start == Order && c.withBody) {
            // One line for one item: the subtotal and total rows of the grid do not become lines
            // of the order.
            EXPECT_EQ(mail.lines, std::vector<std::string>{"杉板"});
        }
        EXPECT_EQ(std::filesystem::exists(settings), c.settingsWritten);
        ASSERT_EQ(asked_.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_NE(asked_[0].find(c.start == Send ? saved : exported), std::string::npos) << asked_[0];
        }
        EXPECT_EQ(tempFiles(), 0);
    }
    // What the mailto: link makes of the subject.
    EXPECT_NE(mail::buildMailto("A&B#1%", {}).find("subject=A%26B%231%25"), std::string::npos);
}

TEST_F(MailFlowTest, SendBodyMailsTheExportOfTheChosenFields) {
    answerMethod(0);
    answers_["FrmExp"] = [](QDialog& d) {
        auto& e = dynamic_cast<TFrmExp&>(d);
        EXPECT_EQ(e.windowTitle(), "ﾒｰﾙ送信設定");
        e.setKind(0);
        e.BtnMailClick();
    };
    exports::SendEstimateByMail(*host_);
    // The confirmation does not appear when the text goes into the mail itself.
    EXPECT_EQ(shown_, (std::vector<std::string>{"FrSelMail", "FrmExp"}));
    ASSERT_EQ(main_.mails.size(), 1u);
    const std::vector<std::string>& lines = main_.mails[0].lines;
    // The name of the work must be a line of its own, not just part of one.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "本社改修工事"), lines.end());
    EXPECT_EQ(main_.mails[0].subject, "M-001");
}

TEST_F(MailFlowTest, CancelledConfirmationReturnsToTheMethodDialog) {
    answerMethod(1);
    // Replaces the usual answer, so OK in the method dialog leads to a confirmation that is
    // cancelled. The method answer then finds its dialog not accepted and cancels it too, which
    // ends the flow after two names.
    answers_["FrDummy"] = [](QDialog& d) { d.reject(); };
    exports::SendEstimateByMail(*host_);
    EXPECT_EQ(shown_, (std::vector<std::string>{"FrSelMail", "FrDummy"}));
    EXPECT_TRUE(main_.mails.empty());
    EXPECT_FALSE(main_.request);  // nothing saved
}

// A new estimate, even unchanged, has no file to attach: it goes through Save As, and a cancelled
// Save As keeps the confirmation open and sends nothing.
TEST_F(MailFlowTest, NewEstimateIsSavedFirstAndACancelledSaveSendsNothing) {
    // The empty field is the precondition: the estimate has no file yet. Clearing `FModified` next
    // rules out that Save As appears merely because of unsaved changes.
    ASSERT_EQ(w_->TblKen.field("fPass").asString(), "");
    w_->FModified = false;
    answerMethod(1);
    pressConfirmation();
    main_.chosen.reset();
    exports::SendEstimateByMail(*host_);
    EXPECT_TRUE(main_.request);
    EXPECT_TRUE(main_.mails.empty());

    main_.request.reset();
    main_.chosen = file("新規.mi6");
    // The first answer has been used and would cancel, so a new one is installed. The
    // confirmation's answer is still in place.
    answerMethod(1);
    exports::SendEstimateByMail(*host_);
    EXPECT_TRUE(main_.request);
    ASSERT_EQ(main_.mails.size(), 1u);
    EXPECT_EQ(main_.mails[0].attachment, file("新規.mi6"));
    EXPECT_TRUE(std::filesystem::exists(file("新規.mi6")));
}

// The workbook kind: an attachment is the workbook written first; a body is CSV text.
TEST_F(MailFlowTest, WorkbookKindAttachesTheWorkbookAndMailsCsvAsTheBody) {
    // No answer for the confirmation is installed, and an unanswered dialog is rejected. The mail
    // still goes out, so attaching from the export dialog does not pass through the confirmation.
    answerMethod(1);
    main_.chosen = file("出力");
    TFrmExp attach(*host_);
    attach.setKind(3);
    attach.BtnMailClick();
    ASSERT_EQ(main_.mails.size(), 1u);
    EXPECT_EQ(main_.mails[0].route, "mapi");
    EXPECT_EQ(main_.mails[0].attachment, file("出力.xlsx"));
    EXPECT_TRUE(readBytes(file("出力.xlsx")).starts_with("PK"));

    answerMethod(0);
    TFrmExp body(*host_);
    // The first dialog stored its kind when it exported, and the second starts from it. A workbook
    // cannot be the text of a mail, so this one has to turn to CSV by itself.
    ASSERT_EQ(body.Kind(), 3);  // kept from the export before
    body.BtnMailClick();
    ASSERT_EQ(main_.mails.size(), 2u);
    const std::vector<std::string>& lines = main_.mails[1].lines;
    EXPECT_EQ(main_.mails[1].route, "mailto");
    // The header values one per line, then the detail lines as CSV rows of the four line fields.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "M-001");
    // Four line fields make three commas.
    EXPECT_EQ(std::count(lines.back().begin(), lines.back().end(), ','), 3) << lines.back();
    EXPECT_EQ(tempFiles(), 0);
}

// 中止 on the progress box of the mail's text: nothing is sent, no temporary file is left and the
// dialog stays.
TEST_F(MailFlowTest, StopWhileTheMailsTextIsMadeSendsNothing) {
    answerMethod(0);
    std::vector<QString> counts;
    answers_["FrmExp"] = [&counts](QDialog& d) {
        auto& e = dynamic_cast<TFrmExp&>(d);
        e.setKind(1);
        counts = testsupport::StopOnProgressBox([&e] { QTest::mouseClick(e.BtnMail, Qt::LeftButton); });
        // Checked inside the answer while the dialog still exists; the mail button must not have
        // accepted it.
        EXPECT_NE(e.result(), QDialog::Accepted);
    };
    exports::SendEstimateByMail(*host_);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_TRUE(counts[0].startsWith(QStringLiteral("CSVﾌｧｲﾙを作成しています 1 / ")))
        << counts[0].toStdString();
    EXPECT_TRUE(main_.mails.empty());
    EXPECT_EQ(tempFiles(), 0);
    ASSERT_FALSE(asked_.empty());
    // The wording differs from that of a stopped file export: here the user is told that no mail
    // was sent.
    EXPECT_EQ(asked_.back(), "\r\nﾒｰﾙ本文の作成を中止しました。ﾒｰﾙは送信していません。");
}

TEST_F(MailFlowTest, ThrowingWriterLeavesNoTemporaryFileAndSendsNothing) {
    answerMethod(0);
    printing::MaterialGrid grid = orderGrid();
    // 品種名 is worked out from this number, so choosing that field below makes the writer throw
    // partway through the mail's text.
    grid.Rows[1][19] = "X";  // no category number
    exports::TFrmExp2 d(*host_, grid);
    d.PgCtrl1->setCurrentWidget(d.TabSheet2);
    d.InGrd1->setCurrentIndex(d.lineCatalogue().index(2, 0));  // 品種名
    d.BtnAddClick();
    // The exception leaves the handler, and the temporary file has to be removed on that way out
    // too.
    EXPECT_THROW(d.BtnMailClick(), exports::ExportError);
    EXPECT_TRUE(main_.mails.empty());
    EXPECT_EQ(tempFiles(), 0);
    EXPECT_NE(d.result(), QDialog::Accepted);
}

TEST_F(MailFlowTest, MethodDialogCancelledSendsNothing) {
    // No answers are installed, so each dialog is rejected as it comes up. The three starts
    // therefore show the method dialog once each and get no further.
    TFrmExp d(*host_);
    d.BtnMailClick();
    exports::TFrmExp2 order(*host_, orderGrid());
    order.BtnMailClick();
    exports::SendEstimateByMail(*host_);
    EXPECT_EQ(shown_, (std::vector<std::string>{"FrSelMail", "FrSelMail", "FrSelMail"}));
    EXPECT_TRUE(main_.mails.empty());
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));
}

TEST_F(TFrmExpTest, PurchaseOrderDialogKeepsItsOwnSettings) {
    const std::string path = (root_ / "work" / "ExpHat30.dat").string();
    {
        exports::TFrmExp2 d(*host_, {});
        EXPECT_EQ(d.windowTitle(), "発注書ﾃｷｽﾄ出力");
        EXPECT_EQ(d.FSettingsPath, path);
        EXPECT_EQ(d.lineCatalogue().rowCount(), 20);
        EXPECT_EQ(d.headerCatalogue().rowCount(), 37);
        // Whom the order goes to and its total at cost.
        EXPECT_EQ(ids(d.headerList()), (std::vector<std::string>{"142", "143", "44"}));
        // A fresh install starts with a useful order: code, name, item number, and quantity,
        // unit, price and amount at cost.
        EXPECT_EQ(ids(d.lineList()), (std::vector<std::string>{"68", "26", "25", "45", "28", "46", "47"}));
        EXPECT_FALSE(d.rKindItems[3]->isVisibleTo(&d));
        d.setKind(2);
        // No page is selected first: the dialog opens on the header page, so the field is added to
        // the header list, as its id "1" at the end of the reopened list confirms.
        d.InGrd2->setCurrentIndex(d.headerCatalogue().index(11, 0));  // 見積No.
        d.BtnAddClick();
        d.CbHyousi->setChecked(false);  // kept, but the header lines are written all the same
        main_.chosen = file("発注");
        std::filesystem::create_directories(root_ / "files");
        d.BtnOkClick();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        ASSERT_TRUE(main_.request);
        EXPECT_EQ(main_.request->filterIndex, 3);
        EXPECT_NE(text::fromSjis(readBytes(file("発注.htm"))).find("<tr><th>見積No.</th><td>M-001</td></tr>"),
                  std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    // The estimate's own export settings are a separate file and must not appear when an order is
    // exported.
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));
    // The added field comes back after the three defaults, so both the content and the order of
    // the list are kept.
    exports::TFrmExp2 again(*host_, {});
    EXPECT_EQ(again.Kind(), 2);
    EXPECT_EQ(ids(again.headerList()), (std::vector<std::string>{"142", "143", "44", "1"}));
    EXPECT_EQ(ids(again.lineList()), (std::vector<std::string>{"68", "26", "25", "45", "28", "46", "47"}));
}

// Each supplier's order is proposed under its own name, and the order as it comes, without saved
// settings, says whom it goes to and what it comes to at cost.
TEST_F(TFrmExpTest, PurchaseOrderNamesItsSupplierAndCarriesItsTotal) {
    // Supplier 3 gets a master record whose full name is longer than the one in the grid's text.
    // Supplier 7 gets none, so the two cases cover both sources of the name.
    db::Table hat(*session_, "ZOLTTBL6", "M6HAT.db");
    hat.open();
    hat.append();
    hat.field("fCD").setInteger(3);
    hat.field("fMei").setString("鈴木設備株式会社");
    hat.post();
    hat.close();
    printing::MaterialGrid grid;
    grid.Rows.resize(4);
    grid.Rows[1][estimate::kSumCode] = "1001";
    grid.Rows[1][estimate::kSumName] = "杉板";
    grid.Rows[1][estimate::kSumQty] = "10";
    grid.Rows[1][estimate::kSumCostQty] = "10";
    grid.Rows[1][estimate::kSumUnit] = "枚";
    grid.Rows[1][estimate::kSumCostPrice] = "1,250";
    grid.Rows[1][estimate::kSumCostAmount] = "12,500";
    grid.Rows[1][estimate::kSumItemNumber] = "S-1";
    grid.Rows[2][estimate::kSumName] = "小計";
    grid.Rows[2][estimate::kSumCostAmount] = "12,500";
    grid.Rows[3][estimate::kSumName] = "合計";
    // Selling total and cost total differ, 15,000 against 12,500, so an order that took the wrong
    // column would show it.
    grid.Rows[3][estimate::kSumAmount] = "15,000";
    grid.Rows[3][estimate::kSumCostAmount] = "12,500";
    std::filesystem::create_directories(root_ / "files");

    struct Case {
        const char* supplier;
        const char* name;
        const char* bytes;
    };
    // For code 3 the order carries the master record's full name, while the file name uses the
    // short one from the grid's text. For code 7 the order carries the text itself, and the slash
    // becomes an underscore in the file name because it would otherwise separate folders. The
    // bytes are code, name and cost total on lines of their own, then one CSV row without
    // thousands separators.
    for (const Case c : {Case{"3 鈴木設備", "鈴木設備",
                              "3\r\n鈴木設備株式会社\r\n12500\r\n1001,杉板,S-1,10,枚,1250,12500\r\n"},
                         Case{"7 山田/商店", "山田_商店",
                              "7\r\n山田/商店\r\n12500\r\n1001,杉板,S-1,10,枚,1250,12500\r\n"}}) {
        grid.SupplierText = c.supplier;
        main_.request.reset();
        main_.chosen = file(std::string("発注") + c.name);
        exports::TFrmExp2 d(*host_, grid);
        d.rKindItems[1]->click();  // CSV
        QTest::mouseClick(d.BtnOk, Qt::LeftButton);
        ASSERT_TRUE(main_.request) << c.supplier;
        EXPECT_EQ(main_.request->fileName, w_->Caption + " " + c.name + " 発注書.csv");
        // The whole file is compared, so a subtotal or total row written as an item would fail.
        EXPECT_EQ(text::fromSjis(readBytes(*main_.chosen + ".csv")), c.bytes);
    }
}

// With no field chosen the order would be blank lines: it says so and writes nothing, neither to
// a file nor to a mail.
TEST_F(MailFlowTest, PurchaseOrderWithoutFieldsSaysSoAndWritesNothing) {
    exports::TFrmExp2 d(*host_, orderGrid());
    // Both lists have to be emptied, since the defaults of either one would give the order some
    // content.
    d.headerList().setList(exports::ChosenFieldList());
    d.lineList().setList(exports::ChosenFieldList());
    main_.chosen = file("空");
    std::filesystem::create_directories(root_ / "files");
    d.BtnOkClick();
    // The refusal comes before the save dialog, so the user is not asked for a name that would go
    // unused.
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0], "\r\n出力する項目が選択されていません。");
    EXPECT_FALSE(main_.request) << "no file asked for";
    EXPECT_FALSE(std::filesystem::exists(file("空.txt")));
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.BtnMailClick();
    // The mail button gives a message of its own, the second one, and no mail is recorded.
    EXPECT_EQ(asked_.size(), 2u);
    EXPECT_TRUE(main_.mails.empty());
    // The writer refuses as well, whoever calls it.
    EXPECT_THROW(d.WriteTextFile(file("空.txt")), exports::ExportError);
    EXPECT_FALSE(std::filesystem::exists(file("空.txt")));
}

// 発注書ﾃｷｽﾄ出力 is offered on the material page once a supplier is chosen.
TEST_F(TFrmExpTest, PurchaseOrderCommandNeedsTheMaterialPageAndASupplier) {
    QAction* command = w_->action("MnExp2");
    std::vector<std::string> dialogs;
    // Records and rejects any dialog. The list must still be empty at the end, which shows that
    // switching the page and the supplier opened none.
    w_->execDialog = [&dialogs](QDialog& d) {
        dialogs.push_back(d.objectName().toStdString());
        return static_cast<int>(QDialog::Rejected);
    };
    w_->file1Click();
    EXPECT_FALSE(command->isEnabled());
    {
        // The page alone: its summary conditions dialog is not what this is about.
        const QSignalBlocker quiet(w_->PgcMis);
        w_->PgcMis->setCurrentWidget(w_->Tbs4);
    }
    w_->file1Click();
    EXPECT_FALSE(command->isEnabled());  // 指定無し
    // Makes sure the no-supplier entry comes first, so that the supplier added next is not the
    // box's first entry, which stands for no choice.
    if (w_->CbHat->count() == 0) {
        w_->CbHat->addItem(QStringLiteral("指定無し"));
    }
    w_->CbHat->addItem(QStringLiteral("3 山田商店"));
    w_->CbHat->setCurrentIndex(w_->CbHat->count() - 1);
    // The enabled state is refreshed here and not when the box changes in the test, so the menu
    // handler has to run again.
    w_->file1Click();
    EXPECT_TRUE(command->isEnabled());
    EXPECT_TRUE(dialogs.empty()) << ::testing::PrintToString(dialogs);
}

}  // namespace
