// What the two formula master dialogs have in common: the grid over the data module's formula
// table with its navigator, the letter legend beside it and the status bar.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "masters/formularules.h"
#include "masters/masterwindow.h"
#include "platform/db/table.h"

class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
class QStatusBar;
class QTableWidget;
class TZEGrid;

namespace ui {
class DataSource;
}

namespace masters {

class DBNavigator;

// The key filter of a grid whose formula columns are fSiki1 and fSiki2: true (after a beep) when
// `key`, typed into column `field`, is refused.
bool FormulaCellKeyRefused(const std::string& field, char32_t key, std::string_view letters);

// One row of a legend grid below its heading row: the letter (a dash for a divider) and caption.
struct LegendRow {
    std::string letter;
    std::string caption;
};

// Fills a legend grid: heading row 0 ("計算式記号" over the captions), then one row per letter;
// row heights share the client height and the caption column takes the client width.
void FillLegend(QTableWidget& grid, const std::vector<LegendRow>& rows);
// A legend grid: two columns, no headers, cells inset by two pixels, letters centred. It takes no
// focus: entering it runs `onEnter`, which hands the focus to the data grid.
QTableWidget* CreateLegend(QWidget* parent, int rows, std::function<void()> onEnter);

// The frame of a formula master dialog over one table of the data module. The dialog opens the
// table and hangs its events on it (FormCreate of each dialog); FormClose closes it and takes
// every one of them off again, since the table object outlives the dialog.
class FormulaDialog : public MasterWindow {
    Q_OBJECT

public:
    ~FormulaDialog() override;

    TZEGrid* DBGrd1 = nullptr;
    QTableWidget* StrGrd1 = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QPushButton* Button1 = nullptr;  // 閉じる
    QStatusBar* StBar1 = nullptr;

    QString panelText(int panel) const;

    void FormClose() override;
    bool DBGrd1KeyDown(int key);
    bool DBGrd1KeyPress(char32_t key);
    void StrGrd1Enter();

protected:
    // `keyLetters` are the letters the formula columns take from the keyboard; `textFields` the
    // fields whose text events the dialog sets, cleared again by FormClose.
    FormulaDialog(const QString& caption, db::Table& table, int legendRows, std::string_view keyLetters,
                  std::vector<std::string> textFields, QWidget* parent);

    // The grid's data source (DsrKis, DsrFuk).
    ui::DataSource* dataSource() const { return dataSource_; }
    // The row of buttons above the grid: the navigator, a stretch and 閉じる last.
    QHBoxLayout* buttonRow() const { return buttonRow_; }
    // The typed character of a key event through DBGrd1KeyPress; true when it is refused.
    bool gridKeyPress(const QKeyEvent* event);
    void setGuidance(const std::string& text);
    void showRecordCount();
    bool closed() const { return closed_; }
    int lastKey() const { return lastKey_; }

    std::vector<FieldRule> rules_;

private:
    db::Table& table_;
    ui::DataSource* dataSource_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    std::array<QLabel*, 2> panels_{};
    std::string_view keyLetters_;
    std::vector<std::string> textFields_;
    bool closed_ = false;
    int lastKey_ = 0;
};

}  // namespace masters
