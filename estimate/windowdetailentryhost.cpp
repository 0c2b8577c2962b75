/*
 * Carries out what line entry asks of its surroundings by passing the requests to the estimate
 * window, the main window, the guides, the grid and a few dialogs. The guides are reached through
 * global pointers that may be null, so the methods using them test the pointer first and then do
 * nothing or give a neutral answer. Dialogs run through the window's runDialog, and one the user
 * does not accept gives an empty optional. The grid calls have no effect until attachGrid has
 * handed the grid over.
 */
#include "estimate/windowdetailentryhost.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "core/guidance.h"
#include "core/linecode.h"
#include "core/settingsregistry.h"
#include "core/tfrmdbm.h"
#include "core/totals.h"
#include "core/ui/tfrselkake.h"
#include "core/ui/tzegrid.h"
#include "estimate/detailgrid.h"
#include "estimate/pricedialogs.h"
#include "estimate/tfrmeied1.h"
#include "estimate/tfrmhen1.h"
#include "estimate/tfrmmis.h"
#include "estimate/tfrmsetsu.h"
#include "guides/tfrmgid.h"
#include "guides/tfrmgid2.h"
#include "platform/os/programs.h"
#include "platform/ui/windowactivation.h"

namespace estimate {
namespace {

constexpr int kRangeBar = 3;
constexpr int kPriceBar = 4;

}  // namespace

WindowDetailEntryHost::WindowDetailEntryHost(TFrmMis& window, core::TFrmDbm& dbm, core::ItemTotals& totals)
    : w_(window), dbm_(dbm), totals_(totals) {}

// --- the window ---

DetailEntryState& WindowDetailEntryHost::entryState() {
    return w_.entryState();
}

int WindowDetailEntryHost::shownItem() {
    return w_.shownItem();
}

bool WindowDetailEntryHost::detailPageShown() {
    return w_.PgcMis->currentWidget() == w_.Tbs2;
}

int WindowDetailEntryHost::currentGridColumn() {
    return w_.DBGrd1->currentIndex().column();
}

QAction* WindowDetailEntryHost::windowAction(std::string_view name) {
    return w_.action(name);
}

QAction* WindowDetailEntryHost::mainAction(std::string_view name) {
    return w_.mainWindow().mainAction(name);
}

// The range and price tool bars follow the grid; the special-line buttons are enabled one by one.
bool WindowDetailEntryHost::toolBarEnabled(int bar) {
    // Another bar number reads as disabled without the main window being asked, and
    // setToolBarEnabled ignores such a number in the same way.
    return (bar == kRangeBar || bar == kPriceBar) && w_.mainWindow().toolBarEnabled(bar);
}

void WindowDetailEntryHost::setToolBarEnabled(int bar, bool on) {
    if (bar == kRangeBar || bar == kPriceBar) {
        w_.mainWindow().setToolBarEnabled(bar, on);
    }
}

void WindowDetailEntryHost::setUndoAvailable(bool value) {
    w_.mainWindow().setUndoAvailable(value);
}

db::Table* WindowDetailEntryHost::settingsTable() {
    // Null means the settings table is not open, so callers must test the result. The table stays
    // owned by the data module.
    return dbm_.TblDrv.active() ? &dbm_.TblDrv : nullptr;
}

void WindowDetailEntryHost::setBusy(bool on) {
    // Qt keeps override cursors on a stack, so every setBusy(true) needs its own setBusy(false); a
    // missing one leaves the wait cursor standing over the whole application.
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

// --- menu checks ---

bool WindowDetailEntryHost::tableFormInput() {
    return w_.action("MnDEdit")->isChecked();
}

bool WindowDetailEntryHost::compositeView() {
    return w_.action("MnFuk")->isChecked();
}

bool WindowDetailEntryHost::compositeEditMode() {
    return w_.action("MnFuEdit")->isChecked();
}

bool WindowDetailEntryHost::autoMaster() {
    return w_.action("MnAuto")->isChecked();
}

// --- boxes and guidance ---

ui::Answer WindowDetailEntryHost::message(const ui::Message& box) {
    return ui::messageBox(box);
}

void WindowDetailEntryHost::showInputGuide(int fieldNo) {
    core::ShowInputGuide(fieldNo);
}

// --- the grid ---

void WindowDetailEntryHost::setGridRowMode() {
    w_.setGridEditing(false);
}

void WindowDetailEntryHost::repaintGrid() {
    // update() only queues the painting for the event loop, so several requests in a row end in
    // one repaint.
    w_.DBGrd1->viewport()->update();
}

// The category number is not used here; the repaint lets the grid draw itself again from its
// current state.
void WindowDetailEntryHost::showLineCategory(int /*fHinsyu*/) {
    repaintGrid();
}

void WindowDetailEntryHost::DBGrd1ColEnter() {
    if (grid_ != nullptr) {
        grid_->DBGrd1ColEnter();
    }
}

// A new line is typed in editing mode from its code cell, however it was started: the grid's own
// append after a link line has taken the window into its sub-item (in row mode) included. Entering
// the code cell decides the code-entry mode of the new line, also when the cursor was in that
// column already.
void WindowDetailEntryHost::focusCodeColumn() {
    if (grid_ == nullptr) {
        return;
    }
    // The flag and the grid's mode are switched together, and only when editing is off, so a grid
    // already in editing mode is not switched a second time.
    if (!w_.entryState().FGridEditing) {
        w_.entryState().FGridEditing = true;
        grid_->setEditingMode(true);
    }
    grid_->enterCodeColumn();
}

// --- the item tree ---

void WindowDetailEntryHost::ShowKouItem(int kouNo) {
    w_.ShowKouItem(kouNo);
}

// The item number passed in is ignored: the node reselected is that of the item the window shows
// now, so the wanted item must be on show before the call.
void WindowDetailEntryHost::rebuildSelectedNode(int /*kouNo*/, bool expand) {
    w_.reselectItemNode(w_.shownItem(), expand);
}

// False means the tree has no node for this item; the selection is then left as it was.
bool WindowDetailEntryHost::selectChildNode(int code) {
    QTreeWidgetItem* node = w_.nodeOfItem(code);
    if (node == nullptr) {
        return false;
    }
    w_.Tree1->setCurrentItem(node);  // shows the item
    return true;
}

void WindowDetailEntryHost::writeRecoveryCopy() {
    w_.WriteRecovery();
}

// --- the code guide ---

void WindowDetailEntryHost::setCodeGuideKind(int kind) {
    if (guides::FrmGid != nullptr) {
        guides::FrmGid->EnterField(static_cast<std::int16_t>(kind));
    }
}

void WindowDetailEntryHost::hideCodeGuide() {
    if (guides::FrmGid != nullptr) {
        guides::FrmGid->hide();
    }
}

// Goes through the main window instead of the guide pointer, so unlike its neighbours it has no
// null test of its own.
void WindowDetailEntryHost::focusCodeGuide(int kind) {
    w_.mainWindow().codeGuide(kind, true);
}

void WindowDetailEntryHost::guideFollow(LineGuideKind kind, int code) {
    guides::TFrmGid* guide = guides::FrmGid;
    // The guide follows only while it is on screen with the same kind of list; otherwise a code of
    // one kind would be looked up among the codes of another.
    if (guide == nullptr || !guide->isVisible() || guide->Kind != static_cast<std::int16_t>(kind)) {
        return;
    }
    guide->Qry1.Locate("fCD", db::Value(code));
}

// --- the material guide ---

void WindowDetailEntryHost::materialGuideShowCode(int code) {
    if (guides::FrmGid2 != nullptr) {
        guides::FrmGid2->ShowCode(code);
    }
}

bool WindowDetailEntryHost::materialGuideShowsClasses() {
    return guides::FrmGid2 != nullptr && guides::FrmGid2->ShowsClasses();
}

void WindowDetailEntryHost::showMaterialGuide() {
    // The guide appears without taking the activation, so typing goes on where it was. One that is
    // already visible is left alone. focusMaterialGuide is the call that does move the keyboard
    // there.
    if (guides::FrmGid2 != nullptr && !guides::FrmGid2->isVisible()) {
        ui::showWithoutActivating(*guides::FrmGid2);
    }
}

void WindowDetailEntryHost::hideMaterialGuide() {
    if (guides::FrmGid2 != nullptr) {
        guides::FrmGid2->hide();
    }
}

void WindowDetailEntryHost::focusMaterialGuide() {
    guides::TFrmGid2* guide = guides::FrmGid2;
    if (guide == nullptr) {
        return;
    }
    // The window is shown and activated before its list gets the focus, because a widget receives
    // keys only once its window is active. If no list is shown, the guide still comes to the
    // front.
    guide->show();
    guide->activateWindow();
    if (QWidget* list = guide->ShownList()) {
        list->setFocus();
    }
}

void WindowDetailEntryHost::clickMaterialGuideView() {
    // click() acts like the user's own press, so a disabled button does nothing.
    if (guides::FrmGid2 != nullptr && guides::FrmGid2->SpChg != nullptr) {
        guides::FrmGid2->SpChg->click();
    }
}

// Types the text into the guide's own search box and presses its button, so the guide's rules
// decide what matches, and the user sees the search text there too. The answer is then read from
// the guide's item table.
GuideSearchResult WindowDetailEntryHost::materialGuideSearch(const std::string& text) {
    GuideSearchResult result;
    guides::TFrmGid2* guide = guides::FrmGid2;
    if (guide == nullptr) {
        return result;
    }
    guide->Edit1->setText(QString::fromStdString(text));
    guide->Button1->click();
    db::Table& items = guide->TblGHin;
    // After the click the guide's list may stand on another data set, or the item table may be
    // closed. The records would then not be the hits, so the result goes back unfilled.
    if (guide->DsrGHin.DataSet() != &items || !items.active()) {
        return result;
    }
    result.count = items.recordCount();
    if (result.count > 0) {
        // The number and code come from the first hit, whatever the count: three hits give a count
        // of 3 and the fields of the first. This moves the guide's own cursor.
        items.first();
        result.fHinban = items.field("fHinban").asString();
        result.fCD = static_cast<std::int32_t>(items.field("fCD").asInteger());
    }
    return result;
}

void WindowDetailEntryHost::refreshMaterialGuide() {
    if (guides::FrmGid2 != nullptr) {
        guides::FrmGid2->TblGHin.refresh();
    }
}

// --- dialogs ---

void WindowDetailEntryHost::propertyCategoryName(std::string_view name) {
    if (FrMeiEd1 != nullptr) {
        // The length is passed along because a string_view need not end in a zero byte.
        FrMeiEd1->EdHsyMei->setText(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    }
}

std::optional<FactorChoice> WindowDetailEntryHost::chooseFactor(const core::LabourFactorRows& rows) {
    TFrSelKake dialog(&w_);
    dialog.LoadFactors(rows);
    // Row 0 means that no factor was picked, so accepting the dialog in that state counts as
    // cancelling.
    if (w_.runDialog(dialog) != QDialog::Accepted || dialog.ChosenRow() == 0) {
        return std::nullopt;
    }
    FactorChoice choice;
    choice.row = dialog.ChosenRow();
    choice.value = dialog.ChosenValue().toReal();
    choice.name = dialog.ChosenName().toStdString();
    choice.makeDefault = dialog.CkDef->isChecked();
    return choice;
}

std::optional<double> WindowDetailEntryHost::askSetCount() {
    QApplication::beep();
    TFrmSetSu dialog(&w_);
    if (w_.runDialog(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.SetCount();
}

std::optional<std::pair<int, int>> WindowDetailEntryHost::rangeDialog(int maximum, int first, int last) {
    // The lambda makes the range dialog run through the window's runDialog like the other dialogs
    // here.
    return AskRange(&w_, maximum, first, last, "計算範囲", [this](QDialog& d) { return w_.runDialog(d); });
}

void WindowDetailEntryHost::showItemRegistration() {
    if (w_.TblMei.isEmpty()) {
        return;
    }
    // A line still being edited is posted first, because the dialog works on this same table and
    // should find the typed values in the record.
    if (w_.LineEditing()) {
        w_.TblMei.post();
    }
    TFrmHen1 dialog(w_.TblMei, dbm_.TblHsy, dbm_.TblHme, core::ItemMasterTablesOf(dbm_), &w_);
    // Registration may change the item master, so an open guide table is read again. The guide
    // pointer is looked up when the callback runs, not when it is set.
    dialog.afterRegistration = [] {
        if (guides::FrmGid2 != nullptr && guides::FrmGid2->TblGHin.active()) {
            guides::FrmGid2->TblGHin.refresh();
        }
    };
    w_.runDialog(dialog);
}

void WindowDetailEntryHost::openUrl(const std::string& url) {
    os::openWithDesktop(url);
}

// --- labour factors ---

int WindowDetailEntryHost::kakeKu() {
    return w_.mainWindow().labourFactorKind();
}

// Both places must be written: kakeKu() reads the main window's value, so storing the setting
// alone would leave the current kind unchanged.
void WindowDetailEntryHost::setDefaultKakeKu(int kind) {
    core::SettingsRegistry().setKakeKu(kind);
    w_.mainWindow().setLabourFactorKind(kind);
}

std::string WindowDetailEntryHost::sumStr() {
    return core::SettingsRegistry().SumStr();
}

// --- operations of other parts of the window ---

void WindowDetailEntryHost::DeleteSelectedLines(bool confirm) {
    w_.DeleteSelectedLines(confirm);
}

void WindowDetailEntryHost::MnSitaKaiClick() {
    w_.MnSitaKaiClick();
}

void WindowDetailEntryHost::MnUeKaiClick() {
    w_.MnUeKaiClick();
}

// Recalculates the line the table stands on, so the cursor must already be on the tax or subtotal
// line. That line's own number is passed along with the range from first to last. Other line kinds
// are left untouched.
void WindowDetailEntryHost::calcRangeLine(int kind, int first, int last) {
    db::Table& line = w_.TblMei;
    const int own = static_cast<int>(line.field("fGyoNo").asInteger());
    if (kind == core::linekind::kTax) {
        totals_.CalcTaxLine(w_.key(), w_.shownItem(), own, first, last, line);
    } else if (kind == core::linekind::kSubtotal) {
        totals_.CalcSubtotalLine(w_.key(), w_.shownItem(), own, first, last, line);
    }
}

}  // namespace estimate
