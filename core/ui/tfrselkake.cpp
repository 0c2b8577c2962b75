/*
 * Offers five named factors in a grid and keeps the one the user picks. LoadFactors() writes names
 * and values into the cells as text, and drawing, the state of the OK button and BtnOkClick() read
 * them back from there through cellText(). It should run before exec(), because without values OK
 * stays disabled. BtnOkClick() records row, value and name before it accepts the dialog.
 */
#include "core/ui/tfrselkake.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "platform/text/format.h"
#include "platform/ui/celltext.h"

// Set by exec() to the dialog it runs and back to null when it returns.
TFrSelKake* FrSelKake = nullptr;

namespace {

constexpr int kRows = 6;  // the title row and the five factors
constexpr int kColumns = 3;
constexpr int kNameColumn = 1;
constexpr int kValueColumn = 2;
// Used for drawing alone; the cell keeps the text of the unrounded number.
constexpr char kValueFormat[] = "0.0000";

// Panel heights and grid metrics in pixels.
constexpr int kMsgHeight = 42;
constexpr int kPanel2Height = 30;
constexpr int kHead1Height = 18;
constexpr int kPanel1Height = 40;
constexpr int kRowHeight = 20;
constexpr int kNumberColumnWidth = 32;
constexpr int kValueColumnWidth = 80;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// Hands every cell to the dialog's own drawing.
class CellPainter : public QStyledItemDelegate {
public:
    // The delegate belongs to the grid and the grid to the form, so the form outlives this
    // pointer's use.
    CellPainter(const TFrSelKake* form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The base class's paint() is not called, so the style adds no selection or focus drawing
        // of its own.
        form_->StrSelGrd1DrawCell(painter, index.column(), index.row(), option.rect,
                                  option.state.testFlag(QStyle::State_Selected));
    }

private:
    const TFrSelKake* form_;
};

bool isFixed(int row, int column) {
    return row == 0 || column == 0;
}

}  // namespace

TFrSelKake::TFrSelKake(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("歩掛選択"));

    PnMsg = new QFrame(this);
    LbMsg1 = new QLabel(PnMsg);
    LbMsg2 = new QLabel(PnMsg);
    LbMsg1->move(8, 4);
    LbMsg2->move(8, 22);

    Panel2 = new QFrame(this);
    LbCode = new QLabel(QStringLiteral("品名"), Panel2);
    LbCode->move(8, 8);
    EdKake1 = new QLineEdit(Panel2);
    EdKake2 = new QLineEdit(Panel2);
    EdKake1->setGeometry(40, 4, 80, 22);
    EdKake2->setGeometry(124, 4, 200, 22);
    for (QLineEdit* edit : {EdKake1, EdKake2}) {
        // The two fields just display the code and name; without focus they also stay out of the
        // tab order.
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, Qt::blue);
        palette.setColor(QPalette::Text, Qt::white);
        edit->setPalette(palette);
    }

    Head1 = new QFrame(this);
    Head1->hide();

    StrSelGrd1 = new QTableWidget(kRows, kColumns, this);
    StrSelGrd1->horizontalHeader()->hide();
    StrSelGrd1->verticalHeader()->hide();
    StrSelGrd1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    StrSelGrd1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StrSelGrd1->setSelectionMode(QAbstractItemView::SingleSelection);
    StrSelGrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // sizeToContents() adds the height of this bar to the grid, so the two must be changed
    // together.
    StrSelGrd1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StrSelGrd1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StrSelGrd1->setItemDelegate(new CellPainter(this, StrSelGrd1));
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            // Each cell gets its item here, because FormCreate() and LoadFactors() write through
            // item() without a null check.
            auto* item = new QTableWidgetItem;
            // The title row and the number column cannot take the cursor.
            item->setFlags(isFixed(row, column) ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            StrSelGrd1->setItem(row, column, item);
        }
    }
    StrSelGrd1->setColumnWidth(0, kNumberColumnWidth);
    StrSelGrd1->setColumnWidth(kValueColumn, kValueColumnWidth);

    Panel1 = new QFrame(this);
    BtnOk = new QPushButton(QStringLiteral("OK"), Panel1);
    BtnCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), Panel1);
    CkDef = new QCheckBox(QStringLiteral("ﾃﾞﾌｫﾙﾄにする"), Panel1);
    BtnOk->setDefault(true);
    BtnOk->resize(kButtonWidth, kButtonHeight);
    BtnCancel->resize(kButtonWidth, kButtonHeight);
    CkDef->move(8, 10);

    connect(BtnOk, &QPushButton::clicked, this, &TFrSelKake::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Takes the current row, not the cell clicked on. The button's state stands for the rule that
    // the row must have a value.
    connect(StrSelGrd1, &QTableWidget::cellDoubleClicked, this, [this] {
        if (BtnOk->isEnabled()) {
            BtnOkClick();
        }
    });
    // Has to be connected before the first setCurrentCell() below, which thereby sets the button's
    // first state.
    connect(StrSelGrd1, &QTableWidget::currentCellChanged, this, &TFrSelKake::updateOkButton);

    FormCreate();
    // Row 1 is the first that can take the cursor. Its value is still empty, so OK becomes
    // disabled.
    StrSelGrd1->setCurrentCell(1, kNameColumn);
    sizeToContents();
}

void TFrSelKake::FormCreate() {
    StrSelGrd1->item(0, kNameColumn)->setText(QStringLiteral("名  称"));
    LbMsg1->clear();
    LbMsg2->clear();
}

void TFrSelKake::LoadFactors(const core::LabourFactorRows& rows) {
    StrSelGrd1->item(0, kValueColumn)->setText(QStringLiteral("歩掛"));
    LbMsg1->setText(QStringLiteral("歩掛を選択してください。"));
    LbMsg1->adjustSize();
    EdKake1->setText(QString::fromStdString(rows.code));
    EdKake2->setText(QString::fromStdString(rows.name));
    for (int i = 0; i < 5; ++i) {
        // Factors 0 to 4 go to rows 1 to 5, below the title row.
        const int row = i + 1;
        StrSelGrd1->item(row, 0)->setText(QString::number(row));
        StrSelGrd1->item(row, kNameColumn)->setText(QString::fromStdString(rows.factorNames[i]));
        // A missing value becomes an empty cell, which is not the same as 0: a row with 0 can be
        // chosen, one with an empty cell cannot.
        const auto& value = rows.factorValues[i];
        StrSelGrd1->item(row, kValueColumn)
            ->setText(value ? QString::fromStdString(text::floatToStr(*value)) : QString());
    }
    // The names just written may need a wider column, so the whole layout is computed again.
    sizeToContents();
    // Filling cells does not move the cursor, so currentCellChanged does not fire and the button
    // must be updated by hand.
    updateOkButton();
}

void TFrSelKake::sizeToContents() {
    const QFontMetrics metrics(StrSelGrd1->font());
    // The title counts too, so the column fits it even when all names are short or empty.
    int widest = metrics.horizontalAdvance(cellText(0, kNameColumn));
    for (int row = 1; row < kRows; ++row) {
        const QString name = cellText(row, kNameColumn);
        if (!name.isEmpty()) {
            widest = std::max(widest, metrics.horizontalAdvance(name));
        }
    }
    // A widest text of 45 pixels gives a column of 60, one of 120 gives 130; the column does not
    // get narrower than 60.
    StrSelGrd1->setColumnWidth(kNameColumn, widest < 50 ? 60 : widest + 10);

    const int frame = StrSelGrd1->frameWidth() * 2;
    const int gridHeight =
        kRows * kRowHeight + frame + StrSelGrd1->horizontalScrollBar()->sizeHint().height();
    int columnsWidth = 0;
    for (int column = 0; column < kColumns; ++column) {
        columnsWidth += StrSelGrd1->columnWidth(column);
    }
    // EdKake2 starts at 124 and is 200 wide, so right() is 323 and the dialog is at least 332
    // wide, with 8 pixels of margin.
    const int width = std::max(columnsWidth, EdKake2->geometry().right() + 1 + 8);
    // Head1's 18 pixels and the 4 extra ones are counted although Head1 is hidden; the grid gets
    // them, 22 more than gridHeight.
    const int height = gridHeight + kMsgHeight + kPanel2Height + kPanel1Height + kHead1Height + 4;

    PnMsg->setGeometry(0, 0, width, kMsgHeight);
    Panel2->setGeometry(0, kMsgHeight, width, kPanel2Height);
    Head1->setGeometry(0, kMsgHeight + kPanel2Height, width, kHead1Height);
    // Head1 is hidden, so the grid takes its place and the rest of the client area.
    const int gridTop = kMsgHeight + kPanel2Height;
    StrSelGrd1->setGeometry(0, gridTop, width, height - gridTop - kPanel1Height);
    Panel1->setGeometry(0, height - kPanel1Height, width, kPanel1Height);
    const int buttonTop = (kPanel1Height - kButtonHeight) / 2;
    // The buttons are placed from the right edge: at width 332 cancel stands at 249 and OK at 166,
    // both 7 pixels below the panel's top.
    BtnCancel->move(width - 8 - kButtonWidth, buttonTop);
    BtnOk->move(BtnCancel->x() - 8 - kButtonWidth, buttonTop);
    // Replaces the fixed size of an earlier call, so the dialog can grow or shrink with the loaded
    // names.
    setFixedSize(width, height);
}

QString TFrSelKake::cellText(int row, int column) const {
    const QTableWidgetItem* item = StrSelGrd1->item(row, column);
    return item ? item->text() : QString();
}

QString TFrSelKake::CellDisplayText(int row, int column) const {
    const QString raw = cellText(row, column);
    // The title row and empty values are passed through, and so is a text that does not parse as a
    // number.
    if (row > 0 && column == kValueColumn && !raw.isEmpty()) {
        if (const auto value = text::parseFloat(raw.toStdString())) {
            return QString::fromStdString(text::formatFloat(kValueFormat, *value));
        }
    }
    return raw;
}

Qt::Alignment TFrSelKake::CellAlignment(int row, int column) const {
    if (row == 0) {
        // The name's title stands left above the names, the other two titles are centred.
        return column == kNameColumn ? Qt::AlignLeft : Qt::AlignHCenter;
    }
    if (column == 0) {
        return Qt::AlignHCenter;
    }
    if (column == kValueColumn && !cellText(row, column).isEmpty()) {
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

void TFrSelKake::StrSelGrd1DrawCell(QPainter* painter, int column, int row, const QRect& rect,
                                    bool selected) const {
    const QPalette& palette = StrSelGrd1->palette();
    const bool fixed = isFixed(row, column);
    QColor background = palette.color(QPalette::Base);
    QColor foreground = palette.color(QPalette::Text);
    // Tested before the selection, so fixed cells keep their button colours whatever the selected
    // flag says.
    if (fixed) {
        background = palette.color(QPalette::Button);
        foreground = palette.color(QPalette::ButtonText);
    } else if (selected) {
        background = palette.color(QPalette::Highlight);
        foreground = palette.color(QPalette::HighlightedText);
    }
    // The painter is shared with the cells drawn after this one, so the pen set here must not
    // remain.
    painter->save();
    painter->fillRect(rect, background);
    if (fixed) {
        // Light lines along the left and top edges make the fixed cells look raised.
        painter->setPen(palette.color(QPalette::Light));
        painter->drawLine(rect.topLeft(), rect.bottomLeft());
        painter->drawLine(rect.topLeft(), rect.topRight());
    }
    // 4 pixels from the left, 2 from the right, 2 below the top.
    const QRect textRect = rect.adjusted(4, 2, -2, 0);
    painter->setPen(foreground);
    ui::drawCellText(*painter, textRect, static_cast<int>(CellAlignment(row, column) | Qt::AlignTop),
                     CellDisplayText(row, column));
    painter->restore();
}

void TFrSelKake::updateOkButton() {
    const int row = StrSelGrd1->currentRow();
    // currentRow() is -1 without a current cell and 0 on the title row; neither is a choice.
    BtnOk->setEnabled(row > 0 && !cellText(row, kValueColumn).isEmpty());
}

void TFrSelKake::BtnOkClick() {
    // Clears an earlier choice first, so that a call that ends without a valid value does not
    // leave an old one behind.
    chosenRow_ = 0;
    chosenValue_ = core::Money();
    chosenName_.clear();
    const int row = StrSelGrd1->currentRow();
    const QString value = row > 0 ? cellText(row, kValueColumn) : QString();
    // Parses the cell's stored text, not the four decimals on display, so the drawing format does
    // not change the value taken. Without a number the dialog stays open.
    const auto parsed = text::parseFloat(value.toStdString());
    if (!parsed) {
        return;  // an empty value cell is no choice
    }
    chosenValue_ = core::Money::fromReal(*parsed);
    chosenRow_ = row;
    chosenName_ = cellText(row, kNameColumn);
    accept();
}

int TFrSelKake::exec() {
    // The destructor resets the pointer on each way out of exec(), an exception included. It is
    // set before the dialog's event loop starts, so code run from that loop can find the dialog.
    struct Shown {
        explicit Shown(TFrSelKake* form) { FrSelKake = form; }
        ~Shown() { FrSelKake = nullptr; }
    } shown(this);
    return QDialog::exec();
}
