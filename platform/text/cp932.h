#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Shift-JIS (code page 932) at the file boundary. Inside the program every text is UTF-8; every
// file and every fixed-width field of the system counts CP932 bytes.
namespace text {

// Thrown when a text holds a character that has no CP932 form.
class EncodingError : public std::runtime_error {
public:
    EncodingError(const std::string& what, std::string character)
        : std::runtime_error(what), character_(std::move(character)) {}
    // The offending character as UTF-8.
    const std::string& character() const { return character_; }

private:
    std::string character_;
};

// CP932 bytes to UTF-8. Bytes that are not valid CP932 become U+FFFD, one per bad byte; this never
// throws, since a damaged file must still open.
std::string fromSjis(std::string_view sjis);

// CP932 bytes to UTF-8, or nullopt when any byte is not valid CP932 (a record read from an outside
// file that must be refused rather than stored with replacement characters).
std::optional<std::string> fromSjisStrict(std::string_view sjis);

// UTF-8 to CP932 bytes. Throws EncodingError at the first character without a CP932 form.
std::string toSjis(std::string_view utf8);

// UTF-8 to CP932 bytes, writing `substitute` (CP932 bytes, "?" by default) for every character
// without a CP932 form.
std::string toSjisLossy(std::string_view utf8, std::string_view substitute = "?");

// The first character of `utf8` that has no CP932 form, if any.
std::optional<std::string> firstUnencodable(std::string_view utf8);

// Width of a UTF-8 text in CP932 bytes (an unencodable character counts as one byte, the width of
// its substitute).
std::size_t sjisWidth(std::string_view utf8);

// The longest prefix of `utf8` whose CP932 form fits `maxBytes`; never splits a character.
std::string fitSjis(std::string_view utf8, std::size_t maxBytes);

// Length of the CP932 lead/trail pair at `sjis[pos]` (1 or 2); a lead byte at the very end counts 1.
std::size_t sjisCharLength(std::string_view sjis, std::size_t pos);

// Cuts CP932 bytes to at most `maxBytes` without splitting a double-byte character.
std::string_view cutSjisBytes(std::string_view sjis, std::size_t maxBytes);

// Writes `utf8` as CP932 into a fixed slot of `size` bytes: cut at a character boundary, the rest
// zero-filled, no terminator when the text fills the slot. Unencodable characters become "?".
void writeSlot(char* slot, std::size_t size, std::string_view utf8);

// Reads a fixed slot: CP932 bytes up to the first zero byte (or the whole slot), as UTF-8.
std::string readSlot(const char* slot, std::size_t size);

// Full-width digits, signs, decimal point and comma ("０"-"９", "＋", "－", "−", "．", "，") and the
// ideographic space to their half-width forms; every other character is kept.
std::string toHalfWidthNumber(std::string_view utf8);

// Compares two UTF-8 texts in CP932 byte order (the order of the original tables' text keys).
int compareSjis(std::string_view a, std::string_view b);

}  // namespace text
