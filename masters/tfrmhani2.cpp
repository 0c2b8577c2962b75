/*
 * Asks for a start and an end item code and hands them on as numbers. DigitEdit filters the typed
 * keys; OK runs the virtual Button1Click, which lets CheckRange judge both texts against the class
 * filter and closes the dialog if they pass. The opener sets FClassNo before the dialog is used
 * and reads StartCode and EndCode afterwards.
 */
#include "masters/tfrmhani2.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/entrybox.h"
#include "masters/itemrows.h"
#include "platform/text/format.h"
#include "platform/ui/messagebox.h"

namespace masters {

DigitEdit::DigitEdit(QWidget* parent, bool allowMinus) : QLineEdit(parent), allowMinus_(allowMinus) {}

void DigitEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool control = text.isEmpty() || event->key() == Qt::Key_Backspace ||
                         event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                         event->key() == Qt::Key_Escape || event->key() == Qt::Key_Tab ||
                         (event->modifiers() & Qt::ControlModifier) != 0;
    // The comparison is with ASCII digits, so a full-width digit beeps.
    const bool digit = text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
    const bool minus = allowMinus_ && text == QStringLiteral("-");
    if (control || digit || minus) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QApplication::beep();
    // Accepting the refused key keeps it from travelling on to the dialog.
    event->accept();
}

TFrmHani2::TFrmHani2(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("範囲指定"));
    setMinimumWidth(300);
    auto* layout = new QVBoxLayout(this);
    body_ = new QGridLayout;
    Label1 = new QLabel(QStringLiteral("品ｺｰﾄﾞ"), this);
    eStrHin = new DigitEdit(this);
    eEndHin = new DigitEdit(this);
    for (DigitEdit* e : {eStrHin, eEndHin}) {
        // Five digits at most, so the largest code is 99999.
        e->setMaxLength(5);
        e->setFixedWidth(80);
    }
    body_->addWidget(Label1, 0, 0);
    body_->addWidget(eStrHin, 0, 1);
    body_->addWidget(new QLabel(QStringLiteral("～"), this), 0, 2);
    body_->addWidget(eEndHin, 0, 3);
    // The empty fifth column takes the spare width and keeps the edits together at the left.
    body_->setColumnStretch(4, 1);
    layout->addLayout(body_);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    // Otherwise a focused cancel button would take Enter over from OK.
    Button2->setAutoDefault(false);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    core::KeysOnOpen(eStrHin);
}

bool TFrmHani2::CheckRange() {
    const std::optional<RangeRefusal> refusal =
        CodeRangeRefusal(eStrHin->text().toStdString(), eEndHin->text().toStdString(), FClassNo);
    if (refusal) {
        // A focus of 0 points at the start code, another value at the end code.
        core::RefuseEntry(refusal->focus == 0 ? eStrHin : eEndHin, refusal->text,
                          refusal->error ? ui::MessageKind::Error : ui::MessageKind::Warning);
        return false;
    }
    setResult(QDialog::Accepted);
    return true;
}

void TFrmHani2::Button1Click() {
    if (CheckRange()) {
        accept();
    }
}

int TFrmHani2::StartCode() const {
    // An empty or unreadable text gives 0.
    return text::parseInt(eStrHin->text().toStdString()).value_or(0);
}

int TFrmHani2::EndCode() const {
    return text::parseInt(eEndHin->text().toStdString()).value_or(0);
}

}  // namespace masters
