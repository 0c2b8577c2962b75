#include "platform/ui/messagedialogs.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <utility>
#include <vector>

namespace ui {
namespace {

Answer showDialog(const Message& m) {
    if (m.beep) {
        QApplication::beep();
    }
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (m.kind) {
        case MessageKind::Information:
            icon = QMessageBox::Information;
            break;
        case MessageKind::Warning:
            icon = QMessageBox::Warning;
            break;
        case MessageKind::Error:
            icon = QMessageBox::Critical;
            break;
        case MessageKind::Confirmation:
            icon = QMessageBox::Question;
            break;
    }
    QMessageBox box(icon, qs(m.caption.empty() ? defaultCaption(m.kind) : m.caption), qs(m.text),
                    QMessageBox::NoButton, QApplication::activeWindow());
    // The buttons in the order the system shows them; the first is the default.
    std::vector<std::pair<QPushButton*, Answer>> buttons;
    const auto add = [&](const char* text, QMessageBox::ButtonRole role, Answer answer) {
        buttons.emplace_back(box.addButton(QString::fromUtf8(text), role), answer);
    };
    switch (m.buttons) {
        case Buttons::Ok:
            add("OK", QMessageBox::AcceptRole, Answer::Ok);
            break;
        case Buttons::Yes:
            add("はい(&Y)", QMessageBox::YesRole, Answer::Yes);
            break;
        case Buttons::OkCancel:
            add("OK", QMessageBox::AcceptRole, Answer::Ok);
            add("キャンセル", QMessageBox::RejectRole, Answer::Cancel);
            break;
        case Buttons::YesNo:
            add("はい(&Y)", QMessageBox::YesRole, Answer::Yes);
            add("いいえ(&N)", QMessageBox::NoRole, Answer::No);
            break;
        case Buttons::YesNoCancel:
            add("はい(&Y)", QMessageBox::YesRole, Answer::Yes);
            add("いいえ(&N)", QMessageBox::NoRole, Answer::No);
            add("キャンセル", QMessageBox::RejectRole, Answer::Cancel);
            break;
    }
    box.setDefaultButton(buttons.front().first);
    box.setEscapeButton(buttons.back().first);
    box.exec();
    for (const auto& [button, answer] : buttons) {
        if (box.clickedButton() == button) {
            return answer;
        }
    }
    return buttons.back().second;
}

std::optional<std::string> showInputDialog(const InputRequest& r) {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(qs(r.caption));
    dialog.setLabelText(qs(r.prompt));
    dialog.setTextValue(qs(r.initial));
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    // Wide enough for the text it starts with (a folder path), within the screen.
    const int wanted = QFontMetrics(dialog.font()).horizontalAdvance(qs(r.initial)) + 120;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int most = screen != nullptr ? screen->availableGeometry().width() * 9 / 10 : 1000;
    dialog.resize(std::min(std::max(dialog.sizeHint().width(), wanted), most), dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue().toStdString();
}

}  // namespace

void installMessageDialogs() {
    setDialogPresenters(showDialog, showInputDialog);
}

}  // namespace ui
