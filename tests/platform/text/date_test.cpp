/*
 * Converts calendar dates and times to a day number and back, and checks the texts formatted from
 * such numbers. The number is a double whose whole part counts days from 1899-12-30 and whose
 * fraction is the time of day. Fixed tables pin known values and both ends of the range,
 * 0001-01-01 and 9999-12-31, and a loop then checks that encoding and decoding undo each other in
 * between. Input outside the calendar or the range gives nullopt, or an empty text when
 * formatting.
 */
#include "platform/text/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

namespace {

// 1900-01-01 is 2 and 1900-03-01 is 61, that is 2 + 31 + 28, so February 1900 has no 29th day
// here.
TEST(DateTime, EncodesDaysSince18991230) {
    const struct {
        int year, month, day;
        double expected;
    } cases[] = {
        {1899, 12, 30, 0},   {1899, 12, 29, -1},   {1900, 1, 1, 2},    {1900, 3, 1, 61},
        {2000, 1, 1, 36526}, {2024, 2, 29, 45351}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    // The result is an optional compared with a plain number: an empty one equals no number and
    // fails the row.
    for (const auto& c : cases)
        EXPECT_EQ(text::encodeDate(c.year, c.month, c.day), c.expected)
            << c.year << "-" << c.month << "-" << c.day;
}

// Parts beyond their range are refused, not carried over: 24:00:00 does not become the next
// midnight, nor second 60 the next minute. 1900 is no leap year, being divisible by 100 but not by
// 400.
TEST(DateTime, RefusesInvalidDatesAndTimes) {
    EXPECT_EQ(text::encodeDate(2023, 2, 29), std::nullopt);
    EXPECT_EQ(text::encodeDate(1900, 2, 29), std::nullopt);
    EXPECT_EQ(text::encodeDate(2024, 4, 31), std::nullopt);
    EXPECT_EQ(text::encodeDate(2024, 13, 1), std::nullopt);
    EXPECT_EQ(text::encodeDate(2024, 0, 1), std::nullopt);
    EXPECT_EQ(text::encodeDate(2024, 1, 0), std::nullopt);
    EXPECT_EQ(text::encodeDate(0, 1, 1), std::nullopt);
    EXPECT_EQ(text::encodeDate(10000, 1, 1), std::nullopt);
    EXPECT_EQ(text::encodeDateTime(2024, 1, 5, 24, 0, 0), std::nullopt);
    EXPECT_EQ(text::encodeDateTime(2024, 1, 5, 0, 60, 0), std::nullopt);
    EXPECT_EQ(text::encodeDateTime(2024, 1, 5, 0, 0, 60), std::nullopt);
    EXPECT_EQ(text::encodeDateTime(2024, 1, 5, 0, 0, 0, 1000), std::nullopt);
    EXPECT_EQ(text::encodeDateTime(2024, 1, 5, -1, 0, 0), std::nullopt);
}

// Before 1899-12-30 the whole part counts back but the fraction still runs forward.
TEST(DateTime, TimeOfDayIsTheFractionOnBothSidesOfDayZero) {
    EXPECT_EQ(text::encodeDateTime(2024, 1, 5, 6, 0, 0), 45296.25);
    // Day -1 plus a quarter of a day running forward is written -1.25, not the -0.75 of plain
    // addition.
    EXPECT_EQ(text::encodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
    EXPECT_EQ(text::encodeDateTime(1899, 12, 30, 12, 0, 0), 0.5);

    // -0.5 means noon of day zero just as 0.5 does, because the whole part is 0 in both. The value
    // -1.999999999 is the last instant of 12-29 and rounds forward to 12-30, not back to day -2.
    const struct {
        double value;
        text::DateTimeParts expected;
    } cases[] = {
        {45296.25, {2024, 1, 5, 6, 0, 0, 0}},        {-1.25, {1899, 12, 29, 6, 0, 0, 0}},
        {-0.5, {1899, 12, 30, 12, 0, 0, 0}},         {-2.75, {1899, 12, 28, 18, 0, 0, 0}},
        {45296.999999999, {2024, 1, 6, 0, 0, 0, 0}},  // rounds up to the next midnight
        {-1.999999999, {1899, 12, 30, 0, 0, 0, 0}},  {2958465.5, {9999, 12, 31, 12, 0, 0, 0}},
        {-693593.0, {1, 1, 1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::decodeDateTime(c.value), c.expected) << c.value;

    const auto withMs = text::encodeDateTime(2024, 12, 31, 23, 59, 59, 999);
    // Guards the dereference below; without a value the test ends here.
    ASSERT_TRUE(withMs.has_value());
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments.
    EXPECT_EQ(text::decodeDateTime(*withMs), (text::DateTimeParts{2024, 12, 31, 23, 59, 59, 999}));
}

TEST(DateTime, EncodeAndDecodeAgreeOverTheWholeRange) {
    // Steps of 97 days visit about 37,650 dates. The first day is among them, but the last stop is
    // 2958457, so the final day rests on the fixed tables.
    for (int dayNo = -693593; dayNo <= 2958465; dayNo += 97) {
        const auto p = text::decodeDateTime(dayNo);
        ASSERT_TRUE(p.has_value()) << dayNo;
        ASSERT_EQ(text::encodeDate(p->year, p->month, p->day), dayNo) << dayNo;
        // % keeps the sign of a negative day, so 86400 is added and the remainder taken again. Day
        // -1 would give 86399 * 997 = 86139803 ms, or 23:55:39.803. The largest product stays
        // below the 86400000 ms of a day and fits an int.
        const int ms = (dayNo % 86400 + 86400) % 86400 * 997;  // spread over the day
        const auto dt = text::encodeDateTime(p->year, p->month, p->day, ms / 3'600'000, ms / 60'000 % 60,
                                             ms / 1000 % 60, ms % 1000);
        ASSERT_TRUE(dt.has_value());
        const auto back = text::decodeDateTime(*dt);
        ASSERT_TRUE(back.has_value());
        // Puts the parts back together and demands the same millisecond, so decoding must round
        // away the error of the binary fraction.
        ASSERT_EQ(((back->hour * 60 + back->minute) * 60 + back->second) * 1000 + back->millisecond, ms)
            << dayNo;
    }
}

TEST(DateTime, DamagedValuesDecodeToNothing) {
    // -693594 and 2958466 are the first days outside the range. 2958465.9999999999 is closer to
    // 2958466 than a double can tell apart, so it is that same value.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), -693594.0, 2958466.0, 2958465.9999999999,
                       1e300, -1e300}) {
        EXPECT_EQ(text::decodeDateTime(bad), std::nullopt) << bad;
        EXPECT_EQ(text::formatDateTime("yyyy/mm/dd", bad), "") << bad;
    }
}

// A month that does not exist has 0 days instead of raising an error.
TEST(DateTime, DaysInMonth) {
    EXPECT_EQ(text::daysInMonth(2024, 2), 29);
    EXPECT_EQ(text::daysInMonth(2023, 2), 28);
    EXPECT_EQ(text::daysInMonth(1900, 2), 28);
    EXPECT_EQ(text::daysInMonth(2000, 2), 29);
    EXPECT_EQ(text::daysInMonth(2024, 4), 30);
    EXPECT_EQ(text::daysInMonth(2024, 12), 31);
    EXPECT_EQ(text::daysInMonth(2024, 13), 0);
}

TEST(FormatDateTime, PicturesOfDatesAndTimes) {
    // Month, day, hour, minute and second are all single digits and all different, so the table
    // tells "m" from "mm" and shows a part that lands in the wrong place. Minutes are "n", since
    // "m" is the month.
    const double dt = *text::encodeDateTime(2024, 1, 5, 6, 7, 8);
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"yyyy/mm/dd", "2024/01/05"},
        {"yy/mm/dd", "24/01/05"},
        {"yyyy-mm-dd", "2024-01-05"},
        {"mm/dd", "01/05"},
        {"m/d", "1/5"},
        {"yyyy", "2024"},
        {"yyyymmdd_hhnnss", "20240105_060708"},
        {"h:n:s", "6:7:8"},
        {"ggg", "令和"},
        {"gg", "令和"},
        {"g", "令"},
        {"e", "6"},
        {"ee", "06"},
        {"ee/mm/dd", "06/01/05"},
        {"ggge年m月d日", "令和6年1月5日"},
        {"YYYY/MM/DD", "2024/01/05"},
        {"'yyyy'\"mm\"", "yyyymm"},
        {"", "2024/01/05 6:07:08"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::formatDateTime(c.format, dt), c.expected) << c.format;
    // With an empty format the time is written only when there is one; at midnight the date stands
    // alone.
    EXPECT_EQ(text::formatDateTime("", *text::encodeDate(2024, 1, 5)), "2024/01/05");
    EXPECT_EQ(text::formatDateTime("yy", *text::encodeDate(2005, 1, 5)), "05");
}

// The first year of an era is 1, so 2019-04-30 is 2019 - 1989 + 1 = 31. Days of 1868 before
// September 8 count as year 1 too, and 1899-12-30, whose number is 0, is formatted like other
// dates.
TEST(FormatDateTime, JapaneseErasChangeOnTheirFirstDay) {
    const struct {
        int year, month, day;
        const char* expected;
    } cases[] = {
        {2019, 5, 1, "令和01"},   {2019, 4, 30, "平成31"},  {1989, 1, 8, "平成01"},   {1989, 1, 7, "昭和64"},
        {1926, 12, 25, "昭和01"}, {1926, 12, 24, "大正15"}, {1912, 7, 30, "大正01"},  {1912, 7, 29, "明治45"},
        {1868, 9, 8, "明治01"},   {1868, 1, 1, "明治01"},   {1899, 12, 30, "明治32"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::formatDateTime("gggee", *text::encodeDate(c.year, c.month, c.day)), c.expected)
            << c.year << "-" << c.month << "-" << c.day;
}

TEST(DateTime, TodayIsTheLocalDateAtMidnight) {
    // Taken before and after the reference date, so a midnight passing during the test does not
    // fail it.
    const double before = text::today();
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&t, &local), nullptr);
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    const double expected = *text::encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const double current = text::now();
    const double after = text::today();
    EXPECT_TRUE(before == expected || after == expected);  // the day may turn between the calls
    EXPECT_EQ(before, std::floor(before));
    EXPECT_GE(current, before);
    // now() carries a time of day, so it may exceed today() but must stay below the following
    // midnight.
    EXPECT_LT(current, after + 1);
}

}  // namespace
