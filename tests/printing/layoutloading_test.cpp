// Every layout the suite ships, in every format and version the report engine reads, and one layout of
// every record kind, loaded into a report form and described object by object. The references were
// written by the readers as they were before the two formats shared one record walk; a change that
// builds any object, page value or drawing order differently shows here.

#include <gtest/gtest.h>
#include <QImage>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "core/rounding.h"
#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "layouteditor/layoutfiles.h"
#include "layoutfile/layoutdescription.h"
#include "layoutfile/layoutrecords.h"
#include "printing/tfrmqr0.h"
#include "tests/printing/runfakes.h"
#include "tests/support/application.h"
#include "tests/support/golden.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
namespace le = layouteditor;
using printing::TFrmQr0;

// ---- the description of a loaded form ----

class Description {
public:
    // Appends one " key=value" pair and returns the object, so calls chain: d("a", 1)("b", 2) adds
    // " a=1 b=2". Values go through the stream as they are, which would print a byte-sized integer
    // as a character; callers therefore cast such values or put a plus before them.
    template <class T>
    Description& operator()(const char* key, const T& value) {
        out_ << ' ' << key << '=' << value;
        return *this;
    }
    // Writes the line break before each line except the first, so that further pairs can still be
    // added to the current line. text() closes the last one.
    Description& line(const std::string& head) {
        if (!first_) {
            out_ << '\n';
        }
        first_ = false;
        out_ << head;
        return *this;
    }
    std::string text() const { return out_.str() + '\n'; }
    // Gives direct access for parts that have no key of their own, such as the last three margins
    // and the list of component names.
    std::ostringstream& out() { return out_; }

private:
    // Twelve digits instead of the stream's default of six, so that small changes in computed
    // sizes are not rounded away: 1234.567 would otherwise read 1234.57.
    std::ostringstream out_ = [] {
        std::ostringstream s;
        s << std::setprecision(12);
        return s;
    }();
    bool first_ = true;
};

// The quotes make empty texts and spaces at either end visible in the reference.
std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// The four style flags are written without separators, in the order bold, italic, underline,
// strikeout; bold alone reads 1000.
std::string fontText(const print::Font& f) {
    std::ostringstream s;
    s << quoted(f.name) << ',' << f.size << ",c" << f.color << ',' << f.bold << f.italic << f.underline
      << f.strikeOut;
    return s.str();
}

std::string penText(const print::Pen& p) {
    std::ostringstream s;
    s << p.color << '/' << p.width << '/' << static_cast<int>(p.style);
    return s.str();
}

std::string brushText(const print::Brush& b) {
    std::ostringstream s;
    s << b.color << '/' << static_cast<int>(b.style);
    return s.str();
}

// A template because shapes, images, labels and grids offer the same four accessors. These bounds
// are listed next to the object's separately kept size, so a change in just one of them can be
// told apart.
template <class Object>
void bounds(Description& d, const Object& o) {
    d("bounds", std::to_string(o.Left()) + "," + std::to_string(o.Top()) + "," + std::to_string(o.Width()) +
                    "," + std::to_string(o.Height()));
}

// For sizes read through accessors; realSize below does the same for sizes with plain data fields,
// and both write the key "size".
void sizeOf(Description& d, const printables::TZEPrintableSize& s) {
    d("size", std::to_string(s.Left()) + "," + std::to_string(s.Top()) + "," + std::to_string(s.Width()) +
                  "," + std::to_string(s.Height()));
}

template <class Size>
void realSize(Description& d, const Size& s) {
    // This is a new stream, so the precision has to be set again; it does not inherit that of the
    // description.
    std::ostringstream t;
    t << std::setprecision(12) << s.Left << ',' << s.Top << ',' << s.Width << ',' << s.Height;
    d("size", t.str());
}

// Shared by the ruled grid and the detail grid, which both derive from RuledGrid. The order of the
// pens is part of the reference text.
void pens(Description& d, const printables::RuledGrid& g) {
    d("brush", brushText(g.Brush()))("pens", penText(g.LeftPen()) + " " + penText(g.TopPen()) + " " +
                                                 penText(g.RightPen()) + " " + penText(g.BottomPen()) + " " +
                                                 penText(g.HorPen()) + " " + penText(g.VerPen()));
    d("cols", g.ColCount())("rows", g.RowCount());
}

// Writes a line with name and tag, then what belongs to the first type that matches. A component
// of another type gets just that line, so it still appears in the description.
void describeComponent(Description& d, const printing::TComponent& c) {
    d.line("  " + c.Name())("tag", c.Tag);
    if (const auto* s = c.As<printing::TQRShape>()) {
        d("shape", static_cast<int>(s->Shape));
        realSize(d, s->Size());
        bounds(d, *s);
        d("pen", penText(s->Pen))("brush", brushText(s->Brush));
    } else if (const auto* i = c.As<printing::TQRImage>()) {
        d("image", i->HasGraphic());
        realSize(d, i->Size());
        bounds(d, *i);
        d("auto", i->AutoSize)("stretch", i->Stretch);
        d("picture", std::to_string(i->Picture.width()) + "x" + std::to_string(i->Picture.height()));
        // A pixel can only be read from an image that has one. Its colour tells which file was
        // loaded, since the fixture's two pictures are filled with different colours.
        if (i->HasGraphic()) {
            d("pixel", i->Picture.pixel(0, 0));
        }
    } else if (const auto* l = c.As<printables::TZEQRLabel>()) {
        d("label", quoted(l->Caption()));
        sizeOf(d, l->Size());
        bounds(d, *l);
        d("font", fontText(l->Font()))("align", static_cast<int>(l->Alignment()));
        d("transparent", l->Transparent())("colour", l->Color())("mauto", l->MAuto())("yen", l->Yen());
        d("kanma", l->Kanma())("space", l->Space())("wrap", l->WordWrap());
    } else if (const auto* g = c.As<printables::TQRLineGrid>()) {
        d("rulegrid", 1);
        realSize(d, g->Size);
        bounds(d, *g);
        pens(d, *g);
        std::ostringstream cols;
        cols << std::setprecision(12);
        // A grid of n columns has n - 1 inner borders, hence the k + 1: four columns give k = 0, 1
        // and 2. Each border is written in both forms the grid offers.
        for (int k = 0; k + 1 < g->ColCount(); ++k) {
            cols << g->GetColPos(k) << '/' << g->GetColPosTenths(k) << ' ';
        }
        d("borders", quoted(cols.str()));
        // The four clip values are put into a size object merely to be printed by realSize. The
        // second "size" on a ruled grid's line is therefore its clipping, not a rectangle.
        realSize(
            d, printables::TQRLineGrid::PrintableSize{g->ClipBottom, g->ClipLeft, g->ClipTop, g->ClipRight});
    } else if (const auto* m = c.As<printables::TZEMeisaiGridEx>()) {
        d("detailgrid", 1);
        sizeOf(d, m->Size());
        bounds(d, *m);
        pens(d, *m);
        d("offsets", std::to_string(m->ColOffLeft) + "," + std::to_string(m->ColOffTop) + "," +
                         std::to_string(m->ColOffRight) + "," + std::to_string(m->ColOffBottom));
        d("font", fontText(m->Font))("link", quoted(m->LinkObject))("linkNo", m->LinkNo);
        // Each column gets a line of its own, indented below its grid, so a difference in the
        // reference points to a single column.
        for (int k = 0; k < m->ColCount(); ++k) {
            d.line("    col " + std::to_string(k))("width", m->GetColWidth(k))("text",
                                                                               quoted(m->GetColText(k)));
            d("item", m->GetColItemNo(k))("align", static_cast<int>(m->GetColAlign(k)));
            d("layout", static_cast<int>(m->GetColLayout(k)))("font", fontText(*m->GetColFont(k)));
            d("kanma", m->GetColKanma(k))("yen", m->GetColYen(k))("wrap", m->GetColWrap(k));
            d("space", m->GetColSpace(k))("hsy", m->GetColHsyCD(k));
        }
    }
}

template <class Table>
std::string table(const Table& t) {
    std::ostringstream s;
    for (const auto& row : t) {
        for (const auto& v : row) {
            // The plus turns bytes, characters and flags into integers, so a stored 1 is written
            // as the digit and not as a control character. Two rows of 1 and 0 read "1,0,;1,0,;".
            s << +v << ',';
        }
        s << ';';
    }
    return s.str();
}

template <class Row>
std::string row(const Row& r) {
    std::ostringstream s;
    for (const auto& v : r) {
        s << +v << ',';
    }
    return s.str();
}

// Turns a loaded form into text: first the report settings and tables, then the page, then the
// children of the report and its two bands, and last the names of the form's components. The
// children and the components are separate lists, so listing both shows a change in either order.
std::string describe(const TFrmQr0& form) {
    Description d;
    d.line("form")("kind", form.ReportKind)("rowHeight", form.DetailRowHeight);
    d("firstWithoutRows", form.FirstPageWithoutRows)("later", form.HasLaterPageObjects);
    d("decimalAlign", form.DecimalAlign)("options", row(form.ReportOptions));
    d("start", form.PrintStartPage)("first", form.FirstPageNumber)("style", form.PageNumberStyle);
    d("titleMode", form.TitleMode)("title", quoted(form.TitleText))("ruiku", +form.RuiKu);
    d("date", quoted(form.DateFormat))("year", quoted(form.YearFormat))("rep", quoted(form.RepString));
    d.line("  texts")("h",
                      quoted(form.HeaderTexts[0] + "|" + form.HeaderTexts[1] + "|" + form.HeaderTexts[2]));
    d.line("  heights")("t", table(form.BandHeights));
    d.line("  own")("t", table(form.OwnDesignFlags));
    d.line("  rows")("t", row(form.DetailRows));
    d.line("  map")("t", table(form.DesignMap));
    const printing::TQRPage& p = form.QR0.Page;
    d.line("page")("length", p.Length)("width", p.Width)("margins", p.LeftMargin);
    // The other three margins follow the left one under the same key, so they go to the stream
    // directly.
    d.out() << ',' << p.TopMargin << ',' << p.RightMargin << ',' << p.BottomMargin;
    d("paper", static_cast<int>(p.PaperSize))("orientation", static_cast<int>(p.Orientation));
    d("band1", form.QRBand1.Height)("band2", form.QRBand2.Height);
    // The loop needs one pointer type for the whole braced list. The bands already have it; the
    // report is cast to its container base.
    for (const printing::TQRContainer* c :
         {static_cast<const printing::TQRContainer*>(&form.QR0), &form.QRBand1, &form.QRBand2}) {
        d.line(c->Name());
        for (const printing::TComponent* o : c->Children()) {
            describeComponent(d, *o);
        }
    }
    d.line("components");
    for (int i = 0; i < form.ComponentCount(); ++i) {
        d.out() << ' ' << form.Components(i).Name();
    }
    return d.text();
}

// ---- the fixtures ----

using Records = std::vector<std::string>;

// Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an empty
// text here, and the error then shows up further on.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Overwrites the version inside the first record, low byte first: 500 is 0x01F4, so F4 goes to
// `at` and 01 to the byte after it. The offset depends on the record format, and nothing else in
// the records changes.
void setVersion(Records& records, std::size_t at, int version) {
    records.front()[at] = static_cast<char>(version & 0xFF);
    records.front()[at + 1] = static_cast<char>((version >> 8) & 0xFF);
}

template <class Slot, class Encode>
std::string record(std::size_t size, const std::vector<Slot>& values, Encode encode) {
    // The record starts as zero bytes and is encoded in place, so slots beyond the given values
    // stay zero.
    std::string r(size, '\0');
    encode(std::span<const Slot>(values), le::RecordOut(r.data(), r.size()));
    return r;
}

// For encoders that take one object per record instead of a list of slots.
template <class Value, class Encode>
std::string single(std::size_t size, const Value& v, Encode encode) {
    std::string r(size, '\0');
    encode(v, le::RecordOut(r.data(), r.size()));
    return r;
}

// The slots as records of `perRecord` slots each, the last one partly filled.
template <class Slot, class Encode>
void pack(Records& out, std::size_t size, std::size_t perRecord, const std::vector<Slot>& all,
          Encode encode) {
    // Steps through the slots one record at a time; the minimum keeps the last step within the
    // list. Seven slots at three per record give records of 3, 3 and 1.
    for (std::size_t at = 0; at < all.size(); at += perRecord) {
        const std::vector<Slot> some(
            all.begin() + static_cast<std::ptrdiff_t>(at),
            all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), at + perRecord)));
        out.push_back(record(size, some, encode));
    }
}

// The second value differs for each pen, so pens that end up on the wrong side of a grid change
// the description.
le::Pens somePens() {
    le::Pens p{};
    for (std::size_t k = 0; k < p.size(); ++k) {
        p[k] = {static_cast<std::uint8_t>(k % 3), static_cast<std::uint8_t>(k)};
    }
    return p;
}

// One layout of 225-byte records with every record kind, several slots each, objects on every band and
// design, slots that name no band or design, and the item pictures' markers.
Records everyKind(char kind, std::int16_t version) {
    const std::size_t n = le::kFullRecordSize;
    Records out;
    le::PageHeader h;
    h.version = version;
    h.reportKind = kind;
    h.paper = 1;
    h.leftMargin = 150;
    h.topMargin = 120;
    h.rightMargin = 80;
    h.bottomMargin = 60;
    // The paired values differ from each other here and in the heights and row counts below, so
    // mixing up the two designs would show.
    h.headerHeight = {400, 300};
    h.titleHeight = {70, 50};
    h.detailHeight = {60, 55};
    h.footerHeight = {200, 150};
    h.titleBandUsed = 1;
    h.rowsPerPage = {20, 25};
    h.options = {1, 1, 1, 0, 1, 0};
    h.headerTexts = {"次頁へ", "合計", "前頁より"};
    h.fontName = "ＭＳ 明朝";
    h.fontSize = 10;
    h.titleMode = '2';
    h.titleText = "内訳明細書";
    h.design2HasObjects = {1, 0, 1, 1};
    h.dateStyle = 2;
    h.dateSeparator = '.';
    out.push_back(single(n, h, le::encodePageHeader));
    for (const auto k : {le::kEstimateTextRecord, le::kInvoiceTextRecord, le::kOtherTextRecord}) {
        // The record kind is part of the first line, so the description shows which of the three
        // text records a report kind took its texts from.
        le::TextLines t{{"一行目" + std::to_string(k), "二行目", "三行目"}, "〃"};
        // The encoder also needs the record kind, so single() does not fit here.
        std::string r(n, '\0');
        le::encodeTextLines(k, t, le::RecordOut(r.data(), r.size()));
        out.push_back(r);
    }
    // The entry between the two filled ones stays empty, which checks that designs are placed by
    // position and not by counting the used ones.
    le::ExtraDesigns extra{};
    extra[0] = {"表紙", 500, 0, 60, 100, 10, 1, {1, 0, 1, 0}};
    extra[2] = {"明細", 200, 80, 50, 90, 30, 0, {0, 1, 1, 1}};
    out.push_back(single(n, extra, le::encodeExtraDesigns));

    std::vector<le::Shape> shapes;
    // The band repeats after four shapes and the design after three, so seven shapes cover
    // changing pairs: (1,1), (2,2), (3,3), (4,1), (1,2), (2,3), (3,1).
    for (int s = 0; s < 7; ++s) {
        const int band = s % 4 + 1;
        shapes.push_back({static_cast<std::uint8_t>(band),
                          static_cast<std::uint8_t>(s % 3 + 1),
                          {static_cast<std::int16_t>(10 * s), static_cast<std::int16_t>(5 * s), 254, 127},
                          0x00FF00 + s,
                          static_cast<std::uint8_t>(s),
                          0x0000FF,
                          static_cast<std::uint8_t>(s),
                          static_cast<std::uint8_t>(s % 3),
                          static_cast<std::uint8_t>(s),
                          7 - s});
    }
    out.push_back(record(n, shapes, le::encodeShapes));
    shapes = {shapes[0]};
    shapes[0].band = 5;  // no band
    out.push_back(record(n, shapes, le::encodeShapes));

    // The names try different ways to find a picture: with its extension, without one (the file is
    // photo.jpg), a file that does not exist, and an item marker in place of a file name.
    std::vector<le::Picture> pictures{{1, 1, {100, 100, 300, 200}, "logo.bmp", 0, 1, 3},
                                      {2, 2, {0, 0, 200, 100}, "photo", 1, 0, 1},
                                      {3, 1, {0, 0, 200, 100}, "missing.bmp", 0, 0, 2},
                                      {2, 1, {10, 0, 150, 50}, "KPr21293", 0, 1, 0}};
    out.push_back(record(n, pictures, le::encodePictures));
    // The first name leads out of the layout's folder, and the second picture names an existing
    // file but design 8.
    pictures = {{4, 2, {5, 5, 100, 100}, "..\\outside.bmp", 0, 0, 0},
                {1, 8, {0, 0, 1, 1}, "logo.bmp", 0, 0, 0}};
    out.push_back(record(n, pictures, le::encodePictures));

    for (int t = 0; t < 4; ++t) {
        le::FreeText text;
        text.band = static_cast<std::uint8_t>(t + 1);
        text.layout = static_cast<std::uint8_t>(t % 2 + 1);
        text.box = {static_cast<std::int16_t>(20 * t), 10, 400, 60};
        text.text = "御見積" + std::to_string(t);
        text.alignment = static_cast<std::uint8_t>(t);
        text.fontName = "ＭＳ ゴシック";
        text.fontSize = 9 + t;
        // The values 0, 5, 10 and 15 set none, two alternate, the other two and all four of the
        // lowest bits.
        text.fontStyle = static_cast<std::uint8_t>(t * 5);
        // Falls from 4 to 1 while the records go forward, so file order and z order are opposite
        // and cannot be mistaken for each other.
        text.z = 4 - t;
        text.autoSize = static_cast<std::uint8_t>(t % 2);
        text.fontColour = 0x112233 * t;
        text.gridText = static_cast<std::uint8_t>(t == 3);
        out.push_back(single(n, text, le::encodeFreeText));
    }

    // Items: titles, the item-26 tag, the companions of 29 and 30, decimal alignment of quantities
    // and prices, every wrap byte, a linked-column duplicate and items out of range.
    const std::vector<int> numbers{7, 8, 9, 26, 29, 30, 27, 45, 46, 71, 106, 14, 1, 293, 999, 1000, -1, 169};
    std::vector<le::PrintItem> items;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        le::PrintItem p;
        p.band = static_cast<std::uint8_t>(i % 4 + 1);
        p.layout = static_cast<std::uint8_t>(i % 2 + 1);
        p.box = {static_cast<std::int16_t>(30 * i), 12, 300, 45};
        p.item = static_cast<std::int16_t>(numbers[i]);
        // Gives 1, 1, 2 in turn, so an alignment of 0 does not occur among the items; the free
        // texts above include it.
        p.alignment = static_cast<std::uint8_t>(i % 3 == 0 ? 1 : i % 3);
        p.fontName = "ＭＳ 明朝";
        p.fontSize = 10;
        // Eighteen items are enough to run through the sixteen combinations of four style bits.
        p.fontStyle = static_cast<std::uint8_t>(i % 16);
        p.z = static_cast<std::int32_t>(i % 5);
        p.autoSize = static_cast<std::uint8_t>(i % 2);
        p.yen = static_cast<std::uint8_t>(i % 3 == 1);
        p.thousands = static_cast<std::uint8_t>(i % 2 == 0);
        p.spacing = static_cast<std::int8_t>(i % 4);
        p.wrap = static_cast<std::uint8_t>(i % 5);
        p.fontColour = 0x010203 * static_cast<std::int32_t>(i);
        // Index 5 is item 30, the one item here with a linked column.
        p.linkedColumn = static_cast<std::int16_t>(i == 5 ? 2 : 0);
        items.push_back(p);
    }
    pack(out, n, le::kPrintItemSlots, items, le::encodePrintItems);

    std::vector<le::RuleGrid> grids;
    for (int g = 0; g < 4; ++g) {
        le::RuleGrid grid;
        grid.band = static_cast<std::uint8_t>(g + 1);
        grid.layout = static_cast<std::uint8_t>(g % 2 + 1);
        grid.box = {static_cast<std::int16_t>(50 + g), static_cast<std::int16_t>(30 * g), 1000, 300};
        grid.brushColour = 0xEEEEEE;
        grid.brushStyle = static_cast<std::uint8_t>(g);
        grid.penColour = 0x0000AA * g;
        grid.pens = somePens();
        grid.colCount = static_cast<std::uint8_t>(g + 2);
        grid.rowCount = static_cast<std::uint8_t>(g + 1);
        grid.z = g;
        // One border fewer than columns, as the inner borders are what is stored. For g = 2 there
        // are four columns and the borders 42, 82 and 122.
        for (int b = 0; b + 1 < grid.colCount; ++b) {
            grid.borders.push_back(40 * (b + 1) + g);
        }
        grids.push_back(grid);
    }
    pack(out, n, le::kRuleGridSlots, grids, le::encodeRuleGrids);

    // Each grid record is followed by its column records and a column text. Nothing set in those
    // names the grid they belong to, so the order of the records matters.
    for (int g = 0; g < 3; ++g) {
        le::DetailGrid grid;
        grid.frame = {static_cast<std::uint8_t>(g == 0   ? 2
                                                : g == 1 ? 4
                                                         : 1),
                      static_cast<std::uint8_t>(g % 2 + 1),
                      {static_cast<std::int16_t>(20 * g), 15, 1200, 400},
                      0xFFFFFF,
                      0,
                      0x333333,
                      somePens(),
                      static_cast<std::uint8_t>(3 + g),
                      static_cast<std::uint8_t>(5),
                      static_cast<std::int16_t>(g),
                      static_cast<std::int16_t>(1)};
        grid.margins = {4, 5, 6, 7};
        // Before version 200 the grid record carries columns itself. This one gives column 0 a
        // width of 300 and item 26, while the column record below says 250 and -1, so the
        // description shows which of the two was used.
        if (version < 200) {
            le::GridColumn c;
            c.index = 0;
            c.width = 300;
            c.item = 26;
            grid.oldColumns.push_back(c);
        }
        // The encoder takes the version between the grid and the output, so the lambda supplies it
        // and leaves the two arguments that single() passes.
        out.push_back(single(n, grid, [version](const le::DetailGrid& v, le::RecordOut r) {
            le::encodeDetailGrid(v, version, r);
        }));
        std::vector<le::GridColumn> columns;
        for (int c = 0; c < 4; ++c) {
            le::GridColumn col;
            col.index = static_cast<std::int16_t>(c);
            col.width = static_cast<std::int16_t>(250 + 10 * c);
            // The columns carry the items -1, 27, 28 and 29, so the first one has no valid item
            // number.
            col.item = static_cast<std::int16_t>(c == 0 ? -1 : 26 + c);
            columns.push_back(col);
        }
        // The four columns are split three and one, so a grid's columns have to be gathered from
        // more than one record.
        out.push_back(record(n, std::vector<le::GridColumn>(columns.begin(), columns.begin() + 3),
                             le::encodeGridColumns));
        out.push_back(record(n, std::vector<le::GridColumn>(columns.begin() + 3, columns.end()),
                             le::encodeGridColumns));
        out.push_back(single(n, le::GridText{0, "摘要"}, le::encodeGridText));
    }
    // Just the band, design and column count are set; the other fields keep their defaults.
    le::TakeOffGrid takeOff;
    takeOff.frame.band = 2;
    takeOff.frame.layout = 1;
    takeOff.frame.colCount = 4;
    out.push_back(single(n, takeOff, le::encodeTakeOffGrid));
    // A shape after the grids: it would be missing from the description if reading stopped at, or
    // lost its place after, the take-off grid.
    std::vector<le::Shape> last{{1, 2, {1, 2, 300, 300}, 0, 1, 0, 2, 3, 1, -4}};
    out.push_back(record(n, last, le::encodeShapes));
    return out;
}

// The same for 193-byte records.
Records everyLegacyKind(char kind, std::int16_t version) {
    const std::size_t n = le::kLegacyRecordSize;
    Records out;
    le::LegacyHeader h;
    h.paper = 2;
    // Sizes are fractions in this format, where everyKind has whole numbers, so the values are
    // chosen to need rounding when they are converted.
    h.customWidth = 200.5f;
    h.customHeight = 300.25f;
    h.leftMargin = 12.34f;
    h.topMargin = 9.87f;
    // The start page, first number and number style are set in this header but not in the one of
    // everyKind, and the description lists all three.
    h.printStartPage = 2;
    h.firstPageNumber = 3;
    h.pageNumberStyle = 1;
    h.options = {2, 1, 1, 1, 0, 1};
    h.rowsPerPage = {18, 22};
    h.detailHeight = 6.5f;
    h.headerHeight = {45.5f, 30.25f};
    h.headerTexts = {"次頁", "計", "前頁"};
    h.reportKind = kind;
    h.version = version;
    h.fontName = "ＭＳ 明朝";
    h.fontSize = 11;
    h.titleMode = '3';
    h.titleText = "明細";
    h.footerHeight = 180;
    out.push_back(single(n, h, le::encodeLegacyHeader));
    for (const auto k : {le::kEstimateTextRecord, le::kInvoiceTextRecord, le::kOtherTextRecord}) {
        le::TextLines t{{"旧" + std::to_string(k), "二", "三"}, {}};
        std::string r(n, '\0');
        le::encodeTextLines(k, t, le::RecordOut(r.data(), r.size()));
        out.push_back(r);
    }
    // Written byte by byte: the first byte is the record's kind and the second switches the
    // setting on.
    std::string total(n, '\0');
    total[0] = static_cast<char>(le::kRunningTotalRecord);
    total[1] = 1;
    out.push_back(total);

    std::vector<le::LegacyShape> shapes;
    for (int s = 0; s < 6; ++s) {
        shapes.push_back({static_cast<std::uint8_t>(s % 4 + 1),
                          static_cast<std::uint8_t>(s % 3 + 1),
                          {1.25f * s, 2.5f * s, 25.4f, 12.7f},
                          0x00FF00 + s,
                          static_cast<std::uint8_t>(s),
                          0x0000FF,
                          static_cast<std::uint8_t>(s),
                          static_cast<std::uint8_t>(s % 3),
                          static_cast<std::uint8_t>(s),
                          6 - s});
    }
    out.push_back(record(n, shapes, le::encodeLegacyShapes));
    // The names have no extension here, so the loader has to find logo.bmp from "logo"; the second
    // has no file at all and the third is an item marker.
    std::vector<le::LegacyPicture> pictures{{1, 1, {10, 10, 30, 20}, "logo", 0, 1, 3},
                                            {2, 2, {0, 0, 20, 10}, "missing", 1, 0, 1},
                                            {3, 1, {0, 0, 20, 10}, "KPr21293", 0, 0, 2}};
    out.push_back(record(n, pictures, le::encodeLegacyPictures));
    for (int t = 0; t < 3; ++t) {
        le::LegacyFreeText text;
        text.band = static_cast<std::uint8_t>(t + 1);
        text.layout = static_cast<std::uint8_t>(t % 2 + 1);
        text.box = {2.0f * t, 1.0f, 40.0f, 6.0f};
        text.text = "旧文" + std::to_string(t);
        text.alignment = static_cast<std::uint8_t>(t);
        text.fontName = "ＭＳ ゴシック";
        text.fontSize = 9 + t;
        text.fontStyle = static_cast<std::uint8_t>(t * 5);
        text.z = 3 - t;
        text.autoSize = static_cast<std::uint8_t>(t % 2);
        out.push_back(single(n, text, le::encodeLegacyFreeText));
    }
    // The items of everyKind without 293 and the three at the end of the range: 999, 1000 and -1.
    const std::vector<int> numbers{7, 8, 9, 26, 29, 30, 27, 45, 46, 71, 106, 14, 1, 169};
    std::vector<le::LegacyPrintItem> items;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        le::LegacyPrintItem p;
        p.band = static_cast<std::uint8_t>(i % 4 + 1);
        p.layout = static_cast<std::uint8_t>(i % 2 + 1);
        p.box = {3.0f * i, 1.25f, 30.0f, 4.5f};
        p.item = static_cast<std::int16_t>(numbers[i]);
        p.alignment = static_cast<std::uint8_t>(i % 3 == 0 ? 1 : i % 3);
        p.fontName = "ＭＳ 明朝";
        p.fontSize = 10;
        p.fontStyle = static_cast<std::uint8_t>(i % 16);
        p.z = static_cast<std::int32_t>(i % 5);
        p.autoSize = static_cast<std::uint8_t>(i % 2);
        p.yen = static_cast<std::uint8_t>(i % 3 == 1);
        p.thousands = static_cast<std::uint8_t>(i % 2 == 0);
        p.spacing = static_cast<std::int8_t>(i % 4);
        // Runs through 0 to 2, where the items of everyKind go up to 4.
        p.wrap = static_cast<std::uint8_t>(i % 3);
        items.push_back(p);
    }
    pack(out, n, le::kPrintItemSlots, items, le::encodeLegacyPrintItems);
    std::vector<le::LegacyRuleGrid> grids;
    for (int g = 0; g < 4; ++g) {
        le::LegacyRuleGrid grid;
        grid.band = static_cast<std::uint8_t>(g + 1);
        grid.layout = static_cast<std::uint8_t>(g % 2 + 1);
        grid.box = {5.0f + g, 3.0f * g, 100.0f, 30.0f};
        grid.brushColour = 0xEEEEEE;
        grid.brushStyle = static_cast<std::uint8_t>(g);
        grid.pens = somePens();
        grid.colCount = static_cast<std::uint8_t>(g + 2);
        grid.rowCount = static_cast<std::uint8_t>(g + 1);
        grid.z = g;
        // The borders are whole numbers in this format too, although the box around them is in
        // fractions.
        for (int b = 0; b + 1 < grid.colCount; ++b) {
            grid.borders.push_back(40 * (b + 1) + g);
        }
        grids.push_back(grid);
    }
    pack(out, n, le::kRuleGridSlots, grids, le::encodeLegacyRuleGrids);
    // Kinds this format does not have read as nothing.
    std::string unknown(n, '\0');
    // Some bytes after the kind are set as well, so the record is not ignored merely for being
    // blank.
    unknown[0] = static_cast<char>(le::kDetailGridRecord);
    unknown[2] = 2;
    unknown[3] = 1;
    out.push_back(unknown);
    return out;
}

// Supplies what a load depends on besides the layout itself: a folder with two pictures, an A4
// printer and fixed numbers of decimals. The helpers write records to a file and describe the form
// loaded from it.
class LayoutLoading : public testing::Test {
protected:
    void SetUp() override {
        // Comes before the images are saved, because Qt finds its image format plugins through the
        // application's paths.
        testsupport::EnsureApplication("test_printing");
        // Width and height differ, so swapping them would show. The same image is filled again for
        // the second file, and its colour tells the two apart after loading.
        QImage bitmap(4, 3, QImage::Format_RGB32);
        bitmap.fill(qRgb(10, 20, 30));
        bitmap.save(QString::fromStdString((dir.path() / "logo.bmp").string()), "BMP");
        bitmap.fill(qRgb(200, 100, 50));
        bitmap.save(QString::fromStdString((dir.path() / "photo.jpg").string()), "JPG");
        // These are globals shared by the whole test program and they affect how quantities and
        // prices are laid out. The two values differ, so using one in place of the other is
        // noticed.
        core::QtyDecimals = 2;
        core::PriceDecimals = 1;
    }
    // Runs even if the test body ends early on a failure, so later tests find the decimals as they
    // were.
    void TearDown() override {
        core::QtyDecimals = savedQty;
        core::PriceDecimals = savedPrice;
    }

    std::string write(const std::string& name, const Records& records) {
        std::string bytes;
        // Records follow each other without separators, so each must already have its full size; a
        // short one would shift those after it.
        for (const auto& r : records) {
            bytes += r;
        }
        const fs::path path = dir.path() / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the path is handed on.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // The form as it stands after loading `records` as `name`, for each print title.
    std::string load(const std::string& name, const Records& records, int designDpi = 96) {
        const std::string path = write(name, records);
        // The extension in the name picks the reader: .mrp for the 193-byte records, anything else
        // for the 225-byte ones.
        const bool legacy = name.ends_with(".mrp");
        std::string out;
        for (const std::optional<int> title :
             {std::optional<int>(), std::optional<int>(1), std::optional<int>(3)}) {
            // A new form for each title, so nothing from the previous load can carry over. The
            // printer and the title are set before loading, so that the load can take them into
            // account.
            TFrmQr0 form;
            form.Printer = &printer;
            form.CurrentPrintTitle = title;
            if (legacy) {
                form.LoadLegacyLayout(path, designDpi);
            } else {
                form.LoadLayout(path, designDpi);
            }
            out += "== " + name + " title " + (title ? std::to_string(*title) : std::string("none")) + "\n";
            out += describe(form);
        }
        return out;
    }

    static fs::path reference(const std::string& name) {
        return fs::path(ZOLT_TEST_FIXTURES) / "printing" / "layouts" / (name + ".txt");
    }

    TempDir dir;
    printing_test::A4Printer printer;
    // Read when the fixture is constructed, which is before SetUp changes the globals.
    int savedQty = core::QtyDecimals;
    int savedPrice = core::PriceDecimals;
};

// Each name stands for both the layout's description among the default layouts and the reference
// file it is compared with.
const std::vector<std::string> kShipped{"estimate-a4", "cost-details-a4", "material-summary-a4",
                                        "purchase-order-a4", "itemmaster-list"};

// Each layout is loaded as eight files, four versions in each of two formats, and each file under
// three print titles. That makes 24 descriptions in one reference.
TEST_F(LayoutLoading, ShippedLayoutsInEveryFormatAndVersionLoadAsBefore) {
    for (const std::string& shipped : kShipped) {
        SCOPED_TRACE(shipped);
        const Records records = le::LayoutRecordsFromDescription(readText(
            fs::path(ZOLT_TEST_FIXTURES) / ".." / ".." / "printing" / "defaultlayouts" / (shipped + ".txt")));
        std::string out;
        for (const int version : {500, 400, 200, 100}) {
            // A copy with just the version number changed: the same bytes are read under the rules
            // of each version. In these records the version stands right after the first byte.
            Records v = records;
            setVersion(v, 1, version);
            out += load(shipped + "-" + std::to_string(version) + ".rp5", v);
        }
        le::LayoutDocument document;
        le::EditorState state;
        // The legacy files are made by way of the layout editor: the unpatched records are read
        // into a document, which is then written out as legacy records.
        le::ReadLayoutRecords({document, state, dir.path().string(), printables::kScreenPixelsPerInch},
                              records, shipped + ".rp5", false, false);
        const Records legacy = le::LegacyLayoutFileRecords(document, false);
        for (const int version : {202, 201, 200, 100}) {
            Records v = legacy;
            // In the legacy header the version is at byte 139.
            setVersion(v, 139, version);
            out += load(shipped + "-" + std::to_string(version) + ".mrp", v, 120);
        }
        testsupport::ExpectGoldenFile(reference(shipped).string(), out);
    }
}

TEST_F(LayoutLoading, EveryRecordKindOfBothRecordSizesLoadsAsBefore) {
    std::string out;
    for (const char kind : {'1', '2', '3', '4', '5', '6'}) {
        // 199 lies just below 200, where detail grids still carry their own columns; 500 is the
        // newest version these tests load.
        for (const int version : {500, 199}) {
            out += load(std::string("every-") + kind + "-" + std::to_string(version) + ".rp5",
                        everyKind(kind, static_cast<std::int16_t>(version)));
        }
        for (const int version : {202, 201, 199}) {
            out += load(std::string("every-") + kind + "-" + std::to_string(version) + ".mrp",
                        everyLegacyKind(kind, static_cast<std::int16_t>(version)), 120);
        }
    }
    // Six report kinds, five files each and three titles give 90 descriptions in one reference,
    // told apart by their heading lines.
    testsupport::ExpectGoldenFile(reference("every-record-kind").string(), out);
}

}  // namespace
