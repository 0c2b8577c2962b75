#pragma once

#include <optional>
#include <string>
#include <string_view>

// Date-times as the system stores them in tables and files: a double counting days since
// 1899-12-30 00:00, the fraction being the time of day. Before that day the whole part counts back
// while the fraction still runs forward from midnight: -1.25 is 1899-12-29 06:00. Valid for the
// years 1 to 9999.
namespace text {

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    friend bool operator==(const DateTimeParts&, const DateTimeParts&) = default;
};

bool isLeapYear(int year);

// Days of `month` in `year`; 0 for a month outside 1..12.
int daysInMonth(int year, int month);

// The date at midnight; nothing for an invalid date (2023-02-29, month 13, year 0 or 10000).
std::optional<double> encodeDate(int year, int month, int day);

// Nothing for an invalid date or a time outside 00:00:00.000..23:59:59.999.
std::optional<double> encodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                     int millisecond = 0);

// The parts of a date-time, the time rounded to the millisecond (23:59:59.9996 is the next day).
// Nothing for NaN, the infinities and values outside the years 1 to 9999, as a damaged field may hold.
std::optional<DateTimeParts> decodeDateTime(double dateTime);

// The local date at midnight, and the local date and time.
double today();
double now();

// Japanese era of a date ("令和"), and its year (2019-05-01 is 令和 1). Dates before 1868-09-08 count
// as 明治, so their era year is 1 or less.
struct Era {
    std::string_view name;
    int year;
};
Era japaneseEra(int year, int month, int day);

// Formats a date-time with the classic picture letters, matched without regard to case:
//   "yyyy" four-digit year, "yy" (or "y") two-digit year;
//   "mm"/"m" month, "dd"/"d" day, "hh"/"h" hour, "nn"/"n" minute, "ss"/"s" second,
//            each with and without a leading zero;
//   "gg" (or more) the era name ("平成"), "g" its first character ("平");
//   "ee" (or more) the year of the era with two digits, "e" without a leading zero;
//   '..' and ".." literal text; any other character is copied as it stands.
// An empty picture gives "yyyy/mm/dd", followed by " h:nn:ss" unless the time is exactly midnight.
// A value that decodeDateTime refuses gives an empty text.
std::string formatDateTime(std::string_view format, double dateTime);

}  // namespace text
