/*
 * Drives the print dialog TFrmPg1 through its widgets and handlers, then checks what it asked of
 * its host and what it left in the M8KENMEI.DB record. The fixture fills a temporary folder with
 * layouts of four report kinds and adds a record whose slot fields name them; ListBox1 rows count
 * from 0, slots from 1. Typically a test sets the host's answers, calls FormShow, selects a row
 * and presses a button. The host keeps the run request and returns the next prepared result, which
 * decides whether the dialog runs again or dates the print. Message boxes are answered by a
 * handler that collects their texts.
 */
#include "printing/tfrmpg1.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QTest>
#include <QTimer>

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/messagebox.h"
#include "printing/tfrmqr0.h"
#include "reporttables.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/tempdir.h"

namespace {

using printing::PrintRangeSettings;
using printing::ReportRunRequest;

// First record of a 225-byte layout of the given report kind on A4.
std::string pg1Layout(char kind) {
    std::string b(225, '\0');
    // The kind is stored as a character, '1' and not 1, the same form as the dialog's ReportKind.
    b[3] = kind;
    b[4] = 1;
    return b;
}

// Stands in for the program around the dialog: it answers from public members that a test sets
// beforehand and records what the dialog reports back. It prints nothing, so the outcome of a run
// is whatever the test queued in tags.
class Pg1Host final : public printing::PrintDialogHost {
public:
    Pg1Host(db::Table& header, std::string folder) : header_(header), folder_(std::move(folder)) {}
    db::Table& HeaderTable() override { return header_; }
    bool MaterialPageActive() const override { return materialPage; }
    std::string WindowCaption() const override { return "見積1"; }
    std::string OrderSupplierText() const override { return supplier; }
    void ShowStatusPrintDate(const std::string& text) override { status = text; }
    std::vector<std::string> DefaultSlotNames() override { return defaults; }
    std::string LayoutFolder() override { return folder_; }
    PrintRangeSettings& PrtDlg1() override { return range; }
    bool PrinterSetup() override { return false; }
    // Copies the request before answering, so a test can still compare it after the dialog has
    // reset its range. Results are taken from the front of tags, and an empty queue gives 0, a run
    // that reached its end. With tags {4, 0} the first run returns 4, the second 0, and a third
    // would return 0 as well.
    int RunReport(const ReportRunRequest& request) override {
        runs.push_back(request);
        const int tag = tags.empty() ? 0 : tags.front();
        if (!tags.empty()) {
            tags.erase(tags.begin());
        }
        return tag;
    }

    // The requests in the order they were run, previews and prints alike; PreviewMode tells them
    // apart.
    std::vector<ReportRunRequest> runs;
    std::vector<int> tags;
    bool materialPage = false;
    std::string supplier;
    // Handed out by reference, so the dialog's reset after a run shows up here.
    PrintRangeSettings range;
    std::string status;
    std::vector<std::string> defaults;

private:
    // Only a reference: the table has to outlive the host.
    db::Table& header_;
    std::string folder_;
};

// Sets up one estimate record and its layout files. Slots 1 and 10 both name mitsu (kind '1'),
// slot 2 genka ('3'), slot 4 zai ('2') and slot 5 hat ('5'); the other slots are empty and serve
// the tests that register a layout.
class PrintDialog : public printing_test::ReportTablesTest {
protected:
    PrintDialog() {
        // Qt needs its application object before the first widget is built, and the tests build
        // their dialogs after this constructor.
        testsupport::EnsureApplication("test_printing_ui");
        writeBytes(dir_ / "mitsu.rp5", pg1Layout('1'));
        writeBytes(dir_ / "genka.rp5", pg1Layout('3'));
        writeBytes(dir_ / "zai.rp5", pg1Layout('2'));
        writeBytes(dir_ / "hat.rp5", pg1Layout('5'));
        // The slot fields hold names without folder or suffix. fPPatNo and fZPatNo remember the
        // chosen slot separately for the estimate and the material summary, which lets the tests
        // check that printing one leaves the other's choice alone.
        addRow("M8KENMEI.DB", {{"fMisNo", std::string("K1")},
                               {"fPPat1", std::string("mitsu")},
                               {"fPPat2", std::string("genka")},
                               {"fPPat10", std::string("mitsu")},
                               {"fPPat4", std::string("zai")},
                               {"fPPat5", std::string("hat")},
                               {"fPPatNo", std::string("1")},
                               {"fZPatNo", std::string("4")}});
        header_->open();
        // Answers OK to a message and keeps its text, so that no box waits for a user and the
        // tests can count and compare what was said.
        boxAnswers_.emplace([this](const ui::Message& m) {
            messages_.push_back(m.text);
            return ui::Answer::Ok;
        });
    }
    // The handler writes to messages_ through this, so it is dropped before the fixture's members
    // are destroyed.
    ~PrintDialog() override { boxAnswers_.reset(); }

    // The declaration order matters: host_ is built from header_ and dir_, so both must come
    // before it and are destroyed after it.
    TempDir dir_;
    std::unique_ptr<db::Table> header_ = table("M8KENMEI.DB");
    Pg1Host host_{*header_, dir_.path().string()};
    std::vector<std::string> messages_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(PrintDialog, SelectsStoredSlotAndEnablesByKindAndImageOutput) {
    printing::TFrmPg1 dlg(host_);
    dlg.FormShow();
    EXPECT_EQ(dlg.SelectedSlot(), 1);
    EXPECT_TRUE(dlg.BtnPrt->isEnabled());
    EXPECT_TRUE(dlg.BtnPre->isEnabled());
    // setChecked() changes the box without emitting clicked(), so the click handler is called by
    // hand.
    dlg.cbOut->setChecked(true);
    dlg.cbOutClick();
    EXPECT_EQ(dlg.BtnPrt->text().toStdString(), "出力(&P)");
    EXPECT_FALSE(dlg.BtnPre->isEnabled());
    // Row 1 is slot 2, genka of kind '3', while the dialog prints kind '1'.
    dlg.ListBox1->setCurrentRow(1);  // a cost-detail layout
    EXPECT_FALSE(dlg.BtnPrt->isEnabled());
    // Leaving image output does not bring the preview back by itself: the selected layout is still
    // of the wrong kind.
    dlg.cbOut->setChecked(false);
    dlg.cbOutClick();
    EXPECT_FALSE(dlg.BtnPre->isEnabled());

    // Nothing stored: the first slot that prints the kind, so a fresh estimate prints at once.
    header_->edit();
    header_->field("fPPatNo").setString("0");
    header_->post();
    printing::TFrmPg1 first(host_);
    first.FormShow();
    EXPECT_EQ(first.SelectedSlot(), 1);
    EXPECT_TRUE(first.BtnPrt->isEnabled());
    // No slot prints it: nothing selected, nothing to press.
    std::filesystem::remove(dir_ / "mitsu.rp5");
    // Slots 1 and 10 still name mitsu, but both depend on the one file just removed, so no
    // estimate layout is left to fall back on.
    printing::TFrmPg1 none(host_);
    none.FormShow();
    EXPECT_EQ(none.SelectedSlot(), 0);
    EXPECT_FALSE(none.BtnPrt->isEnabled());
    EXPECT_FALSE(none.BtnPre->isEnabled());
}

TEST_F(PrintDialog, PrintFromPreviewRunsOnceMoreWithTheSameRange) {
    host_.range = PrintRangeSettings{3, 4, 2};
    // The preview's run returns 4, which makes the dialog run once more as a print; that second
    // run returns 0 and ends the sequence.
    host_.tags = {4, 0};
    printing::TFrmPg1 dlg(host_);
    dlg.FormShow();
    dlg.ListBox1->setCurrentRow(9);
    // The sender decides the mode: BtnPre asks for a preview, BtnPrt for a print.
    dlg.BtnPreClick(dlg.BtnPre);
    ASSERT_EQ(host_.runs.size(), 2u);
    EXPECT_TRUE(host_.runs[0].Settings.PreviewMode);
    EXPECT_FALSE(host_.runs[1].Settings.PreviewMode);
    // Both requests must carry pages 3 to 4 and 2 copies. A reset between the two runs would show
    // here as a second run with FromPage 0 and one copy.
    for (const auto& run : host_.runs) {
        EXPECT_EQ(run.Range.FromPage, 3);
        EXPECT_EQ(run.Range.ToPage, 4);
        EXPECT_EQ(run.Range.Copies, 2);
        EXPECT_EQ(run.PrinterTitle, "見積1：見積書");
    }
    EXPECT_EQ(host_.range.Copies, 1);  // reset after the last run
    EXPECT_EQ(host_.range.FromPage, 0);
    header_->refresh();
    // Row 9 is slot 10, which is stored as the single character "A"; the lower slots are stored as
    // their digit.
    EXPECT_EQ(header_->field("fPPatNo").asString(), "A");
    EXPECT_FALSE(header_->field("fPrDate").isNull());
    EXPECT_NE(host_.status.find("印刷　"), std::string::npos);
}

TEST_F(PrintDialog, CancelledPrintKeepsPrintDateButStoresSlot) {
    // A result other than 0 that is not the preview's 4: the run did not reach its end.
    host_.tags = {1};
    printing::TFrmPg1 dlg(host_);
    dlg.FormShow();
    dlg.ListBox1->setCurrentRow(9);
    dlg.BtnPreClick(dlg.BtnPrt);
    ASSERT_EQ(host_.runs.size(), 1u);
    header_->refresh();
    EXPECT_TRUE(header_->field("fPrDate").isNull());
    // The slot is remembered although the print was cancelled; only the date and the status text
    // depend on the result.
    EXPECT_EQ(header_->field("fPPatNo").asString(), "A");
    EXPECT_TRUE(host_.status.empty());
}

TEST_F(PrintDialog, CostDetailsKeepTheirOwnSlotAndHandOverTheLabourFactorMode) {
    header_->edit();
    header_->field("fGPatNo").setString("2");
    header_->post();
    printing::TFrmPg1 dlg(host_);
    // The kind is set before FormShow, since the title and the selected slot checked below follow
    // from it.
    dlg.ReportKind = '3';
    dlg.RbBukake1->setVisible(true);
    dlg.FormShow();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "原価明細表 印刷");
    EXPECT_EQ(dlg.SelectedSlot(), 2);
    EXPECT_TRUE(dlg.BtnPre->isEnabled());
    EXPECT_EQ(dlg.RbBukake1Items->checkedId(), 0);
    // The checked button's id is what the request carries: 0 is the initial choice, 1 arrives as
    // LabourFactorMode 1.
    dlg.RbBukake1Items->button(1)->setChecked(true);
    dlg.CbDate->setChecked(true);
    dlg.BtnPreClick(dlg.BtnPre);
    ASSERT_EQ(host_.runs.size(), 1u);
    const ReportRunRequest& run = host_.runs[0];
    EXPECT_EQ(run.ReportKind, '3');
    EXPECT_EQ(run.PrinterTitle, "見積1：原価明細書");
    EXPECT_EQ(run.Settings.LabourFactorMode, 1);
    // The setting is an optional, and an empty optional does not equal false. The comparison
    // therefore also proves that the dialog passed a value; with CbDate ticked that value is
    // false.
    EXPECT_EQ(run.Settings.PrintSubmitDate, false);
    EXPECT_TRUE(run.Settings.PreviewMode);
    header_->refresh();
    // The cost details keep their slot in fGPatNo, so the estimate's fPPatNo stays at "1".
    EXPECT_EQ(header_->field("fGPatNo").asString(), "2");
    EXPECT_EQ(header_->field("fPPatNo").asString(), "1");
    EXPECT_TRUE(header_->field("fPrDate").isNull());

    dlg.ListBox1->setCurrentRow(0);  // an estimate layout cannot print as cost details
    EXPECT_FALSE(dlg.BtnPrt->isEnabled());
}

TEST_F(PrintDialog, MissingFileWarnsAndRunsNothing) {
    printing::TFrmPg1 dlg(host_);
    dlg.FormShow();
    // Removed only after FormShow has selected slot 1, so the loss has to be noticed when the
    // print is asked for.
    std::filesystem::remove(dir_ / "mitsu.rp5");
    dlg.BtnPreClick(dlg.BtnPrt);
    EXPECT_TRUE(host_.runs.empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "\r\nﾚﾎﾟｰﾄﾌｧｲﾙが見つかりません");
}

TEST_F(PrintDialog, RegisterDeleteAndStoreSlots) {
    printing::TFrmPg1 dlg(host_);
    dlg.FormShow();
    writeBytes(dir_ / "extra.rp5", pg1Layout('1'));
    // Row 2 is slot 3, which is empty in the fixture's record.
    dlg.ListBox1->setCurrentRow(2);
    // Replaces the file dialog. mitsu is already in slots 1 and 10, so the first attempt is
    // refused with a message and slot 3 stays free for the second.
    dlg.ChooseLayoutFile = [this](const std::string&) { return (dir_ / "mitsu.rp5").string(); };
    dlg.Button6Click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "\r\nmitsuは既に登録されています");
    dlg.ChooseLayoutFile = [this](const std::string&) { return (dir_ / "extra.rp5").string(); };
    dlg.Button6Click();
    EXPECT_EQ(dlg.ListBox1->item(2)->text().toStdString(), "3 extra");
    EXPECT_TRUE(dlg.BtnPrt->isEnabled());
    // Deleting empties slot 2 in place: its row keeps the number "2" and the later slots do not
    // move up, as slot 10 still being mitsu shows below.
    dlg.ListBox1->setCurrentRow(1);
    dlg.BtnDelClick();
    EXPECT_EQ(dlg.ListBox1->item(1)->text().toStdString(), "2");
    // The flags count from 0, so index 2 belongs to slot 3 and is stored in fPPatS3.
    dlg.RepSaveFlags[2] = true;
    dlg.BtnOkClick();
    header_->refresh();
    EXPECT_EQ(header_->field("fPPat3").asString(), "extra");
    EXPECT_EQ(header_->field("fPPat2").asString(), "");
    EXPECT_TRUE(header_->field("fPPatS3").asBool());
    EXPECT_EQ(header_->field("fPPat10").asString(), "mitsu");
}

// A layout registered is the estimate's at once: printed with, then the dialog closed with ｷｬﾝｾﾙ,
// the slot keeps it.
TEST_F(PrintDialog, ARegisteredLayoutIsKeptWhenTheDialogIsCancelled) {
    writeBytes(dir_ / "extra.rp5", pg1Layout('1'));
    {
        // The block destroys this dialog before another one reads the same record.
        printing::TFrmPg1 dlg(host_);
        dlg.FormShow();
        dlg.ListBox1->setCurrentRow(2);
        dlg.ChooseLayoutFile = [this](const std::string&) { return (dir_ / "extra.rp5").string(); };
        dlg.Button6Click();
        dlg.BtnPreClick(dlg.BtnPrt);
        EXPECT_EQ(host_.runs.size(), 1u);
        dlg.reject();
    }
    header_->refresh();
    EXPECT_EQ(header_->field("fPPat3").asString(), "extra");
    // The list is filled by the constructor; FormShow is not needed to see the stored slots.
    printing::TFrmPg1 again(host_);
    EXPECT_EQ(again.ListBox1->item(2)->text().toStdString(), "3 extra");
}

// Registering a layout of another kind says which kind it is, whether its name is in a slot
// already or not.
TEST_F(PrintDialog, ALayoutOfAnotherKindIsNamedAsSuch) {
    printing::TFrmPg1 dlg(host_);
    dlg.ReportKind = '3';
    dlg.FormShow();
    // Row 5 is slot 6, empty so far.
    dlg.ListBox1->setCurrentRow(5);
    // mitsu fails twice here: it already has a slot, and its kind '1' is not the dialog's '3'.
    // Both reasons have to arrive in one box, the duplicate first.
    dlg.ChooseLayoutFile = [this](const std::string&) { return (dir_ / "mitsu.rp5").string(); };
    dlg.Button6Click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "\r\nmitsuは既に登録されています\r\nmitsuは見積書のﾚﾎﾟｰﾄﾌｧｲﾙです。\r\n"
              "原価明細表の印刷には原価明細表のﾚﾎﾟｰﾄﾌｧｲﾙを選択してください");
    EXPECT_EQ(dlg.ListBox1->item(5)->text().toStdString(), "6");

    // Kind '9' has no report name to give, so the message says what the layout is not, instead of
    // what it is.
    writeBytes(dir_ / "odd.rp5", pg1Layout('9'));
    dlg.ChooseLayoutFile = [this](const std::string&) { return (dir_ / "odd.rp5").string(); };
    dlg.Button6Click();
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1],
              "\r\noddは原価明細表のﾚﾎﾟｰﾄﾌｧｲﾙではありません。\r\n"
              "原価明細表の印刷には原価明細表のﾚﾎﾟｰﾄﾌｧｲﾙを選択してください");
    EXPECT_EQ(dlg.ListBox1->item(5)->text().toStdString(), "6 odd");  // registered, shown grey
    EXPECT_FALSE(dlg.BtnPrt->isEnabled());

    // A layout of the dialog's kind registers without a word.
    writeBytes(dir_ / "genka2.rp5", pg1Layout('3'));
    dlg.ListBox1->setCurrentRow(6);
    dlg.ChooseLayoutFile = [this](const std::string&) { return (dir_ / "genka2.rp5").string(); };
    dlg.Button6Click();
    // Still the two messages from the layouts of other kinds.
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_TRUE(dlg.BtnPrt->isEnabled());
}

// The save ticks are the estimate's once the tick dialog's OK is pressed, even when the print
// dialog is then cancelled; a cancelled tick dialog changes nothing.
TEST_F(PrintDialog, SaveTicksAreKeptWhenThePrintDialogIsCancelled) {
    {
        printing::TFrmPg1 dlg(host_);
        dlg.FormShow();
        // Stands in for the tick dialog. It receives the slots' texts as the list shows them, and
        // a returned value means OK: here slots 1 and 2 are ticked.
        dlg.SelectSaveFlags = [](const std::vector<std::string>& lines, const std::array<bool, 10>&) {
            EXPECT_EQ(lines[1], "2 genka");
            std::array<bool, 10> flags{};
            flags[0] = flags[1] = true;
            return std::optional<std::array<bool, 10>>(flags);
        };
        dlg.Button2Click();
        dlg.reject();
    }
    header_->refresh();
    EXPECT_TRUE(header_->field("fPPatS1").asBool());
    EXPECT_TRUE(header_->field("fPPatS2").asBool());
    EXPECT_FALSE(header_->field("fPPatS3").asBool());
    EXPECT_EQ(header_->field("fPPat2").asString(), "genka");
    {
        printing::TFrmPg1 dlg(host_);
        // A new dialog reads the ticks back from the record in its constructor.
        EXPECT_TRUE(dlg.RepSaveFlags[1]);
        dlg.SelectSaveFlags = [](const std::vector<std::string>&, const std::array<bool, 10>&) {
            // An empty optional is the cancelled tick dialog, so the ticks stored above must
            // survive.
            return std::optional<std::array<bool, 10>>();
        };
        dlg.Button2Click();
    }
    header_->refresh();
    EXPECT_TRUE(header_->field("fPPatS2").asBool());
}

TEST_F(PrintDialog, MaterialSummaryFromTheMaterialPage) {
    host_.materialPage = true;
    printing::TFrmPg1 dlg(host_);
    // The constructor takes the kind from the host's active page, before FormShow; a caller can
    // still set another kind afterwards.
    EXPECT_EQ(dlg.ReportKind, '2');
    dlg.FormShow();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "材料集計表 印刷");
    // Slot 4 comes from fZPatNo, not from the estimate's fPPatNo, which holds "1".
    EXPECT_EQ(dlg.SelectedSlot(), 4);
    EXPECT_TRUE(dlg.BtnPre->isEnabled());
    dlg.ListBox1->setCurrentRow(0);  // an estimate layout
    EXPECT_FALSE(dlg.BtnPrt->isEnabled());
    dlg.ListBox1->setCurrentRow(3);
    dlg.BtnPreClick(dlg.BtnPrt);
    ASSERT_EQ(host_.runs.size(), 1u);
    EXPECT_EQ(host_.runs[0].ReportKind, '2');
    EXPECT_EQ(host_.runs[0].PrinterTitle, "見積1：材料集計表");
    // Checks only that the setting is passed for this kind, whatever its value; a purchase order
    // leaves it empty.
    EXPECT_TRUE(host_.runs[0].Settings.PrintSubmitDate.has_value());
    header_->refresh();
    EXPECT_EQ(header_->field("fZPatNo").asString(), "4");
    EXPECT_EQ(header_->field("fPPatNo").asString(), "1");
    EXPECT_TRUE(header_->field("fPrDate").isNull()) << "only the estimate's print is dated";
}

TEST_F(PrintDialog, PurchaseOrderOpensOnItsFirstLayoutAndRemembersNone) {
    host_.materialPage = true;
    printing::TFrmPg1 dlg(host_);
    // Overrides the '2' that the constructor chose for the material page.
    dlg.ReportKind = '5';
    dlg.FormShow();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "発注書 印刷");
    // There is no remembered slot for this kind, so the first slot holding a kind '5' layout is
    // taken: slot 5, hat.
    EXPECT_EQ(dlg.SelectedSlot(), 5);
    EXPECT_TRUE(dlg.BtnPrt->isEnabled());
    EXPECT_TRUE(dlg.BtnPre->isEnabled());
    dlg.ListBox1->setCurrentRow(3);  // the material summary's layout is no purchase order
    EXPECT_FALSE(dlg.BtnPrt->isEnabled());
    dlg.ListBox1->setCurrentRow(4);
    EXPECT_TRUE(dlg.BtnPre->isEnabled());
    // Both boxes are ticked on purpose: the request must leave the two settings empty even then.
    dlg.CbDate->setChecked(true);
    dlg.CbFu1->setChecked(true);
    dlg.BtnPreClick(dlg.BtnPre);
    ASSERT_EQ(host_.runs.size(), 1u);
    const ReportRunRequest& run = host_.runs[0];
    EXPECT_EQ(run.ReportKind, '5');
    EXPECT_EQ(run.PrinterTitle, "見積1：発注書");
    EXPECT_TRUE(run.Settings.PreviewMode);
    EXPECT_FALSE(run.Settings.PrintSubmitDate.has_value()) << "no submission-date setting";
    EXPECT_FALSE(run.Settings.NegativeMode.has_value()) << "no negative colour";
    header_->refresh();
    // Slot 5 was printed, yet the material summary's choice is still 4 and the estimate's still 1.
    EXPECT_EQ(header_->field("fZPatNo").asString(), "4");
    EXPECT_EQ(header_->field("fPPatNo").asString(), "1");
}

// Each supplier's order is proposed under a name of its own, for the image file and for the
// PDF-file printer; the job keeps its title.
TEST_F(PrintDialog, PurchaseOrderFilesAreProposedUnderTheSupplier) {
    host_.materialPage = true;
    printing::TFrmPg1 dlg(host_);
    dlg.ReportKind = '5';
    dlg.FormShow();
    // A real click both toggles the box and emits clicked(), so cbOutClick is not called by hand
    // here.
    QTest::mouseClick(dlg.cbOut, Qt::LeftButton);
    ASSERT_TRUE(dlg.cbOut->isChecked());
    std::vector<std::string> asked;
    // Records the proposed name without its folder and accepts it inside the temporary folder.
    dlg.ChooseImageFile = [&](const std::string& suggested) {
        asked.push_back(std::filesystem::path(suggested).filename().string());
        return (dir_.path() / asked.back()).string();
    };
    // The supplier's text is a number, a space and the name. The number is dropped and a colon,
    // which a Windows file name cannot hold, becomes an underscore: "4 山田:商店" gives "山田_商店".
    for (const char* supplier : {"3 鈴木設備", "4 山田:商店"}) {
        // Changed between two presses in the same dialog, so the supplier must be read again for
        // the second run.
        host_.supplier = supplier;
        QTest::mouseClick(dlg.BtnPrt, Qt::LeftButton);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"見積1 鈴木設備 発注書.pdf", "見積1 山田_商店 発注書.pdf"}));
    ASSERT_EQ(host_.runs.size(), 2u);
    EXPECT_EQ(host_.runs[0].PrinterTitle, "見積1：発注書");
    EXPECT_EQ(host_.runs[0].FileTitle, "見積1 鈴木設備 発注書");
    EXPECT_EQ(host_.runs[1].Settings.ImageFileName, (dir_.path() / "見積1 山田_商店 発注書.pdf").string());

    // The estimate's own report keeps the caption alone.
    printing::TFrmPg1 estimate(host_);
    estimate.FormShow();
    estimate.cbOut->setChecked(true);
    estimate.cbOutClick();
    // The copied callable still refers to the same asked vector, so this dialog's proposal becomes
    // its third entry.
    estimate.ChooseImageFile = dlg.ChooseImageFile;
    QTest::mouseClick(estimate.BtnPrt, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2], "見積1.pdf");
    EXPECT_EQ(host_.runs.back().FileTitle, "");
}

TEST_F(PrintDialog, APrintIsAPrinterRunDatedOnlyWhenItReachesItsEnd) {
    // The PDF-file printer's question is the run's: a cancelled one returns a cancelled run.
    host_.tags = {printing::kRunCancelled, 0};
    printing::TFrmPg1 dlg(host_);
    dlg.FormShow();
    // Fails the test if it is called at all: without image output the dialog has no file name to
    // ask for.
    dlg.ChooseImageFile = [](const std::string&) -> std::string {
        ADD_FAILURE() << "only the image output asks in the dialog";
        return {};
    };
    dlg.BtnPreClick(dlg.BtnPrt);
    ASSERT_EQ(host_.runs.size(), 1u);
    EXPECT_FALSE(host_.runs[0].Settings.ImageFileOutput);
    EXPECT_FALSE(host_.runs[0].Settings.PreviewMode);
    header_->refresh();
    EXPECT_TRUE(header_->field("fPrDate").isNull());

    // The same dialog can print again after the cancelled run; this time the queue gives 0 and the
    // date is set.
    dlg.BtnPreClick(dlg.BtnPrt);
    ASSERT_EQ(host_.runs.size(), 2u);
    header_->refresh();
    EXPECT_FALSE(header_->field("fPrDate").isNull());
}

// The image file is asked for in the saved estimate's folder, then in the folder last chosen.
TEST_F(PrintDialog, TheImageFileIsAskedForInTheEstimatesFolderThenTheLastOneChosen) {
    const std::filesystem::path estimates = dir_.path() / "estimates";
    const std::filesystem::path chosen = dir_.path() / "pdf";
    std::filesystem::create_directories(estimates);
    std::filesystem::create_directories(chosen);
    header_->edit();
    // Only the folder of this path matters; the proposed file name comes from the window caption.
    header_->field("fPass").setString((estimates / "A-001.mi6").string());
    header_->post();
    printing::TFrmPg1 dlg(host_);
    dlg.FormShow();
    dlg.cbOut->setChecked(true);
    dlg.cbOutClick();
    std::vector<std::string> asked;
    // ChooseImageFile is left as the dialog sets it, so the question reaches the save-file box,
    // which is answered here. The answer lies in another folder and has another name than the
    // proposal.
    boxAnswers_->answerSaveFiles([&](const ui::SaveFileRequest& r) {
        asked.push_back(r.initialPath);
        return std::optional<std::string>((chosen / "out.pdf").string());
    });
    dlg.BtnPreClick(dlg.BtnPrt);
    dlg.BtnPreClick(dlg.BtnPrt);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], (estimates / "見積1.pdf").string());
    // The folder of the first answer is carried over, but not its name: the proposal is 見積1.pdf
    // again, not out.pdf.
    EXPECT_EQ(asked[1], (chosen / "見積1.pdf").string());
    ASSERT_EQ(host_.runs.size(), 2u);
    EXPECT_EQ(host_.runs[0].Settings.ImageFileName, (chosen / "out.pdf").string());
}

TEST_F(PrintDialog, TheDialogComesBackAfterARunAndAPrinterSetUp) {
    printing::TFrmPg1 dlg(host_);
    bool stillRunning = false;
    // Queued before exec(), so it fires inside the dialog's modal loop, where a run that hides the
    // dialog could end that loop.
    QTimer::singleShot(0, [&] {
        dlg.BtnPreClick(dlg.BtnPre);
        dlg.Button1Click();
        // Only a modal loop that is still running takes this timer.
        QTimer::singleShot(0, [&] {
            stillRunning = dlg.isVisible();
            // Ends exec(); without it the test would wait for a user.
            dlg.reject();
        });
    });
    dlg.exec();
    EXPECT_EQ(host_.runs.size(), 1u);
    EXPECT_TRUE(stillRunning);
}

}  // namespace
