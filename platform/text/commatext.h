#pragma once

#include <string>
#include <string_view>
#include <vector>

// The comma-text line form of the small settings files and of quoted CSV records. Both functions
// work on CP932 bytes: a double-byte character is stepped over whole, so its trail byte is never
// taken for a quote, comma or blank.
namespace text {

// Splits a line into its items. Blanks and control characters (code 1-32) before an item are
// skipped; an item that begins with a double quote runs to the closing quote, two quotes inside
// standing for one (a missing closing quote ends the item at the line's end); any other item runs
// to the next comma or the next blank or control character, so an unquoted blank separates items
// too. A comma that is the line's last byte adds an empty item. A zero byte ends the line.
std::vector<std::string> splitCommaText(std::string_view line);

// Joins items into a line: an item holding a blank, a character of code 32 or below, a double
// quote or a comma is written in double quotes with its inner quotes doubled; an empty item is
// written as nothing, except that a list of exactly one empty item is written as two quotes.
std::string joinCommaText(const std::vector<std::string>& items);

// A value of a CSV record (CP932 bytes): one holding a comma, a double quote, a CR or a LF is
// enclosed in double quotes with its inner quotes doubled; any other stays as it is.
std::string csvValue(std::string_view sjis);

// The lines of a small settings file (CP932, lines ending in CR LF or LF), each split into its
// items and converted to UTF-8.
std::vector<std::vector<std::string>> readCommaTextLines(std::string_view sjisFile);

// One line of such a file: the UTF-8 items as CP932 (a character without a CP932 form becomes
// "?") in the comma-text form, ended by CR LF.
std::string commaTextLine(const std::vector<std::string>& utf8Items);

}  // namespace text
