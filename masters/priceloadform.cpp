/*
 * Runs the dialog that imports a price text file into the item master tables. The constructor
 * builds the shared controls; FormCreate then wires the derived dialog's boxes, opens both tables
 * and loads the stored settings, so it has to run once those boxes exist. Box texts become a
 * PriceRow through takeRow, the grid holds the rows, and rows() and setRows() carry them between
 * grid, settings file and import. 更新 saves the settings first and then calls importFile of the
 * derived dialog. runImport carries out a run, with progress coming back through import_.progress
 * and running_.
 */
#include "masters/priceloadform.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "core/location.h"
#include "core/settingsrecord.h"
#include "core/tfrmdbm.h"
#include "masters/itemtextcontrols.h"
#include "platform/db/location.h"
#include "platform/os/folders.h"
#include "platform/os/programs.h"
#include "platform/settings/safefile.h"
#include "platform/text/datetime.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progressbox.h"
#include "platform/ui/qtconvert.h"

namespace masters {
namespace {

using ui::qs;
using ui::str;

// Sends the key presses of the conversion boxes to the dialog's key rule.
class BoxKeys : public QObject {
public:
    using KeyPress = std::function<bool(QLineEdit*, const QString&)>;
    // The parent owns the filter, so one object can serve all the boxes for as long as the dialog
    // lives.
    BoxKeys(KeyPress keyPress, QObject* parent) : QObject(parent), keyPress_(std::move(keyPress)) {}

protected:
    // Returning true swallows the key press before the box sees it. Other events, and watched
    // objects that are not line edits, go on to the base class.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* box = qobject_cast<QLineEdit*>(watched);
            if (box != nullptr && !keyPress_(box, static_cast<QKeyEvent*>(event)->text())) {
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    KeyPress keyPress_;
};

std::string count(std::uintmax_t n) {
    return std::to_string(n);
}

// A publication other than Kensetsu gets the second word, so a further enum value would be
// reported under it.
std::string publicationWord(PricePublication publication) {
    return publication == PricePublication::Kensetsu ? "建設物価" : "積算資料";
}

}  // namespace

// Calls none of the dialog's own virtual functions, because the derived part does not exist yet;
// that work waits for FormCreate. RgKindButtons stays null here and LoadSaveTable dereferences it,
// so the derived constructor has to create it before it calls FormCreate.
PriceLoadForm::PriceLoadForm(core::TFrmDbm& dbm, PricePublication publication, QWidget* parent)
    : QDialog(parent),
      TblHin(dbm.Session2, std::string(core::kAliasHin), "M8HINMEI.DB"),
      TblHme(dbm.Session2, std::string(core::kAliasHin), "M7HIMST.DB"),
      dbm_(dbm),
      publication_(publication) {
    const bool kensetsu = publication == PricePublication::Kensetsu;
    auto* master = new QGroupBox(QStringLiteral("更新対象の品名マスタ"), this);
    LbHik = new QLabel(master);
    LbHik->setObjectName(QStringLiteral("LbHik"));
    LbPath = new QLabel(master);
    LbPath->setObjectName(QStringLiteral("LbPath"));
    auto* masterLayout = new QVBoxLayout(master);
    masterLayout->addWidget(LbHik);
    masterLayout->addWidget(LbPath);

    auto* input = new QGroupBox(QStringLiteral("入力ファイル"), this);
    LbFile = new QLabel(QStringLiteral("未選択"), input);
    LbFile->setObjectName(QStringLiteral("LbFile"));
    LbFile->setMinimumWidth(260);
    BtOpen = new QPushButton(QStringLiteral("ﾌｧｲﾙを選択..."), input);
    BtOpen->setObjectName(QStringLiteral("BtOpen"));
    auto* inputLayout = new QHBoxLayout(input);
    inputLayout->addWidget(LbFile, 1);
    inputLayout->addWidget(BtOpen);

    // Button 0 joins with an underscore, button 1 with the text of EdSpace. runImport and
    // RgHinClick test these ids, so the order of the captions is fixed.
    RgHin = radioGroup(this, QStringLiteral("品目名と規格を結合して品名へ"),
                       {QStringLiteral("ｱﾝﾀﾞｰﾊﾞｰで結合"), QStringLiteral("結合文字")}, RgHinButtons);
    RgHin->setObjectName(QStringLiteral("RgHin"));
    EdSpace = new QLineEdit(RgHin);
    EdSpace->setObjectName(QStringLiteral("EdSpace"));
    EdSpace->setMaxLength(10);
    RgHin->layout()->addWidget(EdSpace);
    RgHinmei = radioGroup(this, QStringLiteral("品名の更新"),
                          {QStringLiteral("する"), QStringLiteral("しない")}, RgHinmeiButtons);
    RgHinmei->setObjectName(QStringLiteral("RgHinmei"));

    StrGrd1 = new QTableWidget(1, PriceRowCells(publication), this);
    StrGrd1->setObjectName(QStringLiteral("StrGrd1"));
    StrGrd1->verticalHeader()->setVisible(false);
    StrGrd1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StrGrd1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be typed into, so what the user enters reaches the grid through the boxes and
    // takeRow.
    StrGrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The cells from column 4 on are hidden but still filled, because rows() reads the complete
    // PriceRow back out of the grid.
    for (int c = 4; c < PriceRowCells(publication); ++c) {
        StrGrd1->setColumnHidden(c, true);
    }
    Button1 = new QPushButton(QStringLiteral("追加"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("修正"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("削除"), this);
    Button3->setObjectName(QStringLiteral("Button3"));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar counts thousandths, so a large file size need not fit into the int that QProgressBar
    // takes.
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    auto* result = new QGroupBox(QStringLiteral("処理結果"), this);
    const auto counter = [result](const char* name) {
        auto* label = new QLabel(result);
        label->setObjectName(qs(name));
        label->setMinimumWidth(110);
        return label;
    };
    LbRead = counter("LbRead");
    LbUpd = counter("LbUpd");
    LbAdd = counter("LbAdd");
    LbErr = counter("LbErr");
    Button4 = new QPushButton(QStringLiteral("未処理表示"), result);
    Button4->setObjectName(QStringLiteral("Button4"));
    results_ = new QHBoxLayout(result);
    for (QLabel* label : {LbRead, LbUpd, LbAdd, LbErr}) {
        results_->addWidget(label);
    }
    results_->addStretch();
    results_->addWidget(Button4);

    BtAdd = new QPushButton(QStringLiteral("更新"), this);
    BtAdd->setObjectName(QStringLiteral("BtAdd"));
    BtAdd->setDefault(true);
    BtCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    BtCancel->setObjectName(QStringLiteral("BtCancel"));

    auto* top = new QHBoxLayout;
    top->addWidget(master);
    top->addWidget(input, 1);
    options_ = new QVBoxLayout;
    options_->addWidget(RgHin);
    options_->addWidget(RgHinmei);
    options_->addStretch();
    conversion_ = new QGroupBox(this);
    auto* conversionLayout = new QVBoxLayout(conversion_);
    conversionLayout->addWidget(StrGrd1, 1);
    rowBoxes_ = new QVBoxLayout;
    conversionLayout->addLayout(rowBoxes_);
    rowButtons_ = new QHBoxLayout;
    rowButtons_->addStretch();
    rowButtons_->addWidget(Button1);
    rowButtons_->addWidget(Button2);
    rowButtons_->addWidget(Button3);
    conversionLayout->addLayout(rowButtons_);
    auto* middle = new QHBoxLayout;
    middle->addLayout(options_);
    middle->addWidget(conversion_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtAdd);
    buttons->addWidget(BtCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(result);
    layout->addLayout(buttons);
    resize(760, 620);

    ChooseFile = [this, kensetsu] {
        // The two publications differ just in the first filter: Kensetsu files may also end in
        // .dat.
        return ChooseItemTextFile(
            this, false,
            kensetsu ? "ﾃｷｽﾄ ﾌｧｲﾙ (*.txt; *.csv; *.dat)|*.txt;*.csv;*.dat|全てのﾌｧｲﾙ (*.*)|*.*"
                     : "ﾃｷｽﾄ ﾌｧｲﾙ (*.txt; *.csv)|*.txt;*.csv|全てのﾌｧｲﾙ (*.*)|*.*",
            0, {});
    };
    // A viewer that refuses the file later says so itself; false only when none could be started.
    OpenFile = [](const std::string& path) {
        // A failure can show at once, through the return value that Button4Click reports, or later
        // through the callback. The callback copies the path because it may run after this
        // function has returned.
        return os::openWithDesktop(
            path, [path] { ui::messageBox(os::cannotShowFileMessage(path), ui::MessageKind::Warning); });
    };
    // import_ is a member, so the callbacks set here serve each run of the dialog.
    import_.warn = [](const std::string& message) {
        ui::Message m;
        m.text = message;
        m.beep = false;
        ui::messageBox(m);
    };
    import_.progress = [this](int pass, std::uintmax_t done, std::uintmax_t total) {
        // Multiplying before dividing keeps the fraction: 512 of 2048 gives 512000 / 2048 = 250
        // thousandths. A total of 0 shows a full bar and avoids a division by zero.
        ProgressBar1->setValue(total == 0 ? 1000 : static_cast<int>(done * 1000 / total));
        // Draws at once instead of waiting for the event loop, because the import runs inside the
        // click handler.
        ProgressBar1->repaint();
        // The box counts the input read; a stop unwinds through the run's transaction.
        if (running_ != nullptr && pass == 1 && !running_->Advance(done / 1024)) {
            // Just pass 1 asks the progress box whether to go on; other passes merely move the
            // bar. runImport catches this exception and tells the user that the item master is
            // unchanged.
            throw ui::RunStopped(done);
        }
    };

    connect(BtOpen, &QPushButton::clicked, this, &PriceLoadForm::BtOpenClick);
    connect(BtAdd, &QPushButton::clicked, this, &PriceLoadForm::BtAddClick);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &PriceLoadForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &PriceLoadForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &PriceLoadForm::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &PriceLoadForm::Button4Click);
    connect(StrGrd1, &QTableWidget::cellClicked, this, [this](int row, int) { StrGrd1Click(row); });
    // idClicked comes from a click and not from setChecked(), so code that checks a button has to
    // call RgHinClick itself, as FormCreate does.
    connect(RgHinButtons, &QButtonGroup::idClicked, this, [this](int) { RgHinClick(); });
}

PriceLoadForm::~PriceLoadForm() {
    // FormClose is not virtual, so the call is well defined although the derived part is already
    // gone.
    FormClose();
}

// The buttons get the ids 0, 1, 2 in the order of `captions`, and the first starts checked, so
// checkedId() does not begin at -1. `captions` must not be empty, or button(0) would be null. The
// button group is a child of the box and is deleted with it.
QGroupBox* PriceLoadForm::radioGroup(QWidget* parent, const QString& title, const QStringList& captions,
                                     QButtonGroup*& buttons) {
    auto* group = new QGroupBox(title, parent);
    buttons = new QButtonGroup(group);
    auto* layout = new QVBoxLayout(group);
    int id = 0;
    for (const QString& caption : captions) {
        auto* button = new QRadioButton(caption, group);
        buttons->addButton(button, id++);
        layout->addWidget(button);
    }
    buttons->button(0)->setChecked(true);
    return group;
}

// boxes() and resetCounters() are virtual and reach the derived class's versions because its
// constructor makes this call. An empty row and plain counters come before the settings, so the
// dialog is usable when there is no settings file or it cannot be read.
void PriceLoadForm::FormCreate(const QStringList& headings) {
    StrGrd1->setHorizontalHeaderLabels(headings);
    const int widths[] = {26, 150, 20, 64};
    for (int c = 0; c < 4; ++c) {
        StrGrd1->setColumnWidth(c, widths[c]);
    }
    auto* keys = new BoxKeys(
        [this](QLineEdit* box, const QString& typed) { return EdKB1SKeyPress(box, typed); }, this);
    for (QLineEdit* box : boxes()) {
        box->installEventFilter(keys);
        connect(box, &QLineEdit::textChanged, this, [this, box] { EdKB1SChange(box); });
    }

    // The item master being updated: its row in the item-master list.
    if (dbm_.TblDrv.active() && !dbm_.TblDrv.isEmpty()) {
        // Without a code, or when the list has no such row, both labels stay empty and the dialog
        // still opens.
        if (const std::optional<int> hik = core::SettingsRecord(dbm_.TblDrv).fHikCD()) {
            db::Table& locations = dbm_.TblHik;
            if (!locations.active()) {
                locations.open();
            }
            // This moves the position in the table object that dbm_ shares, not in a private copy.
            if (locations.locate("fCD", db::Value(*hik))) {
                LbHik->setText(qs(locations.field("fMei").asString()));
                LbPath->setText(qs(locations.field("fPath").asString()));
            }
        }
    }
    // The opens stand outside the try block: an exception from them leaves the derived
    // constructor, while one from the settings just gives a message.
    TblHin.open();
    TblHme.open();
    // Has to come before LoadSaveTable, which reads the grid and hands its rows to the parser as
    // starting values.
    setRows({EmptyPriceRow(publication_)});
    resetCounters();
    try {
        LoadSaveTable(false);
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
    }
    // LoadSaveTable checks the buttons by code, which emits no idClicked, so EdSpace is brought in
    // line with the loaded option here.
    RgHinClick();
}

void PriceLoadForm::FormClose() {
    TblHin.close();
    TblHme.close();
}

// Reads every column, hidden ones included, and takes a cell without an item as an empty string.
// The result is a copy: a change to it reaches the grid through setRows.
std::vector<PriceRow> PriceLoadForm::rows() const {
    std::vector<PriceRow> out;
    for (int r = 0; r < StrGrd1->rowCount(); ++r) {
        PriceRow row;
        for (int c = 0; c < StrGrd1->columnCount(); ++c) {
            const QTableWidgetItem* item = StrGrd1->item(r, c);
            row.push_back(item != nullptr ? str(item->text()) : std::string());
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Replaces the whole grid. A row shorter than the column count is filled up with empty cells, and
// surplus cells are dropped. The table owns the items given to setItem and deletes those they
// replace.
void PriceLoadForm::setRows(const std::vector<PriceRow>& rows) {
    const QSignalBlocker block(StrGrd1);
    StrGrd1->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const PriceRow& row = rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < StrGrd1->columnCount(); ++c) {
            const std::size_t i = static_cast<std::size_t>(c);
            StrGrd1->setItem(r, c, new QTableWidgetItem(i < row.size() ? qs(row[i]) : QString()));
        }
    }
}

std::string PriceLoadForm::settingsPath() const {
    // An item master on a server keeps no files: its conversion tables stay in the work folder.
    const db::Location itemMaster = dbm_.AliasToFolder(core::kAliasHin);
    const db::Location place = itemMaster.isServer() ? dbm_.AliasToFolder(core::kAliasIni) : itemMaster;
    const std::string folder = place.filesFolder().value_or(std::filesystem::path()).string();
    const std::string_view name =
        publication_ == PricePublication::Kensetsu ? kKBSettingsFile : kSKSettingsFile;
    // When no file is found, the joined path is returned, so that a first save has a place to
    // write to.
    return os::findFile(folder, name).value_or(os::includeTrailingSeparator(folder) + std::string(name));
}

// runImport passes this path to the import and Button4Click opens it, so both have to get it from
// here. Unlike the settings file, it lies in the work folder even when the item master has a
// folder of its own.
std::string PriceLoadForm::rejectPath() const {
    const std::string folder = dbm_.WorkFolder().string();
    return os::includeTrailingSeparator(folder) +
           std::string(publication_ == PricePublication::Kensetsu ? kKBRejectFile : kSKRejectFile);
}

// Both directions start from the controls. A save writes their state out; a load gives it to the
// parser as starting values and puts the result back on the controls. checkedId() is -1 when
// nothing is checked, and max(0, ...) turns that into button 0.
void PriceLoadForm::LoadSaveTable(bool save) {
    PriceLoadSettings s;
    s.kind = std::max(0, RgKindButtons->checkedId());
    s.nameUpdate = std::max(0, RgHinmeiButtons->checkedId());
    s.joining = std::max(0, RgHinButtons->checkedId());
    s.joinText = str(EdSpace->text());
    s.rows = rows();
    if (save) {
        // An exception from here reaches BtAddClick, which then does not start the import.
        settings::replaceFile(settingsPath(), FormatPriceLoadSettings(s));
        return;
    }
    const std::optional<std::string> bytes = settings::readWholeFile(settingsPath());
    if (!bytes) {
        return;
    }
    s = ParsePriceLoadSettings(publication_, *bytes, s);
    // button() returns null for a number the group does not have, and the checked kind then stays
    // as it was.
    if (QAbstractButton* b = RgKindButtons->button(s.kind)) {
        b->setChecked(true);
    }
    // These two groups have just the buttons 0 and 1 and the numbers are used unchecked, so
    // ParsePriceLoadSettings has to return them within that range.
    RgHinmeiButtons->button(s.nameUpdate)->setChecked(true);
    RgHinButtons->button(s.joining)->setChecked(true);
    EdSpace->setText(qs(s.joinText));
    setRows(s.rows);
}

void PriceLoadForm::RgHinClick() {
    EdSpace->setEnabled(RgHinButtons->checkedId() == 1);
}

// Keys without text, such as the arrows, give an empty `typed` and pass. One refused character
// rejects the whole key press. Enter is 0x0D, below 0x20, and passes, while "A" is 0x41 and is put
// to boxTakes.
bool PriceLoadForm::EdKB1SKeyPress(QLineEdit* box, const QString& typed) {
    // Backspace, Tab, Enter and Escape keep their work; only the characters a box takes are typed.
    for (const QChar c : typed) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F && !boxTakes(box, c)) {
            return false;
        }
    }
    return true;
}

void PriceLoadForm::EdKB1SChange(QLineEdit* box) {
    // textChanged also fires when code sets the text, and the focus test keeps that from moving
    // the focus. With a maximum length of 4, the third character does nothing and the fourth moves
    // on to the next box, or from the last box to 追加.
    if (!box->hasFocus() || box->text().size() < box->maxLength()) {
        return;
    }
    const std::vector<QLineEdit*> all = boxes();
    const auto at = std::find(all.begin(), all.end(), box);
    if (at != all.end() && at + 1 != all.end()) {
        (*(at + 1))->setFocus();
    } else {
        Button1->setFocus();
    }
}

void PriceLoadForm::focusFirstBox() {
    // boxes() must not be empty, since front() of an empty vector is undefined.
    boxes().front()->setFocus();
}

std::vector<std::string> PriceLoadForm::boxTexts() const {
    std::vector<std::string> texts;
    for (const QLineEdit* box : boxes()) {
        texts.push_back(ui::str(box->text()));
    }
    return texts;
}

// `index` counts from 0 in boxes() order and is not checked against its size.
void PriceLoadForm::refuseBox(int index) {
    QApplication::beep();
    boxes()[static_cast<std::size_t>(index)]->setFocus();
}

// Stops at the shorter of the two lists, so boxes without a text keep what they hold.
void PriceLoadForm::showBoxTexts(const std::vector<std::string>& texts) {
    const std::vector<QLineEdit*> all = boxes();
    for (std::size_t i = 0; i < texts.size() && i < all.size(); ++i) {
        const QSignalBlocker block(all[i]);
        all[i]->setText(ui::qs(texts[i]));
    }
}

void PriceLoadForm::clearBoxes() {
    for (QLineEdit* box : boxes()) {
        const QSignalBlocker block(box);
        box->clear();
    }
}

void PriceLoadForm::Button1Click() {
    PriceRow row;
    // takeRow has already beeped and moved the focus when it refuses a box, so nothing more is
    // said here, and the grid and the boxes stay as they are.
    if (!takeRow(row)) {
        return;
    }
    std::vector<PriceRow> all = rows();
    AddPriceRow(all, std::move(row));
    setRows(all);
    clearBoxes();
    focusFirstBox();
}

void PriceLoadForm::Button2Click() {
    const int r = StrGrd1->currentRow();
    // currentRow() is -1 while the grid has no current cell.
    if (r < 0) {
        return;
    }
    PriceRow row;
    if (!takeRow(row)) {
        return;
    }
    std::vector<PriceRow> all = rows();
    // Cell 0 holds the row's number counted from 1, so grid row 2 gets "3". takeRow does not know
    // the position; takeRowFromBoxes, for one, builds the row with number 0.
    row[0] = std::to_string(r + 1);
    all[static_cast<std::size_t>(r)] = std::move(row);
    setRows(all);
    // Makes the changed row current again after the refill, so a further 修正 or 削除 acts on the same
    // row.
    StrGrd1->setCurrentCell(r, 1);
    clearBoxes();
    focusFirstBox();
}

void PriceLoadForm::Button3Click() {
    const int r = StrGrd1->currentRow();
    if (r < 0) {
        return;
    }
    std::vector<PriceRow> all = rows();
    DeletePriceRow(all, static_cast<std::size_t>(r), publication_);
    setRows(all);
    clearBoxes();
}

// Brings the clicked row into the boxes, from where 修正 can write it back. An empty row has nothing
// to bring, so the boxes keep what was typed.
void PriceLoadForm::StrGrd1Click(int row) {
    const std::vector<PriceRow> all = rows();
    if (row < 0 || row >= static_cast<int>(all.size()) ||
        IsEmptyPriceRow(all[static_cast<std::size_t>(row)])) {
        return;
    }
    fillBoxes(all[static_cast<std::size_t>(row)]);
    StrGrd1->setFocus();
}

// Cancelling keeps the file chosen before. fileName_ is set ahead of fileChosen, so the derived
// dialog can already read it through fileName().
void PriceLoadForm::BtOpenClick() {
    const std::optional<std::string> path = ChooseFile();
    if (!path) {
        return;
    }
    fileName_ = *path;
    LbFile->setText(qs(*path));
    fileChosen(*path);
}

void PriceLoadForm::resetCounters() {
    LbRead->setText(QStringLiteral("読込件数　"));
    LbUpd->setText(QStringLiteral("更新件数　"));
    LbAdd->setText(QStringLiteral("追加件数　"));
    LbErr->setText(QStringLiteral("未処理件数　"));
}

// The captions repeat those of resetCounters, so a change of wording belongs in both.
void PriceLoadForm::showCounters() {
    const PriceImportCounters& c = import_.counters();
    LbRead->setText(qs("読込件数　" + count(c.read)));
    LbUpd->setText(qs("更新件数　" + count(c.updated)));
    LbAdd->setText(qs("追加件数　" + count(c.added)));
    LbErr->setText(qs("未処理件数　" + count(c.rejected)));
}

// The settings are saved before the run, so the conversion rows are kept even when the import is
// stopped. If they cannot be saved, no import starts.
void PriceLoadForm::BtAddClick() {
    if (fileName_.empty()) {
        ui::messageBox("\r\n入力ファイルを選択してください", ui::MessageKind::Error);
        return;
    }
    resetCounters();
    // Shows the cleared counters before the import occupies the thread.
    repaint();
    try {
        LoadSaveTable(true);
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
        return;
    }
    importFile();
}

// Gathers the options from the controls, runs the import in the calling thread and turns each way
// it can end into a message. `done` separates a finished run from a failed one: just a finished
// run updates the grid and the counters.
void PriceLoadForm::runImport() {
    PriceImportOptions o;
    o.publication = publication_;
    o.updateNames = RgHinmeiButtons->checkedId() == 0;
    o.joinText = RgHinButtons->checkedId() == 1 ? str(EdSpace->text()) : std::string("_");
    o.rows = rows();
    o.started = text::now();
    // Comes after the shared options, so the derived dialog can still change them; rejectPath is
    // set later and overwrites what it may have put there.
    fillOptions(o);
    bool done = false;
    try {
        // The hourglass and the progress box live inside the try block, so both are gone before a
        // handler shows its message.
        const ui::HourGlass hourGlass;
        o.rejectPath = rejectPath();
        // Binary mode leaves line ends untranslated, so the bytes read add up to the file size
        // that progress is measured against.
        std::ifstream in(fileName_, std::ios::binary);
        if (!in) {
            throw std::runtime_error("\r\n" + fileName_ + " を開けません");
        }
        std::error_code ec;
        // With an error code this call does not throw. If the size cannot be had, 0 is passed on
        // and the import still runs.
        const std::uintmax_t size = std::filesystem::file_size(fileName_, ec);
        ProgressBar1->setValue(0);
        ui::ProgressBox progress(this);
        // The total is in KB, like the value the progress callback passes to Advance: 2097152
        // bytes make 2048 steps.
        const ui::ProgressSteps steps(&progress, "品名ﾏｽﾀに取り込んでいます", "KB", ec ? 0 : size / 1024);
        running_ = &progress;
        // Resets running_ on each way out of the block, exceptions included. `forget` is declared
        // after `progress` and so destroyed before it, which keeps running_ from pointing to a
        // destroyed box.
        struct Forget {
            ui::RunProgress*& running;
            ~Forget() { running = nullptr; }
        } forget{running_};
        import_.run(in, ec ? 0 : size, TblHin, TblHme, unitTable(), o);
        done = true;
    } catch (const ui::RunStopped&) {
        ui::messageBox("\r\n品名ﾏｽﾀへの取込みを中止しました。品名ﾏｽﾀは変更されていません。",
                       ui::MessageKind::Information);
    } catch (const PriceRowError& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
    } catch (const PriceFileRefused& e) {
        ui::messageBox("\r\n" + fileName_ + " は" + publicationWord(publication_) +
                           "のﾌｧｲﾙとして読める行がないため、取り込みませんでした。\r\n" +
                           std::to_string(e.line) + " 行目：" + e.reason +
                           "\r\n品名ﾏｽﾀは変更されていません。",
                       ui::MessageKind::Error);
    } catch (const std::exception& e) {
        const std::string what = e.what();
        // The message thrown above for a file that cannot be opened starts with a line break, and
        // others may not. One is added just where it is missing, so no blank line appears.
        ui::messageBox("\r\n品名ﾏｽﾀへの取込みを中止しました。品名ﾏｽﾀは変更されていません。" +
                           (what.rfind("\r\n", 0) == 0 ? what : "\r\n" + what),
                       ui::MessageKind::Error);
    }
    if (done) {
        setRows(import_.rows());
        showCounters();
        // At most one of the two messages is shown. Trouble with the report comes first, because
        // the other message sends the user to that very report.
        if (!import_.reportError().empty()) {
            ui::messageBox(import_.reportError(), ui::MessageKind::Warning);
        } else if (const std::uintmax_t n = import_.counters().unreadable; n > 0) {
            ui::messageBox("\r\n読めない行が " + count(n) + " 件あり、取り込んでいません。\r\n" +
                               "行とその理由は次のﾌｧｲﾙにあります（「未処理表示」）。\r\n" + o.rejectPath,
                           ui::MessageKind::Warning);
        }
    }
    ProgressBar1->setValue(0);
    QApplication::beep();
}

void PriceLoadForm::Button4Click() {
    // The path is worked out anew and not taken from a run, so a report left from an earlier
    // session can be opened too.
    const std::string path = rejectPath();
    if (!OpenFile(path)) {
        ui::messageBox(os::cannotShowFileMessage(path), ui::MessageKind::Warning);
    }
}

}  // namespace masters
