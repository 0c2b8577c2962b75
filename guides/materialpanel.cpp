/*
 * Shows the rows of a data source as coloured panels, several to a line, and keeps the list's
 * current index and the table's current row in step. Setting a source builds a read-only model of
 * code and name, from which the delegate paints each cell. A row change in the table comes in
 * through followCurrentRow, and a move in the list goes out through currentChanged, with a
 * comparison of rows on both sides to end the circle. Cell size follows from the viewport and the
 * column and row counts.
 */
#include "guides/materialpanel.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>

#include "guides/materialguide.h"

namespace guides {

class MaterialPanelDelegate : public QStyledItemDelegate {
public:
    explicit MaterialPanelDelegate(PanelGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const QRect rect = option.rect;
        painter->fillRect(rect, grid_->color_);
        painter->setPen(grid_->color_.darker(140));
        // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height,
        // so the border is drawn one smaller to stay inside its own cell.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        const bool current = grid_->currentIndex().isValid() && grid_->currentIndex().row() == index.row();
        painter->setPen(current ? grid_->curFontColor_ : grid_->fontColor_);
        painter->setFont(grid_->font());
        const QRect code(rect.left() + 2, rect.top(), grid_->codeWidth_, rect.height());
        painter->drawText(code, Qt::AlignRight | Qt::AlignVCenter, index.data().toString());
        // QRect::right() is the last pixel inside, so +1+8 leaves eight free pixels. For a cell 0
        // to 199 and a code width of 48, the code ends at 49 and the name runs from 58 to 197.
        const QRect name(code.right() + 1 + 8, rect.top(), std::max(0, rect.right() - code.right() - 10),
                         rect.height());
        const QString text = index.sibling(index.row(), 1).data().toString();
        painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, name.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return grid_->gridSize();
    }

private:
    PanelGrid* grid_;
};

PanelGrid::PanelGrid(QWidget* parent) : QListView(parent) {
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new MaterialPanelDelegate(this));
    updatePanelSize();
}

PanelGrid::~PanelGrid() {
    // model_ is destroyed before the QListView base, so the view lets go of it first.
    setModel(nullptr);
}

void PanelGrid::setDataSource(ui::DataSource* source) {
    if (source == source_) {
        return;
    }
    // The view is detached before the old model dies; its signal connections end with it.
    setModel(nullptr);
    model_.reset();
    source_ = source;
    if (source == nullptr) {
        return;
    }
    model_ = std::make_unique<ui::TableModel>(source);
    model_->setReadOnly(true);
    ui::GridColumn code;
    code.FieldName = "fCD";
    ui::GridColumn name;
    name.FieldName = "fMei";
    model_->setColumns({code, name});
    setModel(model_.get());
    connect(model_.get(), &ui::TableModel::CurrentRowChanged, this, &PanelGrid::followCurrentRow);
    // A reset clears the view's current index. This connection is made after setModel, so it runs
    // after the view's own reset and can put the current panel back.
    connect(model_.get(), &QAbstractItemModel::modelReset, this,
            [this] { followCurrentRow(model_->currentRow()); });
    followCurrentRow(model_->currentRow());
}

void PanelGrid::setColCount(int count) {
    // At least one column is kept because updatePanelSize divides by the count.
    colCount_ = std::clamp(count, kMinPanelColumns, kMaxPanelColumns);
    updatePanelSize();
}

void PanelGrid::setRowCount(int count) {
    rowCount_ = std::max(1, count);
    updatePanelSize();
}

void PanelGrid::setColor(const QColor& color) {
    color_ = color;
    viewport()->update();
}

void PanelGrid::setFontColors(const QColor& current, const QColor& other) {
    curFontColor_ = current;
    fontColor_ = other;
    viewport()->update();
}

void PanelGrid::updatePanelSize() {
    const QSize area = viewport()->size();
    // One pixel is held back before dividing: 400 pixels and two columns give 199 each, 398 in
    // all.
    const int width = std::max(1, (area.width() - 1) / colCount_);
    const int height = std::max(1, area.height() / rowCount_);
    codeWidth_ = std::max(fontMetrics().horizontalAdvance(QStringLiteral("00000")), 24);
    setGridSize(QSize(width, height));
}

void PanelGrid::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    updatePanelSize();
}

void PanelGrid::wheelEvent(QWheelEvent* event) {
    // One row per wheel message, towards the user on a turn down.
    if (model_ && model_->rowCount() > 0) {
        // Without a current panel the count starts from row 0, so a turn down selects row 1 if
        // there is one.
        const int row = currentIndex().isValid() ? currentIndex().row() : 0;
        const int next = std::clamp(row + (event->angleDelta().y() < 0 ? 1 : -1), 0, model_->rowCount() - 1);
        setCurrentIndex(model_->index(next, 0));
    }
    event->accept();
}

void PanelGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    // When the move came from the table the rows are already equal, and moveTo is not called
    // again.
    if (model_ && current.isValid() && current.row() != model_->currentRow()) {
        model_->moveTo(current.row());
    }
    viewport()->update();
}

void PanelGrid::followCurrentRow(int row) {
    if (!model_ || row < 0 || row >= model_->rowCount()) {
        return;
    }
    // An invalid current index has row -1 and so differs from every row that passed the check
    // above.
    if (currentIndex().row() != row) {
        setCurrentIndex(model_->index(row, 0));
    }
}

}  // namespace guides
