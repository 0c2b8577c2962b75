/*
 * Screens what is typed into a number box: an event filter on the edit looks at each key press and
 * either lets it through by returning false or swallows it with a beep by returning true.
 */
#include "estimate/numberkeyfilter.h"

#include <QApplication>
#include <QChar>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>

namespace estimate {

NumberKeyFilter::NumberKeyFilter(QLineEdit* edit, bool minus, bool point, bool onePoint)
    : QObject(edit), minus_(minus), point_(point), onePoint_(onePoint) {
    edit->installEventFilter(this);
}

bool NumberKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Arrow keys and the like carry no text, so text.at(0) below is reached with at least one
    // character.
    if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
        key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab ||
        key->key() == Qt::Key_Backtab) {
        return false;
    }
    const QChar c = text.at(0);
    bool allowed =
        text.size() == 1 && ((c >= '0' && c <= '9') || (minus_ && c == '-') || (point_ && c == '.'));
    if (allowed && c == '.' && onePoint_) {
        const auto* edit = static_cast<QLineEdit*>(watched);
        QString rest = edit->text();
        // A selection is about to be replaced: in "1.5" with ".5" selected a new "." passes; with
        // nothing selected it is refused.
        if (edit->hasSelectedText()) {
            rest.remove(edit->selectionStart(), edit->selectedText().size());
        }
        allowed = !rest.contains('.');
    }
    if (!allowed) {
        QApplication::beep();
        return true;
    }
    return false;
}

}  // namespace estimate
