// The column dialog: chooses and orders the detail grid's columns, for a pattern file or a window.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/gridpattern.h"
#include "shell/patternlist.h"

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shell {

// The chosen list of the column dialog: a list whose entries are rearranged by dragging them onto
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

// "明細項目の初期設定": edits a detail column layout. In settings mode (OpenForKind) it edits the
// pattern file of a kind and, for a user pattern, its name; in view mode (ShowCurrentColumns) it
// edits the columns of the current estimate window and applies them at OK, optionally as the
// kind's new default. Created, opened in one mode, shown modally and freed by its opener.
class TFrmMIni : public QDialog {
    Q_OBJECT
public:
    // What view mode needs of the current estimate window and of the main window.
    struct ViewHost {
        // The columns of the window's detail grid in grid order, with their current widths.
        std::function<std::vector<PatternColumn>()> currentColumns;
        // Imports a pattern file into the window's layout rows of a kind, rebuilds the window's
        // grid from them and shows or hides its list-price panel.
        std::function<void(const std::string& file, int kind)> applyPatternFile;
    };

    // `workFolder`: the folder of the alias "ZOLTINI6", with a trailing "/".
    explicit TFrmMIni(std::string workFolder, QWidget* parent = nullptr);
    ~TFrmMIni() override;

    void OpenForKind(int kind);
    void ShowCurrentColumns(int kind, ViewHost host);
    bool LoadPatternFile();
    void WritePatternFile(const std::string& path);
    void SetDefaultWidths();

    // --- handlers ---
    void LSrc1Click();
    void BtnInClick();
    void LDis1Click();
    void BtnOutClick();
    void BtnUpClick();
    void BtnDownClick();
    void LDis1DragOver(int row);
    void LDis1DragDrop(int row);
    void LDis1EndDrag();
    void eHabaExit();
    void BtnResClick();
    void BtMeiPatClick();
    void BtnOkClick();
    void BtnViewOkClick();

    int Kind = kPatternEstimate;
    std::string PatternName;
    WidthTable Widths{};
    int DropTarget = -1;

    // The chosen list's display names in order.
    std::vector<std::string> chosenEntries() const;
    bool viewMode() const { return viewMode_; }

    QListWidget* LSrc1 = nullptr;
    ChosenListWidget* LDis1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QPushButton *BtnIn = nullptr, *BtnOut = nullptr, *BtnUp = nullptr, *BtnDown = nullptr;
    QLineEdit* eHaba = nullptr;
    QPushButton *BtnRes = nullptr, *BtnCan = nullptr, *BtnOk = nullptr, *BtnViewOk = nullptr,
                *BtMeiPat = nullptr;
    QCheckBox* CbDef = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void setEntries(const std::vector<std::string>& entries);
    void redrawCatalogue();
    void updateMoveButtons();
    int catalogueIndexOfRow(int row) const;
    std::string patternCaption() const;

    std::string workFolder_;
    bool viewMode_ = false;
    ViewHost host_;
};

// The column dialog while it is open.
inline TFrmMIni* FrmMIni = nullptr;

}  // namespace shell
