// The design window's edit commands: one step of undo, cut, copy, paste and delete of the selection,
// and the enabling of the Edit, View and popup menus. The undo machine itself is undostore's; the
// clipboard is this window's own file, not the system clipboard.

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <array>
#include <exception>
#include <utility>

#include "layouteditor/alignment.h"
#include "layouteditor/designsurface.h"
#include "layouteditor/editdialogs.h"
#include "layouteditor/layoutfiles.h"
#include "layouteditor/objectdialogs.h"
#include "layouteditor/tform1.h"
#include "layouteditor/undostore.h"
#include "platform/settings/registry.h"
#include "platform/ui/messagebox.h"

namespace layouteditor {

namespace {

// This is handed to the free DeleteSelection as its question callback. A Yes alone counts as
// consent, so closing the box in some other way keeps the grid.
bool askLinkedGridDelete(const std::string& question) {
    return ui::messageBox(question, ui::MessageKind::Warning, ui::Buttons::YesNo) == ui::Answer::Yes;
}

// A selected name that the layout no longer holds is skipped. With nothing selected or found, the
// result is a default-constructed SurfaceRect.
SurfaceRect selectionUnion(const LayoutDocument& layout, const EditorState& state) {
    SurfaceRect all;
    for (const std::string& name : state.Selection) {
        if (const printables::DesignObject* object = layout.Find(name)) {
            all = UnionRect(all, BoundsOf(*object));
        }
    }
    return all;
}

}  // namespace

// Call this once per window: Qt does not merge repeated connections, so a second call would make
// one click run its command twice.
void TForm1::CreateEditCommands() {
    connect(Undo1, &QAction::triggered, this, &TForm1::Undo1Click);
    for (QAction* cut : {Cut1, PnCut}) {
        connect(cut, &QAction::triggered, this, &TForm1::Cut1Click);
    }
    for (QAction* copy : {Copy1, PnCopy}) {
        connect(copy, &QAction::triggered, this, &TForm1::Copy1Click);
    }
    for (QAction* paste : {Paste1, PnPaste}) {
        connect(paste, &QAction::triggered, this, &TForm1::Paste1Click);
    }
    // Both menus recompute their enabling just before they open, so they reflect the selection at
    // that moment.
    connect(Edit1, &QMenu::aboutToShow, this, &TForm1::Edit1Click);
    connect(PopMenu1, &QMenu::aboutToShow, this, &TForm1::PopMenu1Popup);
    for (QAction* yose : {MnYose, PnYose}) {
        connect(yose, &QAction::triggered, this, &TForm1::MnYoseClick);
    }
    MnGrid->setEnabled(true);
    // The creation tools (the take-off grid's SpObj7 stays hidden: take-off grids come only from files).
    for (QToolButton* tool : {SpObj1, SpObj2, SpObj3, SpObj4, SpObj5, SpObj6}) {
        tool->setEnabled(true);
    }
    connect(MnGrid, &QAction::triggered, this, &TForm1::MnGrdSetClick);
    const std::array<std::pair<QAction*, QToolButton*>, 3> alignments = {
        {{MnLeft, SpLeft}, {MnRight, SpRight}, {MnCenter, SpCenter}}};
    // The table's order sets the code given to AlignTexts: 0 for MnLeft, 1 for MnRight, 2 for
    // MnCenter. Reordering the entries changes what the buttons do. The lambdas copy a, because
    // the loop variable is gone by the time they run.
    for (int a = 0; a < 3; ++a) {
        const auto& [menu, button] = alignments[static_cast<std::size_t>(a)];
        menu->setEnabled(true);
        button->setEnabled(true);
        connect(menu, &QAction::triggered, this, [this, a] { MnLeftClick(a); });
        connect(button, &QToolButton::clicked, this, [this, a] { MnLeftClick(a); });
    }
    Edit1Click();
}

// The namespace qualifier is required, since the bare name would find this member and hide the
// free function.
void TForm1::SaveUndoGeometry(int Index, printables::DesignObject& Control) {
    layouteditor::SaveUndoGeometry(State, Index, Control);
}

// The four flags are packed by position, so their order must stay left, top, width, height.
void TForm1::StoreGeometry(printables::DesignObject& Control, bool Left, bool Top, bool Width, bool Height) {
    layouteditor::StoreGeometry(Layout, State, Control, {Left, Top, Width, Height});
}

// The kind is copied first, so the font test after SwapUndoState still sees the kind being undone,
// whatever the swap leaves in State. The range test relies on the numeric order of the kUndo
// constants. A kind that no branch takes only refreshes the menus.
void TForm1::Undo1Click() {
    const std::int16_t kind = State.UndoKind;
    if (kind >= kUndoGeometry && kind <= kUndoColumnWidth) {
        if (State.CurrentBand == 0 && !State.Selection.empty()) {
            State.CurrentBand = Layout.BandOf(State.Selection.front());
        }
        DrawHandles(false);
        SwapUndoState(Layout, State, bands_);
        // The rectangle is measured after the swap because the objects may now have other bounds.
        State.FocusRect = selectionUnion(Layout, State);
        State.MouseState = 9;
        CommitDesignChange();
        if (kind == kUndoFont || kind == kUndoPrintItem || kind == kUndoText) {
            ShowSelectionFont();
        }
        State.LayoutModified = true;
    } else if (kind == kUndoPaste) {
        // A paste is undone through the ordinary deletion, so the linked grid question can come up
        // here too.
        DeleteSelection();
    } else if (kind == kUndoPage) {
        UndoPageChange();
    } else if (kind == kUndoDelete) {
        DrawHandles(false);
        RestoreDeletion(Layout, State);
        ShowLayoutObjects();
        Mouse.FocusOn = 0;
        DrawHandles(true);
        State.LayoutModified = true;
    }
    Edit1Click();
}

void TForm1::DeleteSelection() {
    // Hosts retired by an earlier deletion go before the objects they show.
    for (DesignBand* band : {QRBand1, QRBand4, QRBand2, QRBand3}) {
        band->ClearRetired();
    }
    std::vector<std::string> deleted;
    try {
        // If this throws, the method leaves before any host is dropped or the layout is marked
        // modified.
        deleted = layouteditor::DeleteSelection(Layout, State, Work.Path(kUndoFile), askLinkedGridDelete);
    } catch (const std::exception& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
        return;
    }
    // Later: the deletion may come from an object's own event.
    for (DesignBand* band : {QRBand1, QRBand4, QRBand2, QRBand3}) {
        band->DropHostsLater(deleted);
        band->unsetCursor();
    }
    Mouse.FocusOn = 0;
    // An empty list means that no object went, so the modified flag is left as it was.
    if (!deleted.empty()) {
        State.LayoutModified = true;
    }
    DrawHandles(false);
}

// The copy comes first and a failed one ends the command, so objects are not deleted without
// having reached the clipboard file.
void TForm1::Cut1Click() {
    try {
        Copy1Click();
    } catch (const std::exception& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
        return;
    }
    DeleteSelection();
}

void TForm1::Copy1Click() {
    if (State.Selection.empty()) {
        return;
    }
    WriteSelectionFile(Work.Path(kClipboardFile));
    // This is set only after the write has returned. Both paste actions are enabled from this
    // flag, so a throwing write does not offer a paste that was not there before.
    State.ClipboardFilled = true;
    Edit1Click();
}

void TForm1::Paste1Click() {
    try {
        PasteFromFile(Work.Path(kClipboardFile));
    } catch (const std::exception& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
    }
}

void TForm1::WriteSelectionFile(const std::string& fileName) {
    layouteditor::WriteSelectionFile(Layout, State.Selection, fileName);
}

// The old selection is dropped first, so that the steps after the read, which work on
// State.Selection, do not touch objects selected earlier.
void TForm1::PasteFromFile(const std::string& fileName) {
    if (!State.Selection.empty()) {
        ClearSelection();
    }
    ReadCompactLayoutFile({Layout, State, PreviewPictureFolder()}, fileName, false, true);
    // Objects copied from a wider paper or a taller band land inside this page.
    BringOntoThePage(Layout, State.Selection);
    ShowLayoutObjects();
    // This is written after BringOntoThePage, so the undo file describes the objects where they
    // finally lie.
    WriteSelectionFile(Work.Path(kUndoFile));
    State.UndoKind = kUndoPaste;
    State.LayoutModified = true;
    // The file may have brought in no objects, and front() on an empty selection is undefined.
    if (!State.Selection.empty()) {
        State.CurrentBand = Layout.BandOf(State.Selection.front());
        // The pasted group is dragged as one.
        State.FocusRect = State.SavedRect = selectionUnion(Layout, State);
        State.MouseState = 9;
        CommitDesignChange();
    }
    Edit1Click();
}

// The alignment code is passed on unchanged. The early return also protects the front() call
// below.
void TForm1::MnLeftClick(int alignment) {
    if (State.Selection.empty()) {
        return;
    }
    AlignTexts(Layout, State, alignment);
    State.CurrentBand = Layout.BandOf(State.Selection.front());
    State.MouseState = 9;
    CommitDesignChange();
}

// Aligning to the first object needs a second one to move, hence the minimum of two, which both
// menus also apply.
void TForm1::MnYoseClick() {
    if (State.Selection.size() < 2) {
        return;
    }
    TFrmYose dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        DrawHandles(false);
        AlignToFirst(Layout, State, dialog.Horizontal(), dialog.Vertical());
        State.FocusRect = selectionUnion(Layout, State);
    }
    State.CurrentBand = Layout.BandOf(State.Selection.front());
    State.MouseState = 9;
    CommitDesignChange();
}

// A cancelled dialog changes neither the current snap size nor the stored one.
void TForm1::MnGrdSetClick() {
    TFrmGrd dialog(State.SnapSize, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    State.SnapSize = static_cast<std::int16_t>(dialog.Size());
    settings::Registry(kVendorKey).writeInteger(kEditorSection, "Grid", State.SnapSize);
}

// A disabled QAction cannot be triggered, so undo, copy and paste call this themselves instead of
// waiting for the menu to open.
void TForm1::Edit1Click() {
    const bool any = !State.Selection.empty();
    MnYose->setEnabled(State.Selection.size() >= 2);
    for (QAction* command : {MnBrng, MnSend, Cut1, Copy1}) {
        command->setEnabled(any);
    }
    Paste1->setEnabled(State.ClipboardFilled);
    Undo1->setEnabled(State.UndoKind != kUndoNone);
}

// With three objects selected, for example, PnInfo, PnFront and PnBack are off, while PnYose,
// PnCut and PnCopy are on.
void TForm1::PopMenu1Popup() {
    const std::size_t selected = State.Selection.size();
    PnInfo->setEnabled(selected == 1);
    PnFront->setEnabled(PnInfo->isEnabled());
    PnBack->setEnabled(PnInfo->isEnabled());
    PnYose->setEnabled(selected > 1);
    PnCut->setEnabled(selected > 0);
    PnCopy->setEnabled(PnCut->isEnabled());
    PnPaste->setEnabled(State.ClipboardFilled);
    Undo1->setEnabled(State.UndoKind != kUndoNone);
}

}  // namespace layouteditor
