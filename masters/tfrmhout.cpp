/*
 * Builds a dialog that exports a code range of the item table to a fixed-length, tab or CSV file.
 * The grid is the only store of the chosen columns: settings() reads it together with the boxes
 * and radio buttons into one HinOutSettings, and applySettings() puts such a record back.
 * Button1Click drives the export: it checks the input, asks for the path, saves the settings,
 * narrows TblHin to the range and calls the writer of the chosen kind. The radio button ids are
 * shared by the kind enum, the file filter and the extension table, so their order must agree.
 */
#include "masters/tfrmhout.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "core/settingsrecord.h"
#include "core/tfrmdbm.h"
#include "masters/itemtextcontrols.h"
#include "platform/db/location.h"
#include "platform/settings/safefile.h"
#include "platform/text/cp932.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progressbox.h"
#include "platform/ui/qtconvert.h"

namespace masters {
namespace {

using ui::qs;
using ui::str;

// Caption and pattern alternate, separated by bars. The first three pairs follow the ids of the
// kind buttons, because Button1Click passes the kind as the filter index; the catch-all pair
// belongs to no kind and has to stay last.
constexpr const char* kHOutFilter =
    "固定長ﾚｺｰﾄﾞ (*.dat)|*.dat|ﾃｷｽﾄ (ﾀﾌﾞ区切り) (*.txt)|*.txt|CSV (ｶﾝﾏ区切り) (*.csv)|*.csv|全てのﾌｧｲﾙ "
    "(*.*)|*.*";
constexpr int kWidthColumnPixels = 40;
constexpr int kDefaultColumnPixels = 64;

// Leaves out Qt::ItemIsEditable, so the cell can be selected but not typed into, whatever edit
// triggers the grid has at the time.
QTableWidgetItem* fixedItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

// The controls must exist before FormCreate, which fills them from the defaults and the saved
// settings. ChooseFile is a replaceable member and is first called in Button1Click, so it can be
// exchanged after construction.
TFrmHOut::TFrmHOut(core::TFrmDbm& dbm, QWidget* parent)
    : QDialog(parent), TblHin(dbm.Session2, std::string(core::kAliasHin), "M8HINMEI.DB"), dbm_(dbm) {
    setObjectName(QStringLiteral("FrmHOut"));
    setWindowTitle(QStringLiteral("品名ﾃｷｽﾄﾌｧｲﾙ出力"));
    buildControls();
    ChooseFile = [this](const std::string& extension, int filterIndex) {
        return ChooseItemTextFile(this, true, kHOutFilter, filterIndex, extension);
    };
    FormCreate();
}

TFrmHOut::~TFrmHOut() {
    FormDestroy();
}

// Creates the controls, lays them out and connects them last, so the initial checks and column
// settings made on the way run none of the handlers.
void TFrmHOut::buildControls() {
    const auto keyPress = [this](const QString& typed) { return eStrCDKeyPress(typed); };
    auto* keys = new DigitKeyFilter(keyPress, this);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFixedWidth(170);
    StrGrd1 = new QTableWidget(0, 4, this);
    StrGrd1->setObjectName(QStringLiteral("StrGrd1"));
    StrGrd1->setHorizontalHeaderLabels(
        {QStringLiteral("出力順"), QStringLiteral("項目名"), QStringLiteral("ﾊﾞｲﾄ数"), {}});
    // The hidden column carries each row's field name, which lets settings() read a complete row
    // back from the grid without looking up its label.
    StrGrd1->setColumnHidden(ColField, true);
    StrGrd1->verticalHeader()->setVisible(true);
    StrGrd1->verticalHeader()->setSectionsMovable(true);
    StrGrd1->setSelectionMode(QAbstractItemView::SingleSelection);
    // A cell being edited has its own editor widget, whose keys do not pass through the event
    // filter installed on the grid. The delegate therefore gets the same key test separately.
    StrGrd1->setItemDelegateForColumn(ColWidth, new DigitCellDelegate(keyPress, StrGrd1));
    StrGrd1->setColumnWidth(ColOrder, kDefaultColumnPixels * 2 / 3);
    StrGrd1->setColumnWidth(ColLabel, 120);
    // The row header is only the grip by which a row is dragged to its new place.
    StrGrd1->verticalHeader()->setFixedWidth(12);
    StrGrd1->setColumnWidth(ColWidth, kWidthColumnPixels);
    StrGrd1->installEventFilter(keys);

    BtnAdd = new QPushButton(QStringLiteral("項目追加"), this);
    BtnAdd->setObjectName(QStringLiteral("BtnAdd"));
    BtnAdd->setEnabled(false);
    BtnDel = new QPushButton(QStringLiteral("項目削除"), this);
    BtnDel->setObjectName(QStringLiteral("BtnDel"));

    eStrCD = new QLineEdit(this);
    eStrCD->setObjectName(QStringLiteral("eStrCD"));
    eEndCD = new QLineEdit(this);
    eEndCD->setObjectName(QStringLiteral("eEndCD"));
    for (QLineEdit* box : {eStrCD, eEndCD}) {
        box->setMaxLength(5);
        box->installEventFilter(keys);
    }
    auto* range = new QGroupBox(QStringLiteral("範囲設定 （品ｺｰﾄﾞ）"), this);
    auto* rangeLayout = new QHBoxLayout(range);
    rangeLayout->addWidget(eStrCD);
    rangeLayout->addWidget(new QLabel(QStringLiteral("～"), range));
    rangeLayout->addWidget(eEndCD);

    rKind = new QGroupBox(QStringLiteral("出力ﾌｧｲﾙの種類"), this);
    rKind->setObjectName(QStringLiteral("rKind"));
    rKindButtons = new QButtonGroup(this);
    auto* kindLayout = new QVBoxLayout(rKind);
    int id = 0;
    // The ids run 0, 1, 2 in caption order and are cast to and from HinOutKind. A new kind needs
    // the same position here, in kHOutFilter and in kExtensions.
    for (const char* caption : {"固定長ﾚｺｰﾄﾞ .dat", "ﾃｷｽﾄ（ﾀﾌﾞ区切り) .txt", "CSV（ｶﾝﾏ区切り) .csv"}) {
        auto* button = new QRadioButton(qs(caption), rKind);
        rKindButtons->addButton(button, id++);
        kindLayout->addWidget(button);
    }
    rKindButtons->button(0)->setChecked(true);

    rGyoKu = new QGroupBox(QStringLiteral("行区切"), this);
    rGyoKu->setObjectName(QStringLiteral("rGyoKu"));
    rGyoKuButtons = new QButtonGroup(this);
    auto* gyoLayout = new QVBoxLayout(rGyoKu);
    id = 0;
    // Id 0 ends each record with CR LF and id 1 with nothing. ShowByteSum calculates with these
    // ids, and WriteFixedFile tests for 0.
    for (const char* caption : {"CR．LF", "無し"}) {
        auto* button = new QRadioButton(qs(caption), rGyoKu);
        rGyoKuButtons->addButton(button, id++);
        gyoLayout->addWidget(button);
    }
    rGyoKuButtons->button(0)->setChecked(true);

    GrpRecLn = new QGroupBox(QStringLiteral("ﾚｺｰﾄﾞ長"), this);
    eRecLn = new QLineEdit(GrpRecLn);
    eRecLn->setObjectName(QStringLiteral("eRecLn"));
    eRecLn->setMaxLength(3);
    eRecLn->installEventFilter(keys);
    auto* recLayout = new QHBoxLayout(GrpRecLn);
    recLayout->addWidget(eRecLn);
    recLayout->addWidget(new QLabel(QStringLiteral("ﾊﾞｲﾄ"), GrpRecLn));

    LSum = new QLabel(this);
    LSum->setObjectName(QStringLiteral("LSum"));
    Button1 = new QPushButton(QStringLiteral("出力"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* top = new QHBoxLayout;
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(QStringLiteral("品名ﾏｽﾀの項目"), this));
    listColumn->addWidget(ListBox1);
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->addStretch();
    buttonColumn->addWidget(BtnAdd);
    buttonColumn->addWidget(BtnDel);
    buttonColumn->addStretch();
    auto* gridColumn = new QVBoxLayout;
    gridColumn->addWidget(new QLabel(QStringLiteral("出力ﾌｧｲﾙの項目"), this));
    gridColumn->addWidget(StrGrd1);
    gridColumn->addWidget(LSum);
    top->addLayout(listColumn);
    top->addLayout(buttonColumn);
    top->addLayout(gridColumn, 1);

    auto* options = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(range);
    left->addWidget(GrpRecLn);
    left->addStretch();
    options->addLayout(left);
    options->addWidget(rKind);
    options->addWidget(rGyoKu);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();
    options->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(options);
    resize(560, 560);

    connect(Button1, &QPushButton::clicked, this, &TFrmHOut::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // idClicked reports clicks only, not setChecked(). Code that sets the kind itself has to call
    // rKindClick() afterwards, as applySettings does.
    connect(rKindButtons, &QButtonGroup::idClicked, this, [this](int) { rKindClick(); });
    connect(rGyoKuButtons, &QButtonGroup::idClicked, this, [this](int) { eRecLnExit(); });
    connect(eRecLn, &QLineEdit::editingFinished, this, &TFrmHOut::eRecLnExit);
    connect(BtnAdd, &QPushButton::clicked, this, &TFrmHOut::BtnAddClick);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { BtnAddClick(); });
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TFrmHOut::ListBox1Click);
    connect(BtnDel, &QPushButton::clicked, this, &TFrmHOut::BtnDelClick);
    connect(StrGrd1, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { StrGrd1SelectCell(row, column); });
    connect(StrGrd1, &QTableWidget::cellChanged, this, &TFrmHOut::StrGrd1SetEditText);
    connect(StrGrd1->verticalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        // The header only shows the move; the rows themselves change places here.
        {
            // Moving the section back would emit sectionMoved again and re-enter this handler,
            // hence the blocker. With the header back in its natural order, visual and logical row
            // numbers agree, and from and to can be used as row indexes.
            const QSignalBlocker block(StrGrd1->verticalHeader());
            StrGrd1->verticalHeader()->moveSection(to, from);
        }
        StrGrd1RowMoved(from, to);
    });
}

// The defaults go in before the saved file is read, so a missing or unreadable file leaves a
// usable dialog. An exception while loading is shown and the dialog still opens, whereas one from
// opening TblHin is not caught here and ends the construction.
void TFrmHOut::FormCreate() {
    TblHin.open();
    // The list keeps the order of HinOutFields(), because BtnAddClick uses the list row as an
    // index into it.
    for (const HinOutField& f : HinOutFields()) {
        ListBox1->addItem(qs(f.label));
    }
    const HinOutSettings defaults = DefaultHinOutSettings();
    applySettings(defaults);
    StrGrd1->setCurrentCell(0, ColWidth);
    ShowByteSum();
    try {
        LoadSaveSettings(false);
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
    }
}

// TblHik belongs to dbm_, not to this dialog, so it is closed for other users of dbm_ as well once
// the dialog is destroyed.
void TFrmHOut::FormDestroy() {
    TblHin.close();
    dbm_.TblHik.close();
}

std::string TFrmHOut::settingsPath() const {
    return (dbm_.WorkFolder() / std::string(kHinOutSettingsFile)).string();
}

int TFrmHOut::kind() const {
    // checkedId() is -1 when no button is checked; the lower bound turns that into 0, which keeps
    // the result usable as an array index.
    return std::max(0, rKindButtons->checkedId());
}

// Adds one row at the end with signals blocked, so that filling the cells does not trigger a byte
// sum for each. Only the width gets an editable item. The blank header item hides the row number
// Qt would otherwise show on the drag grip.
void TFrmHOut::appendRow(const HinOutRow& row) {
    const QSignalBlocker block(StrGrd1);
    const int r = StrGrd1->rowCount();
    StrGrd1->insertRow(r);
    StrGrd1->setVerticalHeaderItem(r, new QTableWidgetItem(QString()));
    StrGrd1->setItem(r, ColOrder, fixedItem(QString::number(r + 1)));
    StrGrd1->setItem(r, ColLabel, fixedItem(qs(row.label)));
    StrGrd1->setItem(r, ColWidth, new QTableWidgetItem(qs(row.width)));
    StrGrd1->setItem(r, ColField, fixedItem(qs(row.field)));
}

// Takes a snapshot of what is on screen, with no validation. A cell without an item is read as an
// empty string, and the rows come out in their displayed order.
HinOutSettings TFrmHOut::settings() const {
    HinOutSettings s;
    s.strCD = str(eStrCD->text());
    s.endCD = str(eEndCD->text());
    s.kind = kind();
    s.recLn = str(eRecLn->text());
    s.gyoKu = std::max(0, rGyoKuButtons->checkedId());
    const auto cell = [this](int r, int c) {
        const QTableWidgetItem* item = StrGrd1->item(r, c);
        return item != nullptr ? str(item->text()) : std::string();
    };
    for (int r = 0; r < StrGrd1->rowCount(); ++r) {
        s.rows.push_back({cell(r, ColLabel), cell(r, ColWidth), cell(r, ColField)});
    }
    return s;
}

// Replaces the whole state of the dialog, including all grid rows. While filling_ is set, cell
// changes do not recalculate the sum; rKindClick() at the end does that once, when every value is
// in place.
void TFrmHOut::applySettings(const HinOutSettings& s) {
    filling_ = true;
    eStrCD->setText(qs(s.strCD));
    eEndCD->setText(qs(s.endCD));
    eRecLn->setText(qs(s.recLn));
    // button() returns null for an id that does not exist, so an out-of-range value in the
    // settings leaves the present choice standing. The kind below is handled alike.
    if (QAbstractButton* b = rGyoKuButtons->button(s.gyoKu)) {
        b->setChecked(true);
    }
    StrGrd1->setRowCount(0);
    for (const HinOutRow& row : s.rows) {
        appendRow(row);
    }
    RenumberRows();
    BtnDel->setEnabled(StrGrd1->rowCount() >= 2);
    if (QAbstractButton* b = rKindButtons->button(s.kind)) {
        b->setChecked(true);
    }
    filling_ = false;
    rKindClick();
}

// Line end, record length and widths matter to the fixed-length kind alone. For the other kinds
// the width column is merely hidden; its cells keep their text, so switching back to fixed brings
// the same widths and sum back.
void TFrmHOut::rKindClick() {
    const bool fixed = kind() == static_cast<int>(HinOutKind::Fixed);
    rGyoKu->setEnabled(fixed);
    GrpRecLn->setEnabled(fixed);
    eRecLn->setStyleSheet(fixed ? QStringLiteral("background-color: white;")
                                : QStringLiteral("background-color: #d4d0c8;"));
    StrGrd1->setColumnHidden(ColWidth, !fixed);
    if (fixed) {
        StrGrd1->setColumnWidth(ColWidth, kWidthColumnPixels);
        ShowByteSum();
    } else {
        LSum->clear();
    }
}

void TFrmHOut::eRecLnExit() {
    ShowByteSum();
}

void TFrmHOut::ShowByteSum() {
    if (kind() != static_cast<int>(HinOutKind::Fixed)) {
        return;
    }
    const QString recLn = eRecLn->text().trimmed();
    const int lineBreak = std::max(0, rGyoKuButtons->checkedId());
    // The line end counts as part of the record length. With 100 entered, CR LF (id 0) gives 100 +
    // (0 - 1) * 2 = 98 bytes for fields, and no line end (id 1) gives 100. An empty box gives 0,
    // so any positive width then shows red.
    const int available = recLn.isEmpty() ? 0 : recLn.toInt() + (lineBreak - 1) * 2;
    int sum = 0;
    for (int r = 0; r < StrGrd1->rowCount(); ++r) {
        const QTableWidgetItem* item = StrGrd1->item(r, ColWidth);
        // Blank widths add nothing. Widths of 5, 40 and 54 make 99, shown as "99/98" in red
        // against the 98 above, while 98 would still fit.
        if (item != nullptr && !item->text().trimmed().isEmpty()) {
            sum += item->text().trimmed().toInt();
        }
    }
    LSum->setText(QString::number(sum) + QLatin1Char('/') + QString::number(available));
    LSum->setStyleSheet(available < sum ? QStringLiteral("color: red;") : QString());
}

// Both checks come before the record is read, because a closed or empty TblDrv has no row to take
// the number from; the writers then pass nullopt on.
std::optional<int> TFrmHOut::TblHinCalcFields() const {
    db::Table& drv = dbm_.TblDrv;
    if (!drv.active() || drv.isEmpty()) {
        return std::nullopt;
    }
    return core::SettingsRecord(drv).fHikCD();
}

void TFrmHOut::ListBox1Click() {
    // A list can have a current row without a selected one, so both are required before the button
    // is enabled.
    BtnAdd->setEnabled(ListBox1->currentRow() >= 0 && !ListBox1->selectedItems().isEmpty());
}

void TFrmHOut::BtnAddClick() {
    const int index = ListBox1->currentRow();
    // A double click on the list arrives here without going through BtnAdd, so its enabled state
    // cannot stand in for this test.
    if (index < 0 || ListBox1->selectedItems().isEmpty()) {
        return;
    }
    const HinOutField& f = HinOutFields()[static_cast<std::size_t>(index)];
    for (int r = 0; r < StrGrd1->rowCount(); ++r) {
        const QTableWidgetItem* item = StrGrd1->item(r, ColLabel);
        // A field may appear once in the output. Labels are compared, so they have to be unique
        // within HinOutFields(). A repeated add is ignored without a message.
        if (item != nullptr && item->text() == qs(f.label)) {
            return;
        }
    }
    appendRow({std::string(f.label), std::to_string(f.width), std::string(f.field)});
    RenumberRows();
    BtnDel->setEnabled(StrGrd1->rowCount() >= 2);
    ShowByteSum();
}

// The last remaining row cannot be removed, so deleting never empties the grid. The button is
// disabled below two rows, and the same limit is tested here for direct calls.
void TFrmHOut::BtnDelClick() {
    const int row = StrGrd1->currentRow();
    if (row < 0 || StrGrd1->rowCount() < 2) {
        return;
    }
    StrGrd1->removeRow(row);
    RenumberRows();
    BtnDel->setEnabled(StrGrd1->rowCount() >= 2);
    ShowByteSum();
}

// Rewrites the order column from the row positions after a row is added, removed or moved. The
// numbers are for display only: settings() does not read them.
void TFrmHOut::RenumberRows() {
    const QSignalBlocker block(StrGrd1);
    for (int r = 0; r < StrGrd1->rowCount(); ++r) {
        StrGrd1->setItem(r, ColOrder, fixedItem(QString::number(r + 1)));
    }
}

void TFrmHOut::StrGrd1SelectCell(int /*row*/, int column) {
    // Only the widths are typed; the labels name fields and stay as they are.
    StrGrd1->setEditTriggers(column == ColLabel ? QAbstractItemView::NoEditTriggers
                                                : QAbstractItemView::AllEditTriggers);
}

void TFrmHOut::StrGrd1SetEditText(int /*row*/, int column) {
    // Besides typing, cellChanged can come from code filling the grid; filling_ keeps those
    // changes from recalculating on half-filled rows.
    if (!filling_ && column == ColWidth) {
        ShowByteSum();
    }
}

// Reorders a copy of the rows and rebuilds the grid from it. The byte sum needs no refresh, since
// the order of the widths does not change their total.
void TFrmHOut::StrGrd1RowMoved(int from, int to) {
    HinOutSettings s = settings();
    if (from < 0 || to < 0 || from >= static_cast<int>(s.rows.size()) ||
        to >= static_cast<int>(s.rows.size())) {
        return;
    }
    HinOutRow moved = s.rows[static_cast<std::size_t>(from)];
    s.rows.erase(s.rows.begin() + from);
    // The target index counts positions after the removal, so it needs no correction for
    // direction. From A, B, C, D, moving 0 to 2 leaves B, C, D and gives B, C, A, D; moving 3 to 1
    // gives A, D, B, C. Moving to the last place inserts at the end.
    s.rows.insert(s.rows.begin() + to, std::move(moved));
    filling_ = true;
    StrGrd1->setRowCount(0);
    for (const HinOutRow& row : s.rows) {
        appendRow(row);
    }
    filling_ = false;
    RenumberRows();
    StrGrd1->setCurrentCell(to, ColWidth);
}

void TFrmHOut::LoadSaveSettings(bool save) {
    const std::string path = settingsPath();
    if (save) {
        settings::replaceFile(path, FormatHinOutSettings(settings()));
        return;
    }
    const std::optional<std::string> bytes = settings::readWholeFile(path);
    // No settings file is a normal case: the values already in the controls stay.
    if (!bytes) {
        return;
    }
    applySettings(ParseHinOutSettings(*bytes, settings(), HinOutFields().size()));
    ShowByteSum();
}

// Exports the rows TblHin currently shows, so the caller sets the code range first. The complete
// content is built in memory before the path is touched; a stop or an exception during building
// therefore leaves an existing file as it was.
void TFrmHOut::WriteFixedFile(const std::string& path, ui::RunProgress* progress) {
    const HinOutSettings s = settings();
    const std::string bytes = BuildFixedFile(TblHin, FixedColumns(s.rows), FixedRecordLength(s.recLn),
                                             s.gyoKu == 0, TblHinCalcFields(), progress);
    settings::replaceFile(path, bytes);
}

void TFrmHOut::WriteDelimitedFile(const std::string& path, ui::RunProgress* progress) {
    const HinOutSettings s = settings();
    const std::string bytes = BuildDelimitedFile(
        TblHin, DelimitedColumns(s.rows), static_cast<HinOutKind>(s.kind), TblHinCalcFields(), progress);
    settings::replaceFile(path, bytes);
}

// Each check that fails returns with the dialog still open, and only a completed export reaches
// accept().
void TFrmHOut::Button1Click() {
    const auto range = HinOutCodeRange(str(eStrCD->text()), str(eEndCD->text()));
    if (!range) {
        ui::messageBox("品ｺｰﾄﾞ範囲設定の誤り", ui::MessageKind::Error, ui::Buttons::Yes);
        eStrCD->setFocus();
        return;
    }
    const int k = kind();
    if (k == static_cast<int>(HinOutKind::Fixed)) {
        try {
            // The results are dropped; the calls are made for the HinOutError they throw on bad
            // widths or a bad record length, so the user learns of it before choosing a file.
            // WriteFixedFile computes both again.
            FixedColumns(settings().rows);
            FixedRecordLength(str(eRecLn->text()));
        } catch (const HinOutError& e) {
            ui::messageBox(e.what(), ui::MessageKind::Error);
            return;
        }
    }
    static const char* const kExtensions[] = {"dat", "txt", "csv"};
    const std::optional<std::string> path = ChooseFile(kExtensions[k], k);
    if (!path) {
        return;
    }
    try {
        // Saved once a path is chosen, so cancelling the file dialog keeps the old settings file,
        // and before the export, so a stopped run still remembers the choices. If saving throws,
        // nothing is exported.
        LoadSaveSettings(true);
        ui::HourGlass hourGlass;
        // The progress box and the hourglass live inside the try block, so both are gone before a
        // handler below shows its message.
        ui::ProgressBox progress(this);
        TblHin.setRange({range->first}, {range->second});
        if (k == static_cast<int>(HinOutKind::Fixed)) {
            WriteFixedFile(*path, &progress);
        } else {
            WriteDelimitedFile(*path, &progress);
        }
    } catch (const ui::RunStopped&) {
        // The file is written only once every row is in it.
        ui::messageBox("\r\n出力を中止しました。" + *path + " には何も書き込んでいません。",
                       ui::MessageKind::Information);
        return;
    } catch (const HinOutError& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
        return;
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
        return;
    }
    accept();
}

// The one key test behind the code boxes, the record length, the grid and its width editors; a
// change here affects all of them.
bool TFrmHOut::eStrCDKeyPress(const QString& typed) {
    return DigitKeyPress(typed);
}

}  // namespace masters
