/*
 * Converts between calendar dates and a double whose whole part counts days from 1899-12-30 and
 * whose fraction is the time of day, and formats such values as text. The encoders check their
 * fields before calling dayNumber, and decodeDateTime reverses them to the millisecond. The clock
 * functions pass local time through the same encoders. formatDateTime decodes first and then walks
 * the format, asking japaneseEra for era names and years. Invalid input gives nullopt, or an empty
 * text when formatting.
 */
#include "platform/text/datetime.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <tuple>

#include "platform/text/ascii.h"

namespace text {
namespace {

constexpr long long kMsPerDay = 86'400'000;
// 1899-12-30 counted from 1970-01-01, the epoch of std::chrono::sys_days.
constexpr int kEpochOffset = -25'569;
// Day numbers of 0001-01-01 and 9999-12-31.
constexpr int kFirstDay = -693'593;
constexpr int kLastDay = 2'958'465;

// Expects a date that validDate has accepted. For 1970-01-01 the count is 0, and taking away the
// negative offset gives 25569.
int dayNumber(int year, int month, int day) {
    using namespace std::chrono;
    const sys_days days{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                        std::chrono::day{static_cast<unsigned>(day)}};
    return static_cast<int>(days.time_since_epoch().count()) - kEpochOffset;
}

bool validDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

// Joins a day number and a time of day in the way the whole part and the fraction combine.
double combine(int dayNumber, double timeOfDay) {
    // The time moves a negative day away from zero: day -1 at 06:00 is -1.25, not -0.75.
    // decodeDateTime relies on this when it truncates and takes the fraction's absolute value.
    return dayNumber < 0 ? dayNumber - timeOfDay : dayNumber + timeOfDay;
}

std::optional<double> fromLocalTime(std::time_t t, int millisecond, bool withTime) {
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr)
        return std::nullopt;
    if (!withTime)
        return encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // A leap second (tm_sec 60) is shown as the last second of its minute.
    return encodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          std::min(local.tm_sec, 59), millisecond);
}

// The first day of an era. japaneseEra takes the first entry that starts on or before the date, so
// a new era belongs at the front of kEras.
struct EraStart {
    std::string_view name;
    int year, month, day;
};

// Eras from the newest back; a date before the first start still counts as the oldest era.
constexpr std::array<EraStart, 5> kEras = {{
    {"令和", 2019, 5, 1},
    {"平成", 1989, 1, 8},
    {"昭和", 1926, 12, 25},
    {"大正", 1912, 7, 30},
    {"明治", 1868, 9, 8},
}};

// Pads the digits and puts the sign in front, so -5 at width 2 gives -05. A number longer than
// `width` is not cut.
std::string padded(int value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// The first character of a UTF-8 text.
std::string_view firstCharacter(std::string_view s) {
    std::size_t n = 1;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the loop stops at the next
    // character's first byte.
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        ++n;
    return s.substr(0, n);
}

}  // namespace

bool isLeapYear(int year) {
    // By this rule 2000 is a leap year and 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps the index month - 1 inside the table.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

std::optional<double> encodeDate(int year, int month, int day) {
    if (!validDate(year, month, day))
        return std::nullopt;
    return static_cast<double>(dayNumber(year, month, day));
}

std::optional<double> encodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                     int millisecond) {
    if (!validDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59 || millisecond < 0 || millisecond > 999)
        return std::nullopt;
    // At most 86,399,999, so the fraction stays below 1. For 18:00 it is 64,800,000, which gives
    // 0.75.
    const long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return combine(dayNumber(year, month, day), static_cast<double>(ms) / kMsPerDay);
}

std::optional<DateTimeParts> decodeDateTime(double dateTime) {
    // NaN would pass the range test below, since each comparison with it is false.
    if (!std::isfinite(dateTime))
        return std::nullopt;
    const double whole = std::trunc(dateTime);
    // Compared as a double, before the cast, so that the value is known to fit an int.
    if (whole < kFirstDay || whole > kLastDay)
        return std::nullopt;
    int dayNo = static_cast<int>(whole);
    long long ms = std::llround(std::fabs(dateTime - whole) * kMsPerDay);
    // Rounding can reach a full day: 45000.999999999 gives 86,400,000 ms and becomes midnight of
    // day 45001. The last day has no successor, hence the second range check.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        if (++dayNo > kLastDay)
            return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day ymd{sys_days{days{dayNo + kEpochOffset}}};
    DateTimeParts p;
    p.year = static_cast<int>(ymd.year());
    p.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    p.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    p.hour = static_cast<int>(ms / 3'600'000);
    p.minute = static_cast<int>(ms / 60'000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    return p;
}

double today() {
    // When local time can't be had the result is 0.0, which is also the day number of 1899-12-30.
    return fromLocalTime(std::time(nullptr), 0, false).value_or(0.0);
}

double now() {
    using namespace std::chrono;
    const auto since = system_clock::now().time_since_epoch();
    const auto secs = duration_cast<seconds>(since);
    const int ms = static_cast<int>(duration_cast<milliseconds>(since - secs).count());
    return fromLocalTime(static_cast<std::time_t>(secs.count()), ms, true).value_or(0.0);
}

Era japaneseEra(int year, int month, int day) {
    for (const auto& era : kEras) {
        // Tuples compare year first, then month, then day: 2019-04-30 is still 平成 31, and the next
        // day is 令和 1.
        if (std::tie(year, month, day) >= std::tie(era.year, era.month, era.day))
            return {era.name, year - era.year + 1};
    }
    const auto& oldest = kEras.back();
    // Years before 1868 count down through zero: 1850 gives -17.
    return {oldest.name, year - oldest.year + 1};
}

std::string formatDateTime(std::string_view format, double dateTime) {
    const auto parts = decodeDateTime(dateTime);
    if (!parts)
        return {};
    const DateTimeParts& p = *parts;
    if (format.empty()) {
        const bool midnight = p.hour == 0 && p.minute == 0 && p.second == 0 && p.millisecond == 0;
        // Calls itself with a format that isn't empty, so this goes one level deep.
        return formatDateTime(midnight ? "yyyy/mm/dd" : "yyyy/mm/dd h:nn:ss", dateTime);
    }
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '"' || c == '\'') {
            std::size_t close = format.find(c, i + 1);
            // An unclosed quote takes the rest of the format as literal text, and `i` then lies
            // past the end and stops the loop.
            std::size_t end = close == std::string_view::npos ? format.size() : close;
            out.append(format.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const char letter = lowerAscii(c);
        int count = 1;
        // Measures the run of the same letter in either case; its length chooses the form of the
        // field.
        while (i + static_cast<std::size_t>(count) < format.size() &&
               lowerAscii(format[i + static_cast<std::size_t>(count)]) == letter)
            ++count;
        const int width = count >= 2 ? 2 : 1;
        switch (letter) {
            case 'y':
                // One or two letters give the last two digits, 05 for 2005; three or more give
                // four digits.
                out += count <= 2 ? padded(p.year % 100, 2) : padded(p.year, 4);
                break;
            case 'm':
                // `m` means the month even after an hour; minutes are written with `n`.
                out += padded(p.month, width);
                break;
            case 'd':
                out += padded(p.day, width);
                break;
            case 'h':
                out += padded(p.hour, width);
                break;
            case 'n':
                out += padded(p.minute, width);
                break;
            case 's':
                out += padded(p.second, width);
                break;
            case 'g': {
                const Era era = japaneseEra(p.year, p.month, p.day);
                out += count == 1 ? firstCharacter(era.name) : era.name;
                break;
            }
            case 'e':
                out += padded(japaneseEra(p.year, p.month, p.day).year, width);
                break;
            default:
                // Copies the run from the format itself, which keeps its case and passes the bytes
                // of Japanese characters through unchanged.
                out.append(format.substr(i, static_cast<std::size_t>(count)));
                break;
        }
        i += static_cast<std::size_t>(count);
    }
    return out;
}

}  // namespace text
