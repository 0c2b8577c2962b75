/*
 * Edits customers and their groups, either as one customer list or as a group list that filters
 * the customers below it. ApplyGroupView reopens the tables for the chosen view, and applyLink
 * narrows the customers as the group row changes. Data source notifications drive that link and
 * the record counts, while focus moves the navigator and the guidance text between the grids. A
 * flag tells a new customer holding just its starting values from one being typed, so leaving it
 * neither posts nor asks. FormClose reads the layouts before the tables close, then stores them.
 */
#include "masters/tfrmtis.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/schema.h"
#include "core/settingsregistry.h"
#include "core/tfrmdbm.h"
#include "core/ui/columnfile.h"
#include "core/ui/tzegrid.h"
#include "masters/codemaster.h"
#include "masters/dbnavigator.h"
#include "platform/db/location.h"
#include "platform/settings/safefile.h"
#include "platform/text/ascii.h"
#include "platform/ui/messagebox.h"

namespace masters {

namespace {

ui::GridColumn column(const char* field, const char* title, int width) {
    ui::GridColumn c;
    c.FieldName = field;
    c.Title = title;
    c.Width = width;
    return c;
}

bool isField(const std::string& name, std::string_view want) {
    return text::equalsNoCase(name, want);
}

// The input mode follows the field, whatever columns a layout file brought.
void setInputModes(std::vector<ui::GridColumn>& columns, std::initializer_list<std::string_view> hiragana) {
    for (ui::GridColumn& c : columns) {
        const bool hira = std::any_of(hiragana.begin(), hiragana.end(),
                                      [&](std::string_view f) { return isField(c.FieldName, f); });
        c.Ime = hira ? ui::ImeMode::Hira : ui::ImeMode::Close;
    }
}

}  // namespace

// --- layout files ----------------------------------------------------------------------------------

std::optional<std::vector<ui::GridColumn>> LoadGridColumns(const std::filesystem::path& file) {
    return core::ReadColumnFile(file, false);
}

void SaveGridColumns(const std::filesystem::path& file, const std::vector<ui::GridColumn>& columns) {
    core::WriteColumnFile(file, columns, false);
}

// --- the dialog --------------------------------------------------------------------------------------

std::vector<ui::GridColumn> TFrmTis::CustomerColumns() {
    return {column("fTeiCD", "コード", 50),     column("fTei1", "提出先上段", 180),
            column("fTei2", "提出先下段", 180), column("fAdd1", "住所１", 180),
            column("fAdd2", "住所２", 180),     column("fTel1", "電話１", 100),
            column("fTel2", "電話２", 100),     column("fYubin", "郵便番号", 70),
            column("fTRitsu", "単価率", 50),    column("fHasu", "端数処理", 90),
            column("fCD2", "グループ", 60)};
}

std::vector<ui::GridColumn> TFrmTis::GroupColumns() {
    return {column("fCD", "コード", 50), column("fMei", "名称", 300)};
}

// Sorts the model's column indexes by their place in the header and copies the columns in that
// order. With columns A, B, C shown as C, A, B the visual indexes are 1, 2, 0, so the order
// becomes 2, 0, 1.
std::vector<ui::GridColumn> TFrmTis::ShownColumns(const TZEGrid& grid) {
    std::vector<ui::GridColumn> columns;
    if (grid.Model() == nullptr) {
        return grid.Columns();
    }
    const std::vector<ui::GridColumn>& model = grid.Model()->columns();
    const QHeaderView* header = grid.horizontalHeader();
    std::vector<int> order(model.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return header->visualIndex(a) < header->visualIndex(b); });
    for (int i : order) {
        ui::GridColumn c = model[static_cast<std::size_t>(i)];
        // Qt reports a width of 0 for a hidden column, so such a column keeps the width from the
        // model; otherwise the stored layout would lose it.
        if (!grid.isColumnHidden(i)) {
            c.Width = grid.columnWidth(i);
        }
        columns.push_back(std::move(c));
    }
    return columns;
}

TFrmTis::TFrmTis(core::TFrmDbm& dbm, QWidget* parent)
    : MasterWindow(parent),
      tis_(dbm.Session1, std::string(core::kAliasTbl), std::string(core::tablefile::M8TIS)),
      grp_(dbm.Session1, std::string(core::kAliasTbl), std::string(core::tablefile::M8GRP)),
      TblTis(tis_),
      TblGrp(grp_),
      workFolder_(dbm.WorkFolder()) {
    setWindowTitle(QStringLiteral("提出先設定"));
    setSizeGripEnabled(true);
    DsrTis.setDataSet(&tis_);
    DsrGrp.setDataSet(&grp_);

    InstallCustomerFieldEvents(tis_);
    InstallGroupFieldEvents(grp_);
    tis_.afterInsert = [this](db::Table& t) {
        t.field("fTRitsu").setInteger(kDefaultTRitsu);
        // The link gives a customer entered under a group that group's code.
        if (linked_ && linkValue_ && !linkValue_->isNull()) {
            t.field("fCD2").setValue(*linkValue_);
        }
        // Set last: writing the default rate or the group code may raise DataChange with a field,
        // which clears the flag.
        untouchedInsert_ = true;
    };
    connect(&DsrTis, &ui::DataSource::DataChange, this, [this](db::Field field) {
        if (field) {
            untouchedInsert_ = false;
        }
    });
    tis_.beforePost = [this](db::Table&) { TblTisBeforePost(); };
    tis_.afterPost = [this](db::Table&) { TblTisAfterPost(); };
    tis_.afterDelete = [this](db::Table&) { TblTisAfterPost(); };
    grp_.beforePost = [](db::Table& t) { CheckRequiredFields(t, GroupFieldRules()); };
    // Rows read again (others' posts and deletes among them) are counted again.
    connect(&DsrTis, &ui::DataSource::Notified, this, [this](db::Notify what, db::Field) {
        if (what == db::Notify::DataSetChanged) {
            ShowRecordCount();
        }
    });
    connect(&DsrGrp, &ui::DataSource::Notified, this, [this](db::Notify what, db::Field) {
        if (what != db::Notify::StateChanged) {
            DsrGrpDataChange();
        }
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Splitter1 = new QSplitter(Qt::Vertical, this);
    layout->addWidget(Splitter1, 1);

    // Panels join the splitter in the order of the calls, which puts the groups above the
    // customers. The grid comes back through the reference, so the member is set before its
    // columns and handlers are.
    auto titled = [this](const char* title, TZEGrid*& grid, ui::DataSource& source) {
        auto* panel = new QWidget(Splitter1);
        auto* v = new QVBoxLayout(panel);
        v->setContentsMargins(2, 2, 2, 2);
        v->setSpacing(1);
        auto* bar = new QLabel(QString::fromUtf8(title), panel);
        bar->setStyleSheet(
            QStringLiteral("background: palette(dark); color: palette(bright-text); padding: 2px;"));
        v->addWidget(bar);
        grid = new TZEGrid(panel);
        grid->setDataSource(&source);
        grid->setKeepsStoredRows(true);
        grid->installEventFilter(this);
        v->addWidget(grid, 1);
        Splitter1->addWidget(panel);
        return panel;
    };
    Panel2 = titled("グループ", DBGrd2, DsrGrp);
    Panel3 = titled("提出先", DBGrd1, DsrTis);
    Panel2->setVisible(false);
    DBGrd1->setColumns(CustomerColumns());
    DBGrd2->setColumns(GroupColumns());
    connect(DBGrd1, &TZEGrid::ColEnter, this, &TFrmTis::DBGrd1ColEnter);
    connect(DBGrd2, &TZEGrid::ColEnter, this, &TFrmTis::DBGrd2ColEnter);
    // The fresh row the keys wait in after a post holds only the values a new customer starts
    // with: ↓ has nowhere to go from it, ↑ gives it up; neither asks about its empty code.
    DBGrd1->OnKeyDown = [this](QKeyEvent* key) {
        // Returning false leaves the key to the grid, true swallows it. Keys with a modifier, keys
        // in an open editor and rows already typed in keep the grid's own handling.
        const bool up = key->key() == Qt::Key_Up || key->key() == Qt::Key_PageUp;
        const bool down = key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown;
        if ((!up && !down) || key->modifiers() != Qt::NoModifier || DBGrd1->EditorMode() ||
            tis_.state() != db::TableState::Insert || !untouchedInsert_) {
            return false;
        }
        if (up) {
            tis_.cancel();
        }
        return true;
    };

    Panel1 = new QWidget(this);
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(4, 4, 4, 4);
    SpGrp1 = new QToolButton(Panel1);
    SpGrp1->setText(QStringLiteral("グループ表示"));
    SpGrp1->setCheckable(true);
    // Uses clicked, not toggled: setChecked in FormCreate and in the handler's own recovery then
    // does not run the switch a second time.
    connect(SpGrp1, &QToolButton::clicked, this, &TFrmTis::SpGrp1Click);
    buttons->addWidget(SpGrp1);
    DBNavigator1 = new DBNavigator(Panel1);
    DBNavigator1->setDataSource(&DsrTis);
    buttons->addWidget(DBNavigator1);
    buttons->addStretch(1);
    Button2 = new QPushButton(QStringLiteral("表示を初期状態に戻す"), Panel1);
    // Enter pressed in a grid could otherwise press an auto-default button of the dialog.
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, &TFrmTis::Button2Click);
    buttons->addWidget(Button2);
    Button1 = new QPushButton(QStringLiteral("閉じる"), Panel1);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(Button1);
    layout->addWidget(Panel1);

    StBar1 = new QStatusBar(this);
    StBar1->setSizeGripEnabled(false);
    for (std::size_t i = 0; i < Panels.size(); ++i) {
        Panels[i] = new QLabel(StBar1);
        StBar1->addWidget(Panels[i], i == 0 ? 3 : 2);
    }
    layout->addWidget(StBar1);
    resize(800, 500);
    // Runs last because it loads columns into the grids, sets the toggle and writes the count to a
    // status label, all of which must exist by now.
    FormCreate();
}

TFrmTis::~TFrmTis() {
    // The grids and the navigator hear the data sources; they go first.
    delete DBGrd1;
    delete DBGrd2;
    DBGrd1 = DBGrd2 = nullptr;
    // The navigator itself is deleted later by the widget base class, after the data source
    // members are gone, so it has to let go of them here.
    DBNavigator1->setDataSource(nullptr);
}

std::filesystem::path TFrmTis::workFile(std::string_view name) const {
    return workFolder_ / std::string(name);
}

void TFrmTis::FormCreate() {
    // Without a work folder there is nowhere to keep layouts: the built-in columns serve.
    if (!workFolder_.empty()) {
        if (auto columns = LoadGridColumns(workFile(kCustomerColumnsFile))) {
            DBGrd1->setColumns(std::move(*columns));
        }
        if (auto columns = LoadGridColumns(workFile(kGroupColumnsFile))) {
            DBGrd2->setColumns(std::move(*columns));
        }
    }
    // The column files carry no input mode, so it is put on after loading; the built-in columns go
    // through the same step.
    std::vector<ui::GridColumn> columns = DBGrd1->Columns();
    setInputModes(columns, {"fTei1", "fTei2", "fAdd1", "fAdd2"});
    DBGrd1->setColumns(std::move(columns));
    columns = DBGrd2->Columns();
    setInputModes(columns, {"fMei"});
    DBGrd2->setColumns(std::move(columns));

    SpGrp1->setChecked(core::SettingsRegistry().GrpFlg());
    ApplyGroupView();
    ShowRecordCount();
}

// Switches the view by closing both tables, setting index and link, and opening what the view
// needs. A post that throws does so before this starts, leaving the panel and the link unchanged.
void TFrmTis::ApplyGroupView() {
    // The tables are closed below: what was typed is posted first.
    postPending(tis_);
    postPending(grp_);
    if (SpGrp1->isChecked()) {
        tis_.close();
        grp_.close();
        linked_ = true;
        // Forgetting the last code makes applyLink set the range again on the reopened table, even
        // when the current group is the same.
        linkValue_.reset();
        // The range set by applyLink works on the current index, so ix2 is chosen before the table
        // opens and the range is set.
        tis_.setIndexName("ix2");
        grp_.open();
        tis_.open();
        // Notices raised while the groups opened found the customers still closed and set no
        // range, so the link is made explicitly now.
        applyLink();
        Panel2->setVisible(true);
    } else {
        Panel2->setVisible(false);
        tis_.close();
        grp_.close();
        linked_ = false;
        linkValue_.reset();
        tis_.setIndexName("");
        tis_.open();
    }
    // The navigator stays with the groups only in the group view with their grid focused; the
    // plain list has closed that table.
    DBNavigator1->setDataSource(SpGrp1->isChecked() && DBGrd2->hasFocus() ? &DsrGrp : &DsrTis);
}

void TFrmTis::applyLink() {
    if (!linked_ || !tis_.active() || !grp_.active()) {
        return;
    }
    // The customers of the current group; with no group row, those without a group code.
    const db::Value code =
        grp_.isEmpty() && grp_.state() == db::TableState::Browse ? db::Value(0) : grp_.field("fCD").value();
    // Moving from group 3 to group 5 passes this test and sets the range 5 to 5. A changed name in
    // group 5 then finds the code equal and stops here, which spares the customer list a needless
    // new range.
    if (linkValue_ && *linkValue_ == code) {
        return;
    }
    linkValue_ = code;
    tis_.setRange({code}, {code});
}

void TFrmTis::DsrGrpDataChange() {
    applyLink();
    ShowRecordCount();
}

void TFrmTis::ShowRecordCount() {
    if (!tis_.active()) {
        return;
    }
    std::string text;
    // With 4 groups and 12 customers counted, the text reads "グループ件数 4 件／登録件数 12 件".
    if (linked_ && grp_.active()) {
        text = "グループ件数 " + std::to_string(grp_.recordCount()) + " 件／登録件数 " +
               std::to_string(tis_.recordCount()) + " 件";
    } else {
        text = RecordCountText(tis_.recordCount());
    }
    Panels[1]->setText(QString::fromStdString(text));
}

void TFrmTis::SpGrp1Click() {
    try {
        ApplyGroupView();
    } catch (...) {
        // A refused post keeps the view, and the toggle shows it.
        SpGrp1->setChecked(!SpGrp1->isChecked());
        throw;
    }
    if (SpGrp1->isChecked()) {
        DBGrd2->setFocus();
    } else {
        DBGrd1->setFocus();
    }
    ShowRecordCount();
}

void TFrmTis::Button2Click() {
    std::error_code ec;
    if (workFolder_.empty()) {
        return;
    }
    std::filesystem::remove(workFile(kGroupColumnsFile), ec);
    if (std::filesystem::exists(workFile(kCustomerColumnsFile), ec)) {
        std::filesystem::remove(workFile(kCustomerColumnsFile), ec);
        if (ec) {
            throw std::runtime_error(workFile(kCustomerColumnsFile).string() +
                                     " を削除できません: " + ec.message());
        }
        ui::messageBox("表示を有効にするには一旦画面を閉じてください。", ui::MessageKind::Warning);
        // FormClose sees this and stores neither columns nor view, as writing the columns would
        // bring the removed files back.
        reset_ = true;
    }
}

void TFrmTis::showGuidance(TZEGrid* grid, db::Table& table, bool customers) {
    if (!table.active()) {
        return;
    }
    const db::Field field = table.findField(grid->SelectedField());
    if (!field) {
        return;
    }
    // The index is the field's place in the table, not the column's place in the grid, so the
    // guidance stays right when columns are moved.
    const std::string text = customers ? CustomerGuidance(field.index()) : GroupGuidance(field.index());
    if (!text.empty()) {
        Panels[0]->setText(QString::fromStdString(text));
    }
}

void TFrmTis::DBGrd1ColEnter() {
    showGuidance(DBGrd1, tis_, true);
}

void TFrmTis::DBGrd2ColEnter() {
    showGuidance(DBGrd2, grp_, false);
}

void TFrmTis::DBGrd1Enter() {
    DBNavigator1->setDataSource(&DsrTis);
    DBGrd1ColEnter();
}

void TFrmTis::DBGrd2Enter() {
    DBNavigator1->setDataSource(&DsrGrp);
    DBGrd2ColEnter();
}

bool TFrmTis::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == DBGrd1) {
            DBGrd1Enter();
        } else if (watched == DBGrd2) {
            DBGrd2Enter();
        }
    }
    return MasterWindow::eventFilter(watched, event);
}

void TFrmTis::TblTisBeforePost() {
    PrepareCustomerPost(tis_);
}

void TFrmTis::TblTisAfterPost() {
    ShowRecordCount();
}

// Panel 0 holds the guidance and panel 1 the count; any other number, a negative one included,
// makes at() throw std::out_of_range.
std::string TFrmTis::PanelText(int panel) const {
    return Panels.at(static_cast<std::size_t>(panel))->text().toStdString();
}

// Settles pending input before a table is closed. An untouched new customer is cancelled, since
// posting it would run the customer checks on a row nobody filled in; any other case goes to
// PostTypedRow, and an exception from there stops the caller.
void TFrmTis::postPending(db::Table& table) {
    if (&table == &tis_ && tis_.state() == db::TableState::Insert && untouchedInsert_) {
        tis_.cancel();
        return;
    }
    PostTypedRow(table);
}

void TFrmTis::FormClose() {
    // Taken before the tables close: an inactive grid falls back to its set columns.
    const std::vector<ui::GridColumn> customerColumns = ShownColumns(*DBGrd1);
    const std::vector<ui::GridColumn> groupColumns = ShownColumns(*DBGrd2);
    tis_.close();
    grp_.close();
    if (reset_) {
        return;
    }
    // A layout that cannot be stored is reported; the dialog closes all the same.
    try {
        // One failure ends the whole block: when the view cannot be stored the columns are not
        // written, and when the customer columns fail the group columns are not tried.
        core::SettingsRegistry().setGrpFlg(SpGrp1->isChecked());
        if (!workFolder_.empty()) {
            SaveGridColumns(workFile(kCustomerColumnsFile), customerColumns);
            SaveGridColumns(workFile(kGroupColumnsFile), groupColumns);
        }
    } catch (const std::exception& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
    }
}

// A new customer already holds a rate and perhaps a group code, which the base class could take
// for input. The flag settles that case first; all other rows are judged by the base class.
bool TFrmTis::RowTyped(db::Table& table) {
    if (&table == &tis_ && tis_.state() == db::TableState::Insert && untouchedInsert_) {
        return false;
    }
    return MasterWindow::RowTyped(table);
}

}  // namespace masters
