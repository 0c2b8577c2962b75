#pragma once

#include <optional>
#include <string>

#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "printables/tzeprintablesize.h"

// The alignment commands of the design window without any widget: the text alignment of the
// selected texts and print items, the alignment of several objects to the first selected one, and
// the snap-grid size the grid dialog accepts.
namespace layouteditor {

// 左揃え (0), 右揃え (1), 中揃え (2): every selected object records its geometry, every text and print
// item also its font and alignment, and takes the alignment. UndoKind ends 2 when the last selected
// object is a text or print item, 1 otherwise.
void AlignTexts(LayoutDocument& layout, EditorState& state, int alignment);

// The choices of 位置合わせ: none, or the edge or centre each other object takes from the first.
enum class HorizontalAlign { None, Left, Centre, Right };
enum class VerticalAlign { None, Top, Centre, Bottom };
// Every selected object but the first takes the first one's left edge, centre or right edge
// (centre truncated toward zero) and its top, middle or bottom, storing the changed Size values;
// the geometry of every selected object is recorded first (UndoKind 1). Nothing with two None.
void AlignToFirst(LayoutDocument& layout, EditorState& state, HorizontalAlign horizontal,
                  VerticalAlign vertical, int ppi = printables::kScreenPixelsPerInch);

// The snap-grid size typed in the grid dialog: the size 1-10, else the message that refuses it (a
// number outside the range, or a text that is no number).
struct GridSizeInput {
    std::optional<int> Size;
    bool NoNumber = false;
    std::string Message;
};
GridSizeInput ReadGridSize(const std::string& text);

}  // namespace layouteditor
