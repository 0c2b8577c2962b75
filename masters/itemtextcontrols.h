#pragma once

#include <QObject>
#include <QStyledItemDelegate>
#include <optional>
#include <string>
#include <string_view>

namespace masters {

// The key filter of the number boxes and grids of the item text dialogs: digits, Backspace, Enter
// and Escape pass; any other typed character beeps and is discarded. Keys that type nothing
// (arrows, Delete, function keys) and Tab, which moves the focus, pass.
class DigitKeyFilter : public QObject {
public:
    explicit DigitKeyFilter(QObject* parent) : QObject(parent) {}

    // Whether a key press typing `text` passes.
    static bool accepts(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The editor of a grid column that takes digits only: DigitKeyFilter on every editor it makes.
class DigitCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};

// The file dialog of the item text dialogs: `filter` in the "text|patterns|..." form, matched
// without regard to case; `filterIndex` chooses the entry shown first and `extension` is added to
// a name typed without one (save only; an existing file is confirmed). nullopt when cancelled.
std::optional<std::string> ChooseItemTextFile(QWidget* parent, bool save, std::string_view filter,
                                              int filterIndex, std::string_view extension);

}  // namespace masters
