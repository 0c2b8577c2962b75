#include "platform/text/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

namespace text {
namespace {

// One iconv descriptor per direction and thread; opening one costs far more than a conversion.
class Converter {
public:
    // `maxGrowth`: the most output bytes one input byte can give.
    Converter(const char* to, const char* from, std::size_t maxGrowth)
        : cd_(iconv_open(to, from)), maxGrowth_(maxGrowth) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    enum class Stop { Done, Invalid, Incomplete };

    // Converts as much as possible, appending to `out`; `in` is advanced past what was consumed.
    // The output buffer is sized for the whole input (up to a cap): when it fills, glibc has to
    // redo part of its two-step conversion, which made small buffers cost more than twice the time.
    // It is kept between calls so that a text with many bad bytes is not a fresh allocation per byte.
    Stop run(std::string_view& in, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (!in.empty()) {
            const std::size_t want = std::min(in.size() * maxGrowth_ + 16, kMaxBuffer);
            if (buffer_.size() < want)
                buffer_.resize(want);
            char* src = const_cast<char*>(in.data());
            std::size_t srcLeft = in.size();
            char* dst = buffer_.data();
            std::size_t dstLeft = buffer_.size();
            std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            int err = errno;
            out.append(buffer_.data(), static_cast<std::size_t>(dst - buffer_.data()));
            in.remove_prefix(in.size() - srcLeft);
            if (rc != static_cast<std::size_t>(-1)) {
                continue;
            }
            if (err == E2BIG) {
                continue;
            }
            return err == EINVAL ? Stop::Incomplete : Stop::Invalid;
        }
        return Stop::Done;
    }

private:
    static constexpr std::size_t kMaxBuffer = 256 * 1024;
    iconv_t cd_;
    std::size_t maxGrowth_;
    std::vector<char> buffer_;
};

Converter& decoder() {
    thread_local Converter c("UTF-8", "CP932", 3);  // half-width katakana: 1 byte to 3
    return c;
}

Converter& encoder() {
    thread_local Converter c("CP932", "UTF-8", 1);
    return c;
}

// Length of the UTF-8 sequence starting with byte `b` (1 for a stray byte).
std::size_t utf8Length(unsigned char b) {
    if (b < 0x80)
        return 1;
    if ((b & 0xE0) == 0xC0)
        return 2;
    if ((b & 0xF0) == 0xE0)
        return 3;
    if ((b & 0xF8) == 0xF0)
        return 4;
    return 1;
}

std::size_t utf8CharAt(std::string_view s, std::size_t pos) {
    std::size_t n = utf8Length(static_cast<unsigned char>(s[pos]));
    return pos + n > s.size() ? s.size() - pos : n;
}

bool isAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

template <typename OnBad>
std::string encode(std::string_view utf8, OnBad onBad) {
    if (isAscii(utf8))
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    std::string_view in = utf8;
    while (!in.empty()) {
        if (encoder().run(in, out) == Converter::Stop::Done)
            break;
        std::size_t n = utf8CharAt(in, 0);
        onBad(std::string(in.substr(0, n)), out);
        in.remove_prefix(n);
    }
    return out;
}

// The code point of a two- or three-byte UTF-8 character in its one well-formed encoding;
// nullopt for any other bytes.
std::optional<char32_t> bmpCodePoint(std::string_view ch) {
    const auto byte = [&ch](std::size_t i) { return static_cast<unsigned char>(ch[i]); };
    const auto continuation = [&byte](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    if (ch.size() == 2 && (byte(0) & 0xE0) == 0xC0 && continuation(1)) {
        const char32_t cp = (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        return cp >= 0x80 ? std::optional(cp) : std::nullopt;
    }
    if (ch.size() == 3 && (byte(0) & 0xF0) == 0xE0 && continuation(1) && continuation(2)) {
        const char32_t cp =
            (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        return cp >= 0x800 ? std::optional(cp) : std::nullopt;
    }
    return std::nullopt;
}

// CP932 width of one UTF-8 character: 0 when it has no CP932 form.
std::size_t charWidth(std::string_view ch) {
    if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x80)
        return 1;
    // Most characters of a Japanese text lie in the Basic Multilingual Plane: those are found by
    // their code point, which their bytes spell in one way only, without a key made for each.
    thread_local std::vector<unsigned char> bmp;  // width + 1, 0: not known yet
    thread_local std::unordered_map<std::string, unsigned char> cache;
    const std::optional<char32_t> cp = bmpCodePoint(ch);
    if (cp) {
        if (bmp.empty())
            bmp.resize(0x10000);
        if (const unsigned char known = bmp[*cp]; known != 0)
            return known - 1U;
    } else if (auto it = cache.find(std::string(ch)); it != cache.end()) {
        return it->second;
    }
    std::string out;
    std::string_view in = ch;
    unsigned char width =
        encoder().run(in, out) == Converter::Stop::Done ? static_cast<unsigned char>(out.size()) : 0;
    if (cp)
        bmp[*cp] = static_cast<unsigned char>(width + 1);
    else
        cache.emplace(std::string(ch), width);
    return width;
}

}  // namespace

std::string fromSjis(std::string_view sjis) {
    if (isAscii(sjis))
        return std::string(sjis);
    std::string out;
    out.reserve(sjis.size() * 3 / 2);
    std::string_view in = sjis;
    while (!in.empty()) {
        if (decoder().run(in, out) == Converter::Stop::Done)
            break;
        out += "\xEF\xBF\xBD";
        in.remove_prefix(1);
    }
    return out;
}

std::optional<std::string> fromSjisStrict(std::string_view sjis) {
    if (isAscii(sjis))
        return std::string(sjis);
    std::string out;
    out.reserve(sjis.size() * 3 / 2);
    std::string_view in = sjis;
    if (decoder().run(in, out) != Converter::Stop::Done)
        return std::nullopt;
    return out;
}

std::string toSjis(std::string_view utf8) {
    return encode(utf8, [](const std::string& ch, std::string&) {
        throw EncodingError("文字 \"" + ch + "\" はシフトJISで表せません", ch);
    });
}

std::string toSjisLossy(std::string_view utf8, std::string_view substitute) {
    return encode(utf8, [substitute](const std::string&, std::string& out) { out.append(substitute); });
}

std::optional<std::string> firstUnencodable(std::string_view utf8) {
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t n = utf8CharAt(utf8, pos);
        if (charWidth(utf8.substr(pos, n)) == 0)
            return std::string(utf8.substr(pos, n));
        pos += n;
    }
    return std::nullopt;
}

std::size_t sjisWidth(std::string_view utf8) {
    if (isAscii(utf8))
        return utf8.size();
    std::size_t width = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t n = utf8CharAt(utf8, pos);
        std::size_t w = charWidth(utf8.substr(pos, n));
        width += w == 0 ? 1 : w;
        pos += n;
    }
    return width;
}

std::string fitSjis(std::string_view utf8, std::size_t maxBytes) {
    if (isAscii(utf8))
        return std::string(utf8.substr(0, std::min(maxBytes, utf8.size())));
    std::size_t width = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t n = utf8CharAt(utf8, pos);
        std::size_t w = charWidth(utf8.substr(pos, n));
        if (w == 0)
            w = 1;
        if (width + w > maxBytes)
            break;
        width += w;
        pos += n;
    }
    return std::string(utf8.substr(0, pos));
}

std::size_t sjisCharLength(std::string_view sjis, std::size_t pos) {
    auto b = static_cast<unsigned char>(sjis[pos]);
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return lead && pos + 1 < sjis.size() ? 2 : 1;
}

std::string_view cutSjisBytes(std::string_view sjis, std::size_t maxBytes) {
    std::size_t pos = 0;
    while (pos < sjis.size()) {
        std::size_t n = sjisCharLength(sjis, pos);
        if (pos + n > maxBytes)
            break;
        pos += n;
    }
    return sjis.substr(0, pos);
}

void writeSlot(char* slot, std::size_t size, std::string_view utf8) {
    std::string bytes = toSjisLossy(utf8);
    std::string_view cut = cutSjisBytes(bytes, size);
    std::memcpy(slot, cut.data(), cut.size());
    std::memset(slot + cut.size(), 0, size - cut.size());
}

std::string readSlot(const char* slot, std::size_t size) {
    const void* zero = std::memchr(slot, 0, size);
    std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - slot) : size;
    return fromSjis(std::string_view(slot, n));
}

std::string toHalfWidthNumber(std::string_view utf8) {
    static const std::unordered_map<std::string_view, char> map = {
        {"０", '0'}, {"１", '1'}, {"２", '2'}, {"３", '3'}, {"４", '4'}, {"５", '5'},
        {"６", '6'}, {"７", '7'}, {"８", '8'}, {"９", '9'}, {"＋", '+'}, {"－", '-'},
        {"−", '-'},  {"．", '.'}, {"，", ','}, {"　", ' '}};
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t n = utf8CharAt(utf8, pos);
        std::string_view ch = utf8.substr(pos, n);
        auto it = n > 1 ? map.find(ch) : map.end();
        if (it != map.end()) {
            out += it->second;
        } else {
            out.append(ch);
        }
        pos += n;
    }
    return out;
}

int compareSjis(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b))
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    std::string x = toSjisLossy(a);
    std::string y = toSjisLossy(b);
    // std::string compares char_traits<char>, which compares as unsigned char.
    int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace text
