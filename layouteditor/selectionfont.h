#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "printables/designobject.h"

// The font boxes of the design window applied to the layout: the selected texts and print items take
// the font, with one step of undo; with nothing selected the font of later objects changes.
namespace layouteditor {

// Undo record `index` (the list grown to hold it) := the object's Size in millimetres; the next undo
// restores geometry.
void RecordUndoGeometry(EditorState& state, std::size_t index, const printables::DesignObject& object);

// The names the font-name box offers: the installed families, the default font and the font the
// shipped layouts name (both draw through the installed CJK families), sorted, each once.
std::vector<std::string> FontBoxNames(std::vector<std::string> installed);

// With a selection: every selected object's geometry is recorded, and every text and print item
// ("L", "K") records its font and alignment and takes `name` and `size`, refitting and storing its
// new size when it fits itself to its text; the undo then restores fonts. Without one the default
// font takes them. An empty name or a size below 1 (a box showing no entry) keeps that part of each
// font. The layout is modified either way.
void Combo1Change(LayoutDocument& layout, EditorState& state, const std::string& name, int size);

}  // namespace layouteditor
