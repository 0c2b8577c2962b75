#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "docfiles/zeio6.h"
#include "platform/db/table.h"
#include "platform/ui/messagebox.h"

namespace db {
class Session;
}

// One open estimate as the estimate window holds it, without the window: its key, its own table
// objects on the work tables, the modified flag, the work name, saving through a work file, undo
// through the snapshots, the recovery copy and the removal of its rows.
namespace estimate {

// The work folder's alias.
inline constexpr std::string_view kWorkAlias = "ZOLTINI6";

// --- names ---

// The key of a new window: "FrmMis", else "FrmMis_1", "FrmMis_2", ... the first that `taken`
// refuses.
std::string UniqueMisKey(const std::function<bool(const std::string&)>& taken);
// FWorkName: caption + " " + the time `now` as "mmdd_hhnnss".
std::string MakeWorkName(std::string_view caption, double now);

// --- save names ---

inline constexpr std::string_view kSaveFilter = "見積ｿﾞﾙﾃ 6 (*.mi6)|*.mi6|";

// The file name part of a path (after the last "/").
std::string FileNameOf(std::string_view path);
// The folder part of a path, with its trailing "/" (empty when there is none).
std::string FolderOf(std::string_view path);
// The window caption of a saved file: its file name without the last four characters, readable
// when the name is not UTF-8 (text::displayPath).
std::string CaptionOfPath(std::string_view path);
// An overwrite save goes to Save As for a document without a ".mi6" path or one whose caption
// starts with "~=".
bool NeedsSaveAs(std::string_view fPass, std::string_view caption);
// The file name Save As proposes: by "IniFName" 0 the estimate number, 1 the construction name,
// 2 nothing; the file name of `fPass` when it has another extension than ".mi6". `fPass` is the
// header's stored path: the path as text::pathToText keeps it.
std::string ProposedSaveName(int iniFName, std::string_view fMisNo2, std::string_view fKMei,
                             std::string_view fPass);
// Whether a name holds one of \ / : , ; * ? " < > |.
bool HasInvalidFileNameChar(std::string_view name);
// The warning about such a proposal.
std::string InvalidFileNameWarning(std::string_view proposal);
// A proposal's extension becomes ".mi6" (added when it has none).
std::string WithMi6Extension(std::string_view name);
// A chosen name gets ".mi6" appended unless it ends so (in any case).
std::string CompleteSaveName(std::string_view chosen);
// The warning that refuses a chosen path, or nothing: a file name beginning "無題", or one that is
// only an extension (".zlv", ".mi3", ".mi4", ".mi5", ".mi6").
std::optional<std::string> CheckSaveName(std::string_view path);
// The work file of a save: the target's folder + "~=" + its file name, the name shortened (never
// inside a character) where "~=" would take it past the folder's longest file name.
std::string WorkFilePath(std::string_view target);
// Whether the file exists and may not be written (the read-only attribute: no owner write bit).
bool IsReadOnlyFile(const std::string& path);

// The question before a save replaces the damaged file an estimate was read from.
std::string ReplaceDamagedFileQuestion(std::string_view path);
// What every printed page of an estimate read in part from a damaged file says of it.
inline constexpr std::string_view kDamagedPageNote = "［破損ﾌｧｲﾙ：読み込めた部分のみ］";

// A save that stopped with a message for the user.
class SaveFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the estimate `key` to `target` through the work file: the .mi6 writer fills the work
// file, which must then hold records, and one rename puts it in the target's place. The target
// is never removed before the new file is complete; on any failure the work file is removed and
// the target stays as it was. `workFileMessage` is the message of a work file that could not be
// written. Throws SaveFailed.
void WriteThroughWorkFile(const docfiles::WorkTables& tables, std::string_view key, const std::string& target,
                          const docfiles::Mi6WriteOptions& options, std::string_view workFileMessage);

// Another estimate of the work tables (not `key`) stored from or to `path` (compared as
// canonical absolute paths); its key, or nothing.
std::optional<std::string> EstimateOpenFrom(const docfiles::WorkTables& tables, std::string_view key,
                                            const std::string& path);

// The message of the totals check for the first item whose total differs from its lines (0: the
// whole estimate).
std::string TotalsMismatchMessage(int item);

// --- the document ---

// What Save As shows in the main window's save dialog.
struct SaveAsRequest {
    std::string initialFolder;
    std::string filter;            // kSaveFilter
    std::string defaultExtension;  // "mi6"
    std::string fileName;          // the proposal
    int filterIndex = 1;           // the filter entry shown first, from 1
    // An export's file: the dialog opens in the folder the last export was written to, and
    // `initialFolder` only until there was one.
    bool exportFile = false;
};

// What the document needs of its window and of the main window.
class MisDocumentHost {
public:
    virtual ~MisDocumentHost() = default;
    // A message box (beep, icon, buttons as given); returns the button pressed.
    virtual ui::Answer message(const ui::Message& box) = 0;
    // The main window's save dialog; nothing when cancelled.
    virtual std::optional<std::string> chooseSaveAsName(const SaveAsRequest& request) = 0;
    // The program-wide UndoAvailable.
    virtual bool undoAvailable() const = 0;
    virtual void setUndoAvailable(bool value) = 0;
    // The main window's SaveDlg1.Tag: 1 after a cancelled save dialog, set to 0 when Save starts.
    virtual void setSaveDialogTag(int /*tag*/) {}
    // "IniFName": what Save As proposes (0 estimate number, 1 construction name, 2 nothing).
    virtual int iniFName() const { return 0; }
    // The folder the save dialog starts in.
    virtual std::string currentFolder() const { return {}; }
    // The folder of the report layouts to embed ("RepDir"); empty embeds none.
    virtual std::string repDir() const { return {}; }
    // The folder of the recovery copies (core::BackupDir); empty writes none.
    virtual std::string backupDir() const { return {}; }
    // The item tree's visibility and the display pattern (TFrmMis.GridPatternNo).
    virtual docfiles::Mi6WindowState windowState() const { return {}; }
    // The live grid's columns that show a field, in display order.
    virtual std::vector<docfiles::GridColumn> liveGridColumns() const { return {}; }
    // SaveGridLayout: stores the live grid layout as the estimate's layout rows.
    virtual void SaveGridLayout() {}
    // CheckTotals: true, after its message, when a total differs from its lines.
    virtual bool CheckTotals() { return false; }
    // The caption changed (after Save As).
    virtual void captionChanged() {}
    // A save stored the creation or save date (status panels "作成　", "修正　").
    virtual void datesChanged() {}
    // Writes text typed into the window's boxes and not yet written into its row; false when it was
    // refused (the refusal has been shown).
    virtual bool commitTypedText() { return true; }
};

class MisDocument {
public:
    // The document of `key` on the work tables of `session` (alias kWorkAlias). Opens nothing.
    MisDocument(db::Session& session, std::string key, MisDocumentHost& host);
    // Closes the table objects; the rows stay (DeleteRows removes them).
    virtual ~MisDocument();
    MisDocument(const MisDocument&) = delete;
    MisDocument& operator=(const MisDocument&) = delete;

    const std::string& key() const { return key_; }
    docfiles::WorkTables workTables() const { return {session_, std::string(kWorkAlias)}; }

    // The window's own table objects.
    db::Table TblKen;  // "M8KENMEI.DB", on the document's header row
    db::Table TblKbn;  // "M8KBN.DB", ranged on the key
    db::Table TblMei;  // "M8MEISAI.DB", ranged on the key and the item shown
    db::Table TblMem;  // "M6memo.db", on the document's memo row

    bool FModified = false;
    std::string FWorkName;
    std::string Caption;
    // The file this estimate was read from when that file was damaged and the user chose to open
    // what it held: no save replaces it without asking. Empty once the estimate has been saved.
    std::string DamagedFile;

    // Opens the four table objects (FormCreate) and attaches their events.
    void OpenTables();
    // Ranges the header, memo and items on the key and the lines on the key and item `kouNo`.
    void PositionOnKey(int kouNo = 0);
    // Ranges the lines on the key and item `kouNo`.
    void RangeLines(int kouNo);

    // Hooks of the header's posting, run by the before-post and after-post events (the cover
    // sheet's rules); the recovery copy follows every header post.
    std::function<void()> headerBeforePost;
    std::function<void()> headerAfterPost;

    // Posts what is being edited: the header, the line (a new line without a code is cancelled)
    // and the item row.
    void PostPendingEdits();

    // Save1Click: overwrite save, or Save As for a document without a ".mi6" path. True when the
    // document was saved; false when it was not and nothing was said beyond the read-only box
    // (a read-only target, a cancelled save dialog). Every other failure shows its message and
    // throws ui::Abort.
    bool Save1();
    // The save dialog's request for an export to a file of `extension` (".txt"): the estimate's
    // name (its file's, else the window's) with that extension, beside the estimate's file or in
    // the estimates folder.
    SaveAsRequest ExportRequest(std::string_view extension);
    // SaveAs1Click: as Save1.
    bool SaveAs1();
    // FormClose's question: true when the window may close. Throws ui::Abort when the user
    // cancels or the save was refused with a message; false when Yes was answered but nothing was
    // saved (the window stays open with its rows).
    bool CanClose();

    // Undo1Click's table work: swaps the document with snapshot 1 (the current state becomes
    // snapshot 2, snapshot 2 is copied over 1) and refreshes the table objects. False when no
    // valid snapshot exists.
    bool Undo();
    // Rewrites the recovery copy (nothing for a work name beginning "~=").
    bool WriteRecovery();
    // FormDestroy: removes every row of the key from the work tables.
    void DeleteRows();

    MisDocumentHost& host() const { return host_; }

private:
    void fail(std::string_view text);
    bool writeTo(const std::string& target, bool saveAs);

    db::Session& session_;
    std::string key_;
    MisDocumentHost& host_;
};

}  // namespace estimate
