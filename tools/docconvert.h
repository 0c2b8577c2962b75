#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docfiles/zeio6.h"
#include "platform/ui/runprogress.h"

namespace db {
class Session;
}

// The document converter without its window: the checks of the two folders, the batch run over
// the source folder, the conversion of one old estimate file in the work tables under the staging
// key and its save as a ".mi6" file under a free name in the target folder.
namespace tools {

// The key every document is staged under; its rows stay in the work tables after a run.
inline constexpr std::string_view kStagingKey = "FrmMis_cpy";
// The converter's own alias of the work folder.
inline constexpr std::string_view kConverterAlias = "zolt40";
// Files of this size or smaller are refused without being read.
inline constexpr std::uintmax_t kLargestRefusedSize = 500;

inline constexpr std::string_view kStartLine = "処理開始";
inline constexpr std::string_view kEndLine = "処理終了";
inline constexpr std::string_view kSizeErrorPrefix = "エラー：[サイズ0バイト] ";
inline constexpr std::string_view kWriteErrorPrefix = "エラー：[書込み失敗] ";
inline constexpr std::string_view kReadErrorPrefix = "エラー：[読込失敗] ";
// A document converted with something the user should check (a date left empty).
inline constexpr std::string_view kNotePrefix = "注意：[変換] ";

// The counters of one run, all 0 when it starts.
struct ConvertCounts {
    int FReadCount = 0;  // files of the source folder
    int FConvCount = 0;  // documents converted
    int FErrCount = 0;   // files refused by their size or not convertible
    int FDosCount = 0;   // converted by extension: ".mv4"
    int FVer1Count = 0;  // ".zlt"
    int FVer2Count = 0;  // ".zlv"
    int FVer3Count = 0;  // ".mi3"
    int FVer4Count = 0;  // ".mi4"
    int FVer5Count = 0;  // ".mi5"
};

// The lines after "処理終了": the two counts, the error count and each extension's count when
// above 0.
std::vector<std::string> SummaryLines(const ConvertCounts& counts);

// The message of the first of the five checks of OK that fails, nullopt when the run may start.
// The folders are compared as the folders they name (a trailing "/", "." or a link changes
// nothing), not as texts.
std::optional<std::string> CheckFolders(const std::string& source, const std::string& target);

// The folder of a run: the text without a trailing "/" (the root stays "/").
std::string RunFolder(std::string_view text);

// Whether the extension (lower case, with its dot) is one the run converts.
bool IsConvertedExtension(std::string_view extension);

// TFrConv3.ChooseFreeName: keeps `target` when no file of that path exists; otherwise the first
// of "<name>(1).mi6" to "<name>(999).mi6" that names no file, <name> shortened (never inside a
// character) where the number would take the name past the folder's longest file name. Returns true (failed),
// `target` unchanged, when all of them exist.
bool ChooseFreeName(std::string& target);

// What the run reports to its window.
struct ConvertHooks {
    std::function<void(const std::string& line)> log;
    // An error box with the single button OK, after the information sound when `beep`.
    std::function<void(const std::string& text, bool beep)> error;
    // Lets the window repaint and take clicks.
    std::function<void()> processEvents;
    // Asked before each file: true ends the run there.
    std::function<bool()> stopRequested;
    // Counts the files; a stop there ends the run before the next file, the part done logged.
    ui::RunProgress* progress = nullptr;
};

struct ConvertSettings {
    int amountRounding = 1;  // `fKinHa` of the settings record
    int costQtyMode = 1;     // `fGSyori`
};

class DocumentConverter {
public:
    // `database` is the alias (or folder) of the work folder in `session`; `workFolder` the folder
    // it names, where the column pattern files lie.
    DocumentConverter(db::Session& session, std::string database, std::string workFolder,
                      ConvertSettings settings, ConvertHooks hooks);

    // The batch run: every regular file of `sourceDir` (not its sub-folders nor names starting
    // with "."), in name order, into `targetDir`. `keepTimes` gives each written file the source's
    // modification time. Returns true when the walk reached its end, false when it was stopped.
    // The work tables and the settings record are opened afresh; a work table that fails ends the
    // run with its error (the files written before it stay).
    bool Run(const std::string& sourceDir, const std::string& targetDir, bool keepTimes);
    const ConvertCounts& counts() const { return counts_; }

    // TFrConv3.ConvertFile: stages and repairs the document of `path` (extension `extension`,
    // shown as `name`) in one transaction, extracts its embedded report layouts into
    // `layoutFolder` when its header selects one, logs and counts it. Returns false, after the
    // error line, when the document cannot be converted; the work tables are then as they were.
    bool ConvertFile(const std::string& path, const std::string& name, const std::string& extension,
                     const std::string& layoutFolder, bool& layoutsExtracted);

    // TFrConv3.SaveDocument: writes the staged document to `target` with the extension ".mi6",
    // under a free name (`target` changes to the name used), through a work file "~=" + name in the
    // same folder; `layoutFolder` is the folder it embeds report layouts from ("" for none).
    // Returns whether the file is in place; a failure has been shown and logged.
    bool SaveDocument(std::string& target, const std::string& layoutFolder);

    // TFrConv3.ExtractEmbeddedReports: the report layouts embedded in `source` written into
    // `folder`; a name that is no plain file name and a damaged layout are passed over with a log
    // line. Returns the number written.
    int ExtractEmbeddedReports(const std::string& source, const std::string& folder);

private:
    docfiles::WorkTables tables() const { return {session_, database_}; }
    // Opens every table a run uses; throws when one cannot be opened.
    void checkTables();
    // Reads what a conversion takes from the settings record.
    void readSettings();
    void stage(const std::string& path, const std::string& extension);
    // TFrConv3.ClearStagedDocument: every row of `key` out of the five work tables, by the data
    // module's rule (core::DeleteEstimateRows), which the browser's list print also uses.
    void ClearStagedDocument(std::string_view key);
    void fillDefaultGrid();
    // TFrConv3.LoadDefaultGridPattern: the column pattern file `file` as the staged document's
    // layout rows of `pattern`, as the main window imports a pattern file; nothing when the file
    // does not exist.
    void LoadDefaultGridPattern(const std::string& file, std::int16_t pattern);
    // Counts a converted document of the kind (`by` -1: one counted that was not saved).
    void count(const std::string& extension, int by = 1);
    void log(const std::string& line);

    db::Session& session_;
    std::string database_;
    std::string workFolder_;
    ConvertSettings settings_;
    ConvertHooks hooks_;
    ConvertCounts counts_;
    std::string yusen_;                     // `fYusen` of the settings record, read at the start of the run
    std::vector<std::string> notes_;        // what the reader noted of the document in hand
    std::vector<std::string> layoutNotes_;  // what extracting its report layouts noted
};

}  // namespace tools
