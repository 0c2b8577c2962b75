/*
 * Shows one estimate's amounts as a two-column grid of labels and values in a dialog of fixed
 * size. The constructor sets up the grid, its painter and the close button and then calls
 * FormCreate, which turns the header row and two optional category names into summary rows, fills
 * the cells and fits the dialog around them. The choice between green and navy travels from each
 * summary row to the painter in the value item's user data. The grid takes no input, and its
 * figures are those read at construction.
 */
#include "estimate/tfrmkinh.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>

#include "core/settingsrecord.h"
#include "estimate/amountsummary.h"
#include "platform/db/table.h"
#include "platform/ui/celltext.h"

namespace estimate {

namespace {

// Starting widths in pixels: FormCreate widens the label column when a label needs more, while the
// value column keeps this width.
constexpr int kLabelWidth = 90;
constexpr int kValueWidth = 126;
constexpr int kRowHeight = 24;
constexpr int kTextTop = 4;

// The row height for `font`: 24 pixels, or more where the font's lines are taller than the 20
// pixels below the text's top, so no digit or comma loses its lower part.
int rowHeightFor(const QFont& font) {
    // A font 16 pixels high gives 4 + 16 + 1 = 21, so 24 stands; one 22 pixels high gives 27 and
    // the row grows.
    return std::max(kRowHeight, kTextTop + QFontMetrics(font).height() + 1);
}

// StrKinHDrawCell: labels on the button face 4 pixels from the left; values in white on green
// (the split and labour rows) or navy, right-aligned 4 pixels from the right; text 4 pixels below
// the top of the cell.
class StrKinHDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool value = index.column() == 1;
        // Only value items carry this flag; a label item has no user data, which reads as false,
        // and the column is tested first anyway.
        const bool green = index.data(Qt::UserRole).toBool();
        QColor back =
            value ? (green ? QColor(0, 128, 0) : QColor(0, 0, 128)) : option.palette.color(QPalette::Button);
        painter->fillRect(option.rect, back);
        painter->setPen(value ? QColor(Qt::white) : option.palette.color(QPalette::ButtonText));
        const QRect text = option.rect.adjusted(4, kTextTop, -4, 0);
        ui::drawCellText(*painter, text, (value ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
                         index.data(Qt::DisplayRole).toString());
    }
};

}  // namespace

TFrmKinH::TFrmKinH(db::Table& header, db::Table* settings, QWidget* parent) : QDialog(parent) {
    setObjectName("FrmKinH");
    setWindowTitle(QStringLiteral("金額表示"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(16);
    // Set before the grid is created, because the row heights below are measured in the font the
    // grid inherits from here.
    setFont(f);
    StrKinH = new QTableWidget(this);
    StrKinH->setObjectName("StrKinH");
    StrKinH->setColumnCount(2);
    StrKinH->horizontalHeader()->hide();
    StrKinH->verticalHeader()->hide();
    // Rows keep their height whatever the header asks for.
    StrKinH->verticalHeader()->setMinimumSectionSize(1);
    StrKinH->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StrKinH->verticalHeader()->setDefaultSectionSize(rowHeightFor(StrKinH->font()));
    StrKinH->setColumnWidth(0, kLabelWidth);
    StrKinH->setColumnWidth(1, kValueWidth);
    StrKinH->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StrKinH->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StrKinH->setFocusPolicy(Qt::NoFocus);
    StrKinH->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StrKinH->setSelectionMode(QAbstractItemView::NoSelection);
    StrKinH->setShowGrid(true);
    // A view does not own its delegate, so the grid is made its parent and deletes it.
    StrKinH->setItemDelegate(new StrKinHDelegate(StrKinH));
    BtClose = new QPushButton(QStringLiteral("閉じる"), this);
    BtClose->setObjectName("BtClose");
    connect(BtClose, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last: it needs the finished grid and the button to measure and place them.
    FormCreate(header, settings);
}

void TFrmKinH::FormCreate(db::Table& header, db::Table* settings) {
    std::string bunMei1;
    std::string bunMei2;
    // With no table, a closed one or an empty one, both names stay empty. Otherwise first() moves
    // the caller's cursor to the row that is read.
    if (settings != nullptr && settings->active()) {
        settings->first();
        if (!settings->isEmpty()) {
            const core::SettingsRecord record(*settings);
            bunMei1 = record.fBunMei(1);
            bunMei2 = record.fBunMei(2);
        }
    }
    const std::vector<AmountSummaryRow> rows =
        AmountSummaryRows(AmountSummaryHeaderOf(header), bunMei1, bunMei2);
    StrKinH->setRowCount(static_cast<int>(rows.size()));
    // The label column holds its longest label whole, in the font the grid paints with.
    int labelWidth = kLabelWidth;
    const QFontMetrics metrics(StrKinH->font());
    for (const AmountSummaryRow& row : rows) {
        // The painter insets text by 4 pixels on each side, which takes 8 of the 12 and leaves 4
        // spare; a label 100 pixels long makes the column 112 wide instead of 90.
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(QString::fromStdString(row.label)) + 12);
    }
    StrKinH->setColumnWidth(0, labelWidth);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const AmountSummaryRow& row = rows[static_cast<std::size_t>(r)];
        StrKinH->setRowHeight(r, rowHeightFor(StrKinH->font()));
        auto* label = new QTableWidgetItem(QString::fromStdString(row.label));
        auto* value = new QTableWidgetItem(QString::fromStdString(row.value));
        value->setData(Qt::UserRole, row.green);
        // The grid takes ownership of both items.
        StrKinH->setItem(r, 0, label);
        StrKinH->setItem(r, 1, value);
    }
    // The scroll bars are off, so the grid must be large enough for its whole content: with a
    // label width of 90 and a frame of 1 this is 90 + 126 + 2 + 1 = 219.
    const int width = labelWidth + kValueWidth + 2 * StrKinH->frameWidth() + 1;
    const int height = StrKinH->verticalHeader()->length() + 2 * StrKinH->frameWidth();
    StrKinH->setGeometry(8, 8, width, height);
    // Lines the button's right edge up with the grid's, 8 pixels below it.
    BtClose->move(8 + width - BtClose->sizeHint().width(), 8 + height + 8);
    BtClose->resize(BtClose->sizeHint());
    // Below the grid, which starts at 8, come a 40-pixel strip for the gap and the button and a
    // margin of 8.
    setFixedSize(width + 16, height + 8 + 40 + 8);
}

}  // namespace estimate
