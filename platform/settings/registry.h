#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

enum class ValueType { None, String, Integer, Binary };

// Thrown when a value is read as a type it cannot be read as (a binary value as text or a number,
// a text or number as binary data).
class WrongValueType : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The per-user registry key of the system, opened the way the settings code opens it: a key path
// such as "Software\VORNAK Software\ZOLT6" and, under it, sections that are subkeys ("6.0",
// "zolreppro", "ZOLT\4.0"). Key paths, sections and value names are matched without regard to
// case. Values are texts, 32-bit integers or binary data.
//
// All keys of a user live in one ini-style UTF-8 file, storePath(): one "[key path]" section per
// key, one line per value ("Name="text"", "Name=int:12", "Name=hex:0a0b"). Every call reads the
// file anew; writes replace it through a temporary file.
class Registry {
public:
    // The key in the user's store.
    explicit Registry(std::string_view keyPath);
    // The key in the given store file (tests, tools).
    Registry(std::filesystem::path store, std::string_view keyPath);

    // The file named by ZOLT6_REGISTRY when set, else "zolt6/registry.ini" in $XDG_CONFIG_HOME
    // (an absolute path), else in ~/.config.
    static std::filesystem::path storePath();

    const std::filesystem::path& store() const { return store_; }
    // The key path without leading, trailing or doubled backslashes.
    const std::string& keyPath() const { return keyPath_; }

    // Whether the key (or its subkey `section`) exists: it holds values or has a subkey that does.
    bool keyExists(std::string_view section = {}) const;
    ValueType valueType(std::string_view section, std::string_view name) const;
    bool valueExists(std::string_view section, std::string_view name) const;
    // The value names of the section, in the order they were first written.
    std::vector<std::string> valueNames(std::string_view section) const;

    // A text value, or an integer as its decimal text; nullopt when missing. Throws
    // WrongValueType for a binary value.
    std::optional<std::string> readString(std::string_view section, std::string_view name) const;
    std::string readString(std::string_view section, std::string_view name,
                           std::string_view defaultValue) const;
    // An integer value, or a text value holding a decimal integer; nullopt when missing or when
    // the text is not a number. Throws WrongValueType for a binary value.
    std::optional<std::int32_t> readInteger(std::string_view section, std::string_view name) const;
    std::int32_t readInteger(std::string_view section, std::string_view name,
                             std::int32_t defaultValue) const;
    // readInteger() != 0.
    bool readBool(std::string_view section, std::string_view name, bool defaultValue) const;
    // A binary value's bytes; nullopt when missing. Throws WrongValueType for a text or integer.
    std::optional<std::vector<std::uint8_t>> readBinary(std::string_view section,
                                                        std::string_view name) const;

    // Writing creates the store file, the key and the section as needed and replaces a value of
    // any type. Throws std::invalid_argument for an empty value name or names with line breaks,
    // "]" in a key path, or "=" or a leading "[" or ";" in a value name; std::runtime_error when
    // the store cannot be written. Nothing is changed when it throws.
    void writeString(std::string_view section, std::string_view name, std::string_view value);
    void writeInteger(std::string_view section, std::string_view name, std::int32_t value);
    // An integer 1 or 0.
    void writeBool(std::string_view section, std::string_view name, bool value);
    void writeBinary(std::string_view section, std::string_view name, const std::vector<std::uint8_t>& value);
    // Removes the value; nothing happens when it is missing.
    void deleteValue(std::string_view section, std::string_view name);

private:
    struct Value;
    std::optional<Value> read(std::string_view section, std::string_view name) const;
    void write(std::string_view section, std::string_view name, const std::string& encoded);
    std::string sectionOf(std::string_view section) const;

    std::filesystem::path store_;
    std::string keyPath_;
};

}  // namespace settings
