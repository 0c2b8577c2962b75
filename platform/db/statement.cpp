#include "platform/db/statement.h"

#include "platform/db/database.h"

namespace db {

void Statement::bindNull(int i) {
    sqlite3_bind_null(stmt_, i);
}
void Statement::bindInt(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
}
void Statement::bindDouble(int i, double v) {
    sqlite3_bind_double(stmt_, i, v);
}
void Statement::bindText(int i, std::string_view v) {
    sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}
void Statement::bindBlob(int i, std::string_view v) {
    sqlite3_bind_blob64(stmt_, i, v.empty() ? "" : v.data(), v.size(), SQLITE_TRANSIENT);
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

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(stmt_);
    db_.fail(rc, sql_);
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::string_view Statement::columnText(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string_view();
}

std::string_view Statement::columnBlob(int col) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string_view();
}

namespace {

// One column call per cell: the value's own accessors then read it without the statement's
// per-call checks (the connection is used by one thread only).
inline void readValue(sqlite3_value* value, char kind, Value& out) {
    auto& v = ValueAccess::variant(out);
    const auto assignText = [&v](const void* p, int bytes) {
        std::string_view s(static_cast<const char*>(p), static_cast<std::size_t>(bytes));
        if (auto* str = std::get_if<std::string>(&v)) {
            str->clear();  // keeps the storage: appending into it skips assign's overlap checks
            str->append(s.data(), s.size());
        } else
            v.emplace<std::string>(s);
    };
    if (kind == 't') {
        // A text column: a null pointer is blank, so no separate type call.
        const unsigned char* p = sqlite3_value_text(value);
        if (!p) {
            v.emplace<std::monostate>();
            return;
        }
        assignText(p, sqlite3_value_bytes(value));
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
            assignText(p ? p : "", p ? bytes : 0);
            return;
        }
        default: {
            const unsigned char* p = sqlite3_value_text(value);
            const int bytes = sqlite3_value_bytes(value);
            assignText(p ? static_cast<const void*>(p) : "", p ? bytes : 0);
        }
    }
}

}  // namespace

void Statement::read(int col, char kind, Value& out) const {
    readValue(sqlite3_column_value(stmt_, col), kind, out);
}

void Statement::readRow(int firstCol, std::string_view kinds, Value* out) const {
    for (std::size_t i = 0; i < kinds.size(); ++i)
        readValue(sqlite3_column_value(stmt_, firstCol + static_cast<int>(i)), kinds[i], out[i]);
}

}  // namespace db
