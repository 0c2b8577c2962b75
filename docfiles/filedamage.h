#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docfiles/mi6record.h"

// What the estimate file readers of every format tell of a file that is not whole, and the one
// set of options they are all called with. None of the formats counts its records, but the
// records refer to each other: the header records must be there, every item that a line lies in,
// a link line names or an item names as its parent has its record, a record kind is one the
// format has, and no record comes twice.
namespace docfiles {

// A file that is not laid out as the writer lays it out. Every estimate file reader refuses a
// file with it (a damaged one with DamagedFileError below).
class Mi6FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The refusal of a file whose record `number` (from 1) holds a value no field can take.
Mi6FormatError RecordFormatError(std::size_t number, std::string_view what);

// The warning of a file that is not laid out as an estimate file of its format at all (empty, a
// text, random bytes): the format is told before anything about length or records.
inline constexpr std::string_view kNotOurFileMessage = "見積ｿﾞﾙﾃのﾌｧｲﾙではありません";

// Findings, in the user's words.
inline constexpr std::string_view kCutShortMessage =
    "ファイルが途中で切れています（最後のレコードが欠けています）";
inline constexpr std::string_view kNoHeaderMessage = "見積書のヘッダがありません";
inline constexpr std::string_view kNoTermsMessage =
    "見積書のヘッダの2番目のレコード（表題と税の設定）がありません";
inline constexpr std::string_view kNoTotalsMessage = "見積書の合計とバージョンのレコードがありません";
inline constexpr std::string_view kNoItemsMessage = "工事項目のレコードがありません";
// What every damage message begins with, before the file's name.
inline constexpr std::string_view kDamagedFilePrefix = "見積ファイルが壊れています: ";

// "ファイルの <number> 番目のレコードは見積ファイルのレコードではありません（種類 <type>）"
std::string UnknownRecordFinding(std::size_t number, int type);
// "ファイルの <number> 番目のレコードは空です（すべてのバイトが 0）"
std::string EmptyRecordFinding(std::size_t number);
// "ファイルの <number> 番目のレコードが正しい位置にありません（<what>）": a record the writers
// never write where it stands (a line after the items, a picture not after its line).
std::string MisplacedRecordFinding(std::size_t number, std::string_view what);
// "ファイルの <number>
// 番目のレコードは見積ファイルのレコードではありません（埋め込みファイルの種類が不明です）": a chunk record
// of neither a picture nor a report layout.
std::string UnknownChunkFinding(std::size_t number);
// "見積書のバージョン（<version>）はこのプログラムでは読めません": a version word that the callers
// of a reader would take for what the reader says of a file (0 to 2).
std::string UnreadVersionFinding(int version);
// "ファイルの <number> 番目のレコードが重複しています（<what>）"
std::string RepeatedRecordFinding(std::size_t number, std::string_view what);

// A memo record whose bytes after its text are not zero (the writers zero-fill every record):
// "ファイルの <number> 番目のレコードはメモのレコードではありません（…）".
std::string MemoTailFinding(std::size_t number);
// A memo whose pieces join into bytes of no CP932 text (a double-byte character cut off, or a cut
// piece followed by one that does not continue it); `number` is the record where they begin:
// "ファイルの <number> 番目のレコードのメモが文字として読めません（…）".
std::string SplitMemoFinding(std::size_t number);

// What a repeated line or item is called in RepeatedRecordFinding: "工事項目 <item> の <line> 行目",
// "工事項目 <item>".
std::string LineWhat(int kouNo, int gyoNo);
std::string ItemWhat(int kouNo);

// The one damage report of every format: the file and what it shows of having lost or garbled
// records, one text per finding.
struct FileDamage {
    std::string file;
    std::vector<std::string> findings;
    bool damaged() const { return !findings.empty(); }
    // The findings, one per line ("\r\n" between them).
    std::string text() const;
    // The findings on one line ("／" between them), for a log or a list of files.
    std::string line() const;
    // kDamagedFilePrefix + file, then the findings on the lines below.
    std::string message() const;
};

// The refusal of a damaged file; what() is FileDamage::message().
class DamagedFileError : public Mi6FormatError {
public:
    explicit DamagedFileError(FileDamage damage);
    const FileDamage& damage() const { return damage_; }

private:
    FileDamage damage_;
};

// What header record A of a current file carries of the estimate window: whether its item tree
// `Tree1` is hidden and its display pattern `TFrmMis.GridPatternNo`.
struct Mi6WindowState {
    bool treeHidden = false;
    std::int16_t displayPattern = 1;
};

// Called with kNotOurFileMessage for a file that is no estimate file of its format; the shell
// beeps and shows it with the single button Yes.
using FileWarning = std::function<void(std::string_view text)>;

// Which rows a read puts into the work tables.
enum class ReadRows : std::uint8_t {
    All,
    // The header row and the memo only, for a caller that shows nothing of the lines, items, grid
    // layouts, link addresses or pictures (a list of estimates). Every record is still read and
    // judged as a read of everything judges it: the same warning, findings, refusals and result.
    // The DOS format's reader keeps every row all the same: its item totals come from its lines.
    HeaderAndMemo,
};

class ReadTables;

// How an estimate file is read, the same for every format.
struct ReadOptions {
    FileWarning warn{};
    ReadRows rows = ReadRows::All;
    // Given: the table objects the read uses are kept there for the caller's next read.
    ReadTables* kept = nullptr;
    // Set by a caller that holds a transaction around the read and rolls it back whatever the
    // read does (a list that reads its files only to print them): a read of the current format
    // then makes no transaction of its own, and a failed one leaves its rows to that rollback.
    bool callerRollsBack = false;
    // Receives header record A's window state (current format only).
    Mi6WindowState* window = nullptr;
    // Receives the columns that a file of version 4 or older gives the window's detail grid
    // (empty when it gives none).
    std::vector<GridColumn>* gridColumns = nullptr;
    // Not given: a damaged file is refused with DamagedFileError and leaves no row. Given: the
    // findings go here and the rows that were read stay, so that the caller can ask whether to
    // open what is there. A file without its cover record is refused either way: it holds no
    // estimate to open.
    FileDamage* damage = nullptr;
    // Told, once the read has succeeded, what the reader had to change (a DOS date without a
    // western year).
    std::function<void(std::string)> note{};
    // The DOS reader derives its item totals with these; empty: the calculation settings
    // AmountRounding and CostQtyMode.
    std::optional<int> amountRounding{};
    std::optional<int> costQtyMode{};
};

// The rule for "an item is missing", shared by every reader. It collects the item records and
// lines a read meets and names the items that something refers to but whose records never came:
// an item that lines lie in, that a link line names, or that an item names as its parent (a parent
// outside 0-999, and the formats' own "not linked" number, names none).
class ItemTreeCheck {
public:
    struct Rules {
        // The writers of the format always write the root item's record (the current format): a
        // file without it is not whole, even one of a header alone. Otherwise the opening adds
        // item 0 and a file without it is whole.
        bool rootWritten = false;
        // The format's lines come before its items (every typed format; not the DOS one), so a
        // file cut before its items is told from the items linked after the last line read.
        bool linesBeforeItems = true;
        // A parent number meaning "not linked" besides 1000 (999 in the formats before 6).
        std::optional<int> oldUnlinkedParent{};
    };
    explicit ItemTreeCheck(Rules rules) : rules_(rules) {}
    // Whether the item is new to this read: false for an item record repeated.
    bool item(int kouNo, int parent);
    void line(int kouNo, int code);
    // Appends what is missing to `findings`.
    void addFindings(std::vector<std::string>& findings) const;

private:
    Rules rules_;
    std::set<int> items_, linesOf_, linked_, parents_;
    int lastLineItem_ = -1;
};

// Collects one read's findings as the records come: the record kinds, repeats and the header
// records. A reader calls it for each record and asks for the report at the end.
class DamageSurvey {
public:
    DamageSurvey(std::string file, ItemTreeCheck::Rules rules) : tree_(rules) {
        damage_.file = std::move(file);
    }

    ItemTreeCheck& tree() { return tree_; }
    // A finding already listed is not listed again.
    void add(std::string finding);
    // Header records: false (and a finding) when the record came before.
    bool cover(std::size_t number);
    bool terms(std::size_t number);
    bool totals(std::size_t number);
    bool hasCover() const { return cover_; }
    bool hasTotals() const { return totals_; }
    void unknownKind(std::size_t number, int type) { add(UnknownRecordFinding(number, type)); }
    // A memo record: false (and a finding) for a record whose bytes after its text are not zero,
    // or a piece after the memo's last, shorter one. `piece` is the record's text (decodeMemoPiece).
    bool memoPiece(std::size_t number, std::span<const char> record, std::string_view piece);

    // The report: bytes after the last whole record first, then the header records missing, the
    // items missing, and the findings added as the records came.
    FileDamage finish(std::size_t trailingBytes, bool needsTerms = true);

private:
    FileDamage damage_;
    ItemTreeCheck tree_;
    bool cover_ = false, terms_ = false, totals_ = false;
    bool memoEnded_ = false;
    std::string memo_;  // the pieces taken, joined
    // Where each piece taken begins in memo_, and its record number.
    std::vector<std::pair<std::size_t, std::size_t>> memoPieces_;
};

// A typed file held against its format's record table: the findings of DamageSurvey, and where
// the writers of every typed format (.mi6, .mi5, .mi4, the 346-byte files) put each kind of record
// and what only the last record of a run may lack: header records A, B and C; the lines in key
// order, each followed by its picture's "jpg" run, with the URL records among them (each after
// the second line it names, the last one perhaps naming one line); the item records in ascending
// item number, full but the last; the grid records, 17 columns a record but the last, the
// patterns in ascending order and each field once in its pattern; the memo pieces; the "rep"
// runs. A record out of that order, a run going on after its short last record, a picture run
// that does not follow its line or ends early, a chunk of no known tag, a header record, line,
// item, grid column, memo piece or link address that comes twice is no file the writers wrote.
// A reader calls it for each record, before it reads the record's rows.
class RecordTableCheck {
public:
    RecordTableCheck(std::string file, ItemTreeCheck::Rules rules, std::size_t itemsPerRecord)
        : survey_(std::move(file), rules), itemsPerRecord_(itemsPerRecord) {}

    DamageSurvey& survey() { return survey_; }
    // Every record first: a picture run stands right after its line and nowhere else.
    void next() { afterLine_ = std::exchange(lineRead_, false); }

    // Header records: false (and a finding) when the record is not to be read.
    bool cover(std::size_t number);
    bool terms(std::size_t number);
    bool totals(std::size_t number);
    // The version word of the totals record read: 0 to 2 the callers would take for a refusal.
    void version(int word);
    bool unreadVersion() const { return unreadVersion_.has_value(); }
    // A line record; `read` whether the loader took it (false: its item and line number came
    // before).
    void line(std::size_t number, int kouNo, int gyoNo, int code, bool read);
    // An item record's slots (fKouNo, fOKouNo) in order: whether each is new to this read.
    std::vector<bool> items(std::size_t number, const std::vector<std::pair<int, int>>& slots);
    void grid(std::size_t number, const std::vector<GridColumn>& columns);
    // A memo record: false (and a finding) when it is not to be read.
    bool memo(std::size_t number, std::span<const char> record, std::string_view piece);
    void url(std::size_t number, const std::vector<UrlEntry>& entries);
    enum class ChunkUse : std::uint8_t {
        Picture,      // the run of the line before: read it into that line
        LostPicture,  // a run after no line: read past it, into no line
        Report,
        None,  // of no known tag
    };
    // A chunk record, by its tag and (for "rep") its bytes.
    ChunkUse chunk(std::size_t number, const Mi6Record& record);
    // The "jpg" run just read: whether it held the size its first chunk gives.
    void picture(bool whole);
    // The report: the findings of DamageSurvey::finish, after an embedded report cut short.
    FileDamage finish(std::size_t trailingBytes);

private:
    enum Stage : std::uint8_t { Cover, Terms, Totals, Lines, Items, Grid, Memo, Reports };
    // A record read at `stage`; a step back is told once, at the record that takes it.
    void place(std::size_t number, Stage stage, std::string_view what);
    void report(const Mi6Record& record);

    DamageSurvey survey_;
    std::size_t itemsPerRecord_;
    bool afterLine_ = false, lineRead_ = false;
    Stage stage_ = Cover;
    std::optional<int> unreadVersion_;
    std::optional<std::pair<int, int>> lastLine_;
    std::pair<int, int> lastLineSeen_{-1, 0};  // of the last line record, read or not
    std::vector<std::pair<int, int>> lines_;   // sorted; the lines mostly come in this order
    std::set<std::pair<int, int>> linked_;
    std::optional<int> lastItem_;
    bool itemRunEnded_ = false;
    bool gridRunEnded_ = false;
    int gridPattern_ = std::numeric_limits<int>::min();
    std::set<std::pair<int, std::string>> gridFields_;
    bool urlRunEnded_ = false;
    std::int64_t reportLeft_ = 0;
    std::string reportName_;  // CP932, as the chunk holds it
};

// A read's end: a damaged file is refused (DamagedFileError) unless the caller asked for the
// findings and the file has its cover record; else the findings go to the caller.
void settleDamage(FileDamage found, const ReadOptions& options, bool hasCover);

}  // namespace docfiles
