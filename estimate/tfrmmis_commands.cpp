// The estimate window's 見積書 and Edit menu commands: pages, recalculation, special lines, the
// text and line clipboard, line deletion and the removal of zero lines.
#include "estimate/tfrmmis.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "core/guidance.h"
#include "core/linecode.h"
#include "core/rowops.h"
#include "core/settingsrecord.h"
#include "core/settingsregistry.h"
#include "core/tfrmdbm.h"
#include "core/ui/formulahost.h"
#include "core/ui/tzegrid.h"
#include "docfiles/undosnapshot.h"
#include "estimate/coveredit.h"
#include "estimate/coverpage.h"
#include "estimate/detailentry.h"
#include "estimate/itemlabels.h"
#include "estimate/recalcengine.h"
#include "estimate/tfrdelmei.h"
#include "estimate/tfrsai1.h"
#include "estimate/windowtotalshost.h"
#include "masters/tfrmjmei.h"
#include "platform/db/database.h"
#include "platform/text/format.h"
#include "platform/ui/application.h"
#include "platform/ui/datasource.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progressbox.h"
#include "platform/ui/qtconvert.h"
#include "platform/ui/tablemodel.h"

namespace estimate {

namespace {

// Carries out the window's menu and edit commands on the header table TblKen, the line table
// TblMei and the grid DBGrd1. Handlers run when a menu opens set which commands are enabled, and
// the clipboard commands ask editTarget whether they act on text, whole lines or the grid's cell
// editor. Pasting and deleting marked lines follow one path: post an open line, write the undo
// snapshot, change the work tables through core with a WindowTotalsHost, then let showChangedLines
// read the window again and write the recovery data. Full recalculation and the removal of zero
// lines run RecalcEngine with the header's tax validation events detached.
bool clipboardHasText() {
    const QClipboard* clipboard = QApplication::clipboard();
    return clipboard != nullptr && !clipboard->text().isEmpty();
}

}  // namespace

// PgcMisChanging can refuse the switch, and then nothing has changed yet. K3 leads to Tbs2 and K5
// to Tbs4; a null or other sender leads to the cover, Tbs1.
void TFrmMis::K2Click(QAction* sender) {
    if (!PgcMisChanging()) {
        return;
    }
    QWidget* page = Tbs1;
    if (sender == action("K3")) {
        // A blank LKouNo means no item has been shown so far, so item 0 is loaded before its page
        // comes to the front.
        if (LKouNo->text().isEmpty()) {
            ShowKouItem(0);
        }
        page = Tbs2;
    } else if (sender == action("K5")) {
        page = Tbs4;
    }
    if (PgcMis->currentWidget() != page) {
        PgcMis->setCurrentWidget(page);  // runs PgcMisChange
    } else {
        // Qt sends no change signal when the page is already the current one, so the page handler
        // is called by hand to get the same result.
        PgcMisChange();
    }
    // Lines asked for from the menu's keys are typed next: the keys go to the grid, not to a tab
    // bar, a control of the page left or the item tree the page switch hands them to.
    if (QWidget* focus = QApplication::focusWidget();
        page == Tbs2 && focus != DBGrd1 && !DBGrd1->isAncestorOf(focus)) {
        DBGrd1->setFocus();
    }
    if (page == Tbs1) {
        FocusCover();
    }
}

// Focus that is already inside the cover is left where it is. With no focus widget at all,
// isAncestorOf gets null and answers false, so the keys go to EditMisNo2 if that is enabled. The
// guidance is shown in either case.
void TFrmMis::FocusCover() {
    if (PgcMis->currentWidget() == Tbs1 && !Tbs1->isAncestorOf(QApplication::focusWidget()) &&
        Tbs1->EditMisNo2->isEnabled()) {
        Tbs1->EditMisNo2->setFocus(Qt::OtherFocusReason);
    }
    showCoverGuidance();
}

// Sets the enabled state of the 見積書 commands from the current page, the current line and the edit
// state. hasLines already includes the page test, so the line's fields are read only with Tbs2 in
// front and a line to read.
void TFrmMis::K1Click() {
    const bool detail = PgcMis->currentWidget() == Tbs2;
    const bool hasLines = detail && !TblMei.isEmpty();
    const bool editing = LineEditing();
    // Item 0 has nothing above it, so going up needs a shown item number greater than 0.
    action("MnUeKai")->setEnabled(detail && !editing && shownItem() > 0);
    const std::optional<int> code = hasLines ? core::LinkedItemNo(TblMei.field("fHinCD")) : std::nullopt;
    bool down = false;
    if (QAction* sp = main_.mainAction("SpSitakai")) {
        down = sp->isEnabled();
    }
    // While FGridEditing is set, the line's own code decides whether there is an item to go down
    // to; otherwise the command follows the state of the main window's SpSitakai action.
    action("MnSitaKai")
        ->setEnabled(detail && !editing &&
                     (entryState_.FGridEditing ? code.has_value() : (hasLines && down)));
    const std::optional<int> number = hasLines ? core::ReadCode(TblMei.field("fHinCD")) : std::nullopt;
    const bool tableInput = action("MnDEdit")->isChecked();
    // Subtotal and tax lines lie above the link codes too and have to be excluded by name. A code
    // that cannot be read leaves number empty and disables the command.
    action("MnMEdit")->setEnabled(hasLines && number && core::IsAboveLinkCodes(*number) && !tableInput &&
                                  *number != core::code::kSubtotal && *number != core::code::kTax);
    // The range commands work on the lines as a whole: in line selection, or in table-form input
    // while no line is being edited.
    const bool rowSelect = DBGrd1->Options().contains(TZEGrid::dgRowSelect);
    // Line selection is enough by itself, even with a line open for editing; without it,
    // FGridEditing must be set and no line may be in edit or insert.
    action("MnHani1")->setEnabled(core::FrmDbm != nullptr && hasLines &&
                                  (rowSelect || (entryState_.FGridEditing && !editing)));
    // Copies the state just given to MnHani1, so it has to stay after that statement; the same
    // holds for MnTou below.
    action("MnKin")->setEnabled(action("MnHani1")->isEnabled());
    // 品登録 follows 範囲処理, for item lines.
    action("MnTou")->setEnabled(action("MnHani1")->isEnabled() && number && core::IsAboveLinkCodes(*number));
    action("MnKuri")->setEnabled(TblKen.field("fPHyo").asString() == "2");
    action("MnZaiTan")->setEnabled(PgcMis->currentWidget() == Tbs4 && BtnTan1->isEnabled());
    action("MnHSet")->setEnabled(detail);
    action("MnLayout")->setEnabled(detail && shownItem() > 0);
}

// Only the K11 action asks for options. Any other sender, null included, recalculates at once with
// tax mode 1 and option 0.
void TFrmMis::K11Click(QObject* sender) {
    int taxMode = 1;
    int option = 0;
    if (sender != nullptr && sender == action("K11")) {
        QApplication::beep();
        TFrSai1 dialog(this);
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        option = dialog.FCompositeOption;
        // The tax mode is read after the dialog is accepted; a header field that is not a number
        // counts as 0.
        taxMode = text::parseInt(TblKen.field("fZSyori").asString()).value_or(0);
    }
    ui::HourGlass hourGlass;
    const bool detail = PgcMis->currentWidget() == Tbs2;
    // Posting first puts the values being typed into the table, so that the snapshot and the
    // recalculation both include them.
    if (LineEditing()) {
        TblMei.post();
    }
    // The place is kept as a line number because the lines are ranged and shown again after the
    // run; locate finds the number in the new view.
    std::optional<int> line;
    if (detail && !TblMei.isEmpty()) {
        line = static_cast<int>(TblMei.field("fGyoNo").asInteger());
    }
    const docfiles::WorkTables tables = workTables();
    // The snapshot must be written before the engine starts, as it has to hold the values from
    // before the recalculation. It goes to slot 1 and is then copied to slot 2.
    docfiles::WriteUndoSnapshot(tables, key(), 1);
    docfiles::CopyUndoSnapshot(tables, 1, 2);
    main_.setUndoAvailable(true);
    bool stopped = false;
    {
        // The tax settings' questions must not run again for the header the recalculation posts;
        // the line table's events and range are the engine's to hold for the run.
        db::DetachEvent rate(TblKen.fieldEvents("fZRitsu").onValidate);
        db::DetachEvent rounding(TblKen.fieldEvents("fZHasu").onValidate);
        WindowTotalsHost host(this);
        RecalcEngine engine(*this, calcTables(), host);
        ui::ProgressBox progress(this);
        engine.setProgress(&progress);
        struct Rerange {
            TFrmMis& w;
            // Declared last in the block, this runs first when the block ends, while the header
            // events are still detached. An exception must not leave a destructor, least of all
            // during unwinding, where it would end the program, so it is caught and logged.
            ~Rerange() {
                try {
                    w.RangeLines(w.shownItem());
                } catch (...) {
                    // The error that ended the run is the one the user sees.
                    ui::logSecondaryError("estimate window: lines of the shown item not ranged again");
                }
            }
        } rerange{*this};
        try {
            // Item 0 is passed whatever item is shown. Only RunStopped is caught here; another
            // error leaves the method after the range and the events are restored, and skips the
            // steps below.
            engine.RecalcItem(0, taxMode, option);
        } catch (const ui::RunStopped&) {
            stopped = true;
        }
    }
    // A stopped run does not mark the estimate as changed, but it does not clear a mark set by
    // earlier work either.
    FModified = FModified || !stopped;
    // An item is shown again only if the line page is in front or an item was shown before;
    // otherwise K2Click loads one when the page is opened.
    if (detail || !LKouNo->text().isEmpty()) {
        ShowKouItem(shownItem());
    }
    if (detail && line) {
        TblMei.locate("fGyoNo", db::Value(*line));
    }
    // After a stop the view has been read again, but no recovery data is written.
    if (stopped) {
        ui::messageBox("\r\n再計算を中止しました。見積は元のままです。", ui::MessageKind::Information);
        return;
    }
    WriteRecovery();
}

// Gives the current line a fixed code and then moves the cell to fMei in the same row, ready for
// typing. needsLines keeps subtotal and tax from starting an empty item, while comment and payment
// lines may be its first line. If AssignItemCode refuses the code, the cell and the focus stay
// where they are.
void TFrmMis::specialLine(int code, bool needsLines) {
    if (!detail_ || (needsLines && TblMei.isEmpty())) {
        return;
    }
    if (!AssignItemCode(std::to_string(code))) {
        return;
    }
    const auto& columns = DBGrd1->Columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].FieldName == "fMei") {
            // The position in Columns() is used directly as the model's column number, so the two
            // must keep the same order. Without an fMei column the current cell does not move.
            DBGrd1->setCurrentIndex(
                DBGrd1->model()->index(DBGrd1->currentIndex().row(), static_cast<int>(i)));
            break;
        }
    }
    DBGrd1->setFocus();
}

void TFrmMis::MnSyouClick() {
    specialLine(core::code::kSubtotal, true);
}

void TFrmMis::MnZeiClick() {
    specialLine(core::code::kTax, true);
}

void TFrmMis::MnRemClick() {
    specialLine(core::code::kComment, false);
}

void TFrmMis::MnNyuClick() {
    specialLine(core::code::kPayment, false);
}

void TFrmMis::MnKakeClick() {
    // The entry can be absent: DetailEntry::Create returns null when there is no core::FrmDbm.
    if (detail_) {
        detail_->MnKakeClick();
        TakeKeysBack();
    }
}

void TFrmMis::MnDEditClick() {
    if (detail_) {
        detail_->MnDEditClick();
    }
}

void TFrmMis::MnJyoClick() {
    if (core::FrmDbm == nullptr) {
        return;
    }
    // Adapter that lets the dialog work on this window's header table. It holds a reference and is
    // declared before the dialog, so it outlives it.
    struct Header : masters::ConditionNameTarget {
        explicit Header(db::Table& t) : table(t) {}
        db::Table& HeaderTable() override { return table; }
        db::Table& table;
    } header(TblKen);
    masters::TFrmJMei dialog(*core::FrmDbm, this);
    dialog.SetSelectionMode(header);
    // The header is posted only if the dialog was accepted and left it in edit or insert; after a
    // cancel an edit that is open stays open. The cover's words are refreshed both ways.
    if (dialog.exec() == QDialog::Accepted &&
        (TblKen.state() == db::TableState::Edit || TblKen.state() == db::TableState::Insert)) {
        TblKen.post();
    }
    Tbs1->refreshWords();
}

// Patterns above 10 take their name from a menu item: pattern 13 reads MnPat3, and a caption
// "ABC(&3)" is passed on as "ABC". Patterns up to 10 are passed with an empty name.
void TFrmMis::K4Click() {
    const int pattern = GridPatternNo();
    std::string name;
    if (pattern > 10) {
        name = action("MnPat" + std::to_string(pattern - 10))->text().toStdString();
        // A named pattern carries the accelerator RefreshView appended; an unnamed one is passed whole.
        const std::string suffix = "(&" + std::to_string(pattern - 10) + ")";
        // The size test is strict, so a caption made of nothing but the accelerator is not cut
        // down to an empty name.
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            name.erase(name.size() - suffix.size());
        }
    }
    main_.ShowColumnDialog(pattern, name);
}

void TFrmMis::file1Click() {
    // Besides the page, this export needs an entry of CbHat beyond the first; index 0 and no
    // selection (-1) both disable it.
    action("MnExp2")->setEnabled(PgcMis->currentWidget() == Tbs4 && CbHat->currentIndex() > 0);
    action("MnExp3")->setEnabled(PgcMis->currentWidget() == Tbs4);
    action("MnInpMei")->setEnabled(PgcMis->currentWidget() == Tbs2 && !LineEditing());
}

void TFrmMis::MnYokoMaxClick() {
    QMdiArea* area = main_.mdiArea();
    // The parent is the frame that the MDI area places, so that is what gets resized; its top and
    // height are kept. Without a parent the window itself is used.
    QWidget* frame = parentWidget() != nullptr ? parentWidget() : this;
    if (area != nullptr) {
        frame->setGeometry(0, frame->y(), area->viewport()->width(), frame->height());
    }
}

void TFrmMis::setGridEditing(bool on) {
    DBGrd1->setEditingMode(on);
}

// Insert counts as editing too, so a new line not yet posted is also posted by the commands that
// test this.
bool TFrmMis::LineEditing() const {
    return TblMei.state() == db::TableState::Edit || TblMei.state() == db::TableState::Insert;
}

// Builds the grid's popup menu and connects it and the Edit menu to shared handlers. Both menus
// set their enabled states each time they are about to show.
void TFrmMis::createEditCommands() {
    // Connects an existing menu action and adds its popup counterpart. Each passes itself as the
    // sender, because editTarget treats a command from the popup differently.
    const auto twin = [this](const char* name, const char* caption, void (TFrmMis::*handler)(QObject*)) {
        QAction* menu = action(name);
        menu->setEnabled(true);
        connect(menu, &QAction::triggered, this,
                [this, menu, handler] { runGuarded([this, menu, handler] { (this->*handler)(menu); }); });
        QString popupName = QString::fromLatin1(name);
        // The last character turns from 1 to 2, so "Cut1" gives "Cut2". PopMn2Popup finds the
        // actions by these names and uses the result without a null test, so names and lists must
        // be changed together.
        popupName.back() = QChar('2');
        QAction* popup = PopMn2->addAction(caption);
        popup->setObjectName(popupName);
        connect(popup, &QAction::triggered, this,
                [this, popup, handler] { runGuarded([this, popup, handler] { (this->*handler)(popup); }); });
    };
    {
        // Undo takes no sender here and so does not go through twin, but it needs the same kind of
        // name for PopMn2Popup.
        QAction* undo = PopMn2->addAction("元に戻す(&U)");
        undo->setObjectName("Undo2");
        connect(undo, &QAction::triggered, this, [this] { runGuarded([this] { Undo1Click(); }); });
    }
    PopMn2->addSeparator();
    twin("Cut1", "切り取り(&T)", &TFrmMis::Cut1Click);
    twin("Copy1", "ｺﾋﾟｰ(&C)", &TFrmMis::Copy1Click);
    twin("Paste1", "貼り付け(&P)", &TFrmMis::Paste1Click);
    twin("Delete1", "削除(&D)", &TFrmMis::Delete1Click);
    PopMn2->addSeparator();
    twin("SelectAll1", "すべて選択(&A)", &TFrmMis::SelectAll1Click);
    QAction* range = PopMn2->addAction("範囲指定(&H)");
    range->setObjectName("MnHani2");
    range->setEnabled(false);
    connect(range, &QAction::triggered, this, [this] { runGuarded([this] { MnHani2Click(); }); });
    QAction* properties = PopMn2->addAction("明細ﾌﾟﾛﾊﾟﾃｨ(&1)");
    properties->setObjectName("MnPEdit2");
    connect(properties, &QAction::triggered, this, [this] { runGuarded([this] { MnMEditClick(); }); });
    connect(Edit1, &QMenu::aboutToShow, this, [this] { runGuarded([this] { Edit1Click(); }); });
    connect(PopMn2, &QMenu::aboutToShow, this, [this] { runGuarded([this] { PopMn2Popup(); }); });
    DBGrd1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt reports the point for a scroll area in viewport coordinates, hence the mapping through
    // viewport().
    connect(DBGrd1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopMn2->popup(DBGrd1->viewport()->mapToGlobal(at)); });
}

// Decides what an edit command acts on. A focused CoverEdit comes first, then the grid, then the
// memo. The grid also counts without focus when the command comes from the popup on Tbs2. On the
// grid, dgRowSelect chooses whole lines; otherwise the cell editor is meant.
TFrmMis::EditTarget TFrmMis::editTarget(QObject* sender) const {
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<CoverEdit*>(focus) != nullptr) {
        return EditTarget::Text;
    }
    const auto* item = qobject_cast<QAction*>(sender);
    const bool fromPopup = item != nullptr && PopMn2->actions().contains(item);
    const bool onGrid = focus != nullptr && (focus == DBGrd1 || DBGrd1->isAncestorOf(focus));
    if (onGrid || (fromPopup && PgcMis->currentWidget() == Tbs2)) {
        return DBGrd1->Options().contains(TZEGrid::dgRowSelect) ? EditTarget::Lines : EditTarget::GridEditor;
    }
    if (focus != nullptr && focus == Tbs1->DBMemo1) {
        return EditTarget::Text;
    }
    return EditTarget::None;
}

// Without a sender, the menu's own Cut1 action stands in, so the popup rule of editTarget does not
// apply.
void TFrmMis::Edit1Click(QObject* sender) {
    QWidget* focus = QApplication::focusWidget();
    auto* edit = qobject_cast<CoverEdit*>(focus);
    QPlainTextEdit* memo = focus != nullptr && focus == Tbs1->DBMemo1 ? Tbs1->DBMemo1 : nullptr;
    const auto enable = [this](std::initializer_list<const char*> names, bool on) {
        for (const char* name : names) {
            action(name)->setEnabled(on);
        }
    };
    // A command is offered only where its handler has something to act on: the target is decided
    // as the handlers decide it.
    switch (editTarget(sender != nullptr ? sender : action("Cut1"))) {
        case EditTarget::Text: {
            const bool canUndo = edit != nullptr ? edit->isUndoAvailable()
                                                 : memo != nullptr && memo->document()->isUndoAvailable();
            const bool selected = edit != nullptr ? edit->hasSelectedText()
                                                  : memo != nullptr && memo->textCursor().hasSelection();
            // Two kinds of undo count here: the window's snapshot and the text control's own
            // history.
            action("Undo1")->setEnabled(main_.undoAvailable() || canUndo);
            enable({"Cut1", "Copy1", "Delete1"}, selected);
            action("Paste1")->setEnabled(clipboardHasText());
            action("SelectAll1")->setEnabled(true);
            break;
        }
        case EditTarget::Lines: {
            // A line numbered 0 is not treated as a line that can be cut, copied or deleted.
            const bool current = !TblMei.isEmpty() && TblMei.field("fGyoNo").asInteger() != 0;
            enable({"Cut1", "Copy1", "Delete1", "SelectAll1"}, current);
            // Paste needs a single place to go, so more than one marked row disables it;
            // Paste1Click makes the same test again.
            action("Paste1")->setEnabled(DBGrd1->SelectedRows().size() <= 1 && main_.pasteAvailable());
            action("Undo1")->setEnabled(main_.undoAvailable());
            break;
        }
        case EditTarget::GridEditor:
            action("Undo1")->setEnabled(DBGrd1->CanUndo());
            enable({"Cut1", "Copy1", "Delete1"}, DBGrd1->GetSelLength() > 0);
            // Pasting and selecting all need an open cell editor, while cut, copy and delete need
            // selected characters in it.
            action("Paste1")->setEnabled(DBGrd1->EditorMode() && clipboardHasText());
            action("SelectAll1")->setEnabled(DBGrd1->EditorMode());
            break;
        case EditTarget::None:
            enable({"Cut1", "Copy1", "Delete1", "Paste1", "SelectAll1"}, false);
            action("Undo1")->setEnabled(main_.undoAvailable());
            break;
    }
}

void TFrmMis::PopMn2Popup() {
    // Cut2 is passed so that the target is decided as for a popup command. Edit1Click sets the
    // main menu's actions, and the loop then copies each state to its counterpart, for example
    // Paste1 to Paste2.
    Edit1Click(findChild<QAction*>("Cut2"));
    for (const char* name : {"Undo", "Cut", "Copy", "Paste", "Delete", "SelectAll"}) {
        const std::string base(name);
        findChild<QAction*>(QString::fromStdString(base + "2"))->setEnabled(action(base + "1")->isEnabled());
    }
    if (QAction* range = findChild<QAction*>("MnHani2")) {
        QWidget* focus = QApplication::focusWidget();
        const bool onGrid = focus != nullptr && (focus == DBGrd1 || DBGrd1->isAncestorOf(focus));
        const bool browsing = TblMei.state() == db::TableState::Browse;
        // Stricter than the Lines target: the grid must really hold the focus, and the table must
        // be in browse state on a line numbered above 0.
        range->setEnabled(onGrid && DBGrd1->Options().contains(TZEGrid::dgRowSelect) && browsing &&
                          !TblMei.isEmpty() && TblMei.field("fGyoNo").asInteger() > 0);
    }
    if (QAction* properties = findChild<QAction*>("MnPEdit2")) {
        const QAction* sp = main_.mainAction("SpPEdit");
        properties->setEnabled(sp != nullptr && sp->isEnabled());
    }
}

void TFrmMis::Cut1Click(QObject* sender) {
    switch (editTarget(sender)) {
        case EditTarget::Text:
            if (auto* edit = qobject_cast<CoverEdit*>(QApplication::focusWidget())) {
                edit->cut();
            } else {
                Tbs1->DBMemo1->cut();
            }
            break;
        case EditTarget::Lines:
            // The copy has to come first, since the deletion removes the rows it reads. Cutting
            // asks no question.
            CopySelectedLines();
            DeleteSelectedLines(false);
            break;
        case EditTarget::GridEditor:
            DBGrd1->CutToClipboard();
            break;
        case EditTarget::None:
            break;
    }
}

void TFrmMis::Copy1Click(QObject* sender) {
    switch (editTarget(sender)) {
        case EditTarget::Text:
            if (auto* edit = qobject_cast<CoverEdit*>(QApplication::focusWidget())) {
                edit->copy();
            } else {
                Tbs1->DBMemo1->copy();
            }
            break;
        case EditTarget::Lines:
            CopySelectedLines();
            // Dropping the marks also lets a paste follow at once, as Paste1Click does nothing
            // while several rows are marked.
            DBGrd1->clearSelection();
            break;
        case EditTarget::GridEditor:
            DBGrd1->CopyToClipboard();
            break;
        case EditTarget::None:
            break;
    }
}

void TFrmMis::Delete1Click(QObject* sender) {
    switch (editTarget(sender)) {
        case EditTarget::Text:
            // The header must be in edit state before its text is changed from here; an edit or
            // insert already open is kept.
            if (TblKen.state() == db::TableState::Browse) {
                TblKen.edit();
            }
            if (auto* edit = qobject_cast<CoverEdit*>(QApplication::focusWidget())) {
                edit->del();
            } else {
                // textCursor() returns a copy of the cursor, but removing through it changes the
                // memo's document all the same.
                Tbs1->DBMemo1->textCursor().removeSelectedText();
            }
            break;
        case EditTarget::Lines:
            DeleteSelectedLines(true);
            break;
        case EditTarget::GridEditor:
            DBGrd1->ClearSelection();
            break;
        case EditTarget::None:
            break;
    }
}

void TFrmMis::SelectAll1Click(QObject* sender) {
    switch (editTarget(sender)) {
        case EditTarget::Text:
            if (auto* edit = qobject_cast<CoverEdit*>(QApplication::focusWidget())) {
                edit->selectAll();
            } else {
                Tbs1->DBMemo1->selectAll();
            }
            break;
        case EditTarget::Lines: {
            if (TblMei.isEmpty()) {
                return;
            }
            ui::HourGlass hourGlass;
            // Collects a bookmark for every line in the table's current range. The controls are
            // disabled meanwhile so the grid does not follow the cursor, which is put back before
            // the rows are marked.
            std::vector<db::Bookmark> marks;
            {
                db::ControlsDisabled quiet(TblMei);
                const db::Bookmark here = TblMei.bookmark();
                for (TblMei.first(); !TblMei.eof(); TblMei.next()) {
                    marks.push_back(TblMei.bookmark());
                }
                TblMei.gotoBookmark(here);
            }
            DBGrd1->setSelectedRows(marks);
            break;
        }
        case EditTarget::GridEditor:
            DBGrd1->SelectAll();
            break;
        case EditTarget::None:
            break;
    }
}

void TFrmMis::Paste1Click(QObject* sender) {
    switch (editTarget(sender)) {
        case EditTarget::Text:
            if (auto* edit = qobject_cast<CoverEdit*>(QApplication::focusWidget())) {
                edit->paste();
            } else {
                Tbs1->DBMemo1->paste();
            }
            return;
        case EditTarget::GridEditor:
            DBGrd1->PasteFromClipboard();
            return;
        case EditTarget::None:
            return;
        case EditTarget::Lines:
            break;
    }
    if (DBGrd1->SelectedRows().size() > 1) {
        return;
    }
    // Posted before the count and the line number are read, so that a line still being inserted is
    // included in both.
    if (LineEditing()) {
        TblMei.post();
    }
    const int item = shownItem();
    const int count = TblMei.recordCount();
    int target = TblMei.isEmpty() ? 1 : std::max(1, TblMei.field("fGyoNo").asInteger());
    if (count > 0 && count == target) {
        TFrmPst dialog(this);
        if (dialog.exec() == QDialog::Accepted) {
            target = count + 1;
        }
    }
    entryState_.FInsRow = static_cast<std::int16_t>(target);
    // Sets FInsRow back to 0 on every way out, including a paste that fails or throws.
    struct ClearInsRow {
        std::int16_t& row;
        ~ClearInsRow() { row = 0; }
    } clearInsRow{entryState_.FInsRow};
    ui::HourGlass hourGlass;
    writeUndoSnapshot();
    WindowTotalsHost host(this);
    // A false result ends the command without marking the estimate as changed or reading the view
    // again.
    if (!core::PasteWorkLines(calcTables(), host, key(), item, target)) {
        return;
    }
    FModified = true;
    showChangedLines(target);
    // The pasted line the cursor stands on is the one marked, not the row marked before the paste,
    // which the rows read again would keep.
    if (!TblMei.isEmpty()) {
        DBGrd1->setSelectedRows({TblMei.bookmark()});
    }
}

// Must be called before the work tables are changed, or the snapshot would hold the new values.
void TFrmMis::writeUndoSnapshot() {
    const docfiles::WorkTables tables = workTables();
    docfiles::WriteUndoSnapshot(tables, key(), 1);
    docfiles::CopyUndoSnapshot(tables, 1, 2);
    main_.setUndoAvailable(true);
}

void TFrmMis::showChangedLines(int line) {
    const int item = shownItem();
    TblKen.refresh();
    ShowKouItem(item);
    if (!TblMei.locate("fGyoNo", db::Value(line)) && !TblMei.isEmpty()) {
        TblMei.last();
    }
    reselectItemNode(item, true);
    WriteRecovery();
}

// Returns line numbers in ascending order, whatever the order of the marks. With no marks the
// current line stands for the selection; an empty table gives an empty list.
std::vector<int> TFrmMis::MarkedLines() {
    std::vector<int> lines;
    if (TblMei.isEmpty()) {
        return lines;
    }
    const std::vector<db::Bookmark> marks = DBGrd1->SelectedRows();
    if (marks.empty()) {
        lines.push_back(TblMei.field("fGyoNo").asInteger());
        return lines;
    }
    db::ControlsDisabled quiet(TblMei);
    const db::Bookmark here = TblMei.bookmark();
    for (const db::Bookmark& mark : marks) {
        // A mark whose row no longer exists is skipped, so the list can come back empty even
        // though rows were marked; callers test for that.
        if (TblMei.bookmarkValid(mark)) {
            TblMei.gotoBookmark(mark);
            lines.push_back(TblMei.field("fGyoNo").asInteger());
        }
    }
    TblMei.gotoBookmark(here);
    std::sort(lines.begin(), lines.end());
    return lines;
}

void TFrmMis::CopySelectedLines() {
    // An open line is posted first so that the copy has the values just typed.
    if (LineEditing()) {
        TblMei.post();
    }
    const std::vector<int> lines = MarkedLines();
    if (lines.empty()) {
        return;
    }
    ui::HourGlass hourGlass;
    core::CopyLines(calcTables(), key(), shownItem(), lines);
    main_.setPasteAvailable(true);
}

// Delete asks first and Cut passes false. The question comes before the post, so answering no
// leaves an open line edit untouched.
void TFrmMis::DeleteSelectedLines(bool confirm) {
    if (confirm) {
        if (message({"明細を削除しますか？", {}, ui::MessageKind::Confirmation, ui::Buttons::YesNo}) !=
            ui::Answer::Yes) {
            return;
        }
    }
    if (LineEditing()) {
        TblMei.post();
    }
    const std::vector<int> lines = MarkedLines();
    if (lines.empty()) {
        return;
    }
    ui::HourGlass hourGlass;
    writeUndoSnapshot();
    // Read before the deletion, since the row under the cursor may be among those removed.
    const int current = TblMei.field("fGyoNo").asInteger();
    WindowTotalsHost host(this);
    core::DeleteLines(calcTables(), host, key(), shownItem(), lines);
    // The marks are bookmarks of rows now deleted, so they are cleared before the grid is read
    // again.
    DBGrd1->clearSelection();
    FModified = true;
    showChangedLines(current);
}

// The two choices are copied out so that the dialog is gone before the work starts.
void TFrmMis::M1Click() {
    bool zeroQuantity = false;
    bool zeroPrice = false;
    {
        TFrDelMei dialog(this);
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        zeroQuantity = dialog.CbSu->isChecked();
        zeroPrice = dialog.CbTan->isChecked();
    }
    if (LineEditing()) {
        TblMei.post();
    }
    const int item = shownItem();
    // Declared before the detached events and the engine, so it runs after both are released, and
    // it also runs when an error ends the command. As a destructor it must let no exception out.
    struct Reshow {
        TFrmMis& w;
        int item;
        ~Reshow() {
            try {
                w.ShowKouItem(item);
                w.reselectItemNode(item, true);
            } catch (...) {
                // The error that ended the command is the one the user sees.
                ui::logSecondaryError("estimate window: item not shown again after deleting zero lines");
            }
        }
    } reshow{*this, item};
    ui::HourGlass hourGlass;
    db::DetachEvent rate(TblKen.fieldEvents("fZRitsu").onValidate);
    db::DetachEvent rounding(TblKen.fieldEvents("fZHasu").onValidate);
    // The lines go first, so that the recalculation after it works on what is left.
    DeleteZeroLines(item, zeroQuantity, zeroPrice);
    WindowTotalsHost host(this);
    RecalcEngine engine(*this, calcTables(), host);
    engine.RecalcItem(0, text::parseInt(TblKen.field("fZSyori").asString()).value_or(0), 0);
    FModified = true;
}

void TFrmMis::DeleteZeroLines(int kouNo, bool zeroQuantity, bool zeroPrice) {
    // A table object of its own: the window's line table keeps its range and events meanwhile.
    core::DeleteZeroLines(calcTables(), key(), kouNo, zeroQuantity, zeroPrice);
}

}  // namespace estimate
