#pragma once

#include <QObject>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace masters {

// The key rule of the number boxes and grids of the item text dialogs: digits, Backspace, Enter
// and Escape pass; any other typed character beeps and is refused. Keys that type nothing
// (arrows, Delete, function keys) and Tab, which moves the focus, pass.
bool DigitKeyPress(const QString& typed);

// Sends the text of every key press of the watched widgets to a dialog's key handler and
// discards the key when the handler refuses it.
class DigitKeyFilter : public QObject {
public:
    using KeyPress = std::function<bool(const QString& typed)>;
    DigitKeyFilter(KeyPress keyPress, QObject* parent) : QObject(parent), keyPress_(std::move(keyPress)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyPress keyPress_;
};

// The editor of a grid column that takes digits only: the key handler watches every editor.
class DigitCellDelegate : public QStyledItemDelegate {
public:
    DigitCellDelegate(DigitKeyFilter::KeyPress keyPress, QObject* parent)
        : QStyledItemDelegate(parent), keyPress_(std::move(keyPress)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

private:
    DigitKeyFilter::KeyPress keyPress_;
};

// The file dialog of the item text dialogs: `filter` in the "text|patterns|..." form, matched
// without regard to case; `filterIndex` chooses the entry shown first and `extension` is added to
// a name typed without one (save only; an existing file is confirmed). nullopt when cancelled.
std::optional<std::string> ChooseItemTextFile(QWidget* parent, bool save, std::string_view filter,
                                              int filterIndex, std::string_view extension);

}  // namespace masters
