// The readers of the report layout files: they build a report form's printables, page and tables.

#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <tuple>

#include "core/rounding.h"
#include "core/settingsregistry.h"
#include "layoutfile/layoutformats.h"
#include "layoutfile/layoutrecords.h"
#include "layoutfile/layoutrules.h"
#include "layoutfile/objectattributes.h"
#include "layoutfile/recordvisitor.h"
#include "platform/os/filenames.h"
#include "platform/os/folders.h"
#include "platform/print/fonts.h"
#include "platform/print/printerpage.h"
#include "printables/picturefiles.h"
#include "printables/tzeprintablesize.h"
#include "printing/headerlabels.h"
#include "printing/layoutslots.h"
#include "printing/numberitems.h"
#include "printing/tfrmqr0.h"

namespace printing {

namespace le = layouteditor;
namespace attr = layouteditor::attributes;
using le::folderOf;
using le::pictureFileName;
using le::picturePath;
using le::tenthsOfMM;
using le::validBand;
using le::validDesign;
using printables::RoundHalfAway;

namespace {

// A picture without graphic prints as a blank rectangle of its box. Drawing stretches the bitmap to
// the box, so one white pixel shared by every such picture does it: a bitmap of each box's size
// would cost megabytes per picture, and a layout may hold any number of missing pictures.
void giveBlankBitmap(TQRImage& image) {
    if (image.HasGraphic()) {
        return;
    }
    static const QImage blank = [] {
        QImage white(1, 1, QImage::Format_RGB32);
        white.fill(Qt::white);
        return white;
    }();
    image.Picture = blank;
}

// Decimal alignment: quantity items and price items, by the decimals in use.
bool isQuantityItem(int item) {
    return item == 27 || item == 45 || item == 69;
}
bool isPriceItem(int item) {
    return item == 29 || item == 46 || item == 71 || item == 106;
}

}  // namespace

// One reading of a layout file into a report form: the running number, the z-order list and the
// title texts live as long as the reading.
class LayoutReading final : public le::DecodingRecordVisitor {
public:
    LayoutReading(TFrmQr0& form, std::string fileName) : form_(form), fileName_(std::move(fileName)) {
        form_.OwnDesignFlags = {};
        form_.PictureNotes.clear();
    }

    using ZKey = le::ZKey;

    std::array<std::string, 3> titleTexts;
    std::vector<ZKey> zOrder;
    int runningNumber = 0;

    static bool valid(int band, int design) { return validBand(band) && validDesign(design); }

    // A column-header (band 4) object lies in the page-header band under the page header of its
    // design.
    le::Box shifted(int band, int design, le::Box box) const {
        if (band == 4) {
            box.top = static_cast<std::int16_t>(box.top + pageHeaderHeight(design));
        }
        return box;
    }

    int pageHeaderHeight(int design) const { return form_.BandHeights[kPageHeaderSlot][design]; }
    int columnHeaderHeight(int design) const { return form_.BandHeights[kColumnHeaderSlot][design]; }

    // The band of a modern layout's object: 1 and 4 the page-header band, 2 and 3 the detail band.
    TQRContainer* bandOf(int band) { return band == 1 || band == 4 ? &form_.QRBand1 : &form_.QRBand2; }

    static std::string prefix(const char* kind, int band, int design) {
        return std::string(kind) + std::to_string(band) + std::to_string(design);
    }
    std::string runningName(const char* kind, int band, int design) {
        return prefix(kind, band, design) + std::to_string(runningNumber);
    }

    void addZ(int band, int z, const std::string& name) { zOrder.push_back({band, z, name}); }

    // ---- builders shared by both readers ----

    void buildShape(const le::Shape& s, TQRContainer* parent, le::Box box) {
        const std::string name = runningName("SPr", s.band, s.layout);
        TQRShape& shape = form_.Add<TQRShape>(name, parent);
        shape.SetSize({static_cast<long double>(box.height), static_cast<long double>(box.left),
                       static_cast<long double>(box.top), static_cast<long double>(box.width)});
        shape.Brush = {static_cast<print::Color>(s.brushColour), attr::BrushFrom(s.brushStyle)};
        shape.Pen = {static_cast<print::Color>(s.penColour), s.penWidth, attr::PenFrom(s.penStyle)};
        shape.Shape = attr::ShapeFrom(s.shape);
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
        addZ(s.band, s.z, name);
    }

    TQRImage& buildPicture(const std::string& name, TQRContainer* parent, const le::Box& box, bool autoSize,
                           bool stretch) {
        TQRImage& image = form_.Add<TQRImage>(name, parent);
        image.SetSize({static_cast<long double>(box.height), static_cast<long double>(box.left),
                       static_cast<long double>(box.top), static_cast<long double>(box.width)});
        image.AutoSize = autoSize;
        image.Stretch = stretch;
        return image;
    }

    // The file is read once the whole layout is known: once for all pictures naming it, scaled to
    // the largest of their places at the resolution the run shows them at.
    void loadPicture(TQRImage& image, const std::string& storedName, const le::Box& box) {
        const auto path = picturePath(folderOf(fileName_), storedName);
        if (!path) {
            notePicture(storedName);
            return;
        }
        auto pixels = [dpi = form_.PictureDpi()](std::int16_t tenths) {
            return static_cast<int>(std::ceil(std::max<std::int16_t>(tenths, 1) * dpi / 254.0));
        };
        pictureFiles_.Want(*path, printables::PictureFit::Scaled,
                           QSize(pixels(box.width), pixels(box.height)));
        pictures_.emplace_back(&image, *path);
    }

    void loadPictures() {
        for (const auto& [image, path] : pictures_) {
            if (QImage picture = pictureFiles_.Image(path); !picture.isNull()) {
                image->Picture = std::move(picture);
            } else {
                notePicture(pictureFiles_.Problem(path));
            }
        }
        pictures_.clear();
    }

    void notePicture(const std::string& note) {
        auto& notes = form_.PictureNotes;
        if (!note.empty() && std::find(notes.begin(), notes.end(), note) == notes.end()) {
            notes.push_back(note);
        }
    }

    printables::TZEQRLabel& buildFreeText(const le::FreeText& t, TQRContainer* parent, const le::Box& box) {
        const std::string name = runningName("LPr", t.band, t.layout);
        auto& label = form_.Add<printables::TZEQRLabel>(name, parent);
        label.SetTransparent(true);
        label.SetMAuto(false);
        label.SetWordWrap(false);
        label.SetSize(attr::SizeFrom(box));
        label.SetCaption(t.text);
        label.SetAlignment(attr::AlignmentFrom(t.alignment));
        label.SetFont(
            attr::FontFrom(t.fontName, t.fontSize, t.fontStyle, static_cast<print::Color>(t.fontColour)));
        addZ(t.band, t.z, name);
        return label;
    }

    // A companion label beside a print item: same parent, bounds, font and alignment, caption " ".
    printables::TZEQRLabel& companion(const std::string& itemName, TQRContainer* parent,
                                      const printables::TZEQRLabel& item, const char* suffix) {
        auto& c = form_.Add<printables::TZEQRLabel>(itemName + suffix, parent);
        c.SetTransparent(true);
        c.SetSize(item.Size());
        c.SetFont(item.Font());
        c.SetAlignment(item.Alignment());
        c.SetCaption(" ");
        return c;
    }

    // `flags`: MAuto, Yen, Kanma, Space and wrap as the reader found them.
    struct ItemFlags {
        bool mAuto = false;
        bool yen = false;
        bool kanma = false;
        std::int16_t space = 0;
        bool wrap = false;
    };

    void buildPrintItem(const le::PrintItem& p, int duplicate, TQRContainer* parent, const le::Box& box,
                        const ItemFlags& flags) {
        std::string name = "KPr" + std::to_string(p.band) + std::to_string(p.layout * 1000 + p.item);
        if (duplicate != 0) {
            name += std::to_string(duplicate);
        }
        auto& label = form_.Add<printables::TZEQRLabel>(name, parent);
        label.SetTransparent(true);
        label.SetCaption(" ");
        label.SetMAuto(false);
        label.SetSize(attr::SizeFrom(box));
        label.SetAlignment(attr::AlignmentFrom(p.alignment));
        label.SetFont(
            attr::FontFrom(p.fontName, p.fontSize, p.fontStyle, static_cast<print::Color>(p.fontColour)));
        label.SetMAuto(flags.mAuto);
        label.SetYenFlag(flags.yen);
        label.SetKanmaFlag(flags.kanma);
        label.SetSpace(flags.space);
        label.SetWordWrap(flags.wrap);
        if (p.item == 26) {
            form_.FindComponent(name)->Tag = p.alignment;
        }
        if (p.item >= 7 && p.item <= 9) {
            label.SetCaption(titleTexts[static_cast<std::size_t>(p.item - 7)]);
        }
        if (p.item == 29 || p.item == 30) {
            companion(name, parent, label, "C");
        }
        addZ(p.band, p.z, name);
        alignDecimals(name, parent, label, p.item, flags);
    }

    void alignDecimals(const std::string& name, TQRContainer* parent, printables::TZEQRLabel& label, int item,
                       const ItemFlags& flags) {
        if (!form_.DecimalAlign || label.Alignment() != printables::TAlignment::taRightJustify) {
            return;
        }
        const bool quantity = isQuantityItem(item) && core::QtyDecimals != 0;
        const bool price = isPriceItem(item) && core::PriceDecimals != 0;
        if (!quantity && !price) {
            return;
        }
        // Item 29 has its "C" already (a price word prints there), made before the flags were
        // known: it takes them too, or a price with more places than the decimals in use would
        // print there without the separators the layout asks for.
        auto* existing = item == 29 ? form_.Find<printables::TZEQRLabel>(name + "C") : nullptr;
        auto& c = existing != nullptr ? *existing : companion(name, parent, label, "C");
        c.SetMAuto(flags.mAuto);
        c.SetYenFlag(flags.yen);
        c.SetKanmaFlag(flags.kanma);
        c.SetSpace(flags.space);
        const std::string decimals =
            quantity ? std::string(".000").substr(0, static_cast<std::size_t>(core::QtyDecimals) + 1) : ".0";
        // The fraction's box is as wide as the face draws the fraction, whatever device measures
        // it: a box sized to the screen's rounded widths would be too narrow on paper.
        const int w = static_cast<int>(std::ceil(print::designTextWidth(label.Font(), decimals) *
                                                 printables::kScreenPixelsPerInch / 72.0));
        if (label.MAuto()) {
            label.SetBounds(label.Left() - w, label.Top(), label.Width(), label.Height());
        } else {
            label.SetBounds(label.Left(), label.Top(), label.Width() - w, label.Height());
        }
        // The fraction starts where the whole part ends: right-aligned in a box as wide as ".000" a
        // short fraction such as ".5" would stand apart from its digits.
        auto& b = companion(name, parent, label, "B");
        b.SetAlignment(printables::TAlignment::taLeftJustify);
        b.SetBounds(label.Left() + label.Width(), label.Top(), w, label.Height());
    }

    // The rule grid's pens, counts and borders; `borderDpi` converts the stored pixels to tenths.
    printables::TQRLineGrid& buildRuleGrid(const le::RuleGrid& g, TQRContainer* parent, const le::Box& box,
                                           print::Color penColour, int borderDpi) {
        const std::string name = runningName("GPr", g.band, g.layout);
        auto& grid = form_.Add<printables::TQRLineGrid>(name, parent);
        grid.Size = {static_cast<long double>(box.height), static_cast<long double>(box.left),
                     static_cast<long double>(box.top), static_cast<long double>(box.width)};
        grid.SetBounds(printables::TenthsToPixel(box.left), printables::TenthsToPixel(box.top),
                       printables::TenthsToPixel(box.width), printables::TenthsToPixel(box.height));
        attr::SetGridLook(grid, penColour, g.pens, g.brushColour, g.brushStyle);
        grid.SetColCount(g.colCount);
        grid.SetRowCount(g.rowCount);
        const std::size_t borders = std::min<std::size_t>(g.borders.size(), grid.ColCount() - 1);
        for (std::size_t k = 0; k < borders; ++k) {
            const int px = g.borders[k];
            grid.SetColPos(static_cast<int>(k), px);
            grid.SetColPosTenths(
                static_cast<int>(k),
                static_cast<float>(RoundHalfAway(printables::PixelToMM(px, borderDpi) * 10.0L)));
        }
        addZ(g.band, g.z, name);
        return grid;
    }

    // A rule grid of an estimate layout of 193-byte records lies on the page itself, cut off where
    // its band ends on the page of its design.
    void buildPageRuleGrid(const le::RuleGrid& g, le::Box box, int borderDpi, long double firstFooterTop,
                           long double laterFooterTop) {
        const TQRPage& page = form_.QR0.Page;
        const int top = RoundHalfAway(page.TopMargin);
        const bool first = g.layout == 1;
        const long double headerBottom =
            first ? RoundHalfAway(form_.QRBand1.Height) + top : top + pageHeaderHeight(2);
        long double gridTop = box.top;
        long double clipTop = 0;
        long double clipBottom = 0;
        if (g.band == 1 || g.band == 4) {
            clipBottom = headerBottom;
            gridTop = RoundHalfAway(box.top) + top;
        } else if (g.band == 2) {
            gridTop = headerBottom;
        } else {
            const long double footerTop = first ? firstFooterTop : laterFooterTop;
            gridTop = RoundHalfAway(box.top) + footerTop;
            clipTop = footerTop;
        }
        box.left =
            static_cast<std::int16_t>(std::clamp<long double>(box.left + page.LeftMargin, -32768, 32767));
        box.top = static_cast<std::int16_t>(std::clamp<long double>(gridTop, -32768, 32767));
        auto& grid = buildRuleGrid(g, &form_.QR0, box, print::kBlack, borderDpi);
        grid.ClipTop = clipTop;
        grid.ClipBottom = clipBottom;
    }

    // ---- records whose reading differs by format ----

    void readPageHeader(const le::PageHeader& h) {
        TFrmQr0& f = form_;
        ReadPageHeader(f, h);
        if (h.leftMargin != 0) {
            f.QR0.Page.LeftMargin = h.leftMargin;
        }
        f.QR0.Page.TopMargin = h.topMargin;
        f.QR0.Page.RightMargin = h.rightMargin;
        f.QR0.Page.BottomMargin = h.bottomMargin;
        f.QRBand2.Height = f.BandHeights[kDetailSlot][1];
        f.QRBand1.Height = f.BandHeights[kPageHeaderSlot][1] + f.BandHeights[kColumnHeaderSlot][1];
        matchPaper(h.paper, h.customWidth, h.customHeight);
    }

    // Objects of the column-header band, which this format never writes, lie in the page header as
    // they do in the newer formats.
    void readLegacyHeader(const le::LegacyHeader& h, long double& firstFooterTop,
                          long double& laterFooterTop) {
        TFrmQr0& f = form_;
        f.ReportKind = ReportKindFromChar(h.reportKind);
        const std::int16_t left = tenthsOfMM(h.leftMargin);
        if (left != 0) {
            f.QR0.Page.LeftMargin = left;
        }
        f.QR0.Page.TopMargin = tenthsOfMM(h.topMargin);
        f.PrintStartPage = h.printStartPage;
        f.FirstPageNumber = h.firstPageNumber;
        f.PageNumberStyle = h.pageNumberStyle;
        SetReportOptions(f, h.options);
        f.DetailRows[1] = h.rowsPerPage[0];
        f.DetailRows[2] = h.rowsPerPage[1];
        f.FirstPageWithoutRows = h.rowsPerPage[0] == 0;
        const std::int16_t rowHeight = tenthsOfMM(h.detailHeight);
        f.QRBand2.Height = rowHeight;
        f.DetailRowHeight = rowHeight;
        f.QRBand1.Height = tenthsOfMM(h.headerHeight[0]);
        for (int d = 1; d <= 2; ++d) {
            f.BandHeights[kDetailSlot][d] = rowHeight;
            f.BandHeights[kPageHeaderSlot][d] = tenthsOfMM(h.headerHeight[d - 1]);
            f.BandHeights[kColumnHeaderSlot][d] = 0;
            f.BandHeights[kPageFooterSlot][d] = h.version > 200 ? h.footerHeight : 0;
        }
        const int top = RoundHalfAway(f.QR0.Page.TopMargin);
        firstFooterTop =
            top + RoundHalfAway(f.QRBand1.Height) + static_cast<long double>(f.DetailRows[1]) * rowHeight;
        laterFooterTop =
            top + f.BandHeights[kPageHeaderSlot][2] + static_cast<long double>(f.DetailRows[2]) * rowHeight;
        f.HeaderTexts = h.headerTexts;
        f.TitleMode = h.titleMode == 0 ? '1' : h.titleMode;
        f.TitleText = h.titleText;
        matchPaper(h.paper, static_cast<double>(tenthsOfMM(h.customWidth)),
                   static_cast<double>(tenthsOfMM(h.customHeight)));
    }

    // A picture of the image item ("KPr" band, design and 293) is the item's place; any other loads
    // its file, and one without graphic draws blank.
    void buildPictureOf(const le::Picture& p) {
        const bool item = p.name.size() == 8 && p.name.starts_with("KPr") && p.name.compare(5, 3, "293") == 0;
        const std::string name = item ? "I" + p.name.substr(1) : runningName("IPr", p.band, p.layout);
        TQRImage& image = buildPicture(name, bandOf(p.band), shifted(p.band, p.layout, p.box),
                                       p.autoSize != 0, p.stretch != 0);
        if (!item) {
            loadPicture(image, pictureFileName(p.name), p.box);
        }
        giveBlankBitmap(image);
        addZ(p.band, p.z, name);
    }

    // Rule grids of estimate layouts lie on the page: in the newer formats those of the detail band
    // at its top, in the oldest format all of them, cut off at their band. That format stored the
    // borders at the design resolution before version 202.
    template <class PageTop>
    void buildRuleGridOf(const le::RuleGrid& g, bool legacy, int version, int designDpi, PageTop pageTop,
                         long double firstFooterTop, long double laterFooterTop) {
        le::Box box = shifted(g.band, g.layout, g.box);
        const bool estimate = form_.ReportKind == 1;
        if (legacy) {
            const int borderDpi = version < 202 ? designDpi : printables::kScreenPixelsPerInch;
            if (estimate) {
                buildPageRuleGrid(g, box, borderDpi, firstFooterTop, laterFooterTop);
            } else {
                buildRuleGrid(g, bandOf(g.band), box, static_cast<print::Color>(g.penColour), borderDpi);
            }
            return;
        }
        TQRContainer* parent = bandOf(g.band);
        if (estimate && g.band == 2) {
            parent = &form_.QR0;
            box.left = static_cast<std::int16_t>(RoundHalfAway(box.left + form_.QR0.Page.LeftMargin));
            box.top = static_cast<std::int16_t>(pageTop(g.layout));
        }
        buildRuleGrid(g, parent, box, static_cast<print::Color>(g.penColour),
                      printables::kScreenPixelsPerInch);
    }

    // ---- after the last record ----

    void fillHeaderLabels() {
        if (form_.ReportKind != 6 && form_.HeaderSources != nullptr) {
            const bool zeroBlank = form_.ReportOptions[4] != 0;
            for (const int band : {1, 3}) {
                FillHeaderLabels(form_, *form_.HeaderSources, form_.ReportKind, zeroBlank,
                                 form_.PrintSubmitDate, band);
            }
        }
    }

    void sizePictureItems() {
        for (int d = 1; d <= kPageDesigns; ++d) {
            const std::string digits = "2" + std::to_string(d) + "293";
            auto* image = form_.Find<TQRImage>("IPr" + digits);
            auto* label = form_.Find<printables::TZEQRLabel>("KPr" + digits);
            if (image != nullptr && label != nullptr) {
                label->SetBounds(label->Left(), label->Top(), image->Width(), image->Height());
            }
        }
    }

    void applyZOrder() {
        std::stable_sort(zOrder.begin(), zOrder.end());
        std::vector<TComponent*> front;
        for (std::size_t i = 1; i < zOrder.size(); ++i) {
            const std::string& name = zOrder[i].name;
            for (const std::string& n : {name, name + "B", name + "C"}) {
                if (TComponent* c = form_.FindComponent(n)) {
                    front.push_back(c);
                }
            }
        }
        form_.BringAllToFront(front);
    }

    // The design-2 flags of the oldest format come from the objects present.
    void finishLegacyDesigns() {
        TFrmQr0& f = form_;
        auto holds = [](const TQRContainer& c, auto test) {
            return std::any_of(c.Children().begin(), c.Children().end(), [&](const TComponent* o) {
                const std::string& n = o->Name();
                return n.size() > 4 && test(n[3], n[4]);
            });
        };
        const bool header = holds(f.QRBand1, [](char, char d) { return d == '2'; }) ||
                            holds(f.QR0, [](char b, char d) { return b == '1' && d == '2'; });
        const bool detail = holds(f.QRBand2, [](char b, char d) { return b == '2' && d == '2'; }) ||
                            holds(f.QR0, [](char b, char d) { return b == '2' && d == '2'; });
        const bool footer = holds(f.QRBand2, [](char b, char d) { return b == '3' && d == '2'; }) ||
                            holds(f.QR0, [](char b, char d) { return b == '3' && d == '2'; });
        f.OwnDesignFlags = {};
        f.OwnDesignFlags[kPageHeaderSlot][2] = header;
        f.OwnDesignFlags[kDetailSlot][2] = detail;
        f.OwnDesignFlags[kPageFooterSlot][2] = footer;
        f.HasLaterPageObjects = header || detail || footer;
        FinishLegacyPageDesigns(f);
    }

    void matchPaper(int code, double customWidth, double customLength) {
        SetLayoutPaper(form_.QR0.Page, code, customWidth, customLength);
        if (form_.Printer != nullptr) {
            MatchPrinter(form_.QR0.Page, form_.UsePrinterPaper, *form_.Printer);
        } else {
            print::QPrinterPage printer;
            MatchPrinter(form_.QR0.Page, form_.UsePrinterPaper, printer);
        }
    }

    // Detail grids: the frame record builds one, the column records after it give its widths.
    template <class PageTop>
    void buildDetailGrid(const le::GridFrame& f, PageTop pageTop) {
        lastGrid_ = nullptr;
        nextColumn_ = 0;
        if (validBand(f.band) && validDesign(f.layout)) {
            le::Box box = f.box;
            TQRContainer* parent = bandOf(f.band);
            if (f.band == 4) {
                box.top = static_cast<std::int16_t>(box.top + pageHeaderHeight(f.layout));
            } else if (f.band == 2) {
                parent = &form_.QR0;
                box.left = static_cast<std::int16_t>(RoundHalfAway(form_.QR0.Page.LeftMargin) + box.left);
                box.top = static_cast<std::int16_t>(pageTop(f.layout));
            }
            const std::string name = runningName("MPr", f.band, f.layout);
            auto& grid = form_.Add<printables::TZEMeisaiGridEx>(name, parent);
            grid.SetSize(attr::SizeFrom(box));
            attr::SetGridLook(grid, static_cast<print::Color>(f.penColour), f.pens, f.brushColour,
                              f.brushStyle);
            grid.SetColCount(f.colCount);
            grid.SetRowCount(f.rowCount);
            addZ(f.band, f.z, name);
            lastGrid_ = &grid;
        }
        ++runningNumber;
    }

    // Widths (tenths of a millimetre) for the next columns of the grid built last; a width for a
    // column the grid does not have is ignored.
    void setColumnWidths(const std::vector<le::GridColumn>& columns) {
        for (const le::GridColumn& c : columns) {
            if (lastGrid_ != nullptr && nextColumn_ < lastGrid_->ColCount()) {
                lastGrid_->SetColWidth(nextColumn_, c.width);
            }
            ++nextColumn_;
        }
    }

    // Where a page-level object of the detail band starts on the page.
    auto pageTop(int design) const {
        return RoundHalfAway(form_.QR0.Page.TopMargin + pageHeaderHeight(design) +
                             columnHeaderHeight(design));
    }

    void header(const le::PageHeader& h) override {
        version_ = h.version;
        readPageHeader(h);
    }
    void legacyHeader(const le::LegacyHeader& h) override {
        version_ = h.version;
        readLegacyHeader(h, firstFooterTop_, laterFooterTop_);
    }
    void textLines(le::RecordKind kind, const le::TextLines& t) override {
        TFrmQr0& f = form_;
        // The oldest format prints its titles on every report kind and has no repeat mark.
        if ((legacy_ || (f.ReportKind != 4 && f.ReportKind != 6)) && f.CurrentPrintTitle == kind) {
            titleTexts = t.lines;
        }
        if (!legacy_ && kind == le::kEstimateTextRecord) {
            f.RepString = t.repeatText;
        }
    }
    void onRunningTotal(le::Record r) override {
        if (legacy_) {
            form_.RuiKu = static_cast<std::uint8_t>(r.size() > 1 ? r[1] : 0);
        }
    }
    void shape(const le::Shape& s) override {
        if (valid(s.band, s.layout)) {
            buildShape(s, bandOf(s.band), shifted(s.band, s.layout, s.box));
        }
        ++runningNumber;
    }
    void picture(const le::Picture& p) override {
        if (valid(p.band, p.layout)) {
            buildPictureOf(p);
        }
        ++runningNumber;
    }
    void freeText(const le::FreeText& t) override {
        if (valid(t.band, t.layout)) {
            buildFreeText(t, bandOf(t.band), shifted(t.band, t.layout, t.box));
        }
        ++runningNumber;
    }
    // A print item takes no running number.
    void printItem(const le::PrintItem& p) override {
        if (!valid(p.band, p.layout) || p.item < 0 || p.item > 999) {
            return;
        }
        ItemFlags flags{p.autoSize != 0, p.yen != 0, p.thousands != 0, p.spacing, p.wrap == 1 || p.wrap > 2};
        if (legacy_ && version_ < 200) {
            // Files before version 200 store no number flags: the item decides them.
            flags = {};
            flags.yen = IsAmountItem(p.item);
            flags.kanma = IsNumericItem(p.item);
        }
        buildPrintItem(p, p.linkedColumn, bandOf(p.band), shifted(p.band, p.layout, p.box), flags);
    }
    void ruleGrid(const le::RuleGrid& g) override {
        if (valid(g.band, g.layout)) {
            buildRuleGridOf(
                g, legacy_, version_, designDpi_, [this](int d) { return pageTop(d); }, firstFooterTop_,
                laterFooterTop_);
        }
        ++runningNumber;
    }
    void onDetailGrid(le::Record r) override {
        if (legacy_) {
            return;
        }
        const char part = r.size() > 1 ? r[1] : 0;
        if (part == le::kGridFramePart) {
            buildDetailGrid(le::decodeDetailGrid(r, version_).frame, [this](int d) { return pageTop(d); });
        } else if (part == le::kGridColumnsPart) {
            setColumnWidths(le::decodeGridColumns(r));
        }
    }
    // A take-off grid is the editor's alone: the report only counts it, and a 193-byte file has none.
    void onTakeOffGrid(le::Record) override {
        if (!legacy_) {
            ++runningNumber;
        }
    }
    // The extra designs of the newer formats; the 193-byte format has none to read.
    void onExtraDesigns(le::Record r) override {
        if (!legacy_) {
            DecodingRecordVisitor::onExtraDesigns(r);
        }
    }
    void extraDesigns(const le::ExtraDesigns& designs) override { ReadExtraDesigns(form_, designs); }

    // Every record of a layout file of either format into the form; `legacy` for the 193-byte records.
    void read(const std::vector<std::string>& records, bool legacy, int designDpi);

    TFrmQr0& form_;
    std::string fileName_;
    // The reading's state: the format, the design resolution, the file's version and the tops of
    // the footers an old file's grids are cut at.
    bool legacy_ = false;
    int designDpi_ = 0;
    std::int16_t version_ = 500;
    long double firstFooterTop_ = 0;
    long double laterFooterTop_ = 0;
    printables::TZEMeisaiGridEx* lastGrid_ = nullptr;
    int nextColumn_ = 0;
    printables::PictureFiles pictureFiles_;
    std::vector<std::pair<TQRImage*, std::string>> pictures_;
};

TFrmQr0::TFrmQr0() {
    FormCreate();
}

TFrmQr0::~TFrmQr0() {
    FormDestroy();
}

void TFrmQr0::FormCreate() {
    FirstPageWithoutRows = false;
    UsePrinterPaper = false;
    ImageFileOutput = false;
    RowOnPage = 0;
    PageKind = 1;
    HinUBFlg = core::SettingsRegistry().HinUBFlg();
}

void TFrmQr0::FormDestroy() {
    static constexpr std::string_view kPrefixes[] = {"KPr", "LPr", "SPr", "IPr", "GPr", "MPr"};
    int first = ComponentCount();
    while (first > 0) {
        const std::string_view name = Components(first - 1).Name();
        const bool built = std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                                       [&](std::string_view p) { return name.starts_with(p); });
        if (!built) {
            break;
        }
        --first;
    }
    FreeFrom(first);
}

void LayoutReading::read(const std::vector<std::string>& records, bool legacy, int designDpi) {
    TFrmQr0& f = form_;
    if (legacy) {
        // This format stores no date style: the formats stay empty, which prints the short date form.
        f.DateFormat.clear();
        f.YearFormat.clear();
    } else {
        f.DateFormat = "yy/mm/dd";
        f.YearFormat = "mm/dd";
    }
    // A file of the newer formats without header record has the current layouts.
    legacy_ = legacy;
    designDpi_ = designDpi;
    version_ = legacy ? 0 : 500;
    firstFooterTop_ = 0;
    laterFooterTop_ = 0;
    for (const std::string& bytes : records) {
        le::VisitRecord(le::Record(bytes.data(), bytes.size()), *this);
    }

    fillHeaderLabels();
    loadPictures();
    if (legacy) {
        applyZOrder();
        finishLegacyDesigns();
    } else {
        sizePictureItems();
        applyZOrder();
        f.HasLaterPageObjects = false;
        for (int i = 0; i < f.ComponentCount(); ++i) {
            const std::string& name = f.Components(i).Name();
            if (name.size() > 4 && name[4] == '2' && name[3] >= '1' && name[3] <= '4') {
                f.HasLaterPageObjects = true;
            }
        }
        FinishPageDesigns(f);
    }
}

void TFrmQr0::LoadLayout(const std::string& fileName, int designDpi) {
    const std::vector<std::string> records = le::readLayoutRecords(fileName, le::kFullRecordSize);
    LayoutReading(*this, fileName).read(records, false, designDpi);
}

void TFrmQr0::LoadLegacyLayout(const std::string& fileName, int designDpi) {
    const std::vector<std::string> records = le::readLayoutRecords(fileName, le::kLegacyRecordSize);
    LayoutReading(*this, fileName).read(records, true, designDpi);
}

std::optional<std::string> TFrmQr0::LoadRunLayout(const std::string& fileName, int designDpi,
                                                  const std::vector<int>& itemDesigns,
                                                  bool firstPageIsCover) {
    const std::string ext = os::lowerExtension(fileName);
    if (ext == ".rp5" || ext == ".rp4" || ext == ".rp2") {
        LoadLayout(fileName, designDpi);
    } else {
        LoadLegacyLayout(fileName, designDpi);
    }
    const std::string name = std::filesystem::path(fileName).filename().string();
    std::optional<std::string> refused = RowlessPageKindError(*this, itemDesigns, name, firstPageIsCover);
    if (refused && refused->starts_with("\r\n")) {
        refused->erase(0, 2);
    }
    return refused;
}

}  // namespace printing
