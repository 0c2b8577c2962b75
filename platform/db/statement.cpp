/*
 * Passes a stored value to the matching typed bind call, and refuses indexed row reads for engines
 * that do not override readRowAt().
 */
#include "platform/db/statement.h"

#include <string>

#include "platform/db/errors.h"

namespace db {

// `blob` matters for text only; nulls and numbers ignore it.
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

void Statement::readRowAt(int, int, std::string_view, Value*) {
    throw Error("rows are read one at a time: " + sql_);
}

}  // namespace db
