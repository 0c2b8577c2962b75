/*
 * Builds and runs the shared body of the code-master dialogs around one table object. The table
 * feeds DsrMaster, which drives the grid and the navigator and whose notifications refresh the
 * record count. A derived dialog sets its columns and field rules and then calls openTable;
 * entering a grid column afterwards updates the guidance. enterSelectionMode turns the same
 * widgets into a row picker, and FormClose closes the table.
 */
#include "masters/codemaster.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "core/ui/tzegrid.h"
#include "masters/dbnavigator.h"

namespace masters {

// --- the dialog ---------------------------------------------------------------------------------

CodeMasterForm::CodeMasterForm(db::Session& session, std::string_view alias, std::string_view tableName,
                               CountPlace place, QWidget* parent)
    : MasterWindow(parent), table_(session, std::string(alias), std::string(tableName)), place_(place) {
    DsrMaster.setDataSet(&table_);
    // The lambda reads rules_ at each post, not now, so rules given later through setFieldRules
    // still apply. It captures this, which is sound because the table is a member and goes with
    // the dialog.
    table_.beforePost = [this](db::Table& t) { CheckRequiredFields(t, rules_); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    Label1 = new QLabel(this);
    layout->addWidget(Label1);
    Label1->setVisible(place == CountPlace::Label);

    DBGrd1 = new TZEGrid(this);
    DBGrd1->setDataSource(&DsrMaster);
    DBGrd1->setKeepsStoredRows(true);
    layout->addWidget(DBGrd1, 1);
    connect(DBGrd1, &TZEGrid::ColEnter, this, &CodeMasterForm::DBGrd1ColEnter);
    connect(DBGrd1, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { DBGrd1DblClick(); });

    buttons_ = new QHBoxLayout;
    DBNavigator1 = new DBNavigator(this);
    DBNavigator1->setDataSource(&DsrMaster);
    // Rows read again (others' posts and deletes among them) are counted again.
    connect(&DsrMaster, &ui::DataSource::Notified, this, [this](db::Notify what, db::Field) {
        if (what == db::Notify::DataSetChanged) {
            ShowRecordCount();
        }
    });
    buttons_->addWidget(DBNavigator1);
    buttons_->addStretch(1);
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnCan = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Button1 = new QPushButton(QStringLiteral("閉じる"), this);
    Button1->setFocusPolicy(Qt::ClickFocus);  // no tab stop
    Button1->setAutoDefault(false);
    // Both stay hidden until enterSelectionMode swaps them for the close button.
    BtnOk->setVisible(false);
    BtnCan->setVisible(false);
    connect(BtnCan, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    buttons_->addWidget(BtnOk);
    buttons_->addWidget(BtnCan);
    buttons_->addWidget(Button1);
    layout->addLayout(buttons_);

    StBar1 = new QStatusBar(this);
    StBar1->setSizeGripEnabled(false);
    for (std::size_t i = 0; i < Panels.size(); ++i) {
        Panels[i] = new QLabel(StBar1);
        // Stretch factors 3 and 1 give the guidance panel about three quarters of the spare width.
        StBar1->addWidget(Panels[i], i == 0 ? 3 : 1);
    }
    layout->addWidget(StBar1);
    resize(520, 400);
}

CodeMasterForm::~CodeMasterForm() {
    // The grid and navigator hear the data source; they go before it and the table object.
    delete DBGrd1;
    DBGrd1 = nullptr;
    // The navigator remains a child widget, deleted by the QWidget base destructor after the
    // members are gone, so it must let go of DsrMaster here.
    DBNavigator1->setDataSource(nullptr);
}

// Keeps the full descriptions in columns_ and passes the grid only what it displays. Both lists
// have the same order, which lets guidanceFor use a grid column index directly.
void CodeMasterForm::setColumns(std::vector<MasterColumn> columns) {
    columns_ = std::move(columns);
    std::vector<ui::GridColumn> grid;
    for (const MasterColumn& c : columns_) {
        ui::GridColumn g;
        g.FieldName = c.field;
        g.Title = c.title;
        g.Width = c.width;
        g.Ime = c.ime;
        grid.push_back(std::move(g));
    }
    DBGrd1->setColumns(std::move(grid));
}

// rules_ is filled first because it serves twice: for the installation here and for the
// required-field check before each post.
void CodeMasterForm::setFieldRules(std::vector<FieldRule> rules) {
    rules_ = std::move(rules);
    InstallFieldRules(table_, rules_);
}

// An index outside the columns, such as -1 or one asked for before setColumns, gives an empty
// text, not an error.
std::string CodeMasterForm::guidanceFor(int column) const {
    return column >= 0 && column < static_cast<int>(columns_.size())
               ? columns_[static_cast<std::size_t>(column)].guidance
               : std::string();
}

// The table must be open before the count, since ShowRecordCount does nothing on an inactive
// table. setColumns has to come earlier, or column 0 has no guidance to show.
void CodeMasterForm::openTable() {
    table_.open();
    ShowRecordCount();
    showGuidance(0);
}

void CodeMasterForm::ShowRecordCount() {
    // Data source notifications also lead here, so the table may be closed; the last count then
    // stays on display.
    if (!table_.active()) {
        return;
    }
    const QString text = QString::fromStdString(RecordCountText(table_.recordCount()));
    (place_ == CountPlace::Label ? Label1 : Panels[1])->setText(text);
}

void CodeMasterForm::showGuidance(int column) {
    const std::string text = guidanceFor(column);
    if (!text.empty()) {
        Panels[0]->setText(QString::fromStdString(text));
    }
}

std::string CodeMasterForm::PanelText(int panel) const {
    // A negative panel turns into a huge index in the cast, so at() throws std::out_of_range for
    // it as it does for 2 and above.
    return Panels.at(static_cast<std::size_t>(panel))->text().toStdString();
}

std::string CodeMasterForm::CountText() const {
    return (place_ == CountPlace::Label ? Label1 : Panels[1])->text().toStdString();
}

void CodeMasterForm::DBGrd1ColEnter() {
    showGuidance(DBGrd1->SelectedIndex());
}

void CodeMasterForm::DBGrd1DblClick() {
    // Only the selection mode selects whole rows; in the master mode a double-click edits the cell.
    if (DBGrd1->Options().count(TZEGrid::dgRowSelect) != 0) {
        BtnOk->click();
    }
}

void CodeMasterForm::enterSelectionMode(const char* caption) {
    selectionMode_ = true;
    setWindowTitle(QString::fromUtf8(caption));
    DBNavigator1->setVisible(false);
    // isHidden is true only after an explicit hide, whereas isVisible would also be false before
    // the dialog is first shown. The height is thus reduced even then, and a second call does not
    // shrink the window again.
    if (!StBar1->isHidden()) {
        resize(width(), std::max(0, height() - StBar1->sizeHint().height()));
    }
    StBar1->setVisible(false);
    Button1->setVisible(false);
    BtnOk->setVisible(true);
    BtnCan->setVisible(true);
    BtnOk->setDefault(true);
    // The options are copied, changed and set back as a whole, so those not named here survive.
    // DBGrd1DblClick later tests dgRowSelect to recognise this mode.
    TZEGrid::TGridOptions options = DBGrd1->Options();
    options.erase(TZEGrid::dgEditing);
    options.insert(TZEGrid::dgRowSelect);
    DBGrd1->setOptions(options);
}

void CodeMasterForm::addButton(QPushButton* button) {
    // The new button lands directly after BtnCan and before the close button; of two added
    // buttons, the later one stands first.
    buttons_->insertWidget(buttons_->indexOf(BtnCan) + 1, button);
}

void CodeMasterForm::FormClose() {
    table_.close();
}

}  // namespace masters
