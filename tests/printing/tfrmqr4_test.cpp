#include "printing/tfrmqr4.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/rounding.h"
#include "layoutfile/layoutdescription.h"
#include "layoutfile/layoutrecords.h"
#include "platform/text/datetime.h"
#include "printing/layoutslots.h"
#include "printing/nothingtoprint.h"
#include "printing/numberitems.h"
#include "printing/reportstate.h"
#include "tests/printing/runfakes.h"
#include "tests/support/calcsettingsguard.h"
#include "tests/support/itemmasterfixture.h"
#include "tests/support/pdftools.h"
#include "tests/support/previewpdf.h"

namespace {

using printing::TFrmQr4;
using Texts = std::vector<std::string>;

// The fixture's item master (classes 3, 4 and 7 named "分類"; items 3001, 3002, 3005, 4001) with
// two more classes: 1001-1005 in 鋼材類 and 2001 in 塗料類.
class ItemListReport : public hintest::ItemMasterFixture {
protected:
    ItemListReport() {
        add(core::tablefile::M7HIMST, "ZOLTHIN6", {{"fCD", 1}, {"fHinsyu", 110}, {"fMei", "鋼材類"}});
        add(core::tablefile::M7HIMST, "ZOLTHIN6", {{"fCD", 2}, {"fHinsyu", 220}, {"fMei", "塗料類"}});
        for (int code = 1001; code <= 1005; ++code) {
            addItem(code, "P", "品");
        }
        addItem(2001, "Q", "塗");
        dbm_->TblHin.open();
        core::ApplyCalcSettings({});
    }

    // A layout of one design for both page kinds: header (class name 127, page number 002), the
    // row number 024 and the code 068 in the rows, the counts 131 in the footer.
    std::unique_ptr<TFrmQr4> makeForm(int rows = 10) {
        auto form = std::make_unique<TFrmQr4>(printing::ItemListTablesOf(*dbm_));
        TFrmQr4& f = *form;
        using namespace printing;
        f.Today = [] { return *text::encodeDate(2024, 5, 6); };
        f.BandHeights[kPageHeaderSlot][1] = 200;
        f.BandHeights[kDetailSlot][1] = 50;
        f.BandHeights[kPageFooterSlot][1] = 60;
        f.DetailRows[1] = static_cast<std::int16_t>(rows);
        f.Printer = &printer_;
        f.Progress = &progress_;
        f.MakePrinterSink = [this] { return std::make_unique<printing_test::SharedSink>(sink_); };
        label(f, &f.QRBand1, "KPr11127", 100);
        label(f, &f.QRBand1, "KPr11002", 1500);
        label(f, &f.QRBand2, "KPr21024", 10);
        label(f, &f.QRBand2, "KPr21068", 100);
        label(f, &f.QRBand2, "KPr31131", 100);
        return form;
    }

    static printables::TZEQRLabel& label(TFrmQr4& f, printing::TQRContainer* band, const std::string& name,
                                         int left, int top = 10) {
        auto& l = f.Add<printables::TZEQRLabel>(name, band);
        printables::TZEPrintableSize size;
        size.SetDimension(printables::TZEPrintableSize::kLeft, static_cast<std::int16_t>(left));
        size.SetDimension(printables::TZEPrintableSize::kTop, static_cast<std::int16_t>(top));
        size.SetDimension(printables::TZEPrintableSize::kWidth, 400);
        size.SetDimension(printables::TZEPrintableSize::kHeight, 30);
        l.SetSize(size);
        l.SetCaption(" ");
        return l;
    }

    int run(TFrmQr4& f, std::int32_t from, std::int32_t to) {
        printing::FinishPageDesigns(f);
        f.SetCodeRange(from, to);
        f.PrintPages();
        return f.Tag;
    }

    // The texts drawn on each sheet, in drawing order.
    std::vector<Texts> sheetTexts() const {
        std::vector<Texts> sheets;
        for (const std::string& sheet : sink_.pages()) {
            Texts texts;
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

    // Rows numbered 1..rows, the codes filling the first of them.
    static Texts rowTexts(const std::vector<int>& codes, int rows) {
        Texts texts;
        for (int row = 1; row <= rows; ++row) {
            texts.push_back(std::to_string(row));
            if (row <= static_cast<int>(codes.size())) {
                texts.push_back(std::to_string(codes[static_cast<std::size_t>(row - 1)]));
            }
        }
        return texts;
    }
    static Texts page(const std::string& className, int pageNo, const Texts& rows,
                      const std::string& counts) {
        Texts texts{className, std::to_string(pageNo)};
        texts.insert(texts.end(), rows.begin(), rows.end());
        texts.push_back(counts);
        return texts;
    }

    bool tablesClosed(const TFrmQr4& f) const { return !f.TblHin.active() && !f.TblHin0.active(); }

    printing_test::A4Printer printer_;
    printing_test::FakeProgress progress_;
    print::RecordingSink sink_{300, {2480, 3508}};
    testsupport::CalcSettingsGuard calcGuard_;
};

// Every class on pages of its own with exactly the page's rows, the rows after the class blank but
// numbered; the whole master's size beside the range's.
TEST_F(ItemListReport, ClassesStartNewPagesAndBlankRowsKeepTheirNumbers) {
    auto f = makeForm(10);
    EXPECT_EQ(run(*f, 1000, 2999), 0);
    EXPECT_EQ(sheetTexts(), (std::vector<Texts>{
                                page("鋼材類", 1, rowTexts({1001, 1002, 1003, 1004, 1005}, 10), "6/10"),
                                page("塗料類", 2, rowTexts({2001}, 10), "6/10"),
                            }));
    EXPECT_TRUE(tablesClosed(*f));
    // The data module's own tables stay as the dialog opened them.
    EXPECT_TRUE(dbm_->TblHin.active());
}

TEST_F(ItemListReport, AClassLongerThanAPageGoesOnWithItsName) {
    addItem(1006, "P", "品");
    addItem(1007, "P", "品");
    auto f = makeForm(5);
    EXPECT_EQ(run(*f, 1000, 2999), 0);
    EXPECT_EQ(sheetTexts(), (std::vector<Texts>{
                                page("鋼材類", 1, rowTexts({1001, 1002, 1003, 1004, 1005}, 5), "8/12"),
                                page("鋼材類", 2, rowTexts({1006, 1007}, 5), "8/12"),
                                page("塗料類", 3, rowTexts({2001}, 5), "8/12"),
                            }));
}

// 0 as the upper bound is every code, and the caller learns it; a class missing from the class
// table prints no name rather than the previous class's.
TEST_F(ItemListReport, WholeMasterAndAClassWithoutItsRow) {
    addItem(5001, "Z", "無分類");
    auto f = makeForm(10);
    std::int32_t from = 0;
    std::int32_t to = 0;
    f->SetCodeRange(from, to);
    EXPECT_EQ(to, 99999);
    printing::FinishPageDesigns(*f);
    f->PrintPages();
    const std::vector<Texts> sheets = sheetTexts();
    ASSERT_EQ(sheets.size(), 5U);
    EXPECT_EQ(sheets[2], page("分類", 3, rowTexts({3001, 3002, 3005}, 10), "11/11"));
    EXPECT_EQ(sheets[3], page("分類", 4, rowTexts({4001}, 10), "11/11"));
    Texts withoutClass{"5"};
    for (const std::string& t : rowTexts({5001}, 10)) {
        withoutClass.push_back(t);
    }
    withoutClass.push_back("11/11");
    EXPECT_EQ(sheets[4], withoutClass);
}

// A code range without items, and an empty item master, print nothing, not even a blank page, and
// say so.
TEST_F(ItemListReport, NoItemInTheRangeSaysSoAndPrintsNothing) {
    for (const bool emptyMaster : {false, true}) {
        if (emptyMaster) {
            dbm_->TblHin.first();
            while (!dbm_->TblHin.eof()) {
                dbm_->TblHin.del();
            }
        }
        for (const bool preview : {false, true}) {
            auto f = makeForm(10);
            f->PreviewMode = preview;
            int shown = 0;
            f->ShowPreview = [&shown](const print::PreviewStore&) { return ++shown, 0; };
            f->PreviewRoot = (root_ / "preview").string();
            EXPECT_THROW(run(*f, emptyMaster ? 0 : 5000, emptyMaster ? 0 : 5999), printing::NothingToPrint);
            EXPECT_EQ(f->Tag, 0);
            EXPECT_EQ(shown, 0);
            EXPECT_TRUE(sink_.calls().empty()) << "no job begun";
            EXPECT_FALSE(f->TblHin.active()) << "the list's tables are closed";
        }
    }
}

// The later pages' own detail design of another height: the rows are clipped to it and the
// page-level grids take it.
TEST_F(ItemListReport, LaterPageRowsTakeTheirOwnDesignsHeight) {
    addItem(1006, "P", "品");
    auto f = makeForm(5);
    using namespace printing;
    f->OwnDesignFlags[kDetailSlot][2] = 1;
    f->BandHeights[kDetailSlot][2] = 80;
    label(*f, &f->QRBand2, "KPr22024", 10, 40);
    EXPECT_EQ(run(*f, 1000, 1999), 0);
    EXPECT_EQ(f->DetailRowHeight, 80);
    // The clip of each row: 50 tenths (59 pixels at 300 dpi) on page 1, 80 (94) on page 2.
    const auto rowClipHeights = [&](std::size_t sheet) {
        std::vector<int> heights;
        std::istringstream lines(sink_.pages().at(sheet));
        for (std::string l; std::getline(lines, l);) {
            int left = 0, top = 0, right = 0, bottom = 0;
            if (std::sscanf(l.c_str(), "clip %d,%d,%d,%d", &left, &top, &right, &bottom) == 4 &&
                bottom - top < 100) {
                heights.push_back(bottom - top);
            }
        }
        return heights;
    };
    // Rows start on whole pixels, so a clip may take one pixel more or less.
    const auto near = [](const std::vector<int>& heights, int want) {
        return heights.size() == 5 &&
               std::all_of(heights.begin(), heights.end(), [want](int h) { return std::abs(h - want) <= 1; });
    };
    EXPECT_TRUE(near(rowClipHeights(0), 59));
    EXPECT_TRUE(near(rowClipHeights(1), 94));
    EXPECT_EQ(sheetTexts().at(1), page("鋼材類", 2, rowTexts({}, 5), "6/11"));
}

// A cancel and an error during the run both leave the item master's tables closed.
TEST_F(ItemListReport, CancelAndErrorCloseTheTables) {
    {
        auto f = makeForm(3);
        progress_.cancelAtCheck = 3;
        EXPECT_EQ(run(*f, 1000, 2999), printing::kRunCancelled);
        EXPECT_TRUE(tablesClosed(*f));
        // The rows of the range are counted as they print, up to the cancel (the page's check,
        // then one before each row).
        EXPECT_EQ(progress_.counts, (std::vector<std::string>{"1/6 行"}));
    }
    {
        auto f = makeForm(3);
        progress_.cancelAtCheck = 0;
        int calls = 0;
        f->Today = [&calls]() -> double {
            if (++calls > 2) {
                throw std::runtime_error("clock");
            }
            return 45000;
        };
        EXPECT_THROW(run(*f, 1000, 2999), std::runtime_error);
        EXPECT_TRUE(tablesClosed(*f));
    }
    EXPECT_FALSE(dbm_->TblHik.active());
}

TEST_F(ItemListReport, PageLabels) {
    dbm_->TblHik.open();
    auto f = makeForm();
    for (int item : {39, 40, 41, 42, 98, 128, 131, 132}) {
        label(*f, &f->QRBand1, printing::ItemLabelName(11, item), 200);
    }
    std::int32_t from = 1001;
    std::int32_t to = 1003;
    f->SetCodeRange(from, to);
    // A window's class cursor standing on a class names no class for the list.
    dbm_->TblHme.open();
    ASSERT_TRUE(dbm_->TblHme.findKey({db::Value(1)}));
    const auto captions = [&] {
        std::vector<std::string> out;
        for (int item : {2, 39, 40, 41, 42, 98, 127, 128, 131, 132}) {
            out.push_back(f->Find<printables::TZEQRLabel>(printing::ItemLabelName(11, item))->Caption());
        }
        return out;
    };
    // No class found yet: 127 and 128 blank.
    f->SectionPageNo = 3;
    f->FillPageLabels(1, 1);
    EXPECT_EQ(captions(),
              (std::vector<std::string>{"3", "令和", "6", "5", "6", "1", " ", " ", "3/10", "標準"}));

    struct Style {
        int style, start, first, page;
        const char* text;
    };
    for (const Style& s : {Style{1, 1, 1, 2, "(2)"}, Style{2, 2, 5, 4, "-7-"}, Style{0, 3, 1, 2, "-7-"},
                           Style{0, 3, 1, 3, "1"}}) {
        f->PageNumberStyle = static_cast<std::int16_t>(s.style);
        f->PrintStartPage = static_cast<std::int16_t>(s.start);
        f->FirstPageNumber = static_cast<std::int16_t>(s.first);
        f->SectionPageNo = s.page;
        f->FillPageLabels(1, 1);
        // Before the start page the label keeps what it had.
        EXPECT_EQ(captions().front(), s.text) << s.style;
    }
}

// The values of one item: the name over its labels, prices with the zero option, labour factors,
// rates, the set mark and the picture fitted into its box.
TEST_F(ItemListReport, DetailLabels) {
    add(core::tablefile::M8HINMEI, "ZOLTHIN6",
        {{"fCD", 1101},
         {"fMei", "AB_CD_EF"},
         {"fHinban", "H-1"},
         {"fTani", "本"},
         {"fTanka", 1234.5},
         {"fGenka", 0.0},
         {"fTeika", 2000.0},
         {"fKake1", 0.25},
         {"fKake2", 0.0},
         {"fRi1", 5},
         {"fRi2", 0},
         {"fSetFlg", "1"},
         {"fHokyu", 1.5},
         {"fHinsyu", 110},
         {"fURL", "http://x"},
         {"fExpCD1", "E1"}});
    auto f = makeForm();
    const int items[] = {25, 26, 150, 323, 28, 29, 46, 325, 67, 68, 129, 130, 76, 78, 176, 277, 306, 177};
    for (int item : items) {
        if (item == 68) {
            continue;  // the form's own
        }
        label(*f, &f->QRBand2, printing::ItemLabelName(21, item), 200);
    }
    ASSERT_TRUE(f->TblHin.findKey({db::Value(1101)}));
    const auto fill = [&] {
        for (int i = 0; i < f->ComponentCount(); ++i) {
            if (auto* l = f->Components(i).As<printables::TZEQRLabel>()) {
                l->SetCaption(" ");
            }
        }
        f->FillDetailLabels(1);
        std::vector<std::string> out;
        for (int item : items) {
            out.push_back(f->Find<printables::TZEQRLabel>(printing::ItemLabelName(21, item))->Caption());
        }
        return out;
    };
    f->ReportOptions[1] = 1;  // 小数点以下 ｾﾞﾛ 印刷しない
    EXPECT_EQ(fill(),
              (std::vector<std::string>{"H-1", "AB", "CD", "EF", "本", "1234.5", "0", "2000", "110", "1101",
                                        "0.2500", "", "5", "", "ｾｯﾄ", "1.5", "http://x", "E1"}));
    // 単価 ｾﾞﾛ 印刷しない: the zero cost stays blank; others print as before.
    f->ReportOptions[3] = 1;
    EXPECT_EQ(fill()[6], " ");
    EXPECT_EQ(fill()[5], "1234.5");

    for (const auto& [flag, text] : {std::pair{"2", "子品番"}, std::pair{"", " "}, std::pair{"3", " "}}) {
        f->TblHin.edit();
        f->TblHin.field("fSetFlg").setString(flag);
        f->TblHin.post();
        EXPECT_EQ(fill()[14], text) << flag;
    }
}

TEST_F(ItemListReport, PictureFitsItsBox) {
    QImage picture(200, 400, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    addItem(1101, "G", "絵");
    addItem(1102, "B", "壊");
    auto f = makeForm();
    for (const auto& [code, bytes] :
         {std::pair{1101, std::string(jpeg.constData(), static_cast<std::size_t>(jpeg.size()))},
          std::pair{1102, std::string("not a picture")}}) {
        ASSERT_TRUE(f->TblHin.findKey({db::Value(code)}));
        f->TblHin.edit();
        f->TblHin.field("fImage").setBlob(bytes);
        f->TblHin.post();
    }
    auto& box = label(*f, &f->QRBand2, "KPr21293", 200);
    box.SetBounds(10, 0, 100, 100);
    box.SetAlignment(printables::TAlignment::taCenter);
    auto& image = f->Add<printing::TQRImage>("IPr21293", &f->QRBand2);
    image.SetBounds(0, 0, 10, 10);
    ASSERT_TRUE(f->TblHin.findKey({db::Value(1101)}));
    f->FillDetailLabels(1);
    EXPECT_FALSE(image.Picture.isNull());
    EXPECT_EQ(image.Left(), 35);
    EXPECT_EQ(image.Width(), 50);
    EXPECT_EQ(image.Height(), 100);
    // The next row first loses the picture; one that does not decode leaves it empty.
    f->RowOnPage = 2;
    ASSERT_TRUE(f->TblHin.findKey({db::Value(1102)}));
    f->PrintDetailRow(0, 1, 1);
    EXPECT_TRUE(image.Picture.isNull());
}

// The list layout a new installation ships prints the list as it is.
TEST_F(ItemListReport, TheShippedLayoutPrintsTheList) {
    std::ifstream in(std::filesystem::path(ZOLT_TEST_FIXTURES) / ".." / ".." / "printing" / "defaultlayouts" /
                     "itemmaster-list.txt");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string layout = (root_ / "品名ﾏｽﾀA4.rp5").string();
    layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(text.str()), layout);
    printing::ItemListRequest request;
    request.LayoutFile = layout;
    request.FromCode = 1000;
    request.ToCode = 2999;
    const int tag =
        printing::RunItemMasterList(request, printing::ItemListTablesOf(*dbm_), [this](TFrmQr4& f) {
            f.Printer = &printer_;
            f.MakePrinterSink = [this] { return std::make_unique<printing_test::SharedSink>(sink_); };
        });
    EXPECT_EQ(tag, 0);
    const std::vector<Texts> sheets = sheetTexts();
    ASSERT_EQ(sheets.size(), 2U);
    for (const char* text : {"品名マスターリスト", "標準", "鋼材類", "6/10", "1001", "1005", "37", "-1-"}) {
        EXPECT_NE(std::find(sheets[0].begin(), sheets[0].end(), text), sheets[0].end()) << text;
    }
    EXPECT_NE(std::find(sheets[1].begin(), sheets[1].end(), "塗料類"), sheets[1].end());
}

// The text a PDF holds inside a place of its first page, given in tenths of a millimetre from the
// sheet's corner, blanks and line ends left out.
std::string textInside(const std::filesystem::path& pdf, int left, int top, int width, int height) {
    // At 254 dots per inch one dot is a tenth of a millimetre.
    const std::string raw = testsupport::CommandOutput(
        "pdftotext -q -raw -f 1 -l 1 -r 254 -x " + std::to_string(left) + " -y " + std::to_string(top) +
        " -W " + std::to_string(width) + " -H " + std::to_string(height) + " " +
        testsupport::ShellQuoted(pdf) + " - 2>/dev/null");
    std::string text;
    for (const char c : raw) {
        if (c != ' ' && c != '\n' && c != '\f') {
            text += c;
        }
    }
    return text;
}

// The shipped list holds every value as long as the input takes it, whole and inside its column, in
// the preview as on paper: a class name of 30 characters, a code of five digits, 品番 of 64
// half-width characters with nowhere to break a word and 品名 of 40 characters (each in two lines), a unit of
// two characters and prices of eight digits.
TEST_F(ItemListReport, TheShippedLayoutHoldsTheLongestValuesTheInputTakes) {
    const std::string className = "東日本地区向け特殊鋼材及び鉄筋加工製品並びに溶接金網類一式扱";
    const std::string partNumber = "KSSSD345D13L5500GALVHDZ55JISG3112TOKYO2026LOT0012345678901234567";
    const std::string name =
        "異形棒鋼ＳＤ３４５Ｄ１３定尺５５００溶融亜鉛めっき加工品首都圏向特注品５本結束入";
    ASSERT_EQ(partNumber.size(), 64U);
    ASSERT_EQ(QString::fromStdString(className).size(), 30);
    ASSERT_EQ(QString::fromStdString(name).size(), 40);
    add(core::tablefile::M7HIMST, "ZOLTHIN6", {{"fCD", 90}, {"fHinsyu", 990}, {"fMei", className}});
    add(core::tablefile::M8HINMEI, "ZOLTHIN6",
        {{"fCD", 90999},
         {"fHinban", partNumber},
         {"fMei", name},
         {"fTani", std::string("ｍ２")},
         {"fTanka", 99999999.0},
         {"fGenka", 88888888.0},
         {"fColor", 255}});
    std::ifstream in(std::filesystem::path(ZOLT_TEST_FIXTURES) / ".." / ".." / "printing" / "defaultlayouts" /
                     "itemmaster-list.txt");
    std::ostringstream description;
    description << in.rdbuf();
    const std::string layout = (root_ / "品名ﾏｽﾀA4.rp5").string();
    layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(description.str()), layout);
    printing::ItemListRequest request;
    request.LayoutFile = layout;
    request.FromCode = 90000;
    request.ToCode = 99999;
    request.PreviewMode = true;

    // The preview's first page drawn into a PDF as the preview shows it, and the list printed to a
    // PDF file.
    const std::filesystem::path shown = root_ / "preview.pdf";
    const std::filesystem::path paper = root_ / "list.pdf";
    EXPECT_EQ(printing::RunItemMasterList(request, printing::ItemListTablesOf(*dbm_),
                                          [&](TFrmQr4& f) {
                                              f.Printer = &printer_;
                                              f.PreviewRoot = (root_ / "preview").string();
                                              f.ShowPreview = [&](const print::PreviewStore& store) {
                                                  testsupport::WritePreviewPdf(store, shown,
                                                                               printing::kPreviewDpi, 1);
                                                  return 0;
                                              };
                                          }),
              0);
    EXPECT_EQ(printing::RunItemMasterList(request, printing::ItemListTablesOf(*dbm_),
                                          [&](TFrmQr4& f) {
                                              f.Printer = &printer_;
                                              f.ImageFileOutput = true;
                                              f.ImageFileName = paper.string();
                                          }),
              0);

    // Margins of 10 mm, the first row under the 20-mm header and the 8-mm column titles.
    struct Column {
        int left;
        int width;
        std::string value;
    };
    const int row = 100 + 200 + 80;
    for (const std::filesystem::path& pdf : {shown, paper}) {
        SCOPED_TRACE(pdf.filename().string());
        EXPECT_EQ(textInside(pdf, 300, 250, 1180, 45), className);
        for (const Column& c : {Column{200, 100, "90999"}, Column{300, 550, partNumber},
                                Column{850, 630, name}, Column{1480, 90, "ｍ２"},
                                Column{1570, 190, "99,999,999.0"}, Column{1760, 190, "88,888,888.0"}}) {
            EXPECT_EQ(textInside(pdf, c.left, row, c.width, 65), c.value) << c.left;
        }
    }
}

TEST_F(ItemListReport, PagesWithoutRowsNeverLoop) {
    auto f = makeForm(0);
    EXPECT_EQ(run(*f, 1000, 2999), 0);
    EXPECT_EQ(sink_.pages().size(), 1U);
    EXPECT_TRUE(printing::RowlessPageKindError(*f, {}, "list.rp5", false));
}

}  // namespace
