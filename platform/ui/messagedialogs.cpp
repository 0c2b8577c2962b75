#include "platform/ui/messagedialogs.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

namespace ui {
namespace {

// The room a window system's title bar takes beside the title: its icon and its buttons.
constexpr int kTitleBarButtonsWidth = 140;

// The window a box belongs to: the open modal dialog, else the window whose control has the focus
// (a tool window over the main window too), else the active window. The box is modal to it and
// stays above it.
QWidget* ownerWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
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

// Gives the keys back to where they were typed once a box closes: the control that had the focus
// (or, when it went while the box was open, its nearest remaining parent), in the same child
// window of a multi-document area, so no other document window becomes the active one.
class FocusReturn {
public:
    FocusReturn() {
        for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
            // A cell editor is closed by the view once the box has gone (a refused value sends the
            // cursor back): the keys go back to its view, which opens an editor again for the
            // next key. Focused while the window is still inactive, the editor would take the
            // window's focus with it when it goes, and the activation that follows would hand
            // the keys to the first control of the window (a page's tab bar).
            if (isCellEditor(*w)) {
                continue;
            }
            chain_.emplace_back(w);
            if (auto* child = qobject_cast<QMdiSubWindow*>(w); child != nullptr && child_ == nullptr) {
                child_ = child;
            }
            if (w->isWindow()) {
                break;
            }
        }
    }
    ~FocusReturn() {
        restore(chain_, child_);
        if (child_ == nullptr) {
            return;
        }
        // The window system hands the activation back once the box has gone, after this returns,
        // and the window then focuses its first control when the one that had the focus went
        // meanwhile (a cell editor): in a multi-document area that may be another document's.
        // The first such move within a moment is undone.
        auto* watch = new QObject(qApp);
        QObject::connect(qApp, &QApplication::focusChanged, watch,
                         [watch, chain = chain_, child = child_](QWidget*, QWidget* now) {
                             if (now == nullptr || child == nullptr || child->isAncestorOf(now) ||
                                 QApplication::activeModalWidget() != nullptr) {
                                 return;
                             }
                             if (now->window() == child->window()) {
                                 watch->deleteLater();
                                 restore(chain, child);
                                 // The child window's activation focuses its first control
                                 // after this handler: once more when it has.
                                 QTimer::singleShot(0, [chain, child] { restore(chain, child); });
                             }
                         });
        QTimer::singleShot(500, watch, [watch] { watch->deleteLater(); });
    }
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    static bool isCellEditor(const QWidget& w) {
        const QWidget* viewport = w.parentWidget();
        const auto* view =
            viewport != nullptr ? qobject_cast<const QAbstractItemView*>(viewport->parentWidget()) : nullptr;
        return view != nullptr && view->viewport() == viewport && !w.isWindow();
    }
    static void restore(const std::vector<QPointer<QWidget>>& chain, const QPointer<QMdiSubWindow>& child) {
        // Another box still open keeps the keys; a modal window they were typed in (a dialog run
        // on its own, as the item master is) is where they go back to.
        if (QWidget* modal = QApplication::activeModalWidget();
            modal != nullptr &&
            (chain.empty() || chain.back() == nullptr || chain.back()->window() != modal)) {
            return;
        }
        if (child != nullptr) {
            if (QMdiArea* area = child->mdiArea(); area != nullptr && area->activeSubWindow() != child) {
                area->setActiveSubWindow(child);
            }
        }
        for (const QPointer<QWidget>& w : chain) {
            if (w != nullptr && w->isVisible() && w->isEnabled() &&
                (w->focusPolicy() != Qt::NoFocus || w->isWindow())) {
                w->window()->activateWindow();
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }

    std::vector<QPointer<QWidget>> chain_;
    QPointer<QMdiSubWindow> child_;
};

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
    const FocusReturn focusReturn;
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
    // Wide enough for its whole title beside the title bar's buttons: a box with a short text
    // would cut its caption.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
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
    const FocusReturn focusReturn;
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
    const FocusReturn focusReturn;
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
