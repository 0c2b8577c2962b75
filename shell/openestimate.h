#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docfiles/filedamage.h"
#include "docfiles/zeio6.h"

namespace db {
class Table;
}
namespace core {
class SettingsRecord;
}

// The table side of opening and creating estimates: which reader a file goes to, the refusal of
// a file that is already open, the adaptations an estimate read from an older file needs, the
// rows of a new estimate, and the copy and billing carry-over made from an open one. The main
// window's open routine runs these around the estimate window it creates.
namespace shell {

// Open modes of TFrmMain.OpenEstimateFile.
inline constexpr int kOpenNormal = 0;
inline constexpr int kOpenCommandLine = 1;  // argument 2 is the stored path; recalculated
inline constexpr int kOpenCopy = 2;         // the stored path is cleared

// Version words a reader returns besides a format's own.
inline constexpr int kReaderRefused = 1;  // the reader has told the user why
inline constexpr int kOtherVersion = 2;

inline constexpr std::string_view kOtherVersionMessage =
    "選択した見積ｿﾞﾙﾃのﾌｧｲﾙはﾊﾞｰｼﾞｮﾝが違います。このｱﾌﾟﾘｹｰｼｮﾝでは使用できません。";

// The file an open names, as the already-open test and the stored path see it: absolute, with
// "." and ".." and symbolic links resolved as far as the file exists.
std::string CanonicalPath(std::string_view path);
// "ﾌｧｲﾙ " + file name + " は既に開かれています"
std::string AlreadyOpenMessage(std::string_view path);
// The key of an estimate of the work tables that was read from or saved to the same file as
// `path` (compared as canonical absolute paths, and as the same file where both exist).
std::optional<std::string> FindOpenEstimate(const docfiles::WorkTables& tables, std::string_view path);

// --- damaged files ---

// The question when a file shows damage: the file's name, what is missing, and whether to open
// what the file holds.
std::string DamagedFileQuestion(const docfiles::FileDamage& damage);
// What the title of an estimate read from a damaged file says after its caption.
inline constexpr std::string_view kDamagedTitleMark = " ［破損ﾌｧｲﾙ：読み込めた部分のみ］";

// The item tree of an estimate opened from a damaged file, made whole as the window itself keeps
// it: an item that a link line names but that never came is appended (linked, `fOKouNo` the link
// line's item, numbers 0); an item whose parent never came is unlinked (`fFLG` 0, `fOKouNo` 1000).
// So what was read can be worked on and saved as a file that reads whole. Returns the items
// appended. One transaction.
std::vector<int> RepairItemLinks(const docfiles::WorkTables& tables, std::string_view key);

// An estimate read from a file without a column layout for display pattern `pattern` gets the
// layout a new estimate gets (ImportGridPatternOrDefault with the work folder `folder`), never
// the table's raw field list. Returns whether it had none.
bool GiveDefaultLayout(const docfiles::WorkTables& tables, std::string_view key, std::string_view folder,
                       int pattern);

// --- the command line ---

struct CommandLineOpen {
    std::string path;        // argument 1
    int mode = kOpenNormal;  // kOpenCommandLine when argument 3 is exactly "1"
    std::string storedPath;  // argument 2 in that mode
};
// What the first show of the main window opens: argument 1 when its extension is one of ".mi6",
// ".mi5", ".mi4", ".mi3", ".zlv", ".zlt", ".mv4" (any case). `arguments` excludes the program.
std::optional<CommandLineOpen> CommandLineFile(const std::vector<std::string>& arguments);

// --- after a reader ---

// Appends the root construction item (`fKouNo` 0, `fFLG` 1, `fOKouNo` 0, other numbers 0) when
// the estimate has none. Returns whether it did.
bool EnsureRootItem(const docfiles::WorkTables& tables, std::string_view key);

// What the open routine adapts by the version word.
struct VersionAdaptation {
    bool recalcTree = false;        // 100-109: the whole tree is recalculated
    bool windowState = false;       // 600 or more: the file's tree and pattern settings apply
    bool olderHeader = false;       // below 600: header defaults and unlinked items
    bool creationDate = false;      // below 500: creation date from the first date
    bool labourFactorSums = false;  // below 500: labour-factor totals rebuilt
    bool storedLayout = false;      // 500 or more: the stored column layout is shown
};
VersionAdaptation AdaptationFor(int version);

// TFrmMain.FillCreationDate: `fCrDate` := the header's first date (`fYY1`, `fMM1`, `fDD1`) when
// it is a valid date of the years 1-9999; otherwise `fCrDate` stays. `header` is in edit state.
void FillCreationDate(db::Table& header);

// Whether the header of an older file also gets the print and tax defaults: `fPPatNo`, `fZSyori`,
// `fPHyo` and `fZHasu` "1" when blank, `fHasu` 1 when 0 or blank. The document converter sets them,
// since its files are saved without a window that would fill them; the open routine leaves them to
// the estimate window.
enum class HeaderDefaults { Keep, Fill };

// The header of an estimate from an older file: `fYusen` from the settings record, `fTanKu` "1",
// the creation date below version 500, the defaults above when asked, every blank number 0. Then
// the items whose parent is the old "not linked" number 999 get 1000; their numbers are returned
// in key order, so that the caller clears the link flags of their descendants.
std::vector<int> AdaptOlderEstimate(const docfiles::WorkTables& tables, std::string_view key, int version,
                                    std::string_view settingsYusen,
                                    HeaderDefaults defaults = HeaderDefaults::Keep);

// Steps of the open routine after a reader, by the version word: the root item when missing; the
// whole tree recalculated (100-109); the older header with the unlinked items' descendants made
// unlinked too (below 600); the labour-factor totals rebuilt (below 500). Throws
// core::ItemTreeError for an item tree that links an item into itself, naming the estimate by
// `name` (its file) where one is given, else by its key.
void AdaptEstimate(const docfiles::WorkTables& tables, std::string_view key, int version,
                   std::string_view settingsYusen, HeaderDefaults defaults = HeaderDefaults::Keep,
                   std::string_view name = {});

// The header's `fPass` keeps a path as text::pathToText writes it, so that a file name that is not
// UTF-8 is reopened and saved under its own bytes.
//
// Mode 0: `fPass` := `path`, the file just read.
void SetOpenedPath(const docfiles::WorkTables& tables, std::string_view key, const std::string& path);
// Mode 1: `fPass` := `storedPath` when that file exists, else blank. Returns whether it existed.
bool SetCommandLinePath(const docfiles::WorkTables& tables, std::string_view key,
                        const std::string& storedPath);
// Mode 2: `fPass` := "".
void ClearStoredPath(const docfiles::WorkTables& tables, std::string_view key);

// --- new estimates ---

// The six condition names of a new estimate: `fMei1`-`fMei6` of the row `fCD` = 1 of
// "M6JYOMEI.DB" (`conditions`, open), else the built-in names.
std::vector<std::string> ConditionNames(db::Table& conditions);

// Appends the header row and the root item of a new estimate under `key`, with the settings
// record's defaults and today's date `today` (days since 1899-12-30). One transaction.
void AppendNewEstimate(const docfiles::WorkTables& tables, std::string_view key,
                       const core::SettingsRecord& settings, const std::vector<std::string>& conditionNames,
                       double today);

// --- copies and the billing carry-over ---

// The caption of a copy: prefix + n + " ～ " + title with the first n from 1 that no open window
// has (`taken`), at most 499.
std::string CopyCaption(std::string_view prefix, std::string_view title,
                        const std::function<bool(const std::string&)>& taken);

// The previous bill's total by the tax mode `fZSyori`: 1 the amount with its tax (rounded to
// units by `fZHasu`), 2 the amount, 3 the tax-inclusive amount, else 0.
double PreviousTotal(std::string_view taxMode, double amount, int taxRate, int taxRounding,
                     double taxIncludedAmount);

// The carry-over's table work on the estimate `key` (a copy just opened): the header's balance
// (`fZenSei` := `fZenSei` − `fNyukin` + the previous total; `fNyukin` 0; `fCrDate` := `now`;
// `fEdDate`, `fPrDate` blank), then the lines: option 0 deletes every line and every item but
// item 0; option 1 keeps the link lines and heading lines, numbered from 1 within each item. One
// transaction.
void CarryOverEstimate(const docfiles::WorkTables& tables, std::string_view key, int option, double now);

}  // namespace shell
