#include "platform/text/pathtext.h"

#include "platform/text/cp932.h"

namespace text {

namespace {

constexpr char32_t kEscapeBase = 0xF700;  // U+F780 to U+F7FF stand for the bytes 0x80 to 0xFF

// The length of the well-formed UTF-8 character at `s[pos]` and its code point; 0 when the bytes
// there are no such character (a stray or trailing byte, an overlong form, a surrogate).
std::size_t utf8Char(std::string_view s, std::size_t pos, char32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    const unsigned char b = byte(0);
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    // Lead byte: the sequence length, the lead's payload bits and the least code point that needs
    // that length (a smaller one is an overlong form).
    struct Lead {
        unsigned char mask;
        unsigned char value;
        std::size_t length;
        char32_t least;
    };
    constexpr Lead kLeads[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
    const Lead* lead = nullptr;
    for (const Lead& l : kLeads) {
        if ((b & l.mask) == l.value) {
            lead = &l;
        }
    }
    if (lead == nullptr) {
        return 0;
    }
    const std::size_t n = lead->length;
    const char32_t min = lead->least;
    cp = b & static_cast<unsigned char>(~lead->mask);
    if (pos + n > s.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

bool isEscape(char32_t cp) {
    return cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF;
}

void appendUtf8(std::string& out, char32_t cp) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

bool isUtf8(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        char32_t cp = 0;
        const std::size_t n = utf8Char(s, pos, cp);
        if (n == 0) {
            return false;
        }
        pos += n;
    }
    return true;
}

}  // namespace

std::string pathToText(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t pos = 0; pos < path.size();) {
        char32_t cp = 0;
        const std::size_t n = utf8Char(path, pos, cp);
        if (n != 0 && !isEscape(cp)) {
            out.append(path.substr(pos, n));
            pos += n;
            continue;
        }
        // Only bytes from 0x80 up are ever escaped: an ASCII byte is always a character.
        const std::size_t count = n == 0 ? 1 : n;
        for (std::size_t i = 0; i < count; ++i) {
            appendUtf8(out, kEscapeBase + static_cast<unsigned char>(path[pos + i]));
        }
        pos += count;
    }
    return out;
}

std::string pathFromText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t n = utf8Char(text, pos, cp);
        if (n == 0) {
            out += text[pos++];  // not a text of pathToText: the bytes are the path
        } else if (isEscape(cp)) {
            out += static_cast<char>(cp - kEscapeBase);
            pos += n;
        } else {
            out.append(text.substr(pos, n));
            pos += n;
        }
    }
    return out;
}

std::string displayPath(std::string_view path) {
    const std::string bytes = pathFromText(path);
    std::string out;
    out.reserve(bytes.size());
    std::size_t start = 0;
    while (start <= bytes.size()) {
        const std::size_t slash = bytes.find('/', start);
        const std::size_t end = slash == std::string::npos ? bytes.size() : slash;
        const std::string_view name = std::string_view(bytes).substr(start, end - start);
        out += isUtf8(name) ? std::string(name) : fromSjis(name);
        if (slash == std::string::npos) {
            break;
        }
        out += '/';
        start = slash + 1;
    }
    return out;
}

}  // namespace text
