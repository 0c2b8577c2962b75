/*
 * Lists the estimate files of a folder in a grid and lets the user sort, filter, search, mark,
 * delete and print them or choose some to open. The rows in rows_ are the master copy: handlers
 * change them first and then redraw the grid from them, so a grid row and its index in rows_ must
 * agree. A new folder, filter or subfolder setting goes through RefreshList, which reads the disk
 * again, while sorting, name search and deletion work on the rows already read. The folder history
 * and the view are loaded when the window is built, and the view is stored when it closes.
 */
#include "shell/tfrmhyo3.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

#include "core/tfileoperation.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progressbox.h"
#include "platform/ui/qtconvert.h"
#include "shell/tfrmsibo.h"

namespace shell {
namespace {

using ui::qs;

namespace fs = std::filesystem;

struct ColumnSpec {
    const char* title;
    int width;
};
// In grid order, with widths in pixels. Column 0 is only the running number and column 13 the
// folder; code below relies on these positions.
constexpr ColumnSpec kColumns[kListColumns] = {
    {"No.", 24},       {"ファイル名", 180},     {"見積No.", 80},
    {"工 事 名", 210}, {"提 出 先（上）", 210}, {"提 出 先（下）", 210},
    {"提出日", 70},    {"担当者", 70},          {"受区", 32},
    {"見積区分", 64},  {"作成日", 70},          {"修正日", 70},
    {"印刷日", 70},    {"フォルダ名", 256}};

std::string withSlash(std::string s) {
    // An empty string becomes "/" too, so the result ends in a slash in every case.
    if (s.empty() || s.back() != '/') {
        s += '/';
    }
    return s;
}

// A name as the file system gives it, shown as well as the locale allows.
QString fileText(const std::string& bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// A marked row in the selection's colours; else the number column as a button, the rest plain.
void markItem(QTableWidgetItem& item, const QPalette& pal, bool marked, int column) {
    if (marked) {
        item.setBackground(pal.highlight());
        item.setForeground(pal.highlightedText());
    } else {
        item.setBackground(column == 0 ? pal.button() : QBrush());
        item.setForeground(QBrush());
    }
}

}  // namespace

TFrmHyo3::TFrmHyo3(Host host, QWidget* owner) : QDialog(owner), host_(std::move(host)) {
    FrmHyo3 = this;
    // This builds the window and restores the last view but reads no folder: the grid stays empty
    // until RefreshList runs.
    FormCreate();
}

TFrmHyo3::~TFrmHyo3() {
    // A later window may have taken the pointer over, in which case it must stay.
    if (FrmHyo3 == this) {
        FrmHyo3 = nullptr;
    }
}

fs::path TFrmHyo3::viewRecordFile() const {
    return host_.workFolder / "M8HYO.dat";
}

fs::path TFrmHyo3::pathLogFile() const {
    return host_.workFolder / "pathlog.dat";
}

void TFrmHyo3::FormCreate() {
    setWindowTitle(QStringLiteral("見積書一覧"));
    resize(900, 520);
    auto* layout = new QVBoxLayout(this);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](QPushButton*& b, const char* caption) {
        b = new QPushButton(qs(caption), this);
        // Push buttons in a dialog are auto-default in Qt, so Enter in the folder box would
        // otherwise click one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(BtnOpen, "開く(&O)");
    button(BtnFld, "ﾌｫﾙﾀﾞ変更(&F)...");
    button(BtnSibo, "表示設定(&V)...");
    button(BtnAll, "全て表示(&A)");
    button(BtnKen, "工事名検索(&K)");
    button(BtnDel, "削除(&E)");
    button(btnPrt, "印刷(&P)...");
    buttons->addStretch();
    button(BtnCancel, "ｷｬﾝｾﾙ");
    layout->addLayout(buttons);

    auto* folderRow = new QHBoxLayout;
    eFldName = new QComboBox(this);
    eFldName->setEditable(true);
    // The entries come from the history file alone. By default an editable combo box would add
    // typed text to its list on Enter.
    eFldName->setInsertPolicy(QComboBox::NoInsert);
    folderRow->addWidget(eFldName, 1);
    CbSub = new QCheckBox(QStringLiteral("ｻﾌﾞﾌｫﾙﾀﾞ内も表示"), this);
    folderRow->addWidget(CbSub);
    cbSort = new QComboBox(this);
    for (const std::string_view entry : kSortChoices) {
        cbSort->addItem(qs(entry));
    }
    folderRow->addWidget(cbSort);
    layout->addLayout(folderRow);

    StrGrd1 = new QTableWidget(1, kListColumns, this);
    StrGrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's own selection is off because marks belong to rows_ and are painted by markItem. The
    // current cell still works as the cursor.
    StrGrd1->setSelectionMode(QAbstractItemView::NoSelection);
    StrGrd1->verticalHeader()->hide();
    StrGrd1->horizontalHeader()->setSectionsClickable(true);
    StrGrd1->horizontalHeader()->setHighlightSections(false);
    for (int c = 0; c < kListColumns; ++c) {
        StrGrd1->setHorizontalHeaderItem(c, new QTableWidgetItem(qs(kColumns[c].title)));
        StrGrd1->setColumnWidth(c, kColumns[c].width);
    }
    // Two filters are needed: mouse presses arrive at the viewport, key presses at the table
    // itself.
    StrGrd1->viewport()->installEventFilter(this);
    StrGrd1->installEventFilter(this);
    layout->addWidget(StrGrd1, 1);
    // The list has the keys when the window opens: ↓ and Enter work without the mouse.
    StrGrd1->setFocus(Qt::OtherFocusReason);
    lStatus = new QLabel(this);
    layout->addWidget(lStatus);

    // Stays off until fillGrid finds rows to print and a host able to print them.
    btnPrt->setEnabled(false);

    connect(BtnOpen, &QPushButton::clicked, this, [this] { BtnOpenClick(); });
    connect(BtnFld, &QPushButton::clicked, this, [this] { BtnFldClick(); });
    connect(BtnSibo, &QPushButton::clicked, this, [this] { BtnSiboClick(); });
    connect(BtnAll, &QPushButton::clicked, this, [this] { BtnAllClick(); });
    connect(BtnKen, &QPushButton::clicked, this, [this] { BtnKenClick(); });
    connect(BtnDel, &QPushButton::clicked, this, [this] { BtnDelClick(); });
    connect(btnPrt, &QPushButton::clicked, this, [this] { btnPrtClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(StrGrd1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        // The header of the number column does nothing, as it only counts the rows in their
        // present order.
        if (c >= 1 && c <= 13) {
            SpBtnClick(c);
        }
    });
    connect(StrGrd1, &QTableWidget::cellDoubleClicked, this, [this](int, int) { BtnOpenClick(); });
    connect(cbSort, &QComboBox::activated, this, [this](int k) {
        if (const int c = SortChoiceColumn(k); c > 0) {
            SpBtnClick(c);
        }
    });
    connect(eFldName, &QComboBox::activated, this, [this](int) { eFldNameExit(); });
    connect(eFldName->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // Left by a focus change, the folder is read once that change is over: its unreadable
        // files are named in a box.
        if (eFldName->hasFocus()) {
            eFldNameExit();
        } else {
            exits_.later(eFldName, [this] {
                eFldNameExit();
                return true;
            });
        }
    });
    connect(CbSub, &QCheckBox::clicked, this, [this] { CbSubClick(); });
    auto* del = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), StrGrd1);
    // Ctrl+Delete deletes a file only while the grid has the focus. With a wider context it would
    // also fire during editing in the folder box.
    del->setContext(Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, [this] { BtnDelClick(); });

    // The folder history, first made from the estimate folder.
    try {
        if (fs::exists(pathLogFile())) {
            history_ = ReadPathLog(pathLogFile());
        } else {
            std::string dat = host_.datDir;
            // The slash at the end is dropped, so "/est/" is kept as "/est", but a lone "/" stays,
            // as it is the root itself.
            if (dat.size() > 1 && dat.back() == '/') {
                dat.pop_back();
            }
            if (!dat.empty()) {
                if (const auto lines = PathLogAfterOpen({}, dat)) {
                    WritePathLog(pathLogFile(), *lines);
                }
                // Reached only after the write went through. If it throws, the message is shown
                // and the box starts without history.
                history_ = {dat};
            }
        }
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Warning);
    }
    for (const std::string& line : history_) {
        eFldName->addItem(qs(line));
    }

    // The view of the last use.
    std::optional<ListView> view;
    // A record that cannot be read is no obstacle: after the message the window opens with its
    // built-in widths, no sort and the default filter.
    try {
        view = ReadViewRecord(viewRecordFile());
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Warning);
    }
    cbSort->setCurrentIndex(0);
    if (view) {
        if (view->sort.ListSortColumn != kNoSort) {
            // Only the choice in the box is restored here. The sorting itself happens in
            // RefreshList, which takes its column from this box.
            cbSort->setCurrentIndex(SortChoiceOfColumn(view->sort.ListSortColumn));
        }
        for (int c = 1; c <= kStoredWidths; ++c) {
            // Column 0 is not stored, so column c sits at index c - 1: the file name, column 1, is
            // widths[0]. A stored 0 leaves the built-in width, where setting it would hide the
            // column.
            if (const int w = view->widths[static_cast<std::size_t>(c - 1)]; w > 0) {
                StrGrd1->setColumnWidth(c, w);
            }
        }
        Filter = view->filter;
        CbSub->setChecked(view->subfolders);
        FilterOn = view->FilterOn;
    }
    ShowFilterStatus();
}

void TFrmHyo3::setFolder(const std::string& folder) {
    Folder = folder;
    // Folder is kept without a slash at the end, except for the root "/". ListFolder and
    // eFldNameExit add the slash where they need it.
    if (Folder.size() > 1 && Folder.back() == '/') {
        Folder.pop_back();
    }
    eFldName->setEditText(fileText(Folder));
}

void TFrmHyo3::RefreshList() {
    ui::HourGlass hourGlass;
    if (BackupMode) {
        setWindowTitle(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ一覧"));
    }
    // Folder may have just been set by a handler with a slash at the end. Passing it through
    // setFolder trims it and brings the folder box into line.
    setFolder(Folder);
    ScanOptions options;
    options.filter = Filter;
    options.filterOn = FilterOn;
    options.subfolders = CbSub->isChecked();
    options.backupMode = BackupMode;
    ScanResult result;
    {
        // The inner block ends the progress box before the grid is filled and before any message
        // appears.
        ui::ProgressBox progress(this);
        const ui::ProgressSteps steps(&progress, "ファイルを一覧にしています", "ファイル", 0);
        options.fileDone = [&progress](std::size_t files) { return progress.Advance(files); };
        result = ScanFolder(fs::path(Folder), options);
    }
    rows_ = std::move(result.rows);
    marks_ = {};
    // sort_ must describe the new rows, which are unsorted so far. It gets a column again only if
    // the box names one; otherwise it stays at kNoSort, and FormClose stores that.
    sort_.ListSortColumn = kNoSort;
    if (!rows_.empty()) {
        if (const int c = SortChoiceColumn(cbSort->currentIndex()); c > 0) {
            // Sorted before the grid is filled, which is filled once: a grid of thousands of rows
            // is slow to fill.
            SortByColumn(rows_, c, sort_);
        }
    }
    fillGrid();
    if (result.stopped) {
        ui::messageBox("\r\n一覧の作成を中止しました。\r\n" + Folder + " の一覧は、中止までに読んだ " +
                           std::to_string(result.files) + " ファイルの分だけです。",
                       ui::MessageKind::Information);
    }
    if (!result.skipped.empty()) {
        // Named below the folder listed, in a list that scrolls: a folder of many such files still
        // gives a box that fits the screen.
        ui::Message message{"\r\n次のファイルは読めないため一覧に入れていません。\r\n" + Folder,
                            {},
                            ui::MessageKind::Warning,
                            ui::Buttons::Ok,
                            true};
        for (const SkippedFile& skipped : result.skipped) {
            // With "/est" listed, "/est/a/b.dat" is shown as "a/b.dat". A path with no relative
            // form, or one that would start with "..", is shown in full.
            const fs::path shown = skipped.path.lexically_relative(fs::path(Folder));
            const bool below = !shown.empty() && *shown.begin() != "..";
            message.list.push_back((below ? shown : skipped.path).string() + ": " + skipped.reason);
        }
        ui::messageBox(message);
    }
}

void TFrmHyo3::fillGrid() {
    const QSignalBlocker block(StrGrd1);
    StrGrd1->clearContents();
    // An empty list still has one blank row. A current row of 0 therefore does not prove that
    // there is a file, which is why the handlers test rows_ as well.
    StrGrd1->setRowCount(std::max<int>(1, static_cast<int>(rows_.size())));
    // Each item gets its colours before it joins the grid, where every change would be told to
    // the view.
    const QPalette& pal = StrGrd1->palette();
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const int row = static_cast<int>(r);
        auto* number = new QTableWidgetItem(QString::number(row + 1));
        number->setTextAlignment(Qt::AlignCenter);
        markItem(*number, pal, rows_[r].marked, 0);
        StrGrd1->setItem(row, 0, number);
        for (int c = 1; c < kListColumns; ++c) {
            const std::string& cell = rows_[r].cells[static_cast<std::size_t>(c)];
            // File name and folder are bytes from the file system and need its decoding; the other
            // cells are ordinary program text.
            auto* item = new QTableWidgetItem(c == 1 || c == 13 ? fileText(cell) : qs(cell));
            markItem(*item, pal, rows_[r].marked, c);
            StrGrd1->setItem(row, c, item);
        }
    }
    const bool any = !rows_.empty();
    // The cursor is also put back to the top when the list has become shorter than its old
    // position.
    if (any && (StrGrd1->currentRow() < 0 || StrGrd1->currentRow() >= static_cast<int>(rows_.size()))) {
        // A row under the cursor from the start, so that 開く and Enter have one to open.
        StrGrd1->setCurrentCell(0, 0);
    }
    BtnOpen->setEnabled(any);
    btnPrt->setEnabled(any && host_.printList);
}

void TFrmHyo3::paintMarks() {
    const QPalette& pal = StrGrd1->palette();
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        for (int c = 0; c < kListColumns; ++c) {
            // Recolours existing items only, without rebuilding them, so a click costs less than a
            // call of fillGrid. A cell without an item is passed over.
            if (QTableWidgetItem* item = StrGrd1->item(static_cast<int>(r), c)) {
                markItem(*item, pal, rows_[r].marked, c);
            }
        }
    }
}

void TFrmHyo3::SpBtnClick(int column) {
    SortByColumn(rows_, column, sort_);
    // PressRow keeps its state between presses in marks_. It is reset whenever rows change place
    // or drop out, since it would refer to the old arrangement.
    marks_ = {};
    const QSignalBlocker block(cbSort);
    cbSort->setCurrentIndex(SortChoiceOfColumn(column));
    fillGrid();
}

void TFrmHyo3::pressRow(int row, Qt::KeyboardModifiers modifiers) {
    // A press outside the number column comes in as -1 and is passed on as no row at all, so
    // PressRow still learns of it.
    std::optional<std::size_t> r;
    if (row >= 0) {
        r = static_cast<std::size_t>(row);
    }
    PressRow(rows_, marks_, r, modifiers & Qt::ControlModifier, modifiers & Qt::ShiftModifier);
    // The blank row of an empty list gives row 0 with no entry in rows_, so the index is checked
    // before the cursor moves.
    if (r && *r < rows_.size()) {
        StrGrd1->setCurrentCell(row, 0);
    }
    paintMarks();
}

bool TFrmHyo3::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StrGrd1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries the keypad modifier. Without removing it, that key would
        // fail the test for no modifiers.
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            BtnOpenClick();
            return true;
        }
    }
    if (watched == StrGrd1->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QModelIndex index = StrGrd1->indexAt(press->position().toPoint());
        // Only the number column, drawn like a button, marks rows. The event is then passed on, so
        // the grid still moves its cursor on a press in any other column.
        pressRow(index.isValid() && index.column() == 0 ? index.row() : -1, press->modifiers());
    }
    return QDialog::eventFilter(watched, event);
}

std::vector<fs::path> TFrmHyo3::chosenFiles() const {
    std::vector<fs::path> files;
    // Marked rows come before the cursor: with rows 2 and 5 marked and the cursor on 7, the files
    // of 2 and 5 are returned; with none marked, that of 7. In backup mode marks are ignored, so
    // at most one file is returned.
    if (!BackupMode) {
        for (const ListRow& r : rows_) {
            if (r.marked) {
                files.push_back(r.path);
            }
        }
    }
    const int current = StrGrd1->currentRow();
    if (files.empty() && current >= 0 && current < static_cast<int>(rows_.size())) {
        files.push_back(rows_[static_cast<std::size_t>(current)].path);
    }
    return files;
}

void TFrmHyo3::BtnOpenClick() {
    const int current = StrGrd1->currentRow();
    // No file is opened here. The handler notes the folder in the history and closes the window
    // with Accepted; chosenFiles then tells which files are meant. A history that cannot be
    // written gives a warning but does not stop the opening.
    if (rows_.empty() || current < 0 || current >= static_cast<int>(rows_.size())) {
        QApplication::beep();
        return;
    }
    const std::string text = eFldName->currentText().toStdString();
    if (const auto lines = PathLogAfterOpen(history_, text)) {
        try {
            WritePathLog(pathLogFile(), *lines);
        } catch (const std::exception& e) {
            ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Warning);
        }
    }
    accept();
}

void TFrmHyo3::BtnFldClick() {
    const QString chosen = QFileDialog::getExistingDirectory(this, QString(), eFldName->currentText());
    if (chosen.isEmpty()) {
        return;
    }
    // Folder holds the name in the file system's encoding, the counterpart of fileText, so that
    // the path built from it finds the folder.
    const QByteArray bytes = QFile::encodeName(chosen);
    Folder = std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    RefreshList();
}

void TFrmHyo3::eFldNameExit() {
    const QByteArray bytes = QFile::encodeName(eFldName->currentText());
    const std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // One Enter can bring both the activated and the editingFinished signal. The first call sets
    // Folder, so the second finds no difference and the folder is not read twice. "/est" and
    // "/est/" count as equal, both being compared as "/est/".
    if (withSlash(text) == withSlash(Folder)) {
        return;
    }
    Folder = text;
    NameSearch.clear();
    RefreshList();
    ShowFilterStatus();
}

void TFrmHyo3::CbSubClick() {
    NameSearch.clear();
    // Files in subfolders are not in rows_ while the box is off, so a fresh scan is needed.
    RefreshList();
    ShowFilterStatus();
}

void TFrmHyo3::BtnSiboClick() {
    const MasterLists masters = host_.masters ? host_.masters() : MasterLists{};
    // The dialog is given this window to work on, and no result is fetched from it here. On cancel
    // nothing is read again.
    TFrmSibo dialog(*this, masters);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    FilterOn = true;
    NameSearch.clear();
    RefreshList();
    ShowFilterStatus();
}

void TFrmHyo3::BtnAllClick() {
    FilterOn = false;
    Filter = ListFilter{};
    // Set after the reset, which would wipe it out: the file kinds apply even while the filter is
    // off.
    Filter.Extensions = kShowAllExtensions;
    NameSearch.clear();
    RefreshList();
    ShowFilterStatus();
}

void TFrmHyo3::BtnKenClick() {
    const auto text = ui::inputBox("工事名検索", "工事名に含まれる文字を入力して下さい。", NameSearch);
    // Cancel gives no value and changes nothing, unlike an empty text, which is handled below.
    if (!text) {
        return;
    }
    if (text->empty()) {
        // An empty text would remove every row: it ends the search instead.
        NameSearch.clear();
        RefreshList();
        ShowFilterStatus();
        return;
    }
    NameSearch = *text;
    FilterOn = true;
    // The rows that do not match are removed from rows_ itself, so a second search narrows the
    // result of the first. They come back only with a new scan.
    KeepNameMatches(rows_, NameSearch);
    marks_ = {};
    fillGrid();
    ShowFilterStatus();
}

void TFrmHyo3::BtnDelClick() {
    const int current = StrGrd1->currentRow();
    if (rows_.empty() || current < 0 || current >= static_cast<int>(rows_.size())) {
        return;
    }
    QApplication::beep();
    // Deletes the row under the cursor, not the marked ones. The path is copied, because the row
    // itself is erased further down.
    const fs::path file = rows_[static_cast<std::size_t>(current)].path;
    core::TFileOperation op;
    op.Options = {core::fofAllowUndo, core::fofFilesOnly};
    op.FromFiles = {file.string()};
    const core::FileOpResult result = op.DeleteFiles();
    if (result.status == core::FileOpStatus::Aborted) {
        return;
    }
    std::error_code ec;
    // The disk decides, not the returned status: the row goes only when the file is known to be
    // gone. If its existence cannot be determined, ec is set and the row stays too.
    if (fs::exists(file, ec) || ec) {
        return;  // declined, or refused by the trash (and reported there): the row stays
    }
    rows_.erase(rows_.begin() + current);
    marks_ = {};
    fillGrid();
    if (!rows_.empty()) {
        // The cursor stays at its position, now on the next file, or moves up after the last one:
        // with row 4 of 0 to 4 deleted, min(4, 3) gives 3.
        StrGrd1->setCurrentCell(std::min(current, static_cast<int>(rows_.size()) - 1), 0);
    }
}

void TFrmHyo3::btnPrtClick() {
    if (rows_.empty() || !host_.printList) {
        return;
    }
    host_.printList(*this);
}

std::vector<printing::EstimateListRow> TFrmHyo3::ListRows() const {
    std::vector<printing::EstimateListRow> rows;
    rows.reserve(rows_.size());
    // All listed rows are handed over in their present order, marked or not, so the printed list
    // follows the sort and the name search.
    for (const ListRow& r : rows_) {
        rows.push_back({r.cells[1], r.cells[kFolderColumn]});
    }
    return rows;
}

std::string TFrmHyo3::FolderBoxText() const {
    return ui::str(eFldName->currentText());
}

std::string TFrmHyo3::ListFolder() const {
    // The folder last taken over for listing, with its slash, while FolderBoxText gives whatever
    // stands in the box, which may be typed but not yet read.
    return withSlash(Folder);
}

printing::EstimateListSelection TFrmHyo3::ListSelection() const {
    printing::EstimateListSelection s;
    // The codes restrict the list only while the filter is on; the file kinds always do.
    if (FilterOn && !BackupMode) {
        s.FilterJyuKu = Filter.FilterJyuKu;
        s.FilterMisKu = Filter.FilterMisKu;
        s.FilterFrom = Filter.FilterFrom;
        s.FilterTo = Filter.FilterTo;
        s.FilterTeiCD = Filter.FilterTeiCD;
        s.FilterTanCD = Filter.FilterTanCD;
        s.FilterSyaCD = Filter.FilterSyaCD;
    }
    s.Extensions = Filter.Extensions;
    return s;
}

void TFrmHyo3::ShowFilterStatus() {
    // The master lists are fetched only when the status text has a customer, person or company
    // code to look up; otherwise empty lists do.
    const MasterLists masters =
        FilterOn && (Filter.FilterTeiCD || Filter.FilterTanCD || Filter.FilterSyaCD) && host_.masters
            ? host_.masters()
            : MasterLists{};
    lStatus->setText(qs(FilterStatusText(FilterOn, Filter, NameSearch, LookupsOf(masters))));
}

void TFrmHyo3::FormClose() {
    ListView view;
    // The sort actually in force is stored, not the choice in the box.
    view.sort = sort_;
    for (int c = 1; c <= kStoredWidths; ++c) {
        // The same shift by one as in FormCreate; both loops must agree, or widths would move to
        // the neighbouring column.
        view.widths[static_cast<std::size_t>(c - 1)] = StrGrd1->columnWidth(c);
    }
    view.filter = Filter;
    view.subfolders = CbSub->isChecked();
    try {
        WriteViewRecord(viewRecordFile(), view);
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Warning);
    }
}

void TFrmHyo3::done(int result) {
    // accept() and reject() both end here, and so does closing the window by its frame, so the
    // view is stored on every way out. A failed write only gives a message, and the window still
    // closes.
    FormClose();
    QDialog::done(result);
}

}  // namespace shell
