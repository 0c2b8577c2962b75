// The estimate window's material page: the summary grid, its conditions, the supplier box, the
// unit-price change and the chart.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdint>
#include <filesystem>

#include "core/amountrows.h"
#include "docfiles/undosnapshot.h"
#include "estimate/costchart.h"
#include "estimate/tfrmchr.h"
#include "estimate/tfrmjyou.h"
#include "estimate/tfrmmis.h"
#include "estimate/tfrzaitan1.h"
#include "platform/db/database.h"
#include "platform/text/format.h"
#include "platform/ui/application.h"
#include "platform/ui/celltext.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

namespace estimate {

namespace {

// Initial widths of the shown columns 0-18; column 19 is kept for the readers only.
constexpr int kSummaryWidths[kSummaryColumnCount - 1] = {38, 273, 53, 52, 32, 62,  71,  63, 70, 61,
                                                         55, 60,  60, 60, 97, 110, 107, 67, 63};

// The padding of a cell's text, both sides together (pixels).
constexpr int kCellMargins = 4;

const QColor kGridColour(0, 128, 0);
const QColor kCodeColour(0, 0, 128);
const QColor kGridText(Qt::white);
const QColor kHeadingText(Qt::yellow);

constexpr std::string_view kNoLineForPrice =
    "\r\n単価と原価が一致する明細行がありません。明細行は変更されませんでした。";
constexpr std::string_view kEmptyForChart =
    "\r\n材料集計の明細が１件もありません。ｸﾞﾗﾌを表示するには、材料集計を行ってください。";

// The snapshot slot that holds the estimate before a unit-price change ("temp003.dat").
constexpr std::int16_t kPriceUndoSlot = 3;

// Also decides which columns BtnMeisaiClick refits: those listed here hold text and keep their
// widths, the rest are sized to their figures.
bool leftAligned(int column) {
    return column == kSumName || column == kSumUnit || column == kSumItemNumber || column == kSumExpCD1 ||
           column == kSumExpCD2;
}

// The grid draws its own cells (StrGrd1DrawCell).
class SummaryCellDelegate : public QStyledItemDelegate {
public:
    SummaryCellDelegate(TFrmMis& window, QObject* parent) : QStyledItemDelegate(parent), window_(window) {}
    // Passes on the cell's position, not its text: StrGrd1DrawCell looks the text up in
    // matSummary_. The grid's rows must therefore match matSummary_.rows one to one.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        window_.StrGrd1DrawCell(*painter, option.rect, index.row(), index.column(),
                                option.state.testFlag(QStyle::State_HasFocus));
    }

private:
    TFrmMis& window_;
};

}  // namespace

// Builds the page's widgets, then connects them. The handlers run inside runGuarded, and the
// detail, category and supplier controls share BtnMeisaiClick, which tells them apart by the
// sender it is given.
void TFrmMis::createMaterialPage() {
    Tbs4 = new QWidget;
    Tbs4->setObjectName("Tbs4");
    PgcMis->addTab(Tbs4, "材料集計");
    auto* layout = new QVBoxLayout(Tbs4);
    auto* bar = new QHBoxLayout;
    CbHat = new QComboBox(Tbs4);
    CbHat->setObjectName("CbHat");
    CbHat->setMinimumWidth(180);
    CbHat->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bar->addWidget(CbHat);
    // Takes the member pointer by reference, so the call both creates the button and stores it in
    // the window's field.
    const auto button = [&](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(caption, Tbs4);
        b->setObjectName(name);
        bar->addWidget(b);
    };
    button(BtnSyukei, "BtnSyukei", "集計開始");
    button(BtnMeisai, "BtnMeisai", "明  細");
    button(BtnHinsyu, "BtnHinsyu", "品　種");
    button(BtnPrt1, "BtnPrt1", "印刷...");
    button(Button1, "Button1", "ｸﾞﾗﾌ...");
    button(BtPrtHat, "BtPrtHat", "発注書印刷...");
    button(BtnTan1, "BtnTan1", "単価変更...");
    button(BtnTxt1, "BtnTxt1", "ﾃｷｽﾄ出力...");
    // Enabled while a supplier is chosen.
    BtPrtHat->setEnabled(false);
    BtnTan1->setEnabled(false);
    bar->addStretch();
    layout->addLayout(bar);

    auto* labels = new QHBoxLayout;
    const auto label = [&](QLabel*& l, const char* name, int width) {
        l = new QLabel(Tbs4);
        l->setObjectName(name);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(width);
        labels->addWidget(l);
    };
    label(LKouNo2, "LKouNo2", 40);
    label(LKouName2, "LKouName2", 300);
    labels->addSpacing(16);
    labels->addWidget(new QLabel("金額", Tbs4));
    label(LKin2, "LKin2", 110);
    labels->addWidget(new QLabel("原価", Tbs4));
    label(LGen2, "LGen2", 110);
    LKin2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LGen2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labels->addStretch();
    layout->addLayout(labels);

    StrGrd1 = new QTableWidget(0, kSummaryColumnCount, Tbs4);
    StrGrd1->setObjectName("StrGrd1");
    QStringList titles;
    for (const char* t : kSummaryTitles) {
        titles << t;
    }
    StrGrd1->setHorizontalHeaderLabels(titles);
    StrGrd1->horizontalHeader()->setDefaultSectionSize(60);
    for (int c = 0; c < kSummaryColumnCount; ++c) {
        StrGrd1->horizontalHeaderItem(c)->setTextAlignment(c == kSumName ? Qt::AlignLeft | Qt::AlignVCenter
                                                                         : Qt::AlignCenter);
        // kSummaryWidths has one entry fewer than the grid has columns; the test keeps the index
        // inside the array.
        if (c < kSummaryColumnCount - 1) {
            StrGrd1->setColumnWidth(c, kSummaryWidths[c]);
        }
    }
    StrGrd1->setColumnHidden(kSumCategory, true);
    StrGrd1->verticalHeader()->hide();
    StrGrd1->verticalHeader()->setDefaultSectionSize(18);
    StrGrd1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StrGrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StrGrd1->setSelectionMode(QAbstractItemView::SingleSelection);
    StrGrd1->setItemDelegate(new SummaryCellDelegate(*this, StrGrd1));
    QPalette palette = StrGrd1->palette();
    // The delegate paints just the cells. The palette gives the empty area below the last row the
    // same green.
    palette.setColor(QPalette::Base, kGridColour);
    palette.setColor(QPalette::Text, kGridText);
    StrGrd1->setPalette(palette);
    layout->addWidget(StrGrd1, 1);

    connect(BtnSyukei, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnSyukeiClick(); }); });
    connect(BtnMeisai, &QPushButton::clicked, this,
            [this] { runGuarded([this] { BtnMeisaiClick(BtnMeisai); }); });
    connect(BtnHinsyu, &QPushButton::clicked, this,
            [this] { runGuarded([this] { BtnMeisaiClick(BtnHinsyu); }); });
    // activated is emitted for a choice made by the user, not for an index set by code. CbHat as
    // sender leads to the item view.
    connect(CbHat, &QComboBox::activated, this,
            [this](int) { runGuarded([this] { BtnMeisaiClick(CbHat); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { runGuarded([this] { Button1Click(); }); });
    connect(BtnTan1, &QPushButton::clicked, this, [this] { runGuarded([this] { MnZaiTanClick(); }); });
    connect(BtnPrt1, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnPrt1Click(); }); });
    connect(BtPrtHat, &QPushButton::clicked, this, [this] { runGuarded([this] { BtPrtHatClick(); }); });
    connect(BtnTxt1, &QPushButton::clicked, this, [this] { runGuarded([this] { MnExp3Click(); }); });
    connect(StrGrd1, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { StrGrd1Click(row); });
}

// Asks for the conditions and builds the summary if they are accepted. A cancelled dialog leaves
// the summary on screen as it was.
void TFrmMis::BtnSyukeiClick() {
    const ItemBranch tree = ReadItemBranches(calcTables(), key());
    TFrmJyou dialog({FMatHoursByCost, FMatMasterPrice, FMatItems}, tree, this);
    if (runDialog(dialog) != QDialog::Accepted) {
        return;
    }
    BtnMeisaiClick(BtnSyukei);
}

// Rebuilds the summary from the current conditions and refills the grid from it. The result stays
// in matSummary_, which drawing, the price change and the chart read later, so the grid and that
// field have to be replaced together.
void TFrmMis::BtnMeisaiClick(QObject* sender) {
    SummaryConditions conditions;
    conditions.hoursByCost = FMatHoursByCost;
    conditions.masterPrice = FMatMasterPrice;
    conditions.items = FMatItems;
    // BtnHinsyu is the one sender that selects the category view; any other gives the item view.
    conditions.mode = sender == BtnHinsyu ? SummaryMode::Categories : SummaryMode::Items;
    // Entry 0 is the "no supplier" line put in by FillSupplierList, and -1 means no entry at all.
    // Both leave the supplier unset, so the summary is not limited to one and the order button
    // stays disabled.
    if (CbHat->currentIndex() > 0) {
        conditions.supplier = SupplierCodeOf(CbHat->currentText().toStdString());
    }
    BtPrtHat->setEnabled(conditions.supplier.has_value());
    {
        ui::HourGlass hourGlass;
        matSummary_ = SummariseMaterials(calcTables(), key(), conditions);
    }
    // Clearing and refilling can move the current cell. With signals blocked StrGrd1Click does not
    // run on a half-filled grid, which is why BtnTan1 is switched off by hand further down.
    const QSignalBlocker block(StrGrd1);
    StrGrd1->clearContents();
    StrGrd1->setRowCount(static_cast<int>(matSummary_.rows.size()));
    for (std::size_t r = 0; r < matSummary_.rows.size(); ++r) {
        for (int c = 0; c < kSummaryColumnCount; ++c) {
            StrGrd1->setItem(static_cast<int>(r), c,
                             new QTableWidgetItem(ui::qs(matSummary_.rows[r][static_cast<std::size_t>(c)])));
        }
    }
    // The figures' columns are as wide as the widest figure they hold.
    for (int c = 0; c < kSummaryColumnCount - 1; ++c) {
        if (leftAligned(c)) {
            continue;
        }
        QStringList texts;
        for (const SummaryRow& row : matSummary_.rows) {
            texts << ui::qs(row[static_cast<std::size_t>(c)]);
        }
        ui::fitColumnToTexts(*StrGrd1, c, texts, kCellMargins);
    }
    BtnTan1->setEnabled(false);
    if (matSummary_.empty()) {
        return;
    }
    LKouNo2->setText(ui::qs(matSummary_.scopeNumber));
    LKouName2->setText(ui::qs(matSummary_.scopeName));
    LKin2->setText(ui::qs(text::formatFloat("#,##0", matSummary_.grandAmount)));
    LGen2->setText(ui::qs(text::formatFloat("#,##0", matSummary_.grandCost)));
}

// Puts the choice back to "no supplier" and lists the suppliers of the current estimate. The order
// button is disabled along with it, since it depends on a chosen supplier; the summary itself is
// not recalculated.
void TFrmMis::FillSupplierList() {
    const QSignalBlocker block(CbHat);
    CbHat->clear();
    CbHat->addItem("指定無し");
    CbHat->setCurrentIndex(0);
    BtPrtHat->setEnabled(false);
    for (const std::string& entry : SupplierEntries(calcTables(), key())) {
        CbHat->addItem(ui::qs(entry));
    }
}

// Receives the new current row, which is -1 when no cell is current. MnZaiTanClick repeats the
// same test before it acts.
void TFrmMis::StrGrd1Click(int row) {
    BtnTan1->setEnabled(PriceChangeAllowed(matSummary_, row));
}

void TFrmMis::StrGrd1DrawCell(QPainter& painter, const QRect& rect, int row, int column, bool focused) {
    // The grid may ask for a row the summary does not hold. Such a cell is drawn as an empty one
    // instead of reading past the end of the rows.
    const bool inRange = row >= 0 && row < static_cast<int>(matSummary_.rows.size());
    const SummaryRow empty{};
    const SummaryRow& cells = inRange ? matSummary_.rows[static_cast<std::size_t>(row)] : empty;
    painter.save();
    painter.fillRect(rect, column == kSumCode ? kCodeColour : kGridColour);
    // In the item view, headings and subtotals (no quantity, no unit price) stand out in yellow.
    const bool heading = matSummary_.tag == 0 && cells[kSumQty].empty() && cells[kSumPrice].empty();
    painter.setPen(heading ? kHeadingText : kGridText);
    painter.setFont(StrGrd1->font());
    // Half of kCellMargins on either side, 2 pixels each. The column fitting in BtnMeisaiClick
    // passes the same constant, so the two must change together or the widest figure no longer
    // fits.
    const QRect inner = rect.adjusted(kCellMargins / 2, 0, -kCellMargins / 2, 0);
    const Qt::Alignment align = (leftAligned(column) ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
    ui::drawCellText(painter, inner, static_cast<int>(align),
                     ui::qs(cells[static_cast<std::size_t>(column)]));
    if (focused) {
        painter.setPen(kHeadingText);
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height; the -1 keeps the frame inside the cell.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

// Changes the unit price and cost of the lines behind the selected summary row, recalculates the
// estimate and rebuilds the summary. The line changes and the recalculation share one transaction,
// so they are kept or dropped together.
void TFrmMis::MnZaiTanClick() {
    const int row = StrGrd1->currentRow();
    if (!PriceChangeAllowed(matSummary_, row)) {
        return;
    }
    const SummaryRow& cells = matSummary_.rows[static_cast<std::size_t>(row)];
    const SummaryPriceRow priceRow{cells[kSumCode], cells[kSumName],
                                   text::parseInt(cells[kSumCategory]).value_or(0), cells[kSumPrice],
                                   cells[kSumCostPrice]};
    TFrZaiTan1 dialog(priceRow, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Undo must return to the prices before the change: the recalculation's own snapshot is taken
    // after it. The state before is kept aside and becomes the undo snapshot once all went well.
    const docfiles::WorkTables tables = workTables();
    // Must come before the first line is changed. Slot 3 is used because the recalculation writes
    // its own snapshot, and the state kept here has to survive that.
    docfiles::WriteUndoSnapshot(tables, key(), kPriceUndoSlot);
    struct DropSnapshot {
        std::string path;
        ~DropSnapshot() {
            // Clears slot 3 on each way out from here on: success, no matching line, or an
            // exception.
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    } dropSnapshot{docfiles::undoSnapshotPath(tables, kPriceUndoSlot)};
    {
        // The line table is ranged to the whole estimate for the walk; the shown item's range comes
        // back whatever happens.
        struct Rerange {
            TFrmMis& w;
            // Declared before the transaction, so it runs after it: the lines are ranged again
            // once the commit or rollback is over. Exceptions stop here because one leaving a
            // destructor during unwinding would end the program.
            ~Rerange() {
                try {
                    w.RangeLines(w.shownItem());
                } catch (...) {
                    ui::logSecondaryError("estimate window: lines of the shown item not ranged again");
                }
            }
        } rerange{*this};
        // Leaving the block without commit takes the changes back, which covers both the return
        // below and an exception.
        db::Transaction tx(TblMei.database());
        int changed = 0;
        {
            // The line table's post handlers are detached for the bulk change. The inner block
            // ends before K11Click, so the recalculation runs with the handlers in place again.
            db::DetachEvent beforePost(TblMei.beforePost);
            db::DetachEvent afterPost(TblMei.afterPost);
            db::ControlsDisabled controls(TblMei);
            changed = ChangeSummaryPrices(TblMei, key(), FMatItems, priceRow.category, priceRow.code,
                                          priceRow.name, SummaryNumber(priceRow.price),
                                          SummaryNumber(priceRow.cost), dialog.NewPrice(), dialog.NewCost());
        }
        // No line matched the row's price and cost. The undo snapshot in slot 1 has not been
        // touched at this point, so an earlier undo stays available.
        if (changed == 0) {
            message({std::string(kNoLineForPrice), {}, ui::MessageKind::Information, ui::Buttons::Ok, true});
            return;
        }
        try {
            K11Click(dialog.Button1);
        } catch (...) {
            // The snapshot K11Click wrote holds prices that the rollback takes back.
            main_.setUndoAvailable(false);
            throw;
        }
        tx.commit();
    }
    // Has to follow K11Click, whose snapshot would otherwise overwrite this one. Undo then goes
    // back to the prices before the change rather than to the changed prices before the
    // recalculation.
    docfiles::CopyUndoSnapshot(tables, kPriceUndoSlot, 1);
    // Replaces matSummary_, so the reference cells taken from it above must not be used after this
    // call.
    BtnMeisaiClick(BtnMeisai);
}

void TFrmMis::BtnPrt1Click() {
    OpenPrintDialog(std::nullopt);
}

void TFrmMis::MnExp3Click() {
    // The command can be reached while another page is shown; it does nothing there.
    if (PgcMis->currentWidget() != Tbs4) {
        return;
    }
    main_.ShowMaterialExport(*this);
}

void TFrmMis::BtPrtHatClick() {
    if (QAction* order = main_.mainAction("MnLstHat")) {
        // trigger() has no effect on a disabled action, so the main window's order command is
        // enabled first.
        order->setEnabled(true);
        order->trigger();
    }
}

void TFrmMis::Button1Click() {
    // The order of the two tests matters: front() may be called once the summary is known to have
    // rows. A first row without a code is treated like an empty summary.
    if (matSummary_.empty() || matSummary_.rows.front()[kSumCode].empty()) {
        message({std::string(kEmptyForChart), {}, ui::MessageKind::Warning, ui::Buttons::Ok, true});
        return;
    }
    ExpenseGroups groups;
    groups.name1 = costGroupNames_[0];
    groups.name2 = costGroupNames_[1];
    TFrmChr chart(
        CostChartOf(matSummary_, groups), [this] { return main_.PrinterSetupAllPages(); }, this);
    chart.exec();
}

}  // namespace estimate
