/*
 * Checks what the object dialogs hold and applies it to the design objects, with helpers that turn
 * objects into edit texts, pens and fonts. An Apply function finds its object by name, parses the
 * edits, holds the place to page and band, and only then changes anything; a refused edit leaves
 * as an EditFieldError naming its field, with the object untouched. Lengths are typed in
 * millimetres but compared and stored in tenths, beside pixel bounds for the screen. PlaceLimitsOf
 * supplies the room for the checks, for listing objects off the page and for moving them back
 * inside.
 */
#include "layouteditor/objectdialogs.h"

#include <QFont>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "layouteditor/itemcatalogue.h"
#include "layouteditor/layoutpage.h"
#include "layouteditor/objectnames.h"
#include "layouteditor/objectsize.h"
#include "layoutfile/objectattributes.h"
#include "platform/print/fonts.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"
#include "printables/ruledgrid.h"
#include "printables/tzeimageex.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzeprintablesize.h"

namespace layouteditor {

namespace {

constexpr int kPpi = printables::kScreenPixelsPerInch;

// A length of at most what a Size value holds (beyond it the conversion would wrap); a size also
// at least 0.1 mm once it is kept in tenths.
double checkedMillimetres(const std::string& text, EditField field, const char* caption, bool size) {
    const std::optional<double> value = text::parseFloat(text);
    // 3276.7 mm is 32767 tenths, the most a 16-bit Size value holds. A size is judged after
    // rounding: 0.04 becomes 0 tenths and is refused, 0.05 becomes 1 and passes. Negative sizes
    // fail the same test, and text that is no number fails the first.
    const bool inRange = value && std::isfinite(*value) && std::abs(*value) <= 3276.7 &&
                         (!size || printables::RoundHalfAway(static_cast<long double>(*value) * 10) >= 1);
    if (!inRange) {
        throw EditFieldError(field, RangeMessage(caption, size ? "0.1" : "-3276.7", "3276.7"));
    }
    return *value;
}

// The stored codes are 1 for right, 2 for centre and 0 for everything else.
std::uint8_t alignmentCode(printables::TAlignment a) {
    return a == printables::TAlignment::taRightJustify ? 1 : a == printables::TAlignment::taCenter ? 2 : 0;
}

TextUndo textUndoOfLabel(const printables::TextPrintable& label) {
    TextUndo undo;
    undo.FontName = text::fitSjis(label.Font().name, 32);
    undo.FontSize = static_cast<std::int16_t>(label.Font().size);
    undo.FontStyle = attributes::FontStyleOf(label.Font());
    undo.Alignment = alignmentCode(label.Alignment());
    undo.MAuto = label.MAuto();
    undo.Yen = label.Yen();
    undo.Kanma = label.Kanma();
    // The record keeps one signed byte, so a spacing of 200 is remembered as 127. The -100 to 100
    // the print item dialog accepts fits unchanged.
    undo.Space = static_cast<std::int8_t>(std::clamp<int>(label.Space(), INT8_MIN, INT8_MAX));
    undo.FontColor = static_cast<std::uint32_t>(label.Font().color);
    return undo;
}

// With a label fitted to its text, the width and height edits show the fitted size.
void takeFittedSize(const printables::DesignObject& object, GeometryEdits& edits, Millimetres& mm) {
    // Both forms are replaced: the numbers go on to ApplyObjectGeometry, and the texts go back to
    // the caller through the edits.
    mm.Width = printables::PixelToMM(object.Width(), kPpi);
    mm.Height = printables::PixelToMM(object.Height(), kPpi);
    edits.Width = MillimetreText(mm.Width);
    edits.Height = MillimetreText(mm.Height);
}

bool isLineKind(int kind) {
    // Relies on the enum's order: zesVerLine and every kind after it count as lines.
    return kind >= printables::zesVerLine;
}

}  // namespace

std::string MillimetreText(double mm) {
    // Shows one decimal at most and none for a whole number: 12.34 gives 12.3 and 12.0 gives 12.
    return text::formatFloat("0.#", mm);
}

std::string TenthsText(int tenths) {
    return MillimetreText(tenths / 10.0);
}

GeometryEdits GeometryEditsOf(const printables::DesignObject& object) {
    // Read from the stored Size instead of the pixel bounds, so edits confirmed unchanged give the
    // same tenths again. The order here is top before left, while Millimetres starts with left.
    const Box size = GetObjectSize(object);
    return {TenthsText(size.top), TenthsText(size.left), TenthsText(size.width), TenthsText(size.height)};
}

Millimetres CheckGeometryEdits(const GeometryEdits& edits, bool sizeFitted) {
    Millimetres mm;
    mm.Top = checkedMillimetres(edits.Top, EditField::Top, "位置 上", false);
    mm.Left = checkedMillimetres(edits.Left, EditField::Left, "位置 左", false);
    // A fitted object gets its size only after its text is applied, so the two size edits are not
    // parsed and may hold anything. With several bad edits the first in this order is the one
    // reported.
    if (!sizeFitted) {
        mm.Width = checkedMillimetres(edits.Width, EditField::Width, "大きさ 幅", true);
        mm.Height = checkedMillimetres(edits.Height, EditField::Height, "大きさ 高さ", true);
    }
    return mm;
}

std::optional<PlaceLimits> PlaceLimitsOf(const LayoutDocument& layout, const std::string& name) {
    const DesignItem* item = layout.Item(name);
    // No limits means there is nothing to measure against; the callers then accept the place as it
    // is.
    if (item == nullptr) {
        return std::nullopt;
    }
    PageValues page;
    try {
        page = PageValuesOf(layout);
    } catch (const LayoutEditError&) {
        // Page values that do not read are refused by the page dialog; nothing to measure against.
        return std::nullopt;
    }
    PlaceLimits limits;
    const auto [paperWidth, paperLength] = PaperSize(layout);
    limits.Paper = MillimetreText(static_cast<double>(paperWidth)) + " x " +
                   MillimetreText(static_cast<double>(paperLength)) + " mm";
    limits.MarginLeft = page.margins[0];
    limits.MarginRight = page.margins[2];
    // Paper is in millimetres and margins are in tenths: 210 mm with margins of 100 and 100 leave
    // 190 mm.
    limits.Width = static_cast<double>(paperWidth) - (page.margins[0] + page.margins[2]) / 10.0;
    // The layout comes from the digit in the object's name, not from the layout shown, and picks
    // the row of band heights.
    limits.Layout = std::clamp(LayoutDigitOf(name), 1, kLayoutCount);
    // On the detail band these grids run over the rows, so the band's height does not limit them.
    limits.RowsGrid = item->Band == kDetailBand &&
                      (name.starts_with("GPrt") || name.starts_with("MPrt") || name.starts_with("HPrt"));
    // Indexed by band number and giving the slot of that band in the page heights, which is
    // numbered differently. Entry 0 only fills the place, as the index is clamped to 1 to 4.
    static constexpr std::array<std::pair<int, const char*>, 5> kBands = {{{kHeaderSlot, ""},
                                                                           {kHeaderSlot, "ﾍｯﾀﾞｰ"},
                                                                           {kDetailSlot, "明細"},
                                                                           {kFooterSlot, "ﾌｯﾀｰ"},
                                                                           {kTitleSlot, "明細ﾀｲﾄﾙ"}}};
    const auto& [slot, bandName] = kBands[static_cast<std::size_t>(std::clamp(item->Band, 1, 4))];
    limits.BandName = bandName;
    limits.BandHeight =
        page.heights[static_cast<std::size_t>(limits.Layout)][static_cast<std::size_t>(slot)] / 10.0;
    return limits;
}

namespace {

// A place rounds to tenths when it is taken: compare in tenths.
int tenthsOf(double v) {
    return printables::RoundHalfAway(static_cast<long double>(v) * 10);
}

// Where the place lies outside the limits: the field to name, or nullopt when it lies inside.
std::optional<EditField> outside(const PlaceLimits& limits, const Millimetres& mm, bool sizeFitted) {
    const double width = sizeFitted ? 0 : mm.Width;
    const double height = sizeFitted ? 0 : mm.Height;
    // The start must lie strictly inside, while the far edge may touch the limit: in 190 mm a left
    // of 180 with width 10 is inside, and width 10.1 is outside. Testing the start first means the
    // size is named only when the place itself is good.
    if (mm.Left < 0 || tenthsOf(mm.Left) >= tenthsOf(limits.Width)) {
        return EditField::Left;
    }
    if (tenthsOf(mm.Left + width) > tenthsOf(limits.Width)) {
        return EditField::Width;
    }
    // A grid over the detail rows can only fail here by a negative top.
    if (mm.Top < 0 || (!limits.RowsGrid && tenthsOf(mm.Top) >= tenthsOf(limits.BandHeight))) {
        return EditField::Top;
    }
    if (!limits.RowsGrid && tenthsOf(mm.Top + height) > tenthsOf(limits.BandHeight)) {
        return EditField::Height;
    }
    return std::nullopt;
}

Millimetres millimetresOf(const Box& box) {
    return {box.left / 10.0, box.top / 10.0, box.width / 10.0, box.height / 10.0};
}

}  // namespace

namespace {

// The edit a place outside its limits is refused at, with the values it may take there.
struct Refusal {
    EditField Field;
    int Low = 0;  // tenths
    int High = 0;
};

// Along one axis: `start` and `size` (tenths) in a room of `room`; `sizeShown` false when the size
// is the object's own (not an edit); `startChanged`/`sizeChanged` what the user typed anew. The
// edit named is the one the user can put right: the size when it alone is too large or alone was
// changed, else the place.
std::optional<Refusal> refusalAlong(int start, int size, int room, bool sizeShown, bool startChanged,
                                    bool sizeChanged, EditField place, EditField length) {
    // All values are tenths. In a room of 1900, start 1800 with size 100 just fits.
    if (start >= 0 && start < room && start + size <= room) {
        return std::nullopt;
    }
    // Brings a start outside the room to its nearest place inside, so the range offered for the
    // size is worked out from a possible start.
    const int clamped = std::clamp(start, 0, std::max(room - 1, 0));
    // In a room of 1900, start 1850 with a size newly typed as 100 names the size and offers 1 to
    // 50. A size of 2000 is named whatever was changed, since no place could hold it.
    if (sizeShown && (size > room || (sizeChanged && !startChanged && start >= 0 && start < room))) {
        return Refusal{length, 1, std::max(room - clamped, 1)};
    }
    // The place may go as far as the size allows: size 100 in 1900 offers 0 to 1800. A size that
    // is not an edit counts as one tenth, so that at least this much starts inside.
    return Refusal{place, 0, std::max(room - (sizeShown ? size : 1), 0)};
}

}  // namespace

// Throws for the first direction that does not fit, horizontal before vertical, and changes
// nothing. Callers run it before they store undo data, so a refusal leaves the state as it was.
void CheckPlaceOnPage(const LayoutDocument& layout, const std::string& name, const Millimetres& mm,
                      bool sizeFitted) {
    const DesignItem* item = layout.Item(name);
    if (item == nullptr) {
        return;
    }
    const std::optional<PlaceLimits> limits = PlaceLimitsOf(layout, name);
    if (!limits) {
        return;
    }
    // Every place is held to the page and the band, the one the object already has too: an object
    // a layout file left outside is put right in the same dialog before its other settings apply.
    const Box now = GetObjectSize(*item->Object);
    // Compared in tenths with the stored Size, so an edit left alone counts as unchanged and the
    // message can name the one the user typed.
    const int left = tenthsOf(mm.Left);
    const int top = tenthsOf(mm.Top);
    // A fitted size is not known yet and counts as 0, so only the place is tested.
    const int width = sizeFitted ? 0 : tenthsOf(mm.Width);
    const int height = sizeFitted ? 0 : tenthsOf(mm.Height);
    const std::string paper = "用紙 " + limits->Paper;
    if (const std::optional<Refusal> r =
            refusalAlong(left, width, tenthsOf(limits->Width), !sizeFitted, left != now.left,
                         width != now.width, EditField::Left, EditField::Width)) {
        throw EditFieldError(r->Field, RangeMessage(r->Field == EditField::Left ? "位置 左" : "大きさ 幅",
                                                    TenthsText(r->Low), TenthsText(r->High)) +
                                           "\r\n（" + paper + "、余白 左 " + TenthsText(limits->MarginLeft) +
                                           " mm 右 " + TenthsText(limits->MarginRight) + " mm の内側は 幅 " +
                                           MillimetreText(limits->Width) + " mm）");
    }
    // A grid running over the detail rows is held to the band's top only.
    const int room = limits->RowsGrid ? 32767 : tenthsOf(limits->BandHeight);
    // For a grid over the rows the size goes in as 0 and hidden, so the height edit is never the
    // one named and a top from 0 to 3276.6 mm passes.
    if (const std::optional<Refusal> r =
            refusalAlong(top, limits->RowsGrid ? 0 : height, room, !sizeFitted && !limits->RowsGrid,
                         top != now.top, height != now.height, EditField::Top, EditField::Height)) {
        throw EditFieldError(r->Field, RangeMessage(r->Field == EditField::Top ? "位置 上" : "大きさ 高さ",
                                                    TenthsText(r->Low), TenthsText(r->High)) +
                                           "\r\n（" + limits->BandName + " の高さ " +
                                           MillimetreText(limits->BandHeight) + " mm、レイアウト" +
                                           std::to_string(limits->Layout) + "、" + paper + "）");
    }
}

std::optional<PlaceLimits> PageChangeLimitsOf(const LayoutDocument& layout, const std::string& name) {
    // Limits exist only when the item was found, which is why they are tested before the item is
    // used below.
    std::optional<PlaceLimits> limits = PlaceLimitsOf(layout, name);
    const DesignItem* item = layout.Item(name);
    // The grids of the detail and detail-title bands take their band's height when it changes;
    // a grid on the header or footer keeps its own.
    if (limits && (item->Band == kDetailBand || item->Band == kTitleBand) &&
        (name.starts_with("GPrt") || name.starts_with("MPrt") || name.starts_with("HPrt"))) {
        limits->RowsGrid = true;
    }
    return limits;
}

std::vector<std::string> ObjectsOffThePage(const LayoutDocument& layout) {
    std::vector<std::string> names;
    for (const auto& item : layout.Components()) {
        const std::optional<PlaceLimits> limits = PageChangeLimitsOf(layout, item->Name);
        // Measured by the stored Size with its real width and height. An object without limits is
        // not listed, so unreadable page values give an empty list.
        if (limits && outside(*limits, millimetresOf(GetObjectSize(*item->Object)), false)) {
            names.push_back(item->Name);
        }
    }
    return names;
}

Box PlaceOnPage(const PlaceLimits& limits, Box box) {
    const int width = std::max(1, tenthsOf(limits.Width));
    // Width before left: once the width fits, the room left over is never negative and bounds the
    // left edge. In 1900 tenths, left 1850 with width 100 moves to 1800, and width 2000 shrinks to
    // 1900 at left 0.
    const int w = std::clamp<int>(box.width, 1, width);
    box.width = static_cast<std::int16_t>(w);
    box.left = static_cast<std::int16_t>(std::clamp<int>(box.left, 0, width - w));
    box.top = static_cast<std::int16_t>(std::max<int>(box.top, 0));
    // A grid over the rows keeps its height and is only lifted to top 0. Other objects are cut to
    // the band first and then moved up until their bottom edge is inside.
    if (!limits.RowsGrid) {
        const int height = std::max(1, tenthsOf(limits.BandHeight));
        const int h = std::clamp<int>(box.height, 1, height);
        box.height = static_cast<std::int16_t>(h);
        box.top = static_cast<std::int16_t>(std::min<int>(box.top, height - h));
    }
    return box;
}

void BringOntoThePage(LayoutDocument& layout, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        printables::DesignObject* object = layout.Find(name);
        // Uses the same limits as ObjectsOffThePage, so an object listed there is measured by the
        // same rule when it is moved.
        const std::optional<PlaceLimits> limits = PageChangeLimitsOf(layout, name);
        if (object == nullptr || !limits) {
            continue;
        }
        const Box now = GetObjectSize(*object);
        const Box inside = PlaceOnPage(*limits, now);
        // An object already inside keeps its pixel bounds, which a conversion back from tenths
        // could shift.
        if (inside == now) {
            continue;
        }
        object->SetBounds(printables::TenthsToPixel(inside.left), printables::TenthsToPixel(inside.top),
                          printables::TenthsToPixel(inside.width), printables::TenthsToPixel(inside.height));
        // Stores the exact tenths after the bounds; read back from pixels they would be coarser,
        // one pixel being about 2.6 tenths at 96 per inch. Undo records and the modified flag are
        // left to the caller.
        SetObjectSize(*object, inside.left, inside.top, inside.width, inside.height);
    }
}

std::string RangeMessage(std::string_view caption, std::string_view low, std::string_view high) {
    return "\r\n" + std::string(caption) + " に " + std::string(low) + " から " + std::string(high) +
           " の数値を入力してください。";
}

void StoreUndoGeometry(EditorState& state, std::size_t index, const printables::DesignObject& object) {
    // Only grows the list, so records already stored for other objects stay.
    if (state.UndoRecords.size() <= index) {
        state.UndoRecords.resize(index + 1);
    }
    const Box size = GetObjectSize(object);
    // The record holds millimetres, left before top: 125 tenths become 12.5.
    state.UndoRecords[index].Geometry = {size.left / 10.0f, size.top / 10.0f, size.width / 10.0f,
                                         size.height / 10.0f};
}

void ApplyObjectGeometry(EditorState& state, printables::DesignObject& object, const Millimetres& mm) {
    // Leaves exactly one record and keeps the first, so undo data stored at index 0 before this
    // call survives it.
    state.UndoRecords.resize(1);
    object.SetBounds(printables::MMToPixel(kPpi, static_cast<float>(mm.Left)),
                     printables::MMToPixel(kPpi, static_cast<float>(mm.Top)),
                     printables::MMToPixel(kPpi, static_cast<float>(mm.Width)),
                     printables::MMToPixel(kPpi, static_cast<float>(mm.Height)));
    const auto tenths = [](double v) { return printables::RoundHalfAway(static_cast<long double>(v) * 10); };
    // The Size comes from the typed millimetres and not from the rounded pixels, so the dialog
    // shows the same numbers when it opens again.
    SetObjectSize(object, tenths(mm.Left), tenths(mm.Top), tenths(mm.Width), tenths(mm.Height));
    state.LayoutModified = true;
}

std::vector<std::string> SameKindNumbers(const LayoutDocument& layout, int currentLayout,
                                         std::string_view name) {
    std::vector<std::string> numbers;
    // A usable name has four letters of prefix and a layout digit.
    if (name.size() < 5) {
        return numbers;
    }
    const std::string_view prefix = name.substr(0, 4);
    for (const auto& item : layout.Components()) {
        const std::string& n = item->Name;
        if (n.size() >= 5 && std::string_view(n).substr(0, 4) == prefix &&
            LayoutDigitOf(n) == currentLayout) {
            // Cuts off prefix and layout digit: LPrt212 on layout 2 gives "12". The object asked
            // about is listed too, and a name of just five characters gives an empty entry.
            numbers.push_back(n.substr(5));
        }
    }
    return numbers;
}

print::Font FontFromQFont(const QFont& chosen, const print::Font& previous) {
    print::Font font = previous;
    const std::string family = chosen.family().toStdString();
    if (family != print::fontFamily(previous.name) && family != previous.name) {
        font.name = family;
    }
    // Qt answers -1 for a font sized in pixels; the previous size then stays. The colour is not
    // part of a QFont and stays as well.
    if (chosen.pointSize() > 0) {
        font.size = chosen.pointSize();
    }
    font.bold = chosen.bold();
    font.italic = chosen.italic();
    font.underline = chosen.underline();
    font.strikeOut = chosen.strikeOut();
    return font;
}

QFont QFontOf(const print::Font& font) {
    QFont q(QString::fromStdString(print::fontFamily(font.name)));
    // Qt takes only point sizes above 0, so a size of 0 or less is shown as 1.
    q.setPointSize(std::max(1, font.size));
    q.setBold(font.bold);
    q.setItalic(font.italic);
    q.setUnderline(font.underline);
    q.setStrikeOut(font.strikeOut);
    return q;
}

void ApplyTextLabel(LayoutDocument& layout, EditorState& state, const std::string& name,
                    TextLabelEdits& edits) {
    auto* label = layout.Find<printables::TZELabelEx>(name);
    if (label == nullptr) {
        return;
    }
    // The fitted size replaces what the two edits hold.
    Millimetres mm = CheckGeometryEdits(edits.Geometry, edits.Auto);
    CheckPlaceOnPage(layout, name, mm, edits.Auto);
    // Tested with the other edits before the first change, as the layout's text encoding cannot
    // hold every character.
    if (const auto bad = text::firstUnencodable(edits.Text)) {
        throw EditFieldError(EditField::Text, "\r\n文字 の「" + *bad + "」は使えない文字です。");
    }
    // Geometry, attributes and caption are remembered before the setters below overwrite them.
    StoreUndoGeometry(state, 0, *label);
    state.UndoRecords[0].Attributes = textUndoOfLabel(*label);
    state.UndoText = label->Caption();

    label->SetFont(edits.Font);
    label->SetCaption(edits.Text);
    label->SetMAuto(edits.Auto);
    // Font, caption and the fitting flag are set by now, so the label's width and height are those
    // of the new text. They replace the unparsed size in `mm` before it is applied.
    if (edits.Auto) {
        takeFittedSize(*label, edits.Geometry, mm);
    }
    ApplyObjectGeometry(state, *label, mm);
    state.UndoKind = kUndoText;
}

bool ShapeStyleEnabled(int widthItem) {
    // The item number is the pen width itself here, so styles apply to widths 0 and 1 only.
    return widthItem <= 1;
}

bool ShapeFillEnabled(int kind) {
    return !isLineKind(kind);
}

void ApplyShape(LayoutDocument& layout, EditorState& state, const std::string& name,
                const ShapeEdits& edits) {
    auto* shape = layout.Find<printables::TZEShapeEx>(name);
    if (shape == nullptr) {
        return;
    }
    const Millimetres mm = CheckGeometryEdits(edits.Geometry);
    CheckPlaceOnPage(layout, name, mm);
    StoreUndoGeometry(state, 0, *shape);
    // Filled from the shape before its pen, kind and brush change. It is attached after
    // ApplyObjectGeometry, which keeps record 0.
    ShapeUndo undo;
    undo.PenWidth = static_cast<std::uint8_t>(std::clamp(shape->Pen().width, 0, 255));
    undo.PenStyle = static_cast<std::uint8_t>(shape->Pen().style);
    undo.Shape = static_cast<std::uint8_t>(shape->Shape());
    undo.BrushStyle = static_cast<std::uint8_t>(shape->Brush().style);
    undo.BrushColor = shape->Brush().color;
    ApplyObjectGeometry(state, *shape, mm);
    state.UndoRecords[0].Attributes = undo;

    // Clamped before use, so a list without a selection (-1) gives width 0.
    const int width = std::clamp(edits.WidthItem, 0, 3);
    print::Pen pen = shape->Pen();
    pen.width = width;
    // A pen wider than 1 is drawn solid whatever style the edit still holds.
    pen.style = ShapeStyleEnabled(width)
                    ? attributes::PenFrom(static_cast<std::uint8_t>(std::clamp(edits.StyleItem, 0, 4)))
                    : print::PenStyle::Solid;
    const int kind = std::clamp(edits.Kind, 0, 5);
    shape->SetShape(static_cast<printables::TZEShapeType>(kind));
    shape->SetPen(pen);
    // A line has no inside to fill. The brush keeps the colour it had, not the one in the edits,
    // so the colour survives while the filling is off.
    if (!edits.Filled || isLineKind(kind)) {
        shape->SetBrush({shape->Brush().color, print::BrushStyle::Clear});
    } else {
        shape->SetBrush({edits.BrushColour, print::BrushStyle::Solid});
    }
    state.UndoKind = kUndoShape;
}

void ApplyPicture(LayoutDocument& layout, EditorState& state, const std::string& name,
                  const PictureEdits& edits) {
    auto* picture = layout.Find<printables::TZEImageEx>(name);
    if (picture == nullptr) {
        return;
    }
    const Millimetres mm = CheckGeometryEdits(edits.Geometry);
    CheckPlaceOnPage(layout, name, mm);
    // With AutoSize the typed size will be replaced, so the size the loaded picture will take has
    // to fit at the same place too.
    if (edits.AutoSize && picture->HasPicture()) {
        // The picture's own size is held to the page as a typed size is.
        const auto millimetres = [](int pixels) {
            // An inch is 254 tenths: at 96 pixels per inch, 96 pixels give 254 tenths, or 25.4 mm.
            // Rounding to whole tenths matches the way typed sizes are kept.
            return printables::RoundHalfAway(static_cast<long double>(pixels) * 254 / kPpi) / 10.0;
        };
        CheckPlaceOnPage(layout, name,
                         {mm.Left, mm.Top, millimetres(picture->PictureSize().width()),
                          millimetres(picture->PictureSize().height())});
    }
    StoreUndoGeometry(state, 0, *picture);
    // Both flags and the file name are remembered before they are replaced below.
    state.UndoRecords[0].Attributes = PictureUndo{picture->AutoSize(), picture->Stretch()};
    state.UndoText = picture->FileName();
    ApplyObjectGeometry(state, *picture, mm);
    // Set after the typed bounds, so that the picture's own size wins over the typed one.
    picture->SetAutoSize(edits.AutoSize);
    picture->SetStretch(edits.Stretch);
    // An empty name means no other file was chosen, and the present name stays.
    if (!edits.PendingFile.empty()) {
        picture->SetFileName(edits.PendingFile);
    }
    if (edits.AutoSize) {
        // The picture took its own size: the stored size follows what is shown.
        SizeFromBounds(*picture, {false, false, true, true});
    }
    state.UndoKind = kUndoPicture;
}

RuleGridEnabling RuleGridEditsEnabled(std::string_view name, int band) {
    const std::string_view prefix = name.substr(0, std::min<std::size_t>(4, name.size()));
    if (prefix == "MPrt") {
        // A detail grid off the header band can have at most the second group of edits, and that
        // on the footer only.
        const bool header = band == kHeaderBand;
        return {header, header || band == kFooterBand, header};
    }
    if (prefix == "HPrt") {
        const bool header = band == kHeaderBand;
        return {header, header, header};
    }
    // Any other grid is free everywhere but on the detail band, where its creator fixes top,
    // height and rows.
    const bool free = band != kDetailBand;
    return {free, free, free};
}

GridPens GridPensOf(const printables::DesignObject& object) {
    // An object that is no ruled grid answers with six default pens.
    GridPens pens{};
    if (const auto* grid = dynamic_cast<const printables::RuledGrid*>(&object)) {
        pens[kLineTop] = grid->TopPen();
        pens[kLineLeft] = grid->LeftPen();
        pens[kLineRight] = grid->RightPen();
        pens[kLineBottom] = grid->BottomPen();
        pens[kLineHor] = grid->HorPen();
        pens[kLineVer] = grid->VerPen();
    }
    return pens;
}

print::Pen GridLinePen(int widthItem, int styleItem, print::Color colour) {
    print::Pen pen;
    pen.color = colour;
    // Item 0 is "no line": the pen keeps its colour and is not drawn, and the style item is not
    // looked at.
    if (widthItem <= 0) {
        pen.style = print::PenStyle::Clear;
        return pen;
    }
    // Items 1 to 4 stand for widths 0 to 3, one more than the width because item 0 is taken;
    // higher items count as 4.
    pen.width = std::min(widthItem, 4) - 1;
    pen.style = GridStyleEnabled(widthItem)
                    ? attributes::PenFrom(static_cast<std::uint8_t>(std::clamp(styleItem, 0, 4)))
                    : print::PenStyle::Solid;
    return pen;
}

int GridWidthItem(const print::Pen& pen) {
    if (pen.style == print::PenStyle::Clear) {
        return 0;
    }
    // The way back from GridLinePen: width 2 gives item 3, and a width above 3 shows as item 4.
    return std::clamp(pen.width, 0, 3) + 1;
}

bool GridStyleEnabled(int widthItem) {
    // Items 1 and 2 are widths 0 and 1, the same widths that may have a style in a shape.
    return widthItem <= 2;
}

void ApplyRuleGrid(LayoutDocument& layout, EditorState& state, const std::string& name,
                   const RuleGridEdits& edits) {
    auto* grid = layout.Find<printables::TZELineGridEx>(name);
    if (grid == nullptr) {
        return;
    }
    const Millimetres mm = CheckGeometryEdits(edits.Geometry);
    CheckPlaceOnPage(layout, name, mm);
    // Everything that can be refused has been checked by now; the counts below are clamped instead
    // of refused.
    ApplyObjectGeometry(state, *grid, mm);
    grid->SetTopPen(edits.Pens[kLineTop]);
    grid->SetLeftPen(edits.Pens[kLineLeft]);
    grid->SetRightPen(edits.Pens[kLineRight]);
    grid->SetBottomPen(edits.Pens[kLineBottom]);
    grid->SetHorPen(edits.Pens[kLineHor]);
    grid->SetVerPen(edits.Pens[kLineVer]);
    grid->SetColCount(std::clamp(edits.ColCount, 1, kMaxGridCount));
    grid->SetRowCount(std::clamp(edits.RowCount, 1, kMaxGridCount));
    // The chosen colour is stored even when the grid is not filled, unlike in ApplyShape.
    grid->SetBrush({edits.BrushColour, edits.Filled ? print::BrushStyle::Solid : print::BrushStyle::Clear});
}

PrintItemEnabling PrintItemOptions(int itemNo) {
    PrintItemEnabling e;
    e.Yen = e.Kanma = IsNumericItem(itemNo);
    // Item 144 swaps fitting for wrapping: a label that grows with its text would leave nothing to
    // wrap.
    e.Wrap = itemNo == 144;
    e.Auto = itemNo != 144;
    e.Expense = HasExpenseCategory(itemNo);
    return e;
}

std::string PrintItemLabelName(int layoutNo, int itemNo) {
    // Has to build the same name as CreatePrintItemLabel, since the settings find their label by
    // it: layout 2 and item 144 give KPrt2144.
    return "KPrt" + std::to_string(layoutNo) + std::to_string(itemNo);
}

bool ApplyPrintItemSettings(LayoutDocument& layout, EditorState& state, int itemNo, PrintItemEdits& edits) {
    const std::string name = PrintItemLabelName(state.CurrentLayout, itemNo);
    auto* label = layout.Find<printables::TZELabelEx>(name);
    // False tells the caller that the item is not placed on this layout; the edits have not been
    // looked at then.
    if (label == nullptr) {
        return false;
    }
    const PrintItemEnabling options = PrintItemOptions(itemNo);
    // Fitting needs both the tick and an item that allows it. For item 144 a ticked box does not
    // count, so its width and height are checked as typed.
    const bool fit = edits.Auto && options.Auto;
    Millimetres mm = CheckGeometryEdits(edits.Geometry, fit);
    CheckPlaceOnPage(layout, name, mm, fit);
    const std::optional<int> space = text::parseInt(edits.Space);
    if (!space || *space < -100 || *space > 100) {
        throw EditFieldError(EditField::Space, RangeMessage("幅（±）", "-100", "100"));
    }
    // A blank code, or an item without an expense category, stays at 0. Text that is no number
    // empties the optional, which keeps it apart from a typed 0.
    std::optional<int> hsyCD = 0;
    if (options.Expense && !text::trimBlanks(edits.HsyCD).empty()) {
        hsyCD = text::parseInt(edits.HsyCD);
        if (!hsyCD || *hsyCD < 0 || *hsyCD > INT16_MAX) {
            throw EditFieldError(EditField::HsyCD, RangeMessage("経費（品種ｺｰﾄﾞ）", "0", "32767"));
        }
    }

    state.Selection = {name};
    // Starts from one fresh record, so nothing of an earlier edit mixes with this label's.
    // Selection and undo change only here, after the last check that can throw.
    state.UndoRecords.assign(1, UndoRecord{});
    StoreUndoGeometry(state, 0, *label);
    state.UndoRecords[0].Attributes = textUndoOfLabel(*label);

    label->SetAlignment(
        attributes::AlignmentFrom(static_cast<std::uint8_t>(std::clamp(edits.Alignment, 0, 2))));
    label->SetFont(edits.Font);
    label->SetKanma(edits.Kanma);
    label->SetYen(edits.Yen);
    label->SetSpace(static_cast<std::int16_t>(*space));
    label->SetMAuto(edits.Auto);
    label->WordWrap = edits.Wrap;
    // An item without an expense category keeps the code its label already has.
    if (options.Expense) {
        label->HsyCD = static_cast<std::int16_t>(*hsyCD);
    }
    if (fit) {
        // The separators and the yen mark change the text it fits to.
        label->FitToText();
        takeFittedSize(*label, edits.Geometry, mm);
    }
    ApplyObjectGeometry(state, *label, mm);
    state.UndoKind = kUndoPrintItem;
    return true;
}

}  // namespace layouteditor
