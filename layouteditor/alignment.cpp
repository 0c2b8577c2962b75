/*
 * Carries out the alignment commands on the selected objects and checks the typed grid size. Both
 * alignment functions work on the document and the editor state alone: they size the undo records
 * to the selection, record an object's old values, and only then change it. Object alignment works
 * from pixel bounds, has the stored sizes follow them, and finally brings back what it pushed off
 * the page.
 */
#include "layouteditor/alignment.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "layouteditor/designsurface.h"
#include "layouteditor/objectdialogs.h"
#include "layouteditor/objectsize.h"
#include "layouteditor/undostore.h"
#include "layoutfile/objectattributes.h"
#include "platform/text/cp932.h"
#include "printables/textprintable.h"

namespace layouteditor {

void AlignTexts(LayoutDocument& layout, EditorState& state, int alignment) {
    if (state.Selection.empty()) {
        return;
    }
    // Record i belongs to Selection[i], so a name that is no longer found leaves an empty record
    // instead of moving the later ones up.
    state.UndoRecords.assign(state.Selection.size(), UndoRecord{});
    for (std::size_t i = 0; i < state.Selection.size(); ++i) {
        const std::string& name = state.Selection[i];
        printables::DesignObject* object = layout.Find(name);
        if (object == nullptr) {
            continue;
        }
        SaveUndoGeometry(state, static_cast<int>(i), *object);
        auto* label = dynamic_cast<printables::TextPrintable*>(object);
        if (label == nullptr || (name.front() != 'L' && name.front() != 'K')) {
            continue;
        }
        const print::Font& f = label->Font();
        const printables::TAlignment a = label->Alignment();
        // Must be filled before SetAlignment below, since it keeps the old alignment. The numbers
        // are those of the alignment parameter: 0 left, 1 right, 2 centre.
        state.UndoRecords[i].Attributes =
            TextUndo{.FontName = text::fitSjis(f.name, 32),
                     .FontSize = static_cast<std::int16_t>(f.size),
                     .FontStyle = attributes::FontStyleOf(f),
                     .Alignment = static_cast<std::uint8_t>(a == printables::TAlignment::taRightJustify ? 1
                                                            : a == printables::TAlignment::taCenter     ? 2
                                                                                                        : 0),
                     .FontColor = static_cast<std::uint32_t>(f.color)};
        state.UndoKind = kUndoFont;
        label->SetAlignment(attributes::AlignmentFrom(static_cast<std::uint8_t>(alignment)));
    }
    state.LayoutModified = true;
}

void AlignToFirst(LayoutDocument& layout, EditorState& state, HorizontalAlign horizontal,
                  VerticalAlign vertical, int ppi) {
    if (state.Selection.size() < 2 ||
        (horizontal == HorizontalAlign::None && vertical == VerticalAlign::None)) {
        return;
    }
    const printables::DesignObject* first = layout.Find(state.Selection.front());
    if (first == nullptr) {
        return;
    }
    // The first object is the fixed reference; the loop starts at 1 and leaves it where it stands.
    const SurfaceRect r = BoundsOf(*first);
    // Taken before anything moves, because afterwards nothing would tell the objects this command
    // pushed out from those that were already outside.
    const std::vector<std::string> offBefore = ObjectsOffThePage(layout);
    state.UndoRecords.assign(state.Selection.size(), UndoRecord{});
    SaveUndoGeometry(state, 0, *first);
    for (std::size_t i = 1; i < state.Selection.size(); ++i) {
        printables::DesignObject* o = layout.Find(state.Selection[i]);
        if (o == nullptr) {
            continue;
        }
        SaveUndoGeometry(state, static_cast<int>(i), *o);
        if (horizontal != HorizontalAlign::None) {
            // With the first object at left 100 and width 50, an object 81 wide gets left 100 for
            // Left, 100 + (-31) / 2 = 85 for Centre and 100 + 50 - 81 = 69 for Right.
            const int left = horizontal == HorizontalAlign::Left     ? r.Left
                             : horizontal == HorizontalAlign::Centre ? r.Left + (r.Width - o->Width()) / 2
                                                                     : r.Left + r.Width - o->Width();
            o->SetBounds(left, o->Top(), o->Width(), o->Height());
            SizeFromBounds(*o, {true, false, false, false}, ppi);
        }
        if (vertical != VerticalAlign::None) {
            const int top = vertical == VerticalAlign::Top      ? r.Top
                            : vertical == VerticalAlign::Centre ? r.Top + (r.Height - o->Height()) / 2
                                                                : r.Top + r.Height - o->Height();
            // Left() is read again here, so a horizontal alignment made just above is kept.
            o->SetBounds(o->Left(), top, o->Width(), o->Height());
            SizeFromBounds(*o, {false, true, false, false}, ppi);
        }
    }
    // An edge or centre taken from the first object stops at the page inside its margins: an
    // object the alignment would take outside is brought back in (one outside before stays).
    std::vector<std::string> leftOut;
    for (const std::string& name : ObjectsOffThePage(layout)) {
        if (std::find(offBefore.begin(), offBefore.end(), name) == offBefore.end()) {
            leftOut.push_back(name);
        }
    }
    BringOntoThePage(layout, leftOut);
    state.UndoKind = kUndoGeometry;
    state.LayoutModified = true;
}

GridSizeInput ReadGridSize(const std::string& text) {
    GridSizeInput input;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "5 ", "+5" and "12a" are refused, as is one too large for
    // int. "0", "11" and "-3" do parse and get the range message instead, with NoNumber left
    // false.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        input.NoNumber = true;
        input.Message = "\r\n'" + text + "' は有効な整数値ではありません。";
    } else if (value < 1 || value > 10) {
        input.Message = "\r\nｸﾞﾘｯﾄﾞの大きさは 1 から 10 の範囲で入力してください";
    } else {
        input.Size = value;
    }
    return input;
}

}  // namespace layouteditor
