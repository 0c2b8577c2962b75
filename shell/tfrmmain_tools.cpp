// TFrmMain: the ﾂｰﾙ menu (the other programs, the repairs, the copy of all masters, the raw table
// views), the standard layout, the help items and the shared save dialog's events.
#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/settingsregistry.h"
#include "core/tfrmdbm.h"
#include "core/ui/folderdialog.h"
#include "estimate/estimatewindow.h"
#include "guides/tfrmgid.h"
#include "guides/tfrmgid2.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/os/folders.h"
#include "platform/os/programs.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progressbox.h"
#include "platform/ui/qtconvert.h"
#include "shell/filename.h"
#include "shell/maintenance.h"
#include "shell/tfrdbmei.h"
#include "shell/tfrmmain.h"

namespace shell {
namespace {

using ui::qs;

// The maker's support page; empty until the project has one.
constexpr std::string_view kSupportPage = "";
constexpr std::string_view kHelpFile = "zolt_v6help.CHM";

constexpr const char* kDocumentsOpen =
    "\r\n表示中の見積書があります。修復作業を行うには全ての見積書を閉じてください。";

// Each line brings its own leading break, so the result can follow a message head directly: "a"
// and "b" give "\r\na\r\nb", and an empty list gives an empty text.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += "\r\n" + line;
    }
    return text;
}

// Puts the save dialog's events on its show and its file-type change.
class SaveDialogEvents : public QObject {
public:
    // Being a child of the dialog, this object is deleted with it. The signal carries the filter's
    // text, which is turned into a position counted from 1: the first filter gives 0 + 1 = 1, and
    // a text not in the list gives -1 + 1 = 0.
    SaveDialogEvents(TFrmMain& main, QFileDialog& dialog) : QObject(&dialog), main_(main) {
        dialog.installEventFilter(this);
        connect(&dialog, &QFileDialog::filterSelected, this, [this, &dialog](const QString& filter) {
            main_.SaveDlg1TypeChange(static_cast<int>(dialog.nameFilters().indexOf(filter)) + 1);
        });
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            main_.SaveDlg1Show();
        }
        // The event is passed on, so the dialog still shows as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    TFrmMain& main_;
};

}  // namespace

// Enables each menu item and ties it to its handler. Call it once: a second call would connect the
// handlers again and run them twice for one click.
void TFrmMain::createToolsMenu() {
    const auto on = [this](QAction* item, void (TFrmMain::*handler)()) {
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, handler);
    };
    on(N2, &TFrmMain::N2Click);
    on(K1, &TFrmMain::K1Click);
    on(A1, &TFrmMain::A1Click);
    on(F1, &TFrmMain::F1Click);
    on(S1, &TFrmMain::S1Click);
    on(B1, &TFrmMain::B1Click);
    on(MnMIndex1, &TFrmMain::MnMIndex1Click);
    on(C1, &TFrmMain::C1Click);
    on(KEN1, &TFrmMain::KEN1Click);
    on(KBN1, &TFrmMain::KBN1Click);
    on(MEI1, &TFrmMain::MEI1Click);
    on(WKen1, &TFrmMain::WKen1Click);
    on(GRD1, &TFrmMain::GRD1Click);
    on(N19, &TFrmMain::N19Click);
    on(MnInit, &TFrmMain::MnInitClick);
    on(ArrangeAll1, &TFrmMain::ArrangeAll1Click);
    on(SearchforHelpOn1, &TFrmMain::SearchforHelpOn1Click);
    // No help file ships with the suite: the item is offered only where one has been put in the
    // program folder.
    SearchforHelpOn1->setEnabled(os::findFile(os::programFolder(), kHelpFile).has_value());
    on(N16, &TFrmMain::N16Click);
}

// The dialog must exist already, as it is dereferenced here. A second call would add a second
// listener and repeat the work on each show.
void TFrmMain::connectSaveDialog() {
    new SaveDialogEvents(*this, *SaveDlg1);  // owned by the dialog
}

// --- the other programs ---

void TFrmMain::N2Click() {
    startToolProgram("N2");
}

void TFrmMain::K1Click() {
    startToolProgram("K1");
}

void TFrmMain::A1Click() {
    startToolProgram("A1");
}

void TFrmMain::F1Click() {
    startToolProgram("F1");
}

// Looks up the program behind a menu item, checks that its file is there, closes this program
// first if the entry asks for it, and then starts the other. A key without an entry does nothing.
void TFrmMain::startToolProgram(std::string_view item) {
    const ToolProgram* program = toolProgram(item);
    if (program == nullptr) {
        return;
    }
    // Looked for first: a converter must not close this program only to find nothing to start.
    std::error_code ec;
    const auto path = os::findFile(os::programFolder(), program->file);
    // A folder with the program's name counts as missing too. The error code overload keeps a
    // failed file query from throwing; it then counts as missing as well.
    if (!path || !std::filesystem::is_regular_file(*path, ec)) {
        ui::messageBox(MissingProgramMessage(program->file), ui::MessageKind::Warning);
        return;
    }
    // The question comes before close(), so a No leaves the estimate windows untouched.
    if (program->closesFirst) {
        if (ui::messageBox("\r\n見積ゾルテを終了してから変換処理を行います。続行しますか？",
                           ui::MessageKind::Confirmation, ui::Buttons::YesNo) != ui::Answer::Yes) {
            return;
        }
        // Every estimate window closes and may ask to save; a cancel keeps everything running.
        if (!close()) {
            return;
        }
    }
    // For a converter the main window has already accepted its close by now, and a failed start is
    // still reported.
    if (os::startProgram(program->file) != os::StartStatus::Started) {
        ui::messageBox(FailedProgramMessage(program->file), ui::MessageKind::Error);
    }
}

// --- repairs ---

bool TFrmMain::refuseWhileDocumentsOpen() {
    const auto children = MdiArea->subWindowList();
    const bool open =
        std::any_of(children.begin(), children.end(), [](const QMdiSubWindow* w) { return !w->isHidden(); });
    if (open) {
        ui::messageBox(kDocumentsOpen, ui::MessageKind::Warning);
    }
    return open;
}

// Rebuilds the work tables after a confirmation. Problems from the rebuild and from reopening the
// settings table go into one list, and that list decides which of the two closing messages is
// shown.
void TFrmMain::S1Click() {
    if (refuseWhileDocumentsOpen() || core::FrmDbm == nullptr) {
        return;
    }
    if (ui::messageBox("\r\n作業ﾌｫﾙﾀﾞを修復しますか？", ui::MessageKind::Confirmation, ui::Buttons::YesNo) !=
        ui::Answer::Yes) {
        return;
    }
    core::TFrmDbm& dbm = *core::FrmDbm;
    std::vector<std::string> problems;
    {
        // Lives in this block only, so the wait cursor is gone before a message box opens.
        ui::HourGlass hourGlass;
        // Read before the tables are closed on the next line, which would lose the answer.
        const bool settingsOpen = dbm.TblDrv.active();
        dbm.CloseSessionTables(0);
        try {
            problems = RebuildWorkTables(*db::Database::open(dbm.AliasToFolder(core::kAliasIni)));
        } catch (const std::exception& e) {
            // An exception becomes one more line in the list, so the settings table below still
            // gets its chance to reopen.
            problems.push_back(e.what());
        }
        // The settings record is no work table: it stays open for the rest of the run.
        try {
            // This has a try of its own, so a failed reopening is listed beside the rebuild's
            // problems and hides none of them.
            if (settingsOpen) {
                dbm.TblDrv.open();
            }
        } catch (const std::exception& e) {
            problems.push_back(std::string("M8drv.DB: ") + e.what());
        }
    }
    if (!problems.empty()) {
        ui::messageBox("\r\n作業ﾌｫﾙﾀﾞを修復できませんでした。" + joinLines(problems), ui::MessageKind::Error);
        return;
    }
    ui::messageBox("\r\n修復が終了しました。作業を続ける場合は一度見積ゾルテを終了してください。",
                   ui::MessageKind::Information);
}

// Does nothing while no backup folder is set.
void TFrmMain::B1Click() {
    if (backupDir().empty()) {
        return;
    }
    OpenFromList(true);
}

// Repairs the indexes of the master tables and then ends the program. Up to the confirmation it
// can still return with nothing changed; from CloseSessionTables on, each path leads to close().
void TFrmMain::MnMIndex1Click() {
    if (refuseWhileDocumentsOpen() || core::FrmDbm == nullptr) {
        return;
    }
    if (ui::messageBox("\r\nマスタファイルのインデックスを修復し、見積ゾルテを終了します。処理を行いますか？",
                       ui::MessageKind::Confirmation, ui::Buttons::YesNo) != ui::Answer::Yes) {
        return;
    }
    core::TFrmDbm& dbm = *core::FrmDbm;
    std::vector<std::string> failures;
    // Empty means that the run was not stopped. A stop before the first table is finished holds 0,
    // which still counts as a stop because the test below asks whether a value is there, not
    // whether it is above zero.
    std::optional<std::size_t> stoppedAfter;
    {
        ui::HourGlass hourGlass;
        dbm.CloseSessionTables(1);
        try {
            ui::ProgressBox progress(this);
            failures =
                RebuildMasterIndexes(*db::Database::open(dbm.AliasToFolder(core::kAliasTbl)), &progress);
        } catch (const ui::RunStopped& stop) {
            // The exception carries how far the run came; the message below needs that number
            // after the progress box is gone.
            stoppedAfter = stop.done;
        } catch (const std::exception& e) {
            failures.push_back(e.what());
        }
    }
    if (stoppedAfter) {
        // The master tables are closed whichever way the repair ends, so the program ends too.
        ui::messageBox(IndexRepairStoppedMessage(*stoppedAfter, failures), ui::MessageKind::Information);
    } else if (failures.empty()) {
        ui::messageBox("\r\n修復処理終了。\r\n見積ゾルテを終了します。", ui::MessageKind::Information);
    } else {
        ui::messageBox("\r\nインデックスを修復できなかった表があります。" + joinLines(failures) +
                           "\r\n見積ゾルテを終了します。",
                       ui::MessageKind::Error);
    }
    // Shared by the stopped, the successful and the failed run.
    close();
}

// Copies all master files to a folder the user picks. The category table is closed for the time of
// the copy, existing targets are confirmed with one question, and stop, partial failure and
// exception each show their own message and skip the final one.
void TFrmMain::C1Click() {
    if (core::FrmDbm == nullptr) {
        return;
    }
    core::TFrmDbm& dbm = *core::FrmDbm;
    // The item categories are as they were, however the copy ends.
    struct Restore {
        db::Table& categories;
        bool wasOpen;
        ~Restore() {
            if (wasOpen && !categories.active()) {
                // A destructor that lets an exception out ends the program, so a failed reopening
                // is shown here instead. It runs on each return below, including a cancelled
                // folder choice.
                try {
                    categories.open();
                } catch (const std::exception& e) {
                    ui::messageBox("\r\nM7HINCD.DB: " + std::string(e.what()), ui::MessageKind::Error);
                }
            }
        }
    } restore{dbm.TblHsy, dbm.TblHsy.active()};
    // Must follow the line that builds `restore`: that one reads whether the table is open, and
    // after this close it would read false and leave the table closed.
    dbm.TblHsy.close();

    std::string folder;
    if (!core::BrowseFolder(this, folder, "コピー先のフォルダを選択してください。")) {
        return;
    }
    try {
        // The plan is made before any file is written, so the existing targets can be listed and
        // refused while the destination is still untouched.
        const MasterCopy copy =
            PlanMasterCopy(dbm.AliasToFolder(core::kAliasHin), dbm.AliasToFolder(core::kAliasTbl),
                           db::Location::folderAt(folder));
        if (const auto existing = ExistingCopyTargets(copy); !existing.empty()) {
            std::string text =
                "\r\nｺﾋﾟｰ先に同じ名前のﾌｧｲﾙがあります。上書きしますか？\r\n" + existing.front();
            // The first file is named and the others are counted: three existing files give the
            // first name followed by " ほか2件", and a single one gets no addition.
            if (existing.size() > 1) {
                text += " ほか" + std::to_string(existing.size() - 1) + "件";
            }
            if (ui::messageBox(text, ui::MessageKind::Confirmation, ui::Buttons::YesNo) != ui::Answer::Yes) {
                return;
            }
        }
        // The replacements were agreed to once above; failures are listed together below.
        std::vector<std::string> failed;
        // The inner try turns a stop by the user into an information message and a return, apart
        // from the error box of the outer catch.
        try {
            const ui::HourGlass hourGlass;
            ui::ProgressBox progress(this);
            failed = CopyAllMasters(copy, &progress);
        } catch (const ui::RunStopped&) {
            ui::messageBox("\r\n全ﾏｽﾀﾌｧｲﾙのｺﾋﾟｰを中止しました。ｺﾋﾟｰ先は元のままです。",
                           ui::MessageKind::Information);
            return;
        }
        // A partial copy ends here, so the message that copying has finished appears only when no
        // file failed.
        if (!failed.empty()) {
            ui::messageBox("\r\nｺﾋﾟｰできなかったﾌｧｲﾙがあります。" + joinLines(failed),
                           ui::MessageKind::Error);
            return;
        }
    } catch (const std::exception& e) {
        const std::string text = e.what();
        // Some messages already begin with a line break and others do not. It is added only where
        // it is missing, so the box does not start with two.
        ui::messageBox(text.starts_with("\r\n") ? text : "\r\n" + text, ui::MessageKind::Error);
        return;
    }
    ui::messageBox("ファイルのコピーが終了しました。", ui::MessageKind::Information);
}

// --- the raw table views ---

void TFrmMain::ShowRawTable(const std::string& table) {
    // The callback may be unset or may give no session. Either way the view is not opened.
    db::Session* session = dataModule_.workSession ? dataModule_.workSession() : nullptr;
    if (session == nullptr) {
        return;
    }
    TFrDbMei viewer(*session, this);
    viewer.setTableName(table);
    // The table name has to be set before this call. exec() then keeps the viewer open modally,
    // and it is destroyed on return.
    viewer.OpenTable();
    viewer.exec();
}

void TFrmMain::KEN1Click() {
    ShowRawTable("M8KENMEI.DB");
}

void TFrmMain::KBN1Click() {
    ShowRawTable("M8KBN.DB");
}

void TFrmMain::MEI1Click() {
    ShowRawTable("M8MEISAI.DB");
}

void TFrmMain::WKen1Click() {
    ShowRawTable("M8WKEN.DB");
}

void TFrmMain::GRD1Click() {
    ShowRawTable("M7grid.DB");
}

// Narrows fixed columns in the material grid of the current estimate window. Without a window or a
// grid it does nothing.
void TFrmMain::N19Click() {
    estimate::EstimateWindow* w = estimate::CurrentEstimateWindow();
    QTableWidget* grid = w != nullptr ? w->materialGrid() : nullptr;
    if (grid == nullptr) {
        return;
    }
    // The columns get zero width and are not removed, so the other column numbers stay as they
    // are. Numbers past the end are skipped: a grid of 12 columns has only 4, 9, 10 and 11
    // changed.
    for (int column : {4, 9, 10, 11, 14, 15, 16, 17}) {
        if (column < grid->columnCount()) {
            grid->setColumnWidth(column, 0);
        }
    }
}

// --- the standard layout ---

void TFrmMain::MnInitClick() {
    if (MnShowCap->isChecked()) {
        MnShowCapClick(MnShowCap);
    }
    applyBarLayout(designedBarLayout(), true);
    for (QAction* item : {SBStnd, SBKai, SBHani, SBTan, SBToku}) {
        item->setChecked(true);
    }

    // Both guides go before any value is deleted: the material guide writes its column layouts as
    // it goes, and a guide made again reads the values that are left.
    const bool materialGuide = guides::FrmGid2 != nullptr;
    // Both flags are taken before the pointers are cleared below; they decide which guides are
    // made again at the end.
    const bool codeGuide = guides::FrmGid != nullptr;
    if (guides::TFrmGid2* guide = guides::FrmGid2) {
        // Cleared before the delete, so code that runs during the destruction finds no guide
        // through the global pointer.
        guides::FrmGid2 = nullptr;
        delete guide;
    }
    if (guides::TFrmGid* guide = guides::FrmGid) {
        guides::FrmGid = nullptr;
        delete guide;
    }
    std::vector<std::string> failures;
    try {
        core::SettingsRegistry().deleteGuideValues();
    } catch (const std::exception& e) {
        failures.push_back(e.what());
    }
    // An unset callback and an empty folder are treated alike: no files are looked for.
    if (const std::string work = dataModule_.workFolder ? dataModule_.workFolder() : std::string();
        !work.empty()) {
        for (std::string_view name :
             {guides::kWidthsFile, guides::kSplitColumnsFile, guides::kCategoryColumnsFile,
              guides::kClassColumnsFile, guides::kItemColumnsFile}) {
            if (const auto file = os::findFile(work, name)) {
                std::error_code ec;
                // remove() also returns false, without an error code, when the file is already
                // gone. Testing both lists only real errors.
                if (!std::filesystem::remove(*file, ec) && ec) {
                    failures.push_back(*file + ": " + ec.message());
                }
            }
        }
    }
    if (materialGuide) {
        // setChecked() does not emit triggered, so the handler is called by hand after the item
        // has been put to unchecked.
        MIGide2->setChecked(false);
        MIGide2Click();
    }
    if (codeGuide) {
        MIGide1->setChecked(false);
        MIGide1Click();
    }
    if (!failures.empty()) {
        ui::messageBox("\r\n標準に戻せなかった設定があります。" + joinLines(failures),
                       ui::MessageKind::Error);
    }
}

// --- help ---

void TFrmMain::SearchforHelpOn1Click() {
    // Looked for again at each click, since the file may have gone after the menu was set up.
    const auto file = os::findFile(os::programFolder(), kHelpFile);
    if (!file) {
        ui::messageBox("\r\nﾍﾙﾌﾟﾌｧｲﾙ " + os::programFolder() + std::string(kHelpFile) + " が見つかりません。",
                       ui::MessageKind::Warning);
        return;
    }
    // Holds its own copy of the path, so it does not depend on the local variable above.
    const auto refused = [file = *file] {
        ui::messageBox(os::cannotShowFileMessage(file), ui::MessageKind::Warning);
    };
    // A refusal reported by the return value and one reported through the callback show the same
    // message.
    if (!os::openWithDesktop(*file, refused)) {
        refused();
    }
}

void TFrmMain::N16Click() {
    if (kSupportPage.empty()) {
        ui::messageBox("\r\nｻﾎﾟｰﾄ ﾎｰﾑﾍﾟｰｼﾞはまだありません。", ui::MessageKind::Information);
        return;
    }
    const auto refused = [] {
        ui::messageBox("\r\n" + std::string(kSupportPage) + " を開けませんでした。", ui::MessageKind::Error);
    };
    if (!os::openWithDesktop(kSupportPage, refused)) {
        refused();
    }
}

// --- the shared save dialog ---

void TFrmMain::SaveDlg1Show() {
    // Runs on each show of the dialog, so the tag starts from 0 every time it opens.
    saveDialogTag_ = 0;
    FSaveDlgWnd = SaveDlg1->parentWidget();
}

// Adapts the typed file name to the newly chosen type. `filterIndex` counts from 1, as
// SaveDialogEvents passes it.
void TFrmMain::SaveDlg1TypeChange(int filterIndex) {
    // This is the name box inside Qt's own file dialog, found by its object name. If no such child
    // exists, as with a native system dialog, the name is left alone.
    auto* box = SaveDlg1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (box == nullptr) {
        return;
    }
    std::vector<std::string> filters;
    for (const QString& f : SaveDlg1->nameFilters()) {
        filters.push_back(f.toStdString());
    }
    // Without a result the text in the box stays as typed.
    if (const auto name = SaveDialogTypeName(box->text().toStdString(), filters, filterIndex)) {
        box->setText(qs(*name));
    }
}

}  // namespace shell
