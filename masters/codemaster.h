#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "masters/fieldrules.h"
#include "masters/masterwindow.h"
#include "platform/db/table.h"
#include "platform/ui/datasource.h"
#include "platform/ui/tablemodel.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStatusBar;
class TZEGrid;

namespace masters {

class DBNavigator;

// One grid column of a master dialog and the guidance shown in the status bar when it is entered
// (empty: the panel keeps its text).
struct MasterColumn {
    std::string field;
    std::string title;
    int width = 64;  // pixels
    ui::ImeMode ime = ui::ImeMode::Close;
    std::string guidance;
};

// The common body of the code-master dialogs: a grid over the dialog's own table object, a
// navigator, the close button "閉じる", the record count (in a label above the grid or in the
// status bar's second panel) and the guidance of the grid column in the status bar's first panel.
// The table object stays open from creation until the dialog closes; the dialog owns it. Closing
// with a row typed and not posted asks about it first (MasterWindow).
//
// Selection mode (set up by the estimate window before the dialog is shown) hides the navigator,
// the status bar and the close button, shows "OK" and "ｷｬﾝｾﾙ" and makes the grid select whole
// rows; a double-click then acts as "OK".
class CodeMasterForm : public MasterWindow {
    Q_OBJECT

    // First, so that it outlives the data source and the controls bound to it.
    db::Table table_;

public:
    enum class CountPlace { Label, StatusBar };

    ~CodeMasterForm() override;

    db::Table& table() { return table_; }
    ui::DataSource DsrMaster;

    TZEGrid* DBGrd1 = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QPushButton* Button1 = nullptr;  // "閉じる", modal result Cancel
    QPushButton* BtnOk = nullptr;    // selection mode only; default, modal result OK
    QPushButton* BtnCan = nullptr;   // selection mode only; modal result Cancel
    QLabel* Label1 = nullptr;        // the record count above the grid (CountPlace::Label)
    QStatusBar* StBar1 = nullptr;
    std::array<QLabel*, 2> Panels{};  // the status bar's panels 0 (guidance) and 1

    // The text of status panel 0 or 1.
    std::string PanelText(int panel) const;
    // The record count as shown, wherever it stands.
    std::string CountText() const;
    bool SelectionMode() const { return selectionMode_; }

    // Published handlers of the family.
    void DBGrd1ColEnter();
    void DBGrd1DblClick();
    void FormClose() override;

protected:
    CodeMasterForm(db::Session& session, std::string_view alias, std::string_view tableName, CountPlace place,
                   QWidget* parent);

    // Columns of the grid, in grid order.
    void setColumns(std::vector<MasterColumn> columns);
    void setFieldRules(std::vector<FieldRule> rules);
    // The guidance for a grid column; by default the column's own.
    virtual std::string guidanceFor(int column) const;
    // Opens the table object, shows the record count and the code column's guidance.
    void openTable();
    void ShowRecordCount();
    void showGuidance(int column);
    // Hides what selection mode hides, shows OK and Cancel, row selection; `caption` is the title.
    void enterSelectionMode(const char* caption);
    // The buttons row, for a dialog that adds a button of its own.
    void addButton(QPushButton* button);

    std::vector<MasterColumn> columns_;
    std::vector<FieldRule> rules_;

private:
    QHBoxLayout* buttons_ = nullptr;
    bool selectionMode_ = false;
    CountPlace place_;
};

}  // namespace masters
