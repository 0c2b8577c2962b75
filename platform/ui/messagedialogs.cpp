#include "platform/ui/messagedialogs.h"

#include "platform/ui/focusreturn.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>
#include <utility>
#include <vector>

namespace ui {
namespace {

// The room a window system's title bar takes beside the title: its icon and its buttons.
constexpr int kTitleBarButtonsWidth = 140;

// The window a box belongs to: the open modal dialog (or its own window with the focus), else the window
// whose control has the focus (a tool window over the main window too), else the active window. The box is
// modal to it and stays above it.
QWidget* ownerWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // A tool window of the modal window (the set dialog of the item master) that has the
        // focus owns the box, which then stays above it.
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && windowWithin(*focus->window(), *modal) ? focus->window() : modal;
    }
    if (QWidget* focus = QApplication::focusWidget()) {
        return focus->window();
    }
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    // The program is not the active one (a box raised by a timer): the box still belongs to its
    // main window rather than to no window, where it could open behind it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qobject_cast<QMainWindow*>(w) != nullptr) {
            return w;
        }
    }
    return nullptr;
}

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
    const ui::FocusReturn focusReturn;
    QMessageBox box(icon, qs(m.caption.empty() ? defaultCaption(m.kind) : m.caption), qs(m.text),
                    QMessageBox::NoButton, ownerWindow());
    box.setWindowModality(Qt::ApplicationModal);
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
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttonBox = box.findChild<QDialogButtonBox*>();
    if (!m.list.empty() && grid != nullptr && buttonBox != nullptr) {
        // The list goes where the buttons were, the buttons below it.
        auto* list = new QListWidget(&box);
        list->setObjectName(QStringLiteral("MessageList"));
        for (const std::string& entry : m.list) {
            list->addItem(qs(entry));
        }
        constexpr int kShownRows = 12;
        const int rows = std::min(static_cast<int>(m.list.size()), kShownRows);
        list->setFixedHeight(list->sizeHintForRow(0) * rows + 2 * list->frameWidth() + 4);
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int most = screen != nullptr ? screen->availableGeometry().width() * 8 / 10 : 900;
        list->setMinimumWidth(std::min(list->sizeHintForColumn(0) + 40, most));
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(buttonBox), &row, &column, &rowSpan, &columnSpan);
        grid->removeWidget(buttonBox);
        grid->addWidget(list, row, column, 1, columnSpan);
        grid->addWidget(buttonBox, row + 1, column, rowSpan, columnSpan);
    }
    // Wide enough for its whole title beside the title bar's buttons: a box with a short text
    // would cut its caption.
    if (grid != nullptr) {
        const int titleWidth =
            QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box.windowTitle()) +
            kTitleBarButtonsWidth;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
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
    const ui::FocusReturn focusReturn;
    QInputDialog dialog(ownerWindow());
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

std::optional<std::string> showSaveFileDialog(const SaveFileRequest& r) {
    const ui::FocusReturn focusReturn;
    QFileDialog dialog(ownerWindow(), qs(r.caption), qs(r.initialPath), qs(r.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(qs(r.suffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst().toStdString();
}

}  // namespace

void installMessageDialogs() {
    setDialogPresenters(showDialog, showInputDialog);
    setSaveFileDialog(showSaveFileDialog);
}

}  // namespace ui
