/*
 * Decides whether typed page values fit what the layout files can store, and builds the message
 * for those that do not. Both validity checks test the characters first and convert only then, so
 * strtold never meets a sign, an exponent or a letter.
 */
#include "layouteditor/pagedesigncheck.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text/ascii.h"
#include "platform/text/cp932.h"

namespace layouteditor {

bool IsDecimalText(std::string_view text) {
    int points = 0;
    for (const char c : text) {
        if (c == '.') {
            ++points;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return points <= 1;
}

bool ValidMillimetres(std::string_view text) {
    if (!IsDecimalText(text)) {
        return false;
    }
    // Leading zeros must not make a long text of a small value fail, nor a long one overflow.
    const std::string digits(text);
    return digits.empty() || digits == "." || std::strtold(digits.c_str(), nullptr) <= 3276.7L;
}

bool ValidCount(std::string_view text) {
    if (!text::allDigits(text)) {
        return false;
    }
    const std::string digits(text);
    return digits.empty() || std::strtold(digits.c_str(), nullptr) <= 32767.0L;
}

std::string InvalidValueMessage(const std::string& text, const std::string& hint) {
    return text + " は" + hint + "に適した値ではありません。";
}

std::string InvalidValueMessage(const std::string& text, const std::string& hint, bool count) {
    std::string message = InvalidValueMessage(text, hint);
    // The limit itself is not tested here, so the caller must already have refused the value:
    // 40000 in a count edit gets the range line, 12a does not, but an accepted 5 would get it too.
    if (!text.empty() && (count ? text::allDigits(text) : IsDecimalText(text) && text != ".")) {
        message += std::string("\r\n0 から ") + (count ? "32767" : "3276.7") + " の数値を入力してください。";
    }
    return message;
}

std::string StoredLayoutName(const std::string& typed) {
    return text::fitSjis(typed, 24);
}

}  // namespace layouteditor
