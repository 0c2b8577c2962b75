#pragma once

// The server engine of the table layer: one libpq connection per location and the prepared
// statements on it. The layer's SQL is written once, in the embedded engine's dialect; a statement
// for the server is translated when it is prepared (numbered parameters, "WHERE 1", "IS ?").
// This header is the layer's own.

#include <libpq-fe.h>

#include <cstdint>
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

class PgConnection {
public:
    explicit PgConnection(const Location& location);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Connects anew when the connection was lost; throws ConnectionLost when that fails.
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
    bool alive() const { return conn_ && !broken_ && PQstatus(conn_) == CONNECTION_OK; }
    // Statements sent and rows received on this location's connections (for tests and benchmarks).
    std::uint64_t roundTrips() const { return roundTrips_; }
    std::uint64_t rowsReceived() const { return rowsReceived_; }
    void count(std::uint64_t rows) {
        ++roundTrips_;
        rowsReceived_ += rows;
    }

    // Checks a result: throws ConnectionLost for a lost connection (and marks it for a new one),
    // KeyViolation for a duplicate key (naming `context`), db::Error otherwise. Clears `res` first.
    void check(PGresult* res, std::string_view context);
    // Runs SQL without parameters (several statements allowed); returns the last statement's
    // command tag ("COMMIT", or "ROLLBACK" for a COMMIT of a transaction the server had aborted).
    std::string exec(const std::string& sql);
    // Runs SQL without parameters; the first value of the last statement's first row (empty for
    // none or null).
    std::string value(const std::string& sql);
    // Begins a transaction and runs prepared statement `name`, in one round trip (the client
    // library's pipeline mode). Returns the statement's result, unchecked. Throws as check() does
    // when the BEGIN fails; `begun` is set as soon as the server has begun the transaction, so that
    // a caller that hears of an error rolls it back.
    PGresult* execPreparedInNewTransaction(const std::string& name, int count, const char* const* values,
                                           const int* lengths, const int* formats, bool& begun);

    // Commits the open transaction; returns the COMMIT's tag ("ROLLBACK" for a transaction the
    // server had aborted). With `mark`, and where the location keeps commit marks, the transaction
    // first writes a mark of its own (a random token) in the same round trip, so that a commit cut
    // off by a lost connection can be settled by committed().
    std::string commit(bool mark);
    // After commit(true) threw ConnectionLost: whether the transaction was committed, settled on a
    // new connection by its mark. The new connection writes the same token as a fence, which waits
    // for the old transaction while it is still under way: a conflict with the transaction's own
    // mark means committed; a fence in place means the transaction cannot commit any more (its
    // mark would now be a duplicate). nullopt when that cannot be done within `waitMs` (the server
    // not back, the old transaction still under way) or the location keeps no marks.
    std::optional<bool> committed(int waitMs);
    // Whether this location keeps commit marks that this role may write (a location made by an
    // older version keeps none until a role that may create tables opens it).
    bool marksCommits() const { return marks_; }

    // The notifications of other connections since the last look: whether any arrived, and
    // whether any said that table definitions changed.
    void poll(bool& data, bool& schema);

private:
    void connect();
    // A fresh random token, as a uuid literal's text.
    static std::string newMark();
    // `name` as an identifier of SQL text, quoted by the client library.
    std::string identifier(const std::string& name) const;
    [[noreturn]] void lost(const std::string& reason);

    Location address_;
    std::string channel_;
    PGconn* conn_ = nullptr;
    std::uint64_t generation_ = 0;
    std::uint64_t statements_ = 0;
    bool broken_ = false;
    std::uint64_t roundTrips_ = 0;
    std::uint64_t rowsReceived_ = 0;
    bool marks_ = false;
    std::uint64_t markStatement_ = 0;  // the connection on which the mark's statement is prepared
    // Commits until this connection purges the old marks (at its first commit, then now and then).
    static constexpr int kCommitsBetweenPurges = 1000;
    int commitsToPurge_ = 0;
    std::string inDoubt_;  // the mark of the last commit, until it is known done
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
