/*
 * Builds a small modal dialog that asks for a set count and hands back the number typed. Each key
 * press in the entry goes through eventFilter to eSuKeyPress, which lets digits, one decimal point
 * and a few control characters through. The filter judges single key presses only, so the parse on
 * OK decides whether the whole text is a number. A parsed value is stored before the dialog
 * closes; otherwise an error comes up and the dialog stays open.
 */
#include "estimate/tfrmsetsu.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/ui/entrybox.h"
#include "platform/text/format.h"
#include "platform/ui/messagebox.h"

namespace estimate {

TFrmSetSu::TFrmSetSu(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ｾｯﾄ数入力"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("この品番はｾｯﾄ品番です。"), this);
    Label2 = new QLabel(QStringLiteral("ｾｯﾄ数を入力してください。"), this);
    Label3 = new QLabel(QStringLiteral("ｾｯﾄ数"), this);
    eSu = new QLineEdit(this);
    eSu->setAlignment(Qt::AlignRight);
    eSu->installEventFilter(this);
    core::KeysOnOpen(eSu);

    Button2 = new QPushButton(QStringLiteral("OK"), this);
    Button2->setDefault(true);
    Button1 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);

    auto* field = new QHBoxLayout;
    field->addWidget(Label3);
    field->addWidget(eSu);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addLayout(field);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button2, &QPushButton::clicked, this, &TFrmSetSu::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

    // The centre of the screen.
    adjustSize();
    // The size is settled by adjustSize() first, since rect() is used to centre. A 200x100 dialog
    // has its centre at (99,49); on a free area of 1920x1040 at the origin, centred on (959,519),
    // it moves to (860,470).
    if (const QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

bool TFrmSetSu::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the key press, so eSu never receives a refused character.
    if (watched == eSu && event->type() == QEvent::KeyPress &&
        !eSuKeyPress(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TFrmSetSu::eSuKeyPress(const QKeyEvent& event) {
    const QString text = event.text();
    // Keys without a character (arrows, Delete, function keys) and Tab are not typing.
    if (text.isEmpty() || text == QStringLiteral("\t")) {
        return true;
    }
    const QChar c = text.at(0);
    // The whole text is searched for a point: with "1.5" typed, a second "." is refused wherever
    // the cursor stands. A minus sign does not pass either.
    const bool passes =
        text.size() == 1 && (c == u'\b' || c == u'\r' || c == u'\x1b' || (c >= u'0' && c <= u'9') ||
                             (c == u'.' && !eSu->text().contains(u'.')));
    if (!passes) {
        QApplication::beep();
    }
    return passes;
}

void TFrmSetSu::Button2Click() {
    const std::string typed = eSu->text().toStdString();
    const std::optional<double> count = text::parseFloat(typed);
    if (!count) {
        core::RefuseEntry(
            eSu, core::NamingField("\r\n'" + typed + "' は有効な浮動小数点数ではありません", "ｾｯﾄ数"),
            ui::MessageKind::Error);
        return;
    }
    // Stored before accept(), so the caller finds the count as soon as the modal call returns. The
    // error path leaves the former value in place.
    setCount_ = *count;
    accept();
}

}  // namespace estimate
