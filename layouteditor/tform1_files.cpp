// The design window's file commands: new, open, save and save as, and the question before a
// modified layout is discarded.

#include <QCloseEvent>
#include <QFileDialog>
#include <filesystem>

#include "layouteditor/gridcolumns.h"
#include "layouteditor/layoutfiles.h"
#include "layouteditor/pagefit.h"
#include "layouteditor/pagerepair.h"
#include "layouteditor/picturefiles.h"
#include "layouteditor/tform1.h"
#include "layouteditor/tfrmnew.h"
#include "layoutfile/layoutformats.h"
#include "layoutfile/layoutrules.h"
#include "platform/os/filenames.h"
#include "platform/settings/registry.h"
#include "platform/ui/abort.h"
#include "platform/ui/application.h"
#include "platform/ui/filefilter.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"

namespace layouteditor {

namespace {

// Descriptions and patterns alternate, separated by bars, and ui::fileDialogFilters turns them
// into Qt's name filters. The last entry joins the six patterns with semicolons, so a new format
// has to be added there as well.
constexpr char kOpenFilter[] =
    "見積ｿﾞﾙﾃ6 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp5)|*.rp5|見積ｿﾞﾙﾃ5 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp4)|*.rp4|見積ｿﾞﾙﾃ4 ﾚﾎﾟｰﾄﾌｧｲﾙ "
    "(*.rp2)|*.rp2|見積ｿﾞﾙﾃ1-3 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.mrp)|*.mrp|見積ﾎﾞﾙｶ2 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp3)|*.rp3|見積ﾎﾞﾙｶ1 "
    "ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp1)|*.rp1|全てのﾚﾎﾟｰﾄﾌｧｲﾙ "
    "(*.mrp;*.rp1;*.rp2;*.rp3;*.rp4;*.rp5)|*.mrp;*.rp1;*.rp2;*.rp3;*.rp4;*.rp5";
constexpr char kSaveFilter[] = "見積ｿﾞﾙﾃ6 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp5)|*.rp5|";

// Only the last path component is kept: /data/a.rp5 gives a.rp5.
std::string fileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

// An empty path stands for an untitled layout. The path stored here decides where Save1Click
// writes and which name the save question shows.
void TForm1::SetLayoutCaption(const std::string& path) {
    const std::string folder = path.empty() ? std::string() : folderOf(path);
    try {
        settings::Registry(kVendorKey).writeString(kEditorSection, "DataDir", folder);
    } catch (const std::exception&) {
        // The folder is only remembered; the window saves to its own LayoutPath.
        ui::logSecondaryError("zolrep: writing DataDir");
    }
    LayoutPath = path;
    setWindowTitle(QString::fromUtf8(kCaptionPrefix) +
                   (path.empty() ? QString::fromUtf8(kUntitled) : QString::fromStdString(fileNameOf(path))));
    // An untitled layout keeps the previous ReportFolder, so the open and save dialogs still start
    // in the last folder used.
    if (!folder.empty()) {
        ReportFolder = folder;
    }
}

// Returning normally means the caller may discard the layout, and ui::Abort means it must stop.
// Save1Click returns no result, so LayoutModified serves as its answer: it is still set if the
// save did not go through.
void TForm1::ConfirmSaveChanges() {
    if (!State.LayoutModified) {
        return;
    }
    const std::string name = LayoutPath.empty() ? std::string(kUntitled) : fileNameOf(LayoutPath);
    switch (ui::messageBox("\r\n'" + name + "'" + " は変更されています。保存しますか？",
                           ui::MessageKind::Confirmation, ui::Buttons::YesNoCancel)) {
        case ui::Answer::Yes:
            Save1Click();
            // A save that wrote nothing (Save As cancelled, a write refused) must not let the
            // layout be discarded.
            if (State.LayoutModified) {
                throw ui::Abort();
            }
            return;
        case ui::Answer::No:
            return;
        // Cancel lands here, as does any answer other than Yes or No, so an unclear answer keeps
        // the layout.
        default:
            throw ui::Abort();
    }
}

// Only the full and compact readers are chosen here. A legacy file would fall through to the
// compact reader, so OpenLayoutFile handles that kind before calling this.
void TForm1::ReadLayoutByExtension(LayoutDocument& layout, EditorState& state, const std::string& path,
                                   bool headerOnly, PictureNotes* pictureNotes) {
    const ReadTarget target{layout, state, {}, printables::kScreenPixelsPerInch, pictureNotes};
    if (FormatOf(path).Reader == ReaderKind::Full) {
        ReadLayoutFile(target, path, headerOnly);
    } else {
        ReadCompactLayoutFile(target, path, headerOnly);
    }
    // An opened layout starts with nothing selected, whatever names the reader left behind.
    state.Selection.clear();
}

// A LayoutFileError or LayoutEditError is shown and gives false, with the edited layout untouched.
// Other exceptions pass to the caller. The warnings at the end do not affect the result, so true
// means that the new layout is in place.
bool TForm1::OpenLayoutFile(const std::string& path) {
    // Read into a layout of the current page values without objects; the edited one is replaced
    // only when the whole file was read.
    LayoutDocument read;
    read.ReportKind = Layout.ReportKind;
    read.DefaultFont = Layout.DefaultFont;
    read.Page = Layout.Page;
    EditorState readState;
    readState.CurrentLayout = 1;
    PictureNotes pictureNotes;
    std::vector<std::string> pageNotes;
    try {
        if (FormatOf(path).Reader == ReaderKind::Legacy) {
            // The page values were copied from the edited layout, so its rows from 2 upward are
            // blanked before the legacy read. Otherwise they could survive into a file they do not
            // belong to. Rows 0 and 1 keep the copied values.
            for (int row = 2; row < kLayoutCount; ++row) {
                read.Page.LayoutTable[static_cast<std::size_t>(row)] = LayoutRow{};
            }
            ReadLegacyLayoutFile({read, readState, {}, printables::kScreenPixelsPerInch, &pictureNotes},
                                 path);
        } else {
            ReadLayoutByExtension(read, readState, path, false, &pictureNotes);
        }
        // The notes list what was corrected. They decide below both whether the layout counts as
        // modified and whether a warning is shown.
        pageNotes = RepairReadPageValues(read);
        // The page data follows the file before the layout does: a work file that cannot be
        // written leaves the edited layout, and the name it is saved under, as they were.
        WriteCompactLayoutFile(read, PageDataPath(), true);
    } catch (const LayoutFileError& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
        return false;
    } catch (const LayoutEditError& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
        return false;
    }
    // The hosts show objects of the old layout, so they go before it is replaced.
    for (DesignBand* band : {QRBand1, QRBand4, QRBand2, QRBand3}) {
        band->ClearHosts();
    }
    Layout = std::move(read);
    State.Selection.clear();
    // The undo step and its records describe the old layout and must not be applied to the new
    // one.
    State.UndoKind = kUndoNone;
    State.UndoRecords.clear();
    SpObj7->setEnabled(Layout.ReportKind == 7);
    // A font the boxes do not list leaves them as they were.
    if (const int at = Combo1->findText(QString::fromStdString(Layout.DefaultFont.name)); at >= 0) {
        Combo1->setCurrentIndex(at);
    }
    if (const int at = Combo2->findText(QString::number(Layout.DefaultFont.size)); at >= 0) {
        Combo2->setCurrentIndex(at);
    }
    ShowLayoutObjects();
    ApplyPaper();
    FrmPage->RebuildLayoutList();
    UpdateLayoutMenu();
    MnPg1Click(MnPg[0]);
    ShowReportKind(State.CurrentLayout);
    SetLayoutCaption(path);
    // Values put right on reading differ from the file: closing asks before they are lost.
    State.LayoutModified = !pageNotes.empty();
    if (!pageNotes.empty()) {
        std::string text = fileNameOf(path) + " の用紙の値を次のように読みました。";
        for (const std::string& note : pageNotes) {
            text += "\r\n" + note;
        }
        ui::messageBox(text, ui::MessageKind::Warning);
    }
    // The message boxes come last, when the layout, its caption and the modified flag already
    // agree.
    if (!pictureNotes.empty()) {
        ui::messageBox(PictureNotesMessage(pictureNotes), ui::MessageKind::Warning);
    }
    if (const std::string duplicates = DuplicateItemColumnsMessage(DuplicateItemColumns(Layout));
        !duplicates.empty()) {
        ui::messageBox(fileNameOf(path) + " の" + duplicates, ui::MessageKind::Warning);
    }
    return true;
}

// The selection is cleared only once the save question has been passed, so cancelling there leaves
// it alone.
void TForm1::Open1Click() {
    try {
        ConfirmSaveChanges();
    } catch (const ui::Abort&) {
        return;
    }
    State.Selection.clear();
    std::optional<std::string> file;
    // When this callback is set it replaces the dialog, and an empty optional from it means
    // cancelled.
    if (ChooseOpenFile) {
        file = ChooseOpenFile();
    } else {
        QFileDialog dialog(this, QString(), QString::fromStdString(ReportFolder));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilters(ui::fileDialogFilters(kOpenFilter));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            file = dialog.selectedFiles().front().toStdString();
        }
    }
    if (!file) {
        return;
    }
    ui::HourGlass busy;
    OpenLayoutFile(*file);
}

// Only a layout that already has an .rp5 name is written straight back. An untitled one, or one
// opened from another format, goes through Save As. The selection and the undo step are dropped
// first, even if the save is then cancelled.
void TForm1::Save1Click() {
    State.Selection.clear();
    State.UndoKind = kUndoNone;
    if (LayoutPath.empty() || os::lowerExtension(LayoutPath) != ".rp5") {
        SaveAs1Click();
        return;
    }
    try {
        // The object is local to the try block, so it is destroyed before a handler opens its
        // message box.
        ui::HourGlass busy;
        WriteLayoutFile(Layout, LayoutPath);
    } catch (const LayoutFileError& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
        return;
    } catch (const LayoutEditError& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
        return;
    }
    SetLayoutCaption(LayoutPath);
    // Failed writes return earlier and leave the flag set, which is what ConfirmSaveChanges tests.
    State.LayoutModified = false;
    WarnAboutSavedLayout(LayoutPath);
}

// Everything that can refuse or question the save happens before the first byte is written: the
// choice of name, the check of its format, and one combined question about what the format loses.
void TForm1::SaveAs1Click() {
    const std::string proposed = LayoutPath.empty() ? std::string() : fileNameOf(LayoutPath);
    std::optional<std::string> file;
    if (ChooseSaveFile) {
        file = ChooseSaveFile(proposed);
    } else {
        QFileDialog dialog(this, QString(), QString::fromStdString(ReportFolder));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilters(ui::fileDialogFilters(kSaveFilter));
        dialog.setDefaultSuffix(QStringLiteral("rp1"));
        dialog.selectFile(QString::fromStdString(proposed));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            file = dialog.selectedFiles().front().toStdString();
        }
    }
    if (!file || file->empty()) {
        return;
    }
    // The dialog's default extension.
    if (os::lowerExtension(*file).empty()) {
        *file += ".rp1";
    }
    const LayoutFormat format = FormatOf(*file);
    // A name whose format has no writer is refused here, which is why the switch below needs no
    // case for WriterKind::None.
    if (format.Writer == WriterKind::None) {
        ui::messageBox("ﾚﾎﾟｰﾄﾌｧｲﾙは .rp5, .rp4, .rp2, .mrp, .rp1 のいずれかの名前で保存してください。",
                       ui::MessageKind::Warning);
        return;
    }
    // The format's own warning is given only when the extension changes. Saving a.rp5 as b.rp4
    // asks with that format's Warning, while saving a.rp4 as b.rp4 adds nothing here.
    std::string question = os::lowerExtension(LayoutPath) != os::lowerExtension(*file) ? format.Warning : "";
    if (format.Writer == WriterKind::Legacy) {
        // What this layout loses is asked every time, whatever format it came from.
        const std::vector<std::string> losses = LegacyFormatLosses(Layout);
        if (!losses.empty()) {
            // A blank line separates the losses from the format's warning when there is one.
            // Otherwise the text starts with the losses.
            question +=
                (question.empty() ? "" : "\r\n\r\n") + std::string("次のものはこの形式では保存されません。");
            for (const std::string& loss : losses) {
                question += "\r\n  " + loss;
            }
        }
    }
    // With no text there is nothing to ask and the save goes ahead. Any answer but Ok leaves
    // before the file is touched.
    if (!question.empty() &&
        ui::messageBox(question, ui::MessageKind::Warning, ui::Buttons::OkCancel) != ui::Answer::Ok) {
        return;
    }
    try {
        ui::HourGlass busy;
        switch (format.Writer) {
            case WriterKind::Full:
                WriteLayoutFile(Layout, *file);
                break;
            case WriterKind::Legacy:
                WriteLegacyLayoutFile(Layout, *file);
                break;
            default:
                WriteCompactLayoutFile(Layout, *file);
                break;
        }
    } catch (const LayoutFileError& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
        return;
    } catch (const LayoutEditError& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
        return;
    }
    // This runs before a possible reopen, so it checks the layout that was written and not the one
    // read back.
    WarnAboutSavedLayout(*file);
    // Reading the file back makes the window show what the format actually kept. OpenLayoutFile
    // sets the caption and the modified flag itself, hence the return. If the reading fails, the
    // save still succeeded, so the code below sets them for the layout in memory.
    if (format.Reopen) {
        State.Selection.clear();
        if (OpenLayoutFile(*file)) {
            return;
        }
    }
    SetLayoutCaption(*file);
    State.LayoutModified = false;
}

// The findings are gathered into one message, and no box appears if there are none. The file is
// already written by now, so this only informs and cannot stop the save.
void TForm1::WarnAboutSavedLayout(const std::string& path) {
    std::string message;
    try {
        for (const PageOverflow& o : PageOverflows(Layout)) {
            message += PageOverflowMessage(o) + "\r\n\r\n";
        }
    } catch (const LayoutEditError& e) {
        // The writer read the same values; a value it took cannot fail here, but say it if it does.
        message += std::string(e.what()) + "\r\n\r\n";
    }
    // Pictures are looked for beside the file just saved, so saving into another folder can
    // produce this warning for pictures that lay beside the old file.
    const std::vector<std::string> pictures = PicturesNotBesideLayout(Layout, folderOf(path));
    if (!pictures.empty()) {
        message += "次の絵は " + fileNameOf(path) +
                   " と同じﾌｫﾙﾀﾞにありません。ﾚｲｱｳﾄを開くときや印刷するときには表示されません。";
        for (const std::string& name : pictures) {
            message += "\r\n  " + name;
        }
    }
    if (!message.empty()) {
        // Overflow notes end in two line breaks, which are left dangling when no picture text
        // follows. Each pass cuts one two-character break, so a note with two of them takes two
        // passes.
        while (message.ends_with("\r\n")) {
            message.resize(message.size() - 2);
        }
        ui::messageBox(message, ui::MessageKind::Warning);
    }
}

// Until a kind has been chosen nothing is changed, so cancelling the question or the dialog leaves
// the edited layout as it was.
void TForm1::New1Click() {
    try {
        ConfirmSaveChanges();
    } catch (const ui::Abort&) {
        return;
    }
    std::optional<int> kind;
    if (ChooseNewKind) {
        kind = ChooseNewKind();
    } else {
        TFrmNew dialog(this);
        if (dialog.exec() == QDialog::Accepted) {
            kind = dialog.ReportKind();
        }
    }
    if (!kind) {
        return;
    }
    Layout.ReportKind = static_cast<std::int16_t>(*kind);
    SpObj7->setEnabled(Layout.ReportKind == 7);
    State.Selection.clear();
    // As when opening a file, the hosts go before the objects they show.
    for (DesignBand* band : {QRBand1, QRBand4, QRBand2, QRBand3}) {
        band->ClearHosts();
    }
    Layout.ClearObjects();
    // Layout rows from 2 upward are blanked, so a new report does not inherit them from the
    // previous one. Rows 0 and 1 are not touched here.
    for (int row = 2; row < kLayoutCount; ++row) {
        Layout.Page.LayoutTable[static_cast<std::size_t>(row)] = LayoutRow{};
    }
    FrmPage->RebuildLayoutList();
    FrmPage->PgCtrl1->setCurrentIndex(0);
    State.MouseState = 0;
    // Undo records of the cleared objects would have nothing left to apply to.
    State.UndoKind = kUndoNone;
    State.UndoRecords.clear();
    MnPg1Click(MnPg[0]);
    PageDesignConfirmed();
    // The caption first: the old file's name must not stay on the new layout, whatever follows.
    SetLayoutCaption({});
    // The flag is cleared after the steps above, so a change they may have flagged does not make
    // the new layout ask to be saved.
    State.LayoutModified = false;
    // The page data file is rewritten to match the new layout, as OpenLayoutFile does for one it
    // has read.
    WriteCompactLayoutFile(Layout, PageDataPath(), true);
}

// The abort is caught here because Qt does not support exceptions leaving an event handler.
void TForm1::closeEvent(QCloseEvent* event) {
    try {
        ConfirmSaveChanges();
    } catch (const ui::Abort&) {
        // Cancelled, or the layout could not be saved: the window stays open.
        event->ignore();
        // The return matters: the base handler accepts the event, which would undo the ignore()
        // and close the window.
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace layouteditor
