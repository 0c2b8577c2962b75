#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// Style bits of the style buttons, as stored.
inline constexpr std::uint8_t kStyleBold = 1;
inline constexpr std::uint8_t kStyleItalic = 2;
inline constexpr std::uint8_t kStyleUnderline = 4;

// The font ﾌｫﾝﾄ(&F)... starts with: the first selected text's or print item's; without one the
// boxes' name and size (a box showing no entry, an empty name or a size below 1, gives the default
// font's), no style, the window-text colour.
print::Font FontDialogStart(const LayoutDocument& layout, const EditorState& state,
                            const std::string& boxName, int boxSize);
// The font dialog confirmed: with a selection, one undo record per selected object holds its
// geometry, and every text and print item records its font and alignment and takes `font` (undo kind
// 2; 1 when no text is selected); the layout is modified. Without a selection nothing changes.
void ApplySelectionFont(LayoutDocument& layout, EditorState& state, const print::Font& font);
// A style button clicked: as ApplySelectionFont, the texts and print items gaining the style bit
// when `down`, losing it otherwise.
void ApplySelectionStyle(LayoutDocument& layout, EditorState& state, std::uint8_t styleBit, bool down);
// The font of the first selected text or print item; none when the selection holds none.
std::optional<print::Font> FirstSelectedTextFont(const LayoutDocument& layout, const EditorState& state);
// The font the font boxes show, that of what a change of them applies to: the first selected text's
// or print item's, else the default font of new objects.
print::Font FontBoxFont(const LayoutDocument& layout, const EditorState& state);

}  // namespace layouteditor
