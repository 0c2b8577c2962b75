#include "platform/db/statement.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/pgconn.h"

namespace db {

Statement::Statement(Database& db, sqlite3_stmt* stmt, std::string sql)
    : db_(db), stmt_(stmt), sql_(std::move(sql)) {}

Statement::Statement(Database& db, std::unique_ptr<PgStatement> pg, std::string sql)
    : db_(db), pg_(std::move(pg)), sql_(std::move(sql)) {}

Statement::~Statement() {
    if (stmt_)
        sqlite3_finalize(stmt_);
    if (pg_ && !pg_->name.empty())
        db_.forgetServerStatement(pg_->name, pg_->generation);
}

int Statement::parameterCount() const {
    return pg_ ? pg_->sql.highest : sqlite3_bind_parameter_count(stmt_);
}

namespace {

void setServerValue(PgStatement& p, int i, std::string value, int format) {
    int slot = p.slot(i);
    if (slot < 0)
        return;
    auto s = static_cast<std::size_t>(slot);
    p.values[s] = std::move(value);
    p.isNull[s] = 0;
    p.formats[s] = format;
}

}  // namespace

void Statement::bindNull(int i) {
    if (!pg_) {
        sqlite3_bind_null(stmt_, i);
        return;
    }
    if (int slot = pg_->slot(i); slot >= 0)
        pg_->isNull[static_cast<std::size_t>(slot)] = 1;
}
void Statement::bindInt(int i, std::int64_t v) {
    if (!pg_)
        sqlite3_bind_int64(stmt_, i, v);
    else
        setServerValue(*pg_, i, std::to_string(v), 0);
}
void Statement::bindDouble(int i, double v) {
    if (!pg_) {
        sqlite3_bind_double(stmt_, i, v);
        return;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);  // round-trips every double exactly
    setServerValue(*pg_, i, buf, 0);
}
void Statement::bindText(int i, std::string_view v) {
    if (!pg_)
        sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else
        setServerValue(*pg_, i, std::string(v), 0);
}
void Statement::bindBlob(int i, std::string_view v) {
    if (!pg_)
        sqlite3_bind_blob64(stmt_, i, v.empty() ? "" : v.data(), v.size(), SQLITE_TRANSIENT);
    else
        setServerValue(*pg_, i, std::string(v), 1);
}

void Statement::bind(int i, const Value& v, bool blob) {
    if (v.isNull())
        bindNull(i);
    else if (v.isInteger())
        bindInt(i, v.integer());
    else if (v.isReal())
        bindDouble(i, v.real());
    else if (blob)
        bindBlob(i, v.text());
    else
        bindText(i, v.text());
}

void Statement::bindBorrowed(int i, const Value& v, bool blob) {
    if (pg_ || !v.isText()) {
        bind(i, v, blob);
        return;
    }
    const std::string& t = v.text();
    if (blob)
        sqlite3_bind_blob64(stmt_, i, t.empty() ? "" : t.data(), t.size(), SQLITE_STATIC);
    else
        sqlite3_bind_text64(stmt_, i, t.data(), t.size(), SQLITE_STATIC, SQLITE_UTF8);
}

void Statement::clearBindings() {
    if (!pg_)
        sqlite3_clear_bindings(stmt_);
}

bool Statement::step() {
    if (pg_) {
        PgStatement& p = *pg_;
        if (!p.res) {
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
        return ++p.row < p.rows;
    }
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(stmt_);
    db_.fail(rc, sql_);
}

void Statement::execute() {
    PgStatement& p = *pg_;
    {
        {
            PgConnection& c = db_.server();
            if (p.name.empty() || p.generation != c.generation()) {
                std::string name = c.nextStatementName();
                PGresult* prepared = c.prepare(name, p.sql.text, p.sql.count);
                c.check(prepared, sql_);
                PQclear(prepared);
                p.name = std::move(name);
                p.generation = c.generation();
            }
            if (!sql_.starts_with("SELECT"))
                db_.noteServerWrite();
            std::vector<const char*> values(static_cast<std::size_t>(p.sql.count));
            std::vector<int> lengths(values.size());
            for (std::size_t k = 0; k < values.size(); ++k) {
                values[k] = p.isNull[k] ? nullptr : p.values[k].c_str();
                lengths[k] = static_cast<int>(p.values[k].size());
            }
            PGresult* res = nullptr;
            if (db_.serverBeginPending()) {
                bool begun = false;
                try {
                    res = c.execPreparedInNewTransaction(p.name, p.sql.count, values.data(), lengths.data(),
                                                         p.formats.data(), begun);
                } catch (...) {
                    if (begun)
                        db_.serverTransactionBegun();
                    throw;
                }
                db_.serverTransactionBegun();
            } else {
                res = c.execPrepared(p.name, p.sql.count, values.data(), lengths.data(), p.formats.data());
            }
            c.check(res, sql_);
            p.res = res;
            p.rows = PQntuples(res);
            c.count(static_cast<std::uint64_t>(p.rows));
            p.row = -1;
            const char* tuples = PQcmdTuples(res);
            p.changes = tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
        }
    }
}

void Statement::finish() {
    if (pg_)
        pg_->clear();
    else
        sqlite3_reset(stmt_);
}

void Statement::reset() {
    if (!pg_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return;
    }
    pg_->clear();
    std::fill(pg_->isNull.begin(), pg_->isNull.end(), 1);
}

std::int64_t Statement::changes() const {
    return pg_ ? pg_->changes : sqlite3_changes(db_.handle());
}

// --- the server's binary column values ---

namespace {

constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701;

std::uint64_t bigEndian(const char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

std::int64_t serverInt(const PGresult* res, int row, int col) {
    const char* p = PQgetvalue(res, row, col);
    switch (PQftype(res, col)) {
        case kInt8:
            return static_cast<std::int64_t>(bigEndian(p, 8));
        case kInt4:
            return static_cast<std::int32_t>(bigEndian(p, 4));
        case kInt2:
            return static_cast<std::int16_t>(bigEndian(p, 2));
        case kBool:
            return *p ? 1 : 0;
        case kFloat8: {
            std::uint64_t bits = bigEndian(p, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            return static_cast<std::int64_t>(d);
        }
        default:
            return std::strtoll(std::string(p, static_cast<std::size_t>(PQgetlength(res, row, col))).c_str(),
                                nullptr, 10);
    }
}

double serverDouble(const PGresult* res, int row, int col) {
    const char* p = PQgetvalue(res, row, col);
    switch (PQftype(res, col)) {
        case kFloat8: {
            std::uint64_t bits = bigEndian(p, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        case kFloat4: {
            auto bits = static_cast<std::uint32_t>(bigEndian(p, 4));
            float f;
            std::memcpy(&f, &bits, 4);
            return f;
        }
        case kInt8:
        case kInt4:
        case kInt2:
        case kBool:
            return static_cast<double>(serverInt(res, row, col));
        default:
            return std::strtod(std::string(p, static_cast<std::size_t>(PQgetlength(res, row, col))).c_str(),
                               nullptr);
    }
}

bool serverIsText(Oid type) {
    return type != kInt8 && type != kInt4 && type != kInt2 && type != kBool && type != kFloat8 &&
           type != kFloat4;
}

}  // namespace

bool Statement::isNull(int col) const {
    if (pg_)
        return PQgetisnull(pg_->res, pg_->row, col) != 0;
    return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

std::int64_t Statement::columnInt(int col) const {
    if (pg_)
        return PQgetisnull(pg_->res, pg_->row, col) ? 0 : serverInt(pg_->res, pg_->row, col);
    return sqlite3_column_int64(stmt_, col);
}

double Statement::columnDouble(int col) const {
    if (pg_)
        return PQgetisnull(pg_->res, pg_->row, col) ? 0 : serverDouble(pg_->res, pg_->row, col);
    return sqlite3_column_double(stmt_, col);
}

std::string_view Statement::columnText(int col) const {
    if (pg_) {
        const PgStatement& p = *pg_;
        if (PQgetisnull(p.res, p.row, col))
            return {};
        Oid type = PQftype(p.res, col);
        if (serverIsText(type))
            return {PQgetvalue(p.res, p.row, col), static_cast<std::size_t>(PQgetlength(p.res, p.row, col))};
        if (type == kFloat8 || type == kFloat4) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.15g", serverDouble(p.res, p.row, col));
            p.scratch = buf;
        } else {
            p.scratch = std::to_string(serverInt(p.res, p.row, col));
        }
        return p.scratch;
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string_view();
}

namespace {

inline void assignText(std::variant<std::monostate, std::int64_t, double, std::string>& v, const void* p,
                       std::size_t bytes) {
    std::string_view s(static_cast<const char*>(p), bytes);
    if (auto* str = std::get_if<std::string>(&v)) {
        str->clear();  // keeps the storage: appending into it skips assign's overlap checks
        str->append(s.data(), s.size());
    } else
        v.emplace<std::string>(s);
}

// One column call per cell: the value's own accessors then read it without the statement's
// per-call checks (the connection is used by one thread only).
inline void readValue(sqlite3_value* value, char kind, Value& out) {
    auto& v = ValueAccess::variant(out);
    if (kind == 't') {
        // A text column: a null pointer is blank, so no separate type call.
        const unsigned char* p = sqlite3_value_text(value);
        if (!p) {
            v.emplace<std::monostate>();
            return;
        }
        assignText(v, p, static_cast<std::size_t>(sqlite3_value_bytes(value)));
        return;
    }
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        v.emplace<std::monostate>();
        return;
    }
    switch (kind) {
        case 'i':
            v = static_cast<std::int64_t>(sqlite3_value_int64(value));
            return;
        case 'f':
            v = sqlite3_value_double(value);
            return;
        case 'b': {
            const void* p = sqlite3_value_blob(value);
            const int bytes = sqlite3_value_bytes(value);
            assignText(v, p ? p : "", p ? static_cast<std::size_t>(bytes) : 0);
            return;
        }
        default: {
            const unsigned char* p = sqlite3_value_text(value);
            const int bytes = sqlite3_value_bytes(value);
            assignText(v, p ? static_cast<const void*>(p) : "", p ? static_cast<std::size_t>(bytes) : 0);
        }
    }
}

}  // namespace

void Statement::readServer(int col, char kind, Value& out) const {
    const PgStatement& p = *pg_;
    auto& v = ValueAccess::variant(out);
    if (PQgetisnull(p.res, p.row, col)) {
        v.emplace<std::monostate>();
        return;
    }
    switch (kind) {
        case 'i':
            v = serverInt(p.res, p.row, col);
            return;
        case 'f':
            v = serverDouble(p.res, p.row, col);
            return;
        default: {
            std::string_view s = columnText(col);
            assignText(v, s.data(), s.size());
        }
    }
}

void Statement::read(int col, char kind, Value& out) const {
    if (pg_) [[unlikely]] {
        readServer(col, kind, out);
        return;
    }
    readValue(sqlite3_column_value(stmt_, col), kind, out);
}

void Statement::readRow(int firstCol, std::string_view kinds, Value* out) const {
    if (pg_) [[unlikely]] {
        for (std::size_t i = 0; i < kinds.size(); ++i)
            readServer(firstCol + static_cast<int>(i), kinds[i], out[i]);
        return;
    }
    for (std::size_t i = 0; i < kinds.size(); ++i)
        readValue(sqlite3_column_value(stmt_, firstCol + static_cast<int>(i)), kinds[i], out[i]);
}

}  // namespace db
