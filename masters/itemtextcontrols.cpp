#include "masters/itemtextcontrols.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>

#include "platform/ui/filefilter.h"
#include "platform/ui/qtconvert.h"

namespace masters {

bool DigitKeyPress(const QString& typed) {
    for (const QChar ch : typed) {
        const char16_t c = ch.unicode();
        const bool ok =
            (c >= u'0' && c <= u'9') || c == u'\b' || c == u'\r' || c == u'\n' || c == u'\t' || c == 0x1B;
        if (!ok) {
            QApplication::beep();
            return false;
        }
    }
    return true;
}

bool DigitKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && !keyPress_(static_cast<QKeyEvent*>(event)->text())) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QWidget* DigitCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor != nullptr) {
        editor->installEventFilter(new DigitKeyFilter(keyPress_, editor));
    }
    return editor;
}

std::optional<std::string> ChooseItemTextFile(QWidget* parent, bool save, std::string_view filter,
                                              int filterIndex, std::string_view extension) {
    // A dialog opens centred on its parent's window. The forms choose their file before they are
    // shown, at a place of their own that is not on the screen yet: the file dialog then goes over
    // the nearest window that is.
    QWidget* owner = parent;
    while (owner != nullptr && !owner->isVisible()) {
        owner = owner->parentWidget();
    }
    QFileDialog dialog(owner != nullptr ? owner : QApplication::activeWindow());
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = ui::fileDialogFilters(filter);
    dialog.setNameFilters(filters);
    if (filterIndex >= 0 && filterIndex < filters.size()) {
        dialog.selectNameFilter(filters[filterIndex]);
    }
    // Files from other systems come as "ITEMS.CSV" as often as "items.csv".
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    if (!extension.empty()) {
        dialog.setDefaultSuffix(ui::qs(extension));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return ui::str(dialog.selectedFiles().front());
}

}  // namespace masters
