// The frame every master window shares: what closing does with a row still being typed, and the
// main window's menu keys typed into it.
#pragma once

#include <QDialog>
#include <string_view>
#include <vector>

class QCloseEvent;
class TZEGrid;

namespace db {
class Table;
}

namespace masters {

// A window whose grids keep stored rows (TZEGrid::KeepsStoredRows) holds what the user types there
// until it is posted. Closing it (閉じる, Esc, the close box) with something typed and not posted
// asks kSaveQuestion: はい posts it with the rows' own rules and conflicts (a refusal is told as
// the application tells errors and keeps the window open on the refused cell), いいえ gives it up,
// ｷｬﾝｾﾙ keeps the window and the keys where they were. An untouched new or edited row goes without a
// question.
//
// Alt with a character is a menu key of the main window, which this window blocks: it does
// nothing here (a beep), and no letter lands in a cell.
class MasterWindow : public QDialog {
    Q_OBJECT

public:
    static constexpr std::string_view kSaveQuestion = "変更を保存しますか？";

    ~MasterWindow() override;

    // Settles the typed rows first; stays open when the question is cancelled or a post refused.
    void done(int result) override;

    // What closing does once the typed rows are settled (layouts kept, tables closed).
    virtual void FormClose() {}

protected:
    explicit MasterWindow(QWidget* parent);

    // Whether the row in edit of `table` holds something the user typed; by default whether it
    // was changed at all.
    virtual bool RowTyped(db::Table& table);

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The grids of this window (not of a window it owns) over stored rows and an open table.
    std::vector<TZEGrid*> storedRowGrids() const;
    // Asks about what was typed and does what the answer says; false when the window stays.
    bool settleTypedRows();
};

}  // namespace masters
