/*
 * Reads single lines of the price publications' files into PriceLine records and converts item
 * names to half-width characters. A line is tested as Shift-JIS, taken apart by commas or byte
 * positions, and its key, price and unit are then checked in turn. The first check that fails
 * writes its text into `reason` and ends the parsing, so an empty `reason` marks a usable line and
 * the other fields of a refused one may be unfilled. For the first publication, DetectKBLayout
 * supplies the layout that ParseKBLine needs.
 */
#include "masters/pricefiles.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "masters/digittext.h"
#include "platform/text/ascii.h"
#include "platform/text/commatext.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace masters {
namespace {

constexpr std::string_view kFewerItems = "項目数が足りません";
constexpr std::string_view kFewerBytes = "バイト数が足りません";
constexpr std::string_view kNotSjis = "シフトJISでない文字があります";
constexpr std::string_view kSplitCharacter = "項目の区切りが文字の途中にあります";
constexpr std::string_view kNoKey = "コードがありません";
constexpr std::string_view kKeyTooLong = "コードが長すぎます";
constexpr std::string_view kKeyNotNumber = "コードの先頭6桁が数字ではありません";
constexpr std::string_view kUnitNotNumber = "単位コードが数値ではありません";
constexpr std::string_view kPriceNotNumber = "単価が数値ではありません";
// Added after another reason to explain it; it does not refuse a line by itself.
constexpr std::string_view kUnquotedBlank =
    "（引用符で囲まれていない項目に空白があり、そこで項目が区切られています）";

constexpr std::string_view kIdeographicSpace = "\u3000";

// The fixed-layout field of bytes `from` to `to` (from 1, both included) as UTF-8; nullopt when
// its ends cut a double-byte character.
std::optional<std::string> fixedField(std::string_view bytes, std::size_t from, std::size_t to) {
    // Turns the 1-based inclusive positions into an offset and a length: 74 to 75 is substr(73,
    // 2). Callers check the line length first, since substr throws when the start lies beyond the
    // end.
    return text::fromSjisStrict(bytes.substr(from - 1, to - from + 1));
}

// Checks and stores the values every layout shares; false with `line.reason` set when one is
// unusable.
bool takeCommonValues(PriceLine& line, std::string_view key, std::string_view price, int priceShift,
                      std::size_t keyWidth) {
    // Stored before the checks, so a line refused for its price or its key's length still carries
    // its key.
    line.key = std::string(text::trimBlanks(key));
    if (line.key.empty()) {
        line.reason = kNoKey;
        return false;
    }
    // A longer key would be cut by the table and never match again: the next run would add the
    // item a second time.
    if (text::sjisWidth(line.key) > keyWidth) {
        line.reason = kKeyTooLong;
        return false;
    }
    const std::optional<std::int64_t> ticks = PriceTicks(price, priceShift);
    if (!ticks) {
        line.reason = kPriceNotNumber;
        return false;
    }
    line.priceTicks = *ticks;
    return true;
}

// A blank unit is accepted and leaves unitCode unset; only a text that is no number is refused.
bool takeUnitCode(PriceLine& line, std::string_view unit) {
    const std::string_view t = text::trimBlanks(unit);
    if (t.empty()) {
        return true;
    }
    line.unitCode = DigitsValue(t);
    if (!line.unitCode) {
        line.reason = kUnitNotNumber;
        return false;
    }
    return true;
}

// A fixed field's padding: full-width blanks as the publication writes them, and half-width ones
// that some files use instead, in any mix.
std::string withoutTrailingBlanks(std::string_view s) {
    std::string t(s);
    // One pass is not enough for mixed padding: with full-width, half-width, full-width at the
    // end, the first pass removes the last two and the second the remaining one. A pass that
    // removes nothing ends the loop.
    for (;;) {
        const std::size_t before = t.size();
        t = TrimFullWidthBlanks(t);
        while (!t.empty() && t.back() == ' ') {
            t.pop_back();
        }
        if (t.size() == before) {
            return t;
        }
    }
}

// Writes one code point in 1 to 4 bytes, six bits in each continuation byte: U+FF71 (ｱ) becomes EF
// BD B1.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The code point at `s[pos]` and its length in bytes; a byte that starts no valid sequence counts
// as one byte with code point 0xFFFFFFFF, so it is copied as it is.
std::pair<char32_t, std::size_t> decodeUtf8(std::string_view s, std::size_t pos) {
    // Unsigned, so that bytes from 0x80 up compare and shift as positive values. `pos` must lie
    // inside the text.
    const auto b = static_cast<unsigned char>(s[pos]);
    std::size_t n = 0;
    char32_t cp = 0;
    if (b < 0x80) {
        return {b, 1};
    }
    if ((b & 0xE0) == 0xC0) {
        n = 2;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4;
        cp = b & 0x07;
    } else {
        return {0xFFFFFFFF, 1};
    }
    // A sequence cut off by the end of the text; the loop below would read past it.
    if (pos + n > s.size()) {
        return {0xFFFFFFFF, 1};
    }
    for (std::size_t i = 1; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[pos + i]);
        // Only the first byte is given up here, so decoding resumes at the very next byte and a
        // valid character there is not lost.
        if ((c & 0xC0) != 0x80) {
            return {0xFFFFFFFF, 1};
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    return {cp, n};
}

constexpr char32_t kVoicedMark = 0xFF9E;      // ﾞ
constexpr char32_t kSemiVoicedMark = 0xFF9F;  // ﾟ
constexpr char32_t kKatakanaFirst = 0x30A1;   // ァ
constexpr char32_t kKatakanaLast = 0x30FC;    // ー

// Half-width forms of the katakana block U+30A1..U+30FC: a base character and an optional mark;
// a zero base keeps the character (ヮ, ヰ, ヱ, ヵ, ヶ have no half-width form).
struct HalfKana {
    char32_t base = 0;
    char32_t mark = 0;
};

// Built on the first call and shared afterwards. The plain kana have to be entered before the
// voiced ones, which look up their base in the table being filled.
const std::array<HalfKana, kKatakanaLast - kKatakanaFirst + 1>& halfKanaTable() {
    static const auto table = [] {
        std::array<HalfKana, kKatakanaLast - kKatakanaFirst + 1> t{};
        const auto set = [&t](char32_t full, char32_t base, char32_t mark) {
            t[full - kKatakanaFirst] = {base, mark};
        };
        constexpr std::u32string_view full =
            U"ァアィイゥウェエォオカキクケコサシスセソタチッツテトナニヌネノハヒフヘホマミムメモャヤュユョヨ"
            U"ラリルレロワヲン";
        constexpr std::u32string_view half = U"ｧｱｨｲｩｳｪｴｫｵｶｷｸｹｺｻｼｽｾｿﾀﾁｯﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓｬﾔｭﾕｮﾖﾗﾘﾙﾚﾛﾜｦﾝ";
        // The two strings are paired by position, so a character missing from one would shift all
        // the pairs after it.
        static_assert(full.size() == half.size());
        // Enters カ as ｶ without a mark, for example; the next loop then finds it one place below ガ
        // and makes ｶ with ﾞ.
        for (std::size_t i = 0; i < full.size(); ++i) {
            set(full[i], half[i], 0);
        }
        // A voiced kana is its base + 1, a semi-voiced one its base + 2.
        for (const char32_t voiced : std::u32string_view(U"ガギグゲゴザジズゼゾダヂヅデドバビブベボ")) {
            set(voiced, t[voiced - 1 - kKatakanaFirst].base, kVoicedMark);
        }
        for (const char32_t semi : std::u32string_view(U"パピプペポ")) {
            set(semi, t[semi - 2 - kKatakanaFirst].base, kSemiVoicedMark);
        }
        set(U'ヴ', U'ｳ', kVoicedMark);
        set(U'・', U'･', 0);
        set(U'ー', U'ｰ', 0);
        return t;
    }();
    return table;
}

}  // namespace

// Works on the decimal text without floating point, so no digit is lost. With shift 0 "12.3" gives
// 123000; with shift 2 "12.345" keeps two decimals, 1234, and the next digit rounds it up to 1235.
std::optional<std::int64_t> PriceTicks(std::string_view textValue, int shift) {
    std::string_view t = text::trimBlanks(textValue);
    bool negative = false;
    // One sign at most is taken off; a second one then fails the digit test, and a sign alone
    // leaves nothing and is refused.
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    std::string_view whole = t;
    std::string_view fraction;
    if (const std::size_t dot = t.find('.'); dot != std::string_view::npos) {
        whole = t.substr(0, dot);
        fraction = t.substr(dot + 1);
    }
    if ((whole.empty() && fraction.empty()) || !text::allDigits(whole) || !text::allDigits(fraction) ||
        shift < 0 || shift > 4) {
        return std::nullopt;
    }
    // ticks = value × 10^(4 - shift): the whole digits, then the kept decimals padded with zeros.
    const std::size_t kept = static_cast<std::size_t>(4 - shift);
    std::string digits(whole);
    for (std::size_t i = 0; i < kept; ++i) {
        digits += i < fraction.size() ? fraction[i] : '0';
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t n = 0;
    for (const char c : digits) {
        const int d = c - '0';
        // Tests before multiplying whether n * 10 + d would still fit, because signed overflow is
        // undefined.
        if (n > (kMax - d) / 10) {
            return std::nullopt;
        }
        n = n * 10 + d;
    }
    // The first dropped digit alone decides. As the sign is applied afterwards, halves round away
    // from zero: "-12.345" with shift 2 gives -1235.
    if (fraction.size() > kept && fraction[kept] >= '5') {
        if (n == kMax) {
            return std::nullopt;
        }
        ++n;
    }
    // Negating cannot overflow, since n is at most the largest positive value.
    return negative ? -n : n;
}

// The limits choose a layout but do not prove the line complete. A fixed line of 70 bytes is taken
// as long and then refused by ParseKBLine, which needs 92 bytes for it.
KBLayout DetectKBLayout(bool fixed, std::string_view firstLine) {
    if (fixed) {
        return firstLine.size() <= 60 ? KBLayout::FixedShort : KBLayout::FixedLong;
    }
    return text::splitCommaText(firstLine).size() < 12 ? KBLayout::CsvShort : KBLayout::CsvLong;
}

// Only the first six characters count, so a suffix is allowed: "123456-01" gives 123456.
std::optional<int> KBKeyNumber(std::string_view key) {
    if (key.size() < 6 || !text::allDigits(key.substr(0, 6))) {
        return std::nullopt;
    }
    return text::parseInt(key.substr(0, 6));
}

namespace {

// True when an item of a comma line holds a blank outside quotes: the reader splits items there,
// as the publications' own software did, so every later item moves one place on.
bool splitAtUnquotedBlank(std::string_view bytes) {
    // Counts the items that commas alone would give and compares with the reader's count:
    // 123456,ab c,5 has 3 by commas but 4 for the reader. Working on raw bytes is sound, as the
    // second byte of a Shift-JIS character is never a quote or a comma.
    std::size_t commaItems = 1;
    bool quoted = false;
    for (const char c : bytes) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            ++commaItems;
        }
    }
    return text::splitCommaText(bytes).size() != commaItems;
}

PriceLine parseKBLineFields(KBLayout layout, std::string_view bytes);

}  // namespace

PriceLine ParseKBLine(KBLayout layout, std::string_view bytes) {
    PriceLine line = parseKBLineFields(layout, bytes);
    // The hint is added only to a line that was refused anyway. One that reads well in spite of
    // such a blank is left alone, and for a line that is not Shift-JIS the split would explain
    // nothing.
    if (!line.reason.empty() && line.reason != kNotSjis &&
        (layout == KBLayout::CsvShort || layout == KBLayout::CsvLong) && splitAtUnquotedBlank(bytes)) {
        line.reason += std::string(kUnquotedBlank);
    }
    return line;
}

namespace {

PriceLine parseKBLineFields(KBLayout layout, std::string_view bytes) {
    PriceLine line;
    // The whole line is tested before it is split, so text that is not Shift-JIS gets its own
    // reason rather than a misleading one about items or bytes.
    if (!text::fromSjisStrict(bytes)) {
        line.reason = kNotSjis;
        return line;
    }
    const bool longLayout = IsLongLayout(layout);
    std::string key;
    std::string unit;
    std::string price;
    if (layout == KBLayout::CsvShort || layout == KBLayout::CsvLong) {
        const std::vector<std::string> items = text::splitCommaText(bytes);
        // The counts follow from the last item read below: index 9 in the long layout, index 7 in
        // the short one.
        if (items.size() < (longLayout ? 10u : 8u)) {
            line.reason = kFewerItems;
            return line;
        }
        key = text::fromSjis(items[0]);
        unit = text::fromSjis(items[longLayout ? 6 : 4]);
        price = text::fromSjis(items[longLayout ? 9 : 7]);
        if (longLayout) {
            line.name = text::fromSjis(items[1]);
            line.standard = text::fromSjis(items[2]);
        }
    } else {
        // 92 and 32 are the last byte positions read below, which keeps fixedField within the
        // line.
        if (bytes.size() < (longLayout ? 92u : 32u)) {
            line.reason = kFewerBytes;
            return line;
        }
        std::optional<std::string> fields[5];
        fields[0] = fixedField(bytes, 1, 10);
        if (longLayout) {
            fields[1] = fixedField(bytes, 11, 40);
            fields[2] = fixedField(bytes, 41, 70);
            fields[3] = fixedField(bytes, 74, 75);
            fields[4] = fixedField(bytes, 82, 92);
        } else {
            // The short layout has no name or standard. They are set to empty texts because an
            // unset field would be taken for a split character.
            fields[1] = std::string();
            fields[2] = std::string();
            fields[3] = fixedField(bytes, 14, 15);
            fields[4] = fixedField(bytes, 22, 32);
        }
        if (std::any_of(std::begin(fields), std::end(fields), [](const auto& f) { return !f; })) {
            line.reason = kSplitCharacter;
            return line;
        }
        key = *fields[0];
        line.name = withoutTrailingBlanks(*fields[1]);
        line.standard = withoutTrailingBlanks(*fields[2]);
        unit = *fields[3];
        price = *fields[4];
    }
    // With shift 2 the price counts hundredths: "12345" becomes 1234500 ticks, the same as
    // "123.45" with shift 0.
    if (!takeCommonValues(line, key, price, 2, kExpCD1Width)) {
        return line;
    }
    if (!KBKeyNumber(line.key)) {
        line.reason = kKeyNotNumber;
        return line;
    }
    // The result can be ignored: a bad unit has already put its reason into the line, and nothing
    // follows.
    takeUnitCode(line, unit);
    return line;
}

}  // namespace

PriceLine ParseSKLine(std::string_view bytes) {
    PriceLine line;
    if (!text::fromSjisStrict(bytes)) {
        line.reason = kNotSjis;
        return line;
    }
    std::vector<std::string> items = text::splitCommaText(bytes);
    // The last item used is number 18, counted from 0.
    if (items.size() < 19) {
        line.reason = kFewerItems;
        return line;
    }
    for (std::string& item : items) {
        item = text::fromSjis(item);
    }
    // Shift 0 takes the price as written and keeps four decimals.
    if (!takeCommonValues(line, items[2], items[6], 0, kExpCD2Width)) {
        return line;
    }
    line.name = items[3];
    line.standard = items[4];
    line.unit = items[5];
    line.area = items[9];
    // Joined as they stand, without trimming or padding.
    line.classKey = items[17] + items[18];
    return line;
}

std::string TrimFullWidthBlanks(std::string_view s) {
    // The blank takes several bytes in UTF-8, so it is compared and removed as a whole. A
    // half-width blank at the end stops the loop; withoutTrailingBlanks handles the mix.
    while (s.size() >= kIdeographicSpace.size() &&
           s.substr(s.size() - kIdeographicSpace.size()) == kIdeographicSpace) {
        s.remove_suffix(kIdeographicSpace.size());
    }
    return std::string(s);
}

std::string ToHalfWidth(std::string_view utf8) {
    std::string out;
    // Only a first estimate: a voiced kana grows from 3 bytes to 6 when it becomes a base and a
    // mark.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto [cp, n] = decodeUtf8(utf8, pos);
        char32_t base = 0;
        char32_t mark = 0;
        if (cp >= 0xFF01 && cp <= 0xFF5E) {
            // The full-width forms lie 0xFEE0 above their ASCII characters: Ａ is U+FF21 and A is
            // U+0041.
            base = cp - 0xFEE0;
        } else if (cp >= kKatakanaFirst && cp <= kKatakanaLast) {
            const HalfKana k = halfKanaTable()[cp - kKatakanaFirst];
            base = k.base;
            mark = k.mark;
        } else {
            switch (cp) {
                case 0x3000:
                    base = U' ';
                    break;
                case 0x3001:
                    base = U'､';
                    break;
                case 0x3002:
                    base = U'｡';
                    break;
                case 0x300C:
                    base = U'｢';
                    break;
                case 0x300D:
                    base = U'｣';
                    break;
                case 0x309B:
                    base = kVoicedMark;
                    break;
                case 0x309C:
                    base = kSemiVoicedMark;
                    break;
                default:
                    break;
            }
        }
        // No half-width form, as with kanji, or an invalid byte: the original bytes are copied
        // unchanged.
        if (base == 0) {
            out.append(utf8.substr(pos, n));
        } else {
            appendUtf8(out, base);
            if (mark != 0) {
                appendUtf8(out, mark);
            }
        }
        pos += n;
    }
    return out;
}

std::string ConvertName(HalfWidthMode mode, std::string_view name) {
    switch (mode) {
        case HalfWidthMode::Always:
            return ToHalfWidth(name);
        case HalfWidthMode::WhenTooLong:
            // The width is measured in Shift-JIS bytes. A name over the limit is converted as a
            // whole, not just its excess, and is not cut here if it is still too long.
            return text::sjisWidth(name) > kItemNameWidth ? ToHalfWidth(name) : std::string(name);
        case HalfWidthMode::Never:
            break;
    }
    return std::string(name);
}

}  // namespace masters
