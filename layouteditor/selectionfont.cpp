/*
 * Changes the fonts of the selected objects, keeps their earlier state for undo, and tells which
 * font the font controls should show. An object counts as text when it is a TextPrintable and its
 * name starts with L or K; other selected objects have just their geometry recorded. Every change
 * starts a fresh undo list with one record per selection entry at the same index. For each object
 * the geometry is recorded first, then the text attributes, and then the font is replaced.
 */
#include "layouteditor/selectionfont.h"

#include <algorithm>

#include "layouteditor/objectsize.h"
#include "layoutfile/layoutrecords.h"
#include "layoutfile/objectattributes.h"
#include "platform/text/cp932.h"
#include "printables/textprintable.h"
#include "printables/tzelabelex.h"

namespace layouteditor {

namespace {

// Right is stored as 1 and centre as 2; anything else becomes 0, the code for left.
std::uint8_t storedAlignment(printables::TAlignment a) {
    return a == printables::TAlignment::taRightJustify ? 1 : a == printables::TAlignment::taCenter ? 2 : 0;
}

// Must be called before SetFont, as it reads the label's current values. They are narrowed to the
// record's field types: the name is fitted to 32 in Shift-JIS, and the spacing goes into a signed
// byte, -128 to 127.
TextUndo textUndoOf(const printables::TextPrintable& label) {
    TextUndo undo;
    undo.FontName = text::fitSjis(label.Font().name, 32);
    undo.FontSize = static_cast<std::int16_t>(label.Font().size);
    undo.FontStyle = attributes::FontStyleOf(label.Font());
    undo.Alignment = storedAlignment(label.Alignment());
    undo.MAuto = label.MAuto();
    undo.Yen = label.Yen();
    undo.Kanma = label.Kanma();
    undo.Space = static_cast<std::int8_t>(label.Space());
    undo.FontColor = static_cast<std::uint32_t>(label.Font().color);
    return undo;
}

// The test for an empty name comes first because front() must not be called on an empty string.
bool textLike(const std::string& name) {
    return !name.empty() && (name.front() == 'L' || name.front() == 'K');
}

// Every selected object's geometry recorded, then each text and print item's font and alignment
// before `change` gives it its new font.
template <class Change>
void changeSelectedFonts(LayoutDocument& layout, EditorState& state, Change change) {
    // Drops the records of the previous step. A selected name that the layout no longer holds
    // keeps its empty record, so record i still belongs to selection entry i.
    state.UndoRecords.assign(state.Selection.size(), UndoRecord{});
    for (std::size_t i = 0; i < state.Selection.size(); ++i) {
        const std::string& selected = state.Selection[i];
        printables::DesignObject* object = layout.Find(selected);
        if (object == nullptr) {
            continue;
        }
        // Has to precede the text attributes, because it resets the record's Attributes to empty.
        RecordUndoGeometry(state, i, *object);
        auto* label = dynamic_cast<printables::TextPrintable*>(object);
        if (label == nullptr || !textLike(selected)) {
            continue;
        }
        state.UndoRecords[i].Attributes = textUndoOf(*label);
        state.UndoKind = kUndoFont;
        label->SetFont(change(label->Font()));
        // Follows SetFont, since a label that fits itself to its text gets its new bounds from the
        // new font.
        if (label->MAuto()) {
            SizeFromBounds(*label, {false, false, true, true});
        }
    }
    state.LayoutModified = true;
}

}  // namespace

print::Font FontDialogStart(const LayoutDocument& layout, const EditorState& state,
                            const std::string& boxName, int boxSize) {
    if (std::optional<print::Font> selected = FirstSelectedTextFont(layout, state)) {
        return *selected;
    }
    print::Font font;
    // Name and size fall back separately: an empty box name with size 12 gives the default font's
    // name at 12.
    font.name = boxName.empty() ? layout.DefaultFont.name : boxName;
    font.size = boxSize >= 1 ? boxSize : layout.DefaultFont.size;
    font.color = print::kWindowText;
    return font;
}

void ApplySelectionFont(LayoutDocument& layout, EditorState& state, const print::Font& font) {
    if (state.Selection.empty()) {
        return;
    }
    // The old font is ignored, so style and colour are replaced along with name and size.
    changeSelectedFonts(layout, state, [&](const print::Font&) { return font; });
}

void ApplySelectionStyle(LayoutDocument& layout, EditorState& state, std::uint8_t styleBit, bool down) {
    if (state.Selection.empty()) {
        return;
    }
    changeSelectedFonts(layout, state, [&](print::Font f) {
        // Works on the stored style bits and leaves the others alone. For bold and underline, 1 +
        // 4 = 5, pressing italic gives 5 | 2 = 7, and releasing bold gives 5 & ~1 = 4. The cast
        // brings the inverted mask back to one byte after integer promotion.
        const std::uint8_t style = down ? attributes::FontStyleOf(f) | styleBit
                                        : attributes::FontStyleOf(f) & static_cast<std::uint8_t>(~styleBit);
        return attributes::FontFrom(f.name, f.size, style, f.color);
    });
}

std::optional<print::Font> FirstSelectedTextFont(const LayoutDocument& layout, const EditorState& state) {
    for (const std::string& selected : state.Selection) {
        // Selection order decides, not the order of components. A name that is not found, or that
        // belongs to an object of another type, gives null and is passed over.
        const auto* label = layout.Find<printables::TextPrintable>(selected);
        if (label != nullptr && textLike(selected)) {
            return label->Font();
        }
    }
    return std::nullopt;
}

print::Font FontBoxFont(const LayoutDocument& layout, const EditorState& state) {
    return FirstSelectedTextFont(layout, state).value_or(layout.DefaultFont);
}

std::vector<std::string> FontBoxNames(std::vector<std::string> installed) {
    installed.emplace_back("ＭＳ Ｐゴシック");
    installed.emplace_back("ＭＳ 明朝");
    // unique removes only neighbouring duplicates, so the list must be sorted after both names are
    // added; a family already installed then appears once. The order is that of the bytes, not of
    // a Japanese collation.
    std::sort(installed.begin(), installed.end());
    installed.erase(std::unique(installed.begin(), installed.end()), installed.end());
    return installed;
}

void RecordUndoGeometry(EditorState& state, std::size_t index, const printables::DesignObject& object) {
    // A caller that has already sized the list for its selection keeps that size; others may
    // record at any index.
    if (state.UndoRecords.size() <= index) {
        state.UndoRecords.resize(index + 1);
    }
    const Box size = GetObjectSize(object);
    // GetObjectSize works in tenths of a millimetre, the record in millimetres: a width of 125 is
    // kept as 12.5.
    state.UndoRecords[index].Geometry = {size.left / 10.0f, size.top / 10.0f, size.width / 10.0f,
                                         size.height / 10.0f};
    state.UndoRecords[index].Attributes = std::monostate{};
    state.UndoKind = kUndoGeometry;
}

void Combo1Change(LayoutDocument& layout, EditorState& state, const std::string& name, int size) {
    // Takes the font by value and changes just the parts the boxes give: an empty name with size
    // 12 keeps the name, style and colour and sets the size.
    const auto apply = [&](print::Font font) {
        if (!name.empty()) {
            font.name = name;
        }
        if (size >= 1) {
            font.size = size;
        }
        return font;
    };
    // Only the default font changes here, and the undo records of an earlier step stay as they
    // are.
    if (state.Selection.empty()) {
        layout.DefaultFont = apply(layout.DefaultFont);
    } else {
        state.UndoRecords.assign(state.Selection.size(), UndoRecord{});
        bool labelChanged = false;
        for (std::size_t i = 0; i < state.Selection.size(); ++i) {
            const std::string& selected = state.Selection[i];
            printables::DesignObject* object = layout.Find(selected);
            if (object == nullptr) {
                continue;
            }
            RecordUndoGeometry(state, i, *object);
            auto* label = dynamic_cast<printables::TextPrintable*>(object);
            if (label == nullptr || (selected.front() != 'L' && selected.front() != 'K')) {
                continue;
            }
            state.UndoRecords[i].Attributes = textUndoOf(*label);
            label->SetFont(apply(label->Font()));
            if (label->MAuto()) {
                SizeFromBounds(*label, {false, false, true, true});
            }
            labelChanged = true;
        }
        // Set after the loop because every RecordUndoGeometry call puts the kind back to geometry.
        // With a text followed by a picture selected, the picture's call comes last and would
        // otherwise decide the kind.
        if (labelChanged) {
            state.UndoKind = kUndoFont;
        }
    }
    state.LayoutModified = true;
}

}  // namespace layouteditor
