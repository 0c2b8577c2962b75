/*
 * Previews an amount setting by putting the estimate's figures beside those of a scratch copy. The
 * key pair key_ and scratchKey_ goes into the preview queries, whose results fill the totals at
 * the top and, for one item, the amounts and the line grid. The caller must add a root node before
 * BuildTree hangs the linked items under it. Selecting a node then leads through ShowItem to
 * fillLines. shown_ remembers the item on display and CostMode the side, so BtDspClick can redraw
 * the same item with the other amounts.
 */
#include "estimate/tfrsisan.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/linecode.h"
#include "estimate/amountsetting.h"
#include "platform/db/table.h"
#include "platform/text/format.h"
#include "platform/ui/hourglass.h"

namespace estimate {

namespace {

// The preview grid's columns: the field, its title, and whether it belongs to the estimate (1) or
// the cost (2) amounts or to both (0).
struct PreviewColumn {
    const char* field;
    const char* title;
    // ShowMode hides a column whose side is neither 0 nor that of the current mode, which leaves
    // nine of the thirteen visible.
    int side;
};
// The order here is the grid's column order; the cells array in fillLines and its column numbers
// for left-aligned text depend on it.
constexpr PreviewColumn kPreviewColumns[] = {
    {"fGyoNo", "行", 0},
    {"fHinCD", "コード", 0},
    {"fMei", "品名", 0},
    {"fMSu", "数量", 0},
    {"fTani", "単位", 0},
    {"fMTan", "単価（前）", 1},
    {"fNewMTan", "単価（後）", 1},
    {"fKin", "金額（前）", 1},
    {"fNewKin", "金額（後）", 1},
    {"fMGen", "原価（前）", 2},
    {"fNewMGen", "原価（後）", 2},
    {"fGen", "原価金額（前）", 2},
    {"fNewGen", "原価金額（後）", 2},
};

QLineEdit* amountEdit(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// Groups thousands without decimals, and the final 0 in the pattern keeps a zero amount visible as
// "0".
QString amountText(double v) {
    return QString::fromStdString(text::formatFloat("#,##0", v));
}

}  // namespace

// Only lays out widgets and connects signals. No amounts are read and the tree has no root yet, so
// the caller still has to fill both.
TFrSisan::TFrSisan(const core::CalcTables& tables, std::string key, std::string scratchKey, QWidget* parent)
    : QDialog(parent), tables_(tables), key_(std::move(key)), scratchKey_(std::move(scratchKey)) {
    setObjectName("FrSisan");
    setWindowTitle(QStringLiteral("金額設定プレビュー"));
    resize(880, 470);
    auto* rows = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    Label1 = new QLabel(this);
    top->addWidget(Label1, 0, 0);
    top->addWidget(new QLabel(QStringLiteral("（訂正後）"), this), 0, 1);
    top->addWidget(new QLabel(QStringLiteral("処理金額"), this), 0, 2);
    top->addWidget(new QLabel(QStringLiteral("表示中"), this), 0, 3);
    EdOldKin = amountEdit("EdOldKin", this);
    EdNewKin = amountEdit("EdNewKin", this);
    EdHasu = amountEdit("EdHasu", this);
    StTan = new QLabel(this);
    StTan->setObjectName("StTan");
    // Without this the label would not paint the background colour that ShowMode puts into its
    // palette.
    StTan->setAutoFillBackground(true);
    StTan->setAlignment(Qt::AlignCenter);
    top->addWidget(EdOldKin, 1, 0);
    top->addWidget(EdNewKin, 1, 1);
    top->addWidget(EdHasu, 1, 2);
    top->addWidget(StTan, 1, 3);
    Button1 = new QPushButton(QStringLiteral("確定"), this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setObjectName("Button2");
    BtDsp = new QPushButton(QStringLiteral("金額表示切替"), this);
    BtDsp->setObjectName("BtDsp");
    top->addWidget(BtDsp, 1, 4);
    top->addWidget(Button1, 1, 5);
    top->addWidget(Button2, 1, 6);
    rows->addLayout(top);

    auto* split = new QSplitter(this);
    TreeView1 = new QTreeWidget(split);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    auto* right = new QWidget(split);
    auto* rightRows = new QVBoxLayout(right);
    auto* panel2 = new QGridLayout;
    LKouNo7 = new QLabel(right);
    LKouNo7->setObjectName("LKouNo7");
    LKouName7 = new QLabel(right);
    LKouName7->setObjectName("LKouName7");
    Label4 = new QLabel(right);
    Label5 = new QLabel(right);
    EdOldKin2 = amountEdit("EdOldKin2", right);
    EdNewKin2 = amountEdit("EdNewKin2", right);
    EdHasu2 = amountEdit("EdHasu2", right);
    panel2->addWidget(LKouNo7, 0, 0);
    panel2->addWidget(LKouName7, 0, 1, 1, 3);
    panel2->addWidget(Label4, 1, 0);
    panel2->addWidget(Label5, 1, 1);
    panel2->addWidget(new QLabel(QStringLiteral("処理金額"), right), 1, 2);
    panel2->addWidget(EdOldKin2, 2, 0);
    panel2->addWidget(EdNewKin2, 2, 1);
    panel2->addWidget(EdHasu2, 2, 2);
    rightRows->addLayout(panel2);
    MeiGrd1 = new QTableWidget(right);
    MeiGrd1->setObjectName("MeiGrd1");
    // Taken from the table, so the column count and the titles cannot drift apart.
    MeiGrd1->setColumnCount(static_cast<int>(std::size(kPreviewColumns)));
    QStringList titles;
    for (const PreviewColumn& c : kPreviewColumns) {
        titles << QString::fromUtf8(c.title);
    }
    MeiGrd1->setHorizontalHeaderLabels(titles);
    MeiGrd1->verticalHeader()->hide();
    MeiGrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MeiGrd1->setSelectionBehavior(QAbstractItemView::SelectRows);
    rightRows->addWidget(MeiGrd1);
    split->addWidget(TreeView1);
    split->addWidget(right);
    split->setStretchFactor(1, 3);
    rows->addWidget(split);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtDsp, &QPushButton::clicked, this, &TFrSisan::BtDspClick);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        // The current item becomes null when the tree is emptied; there is nothing to show then.
        if (node == nullptr) {
            return;
        }
        // A top-level node stands for item 0. Elsewhere the number is read back from the caption's
        // first three characters, as buildTree wrote them: "  7 name" gives "  7", then 7.
        const int item = node->parent() == nullptr ? 0 : node->text(0).left(3).trimmed().toInt();
        // Two nodes can stand for the same item, so moving between them does not reload the grid.
        if (item != shown_) {
            ui::HourGlass hourGlass;
            ShowItem(item);
        }
    });
}

// Starts a new path for this call. With a null node the first top-level item is used, which must
// therefore exist already.
void TFrSisan::BuildTree(QTreeWidgetItem* node, int item) {
    core::ItemPath path;
    buildTree(node != nullptr ? node : TreeView1->topLevelItem(0), item, path);
}

// Goes depth first: a node is created for a linked item, then that item's own lines are searched.
// The path holds just the items between the start and the current one, so item 5 may hang under
// both 2 and 3, while 2 linking 5 and 5 linking 2 throws.
void TFrSisan::buildTree(QTreeWidgetItem* node, int item, core::ItemPath& path) {
    path.enter(item, core::NameOf(tables_.estimateName, key_));
    for (const PreviewLine& line : PreviewLines(tables_, key_, scratchKey_, item)) {
        const std::optional<int> sub = core::LinkedItemNo(line.fHinCD);
        // An ordinary line links no item and gets no node.
        if (!sub) {
            continue;
        }
        // Padding to three characters keeps the number where the selection handler and SelectItem
        // look for it, so item numbers have to fit that width.
        QString caption = QString::number(*sub).rightJustified(3, ' ');
        if (!line.fMei.empty()) {
            caption += " " + QString::fromStdString(line.fMei);
        }
        auto* child = new QTreeWidgetItem(node, {caption});
        buildTree(child, *sub, path);
    }
    // Leaving on the way back lets a sibling branch link the same item again.
    path.leave(item);
}

void TFrSisan::ShowMode() {
    const bool cost = CostMode == 1;
    // Item 0 gives the figures of the whole estimate, whichever item is selected below.
    const auto totals = PreviewItemAmounts(tables_, key_, scratchKey_, 0, cost);
    const char* before = cost ? "原価金額（訂正前）" : "見積金額（訂正前）";
    Label1->setText(QString::fromUtf8(before));
    Label4->setText(QString::fromUtf8(before));
    Label5->setText(QString::fromUtf8(cost ? "原価金額（訂正後）" : "見積金額（訂正後）"));
    StTan->setText(QString::fromUtf8(cost ? "原価金額" : "見積金額"));
    QPalette p = StTan->palette();
    p.setColor(QPalette::Window, cost ? QColor(0, 128, 0) : QColor(0, 0, 255));
    p.setColor(QPalette::WindowText, Qt::white);
    StTan->setPalette(p);
    EdOldKin->setText(amountText(totals->before));
    EdNewKin->setText(amountText(totals->after));
    EdHasu->setText(amountText(totals->after - totals->before));
    for (int c = 0; c < MeiGrd1->columnCount(); ++c) {
        const int side = kPreviewColumns[c].side;
        // In cost mode the wanted side is 2, so a column of side 1 is hidden, one of side 2 shown,
        // and one of side 0 shown in both modes.
        MeiGrd1->setColumnHidden(c, side != 0 && side != (cost ? 2 : 1));
    }
}

void TFrSisan::ShowItem(int item) {
    // Recorded first, so the selection handler can tell a repeat and BtDspClick knows what to
    // redraw.
    shown_ = item;
    LKouNo7->setText(QString::number(item));
    if (const auto amounts = PreviewItemAmounts(tables_, key_, scratchKey_, item, CostMode == 1)) {
        LKouName7->setText(QString::fromStdString(amounts->name));
        EdOldKin2->setText(amountText(amounts->before));
        EdNewKin2->setText(amountText(amounts->after));
        EdHasu2->setText(amountText(amounts->after - amounts->before));
    }
    fillLines(item);
}

void TFrSisan::fillLines(int item) {
    const std::vector<PreviewLine> lines = PreviewLines(tables_, key_, scratchKey_, item);
    MeiGrd1->setRowCount(static_cast<int>(lines.size()));
    for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
        const PreviewLine& l = lines[static_cast<std::size_t>(r)];
        // A missing new value leaves its cell empty, which sets it apart from a value of zero.
        const auto after = [](const std::optional<std::string>& v) {
            return v ? PreviewNumberText(*v) : std::string();
        };
        // Must list one text per entry of kPreviewColumns in the same order, because the loop
        // below indexes it by grid column.
        const std::string cells[] = {std::to_string(l.fGyoNo),
                                     l.fHinCD,
                                     l.fMei,
                                     PreviewNumberText(l.fMSu),
                                     l.fTani,
                                     PreviewNumberText(l.fMTan),
                                     after(l.fNewMTan),
                                     PreviewNumberText(l.fKin),
                                     after(l.fNewKin),
                                     PreviewNumberText(l.fMGen),
                                     after(l.fNewMGen),
                                     PreviewNumberText(l.fGen),
                                     after(l.fNewGen)};
        for (int c = 0; c < MeiGrd1->columnCount(); ++c) {
            auto* cell = new QTableWidgetItem(QString::fromStdString(cells[c]));
            // Code, name and unit are texts and stay left-aligned; the other columns hold numbers.
            if (c != 1 && c != 2 && c != 4) {
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            // The table owns the cell and deletes the one it replaces, so refilling the grid does
            // not leak.
            MeiGrd1->setItem(r, c, cell);
        }
    }
}

// Takes the first matching node in tree order when an item is linked from several places. Item 0
// selects the root directly, whose caption is not parsed as a number.
void TFrSisan::SelectItem(int item) {
    QTreeWidgetItem* root = TreeView1->topLevelItem(0);
    QTreeWidgetItem* found = root;
    if (item != 0 && root != nullptr) {
        for (QTreeWidgetItemIterator it(root); *it != nullptr; ++it) {
            if ((*it)->parent() != nullptr && (*it)->text(0).left(3).trimmed().toInt() == item) {
                found = *it;
                break;
            }
        }
    }
    if (found != nullptr) {
        TreeView1->setCurrentItem(found);
    }
    // Called even though the selection may already have shown the item: no signal comes when the
    // node was current before.
    ShowItem(item);
}

void TFrSisan::BtDspClick() {
    CostMode = CostMode == 0 ? 1 : 0;
    ShowMode();
    // Before a first selection shown_ is -1, and the whole estimate is shown instead.
    ShowItem(shown_ < 0 ? 0 : shown_);
}

}  // namespace estimate
