/*
 * Undo and redo here are the same exchange: recorded values and an object's current values change
 * places, so a second swap brings back the first state. Records pair with selected objects by
 * position, UndoRecords[i] with Selection[i], so the selection has to keep its order between
 * recording and swapping. Attributes beyond geometry and font belong to the first selected object
 * alone, and a caption or picture path travels in UndoText instead of a record. Deletion does not
 * swap: objects move out of the layout into a store held by the editor state, and restoring moves
 * them back and then repairs the links cut on grids that stayed.
 */
#include "layouteditor/undostore.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "layouteditor/designsurface.h"
#include "layouteditor/layoutfiles.h"
#include "layouteditor/linkedgrids.h"
#include "layouteditor/selectionfont.h"
#include "layoutfile/objectattributes.h"
#include "platform/text/cp932.h"
#include "printables/textprintable.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzeimageex.h"
#include "printables/tzelabelex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeshapeex.h"

namespace layouteditor {

namespace {

using printables::RoundHalfAway;

bool undoLabelName(const std::string& name) {
    // The empty test has to come first, because front() on an empty string is undefined.
    return !name.empty() && (name.front() == 'L' || name.front() == 'K');
}

// Encodes right as 1, centre as 2 and anything else as 0. SwapUndoFonts stores this code in the
// record and hands it to attributes::AlignmentFrom on the next swap, so both must agree on the
// numbers.
std::uint8_t undoAlignmentOf(printables::TAlignment a) {
    return a == printables::TAlignment::taRightJustify ? 1 : a == printables::TAlignment::taCenter ? 2 : 0;
}

// The link of a detail or take-off grid; null for any other object.
struct GridLink {
    // Both pointers are set together or both null, and they point into the grid itself, so they
    // are valid only while that grid exists.
    std::uint16_t* No = nullptr;
    std::string* Object = nullptr;
};
// Writing through the result changes the grid. A null object is allowed: dynamic_cast of null
// gives null, so the empty link comes back.
GridLink gridLinkOf(printables::DesignObject* object) {
    if (auto* m = dynamic_cast<printables::TZEMeisaiGridEx*>(object)) {
        return {&m->LinkNo, &m->LinkObject};
    }
    if (auto* h = dynamic_cast<printables::TZEHiroiGrid*>(object)) {
        return {&h->LinkNo, &h->LinkObject};
    }
    return {};
}

bool undoSelected(const EditorState& state, const std::string& name) {
    return std::find(state.Selection.begin(), state.Selection.end(), name) != state.Selection.end();
}

// The grid linked to the grid at selection position `index`, when it has a link and the grid exists.
std::string linkedGridOf(const LayoutDocument& layout, const EditorState& state, int index) {
    // A position outside the selection counts as having no link, so callers may treat a non-empty
    // answer as proof that the index is in range.
    if (index < 0 || static_cast<std::size_t>(index) >= state.Selection.size()) {
        return {};
    }
    const GridLink link = gridLinkOf(layout.Find(state.Selection[static_cast<std::size_t>(index)]));
    // The null test guards the dereferences after it. A link counts only with a non-zero number, a
    // name and a partner still in the layout, so a name left over from a grid already taken out
    // gives an empty answer.
    if (link.No == nullptr || *link.No == 0 || link.Object->empty() || !layout.Exists(*link.Object)) {
        return {};
    }
    return *link.Object;
}

void takeInto(LayoutDocument& layout, const std::string& name, DeletedObjects& deleted) {
    LayoutDocument::TakenObject taken = layout.Take(name);
    // An empty result is dropped, so each stored entry holds an object when it is added;
    // DeleteSelection relies on this when it reads Item->Name without a test.
    if (taken.Item != nullptr) {
        deleted.Objects.push_back(std::move(taken));
    }
}

}  // namespace

// Only the Geometry part of the record is written and its attributes stay as they were. Because
// the kind is overwritten too, a caller recording another kind of change has to set UndoKind after
// this call.
void SaveUndoGeometry(EditorState& state, int Index, const printables::DesignObject& Control) {
    if (Index < 0) {
        return;
    }
    const auto index = static_cast<std::size_t>(Index);
    if (state.UndoRecords.size() <= index) {
        // Index 3 with one record present gives four records, of which 1 and 2 hold default values
        // until they are filled.
        state.UndoRecords.resize(index + 1);
    }
    const Box size = GetObjectSize(Control);
    // Sizes are whole tenths of a millimetre and records hold millimetres: 125 is recorded as
    // 12.5.
    state.UndoRecords[index].Geometry = {size.left / 10.0f, size.top / 10.0f, size.width / 10.0f,
                                         size.height / 10.0f};
    state.UndoKind = kUndoGeometry;
}

void StoreGeometry(LayoutDocument& layout, EditorState& state, printables::DesignObject& Control,
                   SizeFlags flags, int ppi) {
    // Compares addresses, not names. A control that is second or later in the selection gets no
    // record here.
    if (state.Selection.empty() || layout.Find(state.Selection.front()) == &Control) {
        // Must run before SizeFromBounds, which overwrites the Size values that the undo needs.
        SaveUndoGeometry(state, 0, Control);
    }
    SizeFromBounds(Control, flags, ppi);
}

void SwapUndoGeometry(LayoutDocument& layout, EditorState& state, const PageBands& bands, int ppi) {
    std::vector<printables::TZEMeisaiGridEx*> linked;
    // The record list never shrinks when geometry is saved, so it can be longer than the
    // selection; the surplus on either side is ignored.
    const std::size_t n = std::min(state.Selection.size(), state.UndoRecords.size());
    for (std::size_t i = 0; i < n; ++i) {
        printables::DesignObject* object = layout.Find(state.Selection[i]);
        if (object == nullptr) {
            continue;
        }
        UndoGeometry& record = state.UndoRecords[i].Geometry;
        // Taken before SetObjectSize replaces it, since this is what the record holds for the
        // redo.
        const Box now = GetObjectSize(*object);
        // Rounding undoes float error: 0.7 held as a float is slightly less, times 10 gives about
        // 6.9999999, and cutting that off would yield 6 tenths instead of 7.
        SetObjectSize(*object, RoundHalfAway(static_cast<long double>(record.Left) * 10),
                      RoundHalfAway(static_cast<long double>(record.Top) * 10),
                      RoundHalfAway(static_cast<long double>(record.Width) * 10),
                      RoundHalfAway(static_cast<long double>(record.Height) * 10));
        // Pixel bounds are computed from the recorded millimetres, one value per call, with the
        // other three read back from the object. All four calls must come before the record is
        // overwritten below.
        object->SetBounds(object->Left(), printables::MMToPixel(ppi, record.Top), object->Width(),
                          object->Height());
        object->SetBounds(printables::MMToPixel(ppi, record.Left), object->Top(), object->Width(),
                          object->Height());
        object->SetBounds(object->Left(), object->Top(), printables::MMToPixel(ppi, record.Width),
                          object->Height());
        object->SetBounds(object->Left(), object->Top(), object->Width(),
                          printables::MMToPixel(ppi, record.Height));
        record = {now.left / 10.0f, now.top / 10.0f, now.width / 10.0f, now.height / 10.0f};
        // Linked grids are only collected here; their partners follow after the loop, when each
        // selected object with a record already has its swapped geometry.
        if (auto* m = dynamic_cast<printables::TZEMeisaiGridEx*>(object); m != nullptr && m->LinkNo != 0) {
            linked.push_back(m);
        }
    }
    if (linked.empty()) {
        return;
    }
    // The partners store their geometry as they follow, which would record over the swapped records
    // when a partner is selected first: the swapped state is what the next undo needs.
    const std::vector<UndoRecord> swapped = state.UndoRecords;
    // Saving geometry also sets UndoKind to kUndoGeometry. Without keeping the kind, undoing a
    // column width on a linked grid could leave a redo that moves the geometry but not the column.
    const std::int16_t kind = state.UndoKind;
    for (printables::TZEMeisaiGridEx* m : linked) {
        SyncLinkedGrid(layout, state, bands, *m, ppi);
    }
    state.UndoRecords = swapped;
    state.UndoKind = kind;
}

void SwapUndoFonts(LayoutDocument& layout, EditorState& state) {
    const std::size_t n = std::min(state.Selection.size(), state.UndoRecords.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& name = state.Selection[i];
        auto* label = dynamic_cast<printables::TextPrintable*>(layout.Find(name));
        // Null when the record holds the attributes of another kind of object; such an entry is
        // skipped and keeps its contents.
        auto* record = std::get_if<TextUndo>(&state.UndoRecords[i].Attributes);
        if (!undoLabelName(name) || label == nullptr || record == nullptr) {
            continue;
        }
        // Font and alignment are copied before the label changes, as they become the new record.
        const print::Font now = label->Font();
        const printables::TAlignment alignment = label->Alignment();
        print::Font font = attributes::FontFrom(record->FontName, record->FontSize, record->FontStyle,
                                                static_cast<print::Color>(record->FontColor));
        // Strike-out follows the bit of value 8, whatever FontFrom made of the style: 9 turns it
        // on, 1 turns it off.
        font.strikeOut = (record->FontStyle & 8) != 0;
        label->SetFont(font);
        label->SetAlignment(attributes::AlignmentFrom(record->Alignment));
        record->FontName = text::fitSjis(now.name, 32);
        record->FontSize = static_cast<std::int16_t>(now.size);
        record->FontStyle = attributes::FontStyleOf(now);
        record->Alignment = undoAlignmentOf(alignment);
        record->FontColor = static_cast<std::uint32_t>(now.color);
    }
}

bool SwapUndoState(LayoutDocument& layout, EditorState& state, const PageBands& bands, int ppi) {
    const std::int16_t kind = state.UndoKind;
    // The range test relies on the kinds from kUndoGeometry to kUndoColumnWidth being consecutive
    // numbers.
    if (kind < kUndoGeometry || kind > kUndoColumnWidth) {
        return false;
    }
    // These two kinds swap geometry at the end of their own case, so that the recorded size is
    // applied after the picture or column has changed and has the last word.
    if (kind != kUndoPicture && kind != kUndoColumnWidth) {
        SwapUndoGeometry(layout, state, bands, ppi);
    }
    // Guards the front() calls below. The answer is still true, because the kind was one this
    // function handles.
    if (state.Selection.empty() || state.UndoRecords.empty()) {
        return true;
    }
    const std::string& name = state.Selection.front();
    printables::DesignObject* object = layout.Find(name);
    // This reference is taken after the geometry swap above, which may reassign the whole record
    // list. The cases that swap geometry later do not touch the reference afterwards.
    UndoRecord& record = state.UndoRecords.front();
    switch (kind) {
        case kUndoFont:
            SwapUndoFonts(layout, state);
            break;
        case kUndoPrintItem: {
            // Fonts change on the whole selection, while the settings below change on the first
            // object only.
            SwapUndoFonts(layout, state);
            auto* label = dynamic_cast<printables::TZELabelEx*>(object);
            auto* values = std::get_if<TextUndo>(&record.Attributes);
            if (label == nullptr || values == nullptr) {
                break;
            }
            const TextUndo now{.MAuto = label->MAuto(),
                               .Yen = label->Yen(),
                               .Kanma = label->Kanma(),
                               .Space = static_cast<std::int8_t>(label->Space())};
            label->SetMAuto(values->MAuto);
            label->SetYen(values->Yen);
            label->SetKanma(values->Kanma);
            label->SetSpace(values->Space);
            values->MAuto = now.MAuto;
            values->Yen = now.Yen;
            values->Kanma = now.Kanma;
            values->Space = now.Space;
            // With MAuto on, the flagged Size values are read again from the label's pixel bounds,
            // so this has to follow the exchange of settings.
            if (label->MAuto()) {
                SizeFromBounds(*label, {false, false, true, true}, ppi);
            }
            break;
        }
        case kUndoText: {
            SwapUndoFonts(layout, state);
            auto* label = dynamic_cast<printables::TZELabelEx*>(object);
            auto* values = std::get_if<TextUndo>(&record.Attributes);
            if (label == nullptr) {
                break;
            }
            // The caption changes places with UndoText even when the record holds no text
            // attributes; only the MAuto exchange needs them.
            std::string caption = label->Caption();
            label->SetCaption(state.UndoText);
            state.UndoText = std::move(caption);
            if (values != nullptr) {
                const bool mAuto = label->MAuto();
                label->SetMAuto(values->MAuto);
                values->MAuto = mAuto;
            }
            if (label->MAuto()) {
                SizeFromBounds(*label, {false, false, true, true}, ppi);
            }
            break;
        }
        case kUndoShape: {
            auto* shape = dynamic_cast<printables::TZEShapeEx*>(object);
            auto* values = std::get_if<ShapeUndo>(&record.Attributes);
            if (shape == nullptr || values == nullptr) {
                break;
            }
            // The record keeps the pen width in one byte, so a width of 300 is recorded as 255.
            const ShapeUndo now{static_cast<std::uint8_t>(std::clamp(shape->Pen().width, 0, 255)),
                                static_cast<std::uint8_t>(shape->Pen().style),
                                static_cast<std::uint8_t>(shape->Shape()),
                                static_cast<std::uint8_t>(shape->Brush().style),
                                static_cast<std::uint32_t>(shape->Brush().color)};
            // Starts from the current pen so that properties the record does not hold survive; the
            // brush below is built entirely from the record.
            print::Pen pen = shape->Pen();
            pen.width = values->PenWidth;
            pen.style = attributes::PenFrom(values->PenStyle);
            shape->SetPen(pen);
            // Limits the number before the cast: a recorded 9 is drawn as shape 5.
            shape->SetShape(static_cast<printables::TZEShapeType>(std::min<std::uint8_t>(values->Shape, 5)));
            shape->SetBrush(
                {static_cast<print::Color>(values->BrushColor), attributes::BrushFrom(values->BrushStyle)});
            *values = now;
            break;
        }
        case kUndoPicture: {
            auto* picture = dynamic_cast<printables::TZEImageEx*>(object);
            if (picture != nullptr) {
                if (auto* values = std::get_if<PictureUndo>(&record.Attributes)) {
                    const PictureUndo now{picture->AutoSize(), picture->Stretch()};
                    picture->SetAutoSize(values->AutoSize);
                    picture->SetStretch(values->Stretch);
                    *values = now;
                }
                // The picture file comes back only when it still loads; otherwise the picture keeps
                // the file it shows, so that its name never names a file that is no picture.
                if (!state.UndoText.empty() && state.UndoText != picture->FileName()) {
                    // Copied before loading, because a successful load changes the name the
                    // picture reports.
                    std::string previous = picture->FileName();
                    try {
                        picture->LoadFromFile(state.UndoText);
                        // Reached only when the load did not throw. After a failure UndoText still
                        // names the wanted file, so the next undo tries it again.
                        state.UndoText = std::move(previous);
                    } catch (const std::exception&) {
                    }
                }
            }
            SwapUndoGeometry(layout, state, bands, ppi);
            break;
        }
        case kUndoColumnWidth: {
            auto* grid = dynamic_cast<printables::TZEMeisaiGridEx*>(object);
            auto* values = std::get_if<ColumnWidthUndo>(&record.Attributes);
            // Without columns the last index would be -1, so an empty grid is left alone.
            if (grid != nullptr && values != nullptr && grid->ColCount() > 0) {
                const int last = grid->ColCount() - 1;
                // Only the last column's width is exchanged, held as a whole number of
                // ten-thousandths: 12.34 is stored as 123400 and divided back on the next swap.
                const auto taken = static_cast<std::int64_t>(std::llround(grid->GetColWidth(last) * 10000));
                grid->SetColWidth(last, static_cast<double>(values->Width) / 10000);
                values->Width = taken;
            }
            SwapUndoGeometry(layout, state, bands, ppi);
            break;
        }
        // Plain geometry ends here, its swap having been done before the switch.
        default:
            break;
    }
    return true;
}

std::string LinkedGridQuestion(const LayoutDocument& layout, const EditorState& state, int Index) {
    const std::string linked = linkedGridOf(layout, state, Index);
    // Past this test linkedGridOf has found a partner, which proves Index valid for the selection
    // access below.
    if (linked.empty() || undoSelected(state, linked)) {
        return {};
    }
    // The wording follows the first letter of the partner's name: M gives the detail word,
    // anything else the take-off word.
    const std::string word = linked.front() == 'M' ? "明細" : "拾い出し";
    // The band tells which side is being deleted: a grid on the detail band is asked about its
    // header grid, a grid on another band is taken for the header and asked about its source.
    if (layout.BandOf(state.Selection[static_cast<std::size_t>(Index)]) == kDetailBand) {
        return "この明細グリッドは明細ヘッダーグリッドをもっています。明細ヘッダーグリッドも削除しますか？";
    }
    return "この" + word + "ヘッダーグリッドを削除します。リンク元の" + word + "グリッドも削除しますか？";
}

void ConfirmLinkedGridDelete(LayoutDocument& layout, EditorState& state, int Index,
                             const AskLinkedGridDelete& ask, DeletedObjects& deleted) {
    const std::string question = LinkedGridQuestion(layout, state, Index);
    if (question.empty()) {
        return;
    }
    const std::string linked = linkedGridOf(layout, state, Index);
    // An empty callback counts as No, so the partner stays and only its link is cut.
    if (ask && ask(question)) {
        takeInto(layout, linked, deleted);
        return;
    }
    const GridLink link = gridLinkOf(layout.Find(linked));
    if (link.No != nullptr) {
        // Number and name are copied before being cleared, since the link points into the partner.
        // The grid being deleted keeps its own side, so only the staying grid needs an entry here.
        deleted.CutLinks.push_back({linked, *link.No, *link.Object});
        *link.No = 0;
        link.Object->clear();
    }
}

void DeleteTakeoffLink(LayoutDocument& layout, EditorState& state, int Index, DeletedObjects& deleted) {
    const std::string linked = linkedGridOf(layout, state, Index);
    if (!linked.empty()) {
        // Taken even when the partner is itself selected; the loop in DeleteSelection then skips
        // it because it no longer exists.
        takeInto(layout, linked, deleted);
    }
}

std::vector<std::string> DeleteSelection(LayoutDocument& layout, EditorState& state,
                                         const std::string& undoFile, const AskLinkedGridDelete& ask,
                                         int ppi) {
    // Written before anything goes: a snapshot that cannot be written stops the deletion.
    WriteSelectionFile(layout, state.Selection, undoFile, ppi);
    // Filled apart from the state and handed over at the end, so the store of an earlier deletion
    // is not replaced until this one has run through.
    auto deleted = std::make_shared<DeletedObjects>();
    // The selection stays unchanged throughout the loop, because the helpers look objects up by
    // position in it.
    for (std::size_t i = 0; i < state.Selection.size(); ++i) {
        const std::string& name = state.Selection[i];
        if (!layout.Exists(name)) {
            // Deleted already as the linked grid of an earlier one.
            continue;
        }
        // Partners are dealt with before the grid itself is taken, because the link is found
        // through the grid while it is still in the layout.
        if (name.starts_with("MPrt")) {
            ConfirmLinkedGridDelete(layout, state, static_cast<int>(i), ask, *deleted);
        } else if (name.starts_with("HPrt")) {
            DeleteTakeoffLink(layout, state, static_cast<int>(i), *deleted);
        }
        takeInto(layout, name, *deleted);
    }
    // Collected before the store is moved into the state; the names include partners that were not
    // selected.
    std::vector<std::string> names;
    for (const auto& taken : deleted->Objects) {
        names.push_back(taken.Item->Name);
    }
    state.Deleted = std::move(deleted);
    state.FocusRect = {};
    state.SavedRect = {};
    state.MouseState = 0;
    state.UndoKind = kUndoDelete;
    state.Selection.clear();
    return names;
}

std::vector<std::string> RestoreDeletion(LayoutDocument& layout, EditorState& state) {
    std::vector<std::string> restored;
    if (state.Deleted != nullptr) {
        DeletedObjects& deleted = *state.Deleted;
        // In the reverse order of taking, so that every object finds the places it left.
        std::vector<std::string> back;
        for (auto it = deleted.Objects.rbegin(); it != deleted.Objects.rend(); ++it) {
            if (it->Item == nullptr) {
                continue;
            }
            // Copied first, as the item may no longer be held here once Restore has put it back.
            std::string name = it->Item->Name;
            try {
                layout.Restore(*it);
            } catch (const LayoutEditError&) {
                // One object that cannot return does not stop the others; it is missing from the
                // answer and from the new selection.
                continue;
            }
            back.push_back(std::move(name));
        }
        // Turns the list round again to the order of taking: A, B, C come back as C, B, A and are
        // answered as A, B, C.
        restored.assign(back.rbegin(), back.rend());
        // Links are repaired on grids that stayed in the layout; one that has since disappeared is
        // passed over.
        for (const DeletedObjects::CutLink& cut : deleted.CutLinks) {
            const GridLink link = gridLinkOf(layout.Find(cut.Name));
            if (link.No != nullptr) {
                *link.No = cut.LinkNo;
                *link.Object = cut.LinkObject;
            }
        }
        // The store is used up, so a second call without a new deletion restores nothing and
        // leaves an empty selection.
        state.Deleted.reset();
    }
    SurfaceRect all;
    for (const std::string& name : restored) {
        if (const printables::DesignObject* object = layout.Find(name)) {
            all = UnionRect(all, BoundsOf(*object));
        }
    }
    state.Selection = restored;
    state.FocusRect = state.SavedRect = all;
    state.MouseState = restored.empty() ? 0 : 9;
    state.UndoKind = kUndoPaste;
    return restored;
}

}  // namespace layouteditor
