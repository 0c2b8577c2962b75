// The conditions of the material summary: which construction items it covers and how it counts.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "estimate/materialsummary.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace estimate {

// "材料集計条件設定": the labour-hour basis, the price of composite lines and the items of the
// summary, chosen on a tree of the estimate's items. A node's mark is 0 when it is selected, 1 when
// not. OK writes the three conditions it was given.
class TFrmJyou : public QDialog {
    Q_OBJECT

public:
    // The estimate window's conditions, which OK overwrites.
    struct Conditions {
        std::uint8_t& FMatHoursByCost;
        std::uint8_t& FMatMasterPrice;
        std::vector<std::string>& FMatItems;
    };

    // `tree` is the estimate's item tree (ReadItemBranches).
    TFrmJyou(Conditions conditions, const ItemBranch& tree, QWidget* owner);

    void FormCreate(const ItemBranch& tree);
    void Button1Click();
    // Space toggles the selected node and gives every node below it the same mark.
    void TreeView1KeyPress();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // 全て選択 (Button4) and 全て解除 (Button5).
    void Button4Click(QObject* sender);

    void AddItemBranch(QTreeWidgetItem* parent, const ItemBranch& branch);
    // Marks `first` and its following siblings with everything below them.
    void MarkSubtree(QTreeWidgetItem* first, int mark);
    void MarkFromList();
    void ShowSelectedCount();

    // The mark of a node: 0 selected, 1 not.
    static int markOf(const QTreeWidgetItem* node);
    void setMark(QTreeWidgetItem* node, int mark);

    QGroupBox *RadioGroup1 = nullptr, *RadioGroup2 = nullptr, *GroupBox1 = nullptr;
    QRadioButton *RadioGroup1Item0 = nullptr, *RadioGroup1Item1 = nullptr;
    QRadioButton *RadioGroup2Item0 = nullptr, *RadioGroup2Item1 = nullptr;
    QLabel *Label1 = nullptr, *lSelCnt = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;
    QPushButton *Button4 = nullptr, *Button5 = nullptr, *Button1 = nullptr, *Button2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Every node in tree order.
    std::vector<QTreeWidgetItem*> nodes() const;
    void markBelow(QTreeWidgetItem* node, int mark);

    Conditions conditions_;
};

}  // namespace estimate
