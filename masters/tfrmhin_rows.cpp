// The item master window's row commands (row-select mode, range, cut, copy, delete, paste, undo)
// and its picture panel.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "core/linecode.h"
#include "core/schema.h"
#include "core/tfrmdbm.h"
#include "core/ui/picture.h"
#include "core/ui/tfrimage.h"
#include "core/ui/tzegrid.h"
#include "masters/codemaster.h"
#include "masters/dbnavigator.h"
#include "masters/tfrmbulk.h"
#include "masters/tfrmhani2.h"
#include "masters/tfrmhin.h"
#include "masters/tfrmhpt.h"
#include "masters/tfrmset1.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/ui/filefilter.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

namespace masters {

namespace {

// Runs `after` on every way out of a scope: the grid shows what the table holds also when a
// command failed.
template <class F>
class OnExit {
public:
    explicit OnExit(F f) : f_(std::move(f)) {}
    ~OnExit() { f_(); }
    // A copy would run the action a second time when it is destroyed.
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    F f_;
};

// Set for a scope: the picture panel is being stored into the row.
class BusyFlag {
public:
    // Keeps a reference, so the flag must outlive this object. The end of the scope sets it to
    // false and not to its earlier value, so two of these must not be nested on one flag.
    explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace

// --- construction -------------------------------------------------------------------------------------

void TFrmHin::buildRowMenu() {
    PopMn1 = new QMenu(DBGrd5);
    Undo1 = PopMn1->addAction(QStringLiteral("元に戻す(&U)"));
    PopMn1->addSeparator();
    MnCut = PopMn1->addAction(QStringLiteral("切り取り(&T)"));
    MnCopy = PopMn1->addAction(QStringLiteral("ｺﾋﾟｰ(&C)"));
    MnPaste = PopMn1->addAction(QStringLiteral("貼り付け(&P)"));
    Delete1 = PopMn1->addAction(QStringLiteral("削除(&D)"));
    PopMn1->addSeparator();
    MnAll = PopMn1->addAction(QStringLiteral("すべて選択(&A)"));
    MnHani = PopMn1->addAction(QStringLiteral("範囲指定(&H)"));
    MnGyoSel = PopMn1->addAction(QStringLiteral("行選択(&S)"));
    MnGyoSel->setCheckable(true);
    connect(Undo1, &QAction::triggered, this, &TFrmHin::Undo1Click);
    // Cut and copy are one command that differs only in its flag.
    connect(MnCut, &QAction::triggered, this, [this] { SpCutClick(true); });
    connect(MnCopy, &QAction::triggered, this, [this] { SpCutClick(false); });
    connect(MnPaste, &QAction::triggered, this, &TFrmHin::SpPasteClick);
    connect(Delete1, &QAction::triggered, this, &TFrmHin::Delete1Click);
    connect(MnAll, &QAction::triggered, this, &TFrmHin::SpAllClick);
    connect(MnHani, &QAction::triggered, this, &TFrmHin::SpHaniClick);
    connect(MnGyoSel, &QAction::triggered, this, &TFrmHin::MnGyoSelClick);
    // What may be chosen depends on the mode, the selection and the clipboard, so it is worked out
    // each time the menu is about to open.
    connect(PopMn1, &QMenu::aboutToShow, this, &TFrmHin::PopMn1Popup);
    // Qt emits customContextMenuRequested only under this policy.
    DBGrd5->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrd5, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopMn1->popup(DBGrd5->viewport()->mapToGlobal(at)); });
}

void TFrmHin::buildImagePanel() {
    PnImage = new QWidget(Tbs1);
    PnImage->setObjectName(QStringLiteral("PnImage"));
    PnImage->setFixedWidth(250);
    auto* box = new QVBoxLayout(PnImage);
    box->setContentsMargins(2, 0, 0, 0);
    box->addWidget(new QLabel(QStringLiteral("画像"), PnImage));
    Image1 = new QLabel(PnImage);
    Image1->setFixedSize(240, 240);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::StyledPanel);
    box->addWidget(Image1);
    auto* bar1 = new QHBoxLayout;
    auto* bar2 = new QHBoxLayout;
    auto* bar3 = new QHBoxLayout;
    // Takes the member pointer by reference, so one call both creates the button and fills the
    // member. The object names are plain ASCII, while the captions need decoding as UTF-8.
    const auto tool = [this](QHBoxLayout* bar, QToolButton*& button, const char* name, const char* text) {
        button = new QToolButton(PnImage);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromUtf8(text));
        button->setToolTip(QString::fromUtf8(text));
        bar->addWidget(button);
    };
    tool(bar1, SpGFile, "SpGFile", "画像読み込み");
    tool(bar1, SpGCopy, "SpGCopy", "画像ｺﾋﾟｰ");
    tool(bar1, SpGPaste, "SpGPaste", "画像貼り付け");
    tool(bar2, SpGDsp, "SpGDsp", "実寸大");
    tool(bar2, SpGDel, "SpGDel", "画像削除");
    tool(bar3, SpGOk, "SpGOk", "登録");
    tool(bar3, SpGCancel, "SpGCancel", "ｷｬﾝｾﾙ");
    for (QHBoxLayout* bar : {bar1, bar2, bar3}) {
        bar->addStretch(1);
        box->addLayout(bar);
    }
    box->addStretch(1);
    // Store and cancel stay off until a picture has been loaded or pasted, and real size until
    // there is one to show.
    SpGOk->setEnabled(false);
    SpGCancel->setEnabled(false);
    SpGDsp->setEnabled(false);
    // The panel starts hidden. As long as it is, ShowItemImage returns at once and no picture is
    // decoded.
    PnImage->setVisible(false);
    connect(SpGFile, &QToolButton::clicked, this, &TFrmHin::SpGFileClick);
    connect(SpGCopy, &QToolButton::clicked, this, &TFrmHin::SpGCopyClick);
    connect(SpGPaste, &QToolButton::clicked, this, &TFrmHin::SpGPasteClick);
    connect(SpGDsp, &QToolButton::clicked, this, &TFrmHin::SpGDspClick);
    connect(SpGOk, &QToolButton::clicked, this, &TFrmHin::SpGOkClick);
    connect(SpGCancel, &QToolButton::clicked, this, &TFrmHin::SpGCancelClick);
    connect(SpGDel, &QToolButton::clicked, this, &TFrmHin::SpGDelClick);
}

// --- row-select mode ------------------------------------------------------------------------------------

void TFrmHin::SpGyoSelClick() {
    const bool on = SpGyoSel->isChecked();
    MnGyoSel->setChecked(on);
    if (on) {
        // The half-typed row is posted before the editor is closed, since the row commands work on
        // what the table holds.
        if (hin_.active()) {
            PostTypedRow(hin_);
        }
        DBGrd5->setEditorMode(false);
        DBGrd5->setEditingMode(false);
        // In row-select mode the navigator keeps only its four movement buttons. Insert, delete,
        // edit, post and cancel come back with cell editing.
        DBNav1->setVisibleButtons(
            {DBNavigator::nbFirst, DBNavigator::nbPrior, DBNavigator::nbNext, DBNavigator::nbLast});
    } else {
        // A row selection has no meaning while cells are edited, so it is dropped when the mode
        // ends.
        DBGrd5->clearSelection();
        DBGrd5->setEditingMode(true);
        DBNav1->setVisibleButtons({DBNavigator::nbFirst, DBNavigator::nbPrior, DBNavigator::nbNext,
                                   DBNavigator::nbLast, DBNavigator::nbInsert, DBNavigator::nbDelete,
                                   DBNavigator::nbEdit, DBNavigator::nbPost, DBNavigator::nbCancel});
    }
    DBGrd5ColEnter();
}

void TFrmHin::MnGyoSelClick() {
    // setChecked does not emit clicked, so the handler is called by hand. It also brings the
    // menu's check mark into line with the button.
    SpGyoSel->setChecked(!SpGyoSel->isChecked());
    SpGyoSelClick();
}

// In row-select mode undo follows FCanUndo, and the other commands are simply enabled because
// their handlers check for themselves. In cell mode the entries follow the open editor, its
// selected text and the clipboard.
void TFrmHin::PopMn1Popup() {
    const bool rows = SpGyoSel->isChecked();
    MnGyoSel->setChecked(rows);
    if (rows) {
        Undo1->setEnabled(FCanUndo > 0);
        for (QAction* a : {MnCut, MnCopy, Delete1, MnAll, MnPaste}) {
            a->setEnabled(true);
        }
        return;
    }
    // Pasting and selecting all need an open cell editor. Cutting, copying and deleting need
    // selected text in it.
    const bool editor = DBGrd5->EditorMode();
    const bool selection = DBGrd5->GetSelLength() > 0;
    Undo1->setEnabled(DBGrd5->CanUndo());
    // The clipboard is checked for null before its text is asked for, and an empty text leaves
    // paste off.
    MnPaste->setEnabled(editor && QApplication::clipboard() != nullptr &&
                        !QApplication::clipboard()->text().isEmpty());
    MnCut->setEnabled(selection);
    MnCopy->setEnabled(selection);
    Delete1->setEnabled(selection);
    MnAll->setEnabled(editor);
}

void TFrmHin::SpHaniClick() {
    if (!SpGyoSel->isChecked()) {
        // A range is a selection of rows, so the mode is switched on first. It stays on when the
        // dialog is cancelled.
        SpGyoSel->setChecked(true);
        SpGyoSelClick();
    }
    TFrmHani2 dialog(this);
    // The class in the filter is handed to the dialog, so that its range starts from what the list
    // is showing.
    dialog.FClassNo = ClassOfFilterText(Combo1->currentText().toStdString());
    if (dialog.exec() == QDialog::Accepted) {
        SelectCodeRange(dialog.StartCode(), dialog.EndCode());
    }
}

// Replaces the selection with the rows whose code lies from start to end, both included. With
// codes 100, 105, 110 and 120 and the range 105 to 115, the rows 105 and 110 are marked and the
// walk ends at 120.
void TFrmHin::SelectCodeRange(int start, int end) {
    DBGrd5->clearSelection();
    if (!hin_.active()) {
        return;
    }
    std::vector<db::Bookmark> marks;
    {
        // The grid must not follow the cursor through the whole walk. The inner block ends this
        // before the rows are selected.
        const db::ControlsDisabled quiet(hin_);
        for (hin_.first(); !hin_.eof(); hin_.next()) {
            const int code = hin_.field("fCD").asInteger();
            // Leaving at the first code beyond the end relies on the rows coming in ascending
            // order of fCD. In another order, later rows of the range would be missed.
            if (code > end) {
                break;
            }
            if (code >= start) {
                marks.push_back(hin_.bookmark());
            }
        }
        if (!marks.empty()) {
            // Brings the first row of the range into view. The guard is needed because front() of
            // an empty vector is undefined.
            hin_.gotoBookmark(marks.front());
        }
    }
    DBGrd5->setSelectedRows(marks);
}

void TFrmHin::SpAllClick() {
    if (!SpGyoSel->isChecked()) {
        // In cell mode the grid's own command applies, and no rows are marked.
        DBGrd5->SelectAll();
        return;
    }
    if (!hin_.active() || hin_.isEmpty()) {
        return;
    }
    const ui::HourGlass hourGlass;
    std::vector<db::Bookmark> marks;
    {
        // The walk ends behind the last row, so the place is remembered before it and restored
        // after it if that row can still be found.
        const db::Bookmark here = hin_.bookmark();
        const db::ControlsDisabled quiet(hin_);
        for (hin_.first(); !hin_.eof(); hin_.next()) {
            marks.push_back(hin_.bookmark());
        }
        if (!here.isNull() && hin_.bookmarkValid(here)) {
            hin_.gotoBookmark(here);
        }
    }
    DBGrd5->setSelectedRows(marks);
}

// Turns the marked rows into item codes, in the order in which the grid gives the marks. Marks
// whose row can no longer be found are left out, so the result may be shorter than the selection.
// The cursor is put back at the end.
std::vector<std::int32_t> TFrmHin::SelectedCodes() {
    std::vector<std::int32_t> codes;
    db::Table& items = hin_;
    if (!items.active()) {
        return codes;
    }
    const db::Bookmark here = items.bookmark();
    const db::ControlsDisabled quiet(items);
    const std::vector<db::Bookmark> marks = DBGrd5->SelectedRows();
    // Many rows (all of them, a long code range) are read in one walk rather than a seek each:
    // 50,000 seeks took most of a second before a command could start.
    constexpr std::size_t kWalkFrom = 256;
    // Stays empty for a small selection, and each mark then takes the seek below. With 255 marks
    // the rows are sought one by one, with 256 they are read in one walk.
    std::unordered_map<std::int64_t, std::int32_t> walked;
    if (marks.size() >= kWalkFrom) {
        walked.reserve(marks.size());
        for (items.first(); !items.eof(); items.next()) {
            // Keyed by rowid, which is what a bookmark can be matched by without moving the
            // cursor.
            walked.emplace(items.bookmark().rowid, static_cast<std::int32_t>(items.field("fCD").asInteger()));
        }
    }
    for (const db::Bookmark& mark : marks) {
        if (const auto it = walked.find(mark.rowid); it != walked.end()) {
            codes.push_back(it->second);
        } else if (items.bookmarkValid(mark)) {
            items.gotoBookmark(mark);
            codes.push_back(static_cast<std::int32_t>(items.field("fCD").asInteger()));
        }
    }
    if (!here.isNull() && items.bookmarkValid(here)) {
        items.gotoBookmark(here);
    }
    return codes;
}

// --- commands ---------------------------------------------------------------------------------------------

void TFrmHin::afterRowCommand() {
    // A row being edited is left alone, and the refresh then waits for a later command.
    if (hin_.active() && !hin_.editing()) {
        hin_.refresh();
        DBGrd5->Model()->Refresh();
    }
    ShowRecordCount();
    if (set1_) {
        set1_->RefreshTables();
    }
    ShowItemImage();
}

// In cell mode this works on the editor's text, in row-select mode on whole rows. Rows are handed
// over by their codes, not by bookmarks.
void TFrmHin::SpCutClick(bool cut) {
    if (!SpGyoSel->isChecked()) {
        if (cut) {
            DBGrd5->CutToClipboard();
        } else {
            DBGrd5->CopyToClipboard();
        }
        return;
    }
    if (!hin_.active()) {
        return;
    }
    const std::vector<std::int32_t> codes = SelectedCodes();
    // Declared after the early returns, so a command that never started refreshes nothing. From
    // here on the refresh also runs when the command throws.
    const OnExit refresh([this] { afterRowCommand(); });
    // The lambda captures the codes and the cut flag by reference, so the work has to be over when
    // RunStoppable returns.
    const bool done = RunStoppable(
        this,
        [&](ui::RunProgress& progress) { CutItemRows(itemTables(), workFolder(), codes, cut, &progress); },
        cut ? "切り取り" : "ｺﾋﾟｰ");
    // Copying changes no rows, so it keeps the selection and the undo state. A stopped cut keeps
    // them as well.
    if (done && cut) {
        DBGrd5->clearSelection();
        FCanUndo = 1;
    }
}

void TFrmHin::Delete1Click() {
    if (!SpGyoSel->isChecked()) {
        // Not the same method as clearSelection, which the row commands use to drop their marks.
        // This one belongs to cell mode, and the two differ only in the first letter.
        DBGrd5->ClearSelection();
        return;
    }
    if (!hin_.active() || hin_.isEmpty()) {
        return;
    }
    if (ui::messageBox("明細を削除しますか？", ui::MessageKind::Confirmation, ui::Buttons::YesNo) ==
        ui::Answer::No) {
        return;
    }
    // Deleting rows is a cut after a question, so it takes the same way through CutItemRows and
    // sets the same undo state.
    SpCutClick(true);
}

void TFrmHin::SpPasteClick() {
    if (!SpGyoSel->isChecked()) {
        DBGrd5->PasteFromClipboard();
        return;
    }
    // The rows come from the work folder and not from the system clipboard, so it is the folder
    // that is asked whether there is something to paste.
    if (!hin_.active() || !ClipboardHasRows(workFolder())) {
        return;
    }
    // The dialog does not paste by itself. It gets one function to ask whether a class exists and
    // one that leads to PasteRows, which also refreshes the window.
    TFrmHpt dialog(
        this, workFolder(), [this](int c) { return classExists(c); },
        [this](std::int32_t target, PasteFields fields, ui::RunProgress* progress) {
            PasteRows(target, fields, progress);
        });
    if (!hin_.isEmpty() && !hin_.field("fCD").isNull()) {
        // Suggests the code after the current row: on item 1205 the field starts with 1206. An
        // empty list or a row without a code leaves it to the dialog.
        dialog.eStrHin->setText(QString::number(hin_.field("fCD").asInteger() + 1));
    }
    if (dialog.exec() == QDialog::Accepted) {
        FCanUndo = 1;
    }
    ShowRecordCount();
}

// Called back from the paste dialog. After the rows are written it makes sure that the filter lets
// them be seen and moves to the last one. An exception goes on to the dialog, and the window is
// still refreshed.
void TFrmHin::PasteRows(std::int32_t target, PasteFields fields, ui::RunProgress* progress) {
    const OnExit refresh([this] { afterRowCommand(); });
    const RowCommandResult result = PasteItemRows(itemTables(), workFolder(), target, fields, progress);
    DBGrd5->clearSelection();
    const int chosen = ClassOfFilterText(Combo1->currentText().toStdString());
    // A filter on another class would hide the pasted rows. 0 stands for no chosen class and needs
    // no change, as does the class of the target itself.
    if (chosen != 0 && chosen != core::ClassOfCode(target)) {
        Combo1->setCurrentIndex(0);
        Combo1Change();
    }
    FCanUndo = 1;
    // The refresh comes first, so that the search for the last code finds the rows just written.
    // With no rows pasted there is no code to look for.
    if (result.rows > 0) {
        hin_.refresh();
        hin_.findKey({result.lastCode});
    }
}

void TFrmHin::Undo1Click() {
    // A row being edited takes the undo for its cell. The row commands are only undone when no
    // edit is open.
    if (hin_.active() && hin_.editing()) {
        DBGrd5->Undo();
        return;
    }
    if (!hin_.active()) {
        return;
    }
    const OnExit refresh([this] { afterRowCommand(); });
    // A stopped undo keeps the selection. When it is completed the marks are dropped, since the
    // rows behind them may have changed.
    if (RunStoppable(
            this, [&](ui::RunProgress& progress) { UndoItemRows(itemTables(), workFolder(), &progress); },
            "取り消し")) {
        DBGrd5->clearSelection();
    }
}

std::vector<TSetRow> TFrmHin::SaveSetRowsForUndo(int k, std::uint8_t marker, std::int32_t code) {
    // The namespace is written out because the plain name would find this member first and not the
    // function outside the class.
    return masters::SaveSetRowsForUndo(itemTables(), k, marker, code);
}

// Undoes the last change to the set rows from the undo file. An empty file or none to read means
// there is nothing to do.
void TFrmHin::UndoSetRows() {
    const std::filesystem::path folder = workFolder();
    const std::vector<TSetRow> records = ReadSetFile(folder / std::string(kSetUndoFile));
    if (records.empty()) {
        return;
    }
    // The table is opened to reach its database, so that the transaction covers the same place the
    // set rows are in.
    db::Table set(dbm_.Session2, std::string(core::kAliasHin), std::string(core::tablefile::M6HINSET));
    set.open();
    db::Transaction tx(set.database());
    // The undo hands back rows in its turn, and these go into both files. The next call therefore
    // starts from what this one returned and not from the old records.
    const std::string bytes = EncodeSetRows(masters::UndoSetRows(itemTables(), records));
    // Both files are prepared before the commit and put in place after it. A file that cannot be
    // written thus fails while the database change is still open, and the old undo file is not
    // replaced before the rows are settled.
    StagedFile redo(folder / std::string(kSetRedoFile), bytes);
    StagedFile undo(folder / std::string(kSetUndoFile), bytes);
    tx.commit();
    redo.place();
    undo.place();
    if (set1_) {
        set1_->RefreshTables();
    }
}

// --- pictures
// ------------------------------------------------------------------------------------------------

void TFrmHin::setPictureButtons(bool copy, bool paste, bool realSize, bool del) {
    SpGCopy->setEnabled(copy);
    SpGPaste->setEnabled(paste);
    SpGDsp->setEnabled(realSize);
    SpGDel->setEnabled(del);
}

void TFrmHin::showPicture(const QImage& picture) {
    // The full-size picture is kept, since copying, real size and storing all use it and not the
    // reduced one in the label.
    shownPicture_ = picture;
    if (picture.isNull()) {
        Image1->clear();
        return;
    }
    const QPixmap pixmap = QPixmap::fromImage(picture);
    // Only larger pictures are scaled, with their proportions kept: 480 by 240 becomes 240 by 120
    // in the 240 by 240 label. Smaller ones are shown in their own size.
    if (picture.width() > Image1->width() || picture.height() > Image1->height()) {
        Image1->setPixmap(pixmap.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        Image1->setPixmap(pixmap);
    }
}

// Shows the picture of the current row and sets the buttons to match. While the panel is hidden it
// does nothing, so moving through the list costs no decoding.
void TFrmHin::ShowItemImage() {
    if (PnImage->isHidden()) {
        return;
    }
    // A picture loaded but not stored belongs to the row it was loaded on.
    SpGOk->setEnabled(false);
    SpGCancel->setEnabled(false);
    if (!hin_.active() || hin_.isEmpty() || hin_.field("fImage").isNull()) {
        showPicture({});
        // A row without a picture can only receive one, so of these four buttons paste alone stays
        // on.
        setPictureButtons(false, true, false, false);
        return;
    }
    std::string bytes;
    try {
        bytes = hin_.field("fImage").asBlob();
    } catch (const db::Error&) {
        showPicture({});
        return;
    }
    if (bytes.empty()) {
        return;
    }
    const std::optional<QImage> picture = core::DecodeJpeg(bytes);
    if (!picture) {
        // A damaged picture shows nothing, and can still be replaced or deleted.
        showPicture({});
        setPictureButtons(false, true, false, true);
        return;
    }
    showPicture(*picture);
    setPictureButtons(true, true, true, true);
}

void TFrmHin::SpPicClick() {
    // The panel is made visible first, because ShowItemImage returns at once while it is hidden.
    PnImage->setVisible(SpPic->isChecked());
    if (SpPic->isChecked()) {
        ShowItemImage();
    }
}

void TFrmHin::DsrHinDataChange() {
    // Only a row at rest is redrawn. During an edit, a picture that was loaded but not yet stored
    // would be replaced by the old one, and the busy flag holds this off while a handler is
    // changing the picture itself.
    if (!pictureBusy_ && hin_.active() && hin_.state() == db::TableState::Browse && !PnImage->isHidden()) {
        ShowItemImage();
    }
}

void TFrmHin::SpGFileClick() {
    const QString chosen = QFileDialog::getOpenFileName(
        this, QString(), QString(), ui::fileDialogFilters(core::kPictureFileFilter).join(";;"));
    if (chosen.isEmpty()) {
        return;
    }
    // The path is built from the bytes the file system uses, so names with Japanese characters
    // still find their file.
    const QByteArray name = QFile::encodeName(chosen);
    LoadImageFile(
        std::filesystem::path(std::string(name.constData(), static_cast<std::size_t>(name.size()))));
}

// Shows a file's picture without touching the row. The bytes and their source are kept until
// SpGOkClick stores them or another picture takes their place.
void TFrmHin::LoadImageFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        return;
    }
    std::optional<core::LoadedPicture> loaded;
    try {
        loaded = core::LoadPictureFile(file);
    } catch (const core::PictureError&) {
        ui::messageBox("画像を読み込めません。\r\n" + file.string(), ui::MessageKind::Error);
        return;
    }
    if (!loaded) {
        return;
    }
    showPicture(loaded->image);
    // Moved only after the image has been shown, as loaded is not used for its bytes again.
    loadedBytes_ = std::move(loaded->jpeg);
    // The source decides how storing works: 1 takes the bytes kept here, while any other value
    // except 0 encodes the shown picture.
    FImageSource = static_cast<std::int16_t>(loaded->source);
    SpGOk->setEnabled(true);
    SpGCancel->setEnabled(true);
    setPictureButtons(SpGCopy->isEnabled(), SpGPaste->isEnabled(), true, true);
}

void TFrmHin::SpGPasteClick() {
    const std::optional<QImage> picture = core::ClipboardPicture();
    if (!picture) {
        return;
    }
    showPicture(*picture);
    // A pasted picture has no file bytes. Those of a file loaded earlier are dropped, and source 2
    // makes SpGOkClick encode the shown picture.
    loadedBytes_.clear();
    FImageSource = 2;
    SpGOk->setEnabled(true);
    SpGCancel->setEnabled(true);
    setPictureButtons(SpGCopy->isEnabled(), SpGPaste->isEnabled(), true, true);
}

void TFrmHin::SpGCopyClick() {
    core::CopyPictureToClipboard(shownPicture_);
}

void TFrmHin::SpGDspClick() {
    if (shownPicture_.isNull()) {
        return;
    }
    const std::string caption = hin_.active() ? hin_.field("fMei").asString() : std::string();
    // When set, this hook takes the picture and the caption, and the modal viewer below is not
    // opened.
    if (RealSizeViewer) {
        RealSizeViewer(shownPicture_, caption);
        return;
    }
    TFrImage viewer(hin_, this);
    viewer.setWindowTitle(QString::fromStdString(caption));
    viewer.ShowAsViewer(shownPicture_);
    viewer.exec();
}

void TFrmHin::SpGOkClick() {
    // 0 means that nothing was loaded or pasted, so there is nothing to store.
    if (!hin_.active() || FImageSource == 0) {
        return;
    }
    // Raised before the edit starts, because the change of state and of the field can reach
    // DsrHinDataChange, which would draw over the picture being stored.
    const BusyFlag busy(pictureBusy_);
    // The row is put into edit state and not posted here, so the picture is saved or cancelled
    // with the rest of the row.
    hin_.edit();
    if (FImageSource == 1) {
        StoreImageFromFile();
    } else {
        StoreImageFromPicture();
    }
    SpGOk->setEnabled(false);
    SpGCancel->setEnabled(false);
}

void TFrmHin::StoreImageFromFile() {
    // The bytes read when the file was chosen: a file removed or changed meanwhile does not matter.
    if (!loadedBytes_.empty()) {
        hin_.field("fImage").setBlob(loadedBytes_);
    }
}

void TFrmHin::StoreImageFromPicture() {
    const std::string bytes = core::EncodeJpeg(shownPicture_);
    // An empty result means the encoding failed. Throwing before setBlob keeps an empty picture
    // out of the row.
    if (bytes.empty()) {
        throw std::runtime_error("画像をJPEG形式に変換できません。");
    }
    hin_.field("fImage").setBlob(bytes);
}

void TFrmHin::SpGCancelClick() {
    SpGOk->setEnabled(false);
    SpGCancel->setEnabled(false);
    // Draws the row's own picture again, which takes the place of the one that was loaded and not
    // stored.
    ShowItemImage();
}

void TFrmHin::SpGDelClick() {
    if (!hin_.active() || hin_.isEmpty()) {
        return;
    }
    if (ui::messageBox("この画像を削除しますか？", ui::MessageKind::Confirmation, ui::Buttons::YesNo) !=
        ui::Answer::Yes) {
        return;
    }
    // Held to the end of the method, so the edit and the cleared field do not cause a redraw
    // before the buttons are set.
    const BusyFlag busy(pictureBusy_);
    hin_.edit();
    hin_.field("fImage").clear();
    showPicture({});
    loadedBytes_.clear();
    // With the source back at 0 and the bytes gone, a picture loaded earlier can no longer be
    // stored by SpGOkClick.
    FImageSource = 0;
    SpGOk->setEnabled(false);
    SpGCancel->setEnabled(false);
    SpGDsp->setEnabled(false);
    SpGDel->setEnabled(false);
}

// --- bulk commands
// ---------------------------------------------------------------------------------------------

bool TFrmHin::presetRange(int& start, int& end) {
    if (!SpGyoSel->isChecked()) {
        SpGyoSel->setChecked(true);
        SpGyoSelClick();
        return false;
    }
    const std::vector<std::int32_t> codes = SelectedCodes();
    if (codes.empty()) {
        return false;
    }
    start = *std::min_element(codes.begin(), codes.end());
    end = *std::max_element(codes.begin(), codes.end());
    // A range is kept within one class. When the selection reaches into a second one, the end is
    // drawn back to the last code of the class the start belongs to.
    if (core::ClassOfCode(start) != core::ClassOfCode(end)) {
        end = core::LastCodeOfClass(core::ClassOfCode(start));
    }
    return true;
}

void TFrmHin::SpCdAddClick() {
    if (!hin_.active()) {
        return;
    }
    int start = 0;
    int end = 0;
    const bool preset = presetRange(start, end);
    TFrmHani3 dialog(this, itemTables(), workFolder());
    if (preset) {
        dialog.eStrHin->setText(QString::number(start));
        dialog.eEndHin->setText(QString::number(end));
    }
    dialog.FClassNo = ClassOfFilterText(Combo1->currentText().toStdString());
    // Declared after the dialog and so destroyed before it: the window is refreshed while the
    // dialog object still exists, and also when it was cancelled.
    const OnExit refresh([this] { afterRowCommand(); });
    if (dialog.exec() == QDialog::Accepted) {
        FCanUndo = 1;
        // The rows were written anew: a selection of them would name other rows.
        DBGrd5->clearSelection();
        hin_.refresh();
        const int chosen = ClassOfFilterText(Combo1->currentText().toStdString());
        // Moves to the last code only if the filter shows it, that is with no class chosen or with
        // the class of that code. 0 means the dialog reported no code.
        if (dialog.LastCode != 0 && (chosen == 0 || chosen == core::ClassOfCode(dialog.LastCode))) {
            hin_.findKey({dialog.LastCode});
        }
    }
}

void TFrmHin::SpClearClick() {
    if (!hin_.active()) {
        return;
    }
    int start = 0;
    int end = 0;
    const bool preset = presetRange(start, end);
    TFrmHani4 dialog(this, itemTables(), workFolder());
    if (preset) {
        dialog.eStrHin->setText(QString::number(start));
        dialog.eEndHin->setText(QString::number(end));
    }
    dialog.FClassNo = ClassOfFilterText(Combo1->currentText().toStdString());
    // Covers the cancelled dialog as well as an exception. Only an accepted one sets the undo
    // state and drops the selection.
    const OnExit refresh([this] { afterRowCommand(); });
    if (dialog.exec() == QDialog::Accepted) {
        FCanUndo = 1;
        DBGrd5->clearSelection();
    }
}

// Finds the rows a bulk command is to work on. Outside row-select mode the user is asked for a
// range, within it the marked rows are taken, and with none marked the current row is. An empty
// result tells the caller to do nothing.
std::vector<std::int32_t> TFrmHin::rowsForCommand() {
    if (!hin_.active()) {
        return {};
    }
    if (!SpGyoSel->isChecked()) {
        SpHaniClick();
    } else if (DBGrd5->SelectedRows().empty() && !hin_.isEmpty()) {
        // The row is marked in the grid and not just returned, so the user sees behind the dialog
        // which one is meant.
        DBGrd5->setSelectedRows({hin_.bookmark()});
    }
    return SelectedCodes();
}

// The codes are collected before the dialog opens and passed to it, so it works on a fixed list of
// rows.
void TFrmHin::SpTan1Click(int target) {
    const std::vector<std::int32_t> codes = rowsForCommand();
    if (codes.empty()) {
        return;
    }
    TFrmTan5 dialog(this, itemTables(), workFolder(), codes);
    // 1 words the dialog for the cost and 2 for the list price. Any other value keeps the dialog's
    // own title and label.
    if (target == 1) {
        dialog.setWindowTitle(QStringLiteral("原価一括変更"));
        dialog.Label2->setText(QStringLiteral("原価＝"));
    } else if (target == 2) {
        dialog.setWindowTitle(QStringLiteral("定価一括変更"));
        dialog.Label2->setText(QStringLiteral("定価＝"));
    }
    const OnExit refresh([this] { afterRowCommand(); });
    if (dialog.exec() == QDialog::Accepted) {
        FCanUndo = 1;
        DBGrd5->clearSelection();
    }
}

void TFrmHin::SpKake1Click() {
    const std::vector<std::int32_t> codes = rowsForCommand();
    if (codes.empty()) {
        return;
    }
    TFrmKake1 dialog(this, itemTables(), workFolder(), codes);
    // Set up only after the check for an empty list, so a command without rows leaves the window
    // as it is.
    const OnExit refresh([this] { afterRowCommand(); });
    if (dialog.exec() == QDialog::Accepted) {
        FCanUndo = 1;
        DBGrd5->clearSelection();
    }
}

void TFrmHin::SpRplClick() {
    const std::vector<std::int32_t> codes = rowsForCommand();
    if (codes.empty()) {
        return;
    }
    TFrmRpl dialog(this, itemTables(), workFolder(), codes);
    const OnExit refresh([this] { afterRowCommand(); });
    if (dialog.exec() == QDialog::Accepted) {
        // As in the other bulk commands, only an accepted dialog counts as a change that can be
        // undone.
        FCanUndo = 1;
        DBGrd5->clearSelection();
    }
}

}  // namespace masters
