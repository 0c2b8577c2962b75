#include <algorithm>
#include <string>
#include <string_view>

#include "platform/db/table.h"
#include "platform/text/format.h"
#include "printables/tzeprintablesize.h"
#include "printing/tfrmqr0.h"
#include "printing/zeqrio.h"

// Drawing of bands and page-level objects of a report form.
namespace printing {

namespace {

using printables::RoundHalfAway;

// Band digit and page design as two characters of a printable's name ("KPr" + "21" + ...).
std::string bandKey(int bandNo, int design) {
    return std::to_string(bandNo * 10 + design);
}

bool nameHas(std::string_view name, std::string_view prefix, std::string_view key) {
    return name.size() >= prefix.size() + key.size() && name.starts_with(prefix) &&
           name.substr(prefix.size(), key.size()) == key;
}

// The band digit or page design of a page-level printable: characters 4 and 5 of its name; 0
// when the name is too short or the character no digit.
int nameDigit(std::string_view name, std::size_t index) {
    if (name.size() <= index || name[index] < '0' || name[index] > '9') {
        return 0;
    }
    return name[index] - '0';
}

// Whether a field of the detail row holds a number below 0. A blank or a text that is no number
// is taken as not negative, so a damaged line still prints.
bool negativeField(db::Table& table, const char* field) {
    std::string text = table.field(field).asString();
    std::erase(text, ' ');
    const std::optional<double> value = text::parseFloat(text);
    return value && *value < 0;
}

}  // namespace

bool TFrmQr0::SkippingPage() const {
    const int first = QR0.PrinterSettings.FirstPage;
    return !PreviewMode && first > 0 && PageNo < first;
}

int TFrmQr0::PageKindIndex() const {
    return SectionPageNo <= 1 || PageKind > 2 ? PageKind : 2;
}

int TFrmQr0::DesignFor(int slot, int kind) const {
    const int d = DesignMap[static_cast<std::size_t>(slot)][static_cast<std::size_t>(kind)];
    return d >= 1 && d <= kPageDesigns ? d : kind;
}

long double TFrmQr0::BandHeight(int slot, int design) const {
    return BandHeights[static_cast<std::size_t>(slot)][static_cast<std::size_t>(design)];
}

namespace {

// The printables of one band occurrence in draw order; labels go to `drawLabel`, the rest are drawn
// as they are. Stops when the run is cancelled.
template <class DrawLabelFn>
void printBandObjects(TFrmQr0& form, print::Canvas& canvas, const TQRContainer& band, int bandNo, int design,
                      long double yOffset, DrawLabelFn drawLabel) {
    const std::string key = bandKey(bandNo, design);
    const long double xOffset = RoundHalfAway(form.QR0.Page.LeftMargin);
    for (const TComponent* c : band.Children()) {
        if (form.Tag == kRunCancelled) {
            return;
        }
        const std::string_view name = c->Name();
        if (nameHas(name, "KPr", key) || nameHas(name, "LPr", key)) {
            // A caption of one blank is a print item the report never filled.
            if (const auto* label = c->As<printables::TZEQRLabel>();
                label != nullptr && label->Caption() != " ") {
                drawLabel(*label, name, xOffset);
            }
        } else if (nameHas(name, "SPr", key)) {
            if (const auto* shape = c->As<TQRShape>()) {
                DrawShape(form, canvas, *shape, xOffset, yOffset);
            }
        } else if (nameHas(name, "IPr", key)) {
            if (const auto* image = c->As<TQRImage>()) {
                DrawImage(form, canvas, *image, xOffset, yOffset);
            }
        } else if (nameHas(name, "GPr", key)) {
            if (const auto* grid = c->As<printables::TQRLineGrid>()) {
                DrawLineGrid(form, canvas, *grid, xOffset, yOffset, true);
            }
        } else if (nameHas(name, "MPr", key)) {
            if (const auto* grid = c->As<printables::TZEMeisaiGridEx>()) {
                DrawDetailGrid(form, canvas, *grid, xOffset, yOffset, true);
            }
        }
    }
}

}  // namespace

void TFrmQr0::PrintBand(const TQRContainer& Band, int BandNo, long double YOffset, int Design) {
    if (PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    print::Canvas& canvas = *PageCanvas;
    printBandObjects(*this, canvas, Band, BandNo, Design, YOffset,
                     [&](const printables::TZEQRLabel& label, std::string_view, long double xOffset) {
                         DrawLabel(*this, canvas, label, xOffset, YOffset, 0);
                     });
}

void TFrmQr0::PrintDetailBand(const TQRContainer& Band, int BandNo, long double YOffset, int Design) {
    if (PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    bool quantity = false;
    bool price = false;
    bool amount = false;
    if (DetailLines != nullptr && (NegativeMode == 1 || NegativeMode == 2)) {
        quantity = negativeField(*DetailLines, "fMSu");
        price = negativeField(*DetailLines, "fMTan");
        amount = negativeField(*DetailLines, "fKin");
    }
    // Mode 1 colours the whole row, mode 2 the quantity, price and amount items (27, 29, 30) that
    // are negative themselves.
    const auto coloured = [&](std::string_view name) {
        if (NegativeMode == 1) {
            return quantity || price || amount;
        }
        if (NegativeMode == 2 && name.size() >= 8) {
            const std::string_view item = name.substr(5, 3);
            return (item == "027" && quantity) || (item == "029" && price) || (item == "030" && amount);
        }
        return false;
    };
    print::Canvas& canvas = *PageCanvas;
    printBandObjects(*this, canvas, Band, BandNo, Design, YOffset,
                     [&](const printables::TZEQRLabel& label, std::string_view name, long double xOffset) {
                         DrawDetailLabel(*this, canvas, label, xOffset, YOffset, 0, coloured(name),
                                         NegativeColour);
                     });
}

namespace {

// The page-design tables read as the drawing of page-level objects needs them.
struct PageDesignView {
    const ReportLayoutState& s;
    long double band1Height;

    long double H(int slot, int design) const { return s.BandHeights[slot][design]; }
    int R(int design) const { return s.DetailRows[design]; }
    int M(int slot, int kind) const { return s.DesignMap[slot][kind]; }
    bool own(int slot, int kind) const { return s.OwnDesignFlags[slot][kind] != 0; }
    // Where the headers of this page kind end, against where the first page's end.
    long double headerShift(int kind) const {
        return H(kPageHeaderSlot, M(kPageHeaderSlot, kind)) +
               H(kColumnHeaderSlot, M(kColumnHeaderSlot, kind)) - band1Height;
    }
};

// Map entries outside 1..7 (a damaged layout) name no design: nothing is drawn for them.
bool mappedDesign(int design) {
    return design >= 1 && design <= kPageDesigns;
}

// A detail-band grid drawn for a page kind that has no detail design of its own takes that kind's
// rows.
void fitRows(printables::TZEMeisaiGridEx& grid, int rows, std::int32_t rowHeight) {
    grid.SetRowCount(rows);
    grid.Size().SetDimension(printables::TZEPrintableSize::kHeight,
                             static_cast<std::int16_t>(rows * rowHeight));
}
void fitRows(printables::TQRLineGrid& grid, int rows, std::int32_t rowHeight) {
    grid.SetRowCount(rows);
    grid.Size.Height = static_cast<long double>(rows) * rowHeight;
}

// How the two kinds of page-level grid differ: a detail grid of the column-header band moves with
// the headers, a rule grid stays; a footer grid moves by the rows this page has more than those of
// `footerRowsOf(kind)`.
struct PageGridRules {
    bool shiftColumnHeader;
    int (*footerRowsOf)(int kind);
};

// Draws the page-level grids named `prefix` that print on this page: on a section's first page
// those of design 1 where they stand; on any other the one of each band whose design the page kind
// maps that band to, moved by what its design's place differs from this page's.
template <class Grid, class Draw>
void drawPageGrids(const TFrmQr0& form, int k, std::string_view prefix, const PageGridRules& rules,
                   Draw draw) {
    const PageDesignView v{form, form.QRBand1.Height};
    const bool firstOfSection = form.SectionPageNo <= 1;
    for (const TComponent* c : form.QR0.Children()) {
        auto* grid = c->As<Grid>();
        if (grid == nullptr || !c->Name().starts_with(prefix) || form.Tag != 0) {
            continue;
        }
        const int band = nameDigit(c->Name(), 3);
        const int d = nameDigit(c->Name(), 4);
        long double offset = 0;
        if (firstOfSection) {
            if (d != 1) {
                continue;
            }
        } else if (mappedDesign(k)) {
            const int q = v.M(kPageHeaderSlot, k);
            const int r = v.M(kColumnHeaderSlot, k);
            const int s = v.M(kDetailSlot, k);
            const int t = v.M(kPageFooterSlot, k);
            switch (band) {
                case 1:
                    if (d != q) {
                        continue;
                    }
                    break;
                case 4:
                    if (d != r) {
                        continue;
                    }
                    if (rules.shiftColumnHeader && r == 1 && mappedDesign(q)) {
                        offset = RoundHalfAway(v.headerShift(k));
                    }
                    break;
                case 2:
                    if (d != s) {
                        continue;
                    }
                    if (!v.own(kDetailSlot, k) && mappedDesign(s)) {
                        offset = RoundHalfAway(v.H(kPageHeaderSlot, k) + v.H(kColumnHeaderSlot, k) -
                                               v.H(kPageHeaderSlot, s) - v.H(kColumnHeaderSlot, s));
                        fitRows(*grid, v.R(k), form.DetailRowHeight);
                    }
                    break;
                case 3:
                    if (d != t) {
                        continue;
                    }
                    if (t == 1 && mappedDesign(q) && mappedDesign(r)) {
                        offset = RoundHalfAway(v.headerShift(k) +
                                               static_cast<long double>(v.R(k) - v.R(rules.footerRowsOf(k))) *
                                                   form.DetailRowHeight);
                    }
                    break;
                default:
                    break;
            }
        }
        draw(*grid, offset);
    }
}

}  // namespace

void TFrmQr0::DrawPageDetailGrids() {
    if (PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    const PageGridRules rules{true, [](int) { return 1; }};
    drawPageGrids<printables::TZEMeisaiGridEx>(
        *this, PageKindIndex(), "MPr", rules,
        [this](const printables::TZEMeisaiGridEx& grid, long double offset) {
            DrawPageDetailGrid(*this, *PageCanvas, grid, 0, offset, false);
        });
}

void TFrmQr0::DrawPageLineGrids() {
    if (PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    const PageGridRules rules{false, [](int kind) { return kind == 2 ? 1 : 2; }};
    drawPageGrids<printables::TQRLineGrid>(*this, PageKindIndex(), "GPr", rules,
                                           [this](const printables::TQRLineGrid& grid, long double offset) {
                                               DrawLineGrid(*this, *PageCanvas, grid, 0, offset, false);
                                           });
}

void TFrmQr0::FillGridBackgrounds(int BandNo, int Design, long double TopLimit) {
    if (PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    const PageDesignView v{*this, QRBand1.Height};
    const int k = PageKindIndex();
    const std::string key = bandKey(BandNo, Design);
    for (const TComponent* c : QR0.Children()) {
        if (Tag == kRunCancelled) {
            return;
        }
        const std::string_view name = c->Name();
        auto* lineGrid = c->As<printables::TQRLineGrid>();
        auto* detailGrid = c->As<printables::TZEMeisaiGridEx>();
        const bool selected = (lineGrid != nullptr && nameHas(name, "GPr", key)) ||
                              (detailGrid != nullptr && nameHas(name, "MPr", key));
        if (!selected) {
            continue;
        }
        long double offset = 0;
        if (SectionPageNo > 1 && mappedDesign(k)) {
            const int q = v.M(kPageHeaderSlot, k);
            const int r = v.M(kColumnHeaderSlot, k);
            if (!mappedDesign(q) || !mappedDesign(r)) {
                // A damaged map: the grid stays where it was designed.
            } else if (BandNo == 2 && !v.own(kDetailSlot, k)) {
                const int f = v.M(kDetailSlot, k);
                const int g = k == 2 ? v.M(kDetailSlot, 1) : v.M(kDetailSlot, 2);
                if (mappedDesign(f) && mappedDesign(g)) {
                    offset = RoundHalfAway(v.H(kPageHeaderSlot, q) + v.H(kColumnHeaderSlot, r) -
                                           v.H(kPageHeaderSlot, g) - v.H(kColumnHeaderSlot, g));
                    const long double height = static_cast<long double>(v.R(k)) * v.H(kDetailSlot, f);
                    if (lineGrid != nullptr) {
                        lineGrid->SetRowCount(v.R(k));
                        lineGrid->Size.Height = height;
                    } else {
                        detailGrid->SetRowCount(v.R(k));
                        detailGrid->Size().SetDimension(printables::TZEPrintableSize::kHeight,
                                                        static_cast<std::int16_t>(height));
                    }
                }
            } else if (BandNo == 3 && !v.own(kPageFooterSlot, k)) {
                const int j = k == 2 ? 1 : 2;
                offset = RoundHalfAway(v.headerShift(k) +
                                       static_cast<long double>(v.R(k) - v.R(j)) * DetailRowHeight);
            } else if (BandNo == 4 && !v.own(kColumnHeaderSlot, k)) {
                offset = RoundHalfAway(v.headerShift(k));
            }
        }
        if (lineGrid != nullptr) {
            FillLineGridBackground(*this, *PageCanvas, *lineGrid, 0, offset, TopLimit);
        } else {
            FillDetailGridBackground(*this, *PageCanvas, *detailGrid, 0, offset, TopLimit);
        }
    }
}

void TFrmQr0::DrawPageLabels() {
    // A skipped page shares its sheet with the first page printed: what is drawn on it would print
    // there.
    if (PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    print::Canvas& canvas = *PageCanvas;
    const print::Rect clip{
        TenthMmToPixelX(DpiX, QR0.Page.LeftMargin) - PageOffsetX - 2,
        TenthMmToPixelY(DpiY, QR0.Page.TopMargin) - PageOffsetY,
        PageWidth - TenthMmToPixelX(DpiX, QR0.Page.RightMargin) - 2 * PageOffsetX,
        PageHeight - TenthMmToPixelY(DpiY, RoundHalfAway(QR0.Page.BottomMargin)),
    };
    if (Tag == 0) {
        canvas.setClipRect(clip);
    }
    for (const TComponent* c : QR0.Children()) {
        if (const auto* label = c->As<printables::TZEQRLabel>()) {
            DrawLabel(*this, canvas, *label, 0, 0, 0);
        }
    }
    if (Tag == 0) {
        canvas.setClipRect(std::nullopt);
    }
}

void TFrmQr0::DrawPageNote() {
    if (PageNote.empty() || PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    print::Canvas& canvas = *PageCanvas;
    print::Font font;
    font.name = "ＭＳ ゴシック";
    font.size = 8;
    font.color = print::kBlack;
    canvas.setFont(font);
    canvas.setBrush({print::kWhite, print::BrushStyle::Clear});
    canvas.setCharacterExtra(0);
    canvas.setClipRect(std::nullopt);
    const int height = canvas.textExtent(PageNote).height;
    const int left = TenthMmToPixelX(DpiX, QR0.Page.LeftMargin) - PageOffsetX;
    const int right = PageWidth - TenthMmToPixelX(DpiX, QR0.Page.RightMargin) - PageOffsetX;
    // In the top margin, on the line nearest the page's content; on a page with less margin than
    // a line, at the top of what the device prints.
    const int top = std::max(0, TenthMmToPixelY(DpiY, QR0.Page.TopMargin) - PageOffsetY - height);
    canvas.drawText({left, top, right, top + height}, PageNote, print::kAlignRight | print::kSingleLine);
}

}  // namespace printing
