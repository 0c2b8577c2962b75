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

void Statement::read(int col, char kind, Value& out) const {
    auto& v = ValueAccess::variant(out);
    if (kind == 't') {
        // A text column: a null pointer is blank, so no separate type call.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        if (!p) {
            v.emplace<std::monostate>();
            return;
        }
        std::string_view s(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
        if (auto* str = std::get_if<std::string>(&v))
            str->assign(s.data(), s.size());
        else
            v.emplace<std::string>(s);
        return;
    }
    int type = sqlite3_column_type(stmt_, col);
    if (type == SQLITE_NULL) {
        v.emplace<std::monostate>();
        return;
    }
    switch (kind) {
        case 'i':
            v = static_cast<std::int64_t>(sqlite3_column_int64(stmt_, col));
            return;
        case 'f':
            v = sqlite3_column_double(stmt_, col);
            return;
        default: {
            std::string_view s = kind == 'b' ? columnBlob(col) : columnText(col);
            if (auto* str = std::get_if<std::string>(&v))
                str->assign(s.data(), s.size());
            else
                v.emplace<std::string>(s);
        }
    }
}

}  // namespace db
