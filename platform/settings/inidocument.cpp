/*
 * Holds an INI file as a list of lines, with the raw bytes and line end of each beside the kind,
 * name and value parsed from it. Lookups use the parsed parts and bytes() joins the raw ones, so
 * lines that no change touched come out byte for byte, comments and odd lines included. set()
 * encodes a line through the codec and parses it again, which keeps both sides in step. Sections
 * and keys are found without regard to case or to blanks around the name.
 */
#include "platform/settings/inidocument.h"
#include "platform/text/ascii.h"
#include "platform/text/format.h"

#include <algorithm>

namespace settings {

// A line feed inside a value would read back as two lines, and a carriage return at its end can be
// taken for part of the line end.
bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

IniDocument::Codec IniDocument::utf8Codec() {
    const auto same = [](std::string_view s) { return std::string(s); };
    return {same, same};
}

IniDocument::IniDocument(std::string_view bytes, Codec codec) : codec_(std::move(codec)) {
    bool eolSeen = false;
    while (!bytes.empty()) {
        // 0x0A and 0x0D are never the second byte of a CP932 character, so splitting the raw
        // bytes at them is safe before decoding.
        const auto nl = bytes.find('\n');
        Line line;
        // A last line without a line end keeps its eol empty, so bytes() adds none.
        if (nl == std::string_view::npos) {
            line.raw = std::string(bytes);
            bytes = {};
        } else {
            line.raw = std::string(bytes.substr(0, nl));
            line.eol = "\n";
            bytes.remove_prefix(nl + 1);
            if (!line.raw.empty() && line.raw.back() == '\r') {
                line.raw.pop_back();
                line.eol = "\r\n";
            }
            // The first line end found becomes the one for lines added later; lines already there
            // keep their own, even in a mixed file.
            if (!eolSeen) {
                eol_ = line.eol;
                eolSeen = true;
            }
        }
        parse(line);
        lines_.push_back(std::move(line));
    }
}

void IniDocument::parse(Line& line) const {
    // set() parses a line a second time, so the results of the earlier parse must be cleared.
    line.kind = Line::Other;
    line.name.clear();
    line.value.clear();
    const std::string text = codec_.decode(line.raw);
    const std::string_view t = text::trimBlanks(text);
    if (t.empty() || t.front() == ';') {
        return;
    }
    if (t.front() == '[') {
        const auto close = t.find(']');
        line.kind = Line::Section;
        // For "[Main] x" the bracket is at 5, so 4 characters from 1 give "Main". Without a
        // closing bracket the rest of the line is the name.
        line.name =
            std::string(text::trimBlanks(t.substr(1, close == std::string_view::npos ? t.npos : close - 1)));
        return;
    }
    // The first "=" divides the line, so "path=a=b" has the value "a=b". A line without one stays
    // Other and is merely kept.
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) {
        return;
    }
    line.kind = Line::Key;
    line.name = std::string(text::trimBlanks(t.substr(0, eq)));
    line.value = std::string(text::trimBlanks(t.substr(eq + 1)));
}

// Returns the index of the header and the index just past the section's last line: for "[A]",
// "x=1", "[B]" the section A is {0, 2}. When a name occurs twice only the first section is found,
// and lines before the first header belong to none.
std::optional<std::pair<std::size_t, std::size_t>> IniDocument::findSection(std::string_view section) const {
    section = text::trimBlanks(section);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Line::Section && text::equalsNoCase(lines_[i].name, section)) {
            std::size_t end = i + 1;
            while (end < lines_.size() && lines_[end].kind != Line::Section) {
                ++end;
            }
            return std::make_pair(i, end);
        }
    }
    return std::nullopt;
}

// The first of several equal keys counts. "key=" gives an empty string, a missing key or section
// gives nullopt.
std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const {
    const auto range = findSection(section);
    if (!range) {
        return std::nullopt;
    }
    key = text::trimBlanks(key);
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        if (lines_[i].kind == Line::Key && text::equalsNoCase(lines_[i].name, key)) {
            return lines_[i].value;
        }
    }
    return std::nullopt;
}

bool IniDocument::hasSection(std::string_view section) const {
    return findSection(section).has_value();
}

std::vector<std::string> IniDocument::keys(std::string_view section) const {
    std::vector<std::string> names;
    const auto range = findSection(section);
    if (!range) {
        return names;
    }
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        if (lines_[i].kind != Line::Key) {
            continue;
        }
        // A repeated key is listed once, in the spelling of its first line, which is also the one
        // value() reads.
        const bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return text::equalsNoCase(n, lines_[i].name);
        });
        if (!seen) {
            names.push_back(lines_[i].name);
        }
    }
    return names;
}

// Unlike keys(), this lists a repeated name as often as it occurs.
std::vector<std::string> IniDocument::sections() const {
    std::vector<std::string> names;
    for (const auto& line : lines_) {
        if (line.kind == Line::Section) {
            names.push_back(line.name);
        }
    }
    return names;
}

// Takes bytes that are already encoded. The new line gets a line end even as the last one: "b=2"
// put after an unended "a=1" gives "a=1\nb=2\n" when eol_ is "\n".
void IniDocument::insertLine(std::size_t at, std::string raw) {
    // The line before the new one must end, or the two would run together.
    if (at > 0 && lines_[at - 1].eol.empty()) {
        lines_[at - 1].eol = eol_;
    }
    Line line;
    line.raw = std::move(raw);
    line.eol = eol_;
    parse(line);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    section = text::trimBlanks(section);
    key = text::trimBlanks(key);
    const auto range = findSection(section);
    if (!range) {
        // Encode everything before changing anything, so a refused character leaves the
        // document as it was.
        std::string header = codec_.encode("[" + std::string(section) + "]");
        std::string entry = codec_.encode(std::string(key) + "=" + std::string(value));
        insertLine(lines_.size(), std::move(header));
        insertLine(lines_.size(), std::move(entry));
        return;
    }
    // A new key goes after the section's last key, or right below the header if there is none.
    // Blank lines and comments before the next section thus stay behind it: in "[A]", "x=1", "",
    // "[B]" it is inserted at 2.
    std::size_t insertAt = range->first + 1;
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        if (lines_[i].kind != Line::Key) {
            continue;
        }
        if (text::equalsNoCase(lines_[i].name, key)) {
            Line& line = lines_[i];
            // Keeps the file's own spelling of the key, but not the blanks around "=". If the
            // encoding throws, the line is still unchanged.
            line.raw = codec_.encode(line.name + "=" + std::string(value));
            parse(line);
            return;
        }
        insertAt = i + 1;
    }
    insertLine(insertAt, codec_.encode(std::string(key) + "=" + std::string(value)));
}

bool IniDocument::remove(std::string_view section, std::string_view key) {
    const auto range = findSection(section);
    if (!range) {
        return false;
    }
    key = text::trimBlanks(key);
    const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(range->first + 1);
    const auto last = lines_.begin() + static_cast<std::ptrdiff_t>(range->second);
    // Removes every line of that key in the section; a duplicate left behind would become the
    // value that value() finds. The section's other lines keep their order, and the header stays
    // even when no key is left.
    const auto kept = std::remove_if(
        first, last, [&](const Line& l) { return l.kind == Line::Key && text::equalsNoCase(l.name, key); });
    if (kept == last) {
        return false;
    }
    lines_.erase(kept, last);
    return true;
}

std::string IniDocument::bytes() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line.raw;
        out += line.eol;
    }
    return out;
}

}  // namespace settings
