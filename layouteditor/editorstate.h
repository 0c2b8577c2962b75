#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// The editor's run state beside the layout: the layout shown, the selection, the mouse protocol's
// state and rectangles, and the one step of undo. One instance per editor window.
namespace layouteditor {

// The objects the last deletion took out of the layout (undostore.h).
struct DeletedObjects;
// The page values and object places before a page change (blockfit.h).
struct PageSnapshot;

// What the next undo does.
enum UndoKinds : std::int16_t {
    kUndoNone = 0,
    kUndoGeometry = 1,
    kUndoFont = 2,         // font or alignment of texts and print items
    kUndoPrintItem = 3,    // font and number options of one print item
    kUndoText = 4,         // caption, font and auto-fit of one text
    kUndoShape = 5,        // pen, brush and shape of one shape
    kUndoPicture = 6,      // size flags of one picture
    kUndoColumnWidth = 7,  // last column of one detail grid
    kUndoPaste = 10,
    kUndoDelete = 11,
    kUndoPage = 12,  // page values with the objects a page change moved
};

// Pixel rectangle of the design surface.
struct SurfaceRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Empty() const { return Width == 0 && Height == 0; }
    friend bool operator==(const SurfaceRect&, const SurfaceRect&) = default;
};

// Millimetres with 0.1 mm resolution: an object's size value divided by 10.
struct UndoGeometry {
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
    friend bool operator==(const UndoGeometry&, const UndoGeometry&) = default;
};

struct TextUndo {
    std::string FontName;  // at most 32 characters
    std::int16_t FontSize = 0;
    std::uint8_t FontStyle = 0;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    std::uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre
    bool MAuto = false;
    bool Yen = false;
    bool Kanma = false;
    std::int8_t Space = 0;
    std::uint32_t FontColor = 0;
    friend bool operator==(const TextUndo&, const TextUndo&) = default;
};

struct ShapeUndo {
    std::uint8_t PenWidth = 0;
    std::uint8_t PenStyle = 0;
    std::uint8_t Shape = 0;
    std::uint8_t BrushStyle = 0;
    std::uint32_t BrushColor = 0;
    friend bool operator==(const ShapeUndo&, const ShapeUndo&) = default;
};

struct PictureUndo {
    bool AutoSize = false;
    bool Stretch = false;
    friend bool operator==(const PictureUndo&, const PictureUndo&) = default;
};

// Width of a detail grid's last column, millimetres times 10000.
struct ColumnWidthUndo {
    std::int64_t Width = 0;
    friend bool operator==(const ColumnWidthUndo&, const ColumnWidthUndo&) = default;
};

// One selected object's recorded state: record i belongs to selection position i.
struct UndoRecord {
    UndoGeometry Geometry;
    std::variant<std::monostate, TextUndo, ShapeUndo, PictureUndo, ColumnWidthUndo> Attributes;
};

struct EditorState {
    std::int16_t CurrentLayout = 1;  // 1..7
    std::int16_t SnapSize = 2;       // snap-grid size in mm, 1..10
    // Names of the selected objects in selection order; the first is the reference object.
    std::vector<std::string> Selection;
    // The mouse protocol: 0 none, 1-8 resizing by handle 0-7, 9 selection idle, 10-13 a band border,
    // 14 rubber band or creation, 15 moving the selection.
    std::int16_t MouseState = 0;
    SurfaceRect FocusRect;  // the outline being dragged
    SurfaceRect SavedRect;  // the outline when the action began
    int CurrentBand = 0;    // band of the last press, 0 none
    std::uint8_t ResizeMode = 0;
    std::int16_t UndoKind = kUndoNone;
    std::vector<UndoRecord> UndoRecords;
    // Kind 4: the caption undo puts back; kind 6: the file of the picture before the change.
    std::string UndoText;
    // Kinds 10 and 11: what the last deletion took out, alive until the next deletion.
    std::shared_ptr<DeletedObjects> Deleted;
    // Kind 12: the page and the places the next undo puts back.
    std::shared_ptr<PageSnapshot> PageBefore;
    bool LayoutModified = false;
    bool ClipboardFilled = false;
};

}  // namespace layouteditor
