/*
 * Builds a preview of a layout file and draws one sample page for each layout that is printed.
 * LoadPreviewLayout sends the file's records through PreviewReading, which turns them into named
 * components on the form, then gives the labels sample captions, orders the objects and settles
 * which layout lends a band to another. RunPages then walks the layouts and draws header, rows,
 * footer and page-wide grids from those components. The link between the two halves is the
 * component name: kind, band digit and layout digit are written into it at loading and read back
 * by nameIs at drawing. Loading has to be finished before pages are run, since drawing relies on
 * the heights, rows and band sources that finishLayouts completes. Positions and sizes are in
 * tenths of a millimetre until they are turned into device pixels.
 */
#include "layouteditor/tfrmqr2.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "layouteditor/itemcatalogue.h"
#include "layouteditor/previewdrawing.h"
#include "layoutfile/layoutrecords.h"
#include "layoutfile/layoutrules.h"
#include "layoutfile/objectattributes.h"
#include "layoutfile/recordvisitor.h"
#include "platform/print/printerpage.h"
#include "printables/picturefiles.h"
#include "printables/tzeprintablesize.h"
#include "printing/zeqrio.h"

namespace layouteditor {

namespace {

using printables::RoundHalfAway;
using printing::kColumnHeaderSlot;
using printing::kDetailSlot;
using printing::kPageFooterSlot;
using printing::kPageHeaderSlot;
using printing::TenthMmToPixelX;
using printing::TenthMmToPixelY;

// The slot of a band digit: 1 page header, 4 detail title, 2 detail, 3 page footer.
int slotOfBand(int band) {
    switch (band) {
        case 1:
            return kPageHeaderSlot;
        case 4:
            return kColumnHeaderSlot;
        case 2:
            return kDetailSlot;
        default:
            return kPageFooterSlot;
    }
}

// The digits in their order down the page: the detail title is 4 although it stands above the
// detail, 2.
constexpr int kBandDigits[] = {1, 4, 2, 3};

// The size type takes height, left, top, width in that order, unlike the usual left, top, width,
// height, so the order of the arguments matters.
printing::TQRPrintableSize previewSize(const Box& b) {
    return {static_cast<long double>(b.height), static_cast<long double>(b.left),
            static_cast<long double>(b.top), static_cast<long double>(b.width)};
}

// Tests the fixed start of a component name: three letters of kind, one band digit, one layout
// digit. "KPr21005" is thus a KPr object of band 2 in layout 1, and whatever follows the fifth
// character is ignored. The kind must be exactly three characters long, and a name shorter than
// five characters never matches.
bool nameIs(const std::string& name, std::string_view kind, int band, int layout) {
    return name.size() >= 5 && name.compare(0, 3, kind) == 0 && name[3] == static_cast<char>('0' + band) &&
           name[4] == static_cast<char>('0' + layout);
}

// One reading of a preview file: the running number and the drawing order live as long as it.
class PreviewReading final : public DecodingRecordVisitor {
public:
    PreviewReading(TFrmQr2& form, std::string fileName) : form_(form), fileName_(std::move(fileName)) {}

    // Visits the records in file order. The header has to come before the objects, because their
    // placing uses its margins and band heights. Pictures are filled in only after the last
    // record.
    void read() {
        const std::vector<std::string> records = readLayoutRecords(fileName_, kCompactRecordSize);
        for (const std::string& record : records) {
            const Record r(record.data(), record.size());
            VisitRecord(r, *this);
        }
        for (const auto& [image, path] : pending_) {
            image->Picture = pictures_.Image(path);
        }
    }

    // Detail grids are taken undecoded because one kind of record carries two different parts, the
    // frame and the columns, which detailGridRecord tells apart.
    void onDetailGrid(Record r) override { detailGridRecord(r); }

    // Objects lie by band, then by their place in the band's order.
    void bringToFront() {
        std::stable_sort(zOrder_.begin(), zOrder_.end());
        std::vector<printing::TComponent*> front;
        for (const ZKey& key : zOrder_) {
            if (printing::TComponent* c = form_.FindComponent(key.name)) {
                front.push_back(c);
            }
        }
        form_.BringAllToFront(front);
        // Take-off grids are not components of the form, so they are sorted apart, by the key that
        // takeOffGrid stored under the same name; at() throws if a grid has no key.
        std::stable_sort(form_.TakeOffGrids.begin(), form_.TakeOffGrids.end(),
                         [this](const PreviewTakeOffGrid& a, const PreviewTakeOffGrid& b) {
                             return takeOffZ_.at(a.Name) < takeOffZ_.at(b.Name);
                         });
    }

private:
    // The object handlers drop a record whose band or layout fails this test. The two digits index
    // the height tables and become single characters of the name, so a number out of range must
    // not get past here.
    static bool valid(int band, int layout) { return validBand(band) && validDesign(layout); }

    // The running number keeps names apart when a band holds several objects of one kind: the
    // shape made when the count is 7, in band 2 of layout 1, is "SPr217".
    std::string runningName(const char* kind, int band, int layout) const {
        return std::string(kind) + std::to_string(band) + std::to_string(layout) + std::to_string(running_);
    }
    // Two containers serve four bands: header and detail title share QRBand1, detail and footer
    // share QRBand2. PrintBand therefore has to pick the objects of one band by name.
    printing::TQRContainer* bandOf(int band) {
        return band == 1 || band == 4 ? &form_.QRBand1 : &form_.QRBand2;
    }
    // An object of the detail-title band is placed relative to the top of the page header.
    Box titleShift(int band, int layout, Box box) const {
        // Example: under a header 300 high, a title object with top 20 is stored with top 320.
        // DrawHeaderBands counts on this when it prints both bands from the same origin.
        if (band == 4) {
            box.top = static_cast<std::int16_t>(box.top + form_.BandHeight[kPageHeaderSlot][layout]);
        }
        return box;
    }
    long double pageTop() const { return form_.QR0.Page.TopMargin; }
    // Top of the detail band of a layout on the page.
    long double detailTop(int layout) const {
        return RoundHalfAway(pageTop() + form_.BandHeight[kPageHeaderSlot][layout] +
                             form_.BandHeight[kColumnHeaderSlot][layout]);
    }
    // Notes the object's drawing place and moves the running number on. Print items advance the
    // number too, though their own names do not contain it.
    void made(int band, int z, const std::string& name) {
        zOrder_.push_back({band, z, name});
        ++running_;
    }

    void header(const PageHeader& h) override {
        TFrmQr2& f = form_;
        f.ReportKindOfLayout = static_cast<std::int16_t>(printing::ReportKindFromChar(h.reportKind));
        f.ReportKind = f.ReportKindOfLayout;
        // Kept for later records: the decoding of a detail grid's frame depends on the file
        // version.
        version_ = h.version;
        printing::TQRPage& page = f.QR0.Page;
        // A left margin of zero leaves the one the page already has; the other three are taken
        // over even when they are zero.
        if (h.leftMargin != 0) {
            page.LeftMargin = h.leftMargin;
        }
        page.TopMargin = h.topMargin;
        page.RightMargin = h.rightMargin;
        page.BottomMargin = h.bottomMargin;
        const bool titleUsed = h.titleBandUsed != 0;
        for (int d = 1; d <= 2; ++d) {
            const auto i = static_cast<std::size_t>(d - 1);
            f.BandHeight[kPageHeaderSlot][d] = h.headerHeight[i];
            // When the title band is not used its height counts as zero whatever the record holds,
            // so the detail rows start directly below the header.
            f.BandHeight[kColumnHeaderSlot][d] = titleUsed ? h.titleHeight[i] : 0;
            f.BandHeight[kDetailSlot][d] = h.detailHeight[i];
            f.BandHeight[kPageFooterSlot][d] = h.footerHeight[i];
            f.RowsPerPage[d] = h.rowsPerPage[i];
        }
        f.RowHeight = h.detailHeight[0];
        f.QRBand2.Height = f.RowHeight;
        f.QRBand1.Height = f.BandHeight[kPageHeaderSlot][1] + f.BandHeight[kColumnHeaderSlot][1];
        // Zero rows on layout 1 means a first page with headings and page grids only. It must be
        // read here, before RowsPerPage is used for anything else.
        f.NoRowsOnFirstPage = f.RowsPerPage[1] == 0;
        for (int slot = 0; slot < printing::kBandSlots; ++slot) {
            // Only layout 2 has its flags in the header record. Layout 1 needs none, as it always
            // draws its own bands, and the further layouts bring theirs in extraDesigns.
            f.HasBandObjects[slot][2] = h.design2HasObjects[static_cast<std::size_t>(slot)] != 0;
        }
        printing::SetLayoutPaper(page, h.paper, h.customWidth, h.customHeight);
        // When the form has been given no printer, a temporary one is used for the match. It lives
        // until this method returns, and the form's own pointer stays null.
        std::unique_ptr<print::QPrinterPage> current;
        print::PrinterPage* printer = f.Printer;
        if (printer == nullptr) {
            current = std::make_unique<print::QPrinterPage>();
            printer = current.get();
        }
        printing::MatchPrinter(page, false, *printer);
    }

    void extraDesigns(const ExtraDesigns& designs) override {
        TFrmQr2& f = form_;
        for (std::size_t i = 0; i < designs.size(); ++i) {
            // The record's first entry is layout 3, since layouts 1 and 2 are described by the
            // header.
            const int layout = static_cast<int>(i) + 3;
            const ExtraDesign& d = designs[i];
            f.LayoutUsed[layout] = !d.name.empty();
            // A layout without a name is not in use. Its object flags stay false, as
            // LoadPreviewLayout set them, so LayoutPrinted passes over it.
            if (d.name.empty()) {
                continue;
            }
            f.BandHeight[kPageHeaderSlot][layout] = d.headerHeight;
            f.BandHeight[kColumnHeaderSlot][layout] = d.titleHeight;
            f.BandHeight[kDetailSlot][layout] = d.detailHeight;
            f.BandHeight[kPageFooterSlot][layout] = d.footerHeight;
            f.RowsPerPage[layout] = d.rowsPerPage;
            for (int slot = 0; slot < printing::kBandSlots; ++slot) {
                f.HasBandObjects[slot][layout] = d.hasObjects[static_cast<std::size_t>(slot)] != 0;
            }
        }
    }

    void shape(const Shape& s) override {
        if (!valid(s.band, s.layout)) {
            return;
        }
        const std::string name = runningName("SPr", s.band, s.layout);
        auto& shape = form_.Add<printing::TQRShape>(name, bandOf(s.band));
        shape.Brush = {static_cast<print::Color>(s.brushColour), attributes::BrushFrom(s.brushStyle)};
        shape.Pen = {static_cast<print::Color>(s.penColour), s.penWidth, attributes::PenFrom(s.penStyle)};
        shape.Shape = attributes::ShapeFrom(s.shape);
        shape.SetSize(previewSize(titleShift(s.band, s.layout, s.box)));
        // The frame's right and bottom edges fall on the last pixel inside the place.
        switch (shape.Shape) {
            case printables::zesRectangle:
                shape.SetBounds(shape.Left(), shape.Top(), shape.Width() - 1, shape.Height() - 1);
                break;
            case printables::zesTopAndBottom:
                shape.SetBounds(shape.Left(), shape.Top(), shape.Width(), shape.Height() - 1);
                break;
            case printables::zesRightAndLeft:
                shape.SetBounds(shape.Left(), shape.Top(), shape.Width() - 1, shape.Height());
                break;
            default:
                break;
        }
        made(s.band, s.z, name);
    }

    void picture(const Picture& p) override {
        if (!valid(p.band, p.layout)) {
            return;
        }
        const std::string name = runningName("IPr", p.band, p.layout);
        auto& image = form_.Add<printing::TQRImage>(name, bandOf(p.band));
        image.SetSize(previewSize(titleShift(p.band, p.layout, p.box)));
        image.AutoSize = p.autoSize != 0;
        image.Stretch = p.stretch != 0;
        // The image item's marker names no file and stays empty, as does a file that is missing.
        // A file is read when the whole layout is known, once for every picture naming it, with no
        // more pixels than the largest of its places shows: a scaled picture at the run's
        // resolution, a cut one at the design's (it shows as many of its own pixels as the place
        // has on the design surface).
        const std::string folder = form_.PictureFolder.empty() ? folderOf(fileName_) : form_.PictureFolder;
        if (const auto path = picturePath(folder, pictureFileName(p.name))) {
            const bool scaled = image.AutoSize || image.Stretch;
            const int dpi = scaled ? form_.PictureDpi() : printables::kScreenPixelsPerInch;
            // Turns tenths of a millimetre into pixels, 254 tenths to the inch, rounded up so that
            // the picture is never asked for too small. At 300 dpi a width of 508 gives 600
            // pixels; a width of zero or less counts as 1 and gives 2.
            auto pixels = [dpi](std::int16_t tenths) {
                return static_cast<int>(std::ceil(std::max<std::int16_t>(tenths, 1) * dpi / 254.0));
            };
            pictures_.Want(*path, scaled ? printables::PictureFit::Scaled : printables::PictureFit::Cut,
                           QSize(pixels(p.box.width), pixels(p.box.height)));
            pending_.emplace_back(&image, *path);
        }
        // A picture whose file was not found still gets its object, its number and its place in
        // the drawing order.
        made(p.band, p.z, name);
    }

    void freeText(const FreeText& t) override {
        if (!valid(t.band, t.layout)) {
            return;
        }
        const std::string name = runningName("LPr", t.band, t.layout);
        auto& label = form_.Add<printables::TZEQRLabel>(name, bandOf(t.band));
        label.SetTransparent(true);
        label.SetMAuto(false);
        label.SetWordWrap(false);
        label.SetCaption(t.text);
        label.SetFont(attributes::FontFrom(t.fontName, t.fontSize, t.fontStyle,
                                           static_cast<print::Color>(t.fontColour)));
        label.SetAlignment(attributes::AlignmentFrom(t.alignment));
        label.SetSize(attributes::SizeFrom(titleShift(t.band, t.layout, t.box)));
        made(t.band, t.z, name);
    }

    void printItem(const PrintItem& p) override {
        if (!valid(p.band, p.layout)) {
            return;
        }
        // Layout and item are joined as layout * 1000 + item, so item 45 of layout 3 in band 2 is
        // "KPr23045", and with linked column 12 "KPr2304512". The zeros keep the layout digit at
        // the fifth character, which holds only while item numbers stay below 1000. The item has
        // to be in the name because SetSampleCaptions is given names alone.
        std::string name = "KPr" + std::to_string(p.band) + std::to_string(p.layout * 1000 + p.item);
        if (p.linkedColumn != 0) {
            name += std::to_string(p.linkedColumn);
        }
        auto& label = form_.Add<printables::TZEQRLabel>(name, bandOf(p.band));
        label.SetTransparent(true);
        label.SetMAuto(false);
        // A blank stands in the label until LoadPreviewLayout puts the sample caption there.
        label.SetCaption(" ");
        label.SetAlignment(attributes::AlignmentFrom(p.alignment));
        label.SetFont(attributes::FontFrom(p.fontName, p.fontSize, p.fontStyle,
                                           static_cast<print::Color>(p.fontColour)));
        label.SetSize(attributes::SizeFrom(titleShift(p.band, p.layout, p.box)));
        label.SetYenFlag(p.yen != 0);
        label.SetKanmaFlag(p.thousands != 0);
        label.SetSpace(p.spacing);
        label.SetWordWrap(p.wrap == 1 || p.wrap == 3);
        made(p.band, p.z, name);
    }

    void ruleGrid(const RuleGrid& g) override {
        if (!valid(g.band, g.layout)) {
            return;
        }
        const std::string name = runningName("GPr", g.band, g.layout);
        // In report kinds 1 and 5 a rule grid of the detail band belongs to the page: its place
        // becomes absolute, and DrawPageLineGrids draws it once over all the rows. In other kinds
        // it stays in QRBand2 and PrintBand draws it again with each row.
        const bool ruled = form_.ReportKindOfLayout == 1 || form_.ReportKindOfLayout == 5;
        Box box = titleShift(g.band, g.layout, g.box);
        printing::TQRContainer* parent = bandOf(g.band);
        if (ruled && g.band == 2) {
            parent = &form_.QR0;
            box.left = static_cast<std::int16_t>(
                std::clamp<long double>(box.left + form_.QR0.Page.LeftMargin, -32768, 32767));
            box.top = static_cast<std::int16_t>(std::clamp<long double>(detailTop(g.layout), -32768, 32767));
        }
        auto& grid = form_.Add<printables::TQRLineGrid>(name, parent);
        attributes::SetGridLook(grid, print::kBlack, g.pens, g.brushColour, g.brushStyle);
        grid.SetColCount(g.colCount);
        // The rows of the record, as the report engine prints them: a detail-band grid of a report
        // printing the band once per row is as high as all the page's rows, and each row draws it
        // again, its first row rule closing the row. With one row a row would have its top edge
        // only, on the edge of the row's clip, and the last row no bottom at all.
        grid.SetRowCount(g.rowCount);
        grid.SetBounds(printables::TenthsToPixel(box.left), printables::TenthsToPixel(box.top),
                       printables::TenthsToPixel(box.width), printables::TenthsToPixel(box.height));
        // A grid of n columns has n - 1 borders between them, so 5 columns use 4 entries even if
        // the record holds more. The lower limit of 0 matters for a grid without columns, where -1
        // turned into an unsigned number would be huge.
        const std::size_t borders = std::min<std::size_t>(
            g.borders.size(), static_cast<std::size_t>(std::max(grid.ColCount() - 1, 0)));
        for (std::size_t k = 0; k < borders; ++k) {
            // The record gives borders in pixels of the design surface. They are kept both as they
            // are and in tenths of a millimetre: kScreenPixelsPerInch pixels make one inch, which
            // is 254 tenths.
            const int px = g.borders[k];
            grid.SetColPos(static_cast<int>(k), px);
            grid.SetColPosTenths(static_cast<int>(k),
                                 static_cast<float>(RoundHalfAway(
                                     printables::PixelToMM(px, printables::kScreenPixelsPerInch) * 10.0L)));
        }
        // The bounds set above are whole screen pixels, while this keeps the box in tenths. Its
        // height is replaced when the grid is fitted to another page's rows.
        grid.Size = {static_cast<long double>(box.height), static_cast<long double>(box.left),
                     static_cast<long double>(box.top), static_cast<long double>(box.width)};
        made(g.band, g.z, name);
    }

    // The second byte tells which part the record holds; a record with another value is passed
    // over. The frame must come before its columns, because the columns go to the grid made last.
    void detailGridRecord(const Record& r) {
        if (static_cast<std::uint8_t>(r[1]) == kGridFramePart) {
            detailGrid(decodeDetailGrid(r, version_));
        } else if (static_cast<std::uint8_t>(r[1]) == kGridColumnsPart) {
            gridColumns(decodeGridColumns(r));
        }
    }

    void detailGrid(const DetailGrid& d) {
        const GridFrame& g = d.frame;
        // Cleared before the check, so that the columns following a refused frame are not applied
        // to the grid before it.
        lastGrid_ = nullptr;
        if (!valid(g.band, g.layout)) {
            return;
        }
        const std::string name = runningName("MPr", g.band, g.layout);
        Box box = titleShift(g.band, g.layout, g.box);
        printing::TQRContainer* parent = bandOf(g.band);
        // Unlike a rule grid, a detail grid of the detail band belongs to the page in every report
        // kind. Its own top is replaced by the top of the detail rows, and the left margin is
        // added to its left.
        if (g.band == 2) {
            parent = &form_.QR0;
            box.left = static_cast<std::int16_t>(
                std::clamp<long double>(box.left + RoundHalfAway(form_.QR0.Page.LeftMargin), -32768, 32767));
            box.top = static_cast<std::int16_t>(std::clamp<long double>(detailTop(g.layout), -32768, 32767));
        }
        auto& grid = form_.Add<printables::TZEMeisaiGridEx>(name, parent);
        attributes::SetGridLook(grid, print::kBlack, g.pens, g.brushColour, g.brushStyle);
        grid.SetColCount(g.colCount);
        grid.SetRowCount(g.rowCount);
        grid.SetSize(attributes::SizeFrom(box));
        lastGrid_ = &grid;
        column_ = 0;
        made(g.band, g.z, name);
    }

    // The widths of the last detail grid's columns in turn, whatever index a slot names.
    void gridColumns(const std::vector<GridColumn>& columns) {
        for (const GridColumn& c : columns) {
            // An index above 999 marks a slot to pass over, and it does not use up a column: slots
            // 5, 1000, 7 set the widths of columns 0 and 1. The count goes on over several column
            // records of one grid, and widths beyond its last column are dropped.
            if (c.index > 999) {
                continue;
            }
            if (lastGrid_ != nullptr && column_ < lastGrid_->ColCount()) {
                lastGrid_->SetColWidth(column_, c.width);
            }
            ++column_;
        }
    }

    // Builds a grid that the form keeps in its own list instead of among the components. That is
    // why made is not called: the ordering key goes to takeOffZ_ and the running number is
    // advanced here. The top is not shifted for the title band, since takeOffTop adds the header
    // height when the page is drawn.
    void takeOffGrid(const TakeOffGrid& t) override {
        const GridFrame& g = t.frame;
        if (!valid(g.band, g.layout)) {
            return;
        }
        const std::string name = runningName("HPr", g.band, g.layout);
        auto grid = std::make_unique<printables::TZEHiroiGrid>();
        attributes::SetGridLook(*grid, print::kBlack, g.pens, g.brushColour, g.brushStyle);
        grid->SetColCount(g.colCount);
        grid->SetRowCount(g.rowCount);
        for (int i = 0; i < 2 && i < grid->ColCount(); ++i) {
            grid->SetColWidth(i, t.columns[static_cast<std::size_t>(i)].width);
        }
        printables::hiroigrid::TZEPrintableSize size;
        size.SetDimension(printables::hiroigrid::TZEPrintableSize::kLeft,
                          g.box.left + form_.QR0.Page.LeftMargin);
        // The detail band's grid lies at the top of the page's detail rows, whatever its own top.
        size.SetDimension(printables::hiroigrid::TZEPrintableSize::kTop, g.band == 2 ? 0 : g.box.top);
        size.SetDimension(printables::hiroigrid::TZEPrintableSize::kWidth, g.box.width);
        size.SetDimension(printables::hiroigrid::TZEPrintableSize::kHeight, g.box.height);
        grid->SetSize(size);
        form_.TakeOffGrids.push_back({name, g.band, g.layout, std::move(grid)});
        takeOffZ_.emplace(name, ZKey{g.band, g.z, name});
        ++running_;
    }

    TFrmQr2& form_;
    std::string fileName_;
    printables::PictureFiles pictures_;
    // Pictures made but not yet filled, each with its file; read empties the wait once all wanted
    // sizes are known.
    std::vector<std::pair<printing::TQRImage*, std::string>> pending_;
    std::int16_t version_ = 0;
    int running_ = 0;
    std::vector<ZKey> zOrder_;
    std::map<std::string, ZKey> takeOffZ_;
    // The grid that column records apply to, null when the last frame was refused; the grid itself
    // belongs to the form.
    printables::TZEMeisaiGridEx* lastGrid_ = nullptr;
    // The next column of lastGrid_ to be given a width; each accepted frame starts it again at 0.
    int column_ = 0;
};

}  // namespace

TFrmQr2::TFrmQr2() {
    FormCreate();
}

void TFrmQr2::FormCreate() {
    RowNo = 0;
    NoRowsOnFirstPage = false;
}

void TFrmQr2::LoadPreviewLayout(const std::string& FileName, int /*PixelsPerInch*/) {
    // The flags of layouts 2 and up are cleared first, because a file need not set them all:
    // extraDesigns leaves those of an unnamed layout alone.
    for (int slot = 0; slot < printing::kBandSlots; ++slot) {
        for (int layout = 2; layout <= printing::kPageDesigns; ++layout) {
            HasBandObjects[slot][layout] = false;
        }
    }
    PreviewReading reading(*this, FileName);
    reading.read();

    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(ComponentCount()));
    for (int i = 0; i < ComponentCount(); ++i) {
        names.push_back(Components(i).Name());
    }
    // Without a sample layout the captions come from a default document, which still has to carry
    // the report kind read from the file.
    LayoutDocument defaults;
    defaults.ReportKind = ReportKindOfLayout;
    SetSampleCaptions(names, SampleLayout != nullptr ? *SampleLayout : defaults,
                      [this](const std::string& name, const std::string& caption) {
                          if (auto* label = Find<printables::TZEQRLabel>(name)) {
                              label->SetCaption(caption);
                          }
                      });
    reading.bringToFront();
    // Needs everything the records brought, the component names and the take-off grids included,
    // so it runs after the reading.
    finishLayouts();
}

// Settles what each layout draws. First it notes in which bands layout 2 has objects belonging to
// the page itself, then it resolves for each band and layout whose objects, height and row count
// apply. Layout 2 is completed before the later ones, because they fall back on its values.
void TFrmQr2::finishLayouts() {
    for (const int band : kBandDigits) {
        const int slot = slotOfBand(band);
        bool any = false;
        for (const printing::TComponent* c : QR0.Children()) {
            any = any || (c->Name().size() >= 5 && c->Name()[3] == '0' + band && c->Name()[4] == '2');
        }
        for (const PreviewTakeOffGrid& g : TakeOffGrids) {
            any = any || (g.Band == band && g.Layout == 2);
        }
        PageObjects[slot] = any;
    }
    AnyPageObjects = std::any_of(PageObjects.begin(), PageObjects.end(), [](bool b) { return b; });

    for (int slot = 0; slot < printing::kBandSlots; ++slot) {
        BandSource[slot][1] = 1;
        // Layout 2 borrows a band without objects from layout 1.
        BandSource[slot][2] = HasBandObjects[slot][2] ? 2 : 1;
        // A file keeps each layout's own heights; a band drawn from another layout has that one's.
        if (!HasBandObjects[slot][2]) {
            BandHeight[slot][2] = BandHeight[slot][1];
        }
    }
    // A row count of zero means the count of the layout before it in the fallback: with 20 rows in
    // layout 1 and zero in 2 and 3, all three get 20.
    if (RowsPerPage[2] == 0) {
        RowsPerPage[2] = RowsPerPage[1];
    }
    for (int layout = 3; layout <= printing::kPageDesigns; ++layout) {
        for (int slot = 0; slot < printing::kBandSlots; ++slot) {
            // Later layouts borrow from whatever layout 2 uses, so the source is already resolved.
            // If layout 5 has no footer objects it takes layout 2's footer, or layout 1's when
            // layout 2 has none either.
            BandSource[slot][layout] =
                HasBandObjects[slot][layout] ? static_cast<std::int16_t>(layout) : BandSource[slot][2];
            if (LayoutUsed[layout] && !HasBandObjects[slot][layout]) {
                BandHeight[slot][layout] = BandHeight[slot][2];
            }
        }
        if (RowsPerPage[layout] == 0) {
            RowsPerPage[layout] = RowsPerPage[2];
        }
    }
}

// Layout 1 is always printed; another layout gives a page only if at least one of its bands has
// objects of its own.
bool TFrmQr2::LayoutPrinted(int Layout) const {
    if (Layout == 1) {
        return true;
    }
    for (int slot = 0; slot < printing::kBandSlots; ++slot) {
        if (HasBandObjects[slot][Layout]) {
            return true;
        }
    }
    return false;
}

int RowsOnPaper(int rows, long double top, int rowHeight, long double paperLength) {
    if (rows <= 0) {
        return 0;
    }
    // Rows of no height all lie on the first one.
    if (rowHeight <= 0) {
        return 1;
    }
    // Rounded up, so a last row that only begins on the paper still counts. On paper 2970 long,
    // with rows 80 high from 500, 2470 / 80 = 30.875 gives 31 rows, or 25 if the layout has only
    // 25. A start below the paper's end gives a negative number, which becomes 0.
    const long double room = std::ceil((paperLength - top) / rowHeight);
    return static_cast<int>(std::clamp<long double>(room, 0, rows));
}

// Draws one page per printed layout, in the order of the layouts. PageType is the layout and
// PageNo the page, and they part as soon as a layout is skipped: with layouts 1 and 3 printed,
// layout 3 is page 2. A Tag other than zero ends the run between pages or rows.
void TFrmQr2::RunPages() {
    BeginRun();
    try {
        PageWidthPx = PageWidth;
        PageHeightPx = PageHeight;
        OffsetX = PreviewMode ? 0 : PageOffsetX;
        OffsetY = PreviewMode ? 0 : PageOffsetY;
        const long double top = RoundHalfAway(QR0.Page.TopMargin);
        PageType = 1;
        PageNo = 1;
        while (PageType <= printing::kPageDesigns && Tag == 0) {
            // Skipped before the range is tested and before a page is started, so a layout without
            // objects leaves no empty page and uses no page number.
            if (!LayoutPrinted(PageType)) {
                ++PageType;
                continue;
            }
            if (PastPrintRange()) {
                break;
            }
            // Layout 1 always has a page, so at any higher layout there is a page before this one
            // to finish.
            if (PageType > 1) {
                StartNextPage();
            }
            DrawHeaderBands(top);
            // Such a first page gets no rows, footer or take-off grids. The flag is cleared so
            // that the next page prints its rows.
            if (NoRowsOnFirstPage) {
                DrawPageLineGrids();
                DrawPageDetailGrids();
                NoRowsOnFirstPage = false;
            } else {
                long double y =
                    top + BandHeight[kPageHeaderSlot][PageType] + BandHeight[kColumnHeaderSlot][PageType];
                // Set before the rows and grids are drawn: DrawDetailRow clips by this height and
                // drawPageGrids multiplies it by the row count.
                RowHeight = BandHeight[kDetailSlot][PageType];
                const int rows = RowsOnPaper(RowsPerPage[PageType], y, RowHeight, QR0.Page.Length);
                for (RowNo = 1; RowNo <= rows && Tag == 0; ++RowNo) {
                    DrawDetailRow(y);
                    y += RowHeight;
                }
                // After the loop y is the bottom of the last row drawn, so the footer follows the
                // rows directly, even when fewer rows fit than the layout asks for.
                DrawFooterBand(y);
                DrawPageLineGrids();
                DrawPageDetailGrids();
                DrawPageTakeOffGrids();
            }
            ++PageType;
            ++PageNo;
        }
    } catch (...) {
        // The job is aborted and the run marked as cancelled before EndRun closes it; then the
        // error goes on to the caller.
        AbortPrinterJob();
        Tag = printing::kRunCancelled;
        EndRun();
        throw;
    }
    EndRun();
}

void TFrmQr2::DrawHeaderBands(long double Y) {
    print::Canvas& canvas = *PageCanvas;
    const int T = PageType;
    const long double left = QR0.Page.LeftMargin;
    const int x = TenthMmToPixelX(DpiX, left - 5) - OffsetX;
    const int y = TenthMmToPixelY(DpiY, Y) - OffsetY;
    // One clip covers both bands, because a title object's top is counted from the top of the
    // header.
    canvas.setClipRect(print::Rect{
        x, y - printing::RuleOverhang(DpiY), PageWidthPx,
        y + TenthMmToPixelY(DpiY, BandHeight[kPageHeaderSlot][T] + BandHeight[kColumnHeaderSlot][T] + 4)});
    PrintBand(QRBand1, 1, Y, BandSource[kPageHeaderSlot][T]);
    long double titleY = Y;
    if (T > 1 && LayoutPrinted(T) && !HasBandObjects[kColumnHeaderSlot][T]) {
        // A borrowed detail title keeps its place under this page's header.
        titleY = RoundHalfAway(QR0.Page.TopMargin + BandHeight[kPageHeaderSlot][T] -
                               BandHeight[kPageHeaderSlot][BandSource[kColumnHeaderSlot][2]]);
    }
    PrintBand(QRBand1, 4, titleY, BandSource[kColumnHeaderSlot][T]);
    canvas.setClipRect(std::nullopt);
    // Grid backgrounds are filled before the first row is drawn, so that they lie under the rows'
    // texts. The clip is lifted first, as the fills reach below the header bands.
    FillGridBackgrounds(2, BandSource[kDetailSlot][T], Y);
}

void TFrmQr2::DrawDetailRow(long double Y) {
    print::Canvas& canvas = *PageCanvas;
    // From half a millimetre left of the margin, as the other bands: a left edge on the margin
    // lies inside the clip, not on its border, where a scaled page loses it.
    const int x = TenthMmToPixelX(DpiX, QR0.Page.LeftMargin - 5) - OffsetX;
    const int y = TenthMmToPixelY(DpiY, Y) - OffsetY;
    canvas.setClipRect(print::Rect{x, y - printing::RuleOverhang(DpiY), PageWidthPx,
                                   y + TenthMmToPixelY(DpiY, RowHeight) + 2});
    canvas.setBrush({print::kWhite, print::BrushStyle::Solid});
    PrintBand(QRBand2, 2, Y, BandSource[kDetailSlot][PageType]);
    canvas.setClipRect(std::nullopt);
}

void TFrmQr2::DrawFooterBand(long double Y) {
    print::Canvas& canvas = *PageCanvas;
    const int x = TenthMmToPixelX(DpiX, QR0.Page.LeftMargin - 5) - OffsetX;
    const int y = TenthMmToPixelY(DpiY, Y - 2) - OffsetY;
    // Down to the page's end, as the report engine prints the footer: a clip ending at the band's
    // end would drop a border drawn on it.
    canvas.setClipRect(print::Rect{x, y, PageWidthPx, PageHeightPx});
    canvas.setBrush({print::kWhite, print::BrushStyle::Solid});
    PrintBand(QRBand2, 3, Y, BandSource[kPageFooterSlot][PageType]);
    canvas.setClipRect(std::nullopt);
}

// Draws the objects of one band of one layout, with Y as the origin of their tops. The container
// also holds the other band and the other layouts, so each child is chosen by its name, in the
// order bringToFront gave them. Grids belonging to the page are not among these children; they
// have their own drawing pass.
void TFrmQr2::PrintBand(const printing::TQRContainer& Band, int BandDigit, long double Y, int LayoutDigit) {
    if (SkippingPage() || PageCanvas == nullptr) {
        return;
    }
    print::Canvas& canvas = *PageCanvas;
    const long double x0 = RoundHalfAway(QR0.Page.LeftMargin);
    for (const printing::TComponent* c : Band.Children()) {
        if (Tag == printing::kRunCancelled) {
            return;
        }
        const std::string& name = c->Name();
        if (nameIs(name, "KPr", BandDigit, LayoutDigit) || nameIs(name, "LPr", BandDigit, LayoutDigit)) {
            if (const auto* label = c->As<printables::TZEQRLabel>()) {
                layouteditor::DrawLabel(*this, canvas, *label, Y, x0);
            }
        } else if (nameIs(name, "SPr", BandDigit, LayoutDigit)) {
            if (const auto* shape = c->As<printing::TQRShape>()) {
                printing::DrawShape(*this, canvas, *shape, x0, Y);
            }
        } else if (nameIs(name, "IPr", BandDigit, LayoutDigit)) {
            if (const auto* image = c->As<printing::TQRImage>()) {
                layouteditor::DrawImage(*this, canvas, *image, Y, x0);
            }
        } else if (nameIs(name, "GPr", BandDigit, LayoutDigit)) {
            if (const auto* grid = c->As<printables::TQRLineGrid>()) {
                printing::DrawLineGrid(*this, canvas, *grid, x0, Y, true);
            }
        } else if (nameIs(name, "MPr", BandDigit, LayoutDigit)) {
            if (const auto* grid = c->As<printables::TZEMeisaiGridEx>()) {
                printing::DrawDetailGrid(*this, canvas, *grid, x0, Y, true);
            }
        }
    }
}

// How far the page grids of a borrowed detail band must move. Their tops were fixed at loading
// from the heights of their own layout D, so the shift is this page's header and title less those
// of D. With 200 + 80 here and 300 + 80 in D it is -100, and the grids rise by 10 mm. It has a
// meaning only for a page after layout 1 that has no detail objects of its own.
long double TFrmQr2::borrowedShift() const {
    const int T = PageType;
    const int D = T == 2 ? BandSource[kDetailSlot][1] : BandSource[kDetailSlot][2];
    return RoundHalfAway(
        static_cast<long double>(BandHeight[kPageHeaderSlot][BandSource[kPageHeaderSlot][T]]) +
        BandHeight[kColumnHeaderSlot][BandSource[kColumnHeaderSlot][T]] - BandHeight[kPageHeaderSlot][D] -
        BandHeight[kColumnHeaderSlot][D]);
}

void TFrmQr2::FillGridBackgrounds(int BandDigit, int Source, long double Y) {
    if (SkippingPage() || PageCanvas == nullptr) {
        return;
    }
    const int T = PageType;
    const bool borrowed = T >= 2 && !HasBandObjects[kDetailSlot][T];
    const long double e = borrowed ? borrowedShift() : 0;
    const int rows = RowsPerPage[T];
    const long double height =
        static_cast<long double>(rows) * BandHeight[kDetailSlot][BandSource[kDetailSlot][T]];
    for (printing::TComponent* c : QR0.Children()) {
        const std::string& name = c->Name();
        if (auto* grid = c->As<printables::TQRLineGrid>();
            grid != nullptr && nameIs(name, "GPr", BandDigit, Source)) {
            if (borrowed) {
                // The borrowed grid was made for its own layout's row count, so rows and height
                // are changed to this page's before filling. The change is made in the grid itself
                // and stays there after the page.
                grid->SetRowCount(rows);
                grid->Size.Height = height;
            }
            printing::FillLineGridBackground(*this, *PageCanvas, *grid, 0, e, Y);
        } else if (auto* detail = c->As<printables::TZEMeisaiGridEx>();
                   detail != nullptr && nameIs(name, "MPr", BandDigit, Source)) {
            if (borrowed) {
                detail->SetRowCount(rows);
                detail->Size().SetDimension(
                    printables::TZEPrintableSize::kHeight,
                    static_cast<std::int16_t>(std::clamp<long double>(height, 0, 32767)));
            }
            printing::FillDetailGridBackground(*this, *PageCanvas, *detail, 0, e, Y);
        }
    }
}

// Draws the detail band's grids of one kind that belong to the page, once over all its rows. The
// kind must be the name prefix of the type Grid, or nothing matches. On layout 1 the grids are
// drawn as loaded; on later pages they are first fitted to the page's rows, and borrowed ones are
// moved as well.
template <class Grid, class Draw>
void TFrmQr2::drawPageGrids(const char* kind, Draw draw) {
    if (SkippingPage() || PageCanvas == nullptr) {
        return;
    }
    const int T = PageType;
    int layout = 1;
    long double e = 0;
    bool refit = false;
    if (T >= 2 && LayoutPrinted(T)) {
        refit = true;
        if (HasBandObjects[kDetailSlot][T]) {
            layout = T;
        } else {
            layout = BandSource[kDetailSlot][2];
            e = borrowedShift();
        }
    }
    const int rows = RowsPerPage[T];
    const long double height = static_cast<long double>(rows) * RowHeight;
    for (printing::TComponent* c : QR0.Children()) {
        Grid* grid = c->As<Grid>();
        if (grid == nullptr || !nameIs(c->Name(), kind, 2, layout)) {
            continue;
        }
        if (refit) {
            grid->SetRowCount(rows);
            // The two grid types keep their size differently: one has an open field that takes the
            // height as it is, the other a setter given a 16-bit value.
            if constexpr (std::is_same_v<Grid, printables::TQRLineGrid>) {
                grid->Size.Height = height;
            } else {
                grid->Size().SetDimension(
                    printables::TZEPrintableSize::kHeight,
                    static_cast<std::int16_t>(std::clamp<long double>(height, 0, 32767)));
            }
        }
        draw(*grid, e);
    }
}

void TFrmQr2::DrawPageLineGrids() {
    drawPageGrids<printables::TQRLineGrid>("GPr", [this](const printables::TQRLineGrid& grid, long double e) {
        // The left origin is 0 because the page margin was added to the grid's left at loading;
        // adding it here would count it twice.
        printing::DrawLineGrid(*this, *PageCanvas, grid, 0, e, false);
    });
}

void TFrmQr2::DrawPageDetailGrids() {
    drawPageGrids<printables::TZEMeisaiGridEx>(
        "MPr", [this](const printables::TZEMeisaiGridEx& grid, long double e) {
            printing::DrawDetailGrid(*this, *PageCanvas, grid, 0, e, false);
        });
}

// The top of a take-off grid's band on the current page, built from this page's own heights. With
// a top margin of 100, header 300, title 80 and 20 rows of 70, band 4 starts at 400, band 2 at 480
// and the footer at 1880.
long double TFrmQr2::takeOffTop(const PreviewTakeOffGrid& grid) const {
    const int T = PageType;
    const long double top = RoundHalfAway(QR0.Page.TopMargin);
    const long double header = BandHeight[kPageHeaderSlot][T];
    const long double title = BandHeight[kColumnHeaderSlot][T];
    switch (grid.Band) {
        case 1:
            return top;
        case 4:
            return top + header;
        case 2:
            return top + header + title;
        default:
            return top + header + title +
                   static_cast<long double>(RowsPerPage[T]) * BandHeight[kDetailSlot][T];
    }
}

void TFrmQr2::DrawPageTakeOffGrids() {
    if (SkippingPage() || PageCanvas == nullptr) {
        return;
    }
    const bool own = PageType >= 2 && AnyPageObjects;
    for (const PreviewTakeOffGrid& g : TakeOffGrids) {
        // Chosen for each band by itself: after layout 1, a band in which layout 2 has page
        // objects uses layout 2's grids, and the others keep those of layout 1. A page can
        // therefore show both.
        const int layout = own && PageObjects[slotOfBand(g.Band)] ? 2 : 1;
        if (g.Layout == layout) {
            layouteditor::DrawTakeOffGrid(*this, *PageCanvas, *g.Grid, takeOffTop(g), 0);
        }
    }
}

}  // namespace layouteditor
