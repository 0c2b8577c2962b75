#include "estimate/coveredit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include "core/guidance.h"
#include "platform/db/errors.h"
#include "platform/db/table.h"
#include "platform/ui/abort.h"
#include "platform/ui/datasource.h"
#include "platform/ui/deferredexit.h"
#include "platform/ui/messagebox.h"

namespace estimate {

CoverEdit::CoverEdit(ui::DataSource* source, std::string field, QWidget* parent)
    : QLineEdit(parent),
      source_(source),
      field_(std::move(field)),
      exit_(new ui::DeferredExit(this, [this] { return leave(); })) {
    setObjectName(QString::fromStdString(field_));
    connect(source_, &ui::DataSource::DataChange, this, [this](db::Field changed) {
        // Another row, or the row read again, shows afresh but for the text being typed here; of
        // a field's change only this edit's own field is shown, and never over text typed and not
        // yet written (also once the edit has lost the focus).
        if (committing_) {
            return;
        }
        if (!changed ? !((hasFocus() || exit_->pending()) && isModified())
                     : changed.name() == field_ && !isModified()) {
            refresh();
        }
    });
}

void CoverEdit::refresh() {
    db::Table* table = source_->DataSet();
    if (table == nullptr || !table->active()) {
        setText({});
        return;
    }
    db::Field f = table->findField(field_);
    setText(f ? QString::fromStdString(hasFocus() && !isReadOnly() ? f.editText() : f.displayText())
              : QString());
    setModified(false);
}

bool CoverEdit::commit() {
    if (!isModified() || isReadOnly() || committing_) {
        return true;
    }
    db::Table* table = source_->DataSet();
    if (table == nullptr || !table->active()) {
        return true;
    }
    committing_ = true;
    bool accepted = false;
    try {
        if (filter == Digits && text().contains(u'.')) {
            // A whole-number box: a typed fraction is refused as the field's own conversion
            // refuses one, not cut to its digits.
            throw db::FieldValueError("'" + text().toStdString() + "' は有効な整数値ではありません", field_);
        }
        if (source_->Edit()) {
            table->field(field_).setText(text().toStdString());
            accepted = true;
        }
    } catch (const ui::Abort&) {
        // The rule has said why.
    } catch (const db::FieldValueError& e) {
        // The value is named by the box's label, as the user knows the field, and a whole-number
        // box says what it takes.
        ui::messageBox("\r\n" + std::string(e.what()) +
                           (caption.empty() ? std::string() : " (" + caption + ")") +
                           (filter == Digits ? "\r\n整数で入力してください。" : ""),
                       ui::MessageKind::Error);
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
    }
    committing_ = false;
    refresh();
    if (!accepted) {
        setFocus();
    }
    return accepted;
}

bool CoverEdit::commitTyped() {
    return exit_->pending() ? exit_->runPending() : commit();
}

void CoverEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Text typed and not yet written (the keys came back before the edit's leave ran) is still
    // being typed.
    if (!isModified()) {
        refresh();
    }
    core::ShowInputGuide(guidance);
    if (onEnter) {
        onEnter();
    }
}

bool CoverEdit::leave() {
    const QPointer<CoverEdit> self(this);
    if (!commit() || !self) {
        return false;
    }
    refresh();
    if (onExit) {
        onExit();
    }
    return true;
}

bool CoverEdit::accepts(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
        key == Qt::Key_Tab || key == Qt::Key_Backtab || event->text().isEmpty()) {
        return true;
    }
    const QString t = event->text();
    const QChar c = t.at(0);
    // A decimal point is kept as typed: dropped, it would join the digits after it to the number
    // before it (21500.5 read as 215005). What the field cannot hold is refused when it is written.
    const bool point = c == '.';
    if (filter == Digits) {
        if (!((c >= '0' && c <= '9') || point)) {
            return false;
        }
        // A digit beyond the field's width, with nothing selected to replace, is refused too.
        return hasSelectedText() || maxLength() <= 0 || text().size() < maxLength();
    }
    return (c >= '0' && c <= '9') || point || c == '*' || c == '+' || c == '-' || c == '/';
}

void CoverEdit::keyPressEvent(QKeyEvent* event) {
    if (onKeyDown) {
        onKeyDown(event);
    }
    if (filter != NoFilter && !accepts(event)) {
        QApplication::beep();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!commit()) {
            // Refused: the entry stays here to be corrected; Enter goes no further (to a default
            // button or the next field).
            event->accept();
            return;
        }
    } else if (event->key() == Qt::Key_Escape && isModified()) {
        refresh();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace estimate
