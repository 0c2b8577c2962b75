/*
 * Builds the shared frame of the formula dialogs and takes it down again. The constructor lays out
 * grid, navigator, legend and status bar but leaves the data source without a table; attaching one
 * and filling rules_ is left to the derived dialog. A typed key goes from the grid's OnKeyPress
 * through gridKeyPress and DBGrd1KeyPress to FormulaCellKeyRefused, which filters just the two
 * formula columns. FormClose unhooks the widgets before it closes the table and clears handlers,
 * and its work is done once however often it is called.
 */
#include "masters/formuladialog.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "core/ui/tzegrid.h"
#include "masters/dbnavigator.h"
#include "platform/ui/datasource.h"

namespace masters {

// Keys for other columns pass unfiltered, so this filter does not limit what is typed there. The
// beep sounds just for a key refused in a formula column.
bool FormulaCellKeyRefused(const std::string& field, char32_t key, std::string_view letters) {
    if ((field != "fSiki1" && field != "fSiki2") || FormulaKeyAccepted(key, letters)) {
        return false;
    }
    QApplication::beep();
    return true;
}

// --- legend -------------------------------------------------------------------------------------

namespace {

constexpr int kLegendWidth = 190;
constexpr int kLegendHeight = 460;
constexpr int kLetterColumnWidth = 24;

// Runs the form's enter handler whenever the legend would take the focus.
class EnterForwarder : public QObject {
public:
    EnterForwarder(std::function<void()> onEnter, QObject* parent)
        : QObject(parent), onEnter_(std::move(onEnter)) {}
    // The event is passed on after onEnter_ has run, not swallowed, so the legend still handles
    // its own FocusIn.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && onEnter_) {
            onEnter_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onEnter_;
};

}  // namespace

QTableWidget* CreateLegend(QWidget* parent, int rows, std::function<void()> onEnter) {
    auto* grid = new QTableWidget(rows, 2, parent);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setFixedSize(kLegendWidth, kLegendHeight);
    grid->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 2px; }"));
    // The grid is the filter's parent and deletes it, so the filter needs no other owner.
    grid->installEventFilter(new EnterForwarder(std::move(onEnter), grid));
    return grid;
}

void FillLegend(QTableWidget& grid, const std::vector<LegendRow>& rows) {
    auto cell = [&grid](int row, int column, const std::string& text) {
        auto* item = new QTableWidgetItem(QString::fromStdString(text));
        item->setTextAlignment(column == 0 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        grid.setItem(row, column, item);
    };
    cell(0, 0, "");
    cell(0, 1, "計算式記号");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Row 0 is the heading, so entry i lands in row i + 1 and the grid needs at least
        // rows.size() + 1 rows.
        cell(static_cast<int>(i) + 1, 0, rows[i].letter);
        cell(static_cast<int>(i) + 1, 1, rows[i].caption);
    }
    // Client size: the fixed size less the frame.
    const int frame = grid.frameWidth() * 2;
    const int clientHeight = grid.height() - frame;
    const int clientWidth = grid.width() - frame;
    // With a height of 460 and a frame of 1, 458 pixels are shared out: 20 rows give 22.9, rounded
    // to 23, less 1 is 22. The grid must have at least one row, as its row count is the divisor.
    const int rowHeight =
        static_cast<int>(std::lround(static_cast<double>(clientHeight) / grid.rowCount())) - 1;
    for (int r = 0; r < grid.rowCount(); ++r) {
        grid.setRowHeight(r, rowHeight);
    }
    grid.setColumnWidth(0, kLetterColumnWidth);
    grid.setColumnWidth(1, clientWidth);
}

// --- the dialog frame ---------------------------------------------------------------------------

FormulaDialog::FormulaDialog(const QString& caption, db::Table& table, int legendRows,
                             std::string_view keyLetters, std::vector<std::string> textFields,
                             QWidget* parent)
    : MasterWindow(parent), table_(table), keyLetters_(keyLetters), textFields_(std::move(textFields)) {
    setWindowTitle(caption);
    resize(900, 560);

    dataSource_ = new ui::DataSource(this);
    // Rows read again (others' posts and deletes among them) are counted again.
    connect(dataSource_, &ui::DataSource::Notified, this, [this](db::Notify what, db::Field) {
        // The active check keeps the count from being read from a table that is closed.
        if (what == db::Notify::DataSetChanged && table_.active()) {
            showRecordCount();
        }
    });
    DBGrd1 = new TZEGrid(this);
    DBGrd1->setKeepsStoredRows(true);
    DBNavigator1 = new DBNavigator(this);
    Button1 = new QPushButton(QStringLiteral("閉じる"), this);
    StrGrd1 = CreateLegend(this, legendRows, [this] { StrGrd1Enter(); });
    StBar1 = new QStatusBar(this);
    StBar1->setSizeGripEnabled(false);
    panels_[0] = new QLabel(StBar1);
    panels_[1] = new QLabel(StBar1);
    StBar1->addWidget(panels_[0], 1);
    StBar1->addPermanentWidget(panels_[1]);

    buttonRow_ = new QHBoxLayout;
    buttonRow_->addWidget(DBNavigator1);
    buttonRow_->addStretch(1);
    buttonRow_->addWidget(Button1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(DBGrd1, 1);
    middle->addWidget(StrGrd1, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(buttonRow_);
    layout->addLayout(middle, 1);
    layout->addWidget(StBar1);

    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    DBGrd1->OnKeyDown = [this](QKeyEvent* event) { return DBGrd1KeyDown(event->key()); };
    DBGrd1->OnKeyPress = [this](QKeyEvent* event) { return gridKeyPress(event); };
}

FormulaDialog::~FormulaDialog() {
    // A virtual call in a destructor reaches this class's version, not a derived override, so
    // whatever a derived dialog adds must be undone by its own destructor or an earlier close.
    FormClose();
}

void FormulaDialog::FormClose() {
    if (closed_) {
        return;
    }
    // Set before the teardown, so a call that comes back in while it runs returns at once.
    closed_ = true;
    // The widgets let go first, so they don't react to the table closing under them.
    DBNavigator1->setDataSource(nullptr);
    DBGrd1->setDataSource(nullptr);
    dataSource_->setDataSet(nullptr);
    table_.close();
    for (const FieldRule& rule : rules_) {
        table_.fieldEvents(rule.field).onValidate = nullptr;
    }
    for (const std::string& field : textFields_) {
        table_.fieldEvents(field) = db::FieldEvents{};
    }
    table_.beforePost = nullptr;
    table_.afterPost = nullptr;
    table_.afterDelete = nullptr;
}

QString FormulaDialog::panelText(int panel) const {
    return panel >= 0 && panel < 2 ? panels_[static_cast<std::size_t>(panel)]->text() : QString();
}

bool FormulaDialog::DBGrd1KeyDown(int key) {
    lastKey_ = key;
    return false;
}

bool FormulaDialog::DBGrd1KeyPress(char32_t key) {
    // keyLetters_ is a view, so the letters passed to the constructor must outlive the dialog.
    return FormulaCellKeyRefused(DBGrd1->SelectedField(), key, keyLetters_);
}

bool FormulaDialog::gridKeyPress(const QKeyEvent* event) {
    const QString text = event->text();
    // Keys without text, such as arrows, are not refused. Taking the first UCS-4 value joins a
    // surrogate pair into one character, so the filter sees a whole code point.
    return !text.isEmpty() && DBGrd1KeyPress(text.toUcs4().value(0));
}

void FormulaDialog::StrGrd1Enter() {
    DBGrd1->setFocus(Qt::OtherFocusReason);
}

void FormulaDialog::setGuidance(const std::string& text) {
    panels_[0]->setText(QString::fromStdString(text));
}

void FormulaDialog::showRecordCount() {
    panels_[1]->setText(QString::fromStdString(RecordCountText(table_.recordCount())));
}

}  // namespace masters
