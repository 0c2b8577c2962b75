/*
 * Builds layout files byte by byte, loads them into a report form and checks the components, page
 * settings and captions that come out. Small functions fill records of 225 or 193 bytes, the
 * fixtures write them to a temporary folder, and the form reads them through LoadLayout,
 * LoadLegacyLayout or LoadRunLayout. Tests then find components by a name made of a kind letter,
 * "Pr", band, design and a number. For objects other than print items that number runs on through
 * the whole file, so the order of the records decides the names expected.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/rounding.h"
#include "core/settingsrecord.h"
#include "core/settingsregistry.h"
#include "layoutfile/layoutrecords.h"
#include "platform/print/fonts.h"
#include "platform/print/paintercanvas.h"
#include "platform/print/printerpage.h"
#include "printables/tzeprintablesize.h"
#include "printing/headerlabels.h"
#include "printing/tfrmqr0.h"
#include "tests/printing/reporttables.h"
#include "tests/support/addresslimit.h"
#include "tests/support/application.h"
#include "tests/support/layoutbytes.h"
#include "tests/support/picturefiles.h"
#include "tests/support/tempdir.h"

#if defined(__SANITIZE_ADDRESS__)
// Qt's fontconfig font engine keeps the fallback-font patterns it matched for Japanese text and
// never frees them; the leak checker is told to ignore allocations made inside fontconfig only.
// Weak, so that another test file of this executable may define the same list.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

using printables::TZEQRLabel;
using printing::TFrmQr0;
using printing::TQRContainer;
using R = LayoutRecordBytes;

// An A4 sheet whose page measures are in millimetres and whose sheet() is in tenths: 210 by 297
// gives 2100 by 2970. The flag is public so that a test can see whether a load turned the printer.
class LayoutPrinter final : public print::PrinterPage {
public:
    bool isLandscape() const override { return landscape; }
    double pageWidth() const override { return landscape ? 297 : 210; }
    double pageHeight() const override { return landscape ? 210 : 297; }
    void setLandscape() override { landscape = true; }
    void setPortrait() override { landscape = false; }
    print::SheetSize sheet() const override { return {pageWidth() * 10, pageHeight() * 10}; }
    bool landscape = false;
};

// A modern header (225 bytes): report kind, paper A4, margins, heights of designs 1 and 2.
R header(char kind = '2') {
    R h(225, 0);
    // Numbers go to fixed byte offsets, lengths in tenths of a millimetre. Expected values further
    // down are sums of these, for example a first band of 470 from a page header of 400 and a
    // column header of 70, so a change here changes them too.
    h.i16(1, 500).u8(3, kind).i16(4, 1).i16(10, 150).i16(12, 120).i16(14, 80).i16(16, 60);
    h.i16(18, 400).i16(20, 300).i16(22, 70).i16(24, 50).i16(26, 60).i16(28, 55).i16(30, 200).i16(32, 150);
    // Offset 35 holds the detail rows of the first page; a test further down sets it to 0 to have
    // a run refused.
    h.u8(34, 1).i16(35, 20).i16(37, 25);
    return h;
}

// One kind-7 slot: band, design, item, place, alignment, font.
void item(R& r, int i, int band, int design, int number, int left = 100, int top = 10, int width = 300,
          int alignment = 0) {
    // A record keeps three slots as parallel arrays, so slot i lies i elements further on in each:
    // one byte for band and design, two for places, 32 for font names, four for font sizes. Slot 2
    // has its band at byte 3 and its left edge at byte 11.
    r.u8(1 + i, band).u8(4 + i, design).i16(7 + 2 * i, left).i16(13 + 2 * i, top).i16(19 + 2 * i, width);
    r.i16(25 + 2 * i, 45).i16(31 + 2 * i, number).u8(37 + i, alignment).str(40 + 32 * i, "ＭＳ 明朝");
    r.i32(136 + 4 * i, 10);
}

void shape(R& r, int i, int band, int design, int z, int left = 10, int top = 20) {
    // Seven slots, so the designs begin at byte 8 and the left edges at 15. The box of 254 tenths
    // is one inch, 96 pixels at 96 dpi. The z-order lies at 155 in steps of two.
    r.u8(1 + i, band).u8(8 + i, design).i16(15 + 2 * i, left).i16(29 + 2 * i, top).i16(43 + 2 * i, 254);
    r.i16(57 + 2 * i, 254).i16(155 + 2 * i, z);
}

void ruleGrid(R& r, int i, int band, int design, int left, int top, int cols) {
    // Two slots to a record, with a fixed box of 1000 by 300 tenths. The column count is one byte,
    // so a test can ask for as many as 255.
    r.u8(1 + i, band).u8(3 + i, design).i16(5 + 2 * i, left).i16(9 + 2 * i, top).i16(13 + 2 * i, 1000);
    r.i16(17 + 2 * i, 300).u8(63 + i, cols).u8(65 + i, 3);
}

// Names in the order the container holds its children. Tests compare whole lists, so they check
// which objects are there, their band and their drawing order at once.
std::vector<std::string> names(const TQRContainer& c) {
    std::vector<std::string> out;
    for (const auto* o : c.Children()) {
        out.push_back(o->Name());
    }
    return out;
}

class LayoutReading : public testing::Test {
protected:
    void SetUp() override {
        // The application has to exist before fonts are measured or pictures loaded.
        testsupport::EnsureApplication("test_printing");
        form.Printer = &printer;
    }

    // A layout file is its records back to back, with no separator or count, so joining the bytes
    // is all it takes.
    std::string write(const std::string& name, const std::vector<std::string>& records) {
        std::string bytes;
        for (const auto& r : records) {
            bytes += r;
        }
        const std::string path = (dir / name).string();
        writeBytes(path, bytes);
        return path;
    }

    // Text width at the design resolution, measured apart from the reader.
    // A fraction's box: as wide as the face draws the text in design pixels, whatever device
    // measures it.
    static int textWidth(const print::Font& font, const std::string& text) {
        // Points become pixels by 96/72, rounded up so that a box is not narrower than its text:
        // 10 points are 13.3 pixels and give 14.
        return static_cast<int>(std::ceil(print::designTextWidth(font, text) * 96 / 72));
    }

    void load(const std::vector<std::string>& records) { form.LoadLayout(write("a.rp5", records), 96); }

    // Members are destroyed in reverse order: the form goes before the printer it points to, and
    // the folder goes last.
    TempDir dir;
    LayoutPrinter printer;
    TFrmQr0 form;
};

// Print items are named by item number and the other objects by the running number. The shapes
// take 0 and 1, the text 2, the rule grid 3 and the detail grid 4. The record of kind 12 uses up
// 5, so the last shape is SPr116. The second item 26 of the same band and design gets a 2 after
// its name.
TEST_F(LayoutReading, NamesRunningNumbersParentsAndTheColumnHeaderShift) {
    R shapes(225, 4);
    shape(shapes, 0, 1, 1, 0);
    shape(shapes, 1, 3, 2, 0);
    shape(shapes, 3, 1, 1, 0);  // after an empty slot: never read
    R items(225, 7);
    item(items, 0, 1, 1, 26, 100, 10, 300, 2);
    item(items, 1, 1, 1, 26);
    items.i16(190 + 2, 2);  // the second is a duplicate of the first
    R text(225, 6);
    text.u8(1, 2).u8(2, 1).i16(7, 200).i16(9, 40).str(11, "御見積書").i32(180, 0xFF);
    R grids(225, 8);
    ruleGrid(grids, 0, 4, 2, 50, 30, 3);
    R detail(225, 10);
    detail.u8(1, 0).u8(2, 3).u8(3, 1).i16(8, 1000).i16(10, 100).u8(33, 2).u8(34, 1);
    R takeOff(225, 12);
    takeOff.u8(1, 2).u8(2, 2).u8(3, 1);
    R last(225, 4);
    shape(last, 0, 1, 1, 0);
    load({header(), shapes, items, text, grids, detail, takeOff, last});

    EXPECT_EQ(names(form.QRBand1),
              (std::vector<std::string>{"KPr11026", "KPr110262", "SPr110", "SPr116", "GPr423"}));
    // Band 2 of the form holds the detail objects followed by those of the page footer, file bands
    // 2 and 3.
    EXPECT_EQ(names(form.QRBand2), (std::vector<std::string>{"LPr212", "MPr314", "SPr321"}));
    EXPECT_TRUE(form.QR0.Children().empty());
    EXPECT_EQ(form.FindComponent("KPr11026")->Tag, 2);  // item 26 keeps its alignment
    EXPECT_EQ(form.Find<TZEQRLabel>("KPr11026")->Caption(), " ");
    const auto* label = form.Find<TZEQRLabel>("LPr212");
    EXPECT_EQ(label->Caption(), "御見積書");
    EXPECT_EQ(label->Font().color, 0xFFu);
    // A column-header object lies under the page header of its design (300 for design 2).
    EXPECT_EQ(form.Find<printables::TQRLineGrid>("GPr423")->Size.Top, 330);
    // Page header 400 and column header 70 of design 1 share the first band; the second has the 60
    // of the detail.
    EXPECT_EQ(form.QRBand1.Height, 470);
    EXPECT_EQ(form.QRBand2.Height, 60);
    // A frame gives up its last pixel row and column: 96 pixels become 95.
    const auto* frame = form.Find<printing::TQRShape>("SPr110");
    EXPECT_EQ(frame->Width(), 95);
    // The size in tenths is worked back from the reduced pixels: 95 pixels are about 251.4 tenths,
    // not the 254 of the file.
    EXPECT_DOUBLE_EQ(static_cast<double>(frame->Size().Width), 95 * 254.0 / 96);
    EXPECT_EQ(frame->Size().Left, 10);
}

TEST_F(LayoutReading, MarginsPaperAndPrinter) {
    R h = header();
    // Paper code 5 is expected to give A4 turned to landscape. A left margin of 0 falls back on
    // 100, while 0 is taken as it stands for the other three.
    h.i16(4, 5).i16(10, 0).i16(12, 0).i16(14, 0).i16(16, 0);
    load({h});
    EXPECT_EQ(form.QR0.Page.LeftMargin, 100);  // 0 keeps the default
    EXPECT_EQ(form.QR0.Page.TopMargin, 0);
    EXPECT_EQ(form.QR0.Page.RightMargin, 0);
    EXPECT_EQ(form.QR0.Page.BottomMargin, 0);
    EXPECT_EQ(form.QR0.Page.PaperSize, printing::TQRPaperSize::A4);
    EXPECT_EQ(form.QR0.Page.Orientation, printing::TPrinterOrientation::poLandscape);
    // The load turns the printer object as well as the form's own page setting.
    EXPECT_TRUE(printer.landscape);

    // A second form with the unchanged header shows that margins other than 0 are taken as stored.
    TFrmQr0 other;
    other.Printer = &printer;
    other.LoadLayout(write("b.rp5", {header()}), 96);
    EXPECT_EQ(other.QR0.Page.LeftMargin, 150);
    EXPECT_EQ(other.QR0.Page.TopMargin, 120);
}

// Records of kind 1, 2 and 3 hold the titles of print titles 1, 2 and 3. With CurrentPrintTitle 2,
// items 7 and 8 take the two texts of the second record. The repeat mark comes from byte 193 of
// the first record, whichever title is printed.
TEST_F(LayoutReading, WrapBytesAndTitlesByThePrintTitle) {
    R titles1(225, 1);
    titles1.str(1, "御見積書").str(193, "〃");
    R titles2(225, 2);
    titles2.str(1, "御請求書").str(65, "請求2");
    R titles3(225, 3);
    titles3.str(1, "その他");
    R wraps(225, 7);
    R more(225, 7);
    for (int i = 0; i < 3; ++i) {
        // Items 100 to 103 carry the wrap bytes 0 to 3. Wrapping is expected for 1 and 3 and not
        // for 0 and 2, so the byte is not a plain flag in this format.
        item(wraps, i, 1, 1, 100 + i);
        wraps.u8(169 + i, i);
    }
    item(more, 0, 1, 1, 103);
    more.u8(169, 3);
    item(more, 1, 1, 1, 7);
    item(more, 2, 1, 1, 8);
    form.CurrentPrintTitle = 2;
    load({header(), titles1, titles2, titles3, wraps, more});
    const bool wrap[] = {false, true, false, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(form.Find<TZEQRLabel>("KPr11" + std::to_string(100 + i))->WordWrap(), wrap[i]) << i;
    }
    EXPECT_EQ(form.Find<TZEQRLabel>("KPr11007")->Caption(), "御請求書");
    EXPECT_EQ(form.Find<TZEQRLabel>("KPr11008")->Caption(), "請求2");
    EXPECT_EQ(form.RepString, "〃");

    // Report kinds 4 and 6 take no titles; the repeat mark is taken all the same.
    for (char kind : {'4', '6'}) {
        TFrmQr0 other;
        other.Printer = &printer;
        // Print title 1 has a text in titles1, so the empty caption comes from the report kind and
        // not from a missing title.
        other.CurrentPrintTitle = 1;
        other.LoadLayout(write("k.rp5", {header(kind), titles1, more}), 96);
        EXPECT_EQ(other.Find<TZEQRLabel>("KPr11007")->Caption(), "") << kind;
        EXPECT_EQ(other.RepString, "〃");
    }
}

TEST_F(LayoutReading, CompanionsOfDecimalAlignment) {
    // The decimal counts are global to the program. They are kept here and put back straight after
    // the load, so that later tests find their own values; the expectations below use written-out
    // fractions instead.
    const int savedQty = core::QtyDecimals;
    const int savedPrice = core::PriceDecimals;
    core::QtyDecimals = 2;
    core::PriceDecimals = 1;
    R h = header();
    h.u8(50, 1);
    R items(225, 7);
    // Items 29, 30 and 27 are right-aligned (the 1 at the end), item 46 is not. Each companion is
    // named after its item with a B or C added.
    item(items, 0, 2, 1, 29, 100, 0, 300, 1);
    item(items, 1, 2, 1, 30, 500, 0, 300, 1);
    item(items, 2, 2, 1, 27, 900, 0, 300, 1);
    items.u8(157 + 2, 1);  // the quantity item fits itself
    R left(225, 7);
    item(left, 0, 2, 1, 46, 100, 100, 300, 0);  // not right-aligned: no companions
    load({h, items, left});
    core::QtyDecimals = savedQty;
    core::PriceDecimals = savedPrice;

    // Items 27 and 29 get both companions, item 30 only the C, and item 46 neither.
    EXPECT_EQ(names(form.QRBand2),
              (std::vector<std::string>{"KPr21027", "KPr21027C", "KPr21027B", "KPr21029", "KPr21029B",
                                        "KPr21029C", "KPr21030", "KPr21030C", "KPr21046"}));
    const int placeWidth = printables::TenthsToPixel(300);
    auto* price = form.Find<TZEQRLabel>("KPr21029");
    auto* priceB = form.Find<TZEQRLabel>("KPr21029B");
    // The decimal fraction takes its width from the item's own place. With a place of 100 pixels
    // and a fraction of 12, the item is 88 wide and the B label fills the last 12, on the same
    // line and of the same height.
    const int wPrice = textWidth(price->Font(), ".0");
    ASSERT_GT(wPrice, 0);
    EXPECT_EQ(price->Width(), placeWidth - wPrice);
    EXPECT_EQ(priceB->Left(), price->Left() + price->Width());
    EXPECT_EQ(priceB->Width(), wPrice);
    EXPECT_EQ(priceB->Top(), price->Top());
    EXPECT_EQ(priceB->Height(), price->Height());

    auto* qty = form.Find<TZEQRLabel>("KPr21027");
    auto* qtyB = form.Find<TZEQRLabel>("KPr21027B");
    const int wQty = textWidth(qty->Font(), ".00");
    // Makes sure that the font tells two decimals from three; otherwise the width check after it
    // would pass for either.
    ASSERT_NE(wQty, textWidth(qty->Font(), ".000"));
    EXPECT_EQ(qtyB->Width(), wQty);
    // A fitting label moves left instead of narrowing.
    EXPECT_EQ(qty->Width(), placeWidth);
    // The item keeps its full width and starts a fraction's width further left, so the B label
    // still ends at the right edge of the place.
    EXPECT_EQ(qty->Left(), printables::TenthsToPixel(900) - wQty);
    EXPECT_EQ(qtyB->Left(), qty->Left() + qty->Width());
    // The C companion takes over whether its item fits itself: yes for 27, no for 29.
    EXPECT_TRUE(form.Find<TZEQRLabel>("KPr21027C")->MAuto());
    EXPECT_FALSE(form.Find<TZEQRLabel>("KPr21029C")->MAuto());
}

// A damaged file's font sizes (the largest and smallest an i32 holds, a negative one) are held to
// the sizes a font is read at: the decimal fraction's box worked out from them stays a width.
TEST_F(LayoutReading, AbsurdFontSizesAreHeldToWhatAFontTakes) {
    const int savedPrice = core::PriceDecimals;
    core::PriceDecimals = 2;
    R h = header();
    h.u8(50, 1);
    R items(225, 7);
    item(items, 0, 2, 1, 29, 100, 0, 300, 1);
    item(items, 1, 2, 1, 46, 500, 0, 300, 1);
    item(items, 2, 2, 1, 71, 900, 0, 300, 1);
    // Slots 0, 1 and 2 get the largest value, the smallest and -12. The smallest is written as a
    // subtraction, because 0x80000000 alone would be an unsigned literal.
    items.i32(136, 0x7FFFFFFF).i32(140, -0x7FFFFFFF - 1).i32(144, -12);
    R text(225, 6);
    text.u8(1, 1).u8(2, 1).i16(3, 100).i16(5, 100).i16(7, 500).i16(9, 50).str(11, "表題");
    text.str(140, "ＭＳ 明朝").i32(172, 2000000000);
    load({h, items, text});
    core::PriceDecimals = savedPrice;

    const int placeWidth = printables::TenthsToPixel(300);
    // The three sizes are expected as 1638, 1 and 1: too large is held at the top of the range,
    // zero or less at the bottom.
    for (const auto& [name, size] : {std::pair{"KPr21029", 1638}, {"KPr21046", 1}, {"KPr21071", 1}}) {
        SCOPED_TRACE(name);
        const auto* label = form.Find<TZEQRLabel>(name);
        const auto* fraction = form.Find<TZEQRLabel>(std::string(name) + "B");
        ASSERT_TRUE(label != nullptr && fraction != nullptr);
        EXPECT_EQ(label->Font().size, size);
        const int w = textWidth(label->Font(), ".0");
        EXPECT_GT(w, 0);
        EXPECT_EQ(fraction->Width(), w);
        EXPECT_EQ(label->Width(), placeWidth - w);
    }
    // The items all lie in band 2, so the text record is the one child of band 1. Its size of
    // 2000000000 is held to the same 1638.
    ASSERT_EQ(form.QRBand1.Children().size(), 1U);
    const auto* title = form.QRBand1.Children().front()->As<TZEQRLabel>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Caption(), "表題");
    EXPECT_EQ(title->Font().size, 1638);
}

// In report kind 1 the tops stored for detail-band grids, 999 and 5 here, are not used. Each grid
// starts where the detail begins on its page: 120 + 400 + 70 = 590 for design 1 and 120 + 300 + 50
// = 470 for design 2. The left margin of 150 is added to the stored left edge.
TEST_F(LayoutReading, EstimateLayoutsPutDetailBandGridsOnThePage) {
    R grids(225, 8);
    ruleGrid(grids, 0, 2, 1, 40, 999, 4);
    ruleGrid(grids, 1, 2, 2, 40, 999, 4);
    R detail(225, 10);
    detail.u8(1, 0).u8(2, 2).u8(3, 2).i16(4, 30).i16(6, 5).i16(8, 1000).i16(10, 100).u8(33, 2).u8(34, 1);
    load({header('1'), grids, detail});
    EXPECT_EQ(names(form.QR0), (std::vector<std::string>{"GPr210", "GPr221", "MPr222"}));
    const auto* first = form.Find<printables::TQRLineGrid>("GPr210");
    EXPECT_EQ(first->Size.Left, 190);            // 40 + left margin 150
    EXPECT_EQ(first->Size.Top, 120 + 400 + 70);  // top margin + page header + column header
    EXPECT_EQ(form.Find<printables::TQRLineGrid>("GPr221")->Size.Top, 120 + 300 + 50);
    const auto* grid = form.Find<printables::TZEMeisaiGridEx>("MPr222");
    EXPECT_EQ(grid->Size().Left(), 180);
    EXPECT_EQ(grid->Size().Top(), 470);
    // Set here, where two of the grids belong to design 2; the drawing-order test, with design 1
    // alone, expects it unset.
    EXPECT_TRUE(form.HasLaterPageObjects);

    // Other report kinds keep them in the detail band.
    TFrmQr0 other;
    other.Printer = &printer;
    other.LoadLayout(write("b.rp5", {header('3'), grids}), 96);
    EXPECT_EQ(names(other.QRBand2), (std::vector<std::string>{"GPr210", "GPr221"}));
    // Inside a band the stored top of 999 stays as it is, with no margin or header added.
    EXPECT_EQ(other.Find<printables::TQRLineGrid>("GPr210")->Size.Top, 999);
}

TEST_F(LayoutReading, DrawOrderFollowsBandAndZNumerically) {
    R shapes(225, 4);
    // The z values 5, 1, 3 and 5000 of band 1 give the order of slots 1, 2, 0 and 4. The band
    // decides before z: SPr413 has z 0 and is still drawn after SPr114 with 5000.
    shape(shapes, 0, 1, 1, 5);
    shape(shapes, 1, 1, 1, 1);
    shape(shapes, 2, 1, 1, 3);
    shape(shapes, 3, 4, 1, 0);
    shape(shapes, 4, 1, 1, 5000);  // as text "6000" it would sort after the column header's "4000"
    load({header(), shapes});
    EXPECT_EQ(names(form.QRBand1),
              (std::vector<std::string>{"SPr111", "SPr112", "SPr110", "SPr114", "SPr413"}));
    EXPECT_FALSE(form.HasLaterPageObjects);
}

// A header grid's print-item columns are flattened with the grid's own z: the grid lies beneath
// them, so that its fill does not cover the titles; an object of a higher z stays above both.
TEST_F(LayoutReading, AGridLiesBeneathTheColumnsFlattenedFromIt) {
    // An item's z lies at byte 151 in steps of two, the detail grid's at byte 35. Grid and first
    // two items share z 2, and in that tie the grid has to come first. The third item, with z 3,
    // is drawn last.
    R items(225, 7);
    item(items, 0, 4, 1, 135, 100, 10);
    items.i16(151, 2).u8(169, 2);
    item(items, 1, 4, 1, 136, 400, 10);
    items.i16(153, 2).u8(170, 2);
    item(items, 2, 4, 1, 1, 700, 10);
    items.i16(155, 3);
    R grid(225, 10);
    grid.u8(1, 0).u8(2, 4).u8(3, 1).i16(4, 0).i16(6, 0).i16(8, 1000).i16(10, 60);
    grid.i32(12, 0xFFFFFF).u8(16, 0).u8(33, 2).u8(34, 1).i16(35, 2);
    load({header(), items, grid});
    EXPECT_EQ(names(form.QRBand1), (std::vector<std::string>{"MPr410", "KPr41135", "KPr41136", "KPr41001"}));
}

TEST_F(LayoutReading, HostileRecordsBuildNothingOutOfBounds) {
    const std::filesystem::path inner = dir / "layouts";
    std::filesystem::create_directories(inner);
    // Red pictures, so that a blank one shows as white. One lies outside the layout's folder, one
    // inside it under a name in capitals, and one has another extension than the layout gives.
    QImage secret(4, 4, QImage::Format_RGB32);
    secret.fill(Qt::red);
    secret.save(QString::fromStdString((dir / "x.bmp").string()), "BMP");
    secret.save(QString::fromStdString((inner / "LOGO.BMP").string()), "BMP");
    secret.save(QString::fromStdString((inner / "photo.jpg").string()), "JPG");

    R grids(225, 8);
    ruleGrid(grids, 0, 1, 1, 0, 0, 255);
    // The record has room for 19 column borders, filled with 10 to 190. The 255 columns asked for
    // are held to 20, the number that 19 borders divide.
    for (int k = 0; k < 19; ++k) {
        grids.i16(71 + 2 * k, 10 * (k + 1));
    }
    ruleGrid(grids, 1, 9, 1, 0, 0, 2);  // band 9: nothing
    R shapes(225, 4);
    shape(shapes, 0, 2, 8, 0);  // design 8: nothing
    shape(shapes, 1, 2, 1, 5000);
    R pictures(225, 5);
    const char* pictureNames[] = {"../x.bmp", "logo.bmp", "photo.png", "/etc/x.bmp"};
    for (int i = 0; i < 4; ++i) {
        pictures.u8(1 + i, 1)
            .u8(5 + i, 1)
            .i16(25 + 2 * i, 254)
            .i16(33 + 2 * i, 254)
            .str(41 + 32 * i, pictureNames[i]);
    }
    R detail(225, 10);
    detail.u8(1, 0).u8(2, 3).u8(3, 1).i16(8, 1000).i16(10, 100).u8(33, 2).u8(34, 1);
    R widths(225, 10);
    // Widths are given for columns 0, 1 and 2 of a detail grid that has two. The third must
    // neither be stored nor widen the grid.
    widths.u8(1, 1).i16(2, 0).i16(4, 1).i16(6, 2).i16(8, 300).i16(10, 400).i16(12, 500);
    R items(225, 7);
    item(items, 0, 1, 1, 1500);  // no item number of three digits: nothing
    std::vector<std::string> records = {header(), grids, shapes, pictures, detail, widths, items};
    const std::string path = (inner / "a.rp5").string();
    std::string bytes;
    for (const auto& r : records) {
        bytes += r;
    }
    writeBytes(path, bytes);
    form.LoadLayout(path, 96);

    const auto* grid = form.Find<printables::TQRLineGrid>("GPr110");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->ColCount(), 20);
    EXPECT_EQ(grid->GetColPos(18), 190);
    // One rule grid, one shape, four pictures and one detail grid. The grid of band 9, the shape
    // of design 8 and item 1500 add nothing.
    EXPECT_EQ(form.ComponentCount(), 1 + 1 + 4 + 1);
    // Slots that build nothing still use up their number: the refused grid took 1 and the refused
    // shape 2, so this shape is 3, the pictures are 4 to 7 and the detail grid is 8.
    EXPECT_NE(form.Find<printing::TQRShape>("SPr213"), nullptr);
    auto pixel = [&](const char* name) {
        const auto* image = form.Find<printing::TQRImage>(name);
        return image->Picture.pixelColor(0, 0);
    };
    EXPECT_EQ(pixel("IPr114"), QColor(Qt::white));                           // "../x.bmp": blank
    EXPECT_EQ(pixel("IPr115"), QColor(Qt::red));                             // found without regard to case
    EXPECT_EQ(form.Find<printing::TQRImage>("IPr116")->Picture.width(), 4);  // the ".jpg" of the name
    // A name with a path from the root is not followed either and leaves a blank picture.
    EXPECT_EQ(pixel("IPr117"), QColor(Qt::white));
    const auto* detailGrid = form.Find<printables::TZEMeisaiGridEx>("MPr318");
    ASSERT_NE(detailGrid, nullptr);
    EXPECT_EQ(detailGrid->ColCount(), 2);
}

// A thousand pictures whose files are missing, each declaring the largest box a record holds:
// they share one blank bitmap, so the layout loads within a small address-space limit (left out
// under the address sanitizer, which reserves terabytes of shadow memory) and holds only one.
TEST_F(LayoutReading, MissingPicturesShareOneBlankBitmap) {
    std::vector<std::string> records = {header()};
    // 250 records of four pictures make the thousand; 32767 is the largest value a signed 16-bit
    // field holds.
    for (int r = 0; r < 250; ++r) {
        R pictures(225, 5);
        for (int i = 0; i < 4; ++i) {
            pictures.u8(1 + i, 1).u8(5 + i, 1).i16(25 + 2 * i, 32767).i16(33 + 2 * i, 32767);
            pictures.str(41 + 32 * i, "missing" + std::to_string(i));
        }
        records.push_back(pictures);
    }
    const std::string path = write("many.rp5", records);
#if !defined(__SANITIZE_ADDRESS__)
    struct rlimit before {};
    // The limit in force is kept, so that it can be put back after the load.
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    std::ifstream status("/proc/self/status");
    std::size_t virtualKb = 0;
    for (std::string line; std::getline(status, line);) {
        // VmSize in /proc/self/status is the address space the process already uses, in kilobytes.
        if (line.starts_with("VmSize:")) {
            virtualKb = std::stoul(line.substr(7));
        }
    }
    // Without this figure the limit would be worked out from 0 and the load would fail for the
    // wrong reason.
    ASSERT_GT(virtualKb, 0u);
    struct rlimit limited = before;
    // Leaves 256 MB above what is in use now. The smaller of the two values is taken, so that a
    // stricter limit already in force is not raised.
    limited.rlim_cur = std::min<rlim_t>(before.rlim_cur, (virtualKb + 256 * 1024) * 1024);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    form.LoadLayout(path, 96);
    // Put back before the checks, so that the rest of this test and the tests after it run under
    // the former limit.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &before), 0);
#else
    form.LoadLayout(path, 96);
#endif
    std::set<qint64> bitmaps;
    int pictures = 0;
    for (int c = 0; c < form.ComponentCount(); ++c) {
        if (const auto* image = form.Components(c).As<printing::TQRImage>()) {
            ++pictures;
            ASSERT_TRUE(image->HasGraphic()) << form.Components(c).Name();
            EXPECT_EQ(image->Picture.pixelColor(0, 0), QColor(Qt::white));
            // Copies of a QImage that share their pixels have the same cache key, so the size of
            // the set is the number of bitmaps held.
            bitmaps.insert(image->Picture.cacheKey());
        }
    }
    EXPECT_EQ(pictures, 1000);
    EXPECT_EQ(bitmaps.size(), 1u);
}

// Forty-eight pictures naming one photograph of 4000 x 3000 pixels (48 MB decoded): the file is
// decoded once, no larger than its largest place prints at 600 dpi, and shared, within an address
// space far below 48 copies. A file of too many pixels and a missing one print blank and are named;
// the layout still loads.
TEST_F(LayoutReading, PicturesShareOneDecodingNoLargerThanTheirPlace) {
    ASSERT_TRUE(testsupport::WriteJpeg((dir / "photo.jpg").string(), {4000, 3000}));
    // Just the header of a bitmap of 60 million pixels: its size is known without any pixel data,
    // and it lies above the 50 million that the expected message states.
    std::ofstream(dir / "huge.bmp", std::ios::binary) << testsupport::BmpHeaderOnly(10000, 6000);
    std::vector<std::string> records = {header()};
    for (int r = 0; r < 12; ++r) {
        R pictures(225, 5);
        for (int i = 0; i < 4; ++i) {
            // One place of the 48 is twice as wide as the others, the third slot of the sixth
            // record. The shared decoding has to suit this one and not the first place met.
            const int width = r == 5 && i == 2 ? 1000 : 500;  // one place of 100 x 75 mm
            pictures.u8(1 + i, 1).u8(5 + i, 1).i16(25 + 2 * i, width).i16(33 + 2 * i, width * 3 / 4);
            pictures.str(41 + 32 * i, "photo.jpg").u8(173 + i, 1);
        }
        records.push_back(pictures);
    }
    R others(225, 5);
    others.u8(1, 1).u8(5, 1).i16(25, 100).i16(33, 100).str(41, "huge.bmp");
    // The missing file is named by two places, so three blanks are expected below but only two
    // notes.
    others.u8(2, 1).u8(6, 1).i16(27, 100).i16(35, 100).str(73, "gone.bmp");
    others.u8(3, 1).u8(7, 1).i16(29, 100).i16(37, 100).str(105, "gone.bmp");
    records.push_back(others);
    const std::string path = write("photos.rp5", records);
    {
        // The limit holds for the load alone and ends with this block.
        testsupport::AddressSpaceLimit limit(400);
        form.LoadLayout(path, 96);
    }
    std::set<qint64> photos;
    QSize size;
    int blank = 0;
    for (int c = 0; c < form.ComponentCount(); ++c) {
        if (const auto* image = form.Components(c).As<printing::TQRImage>(); image != nullptr) {
            // A blank picture is a single white pixel, which tells it apart from the decoded
            // photograph.
            if (image->Picture.size() == QSize(1, 1)) {
                ++blank;
                EXPECT_EQ(image->Picture.pixelColor(0, 0), QColor(Qt::white));
            } else {
                photos.insert(image->Picture.cacheKey());
                size = image->Picture.size();
            }
        }
    }
    EXPECT_EQ(blank, 3);
    EXPECT_EQ(photos.size(), 1u);
    EXPECT_EQ(size, QSize(2363, 1772));  // 100 x 75 mm at 600 dpi, rounded up
    EXPECT_EQ(form.PictureNotes,
              (std::vector<std::string>{"gone.bmp", "画像ファイルが大きすぎます（5000 万画素まで）: " +
                                                        (dir / "huge.bmp").string() + " (10000 x 6000)"}));
}

// A run holds each picture at what its places show in that run: a preview at the preview's pixels
// (100 x 75 mm at 96 dpi), a printed or PDF page at the finest a page prints at.
TEST_F(LayoutReading, ARunReadsItsPicturesAtTheResolutionItShowsThem) {
    ASSERT_TRUE(testsupport::WriteJpeg((dir / "photo.jpg").string(), {4000, 3000}));
    R pictures(225, 5);
    pictures.u8(1, 1).u8(5, 1).i16(25, 1000).i16(33, 750).str(41, "photo.jpg").u8(173, 1);
    const std::string path = write("photo.rp5", {header(), pictures});

    struct Case {
        bool preview;
        bool pdf;
        QSize read;
    };
    // 100 by 75 mm at 96 dpi are 377.95 by 283.5 pixels, rounded up to 378 by 284. The middle case
    // shows that output to a file goes before preview: with both set, the picture is read at 600
    // dpi.
    for (const Case& c :
         {Case{true, false, {378, 284}}, Case{true, true, {2363, 1772}}, Case{false, false, {2363, 1772}}}) {
        TFrmQr0 run;
        run.Printer = &printer;
        // The modes are set before the load, because the pictures are decoded during it.
        run.PreviewMode = c.preview;
        run.ImageFileOutput = c.pdf;
        run.LoadLayout(path, 96);
        const auto* image = run.Find<printing::TQRImage>("IPr110");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Picture.size(), c.read) << "preview " << c.preview << ", PDF " << c.pdf;
    }
}

TEST_F(LayoutReading, TruncatedFileIsRefusedNamingItAndBuildsNothing) {
    std::string bytes = header().bytes();
    R shapes(225, 4);
    shape(shapes, 0, 1, 1, 0);
    // The header is whole and the second record lacks one byte, so the refusal cannot come from
    // the header.
    bytes += shapes.bytes().substr(0, 224);
    const std::string path = (dir / "cut.rp5").string();
    writeBytes(path, bytes);
    try {
        form.LoadLayout(path, 96);
        // Reached only when no exception came, which the test counts as a failure.
        FAIL() << "a truncated layout was read";
    } catch (const layouteditor::LayoutFileError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
    // The good header before the cut leaves no component behind either.
    EXPECT_EQ(form.ComponentCount(), 0);
}

TEST_F(LayoutReading, FormCreateReadsTheUnderscoreOptionAndFormDestroyFreesThePrintables) {
    core::SettingsRegistry registry;
    // The option is written before each form is constructed, since the form reads it at that
    // point; one form for each value shows that the answer is not simply the default.
    registry.setHinUBFlg(false);
    TFrmQr0 off;
    EXPECT_FALSE(off.HinUBFlg);
    registry.setHinUBFlg(true);
    TFrmQr0 on;
    EXPECT_TRUE(on.HinUBFlg);

    R shapes(225, 4);
    shape(shapes, 0, 1, 1, 0);
    load({header(), shapes});
    ASSERT_EQ(form.ComponentCount(), 1);
    // Checked on both sides afterwards: the form's own list and the children of the band, which
    // must not keep pointers to freed components.
    form.FormDestroy();
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_TRUE(form.QRBand1.Children().empty());
}

// Twenty thousand shapes stored in reverse of their z-order: the form draws them in z-order and
// frees them all, each step in one pass over the bands (a pass per shape took seconds at this size).
TEST_F(LayoutReading, ThousandsOfShapesAreOrderedAndFreedInOnePass) {
    constexpr int kShapes = 20000;
    std::vector<std::string> records = {header()};
    // Seven shapes fill a record; 20000 is 2857 times 7 plus 1, so the last record holds a single
    // shape.
    for (int s = 0; s < kShapes; s += 7) {
        R shapes(225, 4);
        for (int i = 0; i < 7 && s + i < kShapes; ++i) {
            // The shape stored first gets z 20000 and the last gets 1, so drawing order is storage
            // order reversed. Every third shape, counted from 0, goes to the detail band.
            shape(shapes, i, (s + i) % 3 == 0 ? 2 : 1, 1, kShapes - (s + i));
        }
        records.push_back(shapes);
    }
    {
        testsupport::AddressSpaceLimit limit(200);
        load(records);
        ASSERT_EQ(form.ComponentCount(), kShapes);
        // Band 1 (page header) holds two shapes in three, band 2 (detail) the third: each from the
        // last stored back to the first.
        std::vector<std::string> header, detail;
        // No slot is skipped, so the running number equals the storage index. Counting down gives
        // the drawing order: 19999 is not divisible by 3 and comes first in band 1, as SPr1119999.
        for (int s = kShapes - 1; s >= 0; --s) {
            (s % 3 == 0 ? detail : header)
                .push_back("SPr" + std::to_string(s % 3 == 0 ? 2 : 1) + "1" + std::to_string(s));
        }
        std::vector<std::string> drawn1, drawn2;
        for (const printing::TComponent* c : form.QRBand1.Children()) {
            drawn1.push_back(c->Name());
        }
        for (const printing::TComponent* c : form.QRBand2.Children()) {
            drawn2.push_back(c->Name());
        }
        EXPECT_EQ(drawn1, header);
        EXPECT_EQ(drawn2, detail);
        // Freed inside the block, so that the release has to keep within the limit as well.
        form.FormDestroy();
    }
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_TRUE(form.QRBand1.Children().empty());
    EXPECT_TRUE(form.QRBand2.Children().empty());
}

// ---- layouts of 193-byte records ----

R legacyHeader(char kind, int version, float left, float top, int rows1, int rows2) {
    // Here lengths are floats in millimetres, while the form keeps tenths: a top of 12.5 becomes
    // 125, the row height of 5 becomes 50 and the page headers of 40 and 30 become 400 and 300.
    // The version at byte 139 decides which of the later fields are read.
    R h(193, 0);
    h.i16(1, 1).f32(11, left).f32(15, top).i16(32, rows1).i16(34, rows2).f32(36, 5.0f).f32(40, 40.0f);
    h.f32(44, 30.0f)
        .str(48, "次頁")
        .u8(138, kind)
        .i16(139, version)
        .u8(177, '2')
        .str(178, "内訳")
        .i16(190, 215);
    return h;
}

void legacyItem(R& r, int i, int band, int design, int number) {
    // Three slots as in the 225-byte item, but places are four-byte floats in millimetres and the
    // item number is a single byte.
    r.u8(1 + i, band).u8(4 + i, design).f32(7 + 4 * i, 10.0f).f32(19 + 4 * i, 1.0f).f32(31 + 4 * i, 30.0f);
    r.f32(43 + 4 * i, 4.5f).u8(55 + i, number).str(61 + 32 * i, "ＭＳ 明朝").i32(157 + 4 * i, 10);
}

void legacyGrid(R& r, int i, int band, int design, float top, int border) {
    // Two slots. The column borders of a slot take 38 bytes, so those of the second begin at 125;
    // only the first border is set.
    r.u8(1 + i, band).u8(3 + i, design).f32(5 + 4 * i, 3.0f).f32(13 + 4 * i, top).f32(21 + 4 * i, 100.0f);
    r.f32(29 + 4 * i, 20.0f).u8(79 + i, 2).u8(81 + i, 4).i16(87 + 38 * i, border);
}

// Takes folder, printer and form from the fixture above; just the reader and the file extension
// differ.
class LegacyLayoutReading : public LayoutReading {
protected:
    void loadLegacy(const std::vector<std::string>& records, int dpi = 96) {
        form.LoadLegacyLayout(write("a.mrp", records), dpi);
    }
};

TEST_F(LegacyLayoutReading, HeaderMarginsHeightsAndWhatTheFormatDoesNotStore) {
    R runningTotal(193, 9);
    runningTotal.u8(1, 1);
    // Unset values in one header: kind 0 is read as report kind 1, a left margin of 0 as 100, and
    // no rows for the first page sets FirstPageWithoutRows.
    loadLegacy({legacyHeader(0, 201, 0.0f, 12.5f, 0, 0), runningTotal});
    EXPECT_EQ(form.ReportKind, 1);
    EXPECT_EQ(form.QR0.Page.LeftMargin, 100);
    EXPECT_EQ(form.QR0.Page.TopMargin, 125);
    // This format stores no right or bottom margin, so both are a fixed 50; the missing column
    // header is expected as height 0.
    EXPECT_EQ(form.QR0.Page.RightMargin, 50);
    EXPECT_EQ(form.QR0.Page.BottomMargin, 50);
    EXPECT_EQ(form.QRBand1.Height, 400);
    EXPECT_EQ(form.QRBand2.Height, 50);
    EXPECT_EQ(form.DetailRowHeight, 50);
    EXPECT_EQ(form.BandHeights[printing::kPageHeaderSlot][2], 300);
    EXPECT_EQ(form.BandHeights[printing::kDetailSlot][2], 50);
    EXPECT_EQ(form.BandHeights[printing::kColumnHeaderSlot][1], 0);
    // The one footer height in the file, 215, applies to the designs alike, checked here at the
    // first and the last of them.
    EXPECT_EQ(form.BandHeights[printing::kPageFooterSlot][1], 215);
    EXPECT_EQ(form.BandHeights[printing::kPageFooterSlot][7], 215);
    EXPECT_TRUE(form.FirstPageWithoutRows);
    EXPECT_EQ(form.DetailRows[2], 0);  // later-page rows of 0 stay 0
    EXPECT_EQ(form.DateFormat, "");
    EXPECT_EQ(form.YearFormat, "");
    EXPECT_EQ(form.RuiKu, 1);
    EXPECT_EQ(form.TitleMode, '2');
    EXPECT_EQ(form.TitleText, "内訳");
    EXPECT_EQ(form.HeaderTexts[0], "次頁");

    // Up to version 200 the footer height is not read.
    TFrmQr0 old;
    old.Printer = &printer;
    // Version 200 is the last without a footer height, so the 215 that legacyHeader writes is
    // passed over. The kind is given as the character '2' and read as the number 2.
    old.LoadLegacyLayout(write("b.mrp", {legacyHeader('2', 200, 15.0f, 10.0f, 10, 20)}), 96);
    EXPECT_EQ(old.BandHeights[printing::kPageFooterSlot][1], 0);
    EXPECT_EQ(old.QR0.Page.LeftMargin, 150);
    EXPECT_EQ(old.ReportKind, 2);
}

// For version 150 the yen and comma flags follow from the item number: 53 gets both, 27 the comma,
// 1 neither. The bytes set at 178, 187 and 190 have to be ignored.
TEST_F(LegacyLayoutReading, NumberFlagsOfOldFilesComeFromTheItemClassifiers) {
    R items(193, 7);
    legacyItem(items, 0, 2, 1, 53);  // an amount
    legacyItem(items, 1, 2, 1, 27);  // a number
    legacyItem(items, 2, 2, 1, 1);   // a text
    for (int i = 0; i < 3; ++i) {
        items.u8(178 + i, 1).u8(187 + i, 2).u8(190 + i, 1);  // not stored before version 200
    }
    loadLegacy({legacyHeader('2', 150, 10.0f, 10.0f, 10, 20), items});
    struct Case {
        const char* name;
        bool yen, kanma;
    } cases[] = {{"KPr21053", true, true}, {"KPr21027", false, true}, {"KPr21001", false, false}};
    for (const Case& c : cases) {
        const auto* label = form.Find<TZEQRLabel>(c.name);
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->Yen(), c.yen) << c.name;
        EXPECT_EQ(label->Kanma(), c.kanma) << c.name;
        EXPECT_FALSE(label->MAuto());
        EXPECT_EQ(label->Space(), 0);
        EXPECT_FALSE(label->WordWrap());
        EXPECT_EQ(label->Font().color, print::kBlack);
    }

    // From version 200 on the record's own flags hold; wrap is a plain flag.
    R newer(193, 7);
    legacyItem(newer, 0, 2, 1, 53);
    // The record now decides: yen is 0 although item 53 would get it by its number. 0xFE is read
    // as the signed byte -2, and the wrap byte 2 counts as set, unlike in the 225-byte format.
    newer.u8(178, 1).u8(181, 0).u8(184, 1).u8(187, 0xFE).u8(190, 2);
    TFrmQr0 other;
    other.Printer = &printer;
    other.LoadLegacyLayout(write("b.mrp", {legacyHeader('2', 200, 10.0f, 10.0f, 10, 20), newer}), 96);
    const auto* label = other.Find<TZEQRLabel>("KPr21053");
    EXPECT_FALSE(label->Yen());
    EXPECT_TRUE(label->Kanma());
    EXPECT_TRUE(label->MAuto());
    EXPECT_EQ(label->Space(), -2);
    EXPECT_TRUE(label->WordWrap());
}

// Both files hold the same border of 120 pixels and are loaded at 120 dpi. The pixel position
// stays 120 for both, and only the length in tenths depends on the version.
TEST_F(LegacyLayoutReading, GridBordersBeforeVersion202AreConvertedAtTheDesignResolution) {
    for (const int version : {201, 202}) {
        R grids(193, 8);
        legacyGrid(grids, 0, 1, 1, 5.0f, 120);
        TFrmQr0 f;
        f.Printer = &printer;
        f.LoadLegacyLayout(write("g.mrp", {legacyHeader('2', version, 10.0f, 10.0f, 10, 20), grids}), 120);
        const auto* grid = f.Find<printables::TQRLineGrid>("GPr110");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetColPos(0), 120);
        // 120 px is 25.4 mm at 120 dpi and 31.75 mm (kept as 31.8) at 96.
        EXPECT_EQ(grid->GetColPosTenths(0), version == 201 ? 254 : 318) << version;
    }
}

TEST_F(LegacyLayoutReading, TitlesNeedAnEstimateButNotAReportKind) {
    R titles(193, 1);
    titles.str(1, "御見積書");
    R items(193, 7);
    legacyItem(items, 0, 1, 1, 7);
    // CurrentPrintTitle is left untouched here, so item 7 stays empty although the file holds a
    // title.
    loadLegacy({legacyHeader('4', 202, 10.0f, 10.0f, 10, 20), titles, items});
    EXPECT_EQ(form.Find<TZEQRLabel>("KPr11007")->Caption(), "");

    TFrmQr0 other;
    other.Printer = &printer;
    // With a print title set the caption is filled even for report kind 4, which takes no titles
    // in the 225-byte format.
    other.CurrentPrintTitle = 1;
    other.LoadLegacyLayout(write("b.mrp", {legacyHeader('4', 202, 10.0f, 10.0f, 10, 20), titles, items}), 96);
    EXPECT_EQ(other.Find<TZEQRLabel>("KPr11007")->Caption(), "御見積書");
}

TEST_F(LegacyLayoutReading, EstimateRuleGridsLieOnThePageCutAtTheirBands) {
    // Top margin 10 mm, headers 40 and 30 mm, rows of 5 mm: 10 on the first page, 20 on later ones.
    // The first footer starts at 100 + 400 + 500 = 1000, the later one at 100 + 300 + 1000 = 1400.
    R header = legacyHeader('1', 202, 15.0f, 10.0f, 10, 20);
    R a(193, 8);
    legacyGrid(a, 0, 1, 1, 5.0f, 96);
    legacyGrid(a, 1, 1, 2, 5.0f, 96);
    R b(193, 8);
    legacyGrid(b, 0, 2, 1, 7.0f, 96);
    legacyGrid(b, 1, 2, 2, 7.0f, 96);
    R c(193, 8);
    legacyGrid(c, 0, 3, 1, 2.0f, 96);
    legacyGrid(c, 1, 3, 2, 2.0f, 96);
    loadLegacy({header, a, b, c});
    // Header grids start at margin plus their own top, 100 + 50 = 150, and are cut at the header's
    // end, 500 or 400. Detail grids start at that end, their stored 7 mm unused, and are not cut.
    // Footer grids lie 20 below the footer's start and are cut above it.
    struct Case {
        const char* name;
        long double top, clipTop, clipBottom;
    } cases[] = {
        {"GPr110", 150, 0, 500}, {"GPr121", 150, 0, 400},   {"GPr212", 500, 0, 0},
        {"GPr223", 400, 0, 0},   {"GPr314", 1020, 1000, 0}, {"GPr325", 1420, 1400, 0},
    };
    ASSERT_EQ(form.QR0.Children().size(), 6u);
    for (const Case& g : cases) {
        const auto* grid = form.Find<printables::TQRLineGrid>(g.name);
        ASSERT_NE(grid, nullptr) << g.name;
        // Left margin 150 plus the 3 mm stored for the grid.
        EXPECT_EQ(grid->Size.Left, 180) << g.name;
        EXPECT_EQ(grid->Size.Top, g.top) << g.name;
        EXPECT_EQ(grid->ClipTop, g.clipTop) << g.name;
        EXPECT_EQ(grid->ClipBottom, g.clipBottom) << g.name;
    }

    TFrmQr0 other;
    other.Printer = &printer;
    other.LoadLegacyLayout(write("b.mrp", {legacyHeader('3', 202, 15.0f, 10.0f, 10, 20), a, b, c}), 96);
    // Report kind 3 keeps the grids in their bands: two in the first, and the detail and footer
    // grids together in the second. The footer grid's top is then the stored 2 mm alone.
    EXPECT_EQ(names(other.QRBand1), (std::vector<std::string>{"GPr110", "GPr121"}));
    EXPECT_EQ(other.QRBand2.Children().size(), 4u);
    EXPECT_EQ(other.Find<printables::TQRLineGrid>("GPr314")->Size.Top, 20);
}

TEST_F(LegacyLayoutReading, DesignTwoFlagsComeFromTheObjectsPresent) {
    const std::filesystem::path logo = dir / "logo.bmp";
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    red.save(QString::fromStdString(logo.string()), "BMP");
    R shapes(193, 4);
    // Design 2 has a shape in the page header and a text in the page footer, while the detail has
    // pictures of design 1 only. These three cases are what the flags and the design map below
    // tell apart.
    shapes.u8(1, 1).u8(7, 2).f32(61, 10.0f).f32(85, 10.0f);
    R text(193, 6);
    text.u8(1, 3).u8(2, 2).f32(11, 20.0f).f32(15, 5.0f).str(19, "頁");
    R pictures(193, 5);
    // The picture name has no extension and is expected to find logo.bmp beside the layout; the
    // second name leads out of the folder and gives a blank picture.
    pictures.u8(1, 2).u8(4, 1).f32(31, 10.0f).f32(43, 10.0f).str(55, "logo");
    pictures.u8(2, 2).u8(5, 1).f32(35, 10.0f).f32(47, 10.0f).str(55 + 32, "../logo");
    loadLegacy({legacyHeader('2', 202, 10.0f, 10.0f, 10, 20), shapes, text, pictures});
    EXPECT_EQ(form.OwnDesignFlags[printing::kPageHeaderSlot][2], 1);
    EXPECT_EQ(form.OwnDesignFlags[printing::kDetailSlot][2], 0);
    EXPECT_EQ(form.OwnDesignFlags[printing::kPageFooterSlot][2], 1);
    EXPECT_TRUE(form.HasLaterPageObjects);
    EXPECT_EQ(form.DesignMap[printing::kPageHeaderSlot][2], 2);
    EXPECT_EQ(form.DesignMap[printing::kPageHeaderSlot][6], 2);
    // With no detail object of design 2, the map sends later pages back to design 1, while the
    // page header and footer keep their own design.
    EXPECT_EQ(form.DesignMap[printing::kDetailSlot][2], 1);
    EXPECT_EQ(form.DesignMap[printing::kPageFooterSlot][4], 2);
    EXPECT_EQ(form.Find<TZEQRLabel>("LPr321")->Font().color, print::Font().color);
    EXPECT_EQ(form.Find<printing::TQRImage>("IPr212")->Picture.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(form.Find<printing::TQRImage>("IPr213")->Picture.pixelColor(0, 0), QColor(Qt::white));

    TFrmQr0 plain;
    // A file with a header record alone has nothing of design 2, so later pages use design 1 for
    // the page header too.
    plain.Printer = &printer;
    plain.LoadLegacyLayout(write("p.mrp", {legacyHeader('2', 202, 10.0f, 10.0f, 10, 20)}), 96);
    EXPECT_FALSE(plain.HasLaterPageObjects);
    EXPECT_EQ(plain.DesignMap[printing::kPageHeaderSlot][2], 1);
}

// A run reads its layout by the file's format, the extension in any case: a file of 225-byte
// records named in capitals is no file of 193-byte records. The refusal names the file alone and
// leaves the line break before it to the error box.
TEST_F(LegacyLayoutReading, ARunReadsItsLayoutByItsFormatInAnyCase) {
    R noFirstRows = header();
    // No detail rows on the first page: the layout is read, as the one component shows, but the
    // run gets a refusal text back.
    noFirstRows.i16(35, 0);
    R shapes(225, 4);
    shape(shapes, 0, 1, 1, 0);
    for (const std::string name : {"list.rp5", "LIST.RP5", "Old.Rp2"}) {
        SCOPED_TRACE(name);
        TFrmQr0 run;
        run.Printer = &printer;
        const auto refused = run.LoadRunLayout(write(name, {noFirstRows, shapes}), 96, {}, false);
        EXPECT_EQ(run.ComponentCount(), 1);
        EXPECT_EQ(refused, name + "\r\n1ﾍﾟｰｼﾞ目の明細行数が 0 のため印刷できません");
    }
    R legacyShapes(193, 4);
    legacyShapes.u8(1, 1).u8(8, 1);
    TFrmQr0 old;
    old.Printer = &printer;
    const auto refused = old.LoadRunLayout(
        write("OLD.MRP", {legacyHeader('1', 202, 0.0f, 0.0f, 20, 0), legacyShapes}), 96, {}, true);
    EXPECT_EQ(old.ReportKind, 1);
    EXPECT_EQ(refused, "OLD.MRP\r\n2ﾍﾟｰｼﾞ目以降の明細行数が 0 のため印刷できません");
}

// ---- header values ----

class LayoutHeaderValues : public printing_test::ReportTablesTest {
protected:
    LayoutHeaderValues() {
        addRow("M8drv.DB", {});
        // The settings record is built on this table, so the row has to be there and the table
        // open before it. It is also declared last, and so destroyed before the table.
        drv_->open();
        settings_ = std::make_unique<core::SettingsRecord>(*drv_);
        addRow("M8KENMEI.DB",
               {{"fMisNo", "FrmMis1"}, {"fZSyori", "1"}, {"fKin", 10000}, {"fZRitsu", 8}, {"fZHasu", "1"}});
    }

    void load(TFrmQr0& form, char kind) {
        R items(225, 7);
        // The same item 11 in three places: page header of design 1, page footer of design 2 and
        // detail band.
        item(items, 0, 1, 1, 11);
        item(items, 1, 3, 2, 11);
        item(items, 2, 2, 1, 11);  // the detail band is not a header
        const std::string path = (root_ / "h.rp5").string();
        writeBytes(path, header(kind).bytes() + items.bytes());
        printing::HeaderLabelSources sources{*ken_,      *mei_,     *mem_,   *sya_,
                                             *settings_, "FrmMis1", nullptr, [] { return 45000.0; }};
        form.Printer = &printer_;
        // The form holds only a pointer to this local object. It is set before the load, which
        // fills the captions, and cleared after it, so that it does not point to an object that is
        // gone once this function returns.
        form.HeaderSources = &sources;
        form.LoadLayout(path, 96);
        form.HeaderSources = nullptr;
    }

    LayoutPrinter printer_;
    std::unique_ptr<db::Table> ken_ = table("M8KENMEI.DB");
    std::unique_ptr<db::Table> mei_ = table("M8MEISAI.DB");
    std::unique_ptr<db::Table> mem_ = table("M6memo.db");
    std::unique_ptr<db::Table> sya_ = table("M8SYA.db");
    std::unique_ptr<db::Table> drv_ = table("M8drv.DB");
    std::unique_ptr<core::SettingsRecord> settings_;
};

TEST_F(LayoutHeaderValues, TheReaderFillsTheHeaderItemsOfThePageHeaderAndFooter) {
    TFrmQr0 form;
    load(form, '2');
    // The 10000 stored in fKin of the estimate; the detail item with the same number keeps the
    // blank caption it was built with.
    EXPECT_EQ(form.Find<TZEQRLabel>("KPr11011")->Caption(), "10000");
    EXPECT_EQ(form.Find<TZEQRLabel>("KPr32011")->Caption(), "10000");
    EXPECT_EQ(form.Find<TZEQRLabel>("KPr21011")->Caption(), " ");

    // The estimate list fills its header itself.
    TFrmQr0 list;
    // The same file and sources with report kind 6: the blank caption shows that the reader leaves
    // the header alone.
    load(list, '6');
    EXPECT_EQ(list.Find<TZEQRLabel>("KPr11011")->Caption(), " ");
}

}  // namespace
