#pragma once

// The server engine of the table layer: one libpq connection per location and the prepared
// statements on it. The layer's SQL is written once, in the embedded engine's dialect; a statement
// for the server is translated when it is prepared (numbered parameters, "WHERE 1", "IS ?").
// This header is the layer's own.

#include <libpq-fe.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/location.h"

namespace db {

class Database;

struct PgSql {
    std::string text;
    std::vector<int> paramIndex;  // the source's parameter number -> position in text, or -1
    int count = 0;                // parameters of text
    int highest = 0;              // the highest parameter number of the source
};
PgSql translateForServer(std::string_view sql);

// The channel on which the connections of schema `schema` announce their commits: "zolt_<schema>"
// while that fits the server's 63 bytes of a name (the channel office servers and their
// workstations have always used); for a longer schema the name's first 49 bytes, "_" and eight hex
// digits of a hash of the whole name. The trigger function of the schema computes the same.
std::string notifyChannel(std::string_view schema);

// A statement that narrows, on the tables of the current schema whose owner this connection's role
// is or may act as, every other role's right to add or change rows to the columns but "rowid": the
// row ids are the server's (an id written ahead of the numbering would be given again). A default
// privilege names no columns, so the table's owner narrows what it granted. Other roles' connections
// find nothing to do.
extern const char* const kRowRightsSql;

// A write with its transaction's mark in the same statement: "WITH ... (INSERT INTO zolt_commits
// ...) " ahead of the write, the mark's token its last parameter. Prepared on a connection the
// first time it is sent there.
struct MarkedWrite {
    std::string sql;  // "" for a statement that cannot take the mark
    std::string name;
    std::uint64_t generation = 0;  // the connection it is prepared on
};
// The marked form of `sql` (an INSERT, UPDATE or DELETE of `count` parameters); "" for another.
std::string markedWriteSql(std::string_view sql, int count);

// A commit mark's token: the 16 bytes of the server's binary form of a uuid, which is how a mark is
// sent (the server then parses no text, and the program formats none).
using MarkToken = std::array<char, 16>;

class PgConnection {
public:
    explicit PgConnection(const Location& location);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Connects anew when the connection was lost; throws ConnectionLost when that fails. Refuses
    // (db::Error) while a call of this connection waits on the server and the program's wait sign
    // runs other code meanwhile.
    void ensure();
    PGconn* get() const { return conn_; }
    const Location& address() const { return address_; }
    const std::string& channel() const { return channel_; }
    // Grows with every new connection: statements prepared on an older one are prepared again.
    std::uint64_t generation() const { return generation_; }
    std::string nextStatementName() { return "zs" + std::to_string(++statements_); }
    bool broken() const { return broken_; }
    // Whether this connection can still be used as it is: the client library may have found it
    // closed (while reading pending input, say) without an error reaching the layer.
    // (While a read sent ahead is being received, the connection is the receiving thread's.)
    bool alive() const { return conn_ && !broken_ && (receiving_ || PQstatus(conn_) == CONNECTION_OK); }
    // Statements sent and rows received on this location's connections (for tests and benchmarks).
    std::uint64_t roundTrips() const { return roundTrips_; }
    std::uint64_t rowsReceived() const { return rowsReceived_; }
    void count(std::uint64_t rows) {
        ++roundTrips_;
        rowsReceived_ += rows;
    }
    // Whether a read sent ahead is under way or its result kept for its owner (for tests).
    bool readingAhead() const { return ahead_ != nullptr; }
    // The rows of a read sent ahead, counted as a round trip when it was sent.
    void countRows(std::uint64_t rows) { rowsReceived_ += rows; }

    // Checks a result: throws ConnectionLost for a lost connection (and marks it for a new one),
    // KeyViolation for a duplicate key (naming `context`), db::Error otherwise. Clears `res` first.
    void check(PGresult* res, std::string_view context);
    // Runs SQL without parameters (several statements allowed); returns the last statement's
    // command tag ("COMMIT", or "ROLLBACK" for a COMMIT of a transaction the server had aborted).
    std::string exec(const std::string& sql);
    // The client library's PQprepare and PQexecPrepared (binary results), each waiting no longer
    // than serverWaitLimit allows; results unchecked. Throws ConnectionLost when the server does
    // not answer in time (the connection is then given up).
    PGresult* prepare(const std::string& name, const std::string& sql, int count);
    PGresult* execPrepared(const std::string& name, int count, const char* const* values, const int* lengths,
                           const int* formats);
    // A read sent ahead of its use (a walk's next rows, asked for while the program reads the rows
    // it has): its result is received on a thread of its own as the server sends it, so that the
    // server finds the rows while the program goes on, and never waits with a statement half sent
    // (its locks held) on a program that has stopped reading. Prepared statement `name`, binary
    // results. `owner` takes the result with takeAhead(); any other call on this connection first
    // waits for it (no longer than an answer is waited for), keeping it for its owner. One at a
    // time: sending one drops a result kept for another owner. False when it could not be sent
    // (nothing is under way then).
    bool sendAhead(const void* owner, const std::string& name, int count, const char* const* values,
                   const int* lengths, const int* formats);
    // The result of `owner`'s read sent ahead, unchecked (the caller's to clear); null when none
    // came (given up with the connection, dropped for another's, or never sent): the statement is
    // then to be run again.
    PGresult* takeAhead(const void* owner);
    // `owner` no longer wants its read sent ahead: its result is dropped when it has come.
    void dropAhead(const void* owner);
    // Releases a prepared statement; skipped while the connection is lost or waiting.
    void discard(const std::string& name);
    // Runs SQL without parameters; the first value of the last statement's first row (empty for
    // none or null).
    std::string value(const std::string& sql);
    // Begins a write transaction and runs prepared statement `name`, in one round trip (the client
    // library's pipeline mode); where the location keeps commit marks, the transaction's mark (a
    // random token) goes with the BEGIN, so that a commit cut off by a lost connection can be
    // settled by committed(). Returns the statement's result, unchecked. Throws as check() does
    // when the BEGIN fails; `begun` is set as soon as the server has begun the transaction, so that
    // a caller that hears of an error rolls it back. A mark refused because the marks' table went
    // or its rights changed costs nothing: the transaction is begun again without it.
    PGresult* execPreparedInNewTransaction(const std::string& name, int count, const char* const* values,
                                           const int* lengths, const int* formats, bool& begun);
    // Begins a write transaction alone, with its mark as above.
    void beginWrite();
    // Runs prepared statement `name` as a transaction of its own, its mark (where the location
    // keeps marks) and its commit in the same round trip: the statements up to the pipeline's
    // sync are one transaction, which the server commits at the sync, or rolls back whole when
    // one of them fails. With `resultFirst` the statement's result leaves the server before the
    // commit begins (a commit held and cut off then still tells what the statement did).
    // Returns the statement's result, unchecked (an error: nothing was committed), or the
    // commit's own error. Throws ConnectionLost when the end of the transaction was not heard,
    // `early` then holding the statement's result when it came (the caller's to clear): the
    // commit is settled by committed(). A mark refused because the marks' table went or its
    // rights changed costs nothing: the write is sent again without it.
    // With `marked` (a write that can take its mark, values, lengths and formats having room for
    // one more parameter, which this sets) the mark goes in the write's own statement, which costs
    // the server less than a statement of its own: should that fail on the mark, the write is sent
    // again with its mark apart, which tells what the location has.
    PGresult* execPreparedCommitted(const std::string& name, int count, const char** values, int* lengths,
                                    int* formats, bool resultFirst, PGresult*& early,
                                    MarkedWrite* marked = nullptr);
    // After committed() found a transaction committed whose insert's result never came: the ids
    // of the rows of `quotedTable` it inserted (found by their transaction, which is its mark's),
    // in the binary form of "RETURNING rowid"; unchecked. Rows changed or deleted since are not
    // found.
    PGresult* rowsInsertedBySettled(const std::string& quotedTable);

    // Commits the open transaction; returns the COMMIT's tag ("ROLLBACK" for a transaction the
    // server had aborted). With `mark`, and where the location keeps commit marks, a transaction
    // not begun with a mark writes one first, in the same round trip.
    std::string commit(bool mark);
    // After commit(true) threw ConnectionLost: whether the transaction was committed, settled on a
    // new connection by its mark. The new connection writes the same token as a fence, which waits
    // for the old transaction while it is still under way: a conflict with the transaction's own
    // mark means committed; a fence in place means the transaction cannot commit any more (its
    // mark would now be a duplicate). nullopt when that cannot be done within `waitMs` (the server
    // not back, the old transaction still under way) or the location keeps no marks.
    std::optional<bool> committed(int waitMs);
    // Whether this location keeps commit marks that this role may write (a location made by an
    // older version keeps none until a role that may create tables opens it). A connection without
    // them asks again before each write transaction: the marks' table may have been made meanwhile.
    bool marksCommits() const { return marks_; }
    // The longest wait for a lock of another connection (the session's lock_timeout) and for the
    // server to take this connection; an answer is waited for a second longer.
    std::chrono::milliseconds waitLimit() const { return limit_; }

    // The notifications of other connections since the last look: whether any arrived, and
    // whether any said that table definitions changed.
    void poll(bool& data, bool& schema);

private:
    using Clock = std::chrono::steady_clock;
    void connect();
    // Waits until the socket can be read (or written) or `until` has come: false then. Shows the
    // wait to the program's watcher once it has lasted a moment.
    bool awaitSocket(bool write, Clock::time_point until, bool connecting);
    // Shows the wait under way to the program's watcher once it has lasted a moment.
    void tellWatcher(bool connecting);
    // The next result of what was sent, as PQgetResult gives it, waiting no longer than `until`:
    // past it the connection is given up (ConnectionLost).
    PGresult* nextResult(Clock::time_point until);
    // Every result of what was sent, as PQexec gives them: the last (an error stops the rest).
    PGresult* collect(Clock::time_point until);
    Clock::time_point answerDeadline() const;
    // PQexecParams (text results) within the wait limit; the result unchecked.
    PGresult* runParams(const std::string& sql, int count, const char* const* values);
    // Asks the server whether the location keeps commit marks this role may write.
    void refreshMarks();
    // BEGIN, with this transaction's mark where the location keeps marks, then `statement` when
    // given (sent by `send`), in one round trip. Returns the statement's result (null without one).
    PGresult* beginWithMark(bool withStatement, const std::function<int()>& send, bool& begun);
    void refuseWhileWaiting() const;
    // Connects anew when needed and asks again whether the location keeps marks, before a write
    // transaction.
    void readyToWrite();
    // Queues, in pipeline mode, the preparing of the mark's statement (`prepare`) and the mark
    // (`mark`, with `token`); false when the client library refused.
    bool queueMark(bool prepare, bool mark, const MarkToken& token);
    // A fresh token: the time, then 10 bytes of the system's random source, taken from it for many
    // tokens at a time (a post makes one).
    MarkToken newMark();
    // `name` as an identifier of SQL text, quoted by the client library.
    std::string identifier(const std::string& name) const;
    [[noreturn]] void lost(const std::string& reason);
    struct Ahead;
    // Waits for the read sent ahead to have come whole, as long as an answer is waited for (past
    // that the connection is given up and the result lost); a result no owner wants is dropped.
    void settleAhead();
    // Whether the read sent ahead has come whole: its thread is then done with the connection.
    bool aheadArrived();

    Location address_;
    std::string channel_;
    PGconn* conn_ = nullptr;
    std::uint64_t generation_ = 0;
    std::uint64_t statements_ = 0;
    bool broken_ = false;
    std::uint64_t roundTrips_ = 0;
    std::uint64_t rowsReceived_ = 0;
    bool marks_ = false;
    bool purges_ = false;              // the location has the function that removes old marks
    std::uint64_t markStatement_ = 0;  // the connection on which the mark's statement is prepared
    std::optional<MarkToken> txMark_;  // the mark the open transaction wrote with its BEGIN
    std::chrono::milliseconds limit_{0};
    // The program's watcher runs while this connection waits (calls into it are refused then);
    // the wait under way started at waitStart_, and the watcher was told when `watched_`.
    bool waiting_ = false;
    bool watched_ = false;
    Clock::time_point waitStart_{};
    // Commits until this connection purges the old marks (at its first commit, then now and then).
    static constexpr int kCommitsBetweenPurges = 1000;
    int commitsToPurge_ = 0;
    std::optional<MarkToken> inDoubt_;  // the mark of the last commit, until it is known done
    std::array<unsigned char, 10 * 48> randomBytes_{};
    std::size_t randomUsed_ = sizeof randomBytes_;  // bytes of randomBytes_ given out
    std::string settled_;           // the mark committed() last found committed, as a uuid's text
    std::unique_ptr<Ahead> ahead_;  // the read sent ahead, and its result
    bool receiving_ = false;        // a thread receives it: conn_ is that thread's
};

// One prepared statement on the server. Rows come in one result (the layer's walks fetch with a
// LIMIT), in binary form.
struct PgStatement {
    PgSql sql;
    std::string name;
    std::uint64_t generation = 0;
    std::vector<std::string> values;
    std::vector<char> isNull;
    std::vector<int> formats;
    PGresult* res = nullptr;
    int row = -1;
    int rows = 0;
    std::int64_t changes = 0;
    mutable std::string scratch;

    ~PgStatement() { clear(); }
    void clear() {
        if (res)
            PQclear(res);
        res = nullptr;
        row = -1;
        rows = 0;
    }
    int slot(int number) const {
        return number > 0 && number < static_cast<int>(sql.paramIndex.size()) ? sql.paramIndex[number] : -1;
    }
};

}  // namespace db
