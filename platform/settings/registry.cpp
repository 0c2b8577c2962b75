/*
 * Keeps typed values in a UTF-8 ini file, where a section stands for a key path and the text after
 * "=" carries its own type: quotes for text, "int:" for integers, "hex:" for bytes. The public
 * writers encode a value and pass it to write(), which loads, changes and replaces the store under
 * the folder lock. The typed readers go through read(), which decodes the line into a Value, and
 * then convert it or throw WrongValueType. Key paths pass through normalizeKeyPath() on both
 * sides, so differently written backslashes reach the same section. An object holds only the
 * store's path and its key path, no cached contents.
 */
#include "platform/settings/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <variant>

#include "platform/settings/inidocument.h"
#include "platform/settings/inifile.h"
#include "platform/settings/safefile.h"
#include "platform/text/ascii.h"
#include "platform/text/format.h"
#include "platform/text/hex.h"

namespace settings {

// The order of the alternatives matters: valueType() maps index 0 to text, 1 to integer and the
// rest to binary.
struct Registry::Value {
    std::variant<std::string, std::int32_t, std::vector<std::uint8_t>> data;
};

namespace {

// Splits at backslashes, trims each part and joins the parts that are not empty, so
// "\Software\\ZOLT6\" becomes "Software\ZOLT6". An empty path, or one of backslashes alone, gives
// "". A "]" or a line break is refused because the result is written as a "[...]" header line.
std::string normalizeKeyPath(std::string_view path) {
    if (hasLineBreak(path) || path.find(']') != std::string_view::npos) {
        throw std::invalid_argument("レジストリのキー名が不正です: " + std::string(path));
    }
    std::string out;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        // For the last part find() returns npos, which min() turns into the end of the path; pos
        // then becomes size + 1 and the loop stops.
        const auto next = std::min(path.find('\\', pos), path.size());
        const auto part = text::trimBlanks(path.substr(pos, next - pos));
        if (!part.empty()) {
            if (!out.empty()) {
                out += '\\';
            }
            out += part;
        }
        pos = next + 1;
    }
    return out;
}

// The name is trimmed first, so " ;x" is refused just like ";x". The emptiness test stands before
// the front() calls, which need a character.
void checkName(std::string_view name) {
    name = text::trimBlanks(name);
    if (name.empty() || hasLineBreak(name) || name.find('=') != std::string_view::npos ||
        name.front() == '[' || name.front() == ';') {
        throw std::invalid_argument("レジストリの値の名前が不正です: " + std::string(name));
    }
}

const char hexDigits[] = "0123456789abcdef";

// Line breaks must be escaped, as the store holds one value per line. The enclosing quotes protect
// blanks at either end of the text from the trimming in IniDocument, and mark the value as text
// for read().
std::string encodeString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // The cast keeps UTF-8 bytes from 0x80 up out of this branch; where char is signed
                // they would compare as negative. Byte 0x1b, for example, is written as \x1b.
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\x";
                    out += hexDigits[(c >> 4) & 0xF];
                    out += hexDigits[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

// Undoes encodeString() on the text between the outer quotes. An unknown escape, a backslash at
// the very end or a bad \x sequence makes the whole text invalid, so a damaged value is never
// returned in part.
std::optional<std::string> decodeString(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) {
            return std::nullopt;
        }
        switch (s[i]) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // Here i is at the "x", and both i + 1 and i + 2 must lie inside the text. In
                // "\x1f" i is 1 and the size 4, so index 3 is still valid.
                if (i + 2 >= s.size()) {
                    return std::nullopt;
                }
                const int hi = text::hexDigitValue(s[i + 1]);
                const int lo = text::hexDigitValue(s[i + 2]);
                if (hi < 0 || lo < 0) {
                    return std::nullopt;
                }
                out += static_cast<char>(hi * 16 + lo);
                // Skips the two digits; the loop's own ++i then steps past the last of them.
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::string encodeBinary(const std::vector<std::uint8_t>& bytes) {
    std::string out = "hex:";
    for (const auto b : bytes) {
        out += hexDigits[b >> 4];
        out += hexDigits[b & 0xF];
    }
    return out;
}

// An unset or empty HOME falls back to the home folder in the user database.
std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        return pw->pw_dir;
    }
    throw std::runtime_error("ホームフォルダが分かりません");
}

// For writing: a store that exists but cannot be read must not be replaced, so this throws.
IniDocument loadStore(const std::filesystem::path& store) {
    return IniDocument(readWholeFile(store).value_or(std::string()), IniDocument::utf8Codec());
}

// For reading: a store that cannot be read reads as empty, and every reader takes its default.
IniDocument loadStoreForReading(const std::filesystem::path& store) {
    try {
        return loadStore(store);
    } catch (const std::runtime_error&) {
        return IniDocument({}, IniDocument::utf8Codec());
    }
}

}  // namespace

Registry::Registry(std::string_view keyPath) : Registry(storePath(), keyPath) {}

Registry::Registry(std::filesystem::path store, std::string_view keyPath)
    : store_(std::move(store)), keyPath_(normalizeKeyPath(keyPath)) {}

std::filesystem::path Registry::storePath() {
    if (const char* file = std::getenv("ZOLT6_REGISTRY"); file && *file) {
        return file;
    }
    std::filesystem::path config;
    // A relative XDG_CONFIG_HOME is ignored, since the store's place would then change with the
    // current folder.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        config = homeFolder() / ".config";
    }
    return config / "zolt6" / "registry.ini";
}

// Both halves are already normalized, so one backslash between them is enough. An empty section
// means the key itself, and an empty key path leaves the section standing alone.
std::string Registry::sectionOf(std::string_view section) const {
    const std::string sub = normalizeKeyPath(section);
    if (sub.empty()) {
        return keyPath_;
    }
    return keyPath_.empty() ? sub : keyPath_ + "\\" + sub;
}

// Looks at section headers only, not at the values below them. A subkey counts when the character
// after the matched part is a backslash: for key "A\B" the section "A\B\C" matches, while "A\BC"
// does not. The size test comes first so that the index stays inside the name.
bool Registry::keyExists(std::string_view section) const {
    const std::string key = sectionOf(section);
    for (const auto& name : loadStoreForReading(store_).sections()) {
        if (text::equalsNoCase(name, key) ||
            (name.size() > key.size() && name[key.size()] == '\\' &&
             text::equalsNoCase(std::string_view(name).substr(0, key.size()), key))) {
            return true;
        }
    }
    return false;
}

// The form of the text picks the type, and a text that fits no form or fails to decode gives
// nullopt, the same as a missing value. Callers therefore can't tell a damaged line from an absent
// one.
std::optional<Registry::Value> Registry::read(std::string_view section, std::string_view name) const {
    const auto text = loadStoreForReading(store_).value(sectionOf(section), name);
    if (!text) {
        return std::nullopt;
    }
    const std::string_view t = *text;
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
        if (auto s = decodeString(t.substr(1, t.size() - 2))) {
            return Value{std::move(*s)};
        }
    } else if (t.starts_with("int:")) {
        if (auto n = parseInteger(t.substr(4))) {
            return Value{static_cast<std::int32_t>(*n)};
        }
    } else if (t.starts_with("hex:") && t.size() % 2 == 0) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 4; i < t.size(); i += 2) {
            const int hi = text::hexDigitValue(t[i]);
            const int lo = text::hexDigitValue(t[i + 1]);
            if (hi < 0 || lo < 0) {
                return std::nullopt;
            }
            bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        return Value{std::move(bytes)};
    }
    // A line damaged by hand reads as missing; the next write of the value replaces it.
    return std::nullopt;
}

ValueType Registry::valueType(std::string_view section, std::string_view name) const {
    const auto value = read(section, name);
    if (!value) {
        return ValueType::None;
    }
    switch (value->data.index()) {
        case 0:
            return ValueType::String;
        case 1:
            return ValueType::Integer;
        default:
            return ValueType::Binary;
    }
}

bool Registry::valueExists(std::string_view section, std::string_view name) const {
    return valueType(section, name) != ValueType::None;
}

// Lists names without decoding their values, so a name can appear here for which valueExists()
// returns false.
std::vector<std::string> Registry::valueNames(std::string_view section) const {
    return loadStoreForReading(store_).keys(sectionOf(section));
}

std::optional<std::string> Registry::readString(std::string_view section, std::string_view name) const {
    const auto value = read(section, name);
    if (!value) {
        return std::nullopt;
    }
    if (const auto* s = std::get_if<std::string>(&value->data)) {
        return *s;
    }
    if (const auto* n = std::get_if<std::int32_t>(&value->data)) {
        return std::to_string(*n);
    }
    throw WrongValueType("レジストリの値 " + std::string(name) + " は文字列ではありません");
}

// The default stands in for a missing or damaged value only; a binary value still throws from the
// other overload.
std::string Registry::readString(std::string_view section, std::string_view name,
                                 std::string_view defaultValue) const {
    return readString(section, name).value_or(std::string(defaultValue));
}

std::optional<std::int32_t> Registry::readInteger(std::string_view section, std::string_view name) const {
    const auto value = read(section, name);
    if (!value) {
        return std::nullopt;
    }
    if (const auto* n = std::get_if<std::int32_t>(&value->data)) {
        return *n;
    }
    // The text must be a number as a whole and fit 32 bits: "12" reads as 12, "12a" as nullopt.
    if (const auto* s = std::get_if<std::string>(&value->data)) {
        return parseInteger(*s);
    }
    throw WrongValueType("レジストリの値 " + std::string(name) + " は整数ではありません");
}

std::int32_t Registry::readInteger(std::string_view section, std::string_view name,
                                   std::int32_t defaultValue) const {
    return readInteger(section, name).value_or(defaultValue);
}

bool Registry::readBool(std::string_view section, std::string_view name, bool defaultValue) const {
    return readInteger(section, name, defaultValue ? 1 : 0) != 0;
}

std::optional<std::vector<std::uint8_t>> Registry::readBinary(std::string_view section,
                                                              std::string_view name) const {
    const auto value = read(section, name);
    if (!value) {
        return std::nullopt;
    }
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value->data)) {
        return std::move(*bytes);
    }
    throw WrongValueType("レジストリの値 " + std::string(name) + " はバイナリ値ではありません");
}

// The names are checked before anything touches the disk, so a bad name leaves no new folder
// behind. The encoded text needs no check for line breaks, because the encoders in this file emit
// none.
void Registry::write(std::string_view section, std::string_view name, const std::string& encoded) {
    checkName(name);
    const std::string key = sectionOf(section);
    const std::filesystem::path folder = store_.has_parent_path() ? store_.parent_path() : ".";
    std::error_code ec;
    // Must come before the lock, which opens the folder and throws when it is missing. A folder
    // that already exists is no error.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        throw std::runtime_error("フォルダを作成できません: " + folder.string() + " (" + ec.message() + ")");
    }
    FolderLock lock(folder);
    // Read only once the lock is held, or a value written by another process in between would be
    // lost.
    IniDocument doc = loadStore(store_);
    doc.set(key, name, encoded);
    replaceFile(store_, doc.bytes());
}

void Registry::writeString(std::string_view section, std::string_view name, std::string_view value) {
    write(section, name, encodeString(value));
}

void Registry::writeInteger(std::string_view section, std::string_view name, std::int32_t value) {
    write(section, name, "int:" + std::to_string(value));
}

void Registry::writeBool(std::string_view section, std::string_view name, bool value) {
    writeInteger(section, name, value ? 1 : 0);
}

void Registry::writeBinary(std::string_view section, std::string_view name,
                           const std::vector<std::uint8_t>& value) {
    write(section, name, encodeBinary(value));
}

void Registry::deleteValue(std::string_view section, std::string_view name) {
    std::error_code ec;
    // With no store there is nothing to remove, and locking a missing folder would throw.
    if (!std::filesystem::exists(store_, ec)) {
        return;
    }
    const std::filesystem::path folder = store_.has_parent_path() ? store_.parent_path() : ".";
    FolderLock lock(folder);
    IniDocument doc = loadStore(store_);
    // The store is rewritten only if a line was removed.
    if (doc.remove(sectionOf(section), name)) {
        replaceFile(store_, doc.bytes());
    }
}

}  // namespace settings
