#include "masters/masterwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <exception>
#include <string>

#include "core/ui/tzegrid.h"
#include "platform/db/table.h"
#include "platform/ui/abort.h"
#include "platform/ui/application.h"
#include "platform/ui/datasource.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/tablemodel.h"

namespace masters {

namespace {

db::Table* tableOf(const TZEGrid& grid) {
    ui::DataSource* source = grid.DataSource();
    return source != nullptr ? source->DataSet() : nullptr;
}

// The cell editor holds text typed into it that is not in the row yet (a text put back after a
// refusal included).
bool editorTyped(const TZEGrid& grid) {
    const QLineEdit* editor = grid.InplaceEditor();
    if (editor == nullptr) {
        return false;
    }
    const QModelIndex cell = grid.currentIndex();
    return editor->isModified() || (cell.isValid() && editor->text() != cell.data(Qt::EditRole).toString());
}

// A refused post is told as the application tells any error (a row another workstation changed
// meanwhile asks what to do with it); said here, not thrown on through the close event or click.
void reportRefusal(const std::exception_ptr& error) {
    if (const auto* app = qobject_cast<ui::Application*>(QCoreApplication::instance())) {
        app->handleException(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const ui::Abort&) {
        // Told already by whoever refused.
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
    }
}

}  // namespace

MasterWindow::MasterWindow(QWidget* parent) : QDialog(parent) {
    // The keys go to the control that has the focus, which the window itself never sees.
    qApp->installEventFilter(this);
}

MasterWindow::~MasterWindow() {
    qApp->removeEventFilter(this);
}

bool MasterWindow::RowTyped(db::Table& table) {
    return table.modified();
}

std::vector<TZEGrid*> MasterWindow::storedRowGrids() const {
    std::vector<TZEGrid*> grids;
    for (TZEGrid* grid : findChildren<TZEGrid*>()) {
        const db::Table* table = tableOf(*grid);
        if (grid->window() == this && grid->KeepsStoredRows() && table != nullptr && table->active()) {
            grids.push_back(grid);
        }
    }
    return grids;
}

bool MasterWindow::settleTypedRows() {
    const std::vector<TZEGrid*> grids = storedRowGrids();
    std::vector<db::Table*> tables;
    bool typed = false;
    for (TZEGrid* grid : grids) {
        typed = typed || editorTyped(*grid);
        db::Table* table = tableOf(*grid);
        if (std::find(tables.begin(), tables.end(), table) == tables.end()) {
            tables.push_back(table);
        }
    }
    for (db::Table* table : tables) {
        typed = typed || (table->editing() && RowTyped(*table));
    }
    const ui::Answer answer =
        typed ? ui::messageBox(kSaveQuestion, ui::MessageKind::Confirmation, ui::Buttons::YesNoCancel)
              : ui::Answer::No;
    if (answer == ui::Answer::No) {
        // Nothing typed, or what was typed given up.
        for (TZEGrid* grid : grids) {
            grid->DiscardEditor();
        }
        for (db::Table* table : tables) {
            if (table->editing()) {
                table->cancel();
            }
        }
        return true;
    }
    if (answer != ui::Answer::Yes) {
        return false;
    }
    // The cells' texts go into their rows, then the rows are posted.
    for (TZEGrid* grid : grids) {
        if (!editorTyped(*grid)) {
            grid->DiscardEditor();
            continue;
        }
        ui::TableModel* model = grid->Model();
        const std::exception_ptr before = model != nullptr ? model->lastError() : nullptr;
        grid->setEditorMode(false);
        if (model != nullptr && model->lastError() != before) {
            // Refused, and said so: the row stays in edit for the correction.
            grid->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    for (db::Table* table : tables) {
        if (!table->editing()) {
            continue;
        }
        if (!RowTyped(*table)) {
            table->cancel();
            continue;
        }
        try {
            table->post();
        } catch (...) {
            // The cursor goes to the cell the refusal is about before the message.
            const std::exception_ptr error = std::current_exception();
            for (TZEGrid* grid : grids) {
                if (tableOf(*grid) == table && grid->isVisible()) {
                    grid->ShowRefusedField(error);
                    break;
                }
            }
            reportRefusal(error);
            return false;
        }
    }
    return true;
}

void MasterWindow::done(int result) {
    if (!settleTypedRows()) {
        return;
    }
    FormClose();
    QDialog::done(result);
}

void MasterWindow::closeEvent(QCloseEvent* event) {
    // Open until the rows are settled: a cancelled question or a refused post leaves the window
    // as it is.
    if (isVisible()) {
        reject();
    }
    event->setAccepted(!isVisible());
}

bool MasterWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        // Alt alone with a character: AltGr (Ctrl+Alt) types characters on some keyboards.
        if (mods == Qt::AltModifier && !key->text().isEmpty() && key->text().front().isPrint()) {
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace masters
