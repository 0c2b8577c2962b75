// The editor's preview form: a layout file of compact records read into printables and drawn page by
// page with the print items' sample texts, on a recording printer.

#include "layouteditor/tfrmqr2.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "layouteditor/layoutfiles.h"
#include "layouteditor/layoutpreview.h"
#include "layouteditor/objectsize.h"
#include "layouteditor/previewdrawing.h"
#include "layoutfile/layoutrecords.h"
#include "platform/print/previewstore.h"
#include "platform/print/recordingcanvas.h"
#include "platform/print/recordingsink.h"
#include "printables/tzemeisaigridex.h"
#include "printing/zeqrio.h"
#include "tests/printing/runfakes.h"
#include "tests/support/addresslimit.h"
#include "tests/support/application.h"
#include "tests/support/golden.h"
#include "tests/support/picturefiles.h"

namespace {

namespace le = layouteditor;
namespace fs = std::filesystem;

using le::kCompactRecordSize;
using printing::kColumnHeaderSlot;
using printing::kDetailSlot;
using printing::kPageFooterSlot;
using printing::kPageHeaderSlot;

std::string blankRecord() {
    return std::string(kCompactRecordSize, '\0');
}

// A compact layout file built record by record, as the editor writes it for its preview.
struct PreviewFile {
    PreviewFile() {
        header.version = 400;
        header.reportKind = '1';
        header.paper = 1;  // A4 portrait
        header.leftMargin = 100;
        header.topMargin = 100;
        header.rightMargin = 100;
        header.bottomMargin = 100;
        header.headerHeight = {300, 200};
        header.titleHeight = {100, 100};
        header.detailHeight = {50, 60};
        header.footerHeight = {200, 150};
        header.titleBandUsed = 1;
        header.rowsPerPage = {3, 4};
    }

    void add(const std::string& record) { records.push_back(record); }
    void extra(const le::ExtraDesigns& designs) {
        std::string r = blankRecord();
        le::encodeExtraDesigns(designs, {r.data(), r.size()});
        add(r);
    }
    void text(const le::FreeText& t) {
        std::string r = blankRecord();
        le::encodeFreeText(t, {r.data(), r.size()});
        add(r);
    }
    void items(const std::vector<le::PrintItem>& list) {
        std::string r = blankRecord();
        le::encodePrintItems(list, {r.data(), r.size()});
        add(r);
    }
    void shapes(const std::vector<le::Shape>& list) {
        std::string r = blankRecord();
        le::encodeShapes(list, {r.data(), r.size()});
        add(r);
    }
    void pictures(const std::vector<le::Picture>& list) {
        std::string r = blankRecord();
        le::encodePictures(list, {r.data(), r.size()});
        add(r);
    }
    void ruleGrids(const std::vector<le::RuleGrid>& list) {
        std::string r = blankRecord();
        le::encodeRuleGrids(list, {r.data(), r.size()});
        add(r);
    }
    void takeOff(const le::TakeOffGrid& g) {
        std::string r = blankRecord();
        le::encodeTakeOffGrid(g, {r.data(), r.size()});
        add(r);
    }

    std::string write(const fs::path& path) const {
        std::vector<std::string> all;
        std::string h = blankRecord();
        le::encodePageHeader(header, {h.data(), h.size()});
        all.push_back(h);
        all.insert(all.end(), records.begin(), records.end());
        le::WriteLayoutRecords(all, path.string());
        return path.string();
    }

    le::PageHeader header;
    std::vector<std::string> records;
};

le::FreeText freeText(int band, int layout, const std::string& text, le::Box box = {100, 10, 200, 40}) {
    le::FreeText t;
    t.band = static_cast<std::uint8_t>(band);
    t.layout = static_cast<std::uint8_t>(layout);
    t.box = box;
    t.text = text;
    t.fontName = "ＭＳ 明朝";
    t.fontSize = 10;
    return t;
}

le::PrintItem printItem(int band, int layout, int item, std::uint8_t wrap = 0) {
    le::PrintItem p;
    p.band = static_cast<std::uint8_t>(band);
    p.layout = static_cast<std::uint8_t>(layout);
    p.box = {100, 10, 300, 40};
    p.item = static_cast<std::int16_t>(item);
    p.fontName = "ＭＳ 明朝";
    p.fontSize = 10;
    p.wrap = wrap;
    return p;
}

le::Pens solidPens() {
    le::Pens pens{};
    for (auto& p : pens) {
        p = {1, 0};
    }
    return pens;
}

class PreviewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_layouteditor_preview"); }

    void SetUp() override {
        root_ = testsupport::FreshTestFolder("preview-");
        const char* old = std::getenv("ZOLT6_RUNTIME");
        oldRuntime_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        fs::create_directories(root_ / "runtime");
        ::setenv("ZOLT6_RUNTIME", ((root_ / "runtime").string() + "/").c_str(), 1);
    }
    void TearDown() override {
        if (oldRuntime_) {
            ::setenv("ZOLT6_RUNTIME", oldRuntime_->c_str(), 1);
        } else {
            ::unsetenv("ZOLT6_RUNTIME");
        }
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The form made ready for printing on the recording printer.
    void prepare(le::TFrmQr2& form) {
        form.Printer = &printer_;
        form.MakePrinterSink = [this] { return std::make_unique<printing_test::SharedSink>(sink_); };
        form.QR0.PrinterSettings.FirstPage = 1;
        form.QR0.PrinterSettings.LastPage = 9999;
    }
    std::unique_ptr<le::TFrmQr2> load(const PreviewFile& file) {
        auto form = std::make_unique<le::TFrmQr2>();
        prepare(*form);
        form->LoadPreviewLayout(file.write(root_ / "prv001.rp4"), 96);
        return form;
    }
    std::vector<std::string> run(const PreviewFile& file) {
        auto form = load(file);
        form->RunPages();
        EXPECT_EQ(form->Tag, 0);
        return sink_.pages();
    }
    static int count(const std::string& log, const std::string& what) {
        int n = 0;
        for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) {
            ++n;
        }
        return n;
    }

    fs::path root_;
    std::optional<std::string> oldRuntime_;
    printing_test::A4Printer printer_;
    print::RecordingSink sink_{300, {2480, 3508}};
};

// ---- pages and layouts ----

TEST_F(PreviewTest, OnePagePerLayoutInUse) {
    struct Case {
        bool layout2Objects;
        bool layout3Named;
        bool layout3Objects;
        int pages;
    };
    for (const Case& c :
         {Case{false, false, false, 1}, Case{true, false, false, 2}, Case{true, true, true, 3},
          Case{false, true, true, 2}, Case{true, true, false, 2}}) {
        SCOPED_TRACE(testing::Message() << c.layout2Objects << c.layout3Named << c.layout3Objects);
        PreviewFile file;
        file.text(freeText(1, 1, "かがみ"));
        if (c.layout2Objects) {
            file.header.design2HasObjects = {1, 0, 0, 0};
            file.text(freeText(1, 2, "明細"));
        }
        le::ExtraDesigns designs{};
        designs[0].name = c.layout3Named ? "別紙" : "";
        designs[0].headerHeight = 250;
        designs[0].rowsPerPage = 2;
        designs[0].hasObjects = {static_cast<std::uint8_t>(c.layout3Objects ? 1 : 0), 0, 0, 0};
        file.extra(designs);
        if (c.layout3Objects) {
            file.text(freeText(1, 3, "別紙の見出し", {100, 10, 300, 40}));
        }
        sink_ = print::RecordingSink{300, {2480, 3508}};
        const auto pages = run(file);
        ASSERT_EQ(static_cast<int>(pages.size()), c.pages);
        EXPECT_EQ(count(pages[0], "かがみ"), 1);
        if (c.pages == 3) {
            EXPECT_EQ(count(pages[1], "明細"), 1);
            EXPECT_EQ(count(pages[2], "別紙の見出し"), 1);
        }
    }
}

TEST_F(PreviewTest, BandSourcesAndRowsInherit) {
    PreviewFile file;
    file.header.rowsPerPage = {5, 0};
    file.header.design2HasObjects = {1, 0, 1, 0};
    le::ExtraDesigns designs{};
    designs[0] = {"三", 250, 0, 70, 0, 0, 0, {0, 1, 0, 1}};
    designs[1] = {"四", 250, 0, 70, 0, 6, 0, {0, 0, 0, 0}};
    designs[2] = {"", 250, 0, 70, 0, 6, 0, {1, 1, 1, 1}};  // no name: not in use, whatever it says
    file.extra(designs);
    auto form = load(file);

    struct Row {
        int layout;
        std::array<int, 4> source;  // header, title, detail, footer
        int rows;
        bool printed;
    };
    for (const Row& r :
         {Row{1, {1, 1, 1, 1}, 5, true}, Row{2, {2, 1, 2, 1}, 5, true}, Row{3, {2, 3, 2, 3}, 5, true},
          Row{4, {2, 1, 2, 1}, 6, false}, Row{5, {2, 1, 2, 1}, 5, false}}) {
        SCOPED_TRACE(r.layout);
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(form->BandSource[slot][r.layout], r.source[static_cast<std::size_t>(slot)]) << slot;
        }
        EXPECT_EQ(form->RowsPerPage[r.layout], r.rows);
        EXPECT_EQ(form->LayoutPrinted(r.layout), r.printed);
    }
    // A band drawn from another layout has that layout's height, whatever the file gives the
    // layout itself: layout 2's footer is layout 1's 20 mm, not its own 15 mm.
    const std::array<std::array<int, 4>, 4> heights = {
        {{300, 100, 50, 200}, {200, 100, 60, 200}, {200, 0, 60, 0}, {200, 100, 60, 200}}};
    for (int layout = 1; layout <= 4; ++layout) {
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(form->BandHeight[slot][layout],
                      heights[static_cast<std::size_t>(layout - 1)][static_cast<std::size_t>(slot)])
                << layout << " " << slot;
        }
    }
    EXPECT_TRUE(form->LayoutUsed[3]);
    EXPECT_FALSE(form->LayoutUsed[5]);
}

TEST_F(PreviewTest, FirstPageWithoutRowsStillDrawsItsPageGrids) {
    PreviewFile file;
    file.header.rowsPerPage = {0, 2};
    file.header.design2HasObjects = {1, 0, 0, 0};
    file.text(freeText(1, 2, "二枚目"));
    file.text(freeText(2, 1, "明細行"));
    file.text(freeText(3, 1, "合計欄"));
    le::RuleGrid grid;
    grid.band = 2;
    grid.layout = 1;
    grid.box = {50, 0, 1800, 500};
    grid.pens = solidPens();
    grid.colCount = 3;
    grid.rowCount = 4;
    grid.borders = {200, 400};
    file.ruleGrids({grid});
    const auto pages = run(file);
    ASSERT_EQ(pages.size(), 2U);
    EXPECT_EQ(count(pages[0], "明細行"), 0);
    EXPECT_EQ(count(pages[0], "合計欄"), 0);
    EXPECT_GT(count(pages[0], "polyline"), 0) << "layout 1's page grid";
    // Page 2 borrows layout 1's detail and footer objects, in its own rows (layout 1's 0 rows are
    // not inherited by a layout that has 2).
    EXPECT_EQ(count(pages[1], "明細行"), 2);
    EXPECT_EQ(count(pages[1], "合計欄"), 1);
}

// A report printing its detail band once per row (any kind but 1 and 5) draws the band's rule grid
// in every row with the rows of its record, as the report engine prints it: each row is closed by
// its own first row rule inside the row's clip, the last row too, and the left edge lies inside
// the clip rather than on its border (where a page scaled on the screen loses it).
TEST_F(PreviewTest, RowPrintedRuleGridsCloseEveryRowInsideItsClip) {
    PreviewFile file;
    file.header.reportKind = '3';
    file.header.titleBandUsed = 0;
    le::RuleGrid grid;
    grid.band = 2;
    grid.layout = 1;
    grid.box = {0, 0, 1800, 150};  // the page's 3 rows of 5 mm
    grid.pens = solidPens();
    grid.colCount = 2;
    grid.rowCount = 3;
    grid.borders = {200};
    file.ruleGrids({grid});
    const auto pages = run(file);
    ASSERT_FALSE(pages.empty());

    // The detail rows start 10 mm + 30 mm down, 5 mm (59 px at 300 dpi) apart; the margin is 10 mm.
    const int left = printing::TenthMmToPixelX(300, 100);
    std::istringstream lines(pages[0]);
    std::optional<std::array<int, 4>> clip;
    int closed = 0;
    int leftEdges = 0;
    for (std::string line; std::getline(lines, line);) {
        std::array<int, 4> c{};
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (line == "clip none") {
            clip.reset();
        } else if (std::sscanf(line.c_str(), "clip %d,%d,%d,%d", &c[0], &c[1], &c[2], &c[3]) == 4) {
            clip = c;
        } else if (clip && (*clip)[1] + printing::RuleOverhang(300) >= printing::TenthMmToPixelY(300, 400) &&
                   (*clip)[1] + printing::RuleOverhang(300) < printing::TenthMmToPixelY(300, 550) &&
                   std::sscanf(line.c_str(), "polyline %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4) {
            // A row's clip starts above the row by the overhang of a rule along its top.
            const int rowBottom =
                (*clip)[1] + printing::RuleOverhang(300) + printing::TenthMmToPixelY(300, 50);
            if (y1 == y2 && std::abs(y1 - rowBottom) <= 1 && y1 < (*clip)[3]) {
                ++closed;
            }
            if (x1 == x2 && x1 == left && x1 > (*clip)[0]) {
                ++leftEdges;
            }
        }
    }
    EXPECT_EQ(closed, 3);
    EXPECT_EQ(leftEdges, 3);
}

TEST_F(PreviewTest, LaterPagesPrintLayout1sDetailObjectsInTheirRows) {
    PreviewFile file;
    file.header.design2HasObjects = {1, 0, 0, 0};
    file.text(freeText(1, 2, "二枚目"));
    file.text(freeText(2, 1, "明細行", {100, 5, 300, 40}));
    const auto pages = run(file);
    ASSERT_EQ(pages.size(), 2U);
    EXPECT_EQ(count(pages[0], "明細行"), 3);
    EXPECT_EQ(count(pages[1], "明細行"), 4);
    // Page 2's rows: below its 20 mm header and 10 mm title, 5 mm apart at 300 dpi: the rows of
    // layout 1's detail objects take layout 1's height, not the 6 mm layout 2 was given.
    for (const int top : {100 + 200 + 100 + 5, 100 + 200 + 100 + 50 + 5, 100 + 200 + 100 + 150 + 5}) {
        const int y = printing::TenthMmToPixelY(300, top);
        EXPECT_NE(pages[1].find("," + std::to_string(y) + " \"明細行\""), std::string::npos) << y;
    }
}

// ---- objects as the loader builds them ----

TEST_F(PreviewTest, TitleShiftShapeAdjustmentsAndSamples) {
    PreviewFile file;
    file.header.design2HasObjects = {0, 1, 0, 0};
    file.text(freeText(4, 1, "件名", {100, 20, 200, 40}));
    file.text(freeText(4, 2, "件名2", {100, 20, 200, 40}));
    le::Shape rect{1, 1, {0, 0, 254, 254}, 0xFFFFFF, 1, 0, 0, 1, 0, 0};
    le::Shape topBottom = rect;
    topBottom.shape = 4;
    le::Shape rightLeft = rect;
    rightLeft.shape = 5;
    le::Shape line = rect;
    line.shape = 2;
    file.shapes({rect, topBottom, rightLeft, line});
    file.items({printItem(1, 1, 2), printItem(2, 1, 299)});
    auto form = std::make_unique<le::TFrmQr2>();
    prepare(*form);
    le::LayoutDocument samples;
    samples.Page.rYMD1 = 0;
    samples.Page.EdKugiri = ".";
    form->SampleLayout = &samples;
    form->LoadPreviewLayout(file.write(root_ / "prv001.rp4"), 96);

    EXPECT_EQ(form->Find<printables::TZEQRLabel>("LPr410")->Size().Top(), 20 + 300);
    EXPECT_EQ(form->Find<printables::TZEQRLabel>("LPr421")->Size().Top(), 20 + 200);
    // 254 tenths are 96 pixels: one pixel less where the frame has a right or bottom edge.
    struct Shape {
        const char* name;
        int width;
        int height;
    };
    for (const Shape& s : {Shape{"SPr112", 95, 95}, Shape{"SPr113", 96, 95}, Shape{"SPr114", 95, 96},
                           Shape{"SPr115", 96, 96}}) {
        const auto* shape = form->Find<printing::TQRShape>(s.name);
        ASSERT_NE(shape, nullptr) << s.name;
        EXPECT_EQ(shape->Width(), s.width) << s.name;
        EXPECT_EQ(shape->Height(), s.height) << s.name;
    }
    EXPECT_EQ(form->Find<printables::TZEQRLabel>("KPr11002")->Caption(), "9999");
    EXPECT_EQ(form->Find<printables::TZEQRLabel>("KPr21299")->Caption(), "9999.99.99");
}

TEST_F(PreviewTest, PrintItemWrapOriginsAndLineBreaks) {
    // Word wrap from the record's origin byte; it matters only where the caption breaks lines.
    for (std::uint8_t wrap = 0; wrap <= 3; ++wrap) {
        PreviewFile file;
        file.items({printItem(1, 1, 2, wrap)});
        auto form = load(file);
        auto* label = form->Find<printables::TZEQRLabel>("KPr11002");
        ASSERT_NE(label, nullptr);
        const bool on = wrap == 1 || wrap == 3;
        EXPECT_EQ(label->WordWrap(), on) << int(wrap);
        for (const bool breaks : {false, true}) {
            label->SetCaption(breaks ? "一行目\r\n二行目" : "一行目 二行目");
            print::RecordingCanvas canvas(300, 300);
            le::DrawLabel(*form, canvas, *label, 0, 0);
            SCOPED_TRACE(canvas.log());
            if (!breaks) {
                EXPECT_EQ(count(canvas.log(), "textRect "), 1);
                EXPECT_EQ(count(canvas.log(), "drawText "), 0);
            } else {
                EXPECT_EQ(count(canvas.log(), "drawText "), 1);
                EXPECT_EQ(count(canvas.log(), "wordbreak"), on ? 1 : 0);
            }
        }
    }
}

// ---- the drawing routines ----

TEST_F(PreviewTest, RuleGridAndTakeOffGridRowsRoundHalfAway) {
    // 25 pixels over 2 rows: 12.5 rounds to 13 on both, the rule grid's row rules where rows of
    // its row height placed from its top would begin.
    printing::TFrmQr0 owner;
    printables::TQRLineGrid rule;
    rule.SetColCount(1);
    rule.SetRowCount(2);
    rule.Size = {25 * 254 / 100.0L, 0, 0, 254};
    printables::TZEHiroiGrid takeOff;
    takeOff.SetColCount(2);
    takeOff.SetRowCount(2);
    printables::hiroigrid::TZEPrintableSize size;
    size.SetDimension(size.kHeight, 25 * 254 / 100.0L);
    size.SetDimension(size.kWidth, 254);
    takeOff.SetSize(size);
    struct Case {
        int height;  // pixels at 100 dpi
        int ruleRow;
        int takeOffRow;
    };
    for (const Case& c : {Case{25, 13, 13}, Case{27, 14, 14}, Case{0, 0, 0}}) {
        rule.Size.Height = c.height * 254 / 100.0L;
        size.SetDimension(size.kHeight, c.height * 254 / 100.0L);
        takeOff.SetSize(size);
        print::RecordingCanvas a(100, 100);
        printing::DrawLineGrid(owner, a, rule, 0, 0, false);
        print::RecordingCanvas b(100, 100);
        le::DrawTakeOffGrid(owner, b, takeOff, 0, 0);
        const std::string ruleLine =
            "polyline 0," + std::to_string(c.ruleRow) + " 99," + std::to_string(c.ruleRow);
        const std::string takeOffLine =
            "polyline 0," + std::to_string(c.takeOffRow) + " 99," + std::to_string(c.takeOffRow);
        EXPECT_NE(a.log().find(ruleLine), std::string::npos) << a.log();
        EXPECT_NE(b.log().find(takeOffLine), std::string::npos) << b.log();
        if (c.height == 0) {
            // Top and bottom on one line.
            EXPECT_EQ(count(b.log(), "polyline 0,0 99,0"), 3) << b.log();  // row, top, bottom
        }
    }
}

TEST_F(PreviewTest, TakeOffBordersAlternateAndNothingIsFilled) {
    printing::TFrmQr0 owner;
    printables::TZEHiroiGrid grid;
    grid.SetColCount(4);
    grid.SetRowCount(1);
    grid.SetColWidth(0, 100);
    grid.SetColWidth(1, 150);
    grid.SetLeftPen({0x0000FF, 1, print::PenStyle::Solid});
    printables::hiroigrid::TZEPrintableSize size;
    size.SetDimension(size.kWidth, 1000);
    size.SetDimension(size.kHeight, 254);
    grid.SetSize(size);
    print::RecordingCanvas canvas(254, 254);
    le::DrawTakeOffGrid(owner, canvas, grid, 0, 0);
    const std::string& log = canvas.log();
    EXPECT_EQ(count(log, "fillRect"), 0);
    // Borders at 10, 25, 35 mm: inside a pair dotted VerPen, between pairs the red LeftPen.
    const auto penBefore = [&](const std::string& line) {
        const std::size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << log;
        return log.rfind("pen ", at) == std::string::npos ? std::string()
                                                          : log.substr(log.rfind("pen ", at), 20);
    };
    EXPECT_NE(penBefore("polyline 100,0 100,254").find("#000000"), std::string::npos);
    EXPECT_NE(penBefore("polyline 250,0 250,254").find("#FF0000"), std::string::npos);
    EXPECT_NE(penBefore("polyline 350,0 350,254").find("#000000"), std::string::npos);
    EXPECT_NE(log.find("dot"), std::string::npos);
}

TEST_F(PreviewTest, PicturesAreCutUnlessSizedAndUnderlineAddsRoom) {
    printing::TFrmQr0 owner;
    QImage big(200, 100, QImage::Format_RGB32);
    big.fill(Qt::red);
    printing::TQRImage image;
    image.Picture = big;
    image.SetBounds(0, 0, 50, 40);  // pixels at 96 dpi: 50 x 40 of the picture's 200 x 100
    struct Case {
        bool autoSize;
        bool stretch;
        const char* drawn;
    };
    for (const Case& c : {Case{false, false, "image 50x40"}, Case{true, false, "image 200x100"},
                          Case{false, true, "image 200x100"}}) {
        image.AutoSize = c.autoSize;
        image.Stretch = c.stretch;
        print::RecordingCanvas canvas(192, 192);
        le::DrawImage(owner, canvas, image, 0, 0);
        EXPECT_NE(canvas.log().find("stretchDraw 0,0,100,80 " + std::string(c.drawn)), std::string::npos)
            << canvas.log();
    }
    // A picture smaller than its place makes the place as small.
    image.AutoSize = image.Stretch = false;
    image.Picture = big.copy(0, 0, 30, 20);
    print::RecordingCanvas small(192, 192);
    le::DrawImage(owner, small, image, 0, 0);
    EXPECT_NE(small.log().find("stretchDraw 0,0,60,40 image 30x20"), std::string::npos) << small.log();

    printables::TZEQRLabel label;
    label.SetCaption("下線");
    printables::TZEPrintableSize s;
    s.SetDimension(s.kWidth, 254);
    s.SetDimension(s.kHeight, 254);
    label.SetSize(s);
    print::RecordingCanvas plain(100, 100);
    le::DrawLabel(owner, plain, label, 0, 0);
    print::Font f = label.Font();
    f.underline = true;
    label.SetFont(f);
    print::RecordingCanvas underlined(100, 100);
    le::DrawLabel(owner, underlined, label, 0, 0);
    EXPECT_NE(plain.log().find("textRect 0,0,100,100 "), std::string::npos) << plain.log();
    EXPECT_NE(underlined.log().find("textRect 0,0,100,104 "), std::string::npos) << underlined.log();
}

TEST_F(PreviewTest, CancelledOwnerDrawsNothing) {
    printing::TFrmQr0 owner;
    owner.Tag = printing::kRunCancelled;
    printables::TZEQRLabel label;
    label.SetCaption("x");
    printing::TQRImage image;
    image.Picture = QImage(4, 4, QImage::Format_RGB32);
    image.SetBounds(0, 0, 4, 4);
    printables::TZEHiroiGrid takeOff;
    printables::TQRLineGrid rule;
    print::RecordingCanvas canvas(100, 100);
    const std::string before = canvas.log();
    le::DrawLabel(owner, canvas, label, 0, 0);
    le::DrawImage(owner, canvas, image, 0, 0);
    le::DrawTakeOffGrid(owner, canvas, takeOff, 0, 0);
    printing::DrawLineGrid(owner, canvas, rule, 0, 0, true);
    EXPECT_EQ(canvas.log(), before);
}

// ---- pictures and the page ----

TEST_F(PreviewTest, PicturesComeFromTheLayoutsFolder) {
    const fs::path folder = root_ / "layouts";
    fs::create_directories(folder);
    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((folder / "Logo.JPG").string()), "JPG"));
    ASSERT_TRUE(red.save(QString::fromStdString((folder / "seal.bmp").string()), "BMP"));
    ASSERT_TRUE(red.save(QString::fromStdString((root_ / "outside.bmp").string()), "BMP"));

    PreviewFile file;
    const auto picture = [](const char* name) {
        le::Picture p;
        p.band = 1;
        p.layout = 1;
        p.box = {0, 0, 100, 100};
        p.name = name;
        return p;
    };
    file.pictures(
        {picture("logo.png"), picture("seal.bmp"), picture("missing.bmp"), picture("../outside.bmp")});
    auto form = std::make_unique<le::TFrmQr2>();
    prepare(*form);
    form->PictureFolder = folder.string() + "/";
    form->LoadPreviewLayout(file.write(root_ / "prv001.rp4"), 96);
    EXPECT_EQ(form->Find<printing::TQRImage>("IPr110")->Picture.size(), QSize(8, 6)) << ".png tries .jpg";
    EXPECT_EQ(form->Find<printing::TQRImage>("IPr111")->Picture.size(), QSize(8, 6));
    EXPECT_FALSE(form->Find<printing::TQRImage>("IPr112")->HasGraphic());
    EXPECT_FALSE(form->Find<printing::TQRImage>("IPr113")->HasGraphic());
}

// Forty-eight stretched pictures naming one photograph of 4000 x 3000 pixels: it is decoded once,
// no larger than the largest place at 600 dpi, and shared, within an address space far below 48
// copies.
TEST_F(PreviewTest, PicturesShareOneDecodingNoLargerThanTheirPlace) {
    ASSERT_TRUE(testsupport::WriteJpeg((root_ / "photo.jpg").string(), {4000, 3000}));
    PreviewFile file;
    for (int r = 0; r < 12; ++r) {
        std::vector<le::Picture> four;
        for (int i = 0; i < 4; ++i) {
            le::Picture p;
            p.band = 1;
            p.layout = 1;
            p.box = r == 7 && i == 1 ? le::Box{0, 0, 1000, 750} : le::Box{0, 0, 500, 375};
            p.name = "photo.jpg";
            p.stretch = 1;
            four.push_back(p);
        }
        file.pictures(four);
    }
    std::unique_ptr<le::TFrmQr2> form;
    {
        testsupport::AddressSpaceLimit limit(400);
        form = load(file);
    }
    std::set<qint64> decoded;
    for (int c = 0; c < form->ComponentCount(); ++c) {
        if (const auto* image = form->Components(c).As<printing::TQRImage>()) {
            ASSERT_TRUE(image->HasGraphic()) << form->Components(c).Name();
            EXPECT_EQ(image->Picture.size(), QSize(2363, 1772));
            decoded.insert(image->Picture.cacheKey());
        }
    }
    EXPECT_EQ(decoded.size(), 1u);
}

// The same photograph in 48 places of one page, previewed: the run keeps it once per size drawn,
// at the preview's pixels, not once per place.
TEST_F(PreviewTest, APreviewKeepsEachPictureOncePerSizeNotPerPlace) {
    ASSERT_TRUE(testsupport::WriteJpeg((root_ / "photo.jpg").string(), {4000, 3000}));
    PreviewFile file;
    for (int r = 0; r < 12; ++r) {
        std::vector<le::Picture> four;
        for (int i = 0; i < 4; ++i) {
            le::Picture p;
            p.band = 1;
            p.layout = 1;
            p.box = r == 7 && i == 1 ? le::Box{0, 0, 1000, 750}
                                     : le::Box{static_cast<std::int16_t>(i * 500), 0, 500, 375};
            p.name = "photo.jpg";
            p.stretch = 1;
            four.push_back(p);
        }
        file.pictures(four);
    }
    auto form = load(file);
    form->PreviewMode = true;
    form->PreviewRoot = (root_ / "pages").string();
    int pictureFiles = 0;
    std::uintmax_t runBytes = 0;
    int drawn = 0;
    form->ShowPreview = [&](const print::PreviewStore& pages) {
        for (const auto& entry : fs::directory_iterator(pages.folder())) {
            pictureFiles += entry.path().filename().string().starts_with("picture-") ? 1 : 0;
            runBytes += entry.file_size();
        }
        for (const auto& part : pages.page(0).parts) {
            drawn += std::holds_alternative<print::PagePicture>(part) ? 1 : 0;
        }
        return 0;
    };
    // Qt scales a large picture on worker threads: they are started before the address space is capped.
    EXPECT_FALSE(form->Find<printing::TQRImage>("IPr110")
                     ->Picture.scaled(189, 142, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .isNull());
    {
        testsupport::AddressSpaceLimit limit(100);
        form->RunPages();
    }
    EXPECT_EQ(form->Tag, 0);
    EXPECT_EQ(drawn, 48);
    EXPECT_EQ(pictureFiles, 2) << "50 x 37.5 mm and 100 x 75 mm";
    EXPECT_LT(runBytes, 600u * 1024) << "189 x 142 and 378 x 283 pixels of 4 bytes (525 KB), and the page";
}

// A preview holds each picture at what its places show: a stretched one at the preview's pixels
// (100 x 75 mm at 96 dpi), a cut one at as many of its own pixels as the design shows of it
// (50 x 37.5 mm at 96 dpi); printed, the stretched one at the finest a page prints at.
TEST_F(PreviewTest, ARunReadsItsPicturesAtWhatItsPlacesShow) {
    ASSERT_TRUE(testsupport::WriteJpeg((root_ / "photo.jpg").string(), {4000, 3000}));
    ASSERT_TRUE(testsupport::WriteJpeg((root_ / "cut.jpg").string(), {4000, 3000}));
    le::Picture stretched;
    stretched.band = 1;
    stretched.layout = 1;
    stretched.box = {0, 0, 1000, 750};
    stretched.name = "photo.jpg";
    stretched.stretch = 1;
    le::Picture cut = stretched;
    cut.box = {0, 800, 500, 375};
    cut.name = "cut.jpg";
    cut.stretch = 0;
    PreviewFile file;
    file.pictures({stretched, cut});
    for (const bool preview : {true, false}) {
        auto form = std::make_unique<le::TFrmQr2>();
        prepare(*form);
        form->PreviewMode = preview;
        form->LoadPreviewLayout(file.write(root_ / "prv001.rp4"), 96);
        EXPECT_EQ(form->Find<printing::TQRImage>("IPr110")->Picture.size(),
                  preview ? QSize(378, 284) : QSize(2363, 1772));
        EXPECT_EQ(form->Find<printing::TQRImage>("IPr111")->Picture.size(), QSize(189, 142));
    }
}

// Twenty places cutting one picture, on two pages: the run keeps the cut once, as it keeps a
// stretched picture once, not a file per place drawn.
TEST_F(PreviewTest, APreviewKeepsACutPictureOnceForAllItsPlaces) {
    ASSERT_TRUE(testsupport::WriteJpeg((root_ / "logo.jpg").string(), {800, 600}));
    PreviewFile file;
    file.header.design2HasObjects = {1, 0, 0, 0};
    for (int layout = 1; layout <= 2; ++layout) {
        for (int r = 0; r < 5; ++r) {
            std::vector<le::Picture> four;
            for (int i = 0; i < 4; ++i) {
                le::Picture p;
                p.band = 1;
                p.layout = static_cast<std::uint8_t>(layout);
                p.box = {static_cast<std::int16_t>(i * 450), static_cast<std::int16_t>(r * 300), 400, 250};
                p.name = "logo.jpg";
                four.push_back(p);
            }
            file.pictures(four);
        }
    }
    auto form = std::make_unique<le::TFrmQr2>();
    prepare(*form);
    form->PreviewMode = true;
    form->PreviewRoot = (root_ / "pages").string();
    form->LoadPreviewLayout(file.write(root_ / "prv001.rp4"), 96);
    int pages = 0;
    int pictureFiles = 0;
    int drawn = 0;
    form->ShowPreview = [&](const print::PreviewStore& store) {
        pages = store.pageCount();
        for (const auto& entry : fs::directory_iterator(store.folder())) {
            pictureFiles += entry.path().filename().string().starts_with("picture-") ? 1 : 0;
        }
        for (int p = 0; p < store.pageCount(); ++p) {
            for (const auto& part : store.page(p).parts) {
                if (const auto* picture = std::get_if<print::PagePicture>(&part)) {
                    ++drawn;
                    EXPECT_EQ(picture->image.size(), QSize(151, 94)) << "40 x 25 mm of the picture at 96 dpi";
                }
            }
        }
        return 0;
    };
    form->RunPages();
    EXPECT_EQ(form->Tag, 0);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(drawn, 40);
    EXPECT_EQ(pictureFiles, 1);
}

TEST(PreviewRows, RowsOnPaperAreThoseStartingOnTheSheet) {
    struct Case {
        int rows;
        long double top;
        int height;
        int expected;
    };
    for (const Case& c : {Case{0, 600, 50, 0}, Case{3, 600, 50, 3}, Case{32767, 600, 50, 48},
                          Case{32767, 600, 0, 1}, Case{5, 3000, 50, 0}, Case{-2, 600, 50, 0}}) {
        EXPECT_EQ(le::RowsOnPaper(c.rows, c.top, c.height, 2970), c.expected) << c.rows << " " << c.height;
    }
}

// 32767 rows per page, past what a 16-bit row counter can count to: the page ends with the rows the
// sheet holds.
TEST_F(PreviewTest, APageOf32767RowsEndsWithTheRowsOnTheSheet) {
    PreviewFile file;
    file.header.rowsPerPage = {32767, 32767};
    file.text(freeText(2, 1, "行", {100, 0, 200, 40}));
    std::vector<std::string> pages;
    {
        testsupport::AddressSpaceLimit limit(1024);
        pages = run(file);
    }
    ASSERT_FALSE(pages.empty());
    // A4 of 297 mm: the rows start 50 mm down (margin, header, title), 5 mm apart: 50 start on it.
    EXPECT_EQ(count(pages[0], "行"), 50);
}

// A printer of 600 dpi across and 300 down.
class WidePrinterSink final : public print::PageSink {
public:
    void begin(const print::PageSetup&) override {
        canvas_ = std::make_unique<print::RecordingCanvas>(600, 300);
    }
    print::Canvas& canvas() override { return *canvas_; }
    int dpiX() const override { return 600; }
    int dpiY() const override { return 300; }
    print::Extent pageSize() const override { return {4961, 3508}; }
    print::Point physicalOffset() const override { return {}; }
    void newPage() override {}
    void finish() override { log = canvas_->log(); }
    void abort() override {}
    std::string& log;
    explicit WidePrinterSink(std::string& out) : log(out) {}

private:
    std::unique_ptr<print::RecordingCanvas> canvas_;
};

TEST_F(PreviewTest, EachDimensionUsesItsOwnResolution) {
    PreviewFile file;
    file.text(freeText(1, 1, "幅", {1000, 0, 200, 40}));
    std::string log;
    auto form = load(file);
    form->MakePrinterSink = [&log] { return std::make_unique<WidePrinterSink>(log); };
    form->RunPages();
    EXPECT_EQ(form->PageWidthPx, 4961);
    EXPECT_EQ(form->DpiX, 600);
    // 10 mm margin + 100 mm at 600 dpi across, 10 mm margin at 300 dpi down.
    EXPECT_NE(log.find("at 2598,118 \"幅\""), std::string::npos) << log;

    // A preview page is the sheet at the screen's resolution, each side on its own.
    auto preview = load(file);
    preview->PreviewMode = true;
    preview->PreviewRoot = (root_ / "pages").string();
    preview->RunPages();
    EXPECT_EQ(preview->PageWidthPx, 794);
    EXPECT_EQ(preview->PageHeightPx, 1123);
}

// ---- the run of the editor's command ----

TEST_F(PreviewTest, PreviewFileIsTheRunsOwnAndGoesWhateverTheOutcome) {
    const fs::path reportFolder = root_ / "reports";
    fs::create_directories(reportFolder);
    le::LayoutDocument layout;
    layout.Page.LayoutTable[0][le::kRowsColumn] = "2";

    enum class Outcome { Finished, Failed, Cancelled, PrintAsked };
    for (const Outcome outcome :
         {Outcome::Finished, Outcome::Failed, Outcome::Cancelled, Outcome::PrintAsked}) {
        std::string seen;
        bool existed = false;
        le::LayoutPreviewRequest request;
        request.Preview = true;
        request.PictureFolder = reportFolder.string();
        request.Prepare = [&](le::TFrmQr2& form, const std::string& file) {
            seen = file;
            existed = fs::exists(file);
            prepare(form);
            form.PreviewRoot = (root_ / "pages").string();
            form.ShowPreview = [outcome](const print::PreviewStore&) {
                if (outcome == Outcome::Failed) {
                    throw print::PageOutputError("no preview");
                }
                return outcome == Outcome::PrintAsked ? printing::kPrintFromPreview : 0;
            };
            if (outcome == Outcome::Cancelled) {
                form.Tag = printing::kRunCancelled;
            }
        };
        int tag = -1;
        if (outcome == Outcome::Failed) {
            EXPECT_THROW(le::RunLayoutPreview(layout, request), print::PageOutputError);
        } else {
            tag = le::RunLayoutPreview(layout, request);
        }
        EXPECT_TRUE(existed);
        EXPECT_EQ(fs::path(seen).filename(), "prv001.rp4");
        EXPECT_EQ(fs::path(seen).parent_path().parent_path(), root_ / "runtime");
        EXPECT_FALSE(fs::exists(seen));
        EXPECT_FALSE(fs::exists(fs::path(seen).parent_path()));
        EXPECT_TRUE(fs::is_empty(reportFolder));
        if (outcome == Outcome::PrintAsked) {
            EXPECT_EQ(tag, printing::kPrintFromPreview);
        } else if (outcome == Outcome::Cancelled) {
            EXPECT_EQ(tag, printing::kRunCancelled);
        } else if (outcome == Outcome::Finished) {
            EXPECT_EQ(tag, 0);
        }
    }
}

// The columns of a detail grid and of its header grid, written as the editor writes them, print
// whole and above their grid's fill: every text's line of its font lies inside the box it is
// clipped to (10 pt is 13 px at the editor's 96 dpi, less than a line), and the header grid is
// filled before its titles are written.
TEST_F(PreviewTest, GridColumnsPrintWholeAboveTheirGridsFill) {
    le::LayoutDocument layout;
    layout.ReportKind = 1;
    const auto grid = [&](const std::string& name, int band, int firstItem, le::Box box) -> auto& {
        auto& g = layout.Add<printables::TZEMeisaiGridEx>(name, band);
        le::SetObjectSize(g, box.left, box.top, box.width, box.height);
        for (int c = 0; c < g.ColCount(); ++c) {
            g.SetColItemNo(c, static_cast<std::int16_t>(firstItem + c));
            g.GetColFont(c)->name = "ＭＳ 明朝";
            g.GetColFont(c)->size = 10;
        }
        g.SetColLayout(1, 1);
        g.SetColLayout(2, 2);
        return g;
    };
    auto& detail = grid("MPrt11", le::kDetailBand, 26, {0, 0, 1000, 500});
    auto& header = grid("MPrt12", le::kTitleBand, 135, {0, 0, 1000, 100});
    header.SetRowCount(1);
    header.SetBrush({0xC0C0C0, print::BrushStyle::Solid});
    detail.LinkObject = "MPrt12";
    header.LinkObject = "MPrt11";
    detail.LinkNo = header.LinkNo = 1;

    le::LayoutPreviewRequest request;
    request.Preview = false;
    request.Prepare = [this](le::TFrmQr2& form, const std::string&) { prepare(form); };
    ASSERT_EQ(le::RunLayoutPreview(layout, request), 0);
    ASSERT_FALSE(sink_.pages().empty());
    std::istringstream page(sink_.pages().front());
    // The title band: 10 mm of top margin and 40 mm of page header down, 10 mm high, at 300 dpi.
    const int titleTop = 591;
    const int titleBottom = 709;
    int fontPx = 0;
    bool filled = false;
    int titles = 0;
    int texts = 0;
    for (std::string line; std::getline(page, line);) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;
        if (line.starts_with("font ")) {
            fontPx = std::stoi(line.substr(line.find("pt ") + 3));
        } else if (line == "brush #C0C0C0 solid") {
            filled = true;
        } else if (std::sscanf(line.c_str(), "textRect %d,%d,%d,%d at %d,%d", &x1, &y1, &x2, &y2, &x, &y) ==
                   6) {
            ++texts;
            EXPECT_LE(y + fontPx, y2) << line;
            if (y >= titleTop && y < titleBottom) {
                EXPECT_TRUE(filled) << line;
                ++titles;
            }
        }
    }
    EXPECT_EQ(titles, 5);
    EXPECT_EQ(texts, 5 + 5 * 5);
}

// The shipped layouts, read as the editor opens them, previewed with their sample values; the
// editor's layout is the same afterwards.
TEST_F(PreviewTest, ShippedLayoutsWithSampleValues) {
    const fs::path shipped = ZOLT_DEFAULT_LAYOUTS;
    for (const char* name :
         {"見積書A4", "材料集計表A4", "原価明細表A4", "品名ﾏｽﾀA4", "発注書A4", "件名一覧表A4"}) {
        SCOPED_TRACE(name);
        le::LayoutDocument layout;
        le::EditorState state;
        le::ReadLayoutFile({layout, state, shipped.string() + "/", 96},
                           (shipped / (std::string(name) + ".rp5")).string());
        const auto before = le::LayoutFileRecords(layout, false, 500, false);
        sink_ = print::RecordingSink{300, {2480, 3508}};
        le::LayoutPreviewRequest request;
        request.Preview = false;
        request.Title = std::string(name) + ".rp5";
        request.Prepare = [this](le::TFrmQr2& form, const std::string&) { prepare(form); };
        EXPECT_EQ(le::RunLayoutPreview(layout, request), 0);
        std::string all;
        for (const std::string& page : sink_.pages()) {
            all += "---- page\n" + page;
            // The estimate's rules lie inside the clip they are drawn in, the bottom border of the
            // footer's grid too.
            std::istringstream lines(std::string(name) == "見積書A4" ? page : std::string());
            std::optional<std::array<int, 4>> clip;
            for (std::string line; std::getline(lines, line);) {
                std::array<int, 4> c{};
                if (line == "clip none") {
                    clip.reset();
                } else if (std::sscanf(line.c_str(), "clip %d,%d,%d,%d", &c[0], &c[1], &c[2], &c[3]) == 4) {
                    clip = c;
                } else if (line.starts_with("polyline ") && clip) {
                    std::istringstream points(line.substr(9));
                    for (std::string point; points >> point;) {
                        const int x = std::stoi(point);
                        const int y = std::stoi(point.substr(point.find(',') + 1));
                        EXPECT_TRUE(x >= (*clip)[0] && x < (*clip)[2] && y >= (*clip)[1] && y < (*clip)[3])
                            << line;
                    }
                }
            }
        }
        testsupport::ExpectGoldenFile(std::string(ZOLT_TEST_FIXTURES) + "/layouteditor/preview-" +
                                          std::to_string(layout.ReportKind) + ".txt",
                                      all);
        EXPECT_EQ(le::LayoutFileRecords(layout, false, 500, false), before);
    }
}

}  // namespace
