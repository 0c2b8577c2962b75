#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "layouteditor/designpage.h"
#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "printables/tzeprintablesize.h"

// The geometry of the design surface without any widget: the eight resize handles, which of them a
// selection offers, the outlines a drag, a resize, a rubber band and a band marker follow, the snap
// grid, the arrow keys, the commit that ends a mouse action, and the band heights a marker leaves.
// The design window feeds the mouse into these and paints what they return.
namespace layouteditor {

// A point in band pixels (or ruler pixels for a marker).
struct SurfacePoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const SurfacePoint&, const SurfacePoint&) = default;
};

// The mouse of the design surface between a press and its release, beside the editor's state.
struct SurfaceMouse {
    SurfacePoint Press;  // the press, in the coordinates of its band or of the ruler
    SurfacePoint Point;  // the current message, same coordinates
    bool ShiftAtPress = false;
    // Where FocusRect is drawn: 0 nowhere, a band number, or kRulerFocus.
    int FocusOn = 0;
    bool HandlesShown = false;
    SurfaceRect MarkerPressed;  // the marker's outline at the press
};
inline constexpr int kRulerFocus = 5;

// Pixels an object keeps inside its band while dragged, and the least width and height of a resize.
inline constexpr int kKeepInside = 8;
// Side of a resize handle, pixels.
inline constexpr int kHandleSize = 5;

// Handle 0-7 (top-left, top, top-right, left, right, bottom-left, bottom, bottom-right) of an object
// with these bounds: a 5 x 5 square.
SurfaceRect HandleRect(const SurfaceRect& bounds, int handle);
// Whether the handle is drawn for a single selection of this resize mode: 0 all, 1 the side handles
// 3 and 4, 2 handles 0-4, 3 handles 3-7.
bool HandleDrawn(int resizeMode, int handle);
// Whether a press on the handle starts a resize: exactly the drawn handles. In mode 3 the undrawn
// top handles stay inert, so the top of a footer grid stays on the band's top.
inline bool HandleActive(int resizeMode, int handle) {
    return HandleDrawn(resizeMode, handle);
}
// The first active handle 0-7 that holds the point; -1 for none.
int HandleAt(const SurfaceRect& bounds, int resizeMode, SurfacePoint point);

// The restriction of an object selected alone by a press: 1 for a rule grid on the detail band, a
// detail grid on the detail or detail-title band and a take-off grid off the header band; 2 for a
// linked detail or take-off grid on the header band; 3 for a detail grid on the footer band; else 0.
int ResizeModeOf(std::string_view name, int band, int linkNo);
// The restriction a rubber band gives: on the detail band a text or detail grid 1, elsewhere a
// linked detail grid 2; nothing else changes it.
int RubberBandResizeMode(std::string_view name, int band, int linkNo, int current);

// The cursor over the surface while a selection is idle.
enum class HandleCursorKind { Default, SizeNWSE, SizeNS, SizeNESW, SizeWE, Unchanged };
// Two or more selected: default. One: the size cursor of the first handle under the point that the
// mode offers (0-2 unless mode 1, 5-7 only in modes 0 and 3, 3 and 4 always); a handle not offered
// leaves the cursor as it is; no handle: default.
HandleCursorKind HandleCursor(std::size_t selected, const SurfaceRect& bounds, int resizeMode,
                              SurfacePoint point);

// The union of two outlines; an empty one adds nothing.
SurfaceRect UnionRect(const SurfaceRect& a, const SurfaceRect& b);
bool Intersects(const SurfaceRect& a, const SurfaceRect& b);
bool Contains(const SurfaceRect& r, SurfacePoint p);

// The band a drag keeps an outline in.
struct DragBand {
    int Width = 0;
    int Height = 0;
    // The lowest top of a freely moved outline: the band height - 8, on the detail band of an
    // estimate or order the row line - 8.
    int TopLimit = 0;
};
DragBand DragBandOf(int band, const PageBands& bands, int bandWidth, int reportKind);

// SavedRect moved by (dx, dy) and kept in the band: horizontally wholly inside; by mode 0 at least
// 8 px of it below the top and its top not below the limit, mode 3 its top on the band's top, modes
// 1 and 2 its bottom on the band's bottom.
SurfaceRect DragSelection(const SurfaceRect& saved, int dx, int dy, const DragBand& band, int resizeMode);
// The outline's top-left on the snap grid of `snapSize` mm: each edge in 0.1 mm truncated, a
// remainder of half a grid or more rounding up; the size stays.
SurfaceRect SnapRectToGrid(const SurfaceRect& rect, int snapSize, int ppi = printables::kScreenPixelsPerInch);
// The object's bounds with the edges of the handle moved to the point, clamped in order: top >= 0,
// left >= 0, top <= bottom - 8, left <= right - 8, right >= left + 8, bottom >= top + 8 (the
// bounds before the drag), top <= band height - 8; then the right edge not past the band's width
// (the paper inside its margins), as the object dialog holds it.
SurfaceRect DragHandle(int handle, const SurfaceRect& bounds, SurfacePoint point, int bandHeight,
                       int bandWidth = std::numeric_limits<int>::max());
// The rubber band from the press to the point, normalised and clipped to the band.
SurfaceRect TrackFocusRect(SurfacePoint press, SurfacePoint point, int bandWidth, int bandHeight);

// The texts of status panels 2 and 3, positions in mm "####0.#".
std::string CursorPositionText(int x, int y, int ppi = printables::kScreenPixelsPerInch);
std::string DragPositionText(int left, int top, int ppi = printables::kScreenPixelsPerInch);

// The objects of layout `layoutNo` on the band whose bounds meet the rubber band, in band order,
// and the resize mode the selection leaves.
struct RubberBandSelection {
    std::vector<std::string> Names;
    SurfaceRect Union;
    int ResizeMode = 0;
};
RubberBandSelection SelectInFocusRect(const LayoutDocument& layout, int band, int layoutNo,
                                      const SurfaceRect& rect, int resizeMode);
// The object of layout `layoutNo` on the band under the point, the frontmost; empty for none.
std::string ObjectAt(const LayoutDocument& layout, int band, int layoutNo, SurfacePoint point);
SurfaceRect BoundsOf(const printables::DesignObject& object);

// The arrow keys: every selected object moves one pixel when each of them stays inside its band
// and the page inside its margins (StaysInside). The moved objects record undo and store their
// left and top, linked grids following as after a drag; FocusRect follows. False when nothing
// moved.
enum class ArrowKey { Left, Up, Right, Down };
// Whether the object stays inside its band (`bandHeight` pixels, and for a non-grid object the
// band's height on its layout in tenths) and the page inside its margins (`pageWidth` pixels, and
// the width in tenths) when moved by (dx, dy) pixels, one of them 0.
bool StaysInside(const LayoutDocument& layout, const std::string& name,
                 const printables::DesignObject& object, int dx, int dy, int bandHeight, int pageWidth,
                 int ppi = printables::kScreenPixelsPerInch);
bool MoveSelectionByKey(LayoutDocument& layout, EditorState& state, ArrowKey key, const PageBands& bands,
                        int pageWidth, int ppi = printables::kScreenPixelsPerInch);

// Undo record 0 (or `index`) takes the object's old geometry when it is the first selected object or
// nothing is selected; then its Size takes all four pixel bounds.
void StoreGeometry(LayoutDocument& layout, EditorState& state, printables::DesignObject& object,
                   int ppi = printables::kScreenPixelsPerInch);

// The end of a handle drag: FocusRect becomes the bounds of the first selected object, unless it is
// a text or print item that fits itself to its text; see the commit.
void ApplyResizeRect(LayoutDocument& layout, EditorState& state, int ppi = printables::kScreenPixelsPerInch);
// The end of a mouse action or an edit: a move (state 15) moves every selected object by FocusRect
// - SavedRect and stores its left and top, linked grids following; a resize (1-8) applies FocusRect
// to the first object, a detail grid's last column taking the change of width (undo kind 7), a
// take-off header rescaling its grid. Then SavedRect := FocusRect and state 9. Nothing without a
// selection.
void CommitDesignChange(LayoutDocument& layout, EditorState& state, const PageBands& bands,
                        int ppi = printables::kScreenPixelsPerInch);

// Sets all four Size values of the first selected object from its pixel bounds.
void SyncSizeOfSelection(LayoutDocument& layout, const EditorState& state,
                         int ppi = printables::kScreenPixelsPerInch);

// The band markers of the ruler: D detail, F footer, E end of the footer, S detail title.
enum class BandMarkerKind { D, F, E, S };
// MouseState of a marker drag: 10 D, 11 F, 12 E, 13 S.
int MarkerState(BandMarkerKind marker);
BandMarkerKind MarkerOfState(int mouseState);
// The marker's outline moved by dy (ruler coordinates), not above its limit: D the top of S while
// the detail title is shown, else 0; F the top of D + 8 while the detail band is shown, else 8; E
// the top of F; S 0.
SurfaceRect DragBandMarker(BandMarkerKind marker, const SurfaceRect& pressed, int dy,
                           const BandMarkers& markers);
// A marker dropped dy pixels from its press with its outline's top at `focusTop`: the bands change
// and the current layout's row stores the heights in mm with one decimal. F on an estimate or order
// makes the detail band a whole number of rows and moves the row line to one row; F with the
// detail band hidden changes the header band and stores it. Returns the band whose grids must fit
// (kTitleBand after D, kDetailBand after F, else 0). Heights do not go below 0.
int DropBandMarker(LayoutDocument& layout, int currentLayout, PageBands& bands, BandMarkerKind marker, int dy,
                   int focusTop, const BandMarkers& markers, int ppi = printables::kScreenPixelsPerInch);

}  // namespace layouteditor
