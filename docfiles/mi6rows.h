#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docfiles/fieldvalue.h"
#include "docfiles/mi6record.h"
#include "docfiles/recordfile.h"
#include "docfiles/zeio6.h"
#include "platform/db/table.h"

// Moving values between table rows and record fields, and appending records to the work tables
// under one estimate key. Shared by the .mi6 reader and the undo snapshots.
namespace docfiles {

FieldValue readField(const db::Field& field);
// The values of the layout's fields that the table has (names resolve without regard to case).
FieldValues readFields(db::Table& table, std::span<const RecordField> layout);
// The same by position: the table's columns of the layout's fields (-1 where it has none),
// resolved once per table object, and then each row's values in layout order (null for -1).
std::vector<int> layoutColumns(db::Table& table, std::span<const RecordField> layout);
void readFieldsAt(db::Table& table, std::span<const int> columns, std::vector<FieldValue>& values);
void storeField(const db::Field& field, const FieldValue& value);
// Throws RecordValueError for a real beyond the money range in a money field.
void storeFields(db::Table& table, const FieldValues& values);
// Every still-null small integer, integer, float and money field of the current row := 0.
void ZeroNullNumbers(db::Table& table);

// Appends the rows that records describe to the work tables, every row under one key. Table
// objects of its own are opened on first use and closed with the loader (an unposted row is
// cancelled). Records of every size go through it; the older formats' readers decode their own
// layouts and hand over the rows.
class Mi6RowLoader {
public:
    // `zeroNullNumbers`: lines and items read from formats that lack fields get 0 in every numeric
    // field the record left null. `rows` HeaderAndMemo: the lines, items, grid layouts, link
    // addresses and pictures are decoded and checked as they would be stored, then left out.
    // `kept`: the table objects and plans of earlier reads into the same work tables, used and
    // left open for the next (see ReadTables); null: the loader's own, closed with it.
    Mi6RowLoader(const WorkTables& tables, std::string key, bool zeroNullNumbers = false,
                 ReadRows rows = ReadRows::All, ReadTables* kept = nullptr);
    ~Mi6RowLoader();
    Mi6RowLoader(const Mi6RowLoader&) = delete;
    Mi6RowLoader& operator=(const Mi6RowLoader&) = delete;

    const std::string& key() const { return key_; }

    // Header record A: appends the header row of the key and leaves it in insert state (from a
    // record of the current format: kept apart until it is inserted). A second header record A in
    // one file throws Mi6FormatError.
    void appendHeader(const FieldValues& fields);
    // Header records B and C: set on the row that header record A appended (edited again when it
    // was posted already). Returns false when this read appended no header row.
    bool setHeader(const FieldValues& fields, bool post);
    // The same straight from a record's bytes: as appendHeader(decodeFields(record, fields)) and
    // setHeader(decodeFields(record, fields) with `values` put in, post), without building the
    // values by name.
    void appendHeaderRecord(std::span<const char> record, std::span<const RecordField> fields);
    bool setHeaderRecord(std::span<const char> record, std::span<const RecordField> fields,
                         const FieldValues& values, bool post);
    // Posts a header row still in insert state (a file without header record C), inserts the lines
    // read and stores the memo pieces read. A read that ends without it adds no line.
    void finish();

    // The line appenders return false, keeping nothing of the line, for a line whose item and line
    // number this read has met before (a record repeated); the first one stays.
    bool ReadLineRecord(const Mi6Record& record);
    void ReadItemRecord(const Mi6Record& record);
    bool appendLine(const FieldValues& row);
    // The row decodeLineFields(record, fields) yields, appended as appendLine does, without the
    // map: the layout's field names resolve to the line table's columns once per layout.
    bool appendLineRecord(std::span<const char> record, std::span<const RecordField> fields);
    void appendItems(const std::vector<FieldValues>& rows);
    // True for a read that keeps no item into an item table that stores every value the current
    // format's items can hold: an item record then needs only checkedItemNumbers, not appendItems.
    bool itemsPassUnstored();
    // A "jpg" run beginning with `first`: the picture of the line appended last. The run ends when
    // the picture's size is reached, at the end of the source, or at a record that is not a "jpg"
    // chunk (left for the caller); a negative size counts as 0. The bytes read go into `fImage`.
    // Returns false when the run ended before the picture's size was reached.
    bool ReadPictureChunks(const Mi6Record& first, RecordSource& in);
    // No line takes a picture run read after this (one that does not follow its line).
    void endLine() { lastLine_.reset(); }
    // Sets `fURL` of the lines the record names; other field names and missing lines are passed over.
    void ReadUrlRecord(const Mi6Record& record);
    void ReadGridRecord(const Mi6Record& record);
    // How a grid record trims the rows it does not overwrite: the current format removes every
    // later row of the pattern; version 5 removes only the one row at the next number, and at the
    // record's end moves past it when there was one.
    enum class GridTrim { Rest, OneRow };
    // Stores the columns as the key's layout rows (the record's own pattern numbers).
    void storeGridColumns(const std::vector<GridColumn>& columns, GridTrim trim = GridTrim::Rest);
    // The piece is kept; finish() stores the whole memo once, so a memo of many pieces reads in
    // time linear in its size.
    void ReadMemoRecord(std::span<const char> record);

    db::Table& headerTable();
    db::Table& lineTable();
    db::Table& itemTable();
    db::Table& memoTable();
    db::Table& gridTable();

private:
    db::Table& open(std::unique_ptr<db::Table>& table, std::string_view name);
    // Appends the header row (refused when this read appended one already); `store` fills it.
    template <class Store>
    void appendHeaderWith(Store store);
    // The header row appended, put back in edit when posted already; `store` fills it.
    template <class Store>
    bool setHeaderWith(bool post, Store store);
    void refuseSecondHeader() const;  // throws when this read appended a header row already
    void insertPendingHeader();
    void deleteGridRows(int pattern, int from);
    bool deleteGridRow(int pattern, int number);  // whether there was one

    friend class ReadTables;
    struct Tables;

    const WorkTables& tables_;
    std::string key_;
    std::unique_ptr<Tables> own_;
    Tables* t_ = nullptr;  // own_, or the ones a ReadTables keeps
    bool zeroNullNumbers_ = false;
    bool keepsAll_ = true;
    bool headerAppended_ = false;
    // The header row of the current format's records, by field position as the header table
    // stores it, until it is inserted (at header record C or at finish()).
    std::optional<std::vector<db::Value>> pendingHeader_;
    struct LineKey {
        std::int64_t kouNo;
        std::int64_t gyoNo;
    };
    std::optional<LineKey> lastLine_;
    // The lines read, inserted by finish(): a line's picture follows it in the file and its link
    // address may come several lines later, so each row goes in once, complete.
    struct PendingLine {
        std::vector<db::Value> values;  // by field position, as the line table stores them
        std::optional<std::string> picture;
        std::optional<std::string> url;
    };
    std::vector<PendingLine> pendingLines_;
    std::map<std::pair<std::int64_t, std::int64_t>, std::size_t> pendingByKey_;  // the first line of a key
    // A read that keeps no line: the keys of the lines read, in order.
    std::vector<std::pair<std::int64_t, std::int64_t>> keysRead_;
    PendingLine* pendingLine(std::int64_t kouNo, std::int64_t gyoNo);
    // Keeps the line table's insert buffer as a pending line and cancels the insert; false when
    // a line of its key is kept already.
    bool keepPendingLine(db::Table& t);
    // The same for a row built by field position (the line table's stored values).
    bool keepPendingRow(std::vector<db::Value>&& row);
    // A line layout's fields as they go into the line table, in the order of their names (the
    // order in which appendLine stores a row, so that the first value refused is the same).
    struct LineSlot {
        std::string_view name;
        int field = -1;   // position in the layout, or -1
        int column = -1;  // column of the line table, or -1 (no such field: storing it throws)
        bool money = false;
        bool real = false;        // a Float or Money column: a finite real is stored as it is
        bool codeNumber = false;  // fSHin
        bool taxZeroed = false;
        bool text = false;  // a Text or Memo column: it takes any text
        // A line key's number that its column stores as it is read (an integer of a width the
        // column holds whole).
        bool wholeKey = false;
    };
    struct LinePlan {
        const RecordField* layout = nullptr;
        std::size_t size = 0;
        std::vector<LineSlot> named;  // by name
        // The slots whose value the line table could refuse (or that hold the line's key), for a
        // read that keeps no line.
        std::vector<std::size_t> refusable;
        RealFields reals;  // the layout's fields that checkReals looks at
    };
    // The line table's columns a row built by position needs, found once per read.
    struct LineColumns {
        int count = 0;
        int key = -1, kouNo = -1, gyoNo = -1;
        std::vector<std::pair<int, db::Value>> zeros;  // what ZeroNullNumbers gives a blank number
    };
    // The table objects and what is resolved of their columns.
    struct Tables {
        std::unique_ptr<db::Table> header, lines, items, memo, grid;
        bool headerRead = false;  // the last read ended with its header row posted and current
        bool memoRead = false;    // ... and with a memo row it stored current
        // The header table's columns of the current format's header layouts, by layout.
        std::vector<std::pair<const RecordField*, std::vector<int>>> headerColumns;
        std::optional<LineColumns> lineColumns;
        std::optional<bool> itemsTakeAll;  // itemsPassUnstored's finding on the item table
        std::vector<LinePlan> linePlans;
    };
    const std::vector<int>* headerColumnsOf(std::span<const RecordField> fields);
    const LineColumns& lineColumns();
    const LinePlan& linePlan(std::span<const RecordField> fields);
    static std::vector<LineSlot> slotsByName(std::span<const RecordField> fields);
    // True for a slot whose every value the record can hold (reals already found finite) the line
    // table stores without refusal: a read that keeps no line need not decode it.
    static bool slotTakesEveryValue(const LineSlot& slot, std::span<const RecordField> fields,
                                    db::Table& lines);
    void insertPendingLines();
    // What a slot stores of the record: nullopt where it leaves its column as it is, a null value
    // for an empty text.
    static std::optional<FieldValue> slotValue(const LineSlot& slot, std::span<const char> record,
                                               std::span<const RecordField> fields, bool tax);
    // appendLineRecord's refusals and its answer for a read that keeps no line.
    bool checkLineRecord(const LinePlan& plan, std::span<const char> record,
                         std::span<const RecordField> fields, bool tax);
    // Takes a line's key (the stored numbers); false when a line of that key is kept already.
    bool keepLineKey(const db::Value& kouNo, const db::Value& gyoNo);
    int gridPattern_ = 1;  // P: the layout pattern being read
    int gridColumn_ = 1;   // N: its next column number
    bool memoRead_ = false;
    std::string memoBytes_;  // CP932 pieces read so far; joined before conversion
};

// What a caller that reads many files one after another into the same work tables (a list of
// estimates, each file under one key) keeps between the reads: the readers' table objects stay
// open and the line layout's columns are resolved once rather than for each file. For one work
// folder (the first read's); a read leaves the tables open, without a row in edit or insert.
class ReadTables {
public:
    ReadTables();
    ~ReadTables();
    ReadTables(const ReadTables&) = delete;
    ReadTables& operator=(const ReadTables&) = delete;

    // The header table standing on the header row of the last read, when that read went to its
    // end with a header row (of a format whose reader keeps its tables here); else null. Valid
    // until the next read or until the row is moved from or removed. ReadEstimateFile forgets it
    // before each read.
    db::Table* headerRow() const;
    // The memo table standing on the memo row the last read stored, when it went to its end
    // with a header row and stored a memo; else null (the key may still have a memo row).
    db::Table* memoRow() const;
    // No read has a header or memo row to show now (said before each read).
    void forgetHeaderRow();
    // The database of `tables`, found once for the reads into one work folder.
    std::shared_ptr<db::Database> database(const WorkTables& tables);

private:
    friend class Mi6RowLoader;
    std::unique_ptr<Mi6RowLoader::Tables> tables_;
    const db::Session* session_ = nullptr;
    std::string database_;
    std::shared_ptr<db::Database> workDatabase_;
    const db::Session* workSession_ = nullptr;
    std::string workName_;
};

// A chunk record of a typed file read as `check` tells: a "jpg" run into the line before it (or,
// after no line, into none), a "rep" run or a chunk of no known tag passed over.
void ReadChunkRecord(RecordTableCheck& check, std::size_t number, const Mi6Record& record, Mi6RowLoader& rows,
                     RecordSource& in);

}  // namespace docfiles
