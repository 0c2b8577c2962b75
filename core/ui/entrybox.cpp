#include "core/ui/entrybox.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

#include "core/ui/tsanumedit.h"

namespace core {

namespace {

void selectAllOf(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->selectAll();
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(box)) {
        spin->selectAll();
    } else if (auto* number = qobject_cast<TSaNumEdit*>(box)) {
        number->SelectAllText();
    }
}

// Watches the dialog of one box for its show.
class OpenWatch : public QObject {
public:
    OpenWatch(QWidget* box, QWidget* dialog) : QObject(dialog), box_(box) {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) {
            // Shown but not yet active: the focus set now is the one the activation gives.
            GiveKeys(box_);
        }
        return false;
    }

private:
    QPointer<QWidget> box_;
};

}  // namespace

void GiveKeys(QWidget* box) {
    if (box == nullptr || !box->isEnabled() || box->focusPolicy() == Qt::NoFocus) {
        return;
    }
    box->setFocus(Qt::OtherFocusReason);
    selectAllOf(box);
}

void KeysOnOpen(QWidget* box) {
    new OpenWatch(box, box->window());
}

std::string NamingField(std::string_view message, std::string_view field) {
    // The field is named on the line that refuses; the lines after it say what the field takes.
    const std::size_t lead = message.starts_with("\r\n") ? 2 : 0;
    const std::size_t end = std::min(message.find("\r\n", lead), message.size());
    std::string text(message.substr(0, end));
    if (text.ends_with("。")) {
        text.resize(text.size() - std::string_view("。").size());
    }
    return text + "（" + std::string(field) + "）" + std::string(message.substr(end));
}

void RefuseEntry(QWidget* box, std::string_view message, ui::MessageKind kind) {
    ui::messageBox(message, kind);
    GiveKeys(box);
}

}  // namespace core
