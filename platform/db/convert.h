#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/db/tableinfo.h"
#include "platform/db/value.h"

// Conversions between caller values and stored values, following the original run-time library.
namespace db::convert {

// The value as the column stores it. Throws db::Error for a value the column cannot hold (a text
// that is no number for a numeric field, a number out of a small integer's range).
Value toStored(const ColumnInfo& col, const Value& v);
// The same, moving a text through rather than copying it.
Value toStored(const ColumnInfo& col, Value&& v);

// Readers of a stored value of column `col`.
std::string asString(const ColumnInfo& col, const Value& v);
std::int64_t asInteger(const ColumnInfo& col, const Value& v);
double asFloat(const ColumnInfo& col, const Value& v);
bool asBool(const ColumnInfo& col, const Value& v);
std::string displayText(const ColumnInfo& col, const Value& v);

// Shortest text of a real with at most 15 significant digits ("0.1", "1E20", "-2.5E-5").
std::string formatFloat(double v);
// Days since 1899-12-30 as "yyyy/mm/dd", the fraction of a day as "h:nn:ss".
std::string formatDate(double days);
std::string formatTime(double days);
// A decimal number written in plain ASCII (blanks around it allowed); false when it is none.
bool parseFloat(std::string_view s, double& out);
bool parseInteger(std::string_view s, std::int64_t& out);

}  // namespace db::convert
