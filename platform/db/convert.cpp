/*
 * Turns loosely typed values into what a column stores, and stored values back into numbers, flags
 * and text. Writing goes through toStored(), which picks the rule by column type, parses text
 * strictly and throws FieldValueError when the value does not fit. The as... readers accept null
 * as zero, false or empty text, but throw for text they cannot parse. Dates and times are reals
 * counting days, so the whole part is the date and the fraction the time of day.
 */
#include "platform/db/convert.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "platform/db/errors.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace db::convert {
namespace {

[[noreturn]] void notA(std::string_view kind, std::string_view s, const ColumnInfo& col) {
    throw FieldValueError("'" + std::string(s) + "' は有効な" + std::string(kind) + "ではありません",
                          col.name);
}

// Round half to even, as the original run-time library rounds reals to integers.
std::int64_t roundEven(double v, const ColumnInfo& col) {
    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    double r = std::nearbyint(v);
    // The test is negated so that a NaN fails it too. The bound lies just inside the 64-bit range,
    // which keeps the cast below defined.
    if (!(r >= -9.2e18 && r <= 9.2e18))
        throw FieldValueError("値が範囲外です", col.name);
    return static_cast<std::int64_t>(r);
}

// Int16 columns take -32768 to 32767; the other types that reach this, AutoInc included, get the
// 32-bit limits.
std::int64_t checkRange(std::int64_t v, const ColumnInfo& col) {
    std::int64_t lo = col.type == FieldType::Int16 ? -32768 : std::numeric_limits<std::int32_t>::min();
    std::int64_t hi = col.type == FieldType::Int16 ? 32767 : std::numeric_limits<std::int32_t>::max();
    if (v < lo || v > hi)
        throw FieldValueError(std::to_string(v) + " は範囲外の値です", col.name);
    return v;
}

// The first character alone decides, so "Yes", "y" and "10" are all true. A false return, also for
// blank text, leaves `out` untouched.
bool parseBool(std::string_view s, bool& out) {
    s = text::trimBlanks(s);
    if (s.empty())
        return false;
    char c = s.front();
    if (c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == '1') {
        out = true;
        return true;
    }
    if (c == 'F' || c == 'f' || c == 'N' || c == 'n' || c == '0') {
        out = false;
        return true;
    }
    return false;
}

}  // namespace

bool parseFloat(std::string_view s, double& out) {
    s = text::trimBlanks(s);
    if (s.empty() || s.size() > 64)
        return false;
    // strtod also accepts "inf", "nan" and hexadecimal forms; this character check keeps them out.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'))
            return false;
    std::string str(s);
    char* end = nullptr;
    double v = std::strtod(str.c_str(), &end);
    // An unread rest means a malformed number: "1-2" stops after the 1. A number too large, such
    // as "1e999", comes back infinite and is refused here.
    if (end != str.c_str() + str.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool parseInteger(std::string_view s, std::int64_t& out) {
    s = text::trimBlanks(s);
    // A sign and 19 digits, the longest 64-bit value, make 20 characters. Longer text is refused
    // even when the excess is leading zeros.
    if (s.empty() || s.size() > 20)
        return false;
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i == s.size())
        return false;
    for (std::size_t j = i; j < s.size(); ++j)
        if (s[j] < '0' || s[j] > '9')
            return false;
    std::string str(s);
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    long long v = std::strtoll(str.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return false;
    out = v;
    return true;
}

std::string formatFloat(double v) {
    // Zero is handled first, which also keeps a negative zero from printing as "-0".
    if (v == 0 || !std::isfinite(v))
        return std::isnan(v) ? "NAN" : (v == 0 ? "0" : (v > 0 ? "INF" : "-INF"));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string s(buf);
    auto e = s.find('E');
    if (e == std::string::npos)
        return s;
    // "1E+20" -> "1E20", "1E-05" -> "1E-5"
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    bool neg = exp[0] == '-';
    std::size_t k = (exp[0] == '+' || exp[0] == '-') ? 1 : 0;
    // Stops before the last digit, so an exponent keeps at least one.
    while (k + 1 < exp.size() && exp[k] == '0')
        ++k;
    return mant + "E" + (neg ? "-" : "") + exp.substr(k);
}

std::string formatDate(double days) {
    using namespace std::chrono;
    // Day 0 is 1899/12/30 and day 1 is 1899/12/31. Rounding down puts -0.25 on the day before day
    // 0, 1899/12/29.
    auto d = sys_days(year{1899} / December / 30) + std::chrono::days(static_cast<long>(std::floor(days)));
    year_month_day ymd(d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02u/%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

std::string formatTime(double days) {
    // Measured from the day below, matching formatDate(): -0.25 leaves 0.75, shown as "18:00:00".
    double frac = std::fabs(days - std::floor(days));
    auto secs = static_cast<long>(std::llround(frac * 86400.0));
    // Rounding in the last half second of a day reaches 86400, which would print as "24:00:00"; it
    // stays at "23:59:59".
    if (secs >= 86400)
        secs = 86399;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", secs / 3600, secs / 60 % 60, secs % 60);
    return buf;
}

namespace {

// Empty text is stored as null. Width is counted in CP932 bytes rather than UTF-8 bytes, and only
// Text columns are cut to size; the cut may leave nothing, which is null again.
Value storedText(const ColumnInfo& col, std::string s) {
    if (s.empty())
        return {};
    if (col.type == FieldType::Text && text::sjisWidth(s) > static_cast<std::size_t>(col.size))
        s = text::fitSjis(s, static_cast<std::size_t>(col.size));
    return s.empty() ? Value() : Value(std::move(s));
}

}  // namespace

// Only text bound for a Text or Memo column gains from the move; the rest takes the copying
// overload, and as_const keeps that call from coming back here.
Value toStored(const ColumnInfo& col, Value&& v) {
    if ((col.type == FieldType::Text || col.type == FieldType::Memo) && v.isText())
        return storedText(col, std::move(v).takeText());
    return toStored(col, std::as_const(v));
}

// Null stays null for all column types, and blank text becomes null in numeric, logical and date
// columns instead of failing.
Value toStored(const ColumnInfo& col, const Value& v) {
    if (v.isNull())
        return {};
    switch (col.type) {
        case FieldType::Text:
        case FieldType::Memo:
            return storedText(
                col, v.isText() ? v.text()
                                : (v.isInteger() ? std::to_string(v.integer()) : formatFloat(v.real())));
        case FieldType::Binary:
            if (v.isText())
                return v.text().empty() ? Value() : v;
            // notA() does not return, so control cannot fall into the integer case.
            notA("バイナリ値", asString(col, v), col);
        case FieldType::Int16:
        case FieldType::Int32:
        case FieldType::AutoInc: {
            std::int64_t n = 0;
            if (v.isInteger())
                n = v.integer();
            else if (v.isReal())
                n = roundEven(v.real(), col);
            else if (text::trimBlanks(v.text()).empty())
                return {};
            else if (!parseInteger(v.text(), n))
                notA("整数値", v.text(), col);
            return checkRange(n, col);
        }
        case FieldType::Logical: {
            if (v.isInteger())
                return Value(v.integer() != 0);
            if (v.isReal())
                return Value(v.real() != 0);
            bool b = false;
            if (text::trimBlanks(v.text()).empty())
                return {};
            if (!parseBool(v.text(), b))
                notA("論理値", v.text(), col);
            return Value(b);
        }
        case FieldType::Float:
        case FieldType::Money:
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::Timestamp: {
            double d = 0;
            if (v.isInteger())
                d = static_cast<double>(v.integer());
            else if (v.isReal())
                d = v.real();
            else if (text::trimBlanks(v.text()).empty())
                return {};
            else if (!parseFloat(v.text(), d))
                notA("数値", v.text(), col);
            if (!std::isfinite(d))
                throw FieldValueError("値が範囲外です", col.name);
            // A date drops its time of day and a time drops its days: 2.75 is stored as 2 in a
            // Date column and as 0.75 in a Time column.
            if (col.type == FieldType::Date)
                d = std::trunc(d);
            else if (col.type == FieldType::Time)
                d = d - std::floor(d);
            return Value(d);
        }
    }
    return v;
}

std::string asString(const ColumnInfo& col, const Value& v) {
    if (v.isNull())
        return {};
    if (v.isText())
        return v.text();
    // Tested before the integer case, so that a logical held as an integer reads "True" or "False"
    // rather than a number.
    if (col.type == FieldType::Logical)
        return v.toDouble() != 0 ? "True" : "False";
    if (v.isInteger())
        return std::to_string(v.integer());
    switch (col.type) {
        case FieldType::Date:
            return formatDate(v.real());
        case FieldType::Time:
            return formatTime(v.real());
        case FieldType::Timestamp: {
            double d = v.real();
            // A timestamp at exactly midnight shows its date alone.
            if (d == std::floor(d))
                return formatDate(d);
            return formatDate(d) + " " + formatTime(d);
        }
        default:
            return formatFloat(v.real());
    }
}

// Null reads as 0 and reals round half to even. Blank text throws here, although toStored() would
// turn it into null.
std::int64_t asInteger(const ColumnInfo& col, const Value& v) {
    if (v.isNull())
        return 0;
    if (v.isInteger())
        return v.integer();
    if (v.isReal())
        return roundEven(v.real(), col);
    // Checked before parsing, so raw bytes neither count as a number nor end up in the message.
    if (col.type == FieldType::Binary)
        notA("整数値", "(blob)", col);
    std::int64_t n = 0;
    if (!parseInteger(v.text(), n))
        notA("整数値", v.text(), col);
    return n;
}

double asFloat(const ColumnInfo& col, const Value& v) {
    if (v.isNull())
        return 0;
    if (v.isInteger())
        return static_cast<double>(v.integer());
    if (v.isReal())
        return v.real();
    double d = 0;
    if (col.type == FieldType::Binary || !parseFloat(v.text(), d))
        notA("数値", col.type == FieldType::Binary ? "(blob)" : v.text(), col);
    return d;
}

// Null is false and a number is true when it is not zero. Text must start with a letter or digit
// parseBool() knows, otherwise this throws.
bool asBool(const ColumnInfo& col, const Value& v) {
    if (v.isNull())
        return false;
    if (v.isText()) {
        bool b = false;
        if (col.type == FieldType::Binary || !parseBool(v.text(), b))
            notA("論理値", col.type == FieldType::Binary ? "(blob)" : v.text(), col);
        return b;
    }
    return v.toDouble() != 0;
}

std::string displayText(const ColumnInfo& col, const Value& v) {
    if (col.type != FieldType::Money || v.isNull())
        return asString(col, v);
    // Currency as the Japanese locale shows it: no decimals, grouped, "¥" before the digits.
    double d = std::round(v.toDouble());
    std::string digits = formatFloat(std::fabs(d));
    // From 1E15 on the text has an exponent, and commas between its characters would garble it.
    if (digits.find('E') != std::string::npos)
        return (d < 0 ? "-¥" : "¥") + digits;
    std::string grouped;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        grouped += digits[static_cast<std::size_t>(i)];
        // A comma follows a digit when the count of digits after it is a multiple of three. For
        // 1234567 that is after the 1 (six left) and the 4 (three left), giving "¥1,234,567".
        if ((n - i - 1) % 3 == 0 && i != n - 1)
            grouped += ',';
    }
    return (d < 0 ? "-¥" : "¥") + grouped;
}

}  // namespace db::convert

namespace db {
// Null and text both give 0; text is not parsed here.
double Value::toDouble() const {
    if (isInteger())
        return static_cast<double>(integer());
    if (isReal())
        return real();
    return 0;
}
}  // namespace db
