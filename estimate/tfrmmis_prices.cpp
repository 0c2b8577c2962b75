// The estimate window's 単価・原価処理 commands, the composite view and the range marking of the
// detail grid. The calculators compute; the window writes the result into the selected cell.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>

#include "core/formulatables.h"
#include "core/linecode.h"
#include "core/tfrmdbm.h"
#include "core/ui/formulahost.h"
#include "core/ui/tzegrid.h"
#include "estimate/pricecalc.h"
#include "estimate/pricedialogs.h"
#include "estimate/tfrmmis.h"
#include "platform/db/openforscope.h"
#include "platform/ui/hourglass.h"

namespace estimate {

// Computes a price or cost for the selected detail line and writes it there, and also drives the
// composite titles and the marking of a run of lines. The calculator commands share one path:
// selectedPriceField() decides whether the cell can take a result, a dialog does the arithmetic,
// and writePriceResult() stores it once the dialog is accepted. MnZai1Click() differs, as it sums
// and writes without a dialog. The checks of MnFuk and MnTMoji are turned by their handlers, so
// the wiring here undoes Qt's toggle before calling them. MnHani2Click() changes no line; it only
// moves through TblMei and marks rows.
void TFrmMis::createPriceMenu() {
    QMenu* menu = action("MnTan")->menu();
    action("MnTMoji")->setCheckable(true);
    connect(menu, &QMenu::aboutToShow, this, [this] { runGuarded([this] { MnTanClick(); }); });

    // The composite view needs no line rules: it only retitles the grid.
    QAction* fuk = action("MnFuk");
    // Enabled ahead of the data module test below, so the composite view works without one.
    fuk->setEnabled(true);
    // The handler turns the check over itself (the tool button calls it too): Qt's own toggle
    // is undone first.
    connect(fuk, &QAction::triggered, this, [this, fuk](bool checked) {
        fuk->setChecked(!checked);
        runGuarded([this] { MnFukClick(); });
    });

    // 単価文字 writes through the line rules, which exist only with a data module.
    if (core::FrmDbm == nullptr) {
        return;
    }
    QAction* moji = action("MnTMoji");
    moji->setEnabled(true);
    connect(moji, &QAction::triggered, this, [this, moji](bool checked) {
        // With no line in the item MnTMojiClick() returns before it touches the check, so without
        // this step Qt's toggle would stay on show. Example: an unchecked item is clicked, Qt
        // checks it and passes true, and this line puts it back to false.
        moji->setChecked(!checked);
        runGuarded([this] { MnTMojiClick(); });
    });
}

// The empty string means that no price can be written, and every calculator returns on it before
// opening anything. editing() is asked as well as isEmpty(), so a first line still being typed
// counts as a line.
std::string TFrmMis::selectedPriceField() {
    // Without a line there is no cell to write into (editing an empty item would insert one).
    if (!TblMei.editing() && TblMei.isEmpty()) {
        return {};
    }
    const std::string field = DBGrd1->SelectedField();
    return field == "fMTan" || field == "fMGen" ? field : std::string();
}

// Last step of the calculators that show a dialog. The header is read from TblKen again at this
// point, after the dialog has closed.
void TFrmMis::writePriceResult(const std::string& field, double value) {
    WritePriceResult(TblMei, core::FormulaHeaderOf(TblKen), field, value);
    // The result is in its cell as if typed there: the next key goes on from it.
    TakeKeysBack();
}

void TFrmMis::MnTanClick() {
    QAction* moji = action("MnTMoji");
    const bool hasLine = TblMei.editing() || !TblMei.isEmpty();
    // hasLine comes first so that fGyoKu is read only when there is a line to read it from;
    // without one the check is cleared.
    moji->setChecked(hasLine && TblMei.field("fGyoKu").asInteger() == core::linekind::kPriceWord);
    moji->setEnabled(DBGrd1->SelectedField() == "fMTan");
}

void TFrmMis::MnHaniPClick() {
    const std::string field = selectedPriceField();
    if (field.empty()) {
        return;
    }
    // The range is asked for before the calculator opens, and cancelling it ends the command with
    // nothing written.
    const auto range =
        AskRange(this, TblMei.recordCount(), 0, 0, "計算範囲", [this](QDialog& d) { return runDialog(d); });
    if (!range) {
        return;
    }
    TFrmKei1 dialog(core::FormulaHeaderOf(TblKen).fHasu, this);
    dialog.LStrGyo->setText(QString::number(range->first));
    dialog.LEndGyo->setText(QString::number(range->second));
    dialog.OpenItemLines(calcTables(), key(), shownItem(), &TblMei);
    // SumRange() takes no arguments, so both range fields and the item's lines have to be in the
    // dialog before it runs. The sum is therefore ready when the dialog appears.
    dialog.SumRange();
    if (runDialog(dialog) == QDialog::Accepted && dialog.HasResult()) {
        writePriceResult(field, dialog.FResult());
    }
}

void TFrmMis::MnKeiClick() {
    const std::string field = selectedPriceField();
    if (field.empty()) {
        return;
    }
    TFrmKei2 dialog(core::FormulaHeaderOf(TblKen).fHasu, costGroupNames_[0], costGroupNames_[1], this);
    const int current = TblMei.isEmpty() && !TblMei.editing() ? 0 : TblMei.field("fGyoNo").asInteger();
    dialog.SumItem(calcTables(), key(), shownItem(), current);
    // Accepting is not enough: a dialog closed with OK but without a result leaves the cell as it
    // was.
    if (runDialog(dialog) == QDialog::Accepted && dialog.HasResult()) {
        writePriceResult(field, dialog.FResult());
    }
}

void TFrmMis::MnRoumClick() {
    const std::string field = selectedPriceField();
    if (field.empty()) {
        return;
    }
    const core::FormulaHeader header = core::FormulaHeaderOf(TblKen);
    TFrmRoum1 dialog(header.fHasu, this);
    dialog.LoadItem(header.fRoumu, calcTables(), key(), shownItem(), &TblMei);
    if (runDialog(dialog) != QDialog::Accepted || !dialog.HasResult()) {
        return;
    }
    writePriceResult(field, dialog.FResult());
    // The labour part goes into the field that pairs with the chosen column: fRouTan beside fMTan,
    // fRouGen beside fMGen. The two must stay matched, or the labour of a cost would be stored
    // with the price.
    TblMei.field(field == "fMTan" ? "fRouTan" : "fRouGen").setFloat(dialog.LabourPrice());
}

void TFrmMis::MnKinPClick(QObject* sender) {
    const std::string field = selectedPriceField();
    if (field.empty()) {
        return;
    }
    TFrmKei3 dialog(core::FormulaHeaderOf(TblKen).fHasu, this);
    // One handler serves five menu items (MnKinP, MnTanP, MnGenP, MnTeiP, MnKakeP), and the sender
    // is what tells the dialog which of them was chosen.
    dialog.Prepare(sender, TblMei);
    if (runDialog(dialog) == QDialog::Accepted && dialog.HasResult()) {
        writePriceResult(field, dialog.FResult());
    }
}

void TFrmMis::MnSelFukuClick() {
    const std::string field = selectedPriceField();
    // The tables used below belong to the data module, so it is tested here before being
    // dereferenced.
    if (field.empty() || core::FrmDbm == nullptr) {
        return;
    }
    core::TFrmDbm& dbm = *core::FrmDbm;
    // The three scopes are declared before the dialog, so they outlive it: locals are destroyed in
    // reverse order, and the dialog is gone before the scopes end.
    const db::OpenForScope categories(dbm.TblHsy);
    const db::OpenForScope formulas(dbm.TblFuk);
    const db::OpenForScope settings(dbm.TblDrv);
    DialogFormulaHost host(this);
    TFrChgFuku dialog({TblMei, TblKen, dbm.TblHsy, dbm.TblFuk, dbm.TblDrv}, field == "fMTan", host, this);
    if (runDialog(dialog) == QDialog::Accepted) {
        writePriceResult(field, dialog.FResult());
    }
}

void TFrmMis::MnZai1Click(QObject* sender) {
    const std::string field = selectedPriceField();
    if (field.empty()) {
        return;
    }
    // Only a sender named MnZai2 selects rate 2; any other sender, or none, gives rate 1.
    const int rateNo = sender != nullptr && sender->objectName() == "MnZai2" ? 2 : 1;
    const int current = TblMei.isEmpty() && !TblMei.editing() ? 0 : TblMei.field("fGyoNo").asInteger();
    // The flag is true for the cost column: with fMGen selected, field != "fMTan" holds and the
    // sum is taken for costs.
    const double sum =
        MiscMaterialSum(ReadItemLines(calcTables(), key(), shownItem()), current, field != "fMTan", rateNo);
    WriteMiscMaterial(TblMei, core::FormulaHeaderOf(TblKen), field, sum);
}

void TFrmMis::MnTMojiClick() {
    if (TblMei.isEmpty() && !TblMei.editing()) {
        return;
    }
    QAction* moji = action("MnTMoji");
    // The check follows the line, also when the tool button toggles it without the menu opening.
    moji->setChecked(TblMei.field("fGyoKu").asInteger() == core::linekind::kPriceWord);
    // The new state is the opposite of what the line holds, not of what the item showed. Example:
    // on a kPriceWord line the check is first set, on becomes false, and SetPriceWord() takes the
    // word off.
    const bool on = !moji->isChecked();
    moji->setChecked(on);
    SetPriceWord(TblMei, core::FormulaHeaderOf(TblKen), on);
}

void TFrmMis::MnFukClick() {
    QAction* fuk = action("MnFuk");
    fuk->setChecked(!fuk->isChecked());
    // The tool button copies the menu item's check and never the other way round, so the two
    // cannot drift apart. RetitleColumns() reads the same check and must run after the toggle.
    if (QAction* button = main_.mainAction("SpFuku")) {
        button->setChecked(fuk->isChecked());
    }
    RetitleColumns();
}

void TFrmMis::RetitleColumns() {
    std::vector<ui::GridColumn> columns = DBGrd1->Columns();
    const bool composite = action("MnFuk")->isChecked();
    bool changed = false;
    for (ui::GridColumn& c : columns) {
        if (c.FieldName != "fMTan" && c.FieldName != "fMGen") {
            continue;
        }
        // Built from the field's own label each time, not from the present title, so repeated
        // calls cannot pile up the suffix.
        const std::string title = FieldDisplayLabel(c.FieldName) + (composite ? "（複合）" : "");
        changed = changed || c.Title != title;
        c.Title = title;
    }
    // The columns are a copy, and the grid is given them back only if a title really differs.
    if (changed) {
        DBGrd1->setColumns(std::move(columns));
    }
}

void TFrmMis::MnHani2Click() {
    // Rows can be marked only while no line is being edited and the grid selects whole rows.
    if (TblMei.state() != db::TableState::Browse || !DBGrd1->Options().contains(TZEGrid::dgRowSelect)) {
        return;
    }
    const int count = TblMei.recordCount();
    const auto range = AskRange(this, count, 1, count, "選択範囲");
    if (!range) {
        return;
    }
    std::vector<db::Bookmark> marks;
    {
        // The block ends the quiet period before the marks are handed to the grid.
        db::ControlsDisabled quiet(TblMei);
        for (TblMei.first(); !TblMei.eof(); TblMei.next()) {
            const int line = TblMei.field("fGyoNo").asInteger();
            if (line > range->second) {
                break;  // the grid stays on the first line after the range
            }
            if (line >= range->first) {
                marks.push_back(TblMei.bookmark());
            }
        }
        // A range that reaches the end of the item runs past the last row, so the table is put
        // back on it.
        if (TblMei.eof()) {
            TblMei.last();
        }
    }
    DBGrd1->setSelectedRows(marks);
}

}  // namespace estimate
