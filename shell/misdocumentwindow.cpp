/*
 * Answers the key hook's questions from the estimate window it currently points at. With no window
 * set, queries fall back to neutral values (Other, false, kNoErrorColumn) and setLastKey does
 * nothing, so callers need no check of their own.
 */
#include "shell/misdocumentwindow.h"

#include <QAction>
#include <QApplication>
#include <QRadioButton>

#include "core/ui/tzegrid.h"
#include "estimate/coveredit.h"
#include "estimate/detailentrystate.h"
#include "estimate/estimatewindow.h"
#include "estimate/misdocument.h"

namespace shell {

QWidget* MisDocumentWindow::documentWidget() {
    return window_ != nullptr ? window_->widget() : nullptr;
}

FocusKind MisDocumentWindow::focusedControlKind() const {
    QWidget* focused = QApplication::focusWidget();
    // Focus in another window or dialog, or on the document widget itself, is reported as Other.
    if (window_ == nullptr || focused == nullptr || !window_->widget()->isAncestorOf(focused)) {
        return FocusKind::Other;
    }
    // A cell editor belongs to its grid.
    for (QWidget* w = focused; w != nullptr && w != window_->widget(); w = w->parentWidget()) {
        // Walks up the parents first, so an editor inside a grid is reported as DataGrid, whatever
        // its own class; the edit and radio button tests apply only outside grids.
        if (qobject_cast<TZEGrid*>(w) != nullptr) {
            return FocusKind::DataGrid;
        }
    }
    if (qobject_cast<estimate::CoverEdit*>(focused) != nullptr) {
        return FocusKind::DataEdit;
    }
    if (qobject_cast<QRadioButton*>(focused) != nullptr) {
        return FocusKind::RadioButton;
    }
    return FocusKind::Other;
}

bool MisDocumentWindow::tableInput() const {
    return window_ != nullptr && window_->entryState().FGridEditing;
}

bool MisDocumentWindow::tableFormChecked() const {
    QAction* item = window_ != nullptr ? window_->action("MnDEdit") : nullptr;
    return item != nullptr && item->isChecked();
}

bool MisDocumentWindow::detailInserting() const {
    return window_ != nullptr && window_->lineState() == db::TableState::Insert;
}

int MisDocumentWindow::errorColumn() const {
    return window_ != nullptr ? window_->entryState().FErrCol : kNoErrorColumn;
}

void MisDocumentWindow::setLastKey(int key) {
    if (window_ != nullptr) {
        // Only the low 16 bits of the key are kept.
        window_->entryState().FLastKey = static_cast<std::uint16_t>(key);
    }
}

}  // namespace shell
