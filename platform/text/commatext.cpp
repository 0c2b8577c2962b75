/*
 * Turns comma-text lines into items and items back into lines. Reading splits the raw CP932 bytes
 * first and converts each item to UTF-8 afterwards; writing encodes each item first and joins
 * afterwards. That order matters, since the stepping by sjisCharLength only fits CP932 bytes. The
 * CSV form quotes by a narrower rule than the comma-text form: a blank alone does not call for
 * quotes there.
 */
#include "platform/text/commatext.h"

#include <algorithm>

#include "platform/text/cp932.h"

namespace text {
namespace {

bool isBlankOrControl(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 1 && b <= 32;
}

}  // namespace

std::vector<std::string> splitCommaText(std::string_view line) {
    // Nothing after a zero byte belongs to the line.
    if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
        line = line.substr(0, nul);
    }
    std::vector<std::string> items;
    std::size_t p = 0;
    const auto skipBlanks = [&] {
        while (p < line.size() && isBlankOrControl(line[p])) {
            ++p;
        }
    };
    skipBlanks();
    while (p < line.size()) {
        std::string item;
        if (line[p] == '"') {
            ++p;
            while (p < line.size()) {
                // Two quotes add one and the item goes on, so "a""b" gives a"b; a single quote
                // closes the item. Text right after the closing quote starts a new item even
                // without a comma.
                if (line[p] == '"') {
                    if (p + 1 < line.size() && line[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                const std::size_t n = sjisCharLength(line, p);
                item.append(line.substr(p, n));
                p += n;
            }
        } else {
            const std::size_t start = p;
            // A quote inside an unquoted item is an ordinary character. At a comma the loop takes
            // nothing and the item stays empty, so a,,b gives three items.
            while (p < line.size() && !isBlankOrControl(line[p]) && line[p] != ',') {
                p += sjisCharLength(line, p);
            }
            item.assign(line.substr(start, p - start));
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (p < line.size() && line[p] == ',') {
            // Only a comma in the very last position adds the empty item: "a," gives two items,
            // but "a, " with a blank after the comma gives one.
            if (p + 1 == line.size()) {
                items.emplace_back();
            }
            ++p;
            skipBlanks();
        }
    }
    return items;
}

std::string joinCommaText(const std::vector<std::string>& items) {
    // Without this case the line would be empty, and splitCommaText would read it back as no items
    // at all.
    if (items.size() == 1 && items.front().empty()) {
        return "\"\"";
    }
    std::string line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& item = items[i];
        if (i > 0) {
            line += ',';
        }
        bool quote = false;
        for (std::size_t p = 0; p < item.size(); p += sjisCharLength(item, p)) {
            const char c = item[p];
            // Through the unsigned cast a byte from 0x80 up stays above 32; as a negative char it
            // would force quotes around Japanese text.
            if (static_cast<unsigned char>(c) <= 32 || c == '"' || c == ',') {
                quote = true;
                break;
            }
        }
        if (!quote) {
            line += item;
            continue;
        }
        line += '"';
        for (std::size_t p = 0; p < item.size();) {
            const std::size_t n = sjisCharLength(item, p);
            if (n == 1 && item[p] == '"') {
                line += '"';
            }
            line.append(item, p, n);
            p += n;
        }
        line += '"';
    }
    return line;
}

std::string csvValue(std::string_view sjis) {
    // A plain byte search is enough here: CP932 trail bytes start at 0x40, above all four of these
    // characters.
    if (sjis.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(sjis);
    }
    std::string quoted = "\"";
    for (std::size_t p = 0; p < sjis.size();) {
        const std::size_t n = sjisCharLength(sjis, p);
        if (n == 1 && sjis[p] == '"') {
            quoted += '"';
        }
        quoted.append(sjis, p, n);
        p += n;
    }
    return quoted + "\"";
}

std::vector<std::vector<std::string>> readCommaTextLines(std::string_view sjisFile) {
    std::vector<std::vector<std::string>> lines;
    std::size_t start = 0;
    while (start < sjisFile.size()) {
        // Without a further LF the minimum turns npos into the file's size, and `start` then
        // passes the end and stops the loop. A final LF adds no extra line, while a blank line in
        // between yields an empty list.
        const std::size_t end = std::min(sjisFile.find('\n', start), sjisFile.size());
        std::string_view line = sjisFile.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        std::vector<std::string> items = splitCommaText(line);
        for (std::string& item : items) {
            item = fromSjis(item);
        }
        lines.push_back(std::move(items));
        start = end + 1;
    }
    return lines;
}

std::string commaTextLine(const std::vector<std::string>& utf8Items) {
    std::vector<std::string> items;
    items.reserve(utf8Items.size());
    for (const std::string& item : utf8Items) {
        items.push_back(toSjisLossy(item));
    }
    return joinCommaText(items) + "\r\n";
}

}  // namespace text
