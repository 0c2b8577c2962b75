/*
 * Drives the item master's print dialog TFrmPg2 from its list of layout files to the recorded
 * pages. The fixture writes layouts of several kinds and forms into a reports folder, and its
 * PrepareReport hook redirects the report to a fake printer, a recording sink and a prepared
 * preview answer. A test calls ListReportFiles first, because that fills the list and enables the
 * buttons, then selects a layout, sets a code range and presses print or preview. The runs, the
 * recorded pages, the messages and the host's range are then compared.
 */
#include "printing/tfrmpg2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "layoutfile/layoutdescription.h"
#include "layoutfile/layoutrecords.h"
#include "printing/tfrmqr4.h"
#include "tests/printing/runfakes.h"
#include "tests/support/itemmasterfixture.h"

namespace {

using printing::PrintRangeSettings;

// Supplies the layout folder and the print range. The printer set-up succeeds at once by copying
// chosen into range, as if a user had entered those values.
class Pg2Host final : public printing::ListPrintHost {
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
    // Pages 2 to 3 in 2 copies, all different from the reset values 0, 0 and 1, so a lost or early
    // reset can be seen.
    PrintRangeSettings chosen{2, 3, 2};
    int setups = 0;
};

// A kind-4 layout: the class name in the header, row number and code in the rows.
std::string pg2Layout(int rows) {
    // Only the number of rows varies: 10 gives a usable list, 0 a layout that reads correctly but
    // has no room for an item.
    return "layout kind=4 paper=1 margins=100,100,100,100\n"
           "design n=1 header=200 title=0 detail=50 footer=60 rows=" +
           std::to_string(rows) +
           "\n"
           "item band=1 design=1 box=0,0,800,60 item=127 align=left font=\"ＭＳ 明朝\",10\n"
           "item band=2 design=1 box=0,0,100,50 item=24 align=right font=\"ＭＳ 明朝\",10\n"
           "item band=2 design=1 box=200,0,300,50 item=68 align=left font=\"ＭＳ 明朝\",10\n";
}

// First record of a 193-byte legacy layout: paper at 1, kind at 138, version at 139.
std::string pg2Legacy(char kind, unsigned version, int paper) {
    std::string b(193, '\0');
    b[1] = static_cast<char>(paper);
    b[138] = kind;
    // The version takes two bytes, low byte first: 200 is stored as 200 and 0.
    b[139] = static_cast<char>(version & 0xFF);
    b[140] = static_cast<char>(version >> 8);
    return b;
}

// One run of the report as the dialog set it up.
struct Pg2Run {
    bool preview;
    int firstPage, lastPage, copies;
    // Lets a whole vector of runs be compared in one expectation.
    bool operator==(const Pg2Run&) const = default;
};

// Builds the dialog on the base fixture's item data and a reports folder of its own. The files
// cover what the listing must tell apart: current and legacy layouts of kind 4, one of another
// kind and one that is too short.
class ItemListDialog : public hintest::ItemMasterFixture {
protected:
    ItemListDialog() {
        host_.folder = (root_ / "reports").string();
        std::filesystem::create_directories(root_ / "reports");
        layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(pg2Layout(10)),
                                         (root_ / "reports" / "list.rp5").string());
        layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(pg2Layout(0)),
                                         (root_ / "reports" / "norows.rp5").string());
        write("old.mrp", pg2Legacy('4', 200, 2));
        // A 225-byte record with the kind at offset 3; kind '1' keeps it out of this dialog's
        // list.
        write("estimate.rp5", std::string(3, '\0') + "1" + std::string(221, '\0'));
        // Kind 4 again, under a name that differs from list.rp5 only in case; the listing is
        // expected to show the lower-case name alone.
        write("LIST.RP5", std::string(3, '\0') + "4" + std::string(221, '\0'));
        write("short.rp2", "4");
        dialog_ = std::make_unique<printing::TFrmPg2>(host_, *dbm_);
        // Called for each report the dialog sets up, before it runs. The settings are noted first,
        // then the outputs are replaced so that nothing reaches a real printer or preview window.
        dialog_->PrepareReport = [this](printing::TFrmQr4& form) {
            runs_.push_back({form.PreviewMode, form.QR0.PrinterSettings.FirstPage,
                             form.QR0.PrinterSettings.LastPage, form.QR0.PrinterSettings.Copies});
            form.Printer = &printer_;
            form.PreviewRoot = (root_ / "preview").string();
            // Each sink made here writes to the same sink_, which keeps the pages after the
            // report's own sink is gone.
            form.MakePrinterSink = [this] { return std::make_unique<printing_test::SharedSink>(sink_); };
            form.ShowPreview = [this](const print::PreviewStore&) {
                // Taken while the preview is up, the only moment at which the dialog should be
                // hidden.
                visibleDuringPreview_ = dialog_->isVisible();
                return previewResult_;
            };
        };
    }

    void write(const char* name, const std::string& bytes) {
        // Binary mode keeps the bytes as given; the string's length counts, so embedded zero bytes
        // are written too.
        std::ofstream(root_ / "reports" / name, std::ios::binary) << bytes;
    }

    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        for (int i = 0; i < dialog_->ListBox1->count(); ++i) {
            out.push_back(dialog_->ListBox1->item(i)->text().toStdString());
        }
        return out;
    }
    void select(const char* name) {
        const auto found = dialog_->ListBox1->findItems(QString::fromUtf8(name), Qt::MatchExactly);
        // A failed assertion leaves only this helper; the calling test goes on with the old
        // selection.
        ASSERT_EQ(found.size(), 1);
        dialog_->ListBox1->setCurrentItem(found.front());
    }
    // The codes printed, page by page.
    std::vector<std::vector<std::string>> printedCodes() const {
        std::vector<std::vector<std::string>> pages;
        for (const std::string& sheet : sink_.pages()) {
            std::vector<std::string> codes;
            std::istringstream lines(sheet);
            for (std::string l; std::getline(lines, l);) {
                const std::size_t open = l.find('"');
                if ((l.starts_with("drawText") || l.starts_with("textRect")) && open != std::string::npos) {
                    // The text runs from after the first quote to before the closing one, the
                    // line's last character. Four bytes mark an item code such as 3001; shorter
                    // row numbers and longer class names drop out.
                    const std::string text = l.substr(open + 1, l.size() - open - 2);
                    if (text.size() == 4) {
                        codes.push_back(text);
                    }
                }
            }
            // Added even when no code was found, so a blank page would show up as an empty entry.
            pages.push_back(codes);
        }
        return pages;
    }
    void type(QWidget* w, const QString& text) {
        w->setFocus();
        for (const QChar c : text) {
            // The event carries only the character and no key code, so the edits have to judge the
            // text itself.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : w,
                                    &press);
        }
    }

    Pg2Host host_;
    std::unique_ptr<printing::TFrmPg2> dialog_;
    std::vector<Pg2Run> runs_;
    printing_test::A4Printer printer_;
    // A4 at 300 dots per inch: 210 mm / 25.4 * 300 is about 2480, and 297 mm gives 3508.
    print::RecordingSink sink_{300, {2480, 3508}};
    int previewResult_ = 0;
    // Starts as true, so the check for a hidden dialog fails if no preview was shown.
    bool visibleDuringPreview_ = true;
};

TEST_F(ItemListDialog, ListsTheKindsLayoutsWithTheirPapers) {
    dialog_->ListReportFiles();
    EXPECT_EQ(dialog_->windowTitle().toStdString(), "品名ﾏｽﾀ 印刷");
    EXPECT_EQ(listed(), (std::vector<std::string>{"list.rp5", "norows.rp5", "old.mrp"}));
    // Runs parallel to the list: entry i belongs to row i.
    EXPECT_EQ(dialog_->Attributes, (std::vector<std::string>{"11A4", "11A4", "10B4"}));
    // The file too short for its first record is named once, after the listing.
    ASSERT_EQ(messages_.size(), 1U);
    EXPECT_NE(messages_[0].text.find("short.rp2"), std::string::npos);

    EXPECT_EQ(dialog_->ListBox1->currentRow(), 0);
    EXPECT_EQ(dialog_->LbKami->text().toStdString(), "A4");
    EXPECT_FALSE(dialog_->CbFPixel->isEnabled());
    select("old.mrp");
    EXPECT_EQ(dialog_->LbKami->text().toStdString(), "B4");
    EXPECT_TRUE(dialog_->CbFPixel->isEnabled());
    EXPECT_TRUE(dialog_->BtnPrt->isEnabled());
}

TEST_F(ItemListDialog, NoLayoutFolderListsNothing) {
    // The host is asked again on listing, so clearing the folder after the dialog was built still
    // takes effect.
    host_.folder.clear();
    dialog_->ListReportFiles();
    EXPECT_EQ(dialog_->ListBox1->count(), 0);
    EXPECT_FALSE(dialog_->BtnPrt->isEnabled());
    EXPECT_FALSE(dialog_->BtnPre->isEnabled());
}

// The code edits take digits and editing keys only; the codes choose the items printed.
TEST_F(ItemListDialog, CodeRanges) {
    dialog_->ListReportFiles();
    dialog_->show();
    // The letter, the hyphen and the space are dropped, which leaves 3, 0, 0 and 2.
    type(dialog_->Edit1, QStringLiteral("3a0-0 2"));
    EXPECT_EQ(dialog_->Edit1->text().toStdString(), "3002");

    struct Case {
        const char* from;
        const char* to;
        std::vector<std::vector<std::string>> pages;
        const char* message;
        std::size_t runs;  // reports set up
    };
    // An empty lower end is open, but a lower end without an upper one is refused. Codes 3001 to
    // 3005 share a page and 4001 starts another, so "3002" to "4000" gives one page with 3002 and
    // 3005. Eleven digits exceed a 32-bit integer and are reported as no valid number. Both
    // refusals come before a report is set up, hence 0 runs.
    const Case cases[] = {
        {"", "", {{"3001", "3002", "3005"}, {"4001"}}, nullptr, 1},
        {"", "3004", {{"3001", "3002"}}, nullptr, 1},
        {"3002", "4000", {{"3002", "3005"}}, nullptr, 1},
        // No item in the range: said, no page, not even a blank one.
        {"5000", "5999", {}, "\r\n印刷するデータがありません", 1},
        {"3001", "", {}, "\r\n行範囲指定の誤り", 0},
        {"99999999999", "", {}, "\r\n'99999999999' は有効な整数値ではありません（品ｺｰﾄﾞ）", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "-" + c.to);
        // The cases share one dialog and one sink, so what the previous case recorded is cleared
        // first.
        sink_ = print::RecordingSink{300, {2480, 3508}};
        messages_.clear();
        runs_.clear();
        dialog_->Edit1->setText(QString::fromUtf8(c.from));
        dialog_->Edit2->setText(QString::fromUtf8(c.to));
        dialog_->BtnPrt->click();
        EXPECT_EQ(printedCodes(), c.pages);

        // Compares two truth values: calls must be recorded exactly when pages are expected.
        EXPECT_TRUE(sink_.calls().empty() == c.pages.empty()) << "a job only for pages";
        if (c.message != nullptr) {
            ASSERT_EQ(messages_.size(), 1U);
            EXPECT_EQ(messages_[0].text, c.message);
        } else {
            EXPECT_TRUE(messages_.empty());
        }
        EXPECT_EQ(runs_.size(), c.runs);
        EXPECT_TRUE(dialog_->isVisible());
    }
}

// Print asked from the preview prints once, with the range and copies of the preview's run; the
// range is reset after that print. The dialog stays out of the way during a run.
TEST_F(ItemListDialog, PreviewThenPrintFromThePreview) {
    dialog_->ListReportFiles();
    dialog_->show();
    // The set-up copies the host's chosen range, pages 2 to 3 in 2 copies, which both runs below
    // must carry.
    dialog_->BtnSet->click();
    EXPECT_EQ(host_.setups, 1);
    EXPECT_TRUE(dialog_->isVisible());
    previewResult_ = printing::kPrintFromPreview;
    dialog_->BtnPre->click();
    EXPECT_FALSE(visibleDuringPreview_);
    EXPECT_EQ(runs_, (std::vector<Pg2Run>{{true, 2, 3, 2}, {false, 2, 3, 2}}));
    // The range ends at page 3, but the report has only two pages, so page 2 alone is printed. The
    // copies go to the printer settings and do not repeat the recorded page.
    EXPECT_EQ(sink_.pages().size(), 1U);  // page 2 of the two: class 4
    EXPECT_EQ(printedCodes(), (std::vector<std::vector<std::string>>{{"4001"}}));
    EXPECT_EQ(host_.range.FromPage, 0);
    EXPECT_EQ(host_.range.ToPage, 0);
    EXPECT_EQ(host_.range.Copies, 1);
    EXPECT_EQ(dialog_->Tag, 0);
    EXPECT_TRUE(dialog_->isVisible());
}

// A layout whose pages take no rows is refused before anything prints; the dialog comes back and
// the range is reset.
TEST_F(ItemListDialog, LayoutWithoutRowsIsRefused) {
    dialog_->ListReportFiles();
    dialog_->show();
    select("norows.rp5");
    // Three copies, so that the reset to one can be seen after the refusal.
    host_.range = {1, 1, 3};
    // The handler is called directly, because Qt does not support exceptions thrown through its
    // signal and event handling. The dialog must show itself again and reset the range although
    // the exception passes through it.
    EXPECT_THROW(dialog_->BtnPreClick(dialog_->BtnPrt), printing::ItemListLayoutRefused);
    EXPECT_TRUE(sink_.pages().empty());
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(host_.range.Copies, 1);
}

}  // namespace
