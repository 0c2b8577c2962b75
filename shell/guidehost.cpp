/*
 * Carries out what the guides ask by passing it to the current estimate window or the main window.
 * The estimate window is looked up anew in each call and not kept, so a guide can stay open while
 * estimates open and close. Without an estimate, the calls that need one do nothing or return an
 * empty or false result; headerTable and detailTable are the exception and need hasEstimate to be
 * true first.
 */
#include "shell/guidehost.h"

#include <QApplication>

#include "core/ui/tzegrid.h"
#include "estimate/coveredit.h"
#include "estimate/detailentrystate.h"
#include "estimate/estimatewindow.h"
#include "estimate/misdocument.h"
#include "shell/tfrmmain.h"

namespace shell {
namespace {

estimate::EstimateWindow* current() {
    return estimate::CurrentEstimateWindow();
}

// Finds the edit by its Qt object name among all descendants of the window; null when there is no
// estimate or no such edit. The length is passed along because a string_view need not end in a
// zero.
estimate::CoverEdit* coverEditNamed(std::string_view name) {
    if (current() == nullptr) {
        return nullptr;
    }
    return current()->widget()->findChild<estimate::CoverEdit*>(
        QString::fromUtf8(name.data(), static_cast<int>(name.size())));
}

}  // namespace

bool GuideHost::hasEstimate() {
    return current() != nullptr;
}

std::string GuideHost::activeControlName() {
    if (current() == nullptr) {
        return {};
    }
    // Qt's focusWidget remembers the child that last had the focus within the window, so the name
    // is still available while a guide window is the active one.
    const QWidget* focused = current()->widget()->focusWidget();
    return focused == nullptr ? std::string() : focused->objectName().toStdString();
}

std::string GuideHost::selectedFieldName() {
    if (current() == nullptr) {
        return {};
    }
    const TZEGrid* grid = &current()->detailGrid();
    const int column = grid->currentIndex().column();
    const auto& columns = grid->Columns();
    // With no current cell the index is invalid and its column is -1, which ends here as an empty
    // name.
    if (column < 0 || column >= static_cast<int>(columns.size())) {
        return {};
    }
    return columns[static_cast<std::size_t>(column)].FieldName;
}

// Precondition: an estimate is open, as a reference cannot express "none". The same holds for
// detailTable.
db::Table& GuideHost::headerTable() {
    return current()->document().TblKen;
}

db::Table& GuideHost::detailTable() {
    return current()->document().TblMei;
}

void GuideHost::setControlText(std::string_view control, const std::string& text) {
    if (estimate::CoverEdit* edit = coverEditNamed(control)) {
        edit->setText(QString::fromStdString(text));
        // Set after the text and before the commit, so that commit finds the new text already
        // marked as changed.
        edit->setModified(true);
        // Through the field's rules now, as if the user had typed it and left the edit.
        edit->commit();
    }
}

void GuideHost::focusHeaderField(std::string_view field) {
    if (current() == nullptr) {
        return;
    }
    // Matches the edit's field name, whereas setControlText goes by object name. The first match
    // takes the focus; an unknown field leaves the focus where it was.
    for (estimate::CoverEdit* edit : current()->widget()->findChildren<estimate::CoverEdit*>()) {
        if (edit->fieldName() == field) {
            edit->setFocus();
            return;
        }
    }
}

void GuideHost::focusMainWindow() {
    main_.activateWindow();
    if (current() != nullptr) {
        current()->TakeKeysBack();
    }
}

bool GuideHost::autoGuide() {
    return main_.MnAutoG->isChecked();
}

void GuideHost::codeGuideShown(bool visible) {
    main_.MIGide1->setChecked(visible);
}

// Both tests are needed: the grid keeps its current column while a cover edit has the focus, and
// that must not count as being in the code cell.
bool GuideHost::CodeCellFocused() {
    if (current() == nullptr) {
        return false;
    }
    return current()->widget()->focusWidget() == &current()->detailGrid() && selectedFieldName() == "fHinCD";
}

void GuideHost::SetCodeMode(int mode) {
    if (current() != nullptr) {
        // Narrowed to eight bits: 0 to 255 arrive unchanged, 256 would become 0.
        current()->entryState().FCodeMode = static_cast<std::uint8_t>(mode);
    }
}

void GuideHost::WriteItemCode(const std::string& code) {
    if (current() == nullptr) {
        return;
    }
    current()->AssignItemCode(code);
}

void GuideHost::DBGrd1ColEnter() {
    // The detail grid switches no guide per column yet; the guide stays as it is.
}

bool GuideHost::DetailPageShown() {
    return current() != nullptr && current()->shownPage() == estimate::EstimateWindow::Page::Detail;
}

void GuideHost::MnHinClick() {
    // "品交換" of the material guide: as the menu item 品名編集.
    main_.MnHinClick(main_.MnHin);
}

void GuideHost::SetGuideMenuChecked(bool checked) {
    main_.MIGide2->setChecked(checked);
}

}  // namespace shell
