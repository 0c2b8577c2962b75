/*
 * Holds the geometry and the editing steps behind the mouse and arrow keys on the design surface,
 * without touching a widget. During a drag, DragSelection, DragHandle or DragBandMarker computes a
 * limited rectangle; CommitDesignChange then applies the move or resize from SavedRect to
 * FocusRect in the editor state, and DropBandMarker applies a new band height. Objects have pixel
 * bounds and a Size in tenths of a millimetre: a change sets the bounds, records undo and then
 * reads back into Size just what changed. Partners of linked grids are brought into line last.
 */
#include "layouteditor/designsurface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "layouteditor/linkedgrids.h"
#include "layouteditor/objectdialogs.h"
#include "layouteditor/objectnames.h"
#include "layouteditor/objectsize.h"
#include "layouteditor/selectionfont.h"
#include "printables/textprintable.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzemeisaigridex.h"

namespace layouteditor {

namespace {

bool surfacePrefix(std::string_view name, std::string_view prefix) {
    return name.substr(0, prefix.size()) == prefix;
}

// 0 stands both for a grid that is not linked and for an object of a kind that has no link.
int surfaceLinkNo(const printables::DesignObject& object) {
    if (const auto* m = dynamic_cast<const printables::TZEMeisaiGridEx*>(&object)) {
        return m->LinkNo;
    }
    if (const auto* h = dynamic_cast<const printables::TZEHiroiGrid*>(&object)) {
        return h->LinkNo;
    }
    return 0;
}

bool rowLineBands(int reportKind) {
    return reportKind == 1 || reportKind == 5;
}

// "####0.#": at most one decimal, none when it is 0.
std::string surfaceMM(int pixels, int ppi) {
    const double mm = printables::PixelToMM(pixels, ppi);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", mm);
    std::string s = text;
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".0") == 0) {
        s.resize(s.size() - 2);
    }
    // A small negative value such as -0.04 prints as "-0.0", which the step above leaves as "-0";
    // the sign is dropped here.
    if (s == "-0") {
        s = "0";
    }
    return s;
}

// A band height in the page table: millimetres with one decimal.
std::string heightText(int pixels, int ppi) {
    char text[32];
    // Negative pixels count as 0. Unlike surfaceMM this keeps the decimal, so 12 mm is stored as
    // "12.0".
    std::snprintf(text, sizeof text, "%.1f",
                  static_cast<double>(printables::PixelToMM(std::max(pixels, 0), ppi)));
    return text;
}

int snapEdge(int pixels, int snapSize, int ppi) {
    // Works in tenths of a millimetre with snapSize in millimetres and goes to the nearer grid
    // line, the midpoint away from zero. With a grid of 5 mm, 13.0 mm is 130 tenths: 130 / 50
    // gives 100, the rest 30 holds one half of 25 and adds 50, so it lands on 15 mm. At 12.0 mm
    // the rest 20 holds none and it lands on 10 mm. snapSize must be at least 1, or the division
    // is by zero.
    const int g = snapSize * 10;
    const int half = g / 2;
    const int t = static_cast<int>(std::trunc(printables::PixelToMM(pixels, ppi) * 10.0f));
    const int snapped = (t / g) * g + (half > 0 ? ((t % g) / half) * g : 0);
    return printables::MMToPixel(ppi, static_cast<float>(snapped) / 10.0f);
}

}  // namespace

// Handles are numbered row by row: 0 to 2 along the top, 3 and 4 at the left and right middle, 5
// to 7 along the bottom. For bounds at 10, 20 sized 100 by 40, handle 1 starts at 58, 18 and
// handle 7 at 107, 57. Another number gives an empty rectangle, which contains no point.
SurfaceRect HandleRect(const SurfaceRect& b, int handle) {
    const int l = b.Left;
    const int t = b.Top;
    const int w = b.Width;
    const int h = b.Height;
    switch (handle) {
        case 0:
            return {l - 2, t - 2, kHandleSize, kHandleSize};
        case 1:
            return {l + w / 2 - 2, t - 2, kHandleSize, kHandleSize};
        case 2:
            return {l + w - 3, t - 2, kHandleSize, kHandleSize};
        case 3:
            return {l - 2, t + h / 2 - 2, kHandleSize, kHandleSize};
        case 4:
            return {l + w - 3, t + h / 2 - 2, kHandleSize, kHandleSize};
        case 5:
            return {l - 2, t + h - 3, kHandleSize, kHandleSize};
        case 6:
            return {l + w / 2 - 2, t + h - 3, kHandleSize, kHandleSize};
        case 7:
            return {l + w - 3, t + h - 3, kHandleSize, kHandleSize};
        default:
            return {};
    }
}

bool HandleDrawn(int resizeMode, int handle) {
    // Mode 0 offers all eight handles, mode 1 the two sides, mode 2 the top and the sides, and
    // mode 3 the sides and the bottom.
    switch (resizeMode) {
        case 0:
            return handle >= 0 && handle <= 7;
        case 1:
            return handle == 3 || handle == 4;
        case 2:
            return handle >= 0 && handle <= 4;
        case 3:
            return handle >= 3 && handle <= 7;
        default:
            return false;
    }
}

bool Contains(const SurfaceRect& r, SurfacePoint p) {
    // The right and bottom edges are outside: a rectangle at 10 with width 5 holds 10 to 14, so a
    // point on the seam of two adjoining rectangles belongs to one of them.
    return p.X >= r.Left && p.X < r.Left + r.Width && p.Y >= r.Top && p.Y < r.Top + r.Height;
}

bool Intersects(const SurfaceRect& a, const SurfaceRect& b) {
    // Rectangles that merely touch do not intersect. One of zero size strictly inside the other
    // does, so a press without a drag still meets the object around it.
    return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height &&
           b.Top < a.Top + a.Height;
}

SurfaceRect UnionRect(const SurfaceRect& a, const SurfaceRect& b) {
    // An empty rectangle adds nothing. A union built up from a default rectangle would otherwise
    // stretch to the origin.
    if (a.Empty()) {
        return b;
    }
    if (b.Empty()) {
        return a;
    }
    const int left = std::min(a.Left, b.Left);
    const int top = std::min(a.Top, b.Top);
    const int right = std::max(a.Left + a.Width, b.Left + b.Width);
    const int bottom = std::max(a.Top + a.Height, b.Top + b.Height);
    return {left, top, right - left, bottom - top};
}

int HandleAt(const SurfaceRect& bounds, int resizeMode, SurfacePoint point) {
    // On a small object the handles overlap; the lowest number that is active wins, so the top
    // left corner comes before the others.
    for (int handle = 0; handle < 8; ++handle) {
        if (HandleActive(resizeMode, handle) && Contains(HandleRect(bounds, handle), point)) {
            return handle;
        }
    }
    return -1;
}

int ResizeModeOf(std::string_view name, int band, int linkNo) {
    if (surfacePrefix(name, "GPrt")) {
        // On the detail band a rule grid gets the side handles alone, since FitGridsToBand sets
        // its height from the band.
        return band == kDetailBand ? 1 : 0;
    }
    if (surfacePrefix(name, "MPrt")) {
        if (band == kHeaderBand) {
            // A linked grid on the header band keeps its bottom edge: mode 2 has no bottom
            // handles, and DragSelection holds an object of this mode to the bottom of the band.
            // On the footer band mode 3 does the same with the top edge.
            return linkNo != 0 ? 2 : 0;
        }
        if (band == kDetailBand || band == kTitleBand) {
            return 1;
        }
        return band == kFooterBand ? 3 : 0;
    }
    if (surfacePrefix(name, "HPrt")) {
        if (band == kHeaderBand) {
            return linkNo != 0 ? 2 : 0;
        }
        return 1;
    }
    return 0;
}

int RubberBandResizeMode(std::string_view name, int band, int linkNo, int current) {
    // The answer for one object is passed in as current for the next, so in a selection the last
    // object that sets a mode decides; an object of another kind leaves the mode as it is.
    if (band == kDetailBand) {
        return surfacePrefix(name, "LPrt") || surfacePrefix(name, "MPrt") ? 1 : current;
    }
    return surfacePrefix(name, "MPrt") && linkNo != 0 ? 2 : current;
}

HandleCursorKind HandleCursor(std::size_t selected, const SurfaceRect& bounds, int resizeMode,
                              SurfacePoint point) {
    if (selected != 1) {
        return HandleCursorKind::Default;
    }
    for (int handle = 0; handle < 8; ++handle) {
        if (!Contains(HandleRect(bounds, handle), point)) {
            continue;
        }
        // The first handle under the point decides, even when it is not offered: the cursor is
        // then left unchanged and no later, overlapping handle is tried. The side handles 3 and 4
        // are offered in every mode.
        const bool offered = handle <= 2   ? resizeMode != 1 && HandleActive(resizeMode, handle)
                             : handle >= 5 ? resizeMode == 0 || resizeMode == 3
                                           : true;
        if (!offered) {
            return HandleCursorKind::Unchanged;
        }
        switch (handle) {
            case 0:
            case 7:
                return HandleCursorKind::SizeNWSE;
            case 1:
            case 6:
                return HandleCursorKind::SizeNS;
            case 2:
            case 5:
                return HandleCursorKind::SizeNESW;
            default:
                return HandleCursorKind::SizeWE;
        }
    }
    return HandleCursorKind::Default;
}

DragBand DragBandOf(int band, const PageBands& bands, int bandWidth, int reportKind) {
    DragBand d;
    d.Width = bandWidth;
    d.Height = bands.Height[static_cast<std::size_t>(band)];
    // TopLimit is the lowest top a dragged object may have, leaving kKeepInside pixels in the
    // band. With the row line shown it is measured from the first row instead, as the band then
    // spans all rows of the page while its objects belong to one.
    d.TopLimit = d.Height - kKeepInside;
    if (band == kDetailBand && rowLineBands(reportKind) && bands.RowLineShown) {
        d.TopLimit = bands.RowLineTop - kKeepInside;
    }
    return d;
}

SurfaceRect DragSelection(const SurfaceRect& saved, int dx, int dy, const DragBand& band, int resizeMode) {
    SurfaceRect r = saved;
    r.Left += dx;
    r.Top += dy;
    // The right edge is checked last and so wins: a selection 300 wide in a band of 200 ends at
    // Left -100, its right edge on the band's.
    if (r.Left < 0) {
        r.Left = 0;
    }
    if (r.Left + r.Width > band.Width) {
        r.Left = band.Width - r.Width;
    }
    switch (resizeMode) {
        case 0:
            // In mode 0 the object may stick out of the band at the top or bottom as long as
            // kKeepInside pixels stay in it. Sideways it is held inside completely.
            if (r.Top + r.Height < kKeepInside) {
                r.Top = kKeepInside - r.Height;
            }
            if (r.Top > band.TopLimit) {
                r.Top = band.TopLimit;
            }
            break;
        case 3:
            r.Top = 0;
            break;
        default:
            // In modes 1 and 2 the object does not move up or down: its bottom is put on the
            // band's bottom. Mode 3 above holds it to the band's top.
            r.Top = band.Height - r.Height;
            break;
    }
    return r;
}

SurfaceRect SnapRectToGrid(const SurfaceRect& rect, int snapSize, int ppi) {
    // A size below 1 turns snapping off and keeps snapEdge from dividing by zero. Just the place
    // snaps; width and height stay.
    if (snapSize < 1) {
        return rect;
    }
    SurfaceRect r = rect;
    r.Left = snapEdge(rect.Left, snapSize, ppi);
    r.Top = snapEdge(rect.Top, snapSize, ppi);
    return r;
}

SurfaceRect DragHandle(int handle, const SurfaceRect& b, SurfacePoint p, int bandHeight, int bandWidth) {
    int left = b.Left;
    int top = b.Top;
    int right = b.Left + b.Width;
    int bottom = b.Top + b.Height;
    const bool movesLeft = handle == 0 || handle == 3 || handle == 5;
    const bool movesRight = handle == 2 || handle == 4 || handle == 7;
    const bool movesTop = handle == 0 || handle == 1 || handle == 2;
    const bool movesBottom = handle == 5 || handle == 6 || handle == 7;
    if (movesLeft) {
        left = p.X;
    }
    if (movesRight) {
        right = p.X;
    }
    if (movesTop) {
        top = p.Y;
    }
    if (movesBottom) {
        bottom = p.Y;
    }
    const int oldRight = b.Left + b.Width;
    const int oldBottom = b.Top + b.Height;
    // These limits hold for edges that are not dragged as well: an object that began at Left -5
    // with width 50 comes out at 0 with width 45.
    top = std::max(top, 0);
    left = std::max(left, 0);
    // A dragged edge stops kKeepInside short of the opposite edge's old place, so the rectangle
    // cannot turn inside out when the pointer crosses it.
    top = std::min(top, oldBottom - kKeepInside);
    left = std::min(left, oldRight - kKeepInside);
    right = std::max(right, b.Left + kKeepInside);
    bottom = std::max(bottom, b.Top + kKeepInside);
    top = std::min(top, bandHeight - kKeepInside);
    if (movesRight) {
        // The right edge stops at the band's width. For an object that starts near or beyond that
        // width this could give a tiny or negative width, so the edge is not taken below left plus
        // kKeepInside, or below its old place if that is nearer.
        right = std::max(std::min(right, bandWidth), std::min(b.Left + b.Width, left + kKeepInside));
    }
    return {left, top, right - left, bottom - top};
}

SurfaceRect TrackFocusRect(SurfacePoint press, SurfacePoint point, int bandWidth, int bandHeight) {
    // The smaller and larger coordinates are sorted, so the drag may go in any direction. Pressed
    // at 50, 40 and dragged to 20, -10 in a band of 200 by 100, the result starts at 20, 0 and is
    // 30 by 40. The inner max keeps the upper bound from falling below 0, which std::clamp does
    // not allow.
    const int left = std::clamp(std::min(press.X, point.X), 0, std::max(bandWidth, 0));
    const int right = std::clamp(std::max(press.X, point.X), 0, std::max(bandWidth, 0));
    const int top = std::clamp(std::min(press.Y, point.Y), 0, std::max(bandHeight, 0));
    const int bottom = std::clamp(std::max(press.Y, point.Y), 0, std::max(bandHeight, 0));
    return {left, top, right - left, bottom - top};
}

std::string CursorPositionText(int x, int y, int ppi) {
    return "X= " + surfaceMM(x, ppi) + "mm" + " : Y= " + surfaceMM(y, ppi) + "mm";
}

std::string DragPositionText(int left, int top, int ppi) {
    return "左 = " + surfaceMM(left, ppi) + "mm" + " : 上 = " + surfaceMM(top, ppi) + "mm";
}

SurfaceRect BoundsOf(const printables::DesignObject& object) {
    return {object.Left(), object.Top(), object.Width(), object.Height()};
}

RubberBandSelection SelectInFocusRect(const LayoutDocument& layout, int band, int layoutNo,
                                      const SurfaceRect& rect, int resizeMode) {
    RubberBandSelection s;
    s.ResizeMode = resizeMode;
    for (const std::string& name : layout.BandOrder(band)) {
        const printables::DesignObject* object = layout.Find(name);
        if (object == nullptr || !IsDesignObjectName(name) || !ShownOnLayout(name, layoutNo)) {
            continue;
        }
        const SurfaceRect bounds = BoundsOf(*object);
        // Being touched by the rectangle is enough; an object need not lie wholly in it. Names
        // come out in the band's order, so the first selected is the one furthest back.
        if (!Intersects(bounds, rect)) {
            continue;
        }
        s.Names.push_back(name);
        s.ResizeMode = RubberBandResizeMode(name, band, surfaceLinkNo(*object), s.ResizeMode);
        s.Union = UnionRect(s.Union, bounds);
    }
    return s;
}

std::string ObjectAt(const LayoutDocument& layout, int band, int layoutNo, SurfacePoint point) {
    std::string found;
    for (const std::string& name : layout.BandOrder(band)) {
        const printables::DesignObject* object = layout.Find(name);
        if (object != nullptr && ShownOnLayout(name, layoutNo) && Contains(BoundsOf(*object), point)) {
            // The search goes on after a hit: the order runs from back to front, so the last match
            // is the object in front.
            found = name;
        }
    }
    return found;
}

namespace {

// The partners of the moved grids follow them, once everything selected has moved, and only a
// partner left out of the selection: one that moved with its grid is in line already, and lining it
// up again would move it a second time and overwrite the undo record of its first move.
void partnersFollow(LayoutDocument& layout, EditorState& state, const PageBands& bands, int ppi) {
    const auto selected = [&state](const std::string& other) {
        return std::find(state.Selection.begin(), state.Selection.end(), other) != state.Selection.end();
    };
    for (const std::string& name : state.Selection) {
        printables::DesignObject* object = layout.Find(name);
        if (auto* m = dynamic_cast<printables::TZEMeisaiGridEx*>(object);
            m != nullptr && m->LinkNo != 0 && !selected(m->LinkObject)) {
            // The grid's new bands and place are passed on to its partner; a take-off grid, below,
            // leads its partner only from the detail band. A name without an object gives null in
            // both casts and is passed over.
            SyncLinkedGrid(layout, state, bands, *m, ppi);
        } else if (auto* h = dynamic_cast<printables::TZEHiroiGrid*>(object);
                   h != nullptr && h->LinkNo != 0 && layout.BandOf(name) == kDetailBand &&
                   !selected(h->LinkObject)) {
            SyncTakeoffHeader(layout, state, *h, ppi);
        }
    }
}

}  // namespace

bool StaysInside(const LayoutDocument& layout, const std::string& name,
                 const printables::DesignObject& object, int dx, int dy, int bandHeight, int pageWidth,
                 int ppi) {
    const Box size = GetObjectSize(object);
    const std::optional<PlaceLimits> limits = PlaceLimitsOf(layout, name);
    const auto tenths = [ppi](int pixels) {
        return printables::RoundHalfAway(static_cast<long double>(printables::PixelToMM(pixels, ppi)) * 10);
    };
    // A horizontal step is decided here and returns, so dy is looked at only when dx is 0;
    // MoveSelectionByKey passes one of them at a time.
    if (dx != 0) {
        const int left = tenths(object.Left() + dx);
        const int width = limits ? printables::RoundHalfAway(static_cast<long double>(limits->Width) * 10)
                                 : tenths(pageWidth);
        // Only the edge in the direction of the move is tested. An object sticking out on the
        // right can therefore still go left, back towards the page. To the right both the stored
        // tenths and the pixels must fit, as their rounding can differ.
        return dx < 0 ? left >= 0
                      : left + size.width <= width && object.Left() + dx + object.Width() <= pageWidth;
    }
    if (dy < 0) {
        return object.Top() + dy >= 0;
    }
    if (dy > 0) {
        if (object.Top() + dy + object.Height() > bandHeight) {
            return false;
        }
        if (limits && !limits->RowsGrid) {
            // A detail row's items are held to the one row each printed line has.
            return tenths(object.Top() + dy) + size.height <=
                   printables::RoundHalfAway(static_cast<long double>(limits->BandHeight) * 10);
        }
    }
    return true;
}

bool MoveSelectionByKey(LayoutDocument& layout, EditorState& state, ArrowKey key, const PageBands& bands,
                        int pageWidth, int ppi) {
    if (state.Selection.empty()) {
        return false;
    }
    // The first selected object must exist for a move to happen; a missing one further on is
    // merely skipped.
    if (layout.Find(state.Selection.front()) == nullptr) {
        return false;
    }
    const int dx = key == ArrowKey::Left ? -1 : key == ArrowKey::Right ? 1 : 0;
    const int dy = key == ArrowKey::Up ? -1 : key == ArrowKey::Down ? 1 : 0;
    // The selection moves together, so that none of it leaves its band or the page inside its
    // margins: one object at its edge stops them all. One already outside stops only a move that
    // would take it further out.
    for (const std::string& name : state.Selection) {
        const printables::DesignObject* object = layout.Find(name);
        if (object == nullptr) {
            continue;
        }
        // BandOf is held to 0 to 4 so that the result is a valid index of the five heights.
        const int bandHeight = bands.Height[static_cast<std::size_t>(std::clamp(layout.BandOf(name), 0, 4))];
        if (!StaysInside(layout, name, *object, dx, dy, bandHeight, pageWidth, ppi)) {
            // The whole selection is tested before the loop below moves anything, so a refused
            // step leaves the layout and the undo records as they were.
            return false;
        }
    }
    state.FocusRect.Left += dx;
    state.FocusRect.Top += dy;
    // One record per selected object, at the same index as in Selection. An object not found keeps
    // its blank record, so the later indexes still match.
    state.UndoRecords.assign(state.Selection.size(), UndoRecord{});
    for (std::size_t i = 0; i < state.Selection.size(); ++i) {
        printables::DesignObject* object = layout.Find(state.Selection[i]);
        if (object == nullptr) {
            continue;
        }
        object->SetBounds(object->Left() + dx, object->Top() + dy, object->Width(), object->Height());
        // The pixels are new here but the Size is not yet read back. The other moves and the
        // resize in this file record undo at this same point, so the order should stay.
        RecordUndoGeometry(state, i, *object);
        // Only the place that moved is read back from the pixels: the other keeps its tenths.
        SizeFromBounds(*object, {dx != 0, dy != 0, false, false}, ppi);
    }
    // A nudge is a move of one pixel: linked grids keep together as they do when dragged.
    partnersFollow(layout, state, bands, ppi);
    state.LayoutModified = true;
    return true;
}

void StoreGeometry(LayoutDocument& layout, EditorState& state, printables::DesignObject& object, int ppi) {
    // Undo slot 0 belongs to the first selected object. For another object, while something is
    // selected, the Size is updated without touching that record.
    if (state.Selection.empty() || layout.Find(state.Selection.front()) == &object) {
        RecordUndoGeometry(state, 0, object);
    }
    SizeFromBounds(object, SizeFlags::All(), ppi);
}

void ApplyResizeRect(LayoutDocument& layout, EditorState& state, int ppi) {
    if (state.Selection.empty()) {
        return;
    }
    const std::string& name = state.Selection.front();
    printables::DesignObject* object = layout.Find(name);
    if (object == nullptr) {
        return;
    }
    if (auto* text = dynamic_cast<printables::TextPrintable*>(object);
        text != nullptr && (name.front() == 'L' || name.front() == 'K') && text->MAuto()) {
        state.FocusRect = BoundsOf(*object);
        return;
    }
    state.LayoutModified = true;
    const SurfaceRect r = state.FocusRect;
    object->SetBounds(r.Left, r.Top, r.Width, r.Height);
    state.UndoRecords.assign(1, UndoRecord{});
    if (auto* takeoff = dynamic_cast<printables::TZEHiroiGrid*>(object)) {
        // Must run before the Size is read back. The width test below asks the object rather than
        // the focus rectangle, because fitting the columns may settle on another width.
        takeoff->FitColumnsToWidth();
    }
    RecordUndoGeometry(state, 0, *object);
    const SurfaceRect& s = state.SavedRect;
    // Only the sides that differ from the saved rectangle are converted from pixels; the others
    // keep their exact tenths instead of picking up a rounding from a resize that did not concern
    // them.
    SizeFromBounds(*object,
                   {r.Left != s.Left, r.Top != s.Top, object->Width() != s.Width, r.Height != s.Height}, ppi);
}

// Ends a drag according to MouseState: 15 is a move of the whole selection, 1 to 8 a resize of its
// first object. Other states change no object, yet the closing lines still run for them. With
// nothing selected the state is left as it is.
void CommitDesignChange(LayoutDocument& layout, EditorState& state, const PageBands& bands, int ppi) {
    if (state.Selection.empty()) {
        return;
    }
    if (state.MouseState == 15) {
        state.LayoutModified = true;
        state.UndoRecords.assign(state.Selection.size(), UndoRecord{});
        // One shift is taken from the rectangle around the selection and applied to each object,
        // so their places relative to each other are kept.
        const int dx = state.FocusRect.Left - state.SavedRect.Left;
        const int dy = state.FocusRect.Top - state.SavedRect.Top;
        for (std::size_t i = 0; i < state.Selection.size(); ++i) {
            const std::string& name = state.Selection[i];
            printables::DesignObject* object = layout.Find(name);
            if (object == nullptr) {
                continue;
            }
            object->SetBounds(object->Left() + dx, object->Top() + dy, object->Width(), object->Height());
            RecordUndoGeometry(state, i, *object);
            SizeFromBounds(*object, {true, true, false, false}, ppi);
        }
        partnersFollow(layout, state, bands, ppi);
    } else if (state.MouseState >= 1 && state.MouseState <= 8) {
        ApplyResizeRect(layout, state, ppi);
        const std::string& name = state.Selection.front();
        printables::DesignObject* first = layout.Find(name);
        if (auto* m = dynamic_cast<printables::TZEMeisaiGridEx*>(first); m != nullptr && m->ColCount() > 0) {
            // After a resize the last column of a detail grid takes up the difference, unless its
            // partner is a take-off grid; then SyncTakeoffGrid does the work instead.
            if (!surfacePrefix(m->LinkObject, "HPrt")) {
                const int last = m->ColCount() - 1;
                if (state.UndoRecords.empty()) {
                    state.UndoRecords.resize(1);
                }
                // The old width is saved before SetColWidth replaces it, as a whole number of
                // ten-thousandths of a millimetre: 25.4 mm is 254000.
                state.UndoRecords[0].Attributes =
                    ColumnWidthUndo{static_cast<std::int64_t>(std::llround(m->GetColWidth(last) * 10000))};
                state.UndoKind = kUndoColumnWidth;
                // Everything is counted in ten-thousandths of a millimetre. For a grid 100 mm wide
                // with columns of 30 and 45 mm before the last, others is 750000 and total
                // 1000000, which leaves 25 mm for the last column.
                long double others = 0;
                for (int c = 0; c < last; ++c) {
                    others = std::llround(others + static_cast<long double>(m->GetColWidth(c)) * 10000);
                }
                const long double total =
                    static_cast<long double>(printables::PixelToMM(m->Width(), ppi)) * 10000;
                m->SetColWidth(last, static_cast<double>((total - others) / 10000));
                // The partner is brought into line after the last column has its final width, so
                // that it does not follow the old one.
                if (m->LinkNo != 0) {
                    SyncLinkedGrid(layout, state, bands, *m, ppi);
                }
            } else {
                SyncTakeoffGrid(layout, state, *m, ppi);
            }
        } else if (auto* h = dynamic_cast<printables::TZEHiroiGrid*>(first);
                   h != nullptr && h->LinkNo != 0 && layout.BandOf(name) == kDetailBand) {
            SyncTakeoffHeader(layout, state, *h, ppi);
        }
    }
    // With both rectangles equal and the state at 9, a second call without a new drag finds no
    // shift and moves nothing.
    state.SavedRect = state.FocusRect;
    state.MouseState = 9;
}

void SyncSizeOfSelection(LayoutDocument& layout, const EditorState& state, int ppi) {
    if (state.Selection.empty()) {
        return;
    }
    if (printables::DesignObject* object = layout.Find(state.Selection.front())) {
        SizeFromBounds(*object, SizeFlags::All(), ppi);
    }
}

// The states 10 to 13 stand for the dragged marker and are turned back by MarkerOfState, so the
// two tables must be changed together.
int MarkerState(BandMarkerKind marker) {
    switch (marker) {
        case BandMarkerKind::D:
            return 10;
        case BandMarkerKind::F:
            return 11;
        case BandMarkerKind::E:
            return 12;
        case BandMarkerKind::S:
            return 13;
    }
    return 0;
}

BandMarkerKind MarkerOfState(int mouseState) {
    switch (mouseState) {
        case 11:
            return BandMarkerKind::F;
        case 12:
            return BandMarkerKind::E;
        case 13:
            return BandMarkerKind::S;
        // D is the answer for 10 and also for a state that is no marker's, so the caller has to
        // know beforehand that a marker is being dragged.
        default:
            return BandMarkerKind::D;
    }
}

SurfaceRect DragBandMarker(BandMarkerKind marker, const SurfaceRect& pressed, int dy, const BandMarkers& m) {
    // The limit is the top of the band the marker resizes, so its height cannot go below 0. With S
    // at 90, D pressed at 120 and dragged up by 50 stops at 90 instead of 70. There is no limit
    // downwards.
    int limit = 0;
    switch (marker) {
        case BandMarkerKind::D:
            // With the title band hidden, D sits at the header's bottom and resizes the header, so
            // it may go up to 0.
            limit = m.SShown ? m.S : 0;
            break;
        case BandMarkerKind::F:
            limit = m.DShown ? m.D + kKeepInside : kKeepInside;
            break;
        case BandMarkerKind::E:
            limit = m.F;
            break;
        case BandMarkerKind::S:
            limit = 0;
            break;
    }
    SurfaceRect r = pressed;
    r.Top = std::max(pressed.Top + dy, limit);
    return r;
}

// Turns the drop of a marker into a new height for the band above it, in the pixel bands and in
// the current layout's table row together. The result is kTitleBand for D and kDetailBand for F,
// whichever band was resized, and 0 for E, S or a layout number outside the table.
int DropBandMarker(LayoutDocument& layout, int currentLayout, PageBands& bands, BandMarkerKind marker, int dy,
                   int focusTop, const BandMarkers& markers, int ppi) {
    if (currentLayout < 1 || currentLayout > kLayoutCount) {
        return 0;
    }
    LayoutRow& row = layout.Page.LayoutTable[static_cast<std::size_t>(currentLayout - 1)];
    auto& height = bands.Height;
    const auto grow = [&](int band, int column) {
        int& h = height[static_cast<std::size_t>(band)];
        // Held at 0: a band of 100 pixels dragged by -120 becomes 0 and is written as "0.0". The
        // table keeps one decimal, so heights read from it later can differ slightly from these
        // pixels.
        h = std::max(h + dy, 0);
        row[static_cast<std::size_t>(column)] = heightText(h, ppi);
    };
    switch (marker) {
        case BandMarkerKind::D:
            if (bands.TitleShown) {
                grow(kTitleBand, kTitleColumn);
            } else {
                grow(kHeaderBand, kHeaderColumn);
            }
            return kTitleBand;
        case BandMarkerKind::F:
            if (!bands.DetailShown) {
                // The detail band is hidden, so the marker sits on the header band's bottom.
                grow(kHeaderBand, kHeaderColumn);
                return kDetailBand;
            }
            if (rowLineBands(layout.ReportKind)) {
                int rows = 0;
                try {
                    // An empty text, or one that does not start with a number, makes stoi throw.
                    // That counts as 0 and is then raised to 1, which keeps the division below
                    // from dividing by zero.
                    rows = std::stoi(row[kRowsColumn]);
                } catch (const std::exception&) {
                    rows = 0;
                }
                if (rows < 1) {
                    rows = 1;
                }
                // The drag is shared among the rows in whole pixels. A band of 300 with 10 rows
                // dragged by 25 gives 325 / 10 = 32 per row, so the band becomes 320 and the row
                // line goes to 32. The table gets the height of one row, since ApplyPageBands
                // multiplies it by the row count.
                const int h = std::max((height[kDetailBand] + dy) / rows, 0);
                height[kDetailBand] = rows * h;
                bands.RowLineTop = h;
                row[kDetailColumn] = heightText(h, ppi);
            } else {
                grow(kDetailBand, kDetailColumn);
            }
            return kDetailBand;
        case BandMarkerKind::E:
            // The footer's height comes from positions, not from dy: dropped at 640 with F at 600
            // it is 40. focusTop must therefore be measured from the same origin as the markers.
            height[kFooterBand] = std::max(focusTop - markers.F, 0);
            row[kFooterColumn] = heightText(height[kFooterBand], ppi);
            return 0;
        case BandMarkerKind::S:
            grow(kHeaderBand, kHeaderColumn);
            return 0;
    }
    return 0;
}

}  // namespace layouteditor
