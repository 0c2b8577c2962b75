#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// True when the text holds a CR or LF: such a text would start a new line, and so a new key or
// section, in a file of lines.
bool hasLineBreak(std::string_view s);

// The lines of one ini-style file. Lines are kept as the bytes read, with their own line ends, so
// a change to one key rewrites that line alone and every other line (comments, blank lines,
// malformed lines, bytes that do not decode) is written back exactly as it was. Sections and
// keys are matched after trimming blanks and without regard to ASCII case; the first section of
// a name and the first key of a name in it count.
class IniDocument {
public:
    // Converts between the bytes of the file and UTF-8. Decoding must not throw; encoding may
    // throw for a character the file's code page lacks.
    struct Codec {
        std::function<std::string(std::string_view)> decode;
        std::function<std::string(std::string_view)> encode;
    };

    static Codec utf8Codec();

    IniDocument(std::string_view bytes, Codec codec);

    // The text after "=" of the key, blanks around it trimmed; nullopt when absent.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;
    // Key names of the section in file order, each name once, as spelled in the file.
    std::vector<std::string> keys(std::string_view section) const;
    // Every section name in file order, as spelled in the file.
    std::vector<std::string> sections() const;

    // Replaces the key's line, or adds the key after the section's last key, or adds the section
    // at the end of the file. An existing key keeps its spelling.
    void set(std::string_view section, std::string_view key, std::string_view value);
    // Removes every line of the key in the section; false when there was none.
    bool remove(std::string_view section, std::string_view key);

    std::string bytes() const;

private:
    struct Line {
        std::string raw;  // the bytes without the line end
        std::string eol;  // "\r\n", "\n" or "" for a last line without one
        enum Kind { Other, Section, Key } kind = Other;
        std::string name;   // section or key name, decoded and trimmed
        std::string value;  // for a key: the decoded text after "=", trimmed
    };

    void parse(Line& line) const;
    // Index of the section's header line and one past its last line; nullopt when absent.
    std::optional<std::pair<std::size_t, std::size_t>> findSection(std::string_view section) const;
    void insertLine(std::size_t at, std::string raw);

    std::vector<Line> lines_;
    std::string eol_ = "\r\n";  // line end of added lines: the file's own, CR LF for a new file
    Codec codec_;
};

}  // namespace settings
