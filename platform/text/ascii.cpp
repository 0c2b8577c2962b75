/*
 * Lifts the header's one-character helpers to whole texts, byte by byte; the case conversions
 * change a copy and return it.
 */
#include "platform/text/ascii.h"

#include <algorithm>

namespace text {

bool allDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return isDigit(c); });
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = lowerAscii(c);
    }
    return out;
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = upperAscii(c);
    }
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    // The size test must come first, because std::equal reads as many bytes from `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

}  // namespace text
