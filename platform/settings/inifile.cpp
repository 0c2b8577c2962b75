/*
 * Reads and changes a CP932 ini file by loading it whole for each call. The readers go through
 * load() and put their question to a fresh IniDocument, so no parsed state outlives a call and two
 * reads in a row may see different versions of the file. The writers run their change inside
 * update(), which holds the folder lock from the read to the replacement. The integer and bool
 * calls build on the others and on parseInteger().
 */
#include "platform/settings/inifile.h"

#include <charconv>
#include <optional>
#include <stdexcept>

#include "platform/settings/inidocument.h"
#include "platform/settings/safefile.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace settings {
namespace {

IniDocument::Codec cp932Codec() {
    return {[](std::string_view bytes) { return text::fromSjis(bytes); },
            [](std::string_view utf8) { return text::toSjis(utf8); }};
}

IniDocument load(const std::filesystem::path& path) {
    std::optional<std::string> bytes;
    try {
        bytes = readWholeFile(path);
    } catch (const std::runtime_error&) {
        // The profile routines read an unreadable file as an empty one; every reader then
        // falls back to its own default.
        bytes.reset();
    }
    return IniDocument(bytes.value_or(std::string()), cp932Codec());
}

// Trimming touches only the local views: a name made of blanks then counts as empty, and front()
// looks at the first character that is not blank. The emptiness test has to come first, because
// front() needs at least one character.
void checkNames(std::string_view section, std::string_view key) {
    section = text::trimBlanks(section);
    key = text::trimBlanks(key);
    if (section.empty() || key.empty()) {
        throw std::invalid_argument("設定ファイルのセクション名とキー名は空にできません");
    }
    if (hasLineBreak(section) || section.find(']') != std::string_view::npos) {
        throw std::invalid_argument("設定ファイルのセクション名が不正です: " + std::string(section));
    }
    if (hasLineBreak(key) || key.find('=') != std::string_view::npos || key.front() == '[' ||
        key.front() == ';') {
        throw std::invalid_argument("設定ファイルのキー名が不正です: " + std::string(key));
    }
}

// Reads, changes and writes the file under the folder lock. Changes made by another process
// between our read and write would otherwise be lost.
template <typename Change>
void update(const std::filesystem::path& path, Change change) {
    // A bare file name has no parent path, so the current folder is locked. The lock sits on the
    // folder because replaceFile() puts a new file under the name, and a lock on the old file
    // would not cover it.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    FolderLock lock(folder);
    // Unlike in load(), a read error is left to propagate: going on with an empty document would
    // overwrite the lines that could not be read.
    const std::optional<std::string> bytes = readWholeFile(path);
    IniDocument doc(bytes.value_or(std::string()), cp932Codec());
    // A change that returns false leaves the file untouched, with no rewrite.
    if (change(doc)) {
        replaceFile(path, doc.bytes());
    }
}

}  // namespace

std::optional<int> parseInteger(std::string_view text) {
    text = text::trimBlanks(text);
    // from_chars accepts a leading minus but no plus, so the plus is taken off here.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "12px" stops at "p" and gives nullopt, and so does
    // "2147483648", which is out of range for an int.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const auto value = load(path_).value(section, key);
    if (!value) {
        return std::string(defaultValue);
    }
    const std::string& v = *value;
    // The length test keeps a lone quote as it is, since it would otherwise match itself as both
    // ends. Only one pair goes: ""a"" becomes "a" with its inner quotes.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

int IniFile::readInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const auto value = load(path_).value(section, key);
    if (!value) {
        return defaultValue;
    }
    return parseInteger(*value).value_or(defaultValue);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::sectionExists(std::string_view section) const {
    return load(path_).hasSection(section);
}

bool IniFile::valueExists(std::string_view section, std::string_view key) const {
    return load(path_).value(section, key).has_value();
}

std::vector<std::string> IniFile::readSection(std::string_view section) const {
    return load(path_).keys(section);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    checkNames(section, key);
    if (hasLineBreak(value)) {
        throw std::invalid_argument("設定ファイルの値に改行は使えません: " + std::string(key));
    }
    update(path_, [&](IniDocument& doc) {
        doc.set(section, key, value);
        return true;
    });
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::deleteKey(std::string_view section, std::string_view key) {
    std::error_code ec;
    // Without this test a missing folder would make the lock in update() throw, although there is
    // nothing to delete.
    if (!std::filesystem::exists(path_, ec)) {
        return;
    }
    update(path_, [&](IniDocument& doc) { return doc.remove(section, key); });
}

}  // namespace settings
