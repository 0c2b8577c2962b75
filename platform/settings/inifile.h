#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// A settings file with the semantics of the Windows profile routines (`ze80.ini`): sections and
// keys are matched without regard to case and to blanks around them, a missing file, section or
// key reads as the caller's default, and a write creates what is missing while leaving every other
// line of the file as it was. The file is CP932 on disk.
//
// Every call reads the file anew, so a change written by another program is seen at once. A file
// that exists but cannot be read reads as empty; writing to it is refused rather than replacing it.
// Writes replace the file through a temporary file, so a failed write leaves the old file whole.
class IniFile {
public:
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    // The key's value with blanks around it trimmed and one pair of enclosing quotes (" or ')
    // removed; `defaultValue` when the key is missing. A key present with an empty value reads
    // as "".
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue = {}) const;
    // The value as a decimal integer (a leading sign allowed); `defaultValue` when the key is
    // missing or its value is not a number.
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // readInteger() != 0.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;

    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    // The key names of the section in file order.
    std::vector<std::string> readSection(std::string_view section) const;

    // Writes "key=value". Throws std::invalid_argument for an empty section or key, a section
    // name with "]", a key with "=" or a leading "[" or ";", or a line break anywhere;
    // text::EncodingError for a character without a CP932 form; std::runtime_error when the file
    // cannot be written. Nothing is changed when it throws.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    // Writes "1" or "0".
    void writeBool(std::string_view section, std::string_view key, bool value);
    // Removes the key; nothing happens when the file, section or key is missing.
    void deleteKey(std::string_view section, std::string_view key);

private:
    std::filesystem::path path_;
};

// The decimal integer of `text` (optional sign, digits, blanks around it); nullopt otherwise or
// when it does not fit an int.
std::optional<int> parseInteger(std::string_view text);

}  // namespace settings
