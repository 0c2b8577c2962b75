#include "tools/docconvert.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/amountrows.h"
#include "core/itemtree.h"
#include "core/rounding.h"
#include "core/settingsrecord.h"
#include "docfiles/dosestimatefile.h"
#include "docfiles/estimateformat.h"
#include "docfiles/filedamage.h"
#include "docfiles/gridrows.h"
#include "docfiles/reportextract.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/os/filenames.h"
#include "platform/os/fileops.h"
#include "platform/os/folders.h"
#include "platform/text/pathtext.h"
#include "shell/gridlayout.h"
#include "shell/gridpattern.h"
#include "shell/openestimate.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 5> kWorkTableNames = {"M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB",
                                                             "M7Grid.DB", "M6memo.db"};
constexpr std::size_t kMi6RecordSize = 788;
constexpr int kMostNumberedNames = 999;  // "name(1).mi6" ... "name(999).mi6"

// A document the converter passes over; the text is the reason its error line gives.
class NotConvertible : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The calculation settings of the converter's settings record for the length of a run: the tree
// recalculation rounds by them and the DOS reader derives its totals by them.
class RunCalcSettings {
public:
    explicit RunCalcSettings(const ConvertSettings& settings)
        : rounding_(core::AmountRounding), costQty_(core::CostQtyMode) {
        core::AmountRounding = settings.amountRounding;
        core::CostQtyMode = settings.costQtyMode;
    }
    ~RunCalcSettings() {
        core::AmountRounding = rounding_;
        core::CostQtyMode = costQty_;
    }
    RunCalcSettings(const RunCalcSettings&) = delete;
    RunCalcSettings& operator=(const RunCalcSettings&) = delete;

private:
    int rounding_;
    int costQty_;
};

// The run's own folder for the report layouts of the document in hand, in the user's runtime
// folder: the target folder never receives anything but ".mi6" files.
class LayoutScratch {
public:
    LayoutScratch() {
        std::string pattern = os::runtimeFolder() + "zoldconv-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(),
                                    "作業フォルダを作成できません " + pattern);
        }
        path_ = pattern;
    }
    ~LayoutScratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    LayoutScratch(const LayoutScratch&) = delete;
    LayoutScratch& operator=(const LayoutScratch&) = delete;

    const std::string& path() const { return path_; }
    void empty() const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(path_, ec)) {
            fs::remove_all(entry.path(), ec);
        }
    }

private:
    std::string path_;
};

struct SourceFile {
    std::string name;  // as the file system has it
    std::string path;
    struct timespec modified {};
    std::uintmax_t size = 0;
};

// The regular files of `folder` (links to regular files included), in byte order of their names;
// names starting with "." and sub-folders are left out.
std::vector<SourceFile> sourceFiles(const std::string& folder) {
    std::vector<SourceFile> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SourceFile f;
        f.name = entry.path().filename().string();
        f.path = entry.path().string();
        struct stat st {};
        if (f.name.starts_with('.') || ::stat(f.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        f.modified = st.st_mtim;
        f.size = static_cast<std::uintmax_t>(st.st_size);
        files.push_back(std::move(f));
    }
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
    return files;
}

std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path with its extension replaced by ".mi6" (added when the name has none).
std::string withMi6Extension(const std::string& path) {
    const std::string name = fileNameOf(path);
    const auto dot = name.find_last_of('.');
    return folderOf(path) + (dot == std::string::npos ? name : name.substr(0, dot)) + ".mi6";
}

bool sameFolder(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    std::error_code ec;
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
    if (ec) {
        return false;
    }
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    if (ec) {
        return false;
    }
    if (ca == cb) {
        return true;
    }
    return fs::exists(ca, ec) && fs::exists(cb, ec) && fs::equivalent(ca, cb, ec) && !ec;
}

bool folderExists(const std::string& folder) {
    std::error_code ec;
    return fs::is_directory(folder, ec);
}

std::string reasonOf(const std::exception& e) {
    if (const auto* damaged = dynamic_cast<const docfiles::DamagedFileError*>(&e)) {
        return damaged->damage().line();  // the log line names the file
    }
    const std::string what = e.what();
    return what.empty() ? std::string("変換できません") : what;
}

}  // namespace

std::vector<std::string> SummaryLines(const ConvertCounts& counts) {
    std::vector<std::string> lines;
    lines.push_back("読込件数= " + std::to_string(counts.FReadCount) + " 件  " +
                    "変換件数= " + std::to_string(counts.FConvCount) + " 件");
    if (counts.FErrCount != 0) {
        lines.push_back("エラー件数= " + std::to_string(counts.FErrCount) + " 件");
    }
    const std::pair<const char*, int> kinds[] = {
        {"DOS= ", counts.FDosCount},    {"Ver.1= ", counts.FVer1Count}, {"Ver.2= ", counts.FVer2Count},
        {"Ver.3= ", counts.FVer3Count}, {"Ver.4= ", counts.FVer4Count}, {"Ver.5= ", counts.FVer5Count},
    };
    for (const auto& [label, n] : kinds) {
        if (n > 0) {
            lines.push_back(label + std::to_string(n) + " 件");
        }
    }
    return lines;
}

std::string RunFolder(std::string_view text) {
    return os::excludeTrailingSeparator(text);
}

std::optional<std::string> CheckFolders(const std::string& source, const std::string& target) {
    if (source.empty()) {
        return "変換元フォルダを指定してください。";
    }
    if (target.empty()) {
        return "変換先フォルダを指定してください。";
    }
    const std::string src = RunFolder(source);
    const std::string dst = RunFolder(target);
    if (sameFolder(src, dst)) {
        return "変換元と変換先は別のフォルダを指定してください。";
    }
    if (!folderExists(src)) {
        return "変換元フォルダが見つかりません。\r\n" + source;
    }
    if (!folderExists(dst)) {
        return "変換先フォルダが見つかりません。\r\n" + target;
    }
    return std::nullopt;
}

bool IsConvertedExtension(std::string_view extension) {
    static constexpr std::array<std::string_view, 6> kExtensions = {".mv4", ".zlt", ".zlv",
                                                                    ".mi3", ".mi4", ".mi5"};
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

bool ChooseFreeName(std::string& target) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(target, ec))) {
        return false;
    }
    const std::string folder = folderOf(target);
    const std::string name = fileNameOf(target);
    const std::string stem = name.size() >= 4 ? name.substr(0, name.size() - 4) : name;
    for (int n = 1; n <= kMostNumberedNames; ++n) {
        // The stem is shortened where the number would take the name past the folder's longest.
        std::string candidate =
            folder + docfiles::FittedWorkName("", stem, "(" + std::to_string(n) + ").mi6", folder);
        if (!fs::exists(fs::symlink_status(candidate, ec))) {
            target = std::move(candidate);
            return false;
        }
    }
    return true;
}

DocumentConverter::DocumentConverter(db::Session& session, std::string database, std::string workFolder,
                                     ConvertSettings settings, ConvertHooks hooks)
    : session_(session),
      database_(std::move(database)),
      workFolder_(std::move(workFolder)),
      settings_(settings),
      hooks_(std::move(hooks)) {}

void DocumentConverter::log(const std::string& line) {
    if (hooks_.log) {
        hooks_.log(line);
    }
}

void DocumentConverter::checkTables() {
    for (std::string_view name : kWorkTableNames) {
        db::Table table(session_, database_, std::string(name));
        table.open();
    }
}

void DocumentConverter::readSettings() {
    db::Table drv(session_, database_, "M8drv.DB");
    drv.open();
    drv.first();
    yusen_ = std::to_string(core::SettingsRecord(drv).fYusen());
}

bool DocumentConverter::Run(const std::string& sourceDir, const std::string& targetDir, bool keepTimes) {
    const auto processEvents = [this] {
        if (hooks_.processEvents) {
            hooks_.processEvents();
        }
    };
    log(std::string(kStartLine));
    processEvents();
    counts_ = {};
    const RunCalcSettings calcSettings(settings_);

    // Every run reads the settings record and opens the work tables itself, so a run after one
    // that failed finds them as the first did.
    readSettings();
    checkTables();

    const std::string source = RunFolder(sourceDir);
    const std::string target = RunFolder(targetDir);
    const LayoutScratch scratch;
    const std::vector<SourceFile> files = sourceFiles(source);
    // Each file is finished (written whole, or refused) before the next is counted, so a stop on
    // the progress leaves the files converted so far in the target and none half-written.
    ui::ProgressSteps steps(hooks_.progress, "文書を変換しています", "ファイル", files.size());
    for (const SourceFile& file : files) {
        processEvents();
        if (hooks_.stopRequested && hooks_.stopRequested()) {
            return false;
        }
        if (&file != &files.front() && !steps.tryStep()) {
            log("変換を中止しました（" + std::to_string(steps.done()) + " / " + std::to_string(files.size()) +
                " ファイル）。それまでに変換したファイルは変換先にあります。");
            for (const std::string& line : SummaryLines(counts_)) {
                log(line);
            }
            return false;
        }
        ++counts_.FReadCount;
        const std::string extension = os::lowerExtension(file.name);
        if (!IsConvertedExtension(extension)) {
            continue;
        }
        // A name copied from the old system can be Shift-JIS: the log and the new file take its
        // UTF-8 form.
        const std::string name = text::displayPath(file.name);
        if (file.size <= kLargestRefusedSize) {
            log(std::string(kSizeErrorPrefix) + name);
            processEvents();
            ++counts_.FErrCount;
            continue;
        }
        bool layoutsExtracted = false;
        if (!ConvertFile(file.path, name, extension, scratch.path(), layoutsExtracted)) {
            scratch.empty();
            continue;
        }
        std::string written = target + "/" + name;
        const bool saved = SaveDocument(written, layoutsExtracted ? scratch.path() : std::string());
        scratch.empty();
        if (!saved) {
            // A document that is not in the target folder is not converted: it is an error.
            count(extension, -1);
            ++counts_.FErrCount;
        }
        if (saved && keepTimes) {
            // The modification time only: the access time stays the save's.
            const struct timespec times[2] = {{0, UTIME_OMIT}, file.modified};
            if (::utimensat(AT_FDCWD, written.c_str(), times, 0) != 0) {
                throw std::system_error(errno, std::generic_category(), written);
            }
        }
    }
    if (!files.empty()) {
        static_cast<void>(steps.tryStep());  // the last file is finished
    }
    log(std::string(kEndLine));
    for (const std::string& line : SummaryLines(counts_)) {
        log(line);
    }
    return true;
}

bool DocumentConverter::ConvertFile(const std::string& path, const std::string& name,
                                    const std::string& extension, const std::string& layoutFolder,
                                    bool& layoutsExtracted) {
    layoutsExtracted = false;
    notes_.clear();
    layoutNotes_.clear();
    if (yusen_.empty()) {
        readSettings();
    }
    try {
        db::Transaction transaction(session_.database(database_));
        stage(path, extension);
        db::Table header(session_, database_, "M8KENMEI.DB");
        header.open();
        if (header.locate("fMisNo", db::Value(kStagingKey))) {
            for (int n = 1; n <= 10; ++n) {
                if (header.field("fPPatS" + std::to_string(n)).asBool()) {
                    ExtractEmbeddedReports(path, layoutFolder);
                    layoutsExtracted = true;
                    break;
                }
            }
        }
        header.close();
        transaction.commit();
    } catch (const std::exception& e) {
        // A work table that fails ends the run with its own error; anything else is this
        // document's fault, and the transaction has put the work tables back as they were.
        const std::exception_ptr error = std::current_exception();
        try {
            checkTables();
        } catch (...) {
            std::rethrow_exception(error);
        }
        log(std::string(kReadErrorPrefix) + name + "  " + reasonOf(e));
        ++counts_.FErrCount;
        if (hooks_.processEvents) {
            hooks_.processEvents();
        }
        return false;
    }
    log(name);
    for (const std::string& note : notes_) {
        log(std::string(kNotePrefix) + name + "  " + note);
    }
    for (const std::string& note : layoutNotes_) {
        log(name + "  " + note);
    }
    if (hooks_.processEvents) {
        hooks_.processEvents();
    }
    count(extension);
    return true;
}

void DocumentConverter::ClearStagedDocument(std::string_view key) {
    core::DeleteEstimateRows(core::CalcTables{session_, database_, session_, database_}, key);
}

void DocumentConverter::stage(const std::string& path, const std::string& extension) {
    ClearStagedDocument(kStagingKey);

    std::string warning;
    std::vector<docfiles::GridColumn> columns;
    docfiles::ReadOptions options;
    options.warn = [&warning](std::string_view text) { warning = text; };
    options.gridColumns = &columns;
    // The DOS reader also says when a date of the file cannot be given a western year.
    options.note = [this](std::string note) { notes_.push_back(std::move(note)); };
    const int read = docfiles::ReadEstimateFile(path, tables(), kStagingKey, options);
    const int version = extension == ".mv4" ? 0 : static_cast<std::uint16_t>(read);
    if (extension != ".mv4" && version == shell::kReaderRefused) {
        throw NotConvertible(warning.empty() ? std::string(docfiles::kNotOurFileMessage) : warning);
    }
    if (extension != ".mv4" && version == shell::kOtherVersion) {
        throw NotConvertible("このﾊﾞｰｼﾞｮﾝのﾌｧｲﾙは変換できません");
    }
    if (!warning.empty()) {
        throw NotConvertible(warning);  // the DOS reader's refusal of a file without records
    }
    // The older formats give their columns to a window; staged, they are the rows of the
    // estimate pattern.
    if (!columns.empty()) {
        std::vector<docfiles::LayoutRow> rows;
        for (const docfiles::GridColumn& c : columns) {
            rows.push_back({c.fieldName, c.width, c.readOnly, std::nullopt, std::nullopt, c.titleAlign});
        }
        docfiles::StoreGridLayoutRows(tables(), kStagingKey, shell::kPatternEstimate, rows);
    }
    // A damaged tree is named by its file, as the program's open names it.
    shell::AdaptEstimate(tables(), kStagingKey, version, yusen_, shell::HeaderDefaults::Fill,
                         text::displayPath(fileNameOf(path)));
    fillDefaultGrid();
}

void DocumentConverter::fillDefaultGrid() {
    for (const int pattern : {shell::kPatternEstimate, shell::kPatternInvoice}) {
        {
            db::Table grid(session_, database_, std::string(docfiles::kGridTable));
            grid.open();
            if (grid.findKey({db::Value(kStagingKey), db::Value(pattern), db::Value(1)})) {
                continue;
            }
        }
        const auto file = workFolder_.empty()
                              ? std::nullopt
                              : shell::FindPatternFile(os::includeTrailingSeparator(workFolder_), pattern);
        if (file) {
            LoadDefaultGridPattern(*file, static_cast<std::int16_t>(pattern));
            continue;
        }
        // Without a pattern file the estimate gets the designed columns, as a new one would.
        std::vector<docfiles::LayoutRow> rows;
        for (const docfiles::GridColumn& c : shell::DesignedGridColumns(pattern)) {
            rows.push_back({c.fieldName, c.width, c.readOnly, std::nullopt, std::nullopt, c.titleAlign});
        }
        docfiles::StoreGridLayoutRows(tables(), kStagingKey, pattern, rows);
    }
}

void DocumentConverter::LoadDefaultGridPattern(const std::string& file, std::int16_t pattern) {
    shell::ImportGridPattern(tables(), kStagingKey, file, pattern);
}

void DocumentConverter::count(const std::string& extension, int by) {
    int* kind = nullptr;
    if (extension == ".mi5") {
        kind = &counts_.FVer5Count;
    } else if (extension == ".mi4") {
        kind = &counts_.FVer4Count;
    } else if (extension == ".mi3") {
        kind = &counts_.FVer3Count;
    } else if (extension == ".zlv") {
        kind = &counts_.FVer2Count;
    } else if (extension == ".zlt") {
        kind = &counts_.FVer1Count;
    } else if (extension == ".mv4") {
        kind = &counts_.FDosCount;
    }
    if (kind != nullptr) {
        *kind += by;
    }
    counts_.FConvCount += by;
}

int DocumentConverter::ExtractEmbeddedReports(const std::string& source, const std::string& folder) {
    const std::vector<docfiles::EmbeddedReport> reports = docfiles::readEmbeddedReports(source);
    docfiles::ExtractHooks hooks;
    hooks.checked = [](const std::string&) { return true; };
    hooks.target = [&folder](const std::string& fileName) -> std::optional<std::string> {
        return os::includeTrailingSeparator(folder) + fileName;
    };
    // Kept for the document's own line: the notes follow it and name it.
    hooks.message = [this](const std::string& text) { layoutNotes_.push_back(text); };
    return static_cast<int>(docfiles::extractReports(reports, hooks).size());
}

bool DocumentConverter::SaveDocument(std::string& target, const std::string& layoutFolder) {
    const auto fail = [this](const std::string& text, const std::string& name, bool beep) {
        if (hooks_.error) {
            hooks_.error(text, beep);
        }
        log(std::string(kWriteErrorPrefix) + name);
        return false;
    };
    target = withMi6Extension(target);
    if (ChooseFreeName(target)) {
        return fail("出力先にファイル名が同じファイルが複数保存します。\r\n" + fileNameOf(target),
                    fileNameOf(target), false);
    }
    const std::string name = fileNameOf(target);
    const std::string work = folderOf(target) + docfiles::FittedWorkName("~=", name, "", folderOf(target));
    docfiles::Mi6WriteOptions options;
    options.repDir = layoutFolder.empty() ? std::string() : os::includeTrailingSeparator(layoutFolder);
    try {
        docfiles::WriteMi6File(work, tables(), kStagingKey, options);
    } catch (const std::exception& e) {
        // The writer leaves nothing under the work name when it fails (it renames a complete
        // file there as its last step), so whatever has that name is not ours to remove. A file
        // that cannot be written (a name the folder refuses, a full disk, a value the format
        // cannot hold) is this document's error; a work table that fails ends the run.
        if (dynamic_cast<const db::Error*>(&e) != nullptr) {
            throw;
        }
        if (hooks_.error) {
            hooks_.error(std::string("ファイルの保存に失敗しました。\r\n") + e.what(), true);
        }
        log(std::string(kWriteErrorPrefix) + name + "  " + reasonOf(e));
        return false;
    }
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(work, ec);
    if (ec || size / kMi6RecordSize == 0) {
        fail("ファイルの保存に失敗しました。ワークファイルを作成できませんでした。\r\n" + name, name, true);
        if (!os::allDone(os::deleteFiles({work})) && fs::exists(work, ec) && hooks_.error) {
            hooks_.error("ワークファイルを削除できませんでした。", true);
        }
        return false;
    }
    // The rename keeps a file of the target's name that appeared while the work file was written.
    if (!os::allDone(os::renameFiles({work}, {target}))) {
        // The converted estimate stays in the source folder; a work file would be left in the
        // target folder under a name no user knows.
        os::deleteFiles({work});
        return fail("ファイル名の変更に失敗しました。\r\n" + name, name, true);
    }
    return true;
}

}  // namespace tools
