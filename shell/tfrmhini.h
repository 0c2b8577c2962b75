// "品名項目の初期設定": chooses, orders and sizes the columns of the item master's grid.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/tablemodel.h"
#include "shell/itemcolumns.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace shell {

class ChosenListWidget;

// The item column dialog. The item master window creates it, calls ShowCurrentColumns with its
// grid, shows it modally and frees it; OK writes the layout file and then changes the grid.
class TFrmHIni : public QDialog {
    Q_OBJECT
public:
    // What the dialog needs of the item master window.
    struct ItemGridHost {
        // The grid's columns in grid order, hidden ones included.
        std::function<std::vector<ui::GridColumn>()> columns;
        // Replaces the grid's columns.
        std::function<void(std::vector<ui::GridColumn>)> setColumns;
        // The item master's folder (alias "ZOLTHIN6"), where "M8hincol.dat" is kept.
        std::filesystem::path itemMasterFolder;
    };

    explicit TFrmHIni(QWidget* parent = nullptr);
    ~TFrmHIni() override;

    void ShowCurrentColumns(ItemGridHost host);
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
    void BtnViewOkClick();

    // The chosen list's display names in order.
    std::vector<std::string> chosenEntries() const;

    ItemWidths Widths{};
    int DropTarget = -1;

    QListWidget* LSrc1 = nullptr;
    ChosenListWidget* LDis1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QPushButton *BtnIn = nullptr, *BtnOut = nullptr, *BtnUp = nullptr, *BtnDown = nullptr;
    QLineEdit* eHaba = nullptr;
    QPushButton *BtnRes = nullptr, *BtnViewOk = nullptr, *BtnCan = nullptr;
    QCheckBox* CbDef = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setEntries(const std::vector<std::string>& entries);
    void redrawCatalogue();
    void updateMoveButtons();
    int catalogueIndexOfRow(int row) const;

    ItemGridHost host_;
};

// The name of the item master grid's layout file in the item master's folder.
inline constexpr const char* kItemColumnFile = "M8hincol.dat";

// The item column dialog while it is open.
inline TFrmHIni* FrmHIni = nullptr;

}  // namespace shell
