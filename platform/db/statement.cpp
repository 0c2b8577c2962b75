#include "platform/db/statement.h"

#include <string>
#include <variant>

namespace db {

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

void assignText(Value& out, const void* p, std::size_t bytes) {
    auto& v = ValueAccess::variant(out);
    std::string_view s(static_cast<const char*>(p), bytes);
    if (auto* str = std::get_if<std::string>(&v)) {
        str->clear();  // keeps the storage: appending into it skips assign's overlap checks
        str->append(s.data(), s.size());
    } else
        v.emplace<std::string>(s);
}

}  // namespace db
