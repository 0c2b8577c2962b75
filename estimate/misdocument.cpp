#include "estimate/misdocument.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/itemtree.h"
#include "docfiles/mi6record.h"
#include "docfiles/recordfile.h"
#include "docfiles/undosnapshot.h"
#include "estimate/rowdefaults.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/os/filenames.h"
#include "platform/os/folders.h"
#include "platform/settings/filecalls.h"
#include "platform/text/ascii.h"
#include "platform/text/datetime.h"
#include "platform/text/errortext.h"
#include "platform/text/pathtext.h"
#include "platform/ui/abort.h"

namespace estimate {

namespace fs = std::filesystem;

namespace {

// The extension of a file name with its dot; empty when the name has none.
std::string extensionOf(std::string_view name) {
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    return std::string(name.substr(dot));
}

std::string withoutExtension(std::string_view name) {
    const std::string ext = extensionOf(name);
    return std::string(name.substr(0, name.size() - ext.size()));
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::string canonicalText(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
    return ec ? path : p.string();
}

}  // namespace

// --- names ---

std::string UniqueMisKey(const std::function<bool(const std::string&)>& taken) {
    std::string key = "FrmMis";
    for (int n = 1; taken(key); ++n) {
        key = "FrmMis_" + std::to_string(n);
    }
    return key;
}

std::string MakeWorkName(std::string_view caption, double now) {
    return std::string(caption) + " " + text::formatDateTime("mmdd_hhnnss", now);
}

std::string FileNameOf(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderOf(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string CaptionOfPath(std::string_view path) {
    const std::string name = FileNameOf(text::displayPath(path));
    return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

bool NeedsSaveAs(std::string_view fPass, std::string_view caption) {
    return fPass.empty() || os::lowerExtension(fPass) != ".mi6" || startsWith(caption, "~=");
}

std::string ProposedSaveName(int iniFName, std::string_view fMisNo2, std::string_view fKMei,
                             std::string_view fPass) {
    if (!fPass.empty() && os::lowerExtension(fPass) != ".mi6") {
        return FileNameOf(text::displayPath(fPass));
    }
    switch (iniFName) {
        case 0:
            return std::string(fMisNo2);
        case 1:
            return std::string(fKMei);
        default:
            return {};
    }
}

bool HasInvalidFileNameChar(std::string_view name) {
    return name.find_first_of("\\/:,;*?\"<>|") != std::string_view::npos;
}

std::string InvalidFileNameWarning(std::string_view proposal) {
    return std::string(proposal) + " にはﾌｧｲﾙ名として使用できない文字が含まれています\r\n" +
           "ﾌｧｲﾙ名には次の文字は使用できません\r\n" + "    \\ / : , ; * ? \" < > |";
}

std::string WithMi6Extension(std::string_view name) {
    if (name.empty() || os::lowerExtension(name) == ".mi6") {
        return std::string(name);
    }
    return withoutExtension(name) + ".mi6";
}

std::string CompleteSaveName(std::string_view chosen) {
    if (os::lowerExtension(chosen) == ".mi6") {
        return std::string(chosen);
    }
    return std::string(chosen) + ".mi6";
}

std::optional<std::string> CheckSaveName(std::string_view path) {
    const std::string name = FileNameOf(path);
    if (startsWith(name, "無題")) {
        return std::string("\r\n無題 はﾌｧｲﾙ名に使用できません");
    }
    const std::string l = text::lowerAscii(name);
    if (l == ".zlv" || l == ".mi3" || l == ".mi4" || l == ".mi5" || l == ".mi6") {
        return std::string("\r\nﾌｧｲﾙ名を入力してください");
    }
    return std::nullopt;
}

std::string WorkFilePath(std::string_view target) {
    // Shortened where "~=" would take a name at the file system's limit past it: every name the
    // folder takes saves.
    const std::string folder = FolderOf(target);
    return folder + docfiles::FittedWorkName("~=", FileNameOf(target), "", folder);
}

bool IsReadOnlyFile(const std::string& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::is_regular_file(status)) {
        return false;
    }
    return (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

void WriteThroughWorkFile(const docfiles::WorkTables& tables, std::string_view key, const std::string& target,
                          const docfiles::Mi6WriteOptions& options, std::string_view workFileMessage) {
    const std::string work = WorkFilePath(target);
    std::error_code ec;
    try {
        docfiles::WriteMi6File(work, tables, key, options);
        if (docfiles::RecordFileReader(work, docfiles::kMi6RecordSize).recordCount() == 0) {
            throw SaveFailed(std::string(workFileMessage));
        }
    } catch (const SaveFailed&) {
        fs::remove(work, ec);
        throw;
    } catch (const std::exception& e) {
        fs::remove(work, ec);
        // The reason (a full disk, a folder without the right to write) is what the user can act on.
        throw SaveFailed(std::string(workFileMessage) + "\r\n" + e.what());
    }
    // One rename replaces the old file by the complete new one.
    const settings::FileCalls& calls = *options.calls;
    if (calls.rename(work.c_str(), target.c_str()) != 0) {
        const int err = errno;
        fs::remove(work, ec);
        throw SaveFailed("ファイル名の変更に失敗しました。\r\n(" + text::systemErrorText(err) + ")");
    }
    // Until the folder is on disk a crash may bring the old file back: the save is not done before.
    const std::string folder = FolderOf(target);
    if (const int err = settings::syncFolder(folder.empty() ? "." : folder.c_str(), calls); err != 0) {
        throw SaveFailed(std::string(workFileMessage) + "\r\n(" + text::systemErrorText(err) + ")");
    }
}

std::optional<std::string> EstimateOpenFrom(const docfiles::WorkTables& tables, std::string_view key,
                                            const std::string& path) {
    const std::string wanted = canonicalText(path);
    db::Table headers(tables.session, tables.database, "M8KENMEI.DB");
    headers.open();
    for (headers.first(); !headers.eof(); headers.next()) {
        const std::string otherKey = headers.field("fMisNo").asString();
        const std::string pass = headers.field("fPass").asString();
        if (otherKey != key && !pass.empty() && canonicalText(text::pathFromText(pass)) == wanted) {
            return otherKey;
        }
    }
    return std::nullopt;
}

std::string TotalsMismatchMessage(int item) {
    const std::string what =
        item == 0 ? std::string("総合計と明細の合計が違います。")
                  : "工事項目計（コード= " + std::to_string(item) + "）と明細の合計が違います。";
    return what + "\r\n明細を修正するか再計算を行ってください。";
}

// --- the document ---

MisDocument::MisDocument(db::Session& session, std::string key, MisDocumentHost& host)
    : TblKen(session, std::string(kWorkAlias), "M8KENMEI.DB"),
      TblKbn(session, std::string(kWorkAlias), "M8KBN.DB"),
      TblMei(session, std::string(kWorkAlias), "M8MEISAI.DB"),
      TblMem(session, std::string(kWorkAlias), "M6memo.db"),
      session_(session),
      key_(std::move(key)),
      host_(host) {}

MisDocument::~MisDocument() {
    TblKen.close();
    TblMei.close();
    TblKbn.close();
    TblMem.close();
}

void MisDocument::OpenTables() {
    TblKen.open();
    TblKbn.open();
    TblMei.open();
    TblMem.open();
    TblKen.beforePost = [this](db::Table& t) {
        if (headerBeforePost) {
            headerBeforePost();
        } else {
            ZeroNullNumbers(t);
        }
    };
    TblKen.afterPost = [this](db::Table&) {
        if (headerAfterPost) {
            headerAfterPost();
        }
        WriteRecovery();
    };
    // Every state change of the header (an edit of the cover) marks the document modified.
    TblKen.onStateChange = [this](db::Table&) { FModified = true; };
    TblKbn.beforePost = [](db::Table& t) { ZeroNullNumbers(t); };
}

void MisDocument::PositionOnKey(int kouNo) {
    // Ranged rather than only located: a window never stands on another estimate's header or memo,
    // even when its own row is missing.
    TblKen.setRange({db::Value(key_)}, {db::Value(key_)});
    TblMem.setRange({db::Value(key_)}, {db::Value(key_)});
    TblKbn.setRange({db::Value(key_)}, {db::Value(key_)});
    RangeLines(kouNo);
}

void MisDocument::RangeLines(int kouNo) {
    TblMei.setRange({db::Value(key_), db::Value(kouNo)}, {db::Value(key_), db::Value(kouNo)});
}

void MisDocument::PostPendingEdits() {
    // A refused text has been put back to the stored value: what is stored is posted.
    host_.commitTypedText();
    if (TblKen.state() == db::TableState::Edit || TblKen.state() == db::TableState::Insert) {
        TblKen.post();
    }
    // A line opened and left as it was, or a new line without a code, is given up: nothing of it
    // is stored, so nothing is marked changed.
    if (TblMei.state() == db::TableState::Insert && TblMei.field("fHinCD").asString().empty()) {
        TblMei.cancel();
    } else if (TblMei.state() == db::TableState::Edit && !TblMei.modified()) {
        TblMei.cancel();
    } else if (TblMei.state() == db::TableState::Edit || TblMei.state() == db::TableState::Insert) {
        TblMei.post();
    }
    if (TblKbn.state() == db::TableState::Edit || TblKbn.state() == db::TableState::Insert) {
        TblKbn.post();
    }
}

void MisDocument::fail(std::string_view text) {
    host_.message({std::string(text), {}, ui::MessageKind::Error, ui::Buttons::Ok, true});
    throw ui::Abort{};
}

namespace {

constexpr std::string_view kReadOnlyMessage =
    "このファイルは読み取り専用ファイルです。読み取り専用ファイルには保存できません。";

// Puts the header into edit without dropping what is being typed.
void editHeader(db::Table& header) {
    if (header.state() == db::TableState::Browse) {
        header.edit();
    }
}

}  // namespace

std::string ReplaceDamagedFileQuestion(std::string_view path) {
    return "\r\nﾌｧｲﾙ " + FileNameOf(text::displayPath(path)) +
           " は壊れていたため、読み込めた部分だけが開かれています。\r\n" +
           "このﾌｧｲﾙを、開かれている内容で置き換えますか？";
}

bool MisDocument::writeTo(const std::string& target, bool saveAs) {
    if (IsReadOnlyFile(target)) {
        host_.message({std::string(kReadOnlyMessage), {}, ui::MessageKind::Error, ui::Buttons::Ok, true});
        return false;
    }
    // What was read from a damaged file is not the estimate the file held: replacing the file
    // loses whatever could still be recovered from it, so the user is asked first.
    if (!DamagedFile.empty() && canonicalText(target) == canonicalText(DamagedFile) &&
        host_.message({ReplaceDamagedFileQuestion(DamagedFile),
                       {},
                       ui::MessageKind::Confirmation,
                       ui::Buttons::YesNo,
                       true}) != ui::Answer::Yes) {
        return false;
    }
    host_.SaveGridLayout();
    docfiles::Mi6WriteOptions options;
    options.window = host_.windowState();
    options.repDir = host_.repDir();
    try {
        WriteThroughWorkFile(workTables(), key_, target, options,
                             saveAs
                                 ? "ファイルの保存に失敗しました。ワークファイルを作成できませんでした。"
                                 : "ファイルの上書きに失敗しました。ワークファイルを作成できませんでした。");
    } catch (const SaveFailed& e) {
        fail(e.what());
    }
    if (!DamagedFile.empty()) {
        DamagedFile.clear();
        host_.captionChanged();  // the title no longer calls the estimate damaged
    }
    return true;
}

bool MisDocument::Save1() {
    host_.setSaveDialogTag(0);
    if (!host_.commitTypedText()) {
        return false;
    }
    const std::string fPass = TblKen.field("fPass").asString();
    if (NeedsSaveAs(fPass, Caption)) {
        return SaveAs1();
    }
    struct Always {
        MisDocument& doc;
        ~Always() { doc.host_.setUndoAvailable(false); }
    } always{*this};
    db::ControlsDisabled lines(TblMei);
    editHeader(TblKen);
    TblKen.field("fEdDate").setFloat(text::now());
    TblKen.post();
    PostPendingEdits();
    if (!writeTo(text::pathFromText(fPass), false)) {
        return false;
    }
    host_.datesChanged();
    FModified = false;
    return true;
}

SaveAsRequest MisDocument::ExportRequest(std::string_view extension) {
    const std::string fPass = TblKen.active() ? TblKen.field("fPass").asString() : std::string();
    SaveAsRequest request;
    request.exportFile = true;
    request.initialFolder = FolderOf(fPass);
    if (request.initialFolder.empty()) {
        request.initialFolder = host_.currentFolder();
    }
    std::string name = fPass.empty() ? Caption : FileNameOf(fPass);
    if (const std::size_t dot = name.rfind('.'); !fPass.empty() && dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    if (name.empty() || HasInvalidFileNameChar(name)) {
        name = "無題";
    }
    request.fileName = name + std::string(extension);
    return request;
}

bool MisDocument::SaveAs1() {
    if (!host_.commitTypedText() || host_.CheckTotals()) {
        return false;
    }
    const std::string fPass = TblKen.field("fPass").asString();
    SaveAsRequest request;
    request.initialFolder = host_.currentFolder();
    request.filter = std::string(kSaveFilter);
    request.defaultExtension = "mi6";
    std::string proposal = ProposedSaveName(host_.iniFName(), TblKen.field("fMisNo2").asString(),
                                            TblKen.field("fKMei").asString(), fPass);
    if (HasInvalidFileNameChar(proposal)) {
        host_.message(
            {InvalidFileNameWarning(proposal), {}, ui::MessageKind::Warning, ui::Buttons::Ok, true});
        proposal = "無題";
    }
    // With nothing to propose the dialog would keep the name chosen last, perhaps the file of
    // another open estimate; the window's own name is proposed instead. So it is for an estimate
    // in no file yet (a new one, a duplicate) whose proposal names a file the folder holds: a
    // duplicate's number is its original's.
    const bool taken = fPass.empty() && !proposal.empty() && !request.initialFolder.empty() &&
                       os::findFile(request.initialFolder, WithMi6Extension(proposal)).has_value();
    if ((proposal.empty() || taken) && !HasInvalidFileNameChar(Caption)) {
        proposal = Caption;
    }
    request.fileName = WithMi6Extension(proposal);
    const auto chosen = host_.chooseSaveAsName(request);
    if (!chosen) {
        host_.setSaveDialogTag(1);
        return false;
    }
    const std::string target = CompleteSaveName(*chosen);
    if (const auto warning = CheckSaveName(target)) {
        host_.message({*warning, {}, ui::MessageKind::Warning, ui::Buttons::Ok, true});
        throw ui::Abort{};
    }
    if (EstimateOpenFrom(workTables(), key_, target)) {
        host_.message({"ﾌｧｲﾙ " + FileNameOf(text::displayPath(target)) + " は既に開かれています",
                       {},
                       ui::MessageKind::Warning,
                       ui::Buttons::Yes,
                       true});
        throw ui::Abort{};
    }
    {
        db::ControlsDisabled lines(TblMei);
        editHeader(TblKen);
        TblKen.field(fPass.empty() ? "fCrDate" : "fEdDate").setFloat(text::now());
        TblKen.post();
        PostPendingEdits();
        if (!writeTo(target, true)) {
            return false;
        }
    }
    host_.setUndoAvailable(false);
    if (target != text::pathFromText(fPass)) {
        db::DetachEvent detached(TblKen.beforePost);
        TblKen.edit();
        TblKen.field("fPass").setString(text::pathToText(target));
        TblKen.post();
        Caption = CaptionOfPath(target);
        host_.captionChanged();
    }
    FModified = false;
    host_.datesChanged();
    return true;
}

bool MisDocument::CanClose() {
    // Text still being typed is a change too; a refused one keeps the window open to correct it.
    if (!host_.commitTypedText()) {
        return false;
    }
    if (!FModified) {
        return true;
    }
    const ui::Answer answer = host_.message({"\r\n'" + Caption + "'" + " は変更されています。保存しますか？",
                                             {},
                                             ui::MessageKind::Confirmation,
                                             ui::Buttons::YesNoCancel,
                                             true});
    switch (answer) {
        case ui::Answer::No:
            return true;
        case ui::Answer::Yes:
            if (host_.CheckTotals()) {
                throw ui::Abort{};
            }
            // A save that stopped without its message (read-only target, cancelled dialog) keeps
            // the window and its rows: the estimate is never discarded unsaved.
            return Save1();
        default:
            throw ui::Abort{};
    }
}

bool MisDocument::Undo() {
    if (!host_.undoAvailable()) {
        return false;
    }
    const auto tables = workTables();
    docfiles::WriteUndoSnapshot(tables, key_, 2);
    if (!docfiles::RestoreUndoSnapshot(tables, key_)) {
        return false;
    }
    docfiles::CopyUndoSnapshot(tables, 2, 1);
    TblKen.refresh();
    TblKbn.refresh();
    TblMei.refresh();
    WriteRecovery();
    return true;
}

bool MisDocument::WriteRecovery() {
    docfiles::RecoveryWindow window;
    window.backupDir = host_.backupDir();
    if (window.backupDir.empty()) {
        return false;
    }
    window.workName = FWorkName;
    window.state = host_.windowState();
    window.columns = host_.liveGridColumns();
    return docfiles::WriteRecoveryCopy(workTables(), key_, window);
}

void MisDocument::DeleteRows() {
    TblMei.cancelRange();
    // The removal reads no master table: the work session stands in for both.
    core::DeleteEstimateRows({session_, std::string(kWorkAlias), session_, std::string(kWorkAlias)}, key_);
}

}  // namespace estimate
