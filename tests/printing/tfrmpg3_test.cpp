// The master list print dialog, offscreen, over a fake printer catalog and fake list runs: the
// range rules, the list table, the opener's preparation, the clean-up after every run and the
// printer box.

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"
#include "printing/masterlistrun.h"
#include "printing/tfrmpg3.h"
#include "printing/tfrmpmsg.h"
#include "tests/printing/runfakes.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"

namespace {

namespace fs = std::filesystem;
using printing::MasterListRunRequest;
using printing::TFrmPg3;

// Drives the real widgets of the master list dialog while the printing itself is replaced by
// recording. The fixture builds a fresh database folder, a PDF printer, a host and this catalog,
// and open() hands them to the dialog with a RunList that notes each request. A click then ends in
// runs_ or messages_, and the printer and host_ show what the dialog left behind. The catalog
// gives the same answers whatever printer name is passed, and its papers are public so that a test
// can change them before the dialog reads them.
class FakeCatalog final : public print::PrinterCatalog {
public:
    std::vector<std::string> printerNames() const override { return {std::string(print::kPdfPrinterName)}; }
    std::string defaultPrinterName() const override { return std::string(print::kPdfPrinterName); }
    std::vector<print::PaperSize> paperSizes(std::string_view) const override { return papers; }
    int resolution(std::string_view) const override { return 600; }
    // The order matters: the tests address papers by combo box index, 0 for A4 and 1 for B4, so a
    // size a test appends gets index 2.
    std::vector<print::PaperSize> papers{{"A4", QPageSize::A4, 210, 297},
                                         {"B4 (JIS)", QPageSize::JisB4, 257, 364}};
};

// Plays the window that opens the dialog. PrtDlg1 lends out range by reference, so a reset made by
// the dialog after a run can be read straight from host_->range.
class FakeHost final : public printing::MasterListDialogHost {
public:
    explicit FakeHost(core::TFrmDbm& dbm) : dbm_(dbm) {}
    printing::PrintRangeSettings& PrtDlg1() override { return range; }
    bool PrinterSetup() override {
        ++setups;
        // Calling an empty std::function throws, and most tests set no callback, hence the check.
        if (onSetup) {
            onSetup();
        }
        return confirmSetup;
    }
    core::TFrmDbm& Dbm() override { return dbm_; }

    printing::PrintRangeSettings range;
    bool confirmSetup = true;
    int setups = 0;
    std::function<void()> onSetup;

private:
    core::TFrmDbm& dbm_;
};

class MasterListDialog : public ::testing::Test {
protected:
    // Qt widgets need an application object first, so it is made once before the fixture's first
    // test.
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_tfrmpg3"); }

    MasterListDialog() {
        root_ = testsupport::FreshTestFolder("tfrmpg3-");
        fs::create_directories(root_ / "master");
        // The tables are written through a temporary handle, released at the end of this
        // statement, before the data module below is pointed at the same folder.
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                                  core::masterTableDefs());
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        host_ = std::make_unique<FakeHost>(*dbm_);
        printer_.setOutputFormat(QPrinter::PdfFormat);
        printer_.setPageSize(QPageSize(QPageSize::A4));
        // Message boxes are recorded and answered Ok at once, so a warning cannot hold the test
        // waiting for a user.
        boxAnswers_.emplace([this](const ui::Message& m) {
            messages_.push_back(m);
            return ui::Answer::Ok;
        });
    }

    ~MasterListDialog() override {
        // The handler captures this and writes to messages_. That vector is declared after
        // boxAnswers_ and would be destroyed before it, so the handler is removed by hand first.
        boxAnswers_.reset();
        // The host keeps a reference to *dbm_ and therefore goes before it; the folder is deleted
        // only after both.
        host_.reset();
        dbm_.reset();
        std::error_code ec;
        // The error_code overload reports a failed delete without throwing, since an exception
        // leaving a destructor would end the whole test program.
        fs::remove_all(root_, ec);
    }

    // A dialog for list `no` as the main window opens it, shown, with runs recorded.
    std::unique_ptr<TFrmPg3> open(int no) {
        auto dialog = std::make_unique<TFrmPg3>(*host_, nullptr, &catalog_, &printer_);
        dialog->PrepareForList(no);
        // Replaces the list run. It is called while the progress dialog exists, so it stores what
        // can be seen only then: the caption, the name shown, and whether the dialog and the
        // company table are open.
        dialog->RunList = [this](const MasterListRunRequest& r, printing::TFrmPMsg2& progress) {
            runs_.push_back(r);
            // Held in a QPointer, which turns null when the progress dialog is deleted; the tests
            // use that to prove it is gone after the run.
            progressSeen_ = &progress;
            progressCaption_ = progress.windowTitle().toStdString();
            progressName_ = progress.LName->text().toStdString();
            shownDuringRun_ = dialogOf_ != nullptr && dialogOf_->isVisible();
            companiesOpenDuringRun_ = dbm_->TblSya.active();
            // The throw comes after the recording, so the state during a failed run can be checked
            // too.
            if (runError_) {
                throw std::runtime_error("表を開けません");
            }
            // Only a preview returns the tag. The print that follows a preview gets 0, which ends
            // the sequence after two runs.
            return r.Preview ? previewTag_ : 0;
        };
        dialog->show();
        // Points at the dialog opened last, without owning it; a test that opens two dialogs gets
        // the visibility of the second one.
        dialogOf_ = dialog.get();
        return dialog;
    }

    fs::path root_;
    std::unique_ptr<core::TFrmDbm> dbm_;
    std::unique_ptr<FakeHost> host_;
    FakeCatalog catalog_;
    QPrinter printer_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
    std::vector<ui::Message> messages_;
    std::vector<MasterListRunRequest> runs_;
    QPointer<printing::TFrmPMsg2> progressSeen_;
    std::string progressCaption_;
    std::string progressName_;
    TFrmPg3* dialogOf_ = nullptr;
    // Starts as true, the opposite of what the test expects, so a run that did not take place
    // cannot pass the check.
    bool shownDuringRun_ = true;
    bool companiesOpenDuringRun_ = false;
    bool runError_ = false;
    int previewTag_ = 0;
};

// ---- The lists ----

TEST(MasterLists, RangeRules) {
    struct Case {
        const char* first;
        const char* last;
        bool ok;
        int from, to;
    };
    // An empty box reads as 0, which makes "5" to "" a range from 5 down to 0 and so refused,
    // while two empty boxes give the accepted 0 to 0. "10" to "9" shows that the comparison is
    // numeric: as text, "10" sorts before "9" and would pass.
    const Case cases[] = {
        {"", "", true, 0, 0},     {"5", "", false, 0, 0},
        {"", "20", true, 0, 20},  {"3001", "5000", true, 3001, 5000},
        {"10", "9", false, 0, 0}, {"7", "7", true, 7, 7},
    };
    for (const Case& c : cases) {
        const auto range = printing::ReadCodeRange(c.first, c.last);
        // Refused cases carry 0, 0 only as filler; the bounds are compared just when a range came
        // back.
        ASSERT_EQ(range.has_value(), c.ok) << c.first << "-" << c.last;
        if (range) {
            EXPECT_EQ(range->first, c.from);
            EXPECT_EQ(range->last, c.to);
        }
    }
}

TEST(MasterLists, TheTableOfLists) {
    std::vector<int> order;
    for (const printing::MasterListEntry& l : printing::MasterLists()) {
        order.push_back(l.no);
        EXPECT_EQ(printing::MasterListNoFromName(l.menuName), l.no);
    }
    // Pins both the order and the completeness of the table: a list added, dropped or moved fails
    // here.
    EXPECT_EQ(order, (std::vector<int>{9, 6, 7, 8, 5, 10, 11, 12, 14, 16, 17, 19, 13, 15, 18}));
    EXPECT_EQ(printing::MasterListNoFromName("MnList19"), 19);
    // 0 means no list. "MnList1x" must give it too, so digits followed by other characters are not
    // read as list 1, and "MnList4" has a number that the table lacks.
    for (const char* other : {"MnList20", "MnList4", "MnList", "MnLstGen", "MnList1x"}) {
        EXPECT_EQ(printing::MasterListNoFromName(other), 0) << other;
    }
    const printing::MasterListEntry& persons = *printing::FindMasterList(5);
    EXPECT_EQ(printing::MasterListJobTitle(persons), "'担当者 ﾏｽﾀﾘｽﾄ'");
    EXPECT_EQ(printing::MasterListJobTitle(*printing::FindMasterList(7)), "'明細ｸﾞﾙｰﾌﾟ ﾏｽﾀﾘｽﾄ'");
    EXPECT_EQ(persons.menuCaption, "担当者(&P)");
    EXPECT_EQ(persons.dialogCaption, "担当者ﾏｽﾀ 印刷");
    EXPECT_EQ(printing::FindMasterList(19)->menuCaption, "グループ名(&O)");
    EXPECT_EQ(printing::FindMasterList(14)->dialogCaption, "明細印刷ﾍｯﾀﾞﾌｧｲﾙ 印刷");
    EXPECT_EQ(printing::FindMasterList(4), nullptr);
    // Lists 9 and 13 choose between two paper forms and take no column count; the dialog test
    // below expects the matching boxes to be swapped for the same two numbers.
    for (const int no : {9, 13}) {
        EXPECT_TRUE(printing::FindMasterList(no)->b4Form.has_value());
        EXPECT_FALSE(printing::FindMasterList(no)->columns);
    }
}

TEST_F(MasterListDialog, EachListMakesItsForm) {
    struct Case {
        int no;
        bool b4;
        const char* form;
    };
    // The B4 flag counts only where the list has a B4 form: 9 and 13 change form with it, while 19
    // keeps TFrmQrTnt2 although the flag is set. Lists 5 and 19 share one form.
    const Case cases[] = {{5, false, "TFrmQrTnt2"}, {19, true, "TFrmQrTnt2"}, {9, false, "TFrmQrTis"},
                          {9, true, "TFrQrTisB4"},  {13, true, "TFrQrHsyB4"}, {13, false, "TFrmQrHsy"},
                          {15, false, "TFrmQrSet"}, {17, false, "TFrmQrSya"}, {18, false, "TFrmQrHme"},
                          {10, false, "TFrmQrFuk"}, {11, false, "TFrmQrKis"}, {12, false, "TFrmQrJMe"},
                          {14, false, "TFrmQRPrh"}};
    // The fixture creates only the master tables, so the item master tables get a folder and an
    // alias on Session2 here, before the forms are made.
    fs::create_directories(root_ / "items");
    core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "items")),
                              core::itemMasterTableDefs());
    dbm_->Session2.addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
    printing_test::A4Printer page;
    for (const Case& c : cases) {
        auto form = printing::MakeMasterListForm(c.no, c.b4, *dbm_, &page);
        EXPECT_EQ(form->Layout.formName, c.form) << c.no;
    }
    // A number outside the table is an error for the form maker, whereas FindMasterList answers it
    // with nullptr.
    EXPECT_THROW(printing::MakeMasterListForm(4, false, *dbm_, &page), std::invalid_argument);
}

// ---- The dialog ----

TEST_F(MasterListDialog, TheOpenerPreparesColumnsOrPaperKind) {
    for (const printing::MasterListEntry& l : printing::MasterLists()) {
        auto d = open(l.no);
        EXPECT_EQ(d->ListNo, l.no);
        EXPECT_EQ(d->windowTitle().toStdString(), l.dialogCaption);
        const bool both = l.no == 9 || l.no == 13;
        EXPECT_EQ(d->GroupBox2->isVisible(), !both) << l.no;
        EXPECT_EQ(d->RgPaper1->isVisible(), both) << l.no;
        EXPECT_EQ(d->RgPaper1->isEnabled(), both) << l.no;
        // The digits each code box accepts: 2 for lists 8 and 14, 4 for 9 to 13, 5 for 15 and 3
        // for the rest. The test for 14 comes first and stands apart from the 9 to 13 range.
        const int digits = l.no == 8 || l.no == 14 ? 2 : l.no >= 9 && l.no <= 13 ? 4 : l.no == 15 ? 5 : 3;
        EXPECT_EQ(d->Edit1->maxLength(), digits) << l.no;
        EXPECT_EQ(d->Edit2->maxLength(), digits) << l.no;
        EXPECT_EQ(d->GroupBox1->title().toStdString(), l.no == 11 ? "範囲指定（品種）" : "範囲指定");
    }
}

TEST_F(MasterListDialog, TheRangeEditsTakeDigitsOnly) {
    auto d = open(15);
    d->Edit1->setFocus();
    // The letters and the dash are dropped, leaving 1234567, and list 15's limit of five digits
    // cuts that to 12345.
    QTest::keyClicks(d->Edit1, "1a2-3x4567");
    EXPECT_EQ(d->Edit1->text().toStdString(), "12345");
    QTest::keyClick(d->Edit1, Qt::Key_Backspace);
    EXPECT_EQ(d->Edit1->text().toStdString(), "1234");
    // The column count takes one digit; 0 is refused when the list runs.
    EXPECT_EQ(d->Edit3->maximum(), 9);
}

TEST_F(MasterListDialog, ALastCodeBelowTheFirstIsWarnedAndNothingRuns) {
    auto d = open(5);
    // The last code stays empty and so reads as 0, which is below 5.
    QTest::keyClicks(d->Edit1, "5");
    d->BtnPrt->click();
    ASSERT_EQ(messages_.size(), 1U);
    EXPECT_EQ(messages_[0].text, "\r\n行範囲指定の誤り");
    EXPECT_EQ(messages_[0].kind, ui::MessageKind::Warning);
    EXPECT_TRUE(runs_.empty());
}

TEST_F(MasterListDialog, ARunGetsRangeColumnsPaperKindTitleAndSettings) {
    auto d = open(9);
    QTest::keyClicks(d->Edit1, "1");
    QTest::keyClicks(d->Edit2, "20");
    d->RgPaper1Items->button(1)->click();
    // From page 2 to page 3, in 4 copies.
    host_->range = {2, 3, 4};
    d->BtnPrt->click();
    ASSERT_EQ(runs_.size(), 1U);
    // Refers into runs_, so it must not be read once a later run has appended to the vector.
    const MasterListRunRequest& r = runs_[0];
    EXPECT_EQ(r.ListNo, 9);
    EXPECT_TRUE(r.B4);
    EXPECT_EQ(r.First, 1);
    EXPECT_EQ(r.Last, 20);
    // Nothing was typed for the columns: a list that offers paper kinds runs with one column.
    EXPECT_EQ(r.Columns, 1);
    EXPECT_FALSE(r.Preview);
    EXPECT_EQ(r.Title, "'提出先 ﾏｽﾀﾘｽﾄ'");
    // Still 2 although the host's settings have been reset by now, so the request holds its own
    // copy of them.
    EXPECT_EQ(r.Range.FromPage, 2);
    EXPECT_EQ(r.Range.Copies, 4);
    EXPECT_EQ(progressCaption_, "印刷中...");
    EXPECT_EQ(progressName_, "'提出先 ﾏｽﾀﾘｽﾄ'");
    EXPECT_FALSE(shownDuringRun_);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(progressSeen_.isNull());
    // Page range and copies hold for one run: afterwards the host is back at page 0 and one copy.
    EXPECT_EQ(host_->range.Copies, 1);
    EXPECT_EQ(host_->range.FromPage, 0);

    // Other lists always run the A4 form, with the column count typed.
    auto tnt = open(6);
    tnt->Edit3->setValue(4);
    tnt->BtnPre->click();
    EXPECT_FALSE(runs_.back().B4);
    EXPECT_EQ(runs_.back().Columns, 4);
    EXPECT_TRUE(runs_.back().Preview);
    EXPECT_EQ(progressCaption_, "ﾌﾟﾚﾋﾞｭｰ準備中...");
}

// A column count of 0 stays in the box as typed and the run is refused with the count's message
// (by Enter, the default button, or a click); a count that is accepted is the one used.
TEST_F(MasterListDialog, AColumnCountOfZeroIsRefusedAndTheCountShownIsTheCountUsed) {
    auto d = open(5);
    d->activateWindow();
    d->Edit3->setFocus();
    d->Edit3->selectAll();
    QTest::keyClicks(d->Edit3, "0");
    // Return produces the first of the two messages and the click on the next line the second.
    QTest::keyClick(d->Edit3, Qt::Key_Return);
    d->BtnPrt->click();
    ASSERT_EQ(messages_.size(), 2U);
    for (const ui::Message& m : messages_) {
        EXPECT_EQ(m.text, "\r\nカラム数は1～9で指定してください");
        EXPECT_EQ(m.kind, ui::MessageKind::Warning);
    }
    EXPECT_TRUE(runs_.empty());
    EXPECT_EQ(d->Edit3->text(), QStringLiteral("0"));

    d->Edit3->setFocus();
    d->Edit3->selectAll();
    QTest::keyClicks(d->Edit3, "3");
    QTest::keyClick(d->Edit3, Qt::Key_Return);
    ASSERT_EQ(runs_.size(), 1U);
    EXPECT_EQ(runs_[0].Columns, 3);
    EXPECT_EQ(d->Edit3->text(), QStringLiteral("3"));
}

TEST_F(MasterListDialog, PrintFromThePreviewRunsTheSameListWithTheSameSettings) {
    auto d = open(5);
    QTest::keyClicks(d->Edit2, "40");
    d->Edit3->setValue(3);
    host_->range = {2, 5, 3};
    // Makes the recorded preview report that printing was asked from it, so a single click must
    // lead to two runs.
    previewTag_ = printing::kPrintFromPreview;
    d->BtnPre->click();
    ASSERT_EQ(runs_.size(), 2U);
    EXPECT_TRUE(runs_[0].Preview);
    EXPECT_FALSE(runs_[1].Preview);
    for (const MasterListRunRequest& r : runs_) {
        EXPECT_EQ(r.Last, 40);
        EXPECT_EQ(r.Columns, 3);
        EXPECT_EQ(r.Range.FromPage, 2);
        EXPECT_EQ(r.Range.ToPage, 5);
        EXPECT_EQ(r.Range.Copies, 3);
    }
    EXPECT_EQ(d->Tag, 0);
    // The reset has to wait for the second run, which above still received pages 2 to 5 and 3
    // copies.
    EXPECT_EQ(host_->range.FromPage, 0);
    EXPECT_EQ(host_->range.ToPage, 0);
    EXPECT_EQ(host_->range.Copies, 1);
}

TEST_F(MasterListDialog, TheOwnCompanyTableKeepsItsOpenStateWhateverTheRunDoes) {
    for (const bool error : {false, true}) {
        for (const bool wasOpen : {false, true}) {
            // dbm_ is shared by the four passes, so each one sets the table's state explicitly
            // instead of inheriting it from the pass before.
            if (wasOpen) {
                dbm_->TblSya.open();
            } else {
                dbm_->TblSya.close();
            }
            runError_ = error;
            host_->range = {1, 1, 2};
            auto d = open(17);
            if (error) {
                // An unexpected exception passes through the dialog to the caller of click(), yet
                // the checks below hold for it as well: the clean-up also runs on the way out of a
                // failed run.
                EXPECT_THROW(d->BtnPrt->click(), std::runtime_error);
            } else {
                d->BtnPrt->click();
            }
            // The list reads the companies on a table object of its own.
            EXPECT_EQ(companiesOpenDuringRun_, wasOpen) << error;
            EXPECT_EQ(dbm_->TblSya.active(), wasOpen) << error;
            EXPECT_TRUE(d->isVisible()) << error;
            EXPECT_TRUE(progressSeen_.isNull()) << error;
            EXPECT_EQ(host_->range.Copies, 1) << error;
        }
    }
}

TEST_F(MasterListDialog, RefusedListsAndEmptyRangesAreSaid) {
    auto d = open(5);
    d->RunList = [](const MasterListRunRequest&, printing::TFrmPMsg2&) -> int {
        // Unlike the runtime_error in the test above, a MasterListError is caught by the dialog
        // and its text is shown as the message.
        throw printing::MasterListError("\r\n用紙が小さすぎて印刷できません");
    };
    d->BtnPrt->click();
    ASSERT_EQ(messages_.size(), 1U);
    EXPECT_EQ(messages_[0].text, "\r\n用紙が小さすぎて印刷できません");
    EXPECT_TRUE(d->isVisible());

    // The list's own run on an empty table: no preview, no job, and a word why, by 印刷 and
    // ﾌﾟﾚﾋﾞｭｰ alike.
    for (QPushButton* button : {d->BtnPre, d->BtnPrt}) {
        messages_.clear();
        // With RunList empty the dialog falls back on its own list run, which here meets the empty
        // table the fixture created.
        d->RunList = nullptr;
        button->click();
        ASSERT_EQ(messages_.size(), 1U);
        EXPECT_EQ(messages_[0].text, "\r\n印刷するデータがありません");
        EXPECT_EQ(d->Tag, 0);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(host_->range.Copies, 1);
    }
}

TEST_F(MasterListDialog, TheB4FormChoosesB4PaperWhereThePrinterHasIt) {
    auto d = open(9);
    ASSERT_EQ(d->cPName->currentIndex(), 0);
    d->RgPaper1Items->button(1)->click();
    EXPECT_EQ(printer_.pageLayout().pageSize().id(), QPageSize::JisB4);
    EXPECT_EQ(d->cPName->currentText(), QStringLiteral("B4 (JIS)"));

    // A printer without B4 keeps its paper; the run says the paper is too small (the form's test).
    catalog_.papers.pop_back();
    printer_.setPageSize(QPageSize(QPageSize::A4));
    auto other = open(13);
    other->RgPaper1Items->button(0)->click();
    other->RgPaper1Items->button(1)->click();
    EXPECT_EQ(printer_.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(other->cPName->currentText(), QStringLiteral("A4"));
}

// B4横 and A4 each choose the paper of their form; the paper they chose is the dialog's only: the
// next list finds the printer's paper as it was, unless the user chose one in the list.
TEST_F(MasterListDialog, EachPaperKindChoosesItsPaperForThisDialogOnly) {
    auto d = open(9);
    d->RgPaper1Items->button(1)->click();
    d->BtnPrt->click();
    d->RgPaper1Items->button(0)->click();
    EXPECT_EQ(printer_.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(d->cPName->currentText(), QStringLiteral("A4"));
    d->BtnPrt->click();
    ASSERT_EQ(runs_.size(), 2U);
    EXPECT_TRUE(runs_[0].B4);
    EXPECT_FALSE(runs_[1].B4);

    d->RgPaper1Items->button(1)->click();
    // Destroying the dialog is what gives the paper back: B4 was selected through the paper kind,
    // not from the paper list.
    d.reset();
    EXPECT_EQ(printer_.pageLayout().pageSize().id(), QPageSize::A4) << "B4 left behind";
    auto next = open(5);
    EXPECT_EQ(next->cPName->currentText(), QStringLiteral("A4"));
    next.reset();

    // A paper the user chose stays after the dialog.
    auto chosen = open(13);
    chosen->RgPaper1Items->button(1)->click();
    // Selecting the entry and calling the handler plays the user's own choice. The paper is B4 as
    // before, but now it must outlive the dialog.
    chosen->cPName->setCurrentIndex(1);
    chosen->cPNameChange(1);
    chosen.reset();
    EXPECT_EQ(printer_.pageLayout().pageSize().id(), QPageSize::JisB4);
}

// A list drawn for A4 prints on A4 where the printer stands on another paper (the PDF printer's
// default may be US Legal); the printer gets its own paper back when the dialog closes.
TEST_F(MasterListDialog, AnA4ListPrintsOnA4WhateverPaperThePrinterHas) {
    catalog_.papers.push_back({"Legal", QPageSize::Legal, 216, 356});
    // Covers both sorts of dialog: 17 has only an A4 form, and 9 offers paper kinds and opens on
    // A4.
    for (const int list : {17, 9}) {
        printer_.setPageSize(QPageSize(QPageSize::Legal));
        auto d = open(list);
        EXPECT_EQ(printer_.pageLayout().pageSize().id(), QPageSize::A4) << list;
        EXPECT_EQ(d->cPName->currentText(), QStringLiteral("A4")) << list;
        d.reset();
        EXPECT_EQ(printer_.pageLayout().pageSize().id(), QPageSize::Legal) << list;
    }
    // The paper the user chooses in the list is the one printed on, and stays.
    printer_.setPageSize(QPageSize(QPageSize::Legal));
    auto d = open(17);
    // Index 2 is the Legal entry appended above. After this choice neither the run nor the closing
    // may change the paper.
    d->cPName->setCurrentIndex(2);
    d->cPNameChange(2);
    d->BtnPrt->click();
    EXPECT_EQ(printer_.pageLayout().pageSize().id(), QPageSize::Legal);
    d.reset();
    EXPECT_EQ(printer_.pageLayout().pageSize().id(), QPageSize::Legal);
}

TEST_F(MasterListDialog, ThePrinterBoxFollowsThePrinterSetUp) {
    auto d = open(5);
    EXPECT_EQ(d->LPrtName->text().toStdString(), print::kPdfPrinterName);
    ASSERT_EQ(d->cPName->count(), 2);
    EXPECT_EQ(d->cPName->currentIndex(), 0);

    // The box still stands on entry 0, so the paper set on the printer comes from the index passed
    // in.
    d->cPNameChange(1);
    EXPECT_EQ(printer_.pageLayout().pageSize().id(), QPageSize::JisB4);

    // Cancelled: the list stays; confirmed: it is read again.
    catalog_.papers.push_back({"Letter", QPageSize::Letter, 216, 279});
    host_->range = {1, 2, 3};
    // Starts as true so that the check below also fails if the setup was not called.
    bool shownDuringSetUp = true;
    host_->onSetup = [&] { shownDuringSetUp = d->isVisible(); };
    host_->confirmSetup = false;
    d->BtnSet->click();
    EXPECT_EQ(d->cPName->count(), 2);
    // Cancelling the setup resets the settings too: the 3 copies set above are back to 1.
    EXPECT_EQ(host_->range.Copies, 1);
    EXPECT_FALSE(shownDuringSetUp);
    EXPECT_TRUE(d->isVisible());
    host_->confirmSetup = true;
    d->BtnSet->click();
    EXPECT_EQ(d->cPName->count(), 3);
    // The printer is still on B4 from the paper change above, so the list read again selects entry
    // 1, not the first one.
    EXPECT_EQ(d->cPName->currentIndex(), 1);
    EXPECT_EQ(host_->setups, 2);
}

}  // namespace
