#pragma once

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QJsonValue>
#include <cctype>
#include <cstdlib>
#include <string>

#include "tests/support/xlsxdump.h"

// Cells of the fixed spreadsheet layouts as a reader gets them back: the value, its type and its
// number format.
namespace testsupport {

// The text of a text cell ("" for a cell without a value); a number reads "<number v>" so that a
// text expectation never passes on a number.
inline std::string CellText(const QJsonObject& sheet, const char* ref) {
    const QJsonObject cell = XlsxCell(sheet, ref);
    const QJsonValue value = cell.value("value");
    if (value.isDouble()) {
        return "<number " + std::to_string(value.toDouble()) + ">";
    }
    return Str(value);
}

// Whether `shown` reads as a number the layouts write: an optional minus, digits grouped by commas
// without a leading zero (".5" for a half), and decimals after a point.
inline bool IsLayoutNumberText(const std::string& shown) {
    std::size_t i = shown.starts_with('-') ? 1 : 0;
    const std::size_t point = shown.find('.');
    const std::string whole = shown.substr(i, point == std::string::npos ? std::string::npos : point - i);
    const std::string decimals = point == std::string::npos ? std::string() : shown.substr(point + 1);
    if (whole.empty() && decimals.empty()) {
        return false;
    }
    if (!whole.empty() && whole.front() == '0') {
        return false;
    }
    for (std::size_t k = 0; k < whole.size(); ++k) {
        const std::size_t fromEnd = whole.size() - k;
        const bool comma = fromEnd % 4 == 0;
        if (comma ? whole[k] != ',' : !std::isdigit(static_cast<unsigned char>(whole[k]))) {
            return false;
        }
    }
    for (const char c : decimals) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return point == std::string::npos || !decimals.empty();
}

// A cell shows `shown` as the layouts write it: a number text ("12,000", "1,234.6", ".5") must be a
// number cell of that value with the format "#,###" and one "0" per decimal shown; any other text
// must be a text cell of exactly that text, and "" a cell without a value.
inline ::testing::AssertionResult ShownAs(const QJsonObject& sheet, const char* ref,
                                          const std::string& shown) {
    const QJsonObject cell = XlsxCell(sheet, ref);
    const QJsonValue value = cell.value("value");
    const std::string format = Str(cell.value("format"));
    if (!IsLayoutNumberText(shown)) {
        if (value.isDouble()) {
            return ::testing::AssertionFailure()
                   << ref << " is the number " << value.toDouble() << ", not the text \"" << shown << "\"";
        }
        if (Str(value) != shown) {
            return ::testing::AssertionFailure()
                   << ref << " holds \"" << Str(value) << "\", not \"" << shown << "\"";
        }
        return ::testing::AssertionSuccess();
    }
    std::string plain;
    for (const char c : shown) {
        if (c != ',') {
            plain += c;
        }
    }
    const double expected = std::strtod(plain.c_str(), nullptr);
    const std::size_t point = shown.find('.');
    const std::string expectedFormat =
        point == std::string::npos ? "#,###" : "#,###." + std::string(shown.size() - point - 1, '0');
    if (!value.isDouble()) {
        return ::testing::AssertionFailure() << ref << " holds the " << Str(cell.value("type")) << " \""
                                             << Str(value) << "\", not the number " << shown;
    }
    if (value.toDouble() != expected) {
        return ::testing::AssertionFailure() << ref << " is " << value.toDouble() << ", not " << shown;
    }
    if (format != expectedFormat) {
        return ::testing::AssertionFailure()
               << ref << " has the format \"" << format << "\", not \"" << expectedFormat << "\"";
    }
    return ::testing::AssertionSuccess();
}

// A zero the layouts show as an empty cell: the number 0 in the format "#,###", which shows nothing
// for it.
inline ::testing::AssertionResult ShownAsBlankZero(const QJsonObject& sheet, const char* ref) {
    const QJsonObject cell = XlsxCell(sheet, ref);
    const QJsonValue value = cell.value("value");
    if (!value.isDouble() || value.toDouble() != 0) {
        return ::testing::AssertionFailure()
               << ref << " holds the " << Str(cell.value("type")) << " \""
               << (value.isDouble() ? std::to_string(value.toDouble()) : Str(value))
               << "\", not the number 0";
    }
    if (Str(cell.value("format")) != "#,###") {
        return ::testing::AssertionFailure()
               << ref << " has the format \"" << Str(cell.value("format")) << "\", not \"#,###\"";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
