// The amount-setting preview: the estimate's amounts before and after a trial amount setting.
#pragma once

#include <QDialog>
#include <string>

#include "core/amountrows.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace estimate {

// "金額設定プレビュー": the totals, every item and its lines before (the estimate) and after (the
// scaled scratch copy). It never writes; "確定" closes it with OK.
class TFrSisan : public QDialog {
    Q_OBJECT

public:
    TFrSisan(const core::CalcTables& tables, std::string key, std::string scratchKey,
             QWidget* parent = nullptr);

    // Adds the nodes of the sub-items that the lines of `item` link, under `node` (the root when
    // null), at every depth. An item met again on its own path throws core::ItemTreeError.
    void BuildTree(QTreeWidgetItem* node, int item);
    void ShowMode();
    void ShowItem(int item);
    // Selects the node of `item` (the root for 0) and shows it.
    void SelectItem(int item);

    int CostMode = 0;  // 0 estimate amounts, 1 cost amounts

    QLabel *Label1 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *StTan = nullptr, *LKouNo7 = nullptr,
           *LKouName7 = nullptr;
    QLineEdit *EdOldKin = nullptr, *EdNewKin = nullptr, *EdHasu = nullptr, *EdOldKin2 = nullptr,
              *EdNewKin2 = nullptr, *EdHasu2 = nullptr;
    QPushButton* Button1 = nullptr;  // "確定"
    QPushButton* Button2 = nullptr;  // "キャンセル"
    QPushButton* BtDsp = nullptr;    // "金額表示切替"
    QTreeWidget* TreeView1 = nullptr;
    QTableWidget* MeiGrd1 = nullptr;

    void BtDspClick();

private:
    void buildTree(QTreeWidgetItem* node, int item, core::ItemPath& path);
    void fillLines(int item);

    core::CalcTables tables_;
    std::string key_;
    std::string scratchKey_;
    int shown_ = -1;
};

}  // namespace estimate
