/*
 * Runs the dialog that imports a text file of items into the item master, from tab-separated, CSV
 * or fixed-length records. Choosing a file runs detection, and the resulting path and file kind
 * decide which controls are usable and how the file is later read. The import button checks the
 * ranges and the column mapping, saves the settings, then packs the controls into one options
 * object for the loader. The grid has one row per importable field, and row 0, the item code, is
 * locked while codes come from a typed range. Settings are read back while the dialog is being
 * built.
 */
#include "masters/tfrmhld.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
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
#include <fstream>

#include "core/schema.h"
#include "core/settingsrecord.h"
#include "core/tfrmdbm.h"
#include "masters/digittext.h"
#include "masters/itemtextcontrols.h"
#include "masters/unittable.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/settings/safefile.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progressbox.h"
#include "platform/ui/qtconvert.h"

namespace masters {
namespace {

using ui::qs;
using ui::str;

constexpr const char* kHLdFilter = "ﾃｷｽﾄ ﾌｧｲﾙ (*.txt; *.csv; *.dat)|*.txt;*.csv;*.dat|全てのﾌｧｲﾙ (*.*)|*.*";
// The same grey as QColor(0xd4, 0xd0, 0xc8) in StrGrd1DrawCell, so change both together.
constexpr const char* kGrey = "background-color: #d4d0c8;";
constexpr const char* kWhite = "background-color: white;";

// A position or width cell: empty and "0" leave the field out.
int cellNumber(const std::string& text) {
    // Text that is not a number also becomes 0, so a caller can't tell a typing error from an
    // unused field. Button1Click therefore asks DigitsValue directly when it has to refuse bad
    // input.
    return DigitsValue(text).value_or(0);
}

}  // namespace

// The tables are built from the dbm parameter rather than dbm_, so they don't depend on the order
// in which the members are declared. buildControls must come before FormCreate, which fills and
// reads the widgets.
TFrmHLd::TFrmHLd(core::TFrmDbm& dbm, QWidget* parent)
    : QDialog(parent),
      TblHin(dbm.Session2, std::string(core::kAliasHin), "M8HINMEI.DB"),
      TblTani(dbm.Session0, std::string(core::kAliasIni), std::string(kTaniTbl)),
      TblHme(dbm.Session2, std::string(core::kAliasHin), std::string(core::tablefile::M7HIMST)),
      dbm_(dbm) {
    setObjectName(QStringLiteral("FrmHLd"));
    setWindowTitle(QStringLiteral("品名ﾃｷｽﾄﾌｧｲﾙ入力"));
    buildControls();
    // Button3Click goes through this callable instead of calling the picker itself. An empty
    // result means that no file was chosen.
    ChooseFile = [this] { return ChooseItemTextFile(this, false, kHLdFilter, 0, {}); };
    FormCreate();
}

TFrmHLd::~TFrmHLd() {
    FormDestroy();
}

// Signals are connected last, so the setChecked calls that set the defaults here can't run a
// handler while widgets it uses are still uncreated.
void TFrmHLd::buildControls() {
    const auto keyPress = [this](const QString& typed) { return eStrCDKeyPress(typed); };
    // One filter serves the number boxes and the grid, and as a child of the dialog it is deleted
    // with it.
    auto* keys = new DigitKeyFilter(keyPress, this);
    const auto numberBox = [this, keys](const char* name, int maxLength) {
        auto* box = new QLineEdit(this);
        box->setObjectName(qs(name));
        box->setMaxLength(maxLength);
        box->installEventFilter(keys);
        return box;
    };

    LHName = new QLabel(this);
    LFName = new QLabel(this);
    LFKind = new QLabel(this);
    LSum = new QLabel(this);
    Button3 = new QPushButton(QStringLiteral("ﾌｧｲﾙを開く..."), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    QFont mono(QStringLiteral("Noto Sans Mono CJK JP"));
    mono.setStyleHint(QFont::Monospace);
    ListBox1->setFont(mono);

    StrGrd1 = new QTableWidget(0, 4, this);
    StrGrd1->setObjectName(QStringLiteral("StrGrd1"));
    // The hidden column carries the database field name of each row. readFile takes it from there,
    // so the visible label can change without affecting the import.
    StrGrd1->setColumnHidden(ColField, true);
    StrGrd1->verticalHeader()->setVisible(false);
    StrGrd1->setSelectionMode(QAbstractItemView::SingleSelection);
    // An open cell editor is a widget of its own, whose keys don't pass through the filter
    // installed on the grid. The delegates apply the same digit rule inside the editor.
    StrGrd1->setItemDelegateForColumn(ColPos, new DigitCellDelegate(keyPress, StrGrd1));
    StrGrd1->setItemDelegateForColumn(ColWidth, new DigitCellDelegate(keyPress, StrGrd1));
    StrGrd1->setColumnWidth(ColLabel, 100);
    StrGrd1->setColumnWidth(ColPos, 50);
    StrGrd1->setColumnWidth(ColWidth, 50);
    StrGrd1->installEventFilter(keys);

    // The lengths fit the upper limits in Button1Click: six digits reach record 999999 and five
    // digits reach code 99999.
    eStrCD = numberBox("eStrCD", 6);
    eEndCD = numberBox("eEndCD", 6);
    eRecLn = numberBox("eRecLn", 3);
    eHinCD1 = numberBox("eHinCD1", 5);
    eHinCD2 = numberBox("eHinCD2", 5);

    cTani = new QCheckBox(QStringLiteral("単位名に変換する"), this);
    cTani->setObjectName(QStringLiteral("cTani"));
    RbHin1 = new QRadioButton(QStringLiteral("品名ﾌｧｲﾙ範囲設定"), this);
    RbHin1->setObjectName(QStringLiteral("RbHin1"));
    RbHin2 = new QRadioButton(QStringLiteral("入力ﾌｧｲﾙの品名ｺｰﾄﾞを使用"), this);
    RbHin2->setObjectName(QStringLiteral("RbHin2"));
    RbHin1->setChecked(true);

    RgHin = new QGroupBox(QStringLiteral("品名と品名２、品名３の結合"), this);
    RgHin->setObjectName(QStringLiteral("RgHin"));
    RgHin0 = new QRadioButton(QStringLiteral("ｱﾝﾀﾞｰﾊﾞｰで結合"), RgHin);
    RgHin1 = new QRadioButton(QStringLiteral("結合文字"), RgHin);
    RgHin0->setChecked(true);
    EdSpace = new QLineEdit(RgHin);
    EdSpace->setObjectName(QStringLiteral("EdSpace"));
    EdSpace->setMaxLength(10);
    auto* joinLayout = new QGridLayout(RgHin);
    joinLayout->addWidget(RgHin0, 0, 0, 1, 2);
    joinLayout->addWidget(RgHin1, 1, 0);
    joinLayout->addWidget(EdSpace, 1, 1);

    RbCSV = new QGroupBox(QStringLiteral("CSVの種類"), this);
    RbCSV->setObjectName(QStringLiteral("RbCSV"));
    RbCSV0 = new QRadioButton(QStringLiteral("123 ， ABC ， ..."), RbCSV);
    RbCSV1 = new QRadioButton(QStringLiteral("123 ， ”ABC” ， ”....”"), RbCSV);
    RbCSV0->setChecked(true);
    auto* csvLayout = new QVBoxLayout(RbCSV);
    csvLayout->addWidget(RbCSV0);
    csvLayout->addWidget(RbCSV1);

    Button1 = new QPushButton(QStringLiteral("入力"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* info = new QGridLayout;
    info->addWidget(new QLabel(QStringLiteral("品名ﾏｽﾀ ： "), this), 0, 0);
    info->addWidget(LHName, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("入力ﾌｧｲﾙ："), this), 1, 0);
    info->addWidget(LFName, 1, 1);
    info->addWidget(new QLabel(QStringLiteral("種類："), this), 2, 0);
    info->addWidget(LFKind, 2, 1);
    info->addWidget(new QLabel(QStringLiteral("情報："), this), 3, 0);
    info->addWidget(LSum, 3, 1);
    info->addWidget(Button3, 0, 2, 2, 1);
    info->setColumnStretch(1, 1);

    auto* records = new QGroupBox(QStringLiteral("入力ﾚｺｰﾄﾞ範囲設定"), this);
    auto* recordsLayout = new QHBoxLayout(records);
    recordsLayout->addWidget(eStrCD);
    recordsLayout->addWidget(new QLabel(QStringLiteral("～"), records));
    recordsLayout->addWidget(eEndCD);
    auto* recLn = new QGroupBox(QStringLiteral("ﾚｺｰﾄﾞ長"), this);
    auto* recLnLayout = new QHBoxLayout(recLn);
    recLnLayout->addWidget(eRecLn);
    auto* units = new QGroupBox(QStringLiteral("単位ｺｰﾄﾞ→単位名 変換"), this);
    auto* unitsLayout = new QVBoxLayout(units);
    unitsLayout->addWidget(cTani);
    auto* codes = new QGroupBox(QStringLiteral("品名ﾌｧｲﾙ更新設定"), this);
    auto* codesLayout = new QGridLayout(codes);
    // Adding the two buttons here makes them children of this group box. Radio buttons exclude
    // each other per parent, so this pair stays independent of the join and CSV pairs.
    codesLayout->addWidget(RbHin1, 0, 0, 1, 4);
    codesLayout->addWidget(eHinCD1, 1, 0);
    codesLayout->addWidget(new QLabel(QStringLiteral("～"), codes), 1, 1);
    codesLayout->addWidget(eHinCD2, 1, 2);
    codesLayout->addWidget(new QLabel(QStringLiteral("ｺｰﾄﾞ"), codes), 1, 3);
    codesLayout->addWidget(RbHin2, 2, 0, 1, 4);

    auto* right = new QVBoxLayout;
    right->addWidget(records);
    right->addWidget(recLn);
    right->addWidget(units);
    right->addWidget(codes);
    right->addWidget(RgHin);
    right->addWidget(RbCSV);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    right->addLayout(buttons);

    auto* gridColumn = new QVBoxLayout;
    gridColumn->addWidget(new QLabel(QStringLiteral("品名ﾏｽﾀの項目"), this));
    gridColumn->addWidget(StrGrd1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(gridColumn, 1);
    middle->addLayout(right);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(info);
    layout->addWidget(ListBox1);
    layout->addLayout(middle, 1);
    ListBox1->setMaximumHeight(110);
    resize(640, 700);

    connect(Button3, &QPushButton::clicked, this, &TFrmHLd::Button3Click);
    connect(Button1, &QPushButton::clicked, this, &TFrmHLd::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // These two use clicked, which setChecked doesn't emit. With toggled, applySettings could
    // trigger RbHin1Click while restoring the choice and lock or empty the code boxes at the wrong
    // moment.
    connect(RbHin1, &QRadioButton::clicked, this, &TFrmHLd::RbHin1Click);
    connect(RbHin2, &QRadioButton::clicked, this, &TFrmHLd::RbHin1Click);
    // Here toggled is wanted, so that restoring saved settings also updates EdSpace. A switch
    // fires it for both buttons, which does no harm because RgHinClick just copies the current
    // state.
    connect(RgHin0, &QRadioButton::toggled, this, &TFrmHLd::RgHinClick);
    connect(RgHin1, &QRadioButton::toggled, this, &TFrmHLd::RgHinClick);
    connect(StrGrd1, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { StrGrd1SelectCell(row, column); });
}

// The order matters: tables are opened first, then the grid rows are made, then the settings are
// poured into those rows, and the enabled states are derived last from the result.
void TFrmHLd::FormCreate() {
    // The name of the current item master: its location row of the settings' number.
    db::Table& drv = dbm_.TblDrv;
    // The name label stays blank when there is no settings row, no number in it, or no location
    // with that number.
    if (drv.active() && !drv.isEmpty()) {
        if (const std::optional<int> hik = core::SettingsRecord(drv).fHikCD()) {
            db::Table& locations = dbm_.TblHik;
            if (!locations.active()) {
                locations.open();
            }
            if (locations.locate("fCD", db::Value(*hik))) {
                LHName->setText(qs(locations.field("fMei").asString()));
            }
        }
    }
    TblHin.open();
    TblHme.open();
    const auto work = dbm_.Session0.database(core::kAliasIni);
    // The unit table is created when absent, since the open below needs it to exist.
    if (!work->tableExists(kTaniTbl)) {
        work->createTable(TaniTblDef());
    }
    TblTani.open();
    // Must precede LoadSaveSettings: applySettings walks the existing rows and uses their items
    // without a null check.
    ListItemFields();
    // Unreadable settings are reported but don't stop the dialog from opening.
    try {
        LoadSaveSettings(false);
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
    }
    StrGrd1->setHorizontalHeaderLabels(
        {QStringLiteral("項目名"), QStringLiteral("位置"), QStringLiteral("ﾊﾞｲﾄ数"), {}});
    LFName->clear();
    LFKind->clear();
    LSum->clear();
    // Until a file is chosen, the controls follow the kind held in LastHinLdFileKind. Button3Click
    // repeats the same rules after detection.
    StrGrd1->setColumnHidden(ColWidth, LastHinLdFileKind.kind != HinLdKind::Fixed);
    RbCSV->setEnabled(LastHinLdFileKind.kind == HinLdKind::Csv);
    eRecLn->setEnabled(LastHinLdFileKind.kind == HinLdKind::Fixed);
    eRecLn->setStyleSheet(LastHinLdFileKind.kind == HinLdKind::Fixed ? kWhite : kGrey);
    // Set directly rather than through RbHin1Click, which would clear the code range just loaded
    // from the settings.
    eHinCD1->setEnabled(RbHin1->isChecked());
    eHinCD2->setEnabled(RbHin1->isChecked());
    RgHinClick();
    StrGrd1DrawCell();
    // Row 0 can't be current while codes come from the range, so the cursor starts on row 1 in
    // that case.
    StrGrd1->setCurrentCell(RbHin1->isChecked() ? 1 : 0, ColPos);
}

// Closes the three tables this dialog owns. TblHik, which FormCreate may have opened, belongs to
// dbm_ and is left as it is.
void TFrmHLd::FormDestroy() {
    TblHin.close();
    TblHme.close();
    TblTani.close();
}

void TFrmHLd::ListItemFields() {
    // Holds back the grid's signals so that no cell change reaches StrGrd1SelectCell while rows
    // are half filled.
    const QSignalBlocker block(StrGrd1);
    const auto& fields = HinLdFields();
    StrGrd1->setRowCount(static_cast<int>(fields.size()));
    for (int r = 0; r < static_cast<int>(fields.size()); ++r) {
        auto* label = new QTableWidgetItem(qs(fields[static_cast<std::size_t>(r)].label));
        label->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        StrGrd1->setItem(r, ColLabel, label);
        StrGrd1->setItem(r, ColPos, new QTableWidgetItem);
        StrGrd1->setItem(r, ColWidth, new QTableWidgetItem);
        auto* field = new QTableWidgetItem(qs(fields[static_cast<std::size_t>(r)].field));
        field->setFlags(Qt::ItemIsEnabled);
        StrGrd1->setItem(r, ColField, field);
    }
}

// Surrounding blanks are dropped, so " 12 " reads as "12", and a cell without an item reads as
// empty.
std::string TFrmHLd::cell(int row, int column) const {
    const QTableWidgetItem* item = StrGrd1->item(row, column);
    return item != nullptr ? str(item->text().trimmed()) : std::string();
}

std::string TFrmHLd::settingsPath() const {
    return (dbm_.WorkFolder() / std::string(kHinLdSettingsFile)).string();
}

// Takes a snapshot of the controls. positions[r] and widths[r] belong to grid row r, and so to
// entry r of HinLdFields(). The record length is not included; it comes from detection or is typed
// for the file.
HinLdSettings TFrmHLd::settings() const {
    HinLdSettings s;
    s.strCD = str(eStrCD->text());
    s.endCD = str(eEndCD->text());
    s.codeSource = RbHin2->isChecked() ? 1 : 0;
    s.hinCD1 = str(eHinCD1->text());
    s.hinCD2 = str(eHinCD2->text());
    s.convertUnits = cTani->isChecked();
    s.csvKind = RbCSV1->isChecked() ? 1 : 0;
    s.joinKind = RgHin1->isChecked() ? 1 : 0;
    s.joinText = str(EdSpace->text());
    for (int r = 0; r < StrGrd1->rowCount(); ++r) {
        s.positions.push_back(cell(r, ColPos));
        s.widths.push_back(cell(r, ColWidth));
    }
    return s;
}

void TFrmHLd::applySettings(const HinLdSettings& s) {
    eStrCD->setText(qs(s.strCD));
    eEndCD->setText(qs(s.endCD));
    (s.codeSource == 1 ? RbHin2 : RbHin1)->setChecked(true);
    eHinCD1->setText(qs(s.hinCD1));
    eHinCD2->setText(qs(s.hinCD2));
    cTani->setChecked(s.convertUnits);
    (s.csvKind == 1 ? RbCSV1 : RbCSV0)->setChecked(true);
    (s.joinKind == 1 ? RgHin1 : RgHin0)->setChecked(true);
    EdSpace->setText(qs(s.joinText));
    const QSignalBlocker block(StrGrd1);
    for (int r = 0; r < StrGrd1->rowCount(); ++r) {
        // Saved lists may be shorter than the grid. With 3 saved positions and 5 rows, rows 3 and
        // 4 are blanked.
        const auto at = [r](const std::vector<std::string>& column) {
            return static_cast<std::size_t>(r) < column.size() ? column[static_cast<std::size_t>(r)]
                                                               : std::string();
        };
        StrGrd1->item(r, ColPos)->setText(qs(at(s.positions)));
        StrGrd1->item(r, ColWidth)->setText(qs(at(s.widths)));
    }
}

// One method for both directions: true writes the controls to the settings file, false reads it
// back. When there are no bytes to read, the controls keep their values.
void TFrmHLd::LoadSaveSettings(bool save) {
    const std::string path = settingsPath();
    if (save) {
        // The file kind goes into the formatting too, so LastHinLdFileKind must already describe
        // the chosen file when saving.
        settings::replaceFile(path,
                              FormatHinLdSettings(settings(), LastHinLdFileKind.kind == HinLdKind::Fixed));
        return;
    }
    const std::optional<std::string> bytes = settings::readWholeFile(path);
    if (bytes) {
        applySettings(ParseHinLdSettings(*bytes, settings()));
    }
}

// Either choice empties both code boxes, so a range typed earlier doesn't survive switching to
// file codes and back.
void TFrmHLd::RbHin1Click() {
    const bool range = RbHin1->isChecked();
    for (QLineEdit* box : {eHinCD1, eHinCD2}) {
        box->setEnabled(range);
        box->setStyleSheet(range ? kWhite : kGrey);
        box->clear();
    }
    // Row 0 is about to be locked, so the cursor is moved off it first.
    if (range && StrGrd1->currentRow() == 0) {
        StrGrd1->setCurrentCell(1, StrGrd1->currentColumn());
    }
    StrGrd1DrawCell();
}

void TFrmHLd::RgHinClick() {
    EdSpace->setEnabled(RgHin1->isChecked());
}

void TFrmHLd::StrGrd1DrawCell() {
    // With codes from the range the code row's position means nothing: it is shown greyed.
    if (QTableWidgetItem* item = StrGrd1->item(0, ColPos)) {
        // An empty brush restores the normal background. Dropping the editable flag is what blocks
        // typing; the colour just shows it.
        item->setBackground(RbHin1->isChecked() ? QBrush(QColor(0xd4, 0xd0, 0xc8)) : QBrush());
        item->setFlags(RbHin1->isChecked() ? Qt::ItemIsEnabled
                                           : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    }
}

void TFrmHLd::StrGrd1SelectCell(int row, int column) {
    // setCurrentCell emits the change signal again, so this method is re-entered with row 1 and
    // sets the edit triggers there. The row count test avoids aiming at a row that doesn't exist.
    if (row == 0 && RbHin1->isChecked() && StrGrd1->rowCount() > 1) {
        StrGrd1->setCurrentCell(1, column);
        return;
    }
    StrGrd1->setEditTriggers(column == ColLabel ? QAbstractItemView::NoEditTriggers
                                                : QAbstractItemView::AllEditTriggers);
}

void TFrmHLd::TblHinBeforePost() {
    load_.TblHinBeforePost(TblHin);
}

void TFrmHLd::TblHinAfterPost() {
    load_.TblHinAfterPost(TblHin);
}

// Cancelling leaves the previous choice intact. A file that fails detection or has no records
// empties fileName_, and Button1Click then refuses to start.
void TFrmHLd::Button3Click() {
    const std::optional<std::string> path = ChooseFile();
    if (!path) {
        return;
    }
    LFName->setText(qs(*path));
    HinLdDetection d;
    try {
        d = DetectHinLdFile(*path);
    } catch (const std::exception& e) {
        fileName_.clear();
        ui::messageBox(e.what(), ui::MessageKind::Error);
        return;
    }
    if (d.empty) {
        fileName_.clear();
        ui::messageBox("ﾚｺｰﾄﾞが１件も存在しません", ui::MessageKind::Warning, ui::Buttons::Yes);
        return;
    }
    // Path and kind are stored together, after both checks have passed, because readFile relies on
    // the kind describing this very file.
    fileName_ = *path;
    LastHinLdFileKind = {d.kind, d.lineEnd};
    ListBox1->clear();
    for (const std::string& line : d.firstLines) {
        // The sample lines are Shift-JIS bytes and need converting before Qt can show them.
        ListBox1->addItem(qs(text::fromSjis(line)));
    }
    const bool fixed = d.kind == HinLdKind::Fixed;
    eRecLn->setEnabled(fixed);
    eRecLn->setStyleSheet(fixed ? kWhite : kGrey);
    RbCSV->setEnabled(d.kind == HinLdKind::Csv);
    StrGrd1->setColumnHidden(ColWidth, !fixed);
    switch (d.kind) {
        case HinLdKind::Tab:
            LSum->setText(qs("項目数 " + std::to_string(d.items)));
            LFKind->setText(QStringLiteral("ﾃｷｽﾄ（ﾀﾌﾞ区切り)"));
            break;
        case HinLdKind::Csv:
            LSum->setText(qs("項目数 " + std::to_string(d.items)));
            LFKind->setText(QStringLiteral("CSV（ｶﾝﾏ区切り)"));
            break;
        case HinLdKind::Fixed:
            // With lineEnd 0 no record length is taken from detection: the box is emptied and
            // Button1Click insists on a typed length. Otherwise the detected length is filled in,
            // with 2 shown as CR+LF and other values as LF.
            if (d.lineEnd == 0) {
                eRecLn->clear();
                LSum->clear();
                LFKind->setText(QStringLiteral("固定長ﾚｺｰﾄﾞ"));
            } else {
                eRecLn->setText(QString::number(d.recordLength));
                LFKind->setText(d.lineEnd == 2 ? QStringLiteral("固定長ﾚｺｰﾄﾞ（CR+LF）")
                                               : QStringLiteral("固定長ﾚｺｰﾄﾞ（LF）"));
                LSum->setText(qs("ﾚｺｰﾄﾞ長 " + std::to_string(d.recordLength) + "  ﾚｺｰﾄﾞ数 " +
                                 std::to_string(d.recordCount)));
            }
            break;
    }
}

// Each check shows its message and returns before anything is saved or read, so the dialog stays
// open for correction.
void TFrmHLd::Button1Click() {
    if (fileName_.empty()) {
        ui::messageBox("\r\n入力ファイルを選択してください", ui::MessageKind::Warning);
        return;
    }
    int firstRecord = 1;
    int lastRecord = 999999;
    if (const auto refusal =
            HinLdRecordRange(str(eStrCD->text()), str(eEndCD->text()), firstRecord, lastRecord)) {
        ui::messageBox(refusal->message, ui::MessageKind::Error, ui::Buttons::Yes);
        return;
    }
    // When codes come from the file, HinLdCodeRange isn't called and 1001 to 99999 are passed on
    // unchanged.
    int firstCode = 1001;
    int lastCode = 99999;
    if (RbHin1->isChecked()) {
        if (const auto refusal =
                HinLdCodeRange(str(eHinCD1->text()), str(eHinCD2->text()), firstCode, lastCode)) {
            ui::messageBox(refusal->message, ui::MessageKind::Error, ui::Buttons::Yes);
            (refusal->box == 3 ? eHinCD2 : eHinCD1)->setFocus();
            return;
        }
    } else if (cellNumber(cell(0, ColPos)) <= 0) {
        // Blank, "0" and non-numeric text all give 0 here. A code position is compulsory in this
        // mode, as there is no range to take codes from.
        ui::messageBox("入力ファイルの品ｺｰﾄﾞ位置が設定されていません", ui::MessageKind::Error,
                       ui::Buttons::Yes);
        StrGrd1->setCurrentCell(0, ColPos);
        StrGrd1->setFocus();
        return;
    }
    if (LastHinLdFileKind.kind == HinLdKind::Fixed) {
        // Blank, non-numeric and zero lengths all stop here.
        if (!DigitsValue(str(eRecLn->text())) || cellNumber(str(eRecLn->text())) <= 0) {
            ui::messageBox("\r\nﾚｺｰﾄﾞ長を入力してください", ui::MessageKind::Error);
            eRecLn->setFocus();
            return;
        }
        for (int r = 0; r < StrGrd1->rowCount(); ++r) {
            const std::string position = cell(r, ColPos);
            // Rows left blank or "0" are skipped, as is the code row in range mode. Position "12"
            // with an empty width is refused here; otherwise readFile would turn the missing width
            // into 0 without a word.
            const bool mapped = !position.empty() && position != "0" && (r != 0 || RbHin2->isChecked());
            if (mapped && (!DigitsValue(position) || !DigitsValue(cell(r, ColWidth)))) {
                ui::messageBox("\r\n「" + cell(r, ColLabel) + "」の位置とﾊﾞｲﾄ数を数字で入力してください",
                               ui::MessageKind::Error);
                StrGrd1->setCurrentCell(r, ColWidth);
                return;
            }
        }
    }
    HinLdCounters result;
    try {
        // Saved after the checks but before the import, so the entries are kept even if the run is
        // stopped or fails. If saving itself throws, the import doesn't start.
        LoadSaveSettings(true);
        result = LastHinLdFileKind.kind == HinLdKind::Fixed
                     ? ReadFixedFile(firstRecord, lastRecord, firstCode, lastCode)
                     : ReadDelimitedFile(firstRecord, lastRecord, firstCode, lastCode);
    } catch (const ui::RunStopped&) {
        // A stop is reported as information, not as an error. The text promises an unchanged item
        // master, so any change to load_.run must keep that true whenever RunStopped leaves it.
        ui::messageBox("\r\n品名ﾏｽﾀへの取込みを中止しました。品名ﾏｽﾀは変更されていません。",
                       ui::MessageKind::Information);
        return;
    } catch (const std::exception& e) {
        const std::string what = e.what();
        // Adds the leading blank line just where it is lacking: the message thrown by readFile
        // already starts with one, others may not.
        ui::messageBox(what.rfind("\r\n", 0) == 0 ? what : "\r\n" + what, ui::MessageKind::Error);
        return;
    }
    // Closing first means the summary appears after the dialog has left the screen. accept()
    // doesn't end this method, so the lines after it still run.
    accept();
    hide();
    ui::messageBox(HinLdSummary(result), ui::MessageKind::Information, ui::Buttons::Ok);
}

// Both named readers share readFile; the difference between the formats travels in options.kind.
HinLdCounters TFrmHLd::ReadDelimitedFile(int firstRecord, int lastRecord, int firstCode, int lastCode) {
    return readFile(firstRecord, lastRecord, firstCode, lastCode);
}

HinLdCounters TFrmHLd::ReadFixedFile(int firstRecord, int lastRecord, int firstCode, int lastCode) {
    return readFile(firstRecord, lastRecord, firstCode, lastCode);
}

// Gathers the options straight from the controls, not from the saved settings, and expects
// Button1Click to have checked them. Exceptions pass through to that method, which reports them.
HinLdCounters TFrmHLd::readFile(int firstRecord, int lastRecord, int firstCode, int lastCode) {
    ui::HourGlass hourGlass;
    HinLdOptions options;
    options.kind = LastHinLdFileKind.kind;
    options.lineEnd = LastHinLdFileKind.lineEnd;
    options.quotedCsv = RbCSV1->isChecked();
    options.recordLength = cellNumber(str(eRecLn->text()));
    options.firstRecord = firstRecord;
    options.lastRecord = lastRecord;
    options.codesFromFile = RbHin2->isChecked();
    options.firstCode = firstCode;
    options.lastCode = lastCode;
    options.convertUnits = cTani->isChecked();
    // The typed join text is not trimmed, so a single space can serve as the joiner.
    options.joinText = RgHin0->isChecked() ? std::string("_") : str(EdSpace->text());
    // Every row is passed on in grid order, unmapped ones with position 0. A row with position
    // "12" and a blank width becomes the field name, 12 and 0.
    for (int r = 0; r < StrGrd1->rowCount(); ++r) {
        options.rows.push_back(
            {cell(r, ColField), cellNumber(cell(r, ColPos)), cellNumber(cell(r, ColWidth))});
    }
    // Binary mode keeps CR+LF as two bytes on Windows, so byte positions and the detected line end
    // still match the file.
    std::ifstream in(fileName_, std::ios::binary);
    if (!in) {
        throw std::runtime_error("\r\n" + fileName_ + " を開けません");
    }
    // The progress box, like the stream and the hourglass, is local and so lasts until run returns
    // or throws.
    ui::ProgressBox progress(this);
    return load_.run(in, TblHin, &TblTani, options, &TblHme, &progress);
}

// The single digit rule behind the number boxes, the grid and both cell editors; a change here
// affects them all.
bool TFrmHLd::eStrCDKeyPress(const QString& typed) {
    return DigitKeyPress(typed);
}

}  // namespace masters
