// The server's statements: prepared on the connection when they first run (again on a new
// connection), their values sent as text or bytes, their rows received in one binary result.

#include <libpq-fe.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/pgconn.h"
#include "platform/db/statement.h"

namespace db {
namespace {

// --- the server's binary column values ---

constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701;

// A whole number or a real of the server's binary form (big-endian), as `T`.
template <class T, class Bits>
T fromNetwork(const char* p) {
    Bits bits;
    std::memcpy(&bits, p, sizeof bits);
    if constexpr (sizeof bits == 8)
        bits = __builtin_bswap64(bits);
    else if constexpr (sizeof bits == 4)
        bits = __builtin_bswap32(bits);
    else
        bits = __builtin_bswap16(bits);
    if constexpr (std::is_floating_point_v<T>) {
        T v;
        static_assert(sizeof v == sizeof bits);
        std::memcpy(&v, &bits, sizeof v);
        return v;
    } else {
        return static_cast<T>(bits);
    }
}

// A column's value `p` (of `bytes` bytes) of server type `type` as a whole number or a real.
std::int64_t serverInt(Oid type, const char* p, int bytes) {
    switch (type) {
        case kInt8:
            return fromNetwork<std::int64_t, std::uint64_t>(p);
        case kInt4:
            return fromNetwork<std::int32_t, std::uint32_t>(p);
        case kInt2:
            return fromNetwork<std::int16_t, std::uint16_t>(p);
        case kBool:
            return *p ? 1 : 0;
        case kFloat8:
            return static_cast<std::int64_t>(fromNetwork<double, std::uint64_t>(p));
        default:
            return std::strtoll(std::string(p, static_cast<std::size_t>(bytes)).c_str(), nullptr, 10);
    }
}

double serverDouble(Oid type, const char* p, int bytes) {
    switch (type) {
        case kFloat8:
            return fromNetwork<double, std::uint64_t>(p);
        case kFloat4:
            return fromNetwork<float, std::uint32_t>(p);
        case kInt8:
        case kInt4:
        case kInt2:
        case kBool:
            return static_cast<double>(serverInt(type, p, bytes));
        default:
            return std::strtod(std::string(p, static_cast<std::size_t>(bytes)).c_str(), nullptr);
    }
}

bool serverIsText(Oid type) {
    return type != kInt8 && type != kInt4 && type != kInt2 && type != kBool && type != kFloat8 &&
           type != kFloat4;
}

// The quoted table of the table layer's insert ("INSERT INTO "name"(...) ... RETURNING rowid"),
// whose rows are found again by their transaction after a commit cut off; "" for any other
// statement.
std::string insertTarget(std::string_view sql) {
    constexpr std::string_view head = "INSERT INTO \"";
    if (!sql.starts_with(head) || !sql.ends_with(" RETURNING rowid"))
        return {};
    for (std::size_t i = head.size(); i < sql.size(); ++i) {
        if (sql[i] != '"')
            continue;
        if (i + 1 < sql.size() && sql[i + 1] == '"') {
            ++i;  // a quote inside the name
            continue;
        }
        return std::string(sql.substr(head.size() - 1, i - head.size() + 2));
    }
    return {};
}

class ServerStatement final : public Statement {
public:
    ServerStatement(Database& db, std::string sql) : Statement(db, std::move(sql)) {
        p_.sql = translateForServer(sql_);
        insertInto_ = insertTarget(p_.sql.text);
        marked_.sql = markedWriteSql(p_.sql.text, p_.sql.count);
        const auto n = static_cast<std::size_t>(p_.sql.count);
        p_.values.resize(n);
        p_.isNull.assign(n, 1);
        // One more for the mark's token of the marked form, set by the connection.
        p_.formats.assign(n + 1, 0);
    }
    ~ServerStatement() override {
        if (ahead_)
            db_.dropServerReadAhead(this);
        if (!p_.name.empty())
            db_.forgetServerStatement(p_.name, p_.generation);
        if (!marked_.name.empty())
            db_.forgetServerStatement(marked_.name, marked_.generation);
    }

    int parameterCount() const override { return p_.sql.highest; }

    void bindNull(int i) override {
        if (int slot = p_.slot(i); slot >= 0)
            p_.isNull[static_cast<std::size_t>(slot)] = 1;
    }
    void bindInt(int i, std::int64_t v) override { setValue(i, std::to_string(v), 0); }
    void bindDouble(int i, double v) override {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v);  // round-trips every double exactly
        setValue(i, buf, 0);
    }
    void bindText(int i, std::string_view v) override { setValue(i, std::string(v), 0); }
    void bindBlob(int i, std::string_view v) override { setValue(i, std::string(v), 1); }
    // The values are copied when bound: nothing is held.
    void clearBindings() override {}

    bool step() override {
        if (!p_.res && std::exchange(ahead_, false))
            takeAhead();
        if (!p_.res) {
            try {
                execute();
            } catch (const ConnectionLost&) {
                // A read outside a transaction is asked again once on a new connection (a server
                // restarted meanwhile); a write never is: it may have been done before the
                // connection went, and the caller must hear of it.
                if (db_.inTransaction() || !sql_.starts_with("SELECT"))
                    throw;
                execute();
            }
        }
        return ++p_.row < p_.rows;
    }
    bool sendAhead() override {
        if (p_.res || ahead_ || db_.inTransaction() || !sql_.starts_with("SELECT"))
            return false;
        try {
            PgConnection& c = db_.server();
            prepareOn(c);
            ahead_ =
                c.sendAhead(this, p_.name, p_.sql.count, boundValues(), lengths_.data(), p_.formats.data());
        } catch (const Error&) {
            ahead_ = false;  // run when stepped, where the failure is told
        }
        return ahead_;
    }
    int rowsReceived() const override { return p_.res ? p_.rows : -1; }
    void readRowAt(int row, int firstCol, std::string_view kinds, Value* out) override {
        const int current = std::exchange(p_.row, row);
        readRow(firstCol, kinds, out);
        p_.row = current;
    }
    void reset() override {
        dropAhead();
        p_.clear();
        std::fill(p_.isNull.begin(), p_.isNull.end(), 1);
    }
    std::int64_t changes() const override { return p_.changes; }

    bool isNull(int col) const override { return PQgetisnull(p_.res, p_.row, col) != 0; }
    // A blank and an empty text are both 0: only their length is asked (a walk reads each row's id).
    std::int64_t columnInt(int col) const override {
        const int bytes = length(col);
        if (bytes == 0)
            return 0;
        const char* p = PQgetvalue(p_.res, p_.row, col);
        const Oid t = type(col);
        return t == kInt8 ? fromNetwork<std::int64_t, std::uint64_t>(p) : serverInt(t, p, bytes);
    }
    double columnDouble(int col) const override {
        const int bytes = length(col);
        return bytes == 0 ? 0 : serverDouble(type(col), PQgetvalue(p_.res, p_.row, col), bytes);
    }
    std::string_view columnText(int col) const override {
        if (PQgetisnull(p_.res, p_.row, col))
            return {};
        return textOf(type(col), PQgetvalue(p_.res, p_.row, col), length(col));
    }
    void read(int col, char kind, Value& out) const override {
        auto& v = ValueAccess::variant(out);
        // A value of some bytes is no blank: only an empty one is asked whether it is (a list reads
        // every cell, and each question is a call into the client library).
        const int bytes = length(col);
        if (bytes == 0 && PQgetisnull(p_.res, p_.row, col)) {
            v.emplace<std::monostate>();
            return;
        }
        const char* p = PQgetvalue(p_.res, p_.row, col);
        const Oid t = type(col);
        // The layer's own columns' types are read here, the rest converted by serverInt and the like.
        switch (kind) {
            case 'i':
                setNumber(v,
                          t == kInt8 ? fromNetwork<std::int64_t, std::uint64_t>(p) : serverInt(t, p, bytes));
                return;
            case 'f':
                setNumber(v,
                          t == kFloat8 ? fromNetwork<double, std::uint64_t>(p) : serverDouble(t, p, bytes));
                return;
            default: {
                std::string_view s = textOf(t, p, bytes);
                assignText(out, s.data(), s.size());
            }
        }
    }
    void readRow(int firstCol, std::string_view kinds, Value* out) const override {
        for (std::size_t i = 0; i < kinds.size(); ++i)
            read(firstCol + static_cast<int>(i), kinds[i], out[i]);
    }

private:
    void finish() override {
        dropAhead();
        p_.clear();
    }
    void dropAhead() {
        if (std::exchange(ahead_, false))
            db_.dropServerReadAhead(this);
    }

    // Sets a cell's variant to a number, as an assignment would, without its checks for a cell
    // that holds a number of that type already (every row's but the first).
    template <class V, class N>
    static void setNumber(V& v, N n) {
        if (auto* held = std::get_if<N>(&v))
            *held = n;
        else
            v.template emplace<N>(n);
    }

    // The server type of a column of the result: read once per result, a list reads it per cell.
    Oid type(int col) const { return types_[static_cast<std::size_t>(col)]; }
    int length(int col) const { return PQgetlength(p_.res, p_.row, col); }
    // A value that is not blank (at `p`, of `bytes` bytes, of server type `t`) as text: a number is
    // written out.
    std::string_view textOf(Oid t, const char* p, int bytes) const {
        if (serverIsText(t))
            return {p, static_cast<std::size_t>(bytes)};
        if (t == kFloat8 || t == kFloat4) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.15g", serverDouble(t, p, 0));
            p_.scratch = buf;
        } else {
            p_.scratch = std::to_string(serverInt(t, p, 0));
        }
        return p_.scratch;
    }

    void setValue(int i, std::string value, int format) {
        int slot = p_.slot(i);
        if (slot < 0)
            return;
        auto s = static_cast<std::size_t>(slot);
        p_.values[s] = std::move(value);
        p_.isNull[s] = 0;
        p_.formats[s] = format;
    }

    // The rows of the read sent ahead. It was the read's asking: the server's refusal is told as
    // it came; when its connection was lost (or made anew meanwhile) it is asked again, once, as
    // a read whose connection went always is.
    void takeAhead() {
        PgConnection& c = db_.server();
        PGresult* res = c.takeAhead(this);
        if (res && c.alive()) {
            try {
                c.check(res, sql_);
                keep(res);
                c.countRows(static_cast<std::uint64_t>(p_.rows));
                return;
            } catch (const ConnectionLost&) {
                res = nullptr;  // cleared by check()
            }
        }
        if (res)
            PQclear(res);
        execute();
    }

    // Prepares the statement on the connection `c` unless it is already.
    void prepareOn(PgConnection& c) {
        PgStatement& p = p_;
        if (!p.name.empty() && p.generation == c.generation())
            return;
        std::string name = c.nextStatementName();
        PGresult* prepared = c.prepare(name, p.sql.text, p.sql.count);
        c.check(prepared, sql_);
        PQclear(prepared);
        p.name = std::move(name);
        p.generation = c.generation();
    }

    // The bound values as the client library takes them (lengths_ beside them), with room for
    // the mark's token of the marked form.
    const char** boundValues() {
        const auto count = static_cast<std::size_t>(p_.sql.count);
        values_.resize(count + 1);
        lengths_.resize(count + 1);
        for (std::size_t k = 0; k < count; ++k) {
            values_[k] = p_.isNull[k] ? nullptr : p_.values[k].c_str();
            lengths_[k] = static_cast<int>(p_.values[k].size());
        }
        return values_.data();
    }

    // Runs the statement, its rows kept for step().
    void execute() {
        PgStatement& p = p_;
        PgConnection& c = db_.server();
        prepareOn(c);
        if (!sql_.starts_with("SELECT"))
            db_.noteServerWrite();
        const char** values = boundValues();
        int* lengths = lengths_.data();
        PGresult* res = nullptr;
        if (db_.serverCommitsWithWrite() && !sql_.starts_with("SELECT")) {
            PGresult* early = nullptr;
            try {
                // An insert's new row is found again by its transaction should the commit be cut
                // off: its result need not leave the server ahead of the commit.
                res = c.execPreparedCommitted(p.name, p.sql.count, values, lengths, p.formats.data(),
                                              insertInto_.empty(), early, &marked_);
            } catch (const ConnectionLost&) {
                std::unique_ptr<PGresult, void (*)(PGresult*)> kept(early, PQclear);
                db_.settleServerCommit();
                // Committed: what the statement did is known only from its own result, or for an
                // insert from the row it wrote.
                const auto ok = [&kept] {
                    return kept && (PQresultStatus(kept.get()) == PGRES_TUPLES_OK ||
                                    PQresultStatus(kept.get()) == PGRES_COMMAND_OK);
                };
                if (!ok() && !insertInto_.empty()) {
                    try {
                        kept.reset(c.rowsInsertedBySettled(insertInto_));
                    } catch (const Error&) {
                        kept.reset();  // saved, and where it went is not known
                    }
                    if (ok() && PQntuples(kept.get()) != 1)
                        kept.reset();
                }
                if (!ok())
                    db_.throwCommitUnknown();
                res = kept.release();
            }
            db_.serverCommittedWithWrite();
        } else if (db_.serverBeginPending()) {
            bool begun = false;
            try {
                res = c.execPreparedInNewTransaction(p.name, p.sql.count, values, lengths, p.formats.data(),
                                                     begun);
            } catch (...) {
                if (begun)
                    db_.serverTransactionBegun();
                throw;
            }
            db_.serverTransactionBegun();
        } else {
            res = c.execPrepared(p.name, p.sql.count, values, lengths, p.formats.data());
        }
        c.check(res, sql_);
        keep(res);
        c.count(static_cast<std::uint64_t>(p.rows));
    }

    // Keeps a checked result for step().
    void keep(PGresult* res) {
        PgStatement& p = p_;
        p.res = res;
        types_.resize(static_cast<std::size_t>(PQnfields(res)));
        for (std::size_t k = 0; k < types_.size(); ++k)
            types_[k] = PQftype(res, static_cast<int>(k));
        p.rows = PQntuples(res);
        p.row = -1;
        const char* tuples = PQcmdTuples(res);
        p.changes = tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
    }

    PgStatement p_;
    MarkedWrite marked_;
    std::vector<Oid> types_;           // of p_.res's columns
    std::string insertInto_;           // insertTarget
    std::vector<const char*> values_;  // what execute() sends, kept for the next
    std::vector<int> lengths_;
    bool ahead_ = false;  // sent ahead (PgConnection::sendAhead), not yet taken
};

}  // namespace

std::shared_ptr<Statement> prepareOnServer(Database& db, const std::string& sql) {
    return std::make_shared<ServerStatement>(db, sql);
}

}  // namespace db
