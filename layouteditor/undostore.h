#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layouteditor/designpage.h"
#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "layouteditor/objectsize.h"
#include "printables/designobject.h"
#include "printables/tzeprintablesize.h"

// The one step of undo of the design window, without any widget: the geometry and attributes the
// edits record before they change the selection, the swap that undoes (and, repeated, redoes) them,
// and the deletion of the selection, whose objects stay alive in the undo store so that an undo puts
// every one of them back where it was.
namespace layouteditor {

// What a deletion took out of the layout: the objects (the selection and the grids deleted with
// it) in the order taken, the links it cut on grids that stayed, and the selection it deleted.
struct DeletedObjects {
    std::vector<LayoutDocument::TakenObject> Objects;
    struct CutLink {
        std::string Name;
        std::uint16_t LinkNo = 0;
        std::string LinkObject;
    };
    std::vector<CutLink> CutLinks;
};

// Undo record `Index` (the list grown to hold it, never shrunk) := the object's Size in millimetres;
// UndoKind := 1.
void SaveUndoGeometry(EditorState& state, int Index, const printables::DesignObject& Control);
// Record 0 takes the object's geometry when it is the first selected object or nothing is selected;
// then the chosen Size values take its pixel bounds.
void StoreGeometry(LayoutDocument& layout, EditorState& state, printables::DesignObject& Control,
                   SizeFlags flags, int ppi = printables::kScreenPixelsPerInch);

// Every selected object that has a record exchanges its geometry (Size and pixel bounds) with it;
// a linked detail grid brings its partner along.
void SwapUndoGeometry(LayoutDocument& layout, EditorState& state, const PageBands& bands,
                      int ppi = printables::kScreenPixelsPerInch);
// Every selected text and print item that has a record exchanges font name, size, style, alignment
// and colour with it.
void SwapUndoFonts(LayoutDocument& layout, EditorState& state);
// Undo of kinds 1-7 on the selection: the recorded state and the current one change places, so that
// the next undo redoes the change; UndoKind keeps its value. Kind 6 puts back the picture file named
// by UndoText when that file loads, keeping the picture as it is otherwise. False for another kind.
bool SwapUndoState(LayoutDocument& layout, EditorState& state, const PageBands& bands,
                   int ppi = printables::kScreenPixelsPerInch);

// The question of a linked grid's deletion; true for Yes.
using AskLinkedGridDelete = std::function<bool(const std::string& question)>;

// The question that deleting the detail grid at selection position `Index` asks about its linked
// grid; empty when it has none (or the linked grid is itself selected and goes anyway).
std::string LinkedGridQuestion(const LayoutDocument& layout, const EditorState& state, int Index);
// The linked-grid steps of deleting the detail grid at `Index`: with a linked grid that is not
// selected, Yes deletes it too (into `deleted`), No cuts its side of the link (recorded in `deleted`).
void ConfirmLinkedGridDelete(LayoutDocument& layout, EditorState& state, int Index,
                             const AskLinkedGridDelete& ask, DeletedObjects& deleted);
// The header grid of the take-off grid at `Index` is deleted with it, without a question.
void DeleteTakeoffLink(LayoutDocument& layout, EditorState& state, int Index, DeletedObjects& deleted);

// Deletes the selection: the selected objects are written to `undoFile` first (a file that cannot be
// written throws LayoutFileError and deletes nothing), then each is taken out with the grids linked
// to it as the questions decide; the undo store keeps them. Selection and rectangles empty, mouse
// idle, UndoKind 11. Answers the names taken out.
std::vector<std::string> DeleteSelection(LayoutDocument& layout, EditorState& state,
                                         const std::string& undoFile, const AskLinkedGridDelete& ask,
                                         int ppi = printables::kScreenPixelsPerInch);
// Undo of a deletion: every object the last deletion took out comes back to its band, layout, place
// and stacking with its links, and becomes the selection (FocusRect their union); UndoKind 10, so
// that the next undo deletes them again. An object whose name was taken meanwhile stays out.
// Answers the names put back.
std::vector<std::string> RestoreDeletion(LayoutDocument& layout, EditorState& state);

}  // namespace layouteditor
