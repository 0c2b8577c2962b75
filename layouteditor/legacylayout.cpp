// The oldest layout format (".mrp"): its object slots, its writer and its reader.

#include "layouteditor/legacylayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>

#include "layouteditor/itemcatalogue.h"
#include "layouteditor/layoutfiles.h"
#include "layouteditor/layoutpage.h"
#include "layouteditor/objectnames.h"
#include "layouteditor/objectsize.h"
#include "layouteditor/objectwalk.h"
#include "layouteditor/recordpacker.h"
#include "layouteditor/stagedread.h"
#include "layoutfile/layoutrules.h"
#include "layoutfile/objectattributes.h"
#include "layoutfile/recordvisitor.h"
#include "platform/os/filenames.h"
#include "printables/tzeimageex.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeshapeex.h"

namespace layouteditor {

namespace {

using printables::RoundHalfAway;

// The writer stores this version in its header, and LegacyReader chooses by it: above 100 the
// stack order is applied, below 200 the yen and thousands flags are worked out from the item
// number, and above 200 the footer height is taken. 202 falls on the newer side of each test, so a
// changed value must be checked against these three limits.
constexpr std::int16_t kLegacyVersion = 202;

// Boxes and page values count in tenths of a millimetre, while slots hold millimetres as float.
// The division is done in long double and narrowed once at the end: 1234 tenths become 123.4.
float mmOf(long double tenths) {
    return static_cast<float>(tenths / 10);
}

BoxMM boxMMOf(const Box& b) {
    return {mmOf(b.left), mmOf(b.top), mmOf(b.width), mmOf(b.height)};
}

Box boxOfLegacy(const BoxMM& b) {
    return {tenthsOfMM(b.left), tenthsOfMM(b.top), tenthsOfMM(b.width), tenthsOfMM(b.height)};
}

// Band and Top of an object in this format: the detail-title band is part of the page header.
bool legacyPlace(const LegacyWriteContext& context, const DesignItem& item, std::uint8_t& band,
                 std::uint8_t& layoutNo, BoxMM& box) {
    // The layout digit comes from the object's name. Only 1 and 2 can be stored; another digit
    // returns false before an output is touched, and the caller leaves the object out. The digit
    // is also used as the index into PageHeaderHeights, so this check must come first.
    const int d = LayoutDigitOf(item.Name);
    if (d < 1 || d > 2) {
        return false;
    }
    layoutNo = static_cast<std::uint8_t>(d);
    Box b = GetObjectSize(*item.Object);
    box = boxMMOf(b);
    if (item.Band == kTitleBand) {
        band = kHeaderBand;
        // Top of a title object counts from its own band, so the page header's height is added to
        // it. With a header of 250 tenths, a top of 30 is stored as 280 tenths, 28.0 mm.
        // restoreExtras() takes the same height off again when reading.
        box.top =
            mmOf(static_cast<long double>(b.top) + context.PageHeaderHeights[static_cast<std::size_t>(d)]);
    } else {
        band = static_cast<std::uint8_t>(item.Band);
    }
    return true;
}

// The last print item the format knows.
constexpr int kLegacyLastItem = 169;

// The stored picture name: without folder and without its extension.
std::string legacyPictureName(const std::string& file) {
    // Both kinds of slash end the folder part, and only the last extension goes:
    // "pics/logo.v2.png" gives "logo.v2". A name whose only dot is its first character, such as
    // ".png", is kept whole.
    const auto slash = file.find_last_of("/\\");
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}

// Uses the stack indexes prepared in the context when there are any, otherwise asks the layout for
// this one name. LegacyWriter prepares them once for its whole run.
int zOrderOf(const LegacyWriteContext& context, const DesignItem& item) {
    return context.zOrder != nullptr ? (*context.zOrder)(item.Name) : context.layout.ZOrderIndex(item.Name);
}

int itemOfName(const std::string& name) {
    int item = -1;
    // Names are four letters, the layout digit and then the item number, so the number starts at
    // the sixth character: "KPrt1105" gives 105. A name of five characters or fewer leaves nothing
    // to parse and ends as -1, as does a number too large for int. Characters after the digits are
    // ignored.
    const std::string_view digits = std::string_view(name).substr(std::min<std::size_t>(5, name.size()));
    if (std::from_chars(digits.data(), digits.data() + digits.size(), item).ec != std::errc()) {
        return -1;
    }
    return item;
}

// Grid borders are stored in pixels at the screen density, whatever density the editor runs at. At
// twice that density a border at 50 is stored as 25. BuildLegacyRuleGrid scales them back the
// other way.
std::int32_t borderAt96(int pixels, int ppi) {
    return ppi == printables::kScreenPixelsPerInch
               ? pixels
               : RoundHalfAway(static_cast<long double>(pixels) * printables::kScreenPixelsPerInch / ppi);
}

}  // namespace

// The overloads share one contract: the object must be of the class the slot needs and must have a
// place in layout 1 or 2. On false the slot must not be used; LegacyWriter::pack() then drops it,
// and it takes no room in the record.
bool WriteLegacyObjectSlot(const LegacyWriteContext& context, const DesignItem& item, LegacyShape& slot) {
    const auto* o = dynamic_cast<const printables::TZEShapeEx*>(item.Object.get());
    if (o == nullptr || !legacyPlace(context, item, slot.band, slot.layout, slot.box)) {
        return false;
    }
    slot.brushColour = static_cast<std::int32_t>(o->Brush().color);
    slot.brushStyle = static_cast<std::uint8_t>(o->Brush().style);
    slot.penColour = static_cast<std::int32_t>(o->Pen().color);
    slot.penStyle = static_cast<std::uint8_t>(o->Pen().style);
    // The slot keeps the width in one byte, so it is limited to 0 to 255 first; a plain cast would
    // turn 256 into 0.
    slot.penWidth = static_cast<std::uint8_t>(std::clamp(o->Pen().width, 0, 255));
    slot.shape = o->Shape();
    slot.z = zOrderOf(context, item);
    return true;
}

bool WriteLegacyObjectSlot(const LegacyWriteContext& context, const DesignItem& item, LegacyPicture& slot) {
    const auto* o = dynamic_cast<const printables::TZEImageEx*>(item.Object.get());
    if (o == nullptr || !legacyPlace(context, item, slot.band, slot.layout, slot.box)) {
        return false;
    }
    // The extension is lost here and LegacyPictureFile() puts ".bmp" in its place, so a picture
    // "logo.png" is looked for as "logo.bmp" on reading. LegacyFormatLosses() tells the user about
    // this.
    slot.name = legacyPictureName(o->FileName());
    slot.autoSize = o->AutoSize() ? 1 : 0;
    slot.stretch = o->Stretch() ? 1 : 0;
    slot.z = zOrderOf(context, item);
    return true;
}

bool WriteLegacyObjectSlot(const LegacyWriteContext& context, const DesignItem& item, LegacyFreeText& slot) {
    const auto* o = dynamic_cast<const printables::TZELabelEx*>(item.Object.get());
    if (o == nullptr || !legacyPlace(context, item, slot.band, slot.layout, slot.box)) {
        return false;
    }
    slot.text = o->Caption();
    slot.alignment = static_cast<std::uint8_t>(o->Alignment());
    slot.fontName = o->Font().name;
    slot.fontSize = o->Font().size;
    slot.fontStyle = attributes::FontStyleOf(o->Font());
    slot.z = zOrderOf(context, item);
    slot.autoSize = o->MAuto() ? 1 : 0;
    return true;
}

bool WriteLegacyObjectSlot(const LegacyWriteContext& context, const DesignItem& item, LegacyPrintItem& slot) {
    const auto* o = dynamic_cast<const printables::TZELabelEx*>(item.Object.get());
    const int itemNo = itemOfName(item.Name);
    // A negative number means the name held no item. Items above 169 are left out here without a
    // message; LegacyFormatLosses() is what names them.
    if (o == nullptr || itemNo < 0 || itemNo > kLegacyLastItem ||
        !legacyPlace(context, item, slot.band, slot.layout, slot.box)) {
        return false;
    }
    slot.item = static_cast<std::int16_t>(itemNo);
    slot.alignment = static_cast<std::uint8_t>(o->Alignment());
    slot.fontName = o->Font().name;
    slot.fontSize = o->Font().size;
    slot.fontStyle = attributes::FontStyleOf(o->Font());
    slot.z = zOrderOf(context, item);
    slot.autoSize = o->MAuto() ? 1 : 0;
    slot.yen = o->Yen() ? 1 : 0;
    slot.thousands = o->Kanma() ? 1 : 0;
    slot.spacing = static_cast<std::int8_t>(o->Space());
    slot.wrap = o->WordWrap ? 1 : 0;
    return true;
}

bool WriteLegacyObjectSlot(const LegacyWriteContext& context, const DesignItem& item, LegacyRuleGrid& slot) {
    const auto* o = dynamic_cast<const printables::TZELineGridEx*>(item.Object.get());
    if (o == nullptr || !legacyPlace(context, item, slot.band, slot.layout, slot.box)) {
        return false;
    }
    slot.brushColour = static_cast<std::int32_t>(o->Brush().color);
    slot.brushStyle = static_cast<std::uint8_t>(o->Brush().style);
    slot.pens = attributes::PensOf(*o);
    slot.colCount = static_cast<std::uint8_t>(o->ColCount());
    slot.rowCount = static_cast<std::uint8_t>(std::clamp(o->RowCount(), 0, 255));
    slot.z = zOrderOf(context, item);
    slot.borders.clear();
    // Only the borders between columns are stored, as the outer edges follow from the box: a grid
    // of 4 columns gives 3 positions, and one of a single column gives none.
    for (int k = 0; k + 1 < o->ColCount(); ++k) {
        slot.borders.push_back(borderAt96(o->GetColPos(k), context.ppi));
    }
    return true;
}

void BuildLegacyShape(LayoutDocument& into, const std::string& name, int band, const LegacyShape& s,
                      int ppi) {
    auto& o = into.Add<printables::TZEShapeEx>(name, band);
    const Box b = boxOfLegacy(s.box);
    SetObjectSize(o, b.left, b.top, b.width, b.height);
    o.Page = static_cast<std::int16_t>(LayoutDigitOf(name));
    o.SetBrush({static_cast<print::Color>(s.brushColour), attributes::BrushFrom(s.brushStyle)});
    // Widths above 5 are read as 0; a stored 5 stays 5, a stored 6 becomes 0.
    o.SetPen({static_cast<print::Color>(s.penColour), s.penWidth > 5 ? 0 : s.penWidth,
              attributes::PenFrom(s.penStyle)});
    o.SetShape(attributes::ShapeFrom(s.shape));
    BoundsFromSize(o, SizeFlags::All(), ppi);
}

printables::TZEImageEx& BuildLegacyPicture(LayoutDocument& into, const std::string& name, int band,
                                           const LegacyPicture& p, int ppi) {
    auto& o = into.Add<printables::TZEImageEx>(name, band);
    const Box b = boxOfLegacy(p.box);
    SetObjectSize(o, b.left, b.top, b.width, b.height);
    o.SetFileName(p.name);
    o.SetAutoSize(p.autoSize != 0);
    o.SetStretch(p.stretch != 0);
    BoundsFromSize(o, SizeFlags::All(), ppi);
    return o;
}

// Turns a stored name into the file to open: "logo" gives "logo.bmp". An empty name, one with a
// slash of either kind, or one with two dots in a row, even "a..b", gives nothing, and the reader
// then notes the picture as missing.
std::optional<std::string> LegacyPictureFile(const std::string& stored) {
    if (stored.empty() || stored.find_first_of("/\\") != std::string::npos ||
        stored.find("..") != std::string::npos) {
        return std::nullopt;
    }
    return stored + ".bmp";
}

void BuildLegacyText(LayoutDocument& into, const std::string& name, int band, const LegacyFreeText& t,
                     int ppi) {
    auto& o = into.Add<printables::TZELabelEx>(name, band);
    const Box b = boxOfLegacy(t.box);
    SetObjectSize(o, b.left, b.top, b.width, b.height);
    o.LayoutNo = static_cast<std::int16_t>(LayoutDigitOf(name));
    o.SetTransparent(true);
    // Auto sizing is switched off before the box, caption and font are set and gets its stored
    // value as the last step. The setters in between thus run with it off and meet the size the
    // file gave.
    o.SetMAuto(false);
    BoundsFromSize(o, SizeFlags::All(), ppi);
    o.SetCaption(t.text);
    o.SetAlignment(attributes::AlignmentFrom(t.alignment));
    // The format has no text colour, so a free text takes the colour of a default font; print
    // items get black.
    o.SetFont(attributes::FontFrom(t.fontName, t.fontSize, t.fontStyle, print::Font{}.color));
    o.SetCornerColor(print::kNavy);
    o.SetMAuto(t.autoSize != 0);
}

void BuildLegacyPrintItem(LayoutDocument& into, const std::string& name, int band, const LegacyPrintItem& p,
                          const LayoutDocument& sample, int ppi) {
    auto& o = into.Add<printables::TZELabelEx>(name, band);
    const Box b = boxOfLegacy(p.box);
    SetObjectSize(o, b.left, b.top, b.width, b.height);
    o.LayoutNo = static_cast<std::int16_t>(LayoutDigitOf(name));
    o.SetTransparent(true);
    o.SetMAuto(false);
    BoundsFromSize(o, SizeFlags::All(), ppi);
    // The slot holds only the item number. The text shown is made from the sample document, which
    // the reader fills with the page settings and report kind read so far.
    o.SetCaption(SampleItemText(p.item, sample));
    o.SetAlignment(attributes::AlignmentFrom(p.alignment));
    o.SetFont(attributes::FontFrom(p.fontName, p.fontSize, p.fontStyle, print::kBlack));
    o.SetCornerColor(print::kRed);
    o.SetYen(p.yen != 0);
    o.SetKanma(p.thousands != 0);
    o.SetSpace(p.spacing);
    o.WordWrap = p.wrap != 0;
    o.SetMAuto(p.autoSize != 0);
}

void BuildLegacyRuleGrid(LayoutDocument& into, const std::string& name, int band, const LegacyRuleGrid& g,
                         int ppi) {
    auto& o = into.Add<printables::TZELineGridEx>(name, band);
    const Box b = boxOfLegacy(g.box);
    SetObjectSize(o, b.left, b.top, b.width, b.height);
    o.LayoutNo = static_cast<std::int16_t>(LayoutDigitOf(name));
    attributes::SetGridLook(o, print::kBlack, g.pens, g.brushColour, g.brushStyle);
    // The count from the file is brought into 1 to 20 before the borders are set, and the loop
    // below goes by the resulting count. A stored 0 becomes one column, which has no inner border,
    // so stored positions are then ignored; with 3 columns at most 2 are used.
    o.SetColCount(std::clamp<int>(g.colCount, 1, 20));
    o.SetRowCount(g.rowCount);
    BoundsFromSize(o, SizeFlags::All(), ppi);
    for (std::size_t k = 0; k < g.borders.size() && static_cast<int>(k) + 1 < o.ColCount(); ++k) {
        // Reverses borderAt96(): at twice the screen density a stored 25 becomes 50. Multiplying
        // before dividing keeps the fraction until the single rounding.
        o.SetColPos(static_cast<int>(k), ppi == printables::kScreenPixelsPerInch
                                             ? g.borders[k]
                                             : RoundHalfAway(static_cast<long double>(g.borders[k]) * ppi /
                                                             printables::kScreenPixelsPerInch));
    }
}

// ---- the file ----

namespace {

// Reads a cell of the layout table as millimetres. Empty text, text that does not start with a
// number, and a number out of range count as 0. std::stold stops at the first character that does
// not fit, so "12.5mm" gives 12.5.
long double cellMM(const std::string& text) {
    try {
        return text.empty() ? 0 : std::stold(text);
    } catch (const std::exception&) {
        return 0;
    }
}

class LegacyWriter final : public StoredObjectWriter {
public:
    // Reads the page values once for the whole run. PageValuesOf() can throw LayoutEditError for
    // values it refuses, so building the writer can already fail. The layout is held by reference
    // and must outlive the writer.
    LegacyWriter(const LayoutDocument& layout, int ppi)
        : layout_(layout), page_(PageValuesOf(layout)), zOrder_(layout), context_{layout, {}, ppi, &zOrder_} {
        for (std::size_t d = 1; d <= 2; ++d) {
            context_.PageHeaderHeights[d] = page_.heights[d][kHeaderSlot];
        }
    }

    // Gives the records in file order: header records, then the split detail grids, then the
    // remaining objects. The result is moved out of out_, so a writer serves one call.
    std::vector<std::string> records(bool headerOnly) {
        header();
        if (!headerOnly) {
            expandDetailGrids();
            objects();
        }
        return std::move(out_);
    }

private:
    std::vector<const DesignItem*> withPrefix(std::string_view prefix) const {
        return ObjectsWithPrefix(layout_, prefix, nullptr);
    }

    void header() {
        const PageDesign& p = layout_.Page;
        LegacyHeader h;
        h.paper = static_cast<std::int16_t>(p.cPgSize);
        h.customWidth = mmOf(page_.customWidth);
        h.customHeight = mmOf(page_.customHeight);
        h.leftMargin = mmOf(page_.margins[0]);
        h.topMargin = mmOf(page_.margins[1]);
        h.printStartPage = page_.printStart;
        h.firstPageNumber = page_.firstNumber;
        h.pageNumberStyle = static_cast<std::int16_t>(p.Combo2);
        h.options = {static_cast<std::uint8_t>(p.rSu1),
                     static_cast<std::uint8_t>(p.rSyou0),
                     static_cast<std::uint8_t>(p.cSyouSu ? 1 : 0),
                     static_cast<std::uint8_t>(p.rSu0),
                     static_cast<std::uint8_t>(p.rTan0),
                     static_cast<std::uint8_t>(p.rKin0)};
        h.rowsPerPage = {static_cast<std::int16_t>(page_.rows[1]), static_cast<std::int16_t>(page_.rows[2])};
        h.detailHeight = static_cast<float>(cellMM(p.LayoutTable[0][kDetailColumn]));
        for (std::size_t d = 0; d < 2; ++d) {
            // The format has no title band, so its height is counted into the page header. The sum
            // is made in whole ten-thousandths of a millimetre to keep binary fractions out of it:
            // 25.5 and 10.2 become 255000 + 102000 = 357000, stored as 35.7. The table rows count
            // from 0, unlike page_.heights, which is indexed by layout number.
            long long sum = RoundHalfAway(cellMM(p.LayoutTable[d][kHeaderColumn]) * 10000);
            if (p.CbGHead) {
                sum += RoundHalfAway(cellMM(p.LayoutTable[d][kTitleColumn]) * 10000);
            }
            h.headerHeight[d] = static_cast<float>(static_cast<long double>(sum) / 10000);
        }
        h.headerTexts = {p.eJiyoM1, p.eJiyoM2, p.eZenM1};
        // Kept as a digit character, so the value is limited to 0 to 9 to stay one character long;
        // the title mode below is limited to 1 to 3 in the same way.
        h.reportKind = static_cast<char>('0' + std::clamp<int>(layout_.ReportKind, 0, 9));
        h.version = kLegacyVersion;
        h.fontName = layout_.DefaultFont.name;
        h.fontSize = layout_.DefaultFont.size;
        h.titleMode = static_cast<char>('0' + std::clamp(p.TitleMode, 1, 3));
        h.titleText = p.eTitle2;
        h.footerHeight = page_.heights[1][kFooterSlot];
        std::string r(kLegacyRecordSize, '\0');
        encodeLegacyHeader(h, RecordOut(r.data(), r.size()));
        out_.push_back(std::move(r));
        // The three records of text lines are written for report kind 1 only.
        if (layout_.ReportKind == 1) {
            const std::array<std::pair<RecordKind, const std::array<std::string, 3>*>, 3> texts = {
                {{kEstimateTextRecord, &p.eMisM},
                 {kInvoiceTextRecord, &p.eSeiM},
                 {kOtherTextRecord, &p.eTaM}}};
            for (const auto& [kind, lines] : texts) {
                r.assign(kLegacyRecordSize, '\0');
                encodeTextLines(kind, {*lines, {}}, RecordOut(r.data(), r.size()));
                out_.push_back(r);
            }
        }
        // The string may have been moved into out_ just before, so it is given its full length and
        // zero bytes again before it is indexed.
        r.assign(kLegacyRecordSize, '\0');
        r[0] = static_cast<char>(kRunningTotalRecord);
        // The flag sits directly after the kind byte. onRunningTotal() accepts exactly 1 as set,
        // so another non-zero value would read back as off.
        r[1] = p.cRuiKu ? 1 : 0;
        out_.push_back(r);
        // What the header cannot hold, for this editor to read back; other readers skip the kind.
        LegacyExtras e;
        for (std::size_t d = 0; d < 2; ++d) {
            e.footerHeight[d] = page_.ownHeights[d + 1][kFooterSlot];
            e.autoRows[d] = p.LayoutTable[d][kAutoColumn] == "1" ? 1 : 0;
            // This must be the same height that legacyPlace() added to title objects, because
            // restoreExtras() uses it both to tell title objects from header objects and to move
            // them back.
            e.headerHeight[d] = static_cast<std::int16_t>(context_.PageHeaderHeights[d + 1]);
            e.titleHeight[d] = p.CbGHead ? page_.ownHeights[d + 1][kTitleSlot] : 0;
        }
        e.titleBandUsed = p.CbGHead ? 1 : 0;
        e.rightMargin = page_.margins[2];
        e.bottomMargin = page_.margins[3];
        e.dateStyle = static_cast<std::uint8_t>(std::clamp(p.rYMD1, 0, 3));
        e.dateSeparator = page_.dateSeparator;
        encodeLegacyExtras(e, RecordOut(r.data(), r.size()));
        out_.push_back(std::move(r));
    }

    // The format has no detail grid, so each one is taken apart: a print item or a free text for
    // each column that has something to store, and one rule grid for the lines. Texts and rule
    // grids are collected while print items are packed, which makes the order print items, free
    // texts, rule grids.
    void expandDetailGrids() {
        RecordPacker<LegacyPrintItem> items(
            out_, kLegacyRecordSize, kPrintItemSlots,
            [](std::span<const LegacyPrintItem> s, RecordOut r) { encodeLegacyPrintItems(s, r); });
        std::vector<LegacyFreeText> texts;
        std::vector<LegacyRuleGrid> grids;
        for (const DesignItem* item : withPrefix("MPrt")) {
            const auto* g = dynamic_cast<const printables::TZEMeisaiGridEx*>(item->Object.get());
            std::uint8_t band = 0;
            std::uint8_t layoutNo = 0;
            BoxMM at;
            if (g == nullptr || !legacyPlace(context_, *item, band, layoutNo, at)) {
                continue;
            }
            const Box box = GetObjectSize(*g);
            // Repeats the shift of legacyPlace() in tenths, since the column boxes below are
            // computed from tenths and not from the millimetres in the slot.
            const long double top =
                box.top + (item->Band == kTitleBand ? context_.PageHeaderHeights[layoutNo] : 0);
            // Only one row's height is needed, as each column is stored once. At least one row is
            // assumed so that the division cannot be by zero: a box of 300 tenths with 5 rows
            // gives 60.
            const int rows = std::max(g->RowCount(), 1);
            const int rowH = RoundHalfAway(static_cast<long double>(box.height) / rows);
            const int mL = g->ColOffLeft;
            const int mT = g->ColOffTop;
            const int mR = g->ColOffRight;
            const int mB = g->ColOffBottom;
            const int z = zOrder_(item->Name);
            // Running sum of column widths in ten-thousandths of a millimetre. Left edges are
            // rounded from it and not from widths already rounded, so errors do not add up: after
            // three columns of 10.04 mm it is 301200, an edge at 301 tenths, where three rounded
            // widths would give 300.
            long long cum = 0;
            LegacyRuleGrid rules;
            rules.band = band;
            rules.layout = layoutNo;
            rules.box = at;
            rules.brushColour = static_cast<std::int32_t>(g->Brush().color);
            rules.brushStyle = static_cast<std::uint8_t>(g->Brush().style);
            rules.pens = attributes::PensOf(*g);
            rules.colCount = static_cast<std::uint8_t>(std::clamp(g->ColCount(), 1, 20));
            rules.rowCount = static_cast<std::uint8_t>(std::clamp(g->RowCount(), 0, 255));
            rules.z = z;
            for (int c = 0; c < g->ColCount(); ++c) {
                // A column without a font of its own uses the grid's.
                const print::Font font = g->GetColFont(c) != nullptr ? *g->GetColFont(c) : g->Font;
                const long double left = box.left + RoundHalfAway(static_cast<long double>(cum) * 10 / 10000);
                const int width = RoundHalfAway(static_cast<long double>(g->GetColWidth(c)) * 10);
                const int h = ColumnTextTenths(font, context_.ppi, rowH);
                const int itemNo = g->GetColItemNo(c);
                const int valign = g->GetColLayout(c);
                const bool centred = g->GetColAlign(c) == 2;
                // A column is stored as a print item only if the format knows its number. Columns
                // with an item it does not know are written neither here nor as text, but their
                // width still counts towards the next column's place.
                if (itemNo != -1 && itemNo != 293 && itemNo != 294 && itemNo <= kLegacyLastItem) {
                    LegacyPrintItem p;
                    p.band = band;
                    p.layout = layoutNo;
                    // Vertical place within the row: 1 is the middle, 2 the bottom above its
                    // margin, anything else the top margin. With a row of 60 and a text height of
                    // 35, the middle is 12.5, rounded to 13.
                    const int y = valign == 1   ? RoundHalfAway(static_cast<long double>(rowH - h) / 2)
                                  : valign == 2 ? rowH - mB - h
                                                : mT;
                    // A centred column uses its full width, so side margins do not shift its
                    // middle. Otherwise both margins are taken off: a width of 200 with margins of
                    // 5 starts 5 further right and is 190 wide.
                    p.box = {mmOf(centred ? left : left + mL), mmOf(top + y),
                             mmOf(centred ? width : width - mL - mR), mmOf(h)};
                    p.item = static_cast<std::int16_t>(itemNo);
                    p.alignment = g->GetColAlign(c);
                    p.fontName = font.name;
                    p.fontSize = font.size;
                    p.fontStyle = attributes::FontStyleOf(font);
                    p.z = z;
                    p.yen = g->GetColYen(c) ? 1 : 0;
                    p.thousands = g->GetColKanma(c) ? 1 : 0;
                    p.spacing = static_cast<std::int8_t>(g->GetColSpace(c));
                    items.add(std::move(p));
                } else if (itemNo == -1 && !g->GetColText(c).empty()) {
                    LegacyFreeText t;
                    t.band = band;
                    t.layout = layoutNo;
                    // For fixed text the middle also follows the margins: row 60, top margin 4,
                    // bottom margin 2 and text height 35 give 27 / 2 = 13.5, rounded to 14.
                    const int y = valign == 1
                                      ? RoundHalfAway(static_cast<long double>(rowH + mT - mB - h) / 2)
                                  : valign == 2 ? rowH - mB - h
                                                : mT;
                    t.box = {mmOf(centred ? left : left + mL), mmOf(top + y),
                             mmOf(centred ? width : width - mL - mR), mmOf(h)};
                    t.text = g->GetColText(c);
                    t.alignment = g->GetColAlign(c);
                    t.fontName = font.name;
                    t.fontSize = font.size;
                    t.fontStyle = attributes::FontStyleOf(font);
                    // Fixed texts get the index after the grid's own, whereas the print items
                    // share the grid's.
                    t.z = z + 1;
                    texts.push_back(std::move(t));
                }
                cum += RoundHalfAway(static_cast<long double>(g->GetColWidth(c)) * 10000);
                // The sum now stands at this column's right edge, which is a border unless the
                // column is the last. No more borders are kept than the record has room for. They
                // are converted at the screen density, the unit the slots use.
                if (c + 1 < g->ColCount() && rules.borders.size() < kMaxGridBorders) {
                    rules.borders.push_back(
                        printables::MMToPixel(printables::kScreenPixelsPerInch,
                                              static_cast<float>(static_cast<long double>(cum) / 10000)));
                }
            }
            grids.push_back(std::move(rules));
        }
        // Writes out the last, partly filled record of print items before texts are appended, so
        // that it keeps its place ahead of them.
        items.flush();
        for (const LegacyFreeText& t : texts) {
            std::string r(kLegacyRecordSize, '\0');
            encodeLegacyFreeText(t, RecordOut(r.data(), r.size()));
            out_.push_back(std::move(r));
        }
        RecordPacker<LegacyRuleGrid> rules(
            out_, kLegacyRecordSize, kRuleGridSlots,
            [](std::span<const LegacyRuleGrid> s, RecordOut r) { encodeLegacyRuleGrids(s, r); });
        for (LegacyRuleGrid& g : grids) {
            rules.add(std::move(g));
        }
        rules.flush();
    }

    // The slot writers are overloads; pack() needs one of them as a plain function.
    template <class Slot>
    static bool writeSlot(const LegacyWriteContext& c, const DesignItem& item, Slot& slot) {
        return WriteLegacyObjectSlot(c, item, slot);
    }

    // Fills a fresh slot for each object, so nothing carries over from the one before, and hands
    // on only those that put() accepts. Refused objects leave no gap in a record. The final
    // flush() is needed for slots that do not fill a whole record.
    template <class Slot>
    void pack(const Items& items, std::size_t perRecord,
              const std::function<bool(const LegacyWriteContext&, const DesignItem&, Slot&)>& put,
              const std::function<void(std::span<const Slot>, RecordOut)>& encode) {
        RecordPacker<Slot> packer(out_, kLegacyRecordSize, perRecord, encode);
        for (const DesignItem* item : items) {
            Slot s;
            if (put(context_, *item, s)) {
                packer.add(std::move(s));
            }
        }
        packer.flush();
    }

    // The walk calls back into the overrides below, one for each kind of object; each appends its
    // records to out_.
    void objects() { WalkStoredObjects(layout_, nullptr, *this); }

    void shapes(const Items& items) override {
        pack<LegacyShape>(items, kLegacyShapeSlots, writeSlot<LegacyShape>,
                          [](std::span<const LegacyShape> s, RecordOut r) { encodeLegacyShapes(s, r); });
    }

    void pictures(const Items& items) override {
        pack<LegacyPicture>(
            items, kLegacyPictureSlots, writeSlot<LegacyPicture>,
            [](std::span<const LegacyPicture> s, RecordOut r) { encodeLegacyPictures(s, r); });
    }

    void freeTexts(const Items& items) override {
        pack<LegacyFreeText>(
            items, 1, writeSlot<LegacyFreeText>,
            [](std::span<const LegacyFreeText> s, RecordOut r) { encodeLegacyFreeText(s.front(), r); });
    }

    void printItems(const Items& items) override {
        pack<LegacyPrintItem>(
            items, kPrintItemSlots, writeSlot<LegacyPrintItem>,
            [](std::span<const LegacyPrintItem> s, RecordOut r) { encodeLegacyPrintItems(s, r); });
    }

    void ruleGrids(const Items& items) override {
        const auto putRuleGrid = [this](const LegacyWriteContext& c, const DesignItem& item,
                                        LegacyRuleGrid& s) {
            if (!WriteLegacyObjectSlot(c, item, s)) {
                return false;
            }
            // On the detail band the grid must cover the rows of the page, so the page values
            // replace the object's own rows and height: 20 rows of 80 tenths give 1600 tenths,
            // 160.0 mm. s.layout can serve as an index because the slot writer has already limited
            // it to 1 or 2.
            if (item.Band == kDetailBand) {
                const int rows = page_.rows[s.layout];
                s.rowCount = static_cast<std::uint8_t>(std::clamp(rows, 0, 255));
                s.box.height = mmOf(static_cast<long double>(rows) * page_.heights[s.layout][kDetailSlot]);
            }
            return true;
        };
        pack<LegacyRuleGrid>(
            items, kRuleGridSlots, putRuleGrid,
            [](std::span<const LegacyRuleGrid> s, RecordOut r) { encodeLegacyRuleGrids(s, r); });
    }

    const LayoutDocument& layout_;
    PageValues page_;
    // Must stay declared before context_, which is given its address; for the same reason a copied
    // or moved writer would keep pointing at the old one.
    const LayoutDocument::ZOrderIndexes zOrder_;
    LegacyWriteContext context_;
    std::vector<std::string> out_;
};

// Builds the document in the staged members of its base class as VisitRecord() hands over the
// records; passing the result on is left to commit(). Members such as version_ and pendingZ_ carry
// values from one record or call to the next.
class LegacyReader final : StagedLayoutRead, public RecordVisitor {
public:
    LegacyReader(ReadTarget& target, std::string fileName, bool headerOnly)
        : StagedLayoutRead(target, std::move(fileName)), headerOnly_(headerOnly) {}

    // The steps after the loop depend on their order. Extras move objects between bands, so the
    // objects must exist first, and they change the band in the stack keys, so the stack order has
    // to be applied after them.
    void read(const std::vector<std::string>& records) {
        requireHeader(records, &decodeLegacyHeader);
        for (const std::string& bytes : records) {
            const Record r(bytes.data(), bytes.size());
            VisitRecord(r, *this);
        }
        if (extras_) {
            restoreExtras(*extras_);
        }
        // An auto-sized picture keeps the size the file stores.
        loadPictures([this](printables::TZEImageEx& o) { BoundsFromSize(o, SizeFlags::All(), target_.ppi); });
        // Files of version 100 or lower do not get their stored stack numbers applied.
        if (!headerOnly_ && version_ > 100) {
            applyZOrder();
        }
    }

    void onLegacyExtras(Record r) override { extras_ = decodeLegacyExtras(r); }

    void onHeader(Record r) override { header(decodeLegacyHeader(r)); }
    void onTextLines(RecordKind kind, Record r) override { textLinesOf(kind) = decodeTextLines(r).lines; }
    // A record too short to hold the flag reads as off instead of being indexed past its end.
    void onRunningTotal(Record r) override { page_.cRuiKu = r.size() > 1 && r[1] == 1; }
    void onShapes(Record r) override {
        for (const LegacyShape& s : decodeLegacyShapes(r)) {
            if (const auto band = place(s.band, s.layout, s.z)) {
                BuildLegacyShape(staged_, name("SPrt", s.layout), *band, s, target_.ppi);
            }
        }
    }
    void onPictures(Record r) override {
        for (const LegacyPicture& p : decodeLegacyPictures(r)) {
            if (const auto band = place(p.band, p.layout, p.z)) {
                auto& o = BuildLegacyPicture(staged_, name("IPrt", p.layout), *band, p, target_.ppi);
                // The picture object is kept even when its stored name is not acceptable; only the
                // file is reported as missing.
                if (const auto file = LegacyPictureFile(p.name)) {
                    namePicture(o, *file);
                } else {
                    notePictureMissing(p.name);
                }
            }
        }
    }
    void onFreeText(Record r) override {
        const LegacyFreeText t = decodeLegacyFreeText(r);
        if (const auto band = place(t.band, t.layout, t.z)) {
            BuildLegacyText(staged_, name("LPrt", t.layout), *band, t, target_.ppi);
        }
    }
    void onPrintItems(Record r) override {
        for (const LegacyPrintItem& p : decodeLegacyPrintItems(r)) {
            printItem(p);
        }
    }
    void onRuleGrids(Record r) override {
        for (const LegacyRuleGrid& g : decodeLegacyRuleGrids(r)) {
            if (const auto band = place(g.band, g.layout, g.z)) {
                BuildLegacyRuleGrid(staged_, name("GPrt", g.layout), *band, g, target_.ppi);
            }
        }
    }

    void commit() { commitStaged(false); }

private:
    // The page values this editor wrote beside the header, and the detail-title band's objects
    // taken back from the page header they were written on.
    void restoreExtras(const LegacyExtras& e) {
        for (std::size_t d = 0; d < 2; ++d) {
            LayoutRow& row = page_.LayoutTable[d];
            row[kFooterColumn] = MillimetreText(e.footerHeight[d], false);
            row[kAutoColumn] = e.autoRows[d] != 0 ? "1" : "";
            if (e.titleBandUsed != 0) {
                // The header's stored height includes the title band, so the title's height is
                // taken off: 35.7 mm less 102 tenths leaves 25.5 mm. The lower limit of 0 covers
                // files whose two values do not fit together.
                row[kHeaderColumn] = MillimetreText(
                    std::max<long double>(0, tenthsOfMM(headerHeight_[d]) - e.titleHeight[d]), false);
                row[kTitleColumn] = MillimetreText(e.titleHeight[d], false);
            }
        }
        page_.CbGHead = e.titleBandUsed != 0;
        page_.eYohaku3 = MillimetreText(e.rightMargin, true);
        page_.eYohaku4 = MillimetreText(e.bottomMargin, true);
        // A style outside 0 to 3, or a separator of zero, leaves the page's present value as it
        // is.
        if (e.dateStyle <= 3) {
            page_.rYMD1 = e.dateStyle;
        }
        if (e.dateSeparator != 0) {
            page_.EdKugiri = std::string(1, e.dateSeparator);
        }
        if (e.titleBandUsed == 0 || headerOnly_) {
            return;
        }
        // The names are gathered first and moved in a second loop, so that no MoveToBand() call
        // falls within the walk over Components().
        std::vector<std::string> moved;
        for (const auto& item : staged_.Components()) {
            const int d = LayoutDigitOf(item->Name);
            if (item->Band != kHeaderBand || (d != 1 && d != 2)) {
                continue;
            }
            const int split = e.headerHeight[static_cast<std::size_t>(d - 1)];
            Box b = GetObjectSize(*item->Object);
            // The top edge alone decides. With a header of 250 tenths, an object at 280 goes to
            // the title band at 30 and one at exactly 250 goes to 0, while one at 249 stays on the
            // header even if it reaches below it.
            if (b.top >= split) {
                SetObjectSize(*item->Object, b.left, b.top - split, b.width, b.height);
                BoundsFromSize(*item->Object, SizeFlags::All(), target_.ppi);
                moved.push_back(item->Name);
            }
        }
        for (const std::string& name : moved) {
            staged_.MoveToBand(name, kTitleBand);
            // The key recorded when the object was made still names the page header; applyZOrder()
            // runs later and needs the band the object is now on.
            for (ZKey& key : zOrder_) {
                if (key.name == name) {
                    key.band = kTitleBand;
                }
            }
        }
    }

    void header(const LegacyHeader& h) {
        // Version and header heights are kept for later steps: printItem() and read() test the
        // version, and restoreExtras() subtracts the title height from the stored header height.
        version_ = h.version;
        headerHeight_ = h.headerHeight;
        sharedHeaderValues(h);
        page_.ePgWidth = MillimetreText(tenthsOfMM(h.customWidth), true);
        page_.ePgHeigh = MillimetreText(tenthsOfMM(h.customHeight), true);
        page_.eYohaku1 = MillimetreText(tenthsOfMM(h.leftMargin), true);
        page_.eYohaku2 = MillimetreText(tenthsOfMM(h.topMargin), true);
        // The header cannot say whether a title band was used, so it starts as unused; only an
        // extras record can turn it on.
        page_.CbGHead = false;
        for (std::size_t d = 0; d < 2; ++d) {
            LayoutRow& row = page_.LayoutTable[d];
            row[kRowsColumn] = std::to_string(h.rowsPerPage[d]);
            // The one stored detail height goes to both layouts.
            row[kDetailColumn] = MillimetreText(tenthsOfMM(h.detailHeight), false);
            row[kHeaderColumn] = MillimetreText(tenthsOfMM(h.headerHeight[d]), false);
            if (h.version > 200) {
                row[kFooterColumn] = MillimetreText(h.footerHeight, false);
            }
            row[kAutoColumn].clear();
        }
    }

    // Band of the slot; objects of a band 4, which this format never wrote, lie on the page header.
    std::optional<int> place(int band, int layoutNo, int z) {
        if (!validBand(band) || !validDesign(layoutNo)) {
            return std::nullopt;
        }
        // Remembers band and stack number for the name() call that follows, so place() must be
        // called first for each slot. The band returned is the one the object is built on.
        pendingZ_ = {band == kTitleBand ? kHeaderBand : band, z};
        return pendingZ_.first;
    }

    // A new object's name, stacked at the place of the slot last placed.
    std::string name(std::string_view prefix, int layoutNo) {
        std::string made = freeName(prefix, layoutNo);
        zOrder_.push_back({pendingZ_.first, pendingZ_.second, made});
        return made;
    }

    // Print items do not use name(), because their name must carry the item number. The upper
    // limit here is kLastItemNo, not the writer's 169, so higher numbers found in a file are still
    // read.
    void printItem(const LegacyPrintItem& p) {
        const auto band = place(p.band, p.layout, p.z);
        if (!band || p.item < 0 || p.item > kLastItemNo) {
            return;
        }
        // Layout 1 and item 105 give "KPrt1105", the form itemOfName() takes apart. An item can
        // therefore exist once per layout, and a repeated slot is dropped in favour of the first.
        const std::string n = "KPrt" + std::to_string(p.layout) + std::to_string(p.item);
        if (exists(n)) {
            return;
        }
        // Refreshed for each item, so the sample text reflects the header and text records read up
        // to this point.
        sample_.Page = page_;
        sample_.ReportKind = reportKind_;
        LegacyPrintItem read = p;
        // Below version 200 the stored flags are not used; whether an item shows yen or thousands
        // marks follows from its number.
        if (version_ < 200) {
            read.yen = IsYenItem(p.item) ? 1 : 0;
            read.thousands = IsNumericItem(p.item) ? 1 : 0;
        }
        BuildLegacyPrintItem(staged_, n, *band, read, sample_, target_.ppi);
        zOrder_.push_back({*band, p.z, n});
    }

    bool headerOnly_;
    std::int16_t version_ = 0;
    std::array<float, 2> headerHeight_{};
    std::optional<LegacyExtras> extras_;
    LayoutDocument sample_;
    // Band and stack number of the slot last accepted by place(), used up by name().
    std::pair<int, int> pendingZ_{};
};

}  // namespace

// Lists, as lines for the user, what saving in this format would lose; the layout itself is not
// changed. Only objects of layouts 1 and 2 are looked at. Lines about items are collected apart
// and added after those about pictures.
std::vector<std::string> LegacyFormatLosses(const LayoutDocument& layout) {
    std::vector<std::string> losses;
    std::vector<std::string> items;
    const auto item = [&](int itemNo, int band) {
        if (itemNo <= kLegacyLastItem) {
            return;
        }
        std::string line = "印刷項目 " + ItemName(itemNo, layout.ReportKind, band);
        // An item used in both layouts, or in several columns, is reported once as long as its
        // line reads the same.
        if (std::find(items.begin(), items.end(), line) == items.end()) {
            items.push_back(std::move(line));
        }
    };
    for (const auto& component : layout.Components()) {
        const std::string& name = component->Name;
        const int layoutNo = LayoutDigitOf(name);
        if (layoutNo != 1 && layoutNo != 2) {
            continue;
        }
        if (const auto* picture = dynamic_cast<const printables::TZEImageEx*>(component->Object.get())) {
            const std::string file = std::filesystem::path(picture->FileName()).filename().string();
            // The extension is compared in lower case, so "LOGO.BMP" is no loss. Other kinds are,
            // since the reader looks for the stored name with ".bmp"; a picture without a file is
            // passed over.
            if (!file.empty() && os::lowerExtension(file) != ".bmp") {
                losses.push_back("絵 " + file + " の種類（開くときは " + legacyPictureName(file) +
                                 ".bmp を読みます）");
            }
        } else if (name.starts_with("KPrt")) {
            item(itemOfName(name), component->Band);
        } else if (const auto* grid =
                       dynamic_cast<const printables::TZEMeisaiGridEx*>(component->Object.get())) {
            for (int c = 0; c < grid->ColCount(); ++c) {
                // -1 marks a column without an item; its fixed text can be stored as a free text.
                if (grid->GetColItemNo(c) != -1) {
                    item(grid->GetColItemNo(c), component->Band);
                }
            }
        }
    }
    losses.insert(losses.end(), items.begin(), items.end());
    // The header has one detail height, layout 1's, for both layouts.
    try {
        const PageValues page = PageValuesOf(layout);
        if (page.heights[2][kDetailSlot] != page.heights[1][kDetailSlot]) {
            losses.push_back("レイアウト２の明細の高さ " +
                             MillimetreText(page.heights[2][kDetailSlot], false) + "mm（レイアウト１の " +
                             MillimetreText(page.heights[1][kDetailSlot], false) + "mm になります）");
        }
    } catch (const LayoutEditError&) {
        // The writer refuses such values itself, naming the field.
    }
    // Texts are stored without their colour: they come back black.
    bool coloured = false;
    for (const auto& component : layout.Components()) {
        const int layoutNo = LayoutDigitOf(component->Name);
        const auto* text = dynamic_cast<const printables::TZELabelEx*>(component->Object.get());
        if (text == nullptr || (layoutNo != 1 && layoutNo != 2)) {
            continue;
        }
        const print::Color colour = text->Font().color;
        // The window text colour is treated like black, so ordinary text does not raise the
        // warning. One text in another colour is enough for the single line added below.
        if (colour != print::kBlack && colour != print::kWindowText) {
            coloured = true;
        }
    }
    if (coloured) {
        losses.push_back("文字の色（黒で印刷されます）");
    }
    return losses;
}

// Makes the records without touching a file. WriteLegacyLayoutFile() calls this first, so a layout
// that is refused throws before WriteLayoutRecords() is reached.
std::vector<std::string> LegacyLayoutFileRecords(const LayoutDocument& layout, bool headerOnly, int ppi) {
    return LegacyWriter(layout, ppi).records(headerOnly);
}

void WriteLegacyLayoutFile(const LayoutDocument& layout, const std::string& fileName, bool headerOnly,
                           int ppi) {
    WriteLayoutRecords(LegacyLayoutFileRecords(layout, headerOnly, ppi), fileName);
}

// The file is cut into records of the fixed legacy size before the reader exists;
// ReadStagedLayout() then takes the reader and the records through the read.
void ReadLegacyLayoutFile(ReadTarget target, const std::string& fileName, bool headerOnly) {
    const std::vector<std::string> records = readLayoutRecords(fileName, kLegacyRecordSize);
    LegacyReader reader(target, fileName, headerOnly);
    ReadStagedLayout(reader, records, fileName);
}

}  // namespace layouteditor
