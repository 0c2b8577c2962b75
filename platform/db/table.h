#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/field.h"
#include "platform/db/tabledef.h"
#include "platform/db/value.h"

namespace db {

class Database;
class Session;
enum class BatchMapping : int;

enum class TableState { Inactive, Browse, Edit, Insert };

struct LocateOptions {
    bool caseInsensitive = false;  // text fields compare without regard to ASCII case
    bool partialKey = false;       // a text value matches every text it begins
};

// A position that a table object can go back to (the row's identity, not its key).
struct Bookmark {
    std::int64_t rowid = 0;
    bool isNull() const { return rowid == 0; }
    bool operator==(const Bookmark&) const = default;
};

// What bound views hear (see Table::subscribe). Nothing is sent while controls are disabled;
// enabling them again sends one DataSetChanged.
enum class Notify {
    StateChanged,    // browse / edit / insert / inactive
    RecordChanged,   // another row became current, or the current row was re-read
    FieldChanged,    // a field of the current row was set (the field is passed)
    DataSetChanged,  // rows came or went, a range or index changed, or controls were enabled again
};

// A table object: one table of one folder's database, reached through a session and an alias (or
// a folder path), with its own current index, range, filter, position and edit buffer.
//
// Position semantics, as in the original engine:
// - first(): bof() true; last(): eof() true; next() past the last row leaves the last row current
//   with eof() true, prior() before the first row likewise with bof() true; an empty range has
//   both true.
// - Moving (first/next/prior/last/locate/findKey/...) while in edit or insert state posts the
//   buffer when it was modified and cancels it otherwise.
// - Rows of the range are kept in index order (ties in a non-unique index by row identity). A move
//   always goes from the current row's key: next() is the first row of the range after it. Rows
//   posted, changed or deleted through other table objects of this program are seen on the next
//   move or field read; commits of another program on the next move that comes at least
//   Database::kRemoteCheckIntervalMs after them, and always after refresh(), first() and the like
//   once that interval has passed. A current row deleted by someone else keeps its place: next()
//   goes to the row that followed it.
// - After post() the posted row is current, at its new key position. When a key field was changed
//   while walking a range, next() goes to the row that follows the posted row's new key, and eof()
//   when that key lies beyond the range's end.
// - del() makes the next row current; deleting the last row makes the new last row current with
//   eof() true.
class Table {
public:
    explicit Table(Session& session, std::string databaseName = {}, std::string tableName = {},
                   std::string indexName = {});
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // --- set-up ---
    Session& session() const;
    const std::string& databaseName() const;
    void setDatabaseName(std::string aliasOrFolder);  // only while closed
    const std::string& tableName() const;
    void setTableName(std::string name);  // only while closed
    const std::string& indexName() const;
    // "" is the primary index. While open the range is cancelled and the first row becomes current.
    void setIndexName(std::string name);

    // Opens the table (the alias is resolved now) and goes to the first row; opening an open table
    // does nothing. Throws db::Error when the table does not exist.
    void open();
    void close();  // a pending edit or insert is cancelled
    bool active() const;
    bool exists();                       // whether the named table exists in the resolved folder's database
    Database& database() const;          // only while open
    const TableDef& definition() const;  // only while open

    // --- navigation ---
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    bool isEmpty();
    int recordCount();  // rows of the range that pass the filter

    // fields: "fMisNo;fKouNo". Goes to the first matching row of the range in index order.
    bool locate(std::string_view fields, const std::vector<Value>& values, LocateOptions options = {});
    bool locate(std::string_view field, const Value& value, LocateOptions options = {});
    // Values for the leading fields of the current index (one to all).
    bool findKey(const std::vector<Value>& values);
    // The first row at or after the key; when there is none, the last row with eof() true.
    void findNearest(const std::vector<Value>& values);

    Bookmark bookmark() const;  // null when there is no current row
    bool bookmarkValid(const Bookmark& mark);
    void gotoBookmark(const Bookmark& mark);  // throws db::Error when the row is gone
    // Goes to the row `other` (open on the same table) stands on.
    void gotoCurrent(Table& other);
    // Re-reads the current row and drops every buffered row.
    void refresh();
    // The rows a window shows of this table at once (a guide's page): a seek, first() or last()
    // then fetches that many and one more (whether more follow) instead of the engine's own
    // number; a walk beyond them fetches more as usual. 0 restores the default.
    void setPageRows(int rows);

    // --- ranges and filter ---
    // Rows whose key prefix lies between low and high (both included), on the first low.size()
    // fields of the current index; low and high have the same size. Goes to the first row.
    void setRange(const std::vector<Value>& low, const std::vector<Value>& high);
    void cancelRange();
    bool hasRange() const;
    // The bounds of the current range as the table keeps them (empty without a range), so that a
    // caller can put a range back after borrowing the table object.
    const std::vector<Value>& rangeLow() const;
    const std::vector<Value>& rangeHigh() const;
    // The predicate reads the candidate row through this table object's fields.
    void setFilter(std::function<bool(Table&)> predicate);
    void setFiltered(bool on);  // goes to the first row
    bool filtered() const;
    const std::function<bool(Table&)>& filter() const;

    // --- editing ---
    TableState state() const;
    // In edit or insert state: a row is being changed and not yet posted.
    bool editing() const { return state() == TableState::Edit || state() == TableState::Insert; }
    void edit();    // on an empty range this is insert(); the row is re-read when it changed
    void insert();  // a blank row; posted at its key position
    void append();  // the same as insert() for an indexed table
    // Throws db::KeyViolation (a unique key exists) or db::Error (the row was deleted meanwhile)
    // and stays in its state.
    void post();
    void cancel();
    void del();  // in insert state the same as cancel()
    // Deletes every row of the range (of the table without one) that passes the filter, and
    // returns how many. Without a filter, delete events and with an exact range this is one
    // statement; otherwise the rows go one by one through del(). Afterwards the range is empty.
    // Other table objects standing on a deleted row keep its key for their next move, as after
    // del(). A pending edit or insert is cancelled.
    int deleteRange();
    bool modified() const;
    // The edit or insert buffer field by field, as the fields store the values (blank where
    // nothing was set). Only in edit or insert state.
    std::vector<Value> bufferValues() const;
    // In insert state: the insert buffer as bufferValues() gives it, moved out rather than copied,
    // and the insert cancelled. For callers that keep a row to insert later.
    std::vector<Value> takeInsertValues();
    // In insert state: sets every field of the buffer from values this table's buffer held before
    // (bufferValues()), without converting them again and without field events; blanks are left
    // unset. Values of another table or of callers belong in the fields' setters.
    void setBufferValues(const std::vector<Value>& stored);
    void setBufferValues(std::vector<Value>&& stored);
    // In browse state: inserts a whole row of values as the fields store them (bufferValues(),
    // takeInsertValues(), storedValue()), as append(), setBufferValues() and post() would but
    // without the insert and post events, for rows read in bulk. The table stands on the new row.
    void insertStoredRow(std::vector<Value>&& stored);
    // `v` as field `column` would store it (its setters' conversion, without a buffer or events);
    // throws db::Error as the setters do. With storedInteger, for rows built apart from the buffer
    // and handed to setBufferValues later.
    Value storedValue(int column, const Value& v) const;
    Value storedValue(int column, Value&& v) const;
    // A stored value of field `column` as Field::asLargeInt reads it.
    std::int64_t storedInteger(int column, const Value& stored) const;

    // --- fields ---
    int fieldCount() const;
    Field field(std::string_view name);      // throws db::Error for an unknown field
    Field field(int index);                  // from 0
    Field findField(std::string_view name);  // a null handle when there is no such field
    Field operator[](std::string_view name) { return field(name); }
    FieldEvents& fieldEvents(std::string_view name);

    // --- events (std::function members; detach with DetachEvent) ---
    std::function<void(Table&)> beforeInsert;
    std::function<void(Table&)> afterInsert;
    std::function<void(Table&)> beforeEdit;
    std::function<void(Table&)> beforePost;  // throwing keeps the edit or insert state
    std::function<void(Table&)> afterPost;
    std::function<void(Table&)> afterCancel;
    std::function<void(Table&)> beforeDelete;  // throwing keeps the row
    std::function<void(Table&)> afterDelete;
    std::function<void(Table&)> afterScroll;
    std::function<void(Table&)> onStateChange;                // suppressed while controls are disabled
    std::function<void(Table&, Field changed)> onDataChange;  // likewise; a null field for a new row

    // A counter: while above 0 nothing is sent to onStateChange, onDataChange and subscribers.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    // Bound views subscribe; the subscription ends when the returned object is destroyed.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription();

    private:
        friend class Table;
        Subscription(std::weak_ptr<void> listeners, int id) : listeners_(std::move(listeners)), id_(id) {}
        std::weak_ptr<void> listeners_;
        int id_ = 0;
    };
    [[nodiscard]] Subscription subscribe(std::function<void(Notify, Field)> listener);

    struct Impl;

private:
    friend class Field;
    friend class Session;
    friend int batchMove(Table& source, Table& destination, BatchMapping mapping, int recordCount);
    void detachSession();
    [[gnu::noinline]] Field fieldNotRemembered(std::string_view name);  // field()'s slow path
    std::unique_ptr<Impl> d_;
};

// Detaches an event (or any std::function slot) for a scope and re-attaches it on every exit path:
//   db::DetachEvent guard(TblKen.beforePost);
template <class F>
class DetachEvent {
public:
    explicit DetachEvent(F& slot) : slot_(slot), saved_(std::move(slot)) { slot_ = nullptr; }
    ~DetachEvent() { slot_ = std::move(saved_); }
    DetachEvent(const DetachEvent&) = delete;
    DetachEvent& operator=(const DetachEvent&) = delete;

private:
    F& slot_;
    F saved_;
};

// disableControls() for a scope; enableControls() on every exit path.
class ControlsDisabled {
public:
    explicit ControlsDisabled(Table& table) : table_(table) { table_.disableControls(); }
    ~ControlsDisabled() { table_.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    Table& table_;
};

}  // namespace db
