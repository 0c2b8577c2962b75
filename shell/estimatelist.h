#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The estimate-file browser's list without a window: the cover data read from the first two
// records of each file, the filter, the sort, the row marks, the view record M8HYO.dat and the
// folder history pathlog.dat.
namespace shell {

inline constexpr int kListColumns = 14;
inline constexpr int kNoSort = 99;
// Column 13: the file's folder; the sort choice's last entry sorts by it.
inline constexpr int kFolderColumn = 13;

inline constexpr std::string_view kAllExtensions = ".mi6.mi5.mi4.zlt.zlv.mi3";
inline constexpr std::string_view kShowAllExtensions = ".zlt.zlv.mi3.mi4.mi5.mi6";
inline constexpr std::string_view kOlderExtensions = ".zlt.zlv.mi3.mi4.mi5";

// The browser's restrictions; 0 means "any".
struct ListFilter {
    int FilterJyuKu = 0;          // order state 1 未定, 2 受注, 3 失注
    int FilterMisKu = 0;          // document kind 1 見積書, 2 請求書, 3 その他
    std::int32_t FilterFrom = 0;  // year * 10000 + month * 100 + day
    std::int32_t FilterTo = 0;
    int FilterTeiCD = 0;
    int FilterTanCD = 0;
    int FilterSyaCD = 0;
    std::string Extensions{kAllExtensions};

    bool anyValue() const;
    bool operator==(const ListFilter&) const = default;
};

// What a file's header gives: the values the filter tests and the texts of columns 2-7 and 10-12.
struct HeaderValues {
    int misKu = 0;          // fPHyo
    std::int32_t date = 0;  // fYY2 * 10000 + fMM2 * 100 + fDD2
    int teiCD = 0;
    int tanCD = 0;
    int syaCD = 0;
    int jyuKu = 0;                                // fJyuKu of the second record
    std::array<std::string, kListColumns> cells;  // columns 2-7 and 10-12 (UTF-8)
};

// One row of the list. cells[1] is the name and cells[13] the folder as shown; `path` is the file
// as the file system names it, which is what is opened and deleted.
struct ListRow {
    std::array<std::string, kListColumns> cells;
    std::filesystem::path path;
    bool marked = false;
};

// The header readers over the bytes of a file's start (at most two records are looked at). Null
// for an empty file or one whose first byte is not the cover record's type. A file cut inside its
// first or second record is a damaged estimate file: it gives what its whole records hold (nothing
// but the name, or the cover's values without the order state and the dates), so that it is
// listed, can be opened, and a list print of its folder names it.
std::optional<HeaderValues> ReadHeaderMi6(std::string_view bytes);  // 788-byte records
std::optional<HeaderValues> ReadHeaderMi5(std::string_view bytes);  // 586-byte records (.mi5, .mi4)
std::optional<HeaderValues> ReadHeaderMi3(std::string_view bytes);  // 346-byte records (.mi3, .zlv, .zlt)

// The record size for a lower-case extension with its dot; 0 for a kind without a reader.
std::size_t HeaderRecordSize(std::string_view extension);

// "00/00/00" applied to a date number; a year of three or more digits is written in full.
std::string EraDateText(std::int32_t number);

bool PassesFilter(const ListFilter& filter, const HeaderValues& values);

// Columns 8 (order state) and 9 (document kind).
void FillKindCells(std::array<std::string, kListColumns>& cells, int jyuKu, int misKu);

// The sort choice's entries and the columns they sort.
inline constexpr std::array<std::string_view, 10> kSortChoices = {
    "ﾌｧｲﾙ名順", "見積No.順", "工事名順",   "提出先（上）順", "提出先（下）順",
    "提出日順", "担当者順",  "受注区分順", "見積区分順",     "ﾌｫﾙﾀﾞ名順"};
int SortChoiceColumn(int entry);     // 0 for an entry outside the list
int SortChoiceOfColumn(int column);  // -1 for a column no entry sorts

// Texts compared in CP932 order with ASCII letters folded.
int CompareListText(std::string_view a, std::string_view b);

struct SortState {
    int ListSortColumn = kNoSort;
    bool ListSortToggle = false;
};
// Stable sort of the rows by a column; the first sort of a column ascends, each further sort of
// the same column reverses.
void SortByColumn(std::vector<ListRow>& rows, int column, SortState& state);

// Marks from a press on row `row` (0-based) of the number column, or (row -1) elsewhere.
struct MarkState {
    std::optional<std::size_t> anchor;
};
void PressRow(std::vector<ListRow>& rows, MarkState& state, std::optional<std::size_t> row, bool ctrl,
              bool shift);

// Removes the rows whose construction name (column 3) does not contain `text`.
void KeepNameMatches(std::vector<ListRow>& rows, std::string_view text);

// The scan of a folder. `BackupMode` lists only recovery copies ("~=*.mi6") and ignores the filter.
struct ScanOptions {
    ListFilter filter;
    bool filterOn = false;
    bool subfolders = false;
    bool backupMode = false;
    // Told after each file looked at, with how many so far; false stops the scan there.
    std::function<bool(std::size_t files)> fileDone;
};
// A file of a listed kind (or a folder) that the scan could not read, and why.
struct SkippedFile {
    std::filesystem::path path;
    std::string reason;
    bool operator==(const SkippedFile&) const = default;
};
struct ScanResult {
    std::vector<ListRow> rows;
    // In the order met: files that cannot be opened or read (links whose target is gone, pipes
    // and devices among them), empty ones and ones that do not begin as an estimate file of their
    // kind; folders that cannot be listed.
    std::vector<SkippedFile> skipped;
    // fileDone stopped the scan: the rows are those of the files looked at before.
    bool stopped = false;
    std::size_t files = 0;  // the files looked at
};
ScanResult ScanFolder(const std::filesystem::path& folder, const ScanOptions& options);

// Offers one file (AddFileRow): the row when the file is listed.
std::optional<ListRow> AddFileRow(const std::filesystem::path& file, const ScanOptions& options);

// The view record M8HYO.dat (52 bytes).
inline constexpr std::size_t kViewRecordSize = 52;
inline constexpr int kStoredWidths = 11;  // columns 1 to 11
struct ListView {
    SortState sort;
    std::array<int, kStoredWidths> widths{};  // 0: keep the creation width
    ListFilter filter;
    bool subfolders = false;
    bool FilterOn = false;
};
// Null for a record shorter than 52 bytes; a sort column outside 1-13 and 99 is read as 99.
std::optional<ListView> ParseViewRecord(std::string_view bytes);
std::string ViewRecordBytes(const ListView& view);
std::optional<ListView> ReadViewRecord(const std::filesystem::path& file);
// Written to a temporary file and renamed into place.
void WriteViewRecord(const std::filesystem::path& file, const ListView& view);

// The folder history pathlog.dat (CP932, one folder a line, newest first).
inline constexpr std::size_t kPathLogLines = 11;
std::vector<std::string> ReadPathLog(const std::filesystem::path& file);
// The history after opening from `folder`: unchanged (nullopt) when the text is empty, already in
// the list or has no CP932 form; else the folder followed by the first ten entries.
std::optional<std::vector<std::string>> PathLogAfterOpen(const std::vector<std::string>& history,
                                                         const std::string& folder);
void WritePathLog(const std::filesystem::path& file, const std::vector<std::string>& lines);

// The status line. The look-ups give a master's name for a code, or nullopt when not found.
struct StatusLookups {
    std::function<std::optional<std::string>(int)> customer;
    std::function<std::optional<std::string>(int)> person;
    std::function<std::optional<std::string>(int)> company;
};
std::string FilterStatusText(bool filterOn, const ListFilter& filter, const std::string& nameSearch,
                             const StatusLookups& lookups);

// The filter dialog's OK check over the texts of its date edits.
enum class SiboFocus { None, StartYear, StartMonth, StartDay, EndYear, EndMonth, EndDay };
struct SiboDates {
    std::string startYear, startMonth, startDay, endYear, endMonth, endDay;
};
struct SiboCheck {
    std::string message;  // empty when the dates are accepted
    SiboFocus focus = SiboFocus::None;
    std::int32_t from = 0;
    std::int32_t to = 0;
};
SiboCheck CheckSiboDates(const SiboDates& dates);
// Leaving a month (max 12) or day (max 31) edit: the message for a value out of range, else empty.
std::string CheckSiboPart(const std::string& text, int max);
// 前月 and 当月: the first and last day of the month of `today` (a date number), or of the month
// before it.
std::pair<std::int32_t, std::int32_t> MonthRange(std::int32_t today, bool previous);

// The extension text of the two file-kind choices.
std::string ExtensionsOf(bool mi6, bool older);

}  // namespace shell

namespace shell {

// The rows of a master as the filter dialog and the status line show them.
struct MasterEntry {
    int code = 0;
    std::string name;   // fTei1, fTMei, fMei1
    std::string name2;  // fTei2, (none), fMei2
};
struct MasterLists {
    std::vector<MasterEntry> customers;  // M8TIS.DB
    std::vector<MasterEntry> persons;    // M6TNT.DB
    std::vector<MasterEntry> companies;  // M8SYA.db
};
const MasterEntry* FindMasterEntry(const std::vector<MasterEntry>& entries, int code);
// The status line's look-ups over the lists; a customer is named by fTei2 when fTei1 is empty.
StatusLookups LookupsOf(const MasterLists& lists);

}  // namespace shell
