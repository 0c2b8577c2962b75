// The estimate list print dialog, offscreen, over a fake printer catalog and a fake list window:
// the layouts it offers, the missing layout, the tables it leaves as found and the print asked
// from the preview.

#include "printing/tfrmpg7.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "layoutfile/layoutdescription.h"
#include "layoutfile/layoutrecords.h"
#include "platform/print/pdfsink.h"
#include "printing/tfrmpmsg.h"
#include "printing/tfrmqr7.h"
#include "tests/printing/runfakes.h"
#include "tests/support/estimatefilebytes.h"
#include "tests/support/itemmasterfixture.h"

namespace {

namespace fs = std::filesystem;
using printing::PrintRangeSettings;

class Pg7Catalog final : public print::PrinterCatalog {
public:
    std::vector<std::string> printerNames() const override { return {std::string(print::kPdfPrinterName)}; }
    std::string defaultPrinterName() const override { return std::string(print::kPdfPrinterName); }
    std::vector<print::PaperSize> paperSizes(std::string_view) const override { return papers; }
    int resolution(std::string_view) const override { return 600; }
    std::vector<print::PaperSize> papers{{"A4", QPageSize::A4, 210, 297},
                                         {"B4 (JIS)", QPageSize::JisB4, 257, 364}};
};

class Pg7Host final : public printing::ListPrintHost {
public:
    std::string LayoutFolder() override { return folder; }
    PrintRangeSettings& PrtDlg1() override { return range; }
    bool PrinterSetup() override {
        ++setups;
        range = chosen;
        return true;
    }

    std::string folder;
    PrintRangeSettings range;
    PrintRangeSettings chosen{1, 1, 2};
    int setups = 0;
};

class Pg7List final : public printing::EstimateListView {
public:
    std::vector<printing::EstimateListRow> ListRows() const override { return rows; }
    std::string FolderBoxText() const override { return folder; }
    std::string ListFolder() const override { return folder; }
    printing::EstimateListSelection ListSelection() const override { return {}; }

    std::vector<printing::EstimateListRow> rows;
    std::string folder;
};

// One run of the report as the dialog set it up.
struct Pg7Run {
    bool preview;
    int firstPage, lastPage, copies;
    bool tntOpen, syaOpen;
    bool operator==(const Pg7Run&) const = default;
};

class EstimateListDialog : public hintest::ItemMasterFixture {
protected:
    EstimateListDialog() {
        core::CreateWorkTables(*db::Database::open(db::Location::folderAt(root_ / "work")));
        fs::create_directories(root_ / "reports");
        fs::create_directories(root_ / "files");
        host_.folder = (root_ / "reports").string();
        writeLayout("list.rp5", 6);
        writeLayout("items.rp5", 4);
        std::ofstream(root_ / "files" / "a.mi6", std::ios::binary)
            << join(headerRecords()) + join({rootItemRecord()});
        list_.folder = (root_ / "files").string() + "/";
        list_.rows = {{"a.mi6", list_.folder}};
        qprinter_.setOutputFormat(QPrinter::PdfFormat);
        qprinter_.setPageSize(QPageSize(QPageSize::A4));
    }

    void writeLayout(const char* name, int kind) {
        const std::string font = " font=\"ＭＳ 明朝\",10\n";
        const std::string d = "layout kind=" + std::to_string(kind) +
                              " paper=1 margins=100,100,100,100\n"
                              "design n=1 header=100 title=0 detail=50 footer=60 rows=10\n"
                              "item band=2 design=1 box=0,0,600,50 item=15 align=left" +
                              font + "item band=3 design=1 box=0,0,200,50 item=160 align=left" + font;
        layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(d),
                                         (root_ / "reports" / name).string());
    }

    std::unique_ptr<printing::TFrmPg7> open() {
        auto dialog =
            std::make_unique<printing::TFrmPg7>(host_, *dbm_, list_, nullptr, &catalog_, &qprinter_);
        dialog->PrepareReport = [this, d = dialog.get()](printing::TFrmQr7& form) {
            runs_.push_back({form.PreviewMode, form.QR0.PrinterSettings.FirstPage,
                             form.QR0.PrinterSettings.LastPage, form.QR0.PrinterSettings.Copies,
                             dbm_->TblTnt.active(), dbm_->TblSya.active()});
            form.Printer = &printer_;
            form.PreviewRoot = (root_ / "preview").string();
            form.MakePrinterSink = [this] { return std::make_unique<printing_test::SharedSink>(sink_); };
            form.ShowPreview = [this, d](const print::PreviewStore&) {
                visibleDuringPreview_ = d->isVisible();
                return previewResult_;
            };
        };
        return dialog;
    }

    // The texts printed, sheet by sheet.
    std::vector<std::vector<std::string>> printed() const {
        std::vector<std::vector<std::string>> sheets;
        for (const std::string& sheet : sink_.pages()) {
            std::vector<std::string> texts;
            std::istringstream lines(sheet);
            for (std::string l; std::getline(lines, l);) {
                if (l.starts_with("drawText") || l.starts_with("textRect")) {
                    const std::size_t open = l.find('"');
                    texts.push_back(l.substr(open + 1, l.size() - open - 2));
                }
            }
            sheets.push_back(texts);
        }
        return sheets;
    }

    Pg7Host host_;
    Pg7List list_;
    Pg7Catalog catalog_;
    QPrinter qprinter_;
    printing_test::A4Printer printer_;
    print::RecordingSink sink_{300, {2480, 3508}};
    std::vector<Pg7Run> runs_;
    int previewResult_ = 0;
    bool visibleDuringPreview_ = true;
};

TEST_F(EstimateListDialog, OffersTheListsLayoutsAndThePrintersPapers) {
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle().toStdString(), "件名一覧表　印刷");
    EXPECT_EQ(dialog->ReportKind, 6);
    ASSERT_EQ(dialog->ListBox1->count(), 1);
    EXPECT_EQ(dialog->ListBox1->item(0)->text().toStdString(), "list.rp5");
    EXPECT_EQ(dialog->Attributes, (std::vector<std::string>{"11A4"}));
    dialog->show();
    EXPECT_EQ(dialog->LbKami->text().toStdString(), "A4");
    EXPECT_TRUE(dialog->BtnPrt->isEnabled());
    EXPECT_EQ(dialog->LPrtName->text().toStdString(), print::kPdfPrinterName);
    EXPECT_EQ(dialog->cPName->count(), 2);
    EXPECT_FALSE(dialog->cbDefault->isChecked());

    host_.folder = (root_ / "none").string();
    auto empty = open();
    EXPECT_EQ(empty->ListBox1->count(), 0);
    EXPECT_FALSE(empty->BtnPrt->isEnabled());
    EXPECT_FALSE(empty->BtnPre->isEnabled());
}

// The layout deleted while the dialog is open: the warning, and nothing else happens.
TEST_F(EstimateListDialog, AMissingLayoutIsNamedAndNothingRuns) {
    auto dialog = open();
    dialog->show();
    fs::remove(root_ / "reports" / "list.rp5");
    host_.range = {1, 1, 3};
    dialog->BtnPrt->click();
    ASSERT_EQ(messages_.size(), 1U);
    EXPECT_EQ(messages_[0].text, "\r\nﾚﾎﾟｰﾄﾌｧｲﾙが見つかりません");
    EXPECT_EQ(messages_[0].kind, ui::MessageKind::Warning);
    EXPECT_TRUE(runs_.empty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(host_.range.Copies, 3);
}

// The person and own-company tables are as found during the run and afterwards (the list reads
// them on table objects of its own); the supplier table stays open when the dialog closes.
TEST_F(EstimateListDialog, TablesAreLeftAsFound) {
    dbm_->TblHat.open();
    auto dialog = open();
    dialog->show();
    dialog->BtnPrt->click();
    EXPECT_FALSE(dbm_->TblSya.active());
    dbm_->TblSya.open();
    dialog->BtnPrt->click();
    EXPECT_EQ(runs_, (std::vector<Pg7Run>{{false, 0, 0, 1, false, false}, {false, 0, 0, 1, false, true}}));
    EXPECT_FALSE(dbm_->TblTnt.active());
    EXPECT_TRUE(dbm_->TblSya.active());
    ASSERT_EQ(printed().size(), 2U);
    EXPECT_EQ(printed()[0], (std::vector<std::string>{"本社改修工事", "1"}));
    dialog->reject();
    EXPECT_TRUE(dbm_->TblHat.active());
    EXPECT_TRUE(messages_.empty());
}

// A table that cannot be opened ends the run before the report exists: the dialog is back, the
// progress dialog gone, the own-company table as found and the range reset.
TEST_F(EstimateListDialog, AFailureBeforeTheReportStillRestoresTheDialog) {
    auto dialog = open();
    dialog->show();
    dbm_->TblDrv.close();
    dbm_->TblDrv.setTableName("M8NONE.DB");
    host_.range = {1, 1, 3};
    EXPECT_ANY_THROW(dialog->BtnPreClick(dialog->BtnPrt));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dbm_->TblSya.active());
    EXPECT_EQ(host_.range.Copies, 1);
    EXPECT_TRUE(dialog->findChildren<printing::TFrmPMsg2*>().isEmpty());
    EXPECT_TRUE(runs_.empty());
}

// Print asked from the preview prints once with the range and copies of the preview's run; the
// range is reset after that print. The dialog stays out of the way during a run.
TEST_F(EstimateListDialog, PreviewThenPrintFromThePreview) {
    auto dialog = open();
    dialog->show();
    dialog->Button1->click();
    EXPECT_EQ(host_.setups, 1);
    EXPECT_TRUE(dialog->isVisible());
    previewResult_ = printing::kPrintFromPreview;
    dialog->BtnPre->click();
    EXPECT_FALSE(visibleDuringPreview_);
    EXPECT_EQ(runs_, (std::vector<Pg7Run>{{true, 1, 1, 2, false, false}, {false, 1, 1, 2, false, false}}));
    EXPECT_EQ(printed().size(), 1U);
    EXPECT_EQ(host_.range.FromPage, 0);
    EXPECT_EQ(host_.range.Copies, 1);
    EXPECT_EQ(dialog->Tag, 0);
    EXPECT_TRUE(dialog->isVisible());
}

}  // namespace

namespace {

// The files that could not be read (an empty one, thirty cut ones) are named after the run, one
// entry each, in the list of one box that scrolls; the run goes on.
TEST_F(EstimateListDialog, UnreadableFilesAreNamedInOneListAfterTheRun) {
    std::ofstream(root_ / "files" / "empty.mi6", std::ios::binary).flush();
    list_.rows.push_back({"empty.mi6", list_.folder});
    for (int n = 0; n < 30; ++n) {
        const std::string name = "cut" + std::to_string(n) + ".mi6";
        std::ofstream(root_ / "files" / name, std::ios::binary) << std::string(100, '\0');
        list_.rows.push_back({name, list_.folder});
    }
    auto dialog = open();
    dialog->show();
    dialog->BtnPrt->click();
    ASSERT_EQ(messages_.size(), 1U);
    EXPECT_EQ(messages_[0].text, printing::kDamagedFilesHeading);
    ASSERT_EQ(messages_[0].list.size(), 31U);
    EXPECT_EQ(messages_[0].list[0], "empty.mi6: 見積ｿﾞﾙﾃのﾌｧｲﾙではありません");
    EXPECT_TRUE(messages_[0].list[1].starts_with("cut0.mi6: ")) << messages_[0].list[1];
    EXPECT_EQ(messages_[0].kind, ui::MessageKind::Warning);
    EXPECT_EQ(messages_[0].buttons, ui::Buttons::Yes);
    // The estimate of the list prints; the 31 blank rows take the pages after it.
    ASSERT_EQ(printed().size(), 4U);
    EXPECT_EQ(printed()[0].front(), "本社改修工事");
}

}  // namespace

namespace {

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A list of many files printed to a PDF file: the progress dialog counts the files as it reads
// them, and its cancel button, clicked in the middle, leaves the PDF file the user had as it was.
TEST_F(EstimateListDialog, TheProgressCountsTheFilesAndItsCancelKeepsTheOldPdf) {
    for (int n = 1; n <= 40; ++n) {
        const std::string name = "e" + std::to_string(n) + ".mi6";
        fs::copy_file(root_ / "files" / "a.mi6", root_ / "files" / name);
        list_.rows.push_back({name, list_.folder});
    }
    const fs::path pdf = root_ / "out" / "list.pdf";
    fs::create_directories(pdf.parent_path());
    const std::string old = "%PDF-1.4 the list printed last month";
    std::ofstream(pdf, std::ios::binary) << old;

    auto dialog = open();
    const auto prepare = dialog->PrepareReport;
    dialog->PrepareReport = [&](printing::TFrmQr7& form) {
        prepare(form);
        form.MakePrinterSink = [&pdf] { return std::make_unique<print::PdfSink>(pdf.string()); };
    };
    dialog->show();
    std::vector<QString> seen;
    QString clickedAt;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (printing::TFrmPMsg2* box : dialog->findChildren<printing::TFrmPMsg2*>()) {
            const QString text = box->LName->text();
            if (!box->isVisible() || (!seen.empty() && seen.back() == text)) {
                continue;
            }
            seen.push_back(text);
            const qsizetype slash = text.indexOf(QStringLiteral(" / "));
            if (clickedAt.isEmpty() && slash > 0 && text.sliced(6, slash - 6).toInt() >= 12) {
                clickedAt = text;
                QTest::mouseClick(box->Button1, Qt::LeftButton);
            }
        }
    });
    watch.start();
    QTest::mouseClick(dialog->BtnPrt, Qt::LeftButton);
    watch.stop();

    ASSERT_FALSE(seen.empty()) << "no progress dialog";
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), QStringLiteral("件名一覧表　1 / 41 ﾌｧｲﾙ")) != seen.end());
    ASSERT_FALSE(clickedAt.isEmpty());
    EXPECT_EQ(seen.back(), clickedAt) << "the run went on after the cancel";
    EXPECT_EQ(dialog->Tag, printing::kRunCancelled);
    EXPECT_EQ(fileBytes(pdf), old);
    for (const auto& entry : fs::directory_iterator(pdf.parent_path())) {
        EXPECT_EQ(entry.path(), pdf) << "a part written is left beside the file";
    }
    EXPECT_TRUE(messages_.empty()) << messages_.front().text;
    EXPECT_TRUE(dialog->findChildren<printing::TFrmPMsg2*>().isEmpty());
}

}  // namespace
