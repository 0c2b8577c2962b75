// The base of the two column dialogs (the detail grid's and the item master grid's): a catalogue of
// columns, the chosen list with its move buttons and drag, the width edit and the dialog's buttons.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/patternlist.h"

class QCheckBox;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shell {

// The chosen list of a column dialog: a list whose entries are rearranged by dragging them onto
// another entry. The dialog decides what a drop does; the list shows the entry under the mouse as
// the drop target.
class ChosenListWidget : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

    // The entries' texts in order.
    std::vector<std::string> entries() const;
    void setEntries(const std::vector<std::string>& entries);
    // The entries with their selection, and shown again after a move: the moved entries stay
    // selected and the first of them becomes current.
    ChosenList chosenList() const;
    void showList(const ChosenList& list);
    // Runs one of ChosenList's moves on the entries and shows the result when they moved.
    bool moveSelection(const std::function<bool(ChosenList&)>& move);
    // Whether the current entry is also selected (the move buttons and the width act on it).
    bool currentChosen() const;
    // Marks `row` as the drop target; -1 removes the mark.
    void markDropTarget(int row);

    // The entry marked as the drop target; -1 when none.
    std::function<void(int row)> onDragOver;
    std::function<void(int row)> onDrop;
    std::function<void()> onDragLeave;
    int markedRow = -1;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// How a column dialog's width edit takes a key: typed into the edit, stored as the width (Enter),
// or refused with a beep (anything but a digit or a control key, or no entry chosen).
enum class WidthKey { Type, Store, Refused };
// Nothing for a key that types no character (caret moves): the edit handles it.
std::optional<WidthKey> WidthKeyVerdict(const QKeyEvent& key, bool entrySelected);

// What the two column dialogs share: the controls and their layout, the chosen list's moves and
// drag, the width edit. A dialog names its catalogue, its widths and the entries that must stay.
class ColumnChooserDialog : public QDialog {
    Q_OBJECT
public:
    // --- handlers ---
    void LDis1Click();
    void BtnOutClick();
    void BtnUpClick();
    void BtnDownClick();
    void LDis1DragOver(int row);
    void LDis1DragDrop(int row);
    void LDis1EndDrag();
    void eHabaExit();

    // The chosen list's display names in order.
    std::vector<std::string> chosenEntries() const;

    int DropTarget = -1;

    QListWidget* LSrc1 = nullptr;
    ChosenListWidget* LDis1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QPushButton *BtnIn = nullptr, *BtnOut = nullptr, *BtnUp = nullptr, *BtnDown = nullptr;
    QLineEdit* eHaba = nullptr;
    QPushButton *BtnRes = nullptr, *BtnViewOk = nullptr, *BtnCan = nullptr;
    QCheckBox* CbDef = nullptr;

protected:
    // The dialog's controls with their captions (`catalogueLabel` over the catalogue, `chosenLabel`
    // over the chosen list) and the catalogue's entries; the handlers above are connected.
    ColumnChooserDialog(const char* objectName, const std::string& catalogueLabel,
                        const std::string& chosenLabel, const std::vector<std::string>& catalogue,
                        QWidget* parent);

    // The catalogue index of a display name; -1 when it is none of the catalogue's.
    virtual int catalogueIndexOf(const std::string& name) const = 0;
    virtual int widthAt(int index) const = 0;
    virtual void setWidthAt(int index, int width) = 0;
    // Whether the chosen entry `name` must stay in the list (←, double click).
    virtual bool isFixedEntry(const std::string& name) const = 0;
    // Whether ← may take the entry of `row` (catalogue index `index`, -1 for none).
    virtual bool removable(int row, int index) const = 0;
    virtual void redrawCatalogue() = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void button(QPushButton*& b, const char* name, const QString& text);
    void setEntries(const std::vector<std::string>& entries);
    void updateMoveButtons();
    int catalogueIndexOfRow(int row) const;
    // The bottom row: CbDef, a stretch, BtnViewOk, BtnCan; a dialog adds its own buttons to it.
    QHBoxLayout* bottom_ = nullptr;
};

}  // namespace shell
