#include "estimate/coveredit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include "core/guidance.h"
#include "platform/db/table.h"
#include "platform/ui/abort.h"
#include "platform/ui/datasource.h"
#include "platform/ui/focusreturn.h"
#include "platform/ui/messagebox.h"

namespace estimate {

CoverEdit::CoverEdit(ui::DataSource* source, std::string field, QWidget* parent)
    : QLineEdit(parent), source_(source), field_(std::move(field)) {
    setObjectName(QString::fromStdString(field_));
    connect(source_, &ui::DataSource::DataChange, this, [this](db::Field changed) {
        // Another row, or the row read again, shows afresh but for the text being typed here; of
        // a field's change only this edit's own field is shown, and never over text typed and not
        // yet written (also once the edit has lost the focus).
        if (committing_) {
            return;
        }
        if (!changed ? !((hasFocus() || leaving_) && isModified())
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
        if (source_->Edit()) {
            table->field(field_).setText(text().toStdString());
            accepted = true;
        }
    } catch (const ui::Abort&) {
        // The rule has said why.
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
    return leaving_ ? leave() : commit();
}

void CoverEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (leaving_) {
        // Back before the text was written: it is still being typed, and is written when the edit
        // is left again.
        leaving_ = false;
        qApp->removeEventFilter(this);
    } else {
        refresh();
    }
    core::ShowInputGuide(guidance);
    if (onEnter) {
        onEnter();
    }
}

void CoverEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    leaveLater();
}

void CoverEdit::leaveLater() {
    if (leaving_ || committing_) {
        return;
    }
    leaving_ = true;
    qApp->installEventFilter(this);
    QMetaObject::invokeMethod(
        this, [this] { leave(); }, Qt::QueuedConnection);
}

bool CoverEdit::leave() {
    if (!leaving_) {
        return true;
    }
    leaving_ = false;
    qApp->removeEventFilter(this);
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

bool CoverEdit::eventFilter(QObject* watched, QEvent* event) {
    if (!leaving_ || !watched->isWidgetType()) {
        return QLineEdit::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
            break;
        default:
            return QLineEdit::eventFilter(watched, event);
    }
    // The input comes after the text left behind is written: a click that took the keys away
    // acts once that is done, unless the text was refused (the keys are back here) or a question
    // was answered meanwhile (the click belongs to before it).
    auto* target = static_cast<QWidget*>(watched);
    const QPointer<QWidget> alive(target);
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const ui::ModalNotice asked(target->window());
    const bool accepted = leave();
    if (!alive) {
        return true;
    }
    if (!accepted) {
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();  // no shortcut acts on a refused entry
        }
        return true;
    }
    return press && asked.seen();
}

bool CoverEdit::accepts(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
        key == Qt::Key_Tab || key == Qt::Key_Backtab || event->text().isEmpty()) {
        return true;
    }
    const QString t = event->text();
    const QChar c = t.at(0);
    if (filter == Digits) {
        if (!(c >= '0' && c <= '9')) {
            return false;
        }
        // A digit beyond the field's width, with nothing selected to replace, is refused too.
        return hasSelectedText() || maxLength() <= 0 || text().size() < maxLength();
    }
    return (c >= '0' && c <= '9') || c == '*' || c == '+' || c == '-' || c == '/';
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
