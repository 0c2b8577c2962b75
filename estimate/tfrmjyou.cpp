/*
 * Lets the user narrow a material summary to part of an estimate's item tree and choose how hours
 * and composite lines are counted. The tree nodes hold the working state: setMark stores a mark in
 * the node's data, and both the count label and the saved list are read back from there. The
 * constructor builds the widgets and then calls FormCreate, which fills the tree and applies the
 * earlier choice. The caller's variables are written only in Button1Click, so leaving by cancel
 * keeps them as they were.
 */
#include "estimate/tfrmjyou.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/qtconvert.h"

namespace estimate {

namespace {

// Both roles are kept on column 0 of a tree node: the mark under the first, the item number under
// the second. They must stay distinct, or setting a mark would overwrite the number.
constexpr int kMarkRole = Qt::UserRole;
constexpr int kNumberRole = Qt::UserRole + 1;

// ImageList1: image 0 a ticked box (selected), image 1 an empty box.
QIcon markIcon(int mark) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(Qt::white);
    p.drawRect(2, 2, 11, 11);
    // The tick is drawn over the box, so mark 1 simply stops at the empty square.
    if (mark == 0) {
        p.setPen(QPen(QColor(0, 0, 160), 2));
        p.drawPolyline(QPolygon({QPoint(4, 8), QPoint(7, 11), QPoint(12, 4)}));
    }
    return QIcon(pixmap);
}

}  // namespace

// conditions_ copies a struct of references, not the values behind them, so the caller's three
// variables must outlive the dialog.
TFrmJyou::TFrmJyou(Conditions conditions, const ItemBranch& tree, QWidget* owner)
    : QDialog(owner), conditions_(conditions) {
    setObjectName("FrmJyou");
    setWindowTitle("材料集計条件設定");
    auto* layout = new QVBoxLayout(this);

    // Takes the member pointers by reference and fills them in. Each pair of radio buttons gets
    // its own group box as parent, and Qt makes radio buttons with the same parent exclude each
    // other, so the two groups stay independent.
    const auto radioGroup = [this, layout](QGroupBox*& box, const char* name, const char* title,
                                           QRadioButton*& a, const char* first, QRadioButton*& b,
                                           const char* second) {
        box = new QGroupBox(title, this);
        box->setObjectName(name);
        auto* row = new QHBoxLayout(box);
        a = new QRadioButton(first, box);
        b = new QRadioButton(second, box);
        row->addWidget(a);
        row->addWidget(b);
        row->addStretch();
        layout->addWidget(box);
    };
    radioGroup(RadioGroup1, "RadioGroup1", "工数計算対象", RadioGroup1Item0, "見積数で計算", RadioGroup1Item1,
               "原価数で計算");
    radioGroup(RadioGroup2, "RadioGroup2", "複合単価の処理", RadioGroup2Item0, "複合単価で集計",
               RadioGroup2Item1, "ﾏｽﾀｰ単価で集計");

    GroupBox1 = new QGroupBox("工事項目の選択", this);
    GroupBox1->setObjectName("GroupBox1");
    auto* group = new QVBoxLayout(GroupBox1);
    auto* countRow = new QHBoxLayout;
    Label1 = new QLabel("集計工事項目：", GroupBox1);
    lSelCnt = new QLabel(GroupBox1);
    lSelCnt->setObjectName("lSelCnt");
    countRow->addWidget(Label1);
    countRow->addWidget(lSelCnt);
    countRow->addStretch();
    SpeedButton1 = new QToolButton(GroupBox1);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setIcon(markIcon(0));
    SpeedButton1->setToolTip("選択した項目を下の階層と一緒に選択");
    SpeedButton2 = new QToolButton(GroupBox1);
    SpeedButton2->setObjectName("SpeedButton2");
    SpeedButton2->setIcon(markIcon(1));
    SpeedButton2->setToolTip("選択した項目を下の階層と一緒に解除");
    countRow->addWidget(SpeedButton1);
    countRow->addWidget(SpeedButton2);
    group->addLayout(countRow);
    TreeView1 = new QTreeWidget(GroupBox1);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setMinimumSize(360, 260);
    // Lets eventFilter see the space key before the tree handles it.
    TreeView1->installEventFilter(this);
    group->addWidget(TreeView1);
    auto* allRow = new QHBoxLayout;
    Button4 = new QPushButton("全て選択", GroupBox1);
    Button4->setObjectName("Button4");
    Button5 = new QPushButton("全て解除", GroupBox1);
    Button5->setObjectName("Button5");
    allRow->addWidget(Button4);
    allRow->addWidget(Button5);
    allRow->addStretch();
    group->addLayout(allRow);
    Label3 = new QLabel("↑↓：上下移動　　→：下の階層へ　←：上の階層へ", GroupBox1);
    Label4 = new QLabel("スペースキー：項目の選択、解除", GroupBox1);
    group->addWidget(Label3);
    group->addWidget(Label4);
    layout->addWidget(GroupBox1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton("ｷｬﾝｾﾙ", this);
    Button2->setObjectName("Button2");
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TFrmJyou::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmJyou::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFrmJyou::SpeedButton2Click);
    // Button4Click tells the two buttons apart by the pointer it is given, so each connection
    // passes its own button.
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(Button4); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button4Click(Button5); });
    // Has to come last, because FormCreate uses the radio buttons, the tree and the count label.
    FormCreate(tree);
}

// Puts the given conditions on the widgets. Clearing the tree first means a second call replaces
// the nodes instead of adding to them.
void TFrmJyou::FormCreate(const ItemBranch& tree) {
    (conditions_.FMatHoursByCost == 1 ? RadioGroup1Item1 : RadioGroup1Item0)->setChecked(true);
    (conditions_.FMatMasterPrice == 1 ? RadioGroup2Item1 : RadioGroup2Item0)->setChecked(true);
    TreeView1->clear();
    auto* root = new QTreeWidgetItem(TreeView1, {ui::qs(tree.text)});
    root->setData(0, kNumberRole, tree.number);
    setMark(root, 0);
    // With a current node from the start, the space key and the two tool buttons have something to
    // work on before the user clicks in the tree.
    TreeView1->setCurrentItem(root);
    for (const ItemBranch& child : tree.children) {
        AddItemBranch(root, child);
    }
    TreeView1->expandAll();
    // An empty list stands for the whole estimate, so the ticks set while building are kept.
    // MarkFromList would untick every node here, as no number is found in an empty list.
    if (!conditions_.FMatItems.empty()) {
        MarkFromList();
    }
    ShowSelectedCount();
}

// Adds the node before its children, so the tree keeps the order and nesting of the given
// branches. New nodes start ticked.
void TFrmJyou::AddItemBranch(QTreeWidgetItem* parent, const ItemBranch& branch) {
    auto* node = new QTreeWidgetItem(parent, {ui::qs(branch.text)});
    node->setData(0, kNumberRole, branch.number);
    setMark(node, 0);
    for (const ItemBranch& child : branch.children) {
        AddItemBranch(node, child);
    }
}

int TFrmJyou::markOf(const QTreeWidgetItem* node) {
    return node->data(0, kMarkRole).toInt();
}

// The stored mark is what the other methods read; the icon only shows it. Changing one without the
// other would make the display disagree with what OK saves.
void TFrmJyou::setMark(QTreeWidgetItem* node, int mark) {
    node->setData(0, kMarkRole, mark);
    node->setIcon(0, markIcon(mark == 0 ? 0 : 1));
}

// The check is needed because MarkSubtree reads the parent of the node it gets and so cannot take
// a null child.
void TFrmJyou::markBelow(QTreeWidgetItem* node, int mark) {
    if (node->childCount() > 0) {
        MarkSubtree(node->child(0), mark);
    }
}

// Top-level nodes have no parent item, so their siblings are taken from the tree itself. With
// children A, B and C, starting at B marks B, C and what lies below them and leaves A alone;
// markBelow starts at the first child and so covers them all.
void TFrmJyou::MarkSubtree(QTreeWidgetItem* first, int mark) {
    QTreeWidgetItem* parent = first->parent();
    const int count = parent != nullptr ? parent->childCount() : TreeView1->topLevelItemCount();
    const int start = parent != nullptr ? parent->indexOfChild(first) : TreeView1->indexOfTopLevelItem(first);
    for (int i = start; i < count; ++i) {
        QTreeWidgetItem* node = parent != nullptr ? parent->child(i) : TreeView1->topLevelItem(i);
        setMark(node, mark);
        markBelow(node, mark);
    }
}

std::vector<QTreeWidgetItem*> TFrmJyou::nodes() const {
    std::vector<QTreeWidgetItem*> all;
    for (QTreeWidgetItemIterator it(TreeView1); *it != nullptr; ++it) {
        all.push_back(*it);
    }
    return all;
}

// Judges each node by its own number, without looking at its parent or children. The comparison is
// on text: a node numbered 12 matches the entry "12" but not "012".
void TFrmJyou::MarkFromList() {
    for (QTreeWidgetItem* node : nodes()) {
        const std::string number = std::to_string(node->data(0, kNumberRole).toInt());
        const bool listed = std::find(conditions_.FMatItems.begin(), conditions_.FMatItems.end(), number) !=
                            conditions_.FMatItems.end();
        setMark(node, listed ? 0 : 1);
    }
}

// The root counts as a node too. With five nodes and three ticked the label reads "3 件"; with all
// five ticked it shows the text for the whole estimate.
void TFrmJyou::ShowSelectedCount() {
    const std::vector<QTreeWidgetItem*> all = nodes();
    const auto selected = std::count_if(all.begin(), all.end(), [](auto* n) { return markOf(n) == 0; });
    if (selected == static_cast<std::ptrdiff_t>(all.size())) {
        lSelCnt->setText("全工事項目");
    } else {
        lSelCnt->setText(QString::number(selected) + " 件");
    }
}

void TFrmJyou::TreeView1KeyPress() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (node == nullptr) {
        return;
    }
    // Nodes below take the new mark of the current node and are not toggled one by one, so a mixed
    // branch becomes uniform. Nodes above keep their marks.
    const int mark = markOf(node) == 0 ? 1 : 0;
    setMark(node, mark);
    markBelow(node, mark);
    TreeView1->viewport()->update();
    ShowSelectedCount();
}

void TFrmJyou::SpeedButton1Click() {
    if (QTreeWidgetItem* node = TreeView1->currentItem()) {
        setMark(node, 0);
        markBelow(node, 0);
    }
    TreeView1->viewport()->update();
    ShowSelectedCount();
}

void TFrmJyou::SpeedButton2Click() {
    if (QTreeWidgetItem* node = TreeView1->currentItem()) {
        setMark(node, 1);
        markBelow(node, 1);
    }
    TreeView1->viewport()->update();
    ShowSelectedCount();
}

void TFrmJyou::Button4Click(QObject* sender) {
    const int mark = sender == Button5 ? 1 : 0;
    for (QTreeWidgetItem* node : nodes()) {
        setMark(node, mark);
    }
    TreeView1->viewport()->update();
    ShowSelectedCount();
}

// Writes through the references into the caller's variables, then closes the dialog as accepted.
// The numbers are stored as text in tree order.
void TFrmJyou::Button1Click() {
    conditions_.FMatHoursByCost = RadioGroup1Item1->isChecked() ? 1 : 0;
    conditions_.FMatMasterPrice = RadioGroup2Item1->isChecked() ? 1 : 0;
    conditions_.FMatItems.clear();
    const std::vector<QTreeWidgetItem*> all = nodes();
    for (QTreeWidgetItem* node : all) {
        if (markOf(node) == 0) {
            conditions_.FMatItems.push_back(std::to_string(node->data(0, kNumberRole).toInt()));
        }
    }
    // A full selection is stored as an empty list, the form FormCreate reads as everything ticked.
    // With four nodes, four ticks give an empty list and three ticks give three numbers.
    if (conditions_.FMatItems.size() == all.size()) {
        conditions_.FMatItems.clear();
    }
    accept();
}

bool TFrmJyou::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TreeView1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        TreeView1KeyPress();
        // Reporting the key as handled keeps the tree from also acting on the space itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace estimate
