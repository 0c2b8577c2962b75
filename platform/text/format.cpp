/*
 * Converts between doubles and decimal text, rounding on strings of decimal digits instead of in
 * binary arithmetic. Both writers first divert NaN and the infinities, then take the digits from
 * shortestDecimal and cut them with roundDigits. floatToStr lays the result out itself, while
 * formatFloat picks a section, measures it with scanSection and passes the counts to render.
 * scanSection and render must therefore agree on what counts as a quote, a placeholder and the
 * point. The readers strip blanks and the sign themselves and leave the rest to std::from_chars,
 * which ignores the locale.
 */
#include "platform/text/format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/text/ascii.h"

namespace text {
namespace {

constexpr int kPrecision = 15;         // significant digits of every number text
constexpr int kMaxFixedExponent = 18;  // from 10^18 on, pictures give way to the general text

// A non-negative value as 0.d1d2...dn x 10^exponent, without trailing zeros; zero has no digits.
struct Decimal {
    // 120 is held as "12" with exponent 3, and 0.05 as "5" with exponent -1.
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }
    // The digit at `index` (0 = d1); places outside the digits hold zeros.
    char at(int index) const {
        return index >= 0 && index < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(index)]
                                                                     : '0';
    }
};

void stripTrailingZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    // Gives zero a single form, whatever exponent the value had before its digits were rounded
    // away.
    if (d.digits.empty())
        d.exponent = 0;
}

// Keeps the first `keep` digits, rounding half away from zero; keep <= 0 rounds before d1.
void roundDigits(Decimal& d, int keep) {
    if (static_cast<int>(d.digits.size()) <= keep)
        return;
    // The first dropped place lies left of d1 and so holds 0, which rounds down: 0.0009 to two
    // decimals has exponent -3 and keep -1. With keep 0, d1 itself decides, so 0.005 still becomes
    // 0.01.
    if (keep < 0) {
        d = Decimal{};
        return;
    }
    bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        // The carry ran past d1, or no digit was kept: "999" cut to two digits turns into "00",
        // then "100" with the exponent one higher, and is stripped to "1".
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[static_cast<std::size_t>(i)];
        }
    }
    stripTrailingZeros(d);
}

// The shortest round-trip digits of a finite `magnitude` >= 0; callers round them once, to at most
// kPrecision digits, so that no digit is rounded twice.
Decimal shortestDecimal(double magnitude) {
    Decimal d;
    if (magnitude == 0)
        return d;
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    std::string_view s(buffer, static_cast<std::size_t>(result.ptr - buffer));  // "d.ddde+XX"
    std::size_t e = s.find('e');
    for (char c : s.substr(0, e)) {
        if (c != '.')
            d.digits += c;
    }
    std::string_view exp = s.substr(e + 1);
    bool negative = exp.front() == '-';
    int exp10 = 0;
    // from_chars accepts no "+", so the sign is skipped here and applied below.
    std::from_chars(exp.data() + 1, exp.data() + exp.size(), exp10);
    // Scientific form has one digit before the point and Decimal has none, hence the 1: 250 is
    // 2.5e+02, so digits "25" and exponent 3.
    d.exponent = (negative ? -exp10 : exp10) + 1;
    stripTrailingZeros(d);
    return d;
}

std::optional<std::string> nonFiniteText(double value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    return std::nullopt;
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// Up to three sections split at ";" outside quotes; missing ones are empty.
std::array<std::string_view, 3> splitSections(std::string_view format) {
    std::array<std::string_view, 3> sections{};
    std::size_t count = 0;
    std::size_t start = 0;
    // Runs one position past the end so that the end closes the last section as ";" does. Text
    // after a third ";" is ignored.
    for (std::size_t i = 0; i <= format.size() && count < sections.size(); ++i) {
        if (i < format.size() && isQuote(format[i])) {
            std::size_t close = format.find(format[i], i + 1);
            // An unclosed quote takes the rest of the picture; stopping on the last character lets
            // the loop still reach the end position and store the section.
            i = close == std::string_view::npos ? format.size() - 1 : close;
            continue;
        }
        if (i == format.size() || format[i] == ';') {
            sections[count++] = format.substr(start, i - start);
            start = i + 1;
        }
    }
    return sections;
}

// The placeholders of one section.
struct Layout {
    int intPlaceholders = 0;
    int minInt = 0;  // integer digits always written (from the first "0" to the point)
    int maxDec = 0;
    int minDec = 0;  // decimals always written (up to the last "0" after the point)
    bool grouping = false;
};

// "#,##0.0#" gives 4 integer placeholders, minInt 1, maxDec 2, minDec 1 and grouping.
Layout scanSection(std::string_view section) {
    Layout l;
    bool afterPoint = false;
    int firstZero = -1;
    for (std::size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (isQuote(c)) {
            std::size_t close = section.find(c, i + 1);
            i = close == std::string_view::npos ? section.size() : close;
            continue;
        }
        switch (c) {
            case '0':
                if (afterPoint) {
                    // Counts any "#" before this "0" as well, so "0.#0" has two fixed decimals.
                    l.minDec = ++l.maxDec;
                } else {
                    if (firstZero < 0)
                        firstZero = l.intPlaceholders;
                    ++l.intPlaceholders;
                }
                break;
            case '#':
                afterPoint ? ++l.maxDec : ++l.intPlaceholders;
                break;
            case '.':
                afterPoint = true;
                break;
            case ',':
                l.grouping = true;
                break;
            default:
                break;
        }
    }
    l.minInt = firstZero < 0 ? 0 : l.intPlaceholders - firstZero;
    return l;
}

// Needs the layout of this same section and a value already rounded to its maxDec, since it writes
// digits without rounding. 1234.5 under "#,##0.00" has 4 integer slots and 2 decimal slots and
// gives "1,234.50".
std::string render(std::string_view section, const Layout& l, const Decimal& d, bool minus) {
    std::string out;
    if (minus)
        out += '-';
    const int intDigits = d.isZero() ? 0 : std::max(d.exponent, 0);
    const int intSlots = std::max(intDigits, l.minInt);
    const int fracDigits = d.isZero() ? 0 : std::max(0, static_cast<int>(d.digits.size()) - d.exponent);
    const int decSlots = std::max(fracDigits, l.minDec);

    // Integer place q counts from the point (1 = units).
    auto putInt = [&](int q) {
        // Place q = exponent is d1. Higher places give a negative index, which reads as a padding
        // zero.
        out += d.at(d.exponent - q);
        if (l.grouping && q > 1 && (q - 1) % 3 == 0)
            out += ',';
    };
    // Integer places that have no placeholder of their own.
    auto putExtraInts = [&] {
        for (int q = intSlots; q > l.intPlaceholders; --q)
            putInt(q);
    };

    int placeholder = 0;
    int decimal = 0;
    bool afterPoint = false;
    bool pointWritten = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (isQuote(c)) {
            std::size_t close = section.find(c, i + 1);
            std::size_t end = close == std::string_view::npos ? section.size() : close;
            out.append(section.substr(i + 1, end - i - 1));
            i = end;
            continue;
        }
        switch (c) {
            case '0':
            case '#':
                if (!afterPoint) {
                    // 12345 under "0-00" has two digits too many; they go out here, before the
                    // first placeholder takes its own, giving "123-45".
                    if (placeholder == 0)
                        putExtraInts();
                    int q = l.intPlaceholders - placeholder++;
                    if (q <= intSlots)
                        putInt(q);
                } else if (++decimal <= decSlots) {
                    // The point waits for the first decimal actually written, so 3 under "0.##"
                    // stays "3".
                    if (!pointWritten) {
                        out += '.';
                        pointWritten = true;
                    }
                    // The first decimal is at index exponent. For 0.05 that is -1, which reads as
                    // 0, and the second decimal is the 5.
                    out += d.at(d.exponent + decimal - 1);
                }
                break;
            case '.':
                // Without integer placeholders the integer digits go out at the point: 12.5 under
                // ".00" gives "12.50".
                if (!afterPoint && l.intPlaceholders == 0)
                    putExtraInts();
                afterPoint = true;
                break;
            case ',':
                break;
            default:
                out += c;
                break;
        }
    }
    // A picture with neither integer placeholder nor point gets its integer digits after the
    // literals.
    if (!afterPoint && l.intPlaceholders == 0)
        putExtraInts();
    return out;
}

}  // namespace

std::string formatFloat(std::string_view format, double value) {
    if (auto special = nonFiniteText(value))
        return *special;
    const auto sections = splitSections(format);
    if (sections[0].empty())
        return floatToStr(value);

    Decimal d = shortestDecimal(std::fabs(value));
    // The size check uses a rounded copy; d keeps its full digits so that the picture's own
    // rounding is the first one it undergoes.
    Decimal general = d;
    roundDigits(general, kPrecision);
    if (general.exponent > kMaxFixedExponent)
        return floatToStr(value);

    // Negative zero is neither above nor below 0 and so goes to the zero section.
    std::size_t index = value > 0 ? 0 : (value < 0 ? 1 : 2);
    if (sections[index].empty())
        index = 0;
    Layout layout = scanSection(sections[index]);
    // exponent + maxDec is the number of digits up to the last place shown: 2.675 with two
    // decimals keeps 3 of "2675" and becomes "268".
    roundDigits(d, std::min(kPrecision, d.exponent + layout.maxDec));
    // The value vanished in its own section, so the section is chosen again and rescanned, because
    // render needs the matching layout. -0.004 under "0.00;(0.00);nil" gives "nil".
    if (d.isZero() && index != 2) {
        index = sections[2].empty() ? 0 : 2;
        layout = scanSection(sections[index]);
    }
    // A negative section of its own supplies its own sign, and a value rounded to zero loses the
    // minus.
    const bool minus = value < 0 && !d.isZero() && index == 0;
    return render(sections[index], layout, d, minus);
}

std::string floatToStr(double value) {
    if (auto special = nonFiniteText(value))
        return *special;
    Decimal d = shortestDecimal(std::fabs(value));
    roundDigits(d, kPrecision);
    if (d.isZero())
        return "0";
    std::string out = value < 0 ? "-" : "";
    const int n = static_cast<int>(d.digits.size());
    // The exponent is one above the scientific one: 10^15 has 16 and leaves fixed notation, 0.0001
    // has -3 and stays in it.
    if (d.exponent > kPrecision || d.exponent < -3) {
        out += d.digits[0];
        if (n > 1) {
            out += '.';
            out.append(d.digits, 1);
        }
        out += 'E';
        out += std::to_string(d.exponent - 1);
    } else if (d.exponent <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.exponent), '0');
        out += d.digits;
    } else {
        // Places beyond the digits read as zeros, so "12" with exponent 4 gives "1200".
        for (int i = 0; i < d.exponent; ++i)
            out += d.at(i);
        if (n > d.exponent) {
            out += '.';
            out.append(d.digits, static_cast<std::size_t>(d.exponent));
        }
    }
    return out;
}

// The result is a view into the caller's characters and is valid only as long as they are.
std::string_view trimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string_view trimControls(std::string_view s) {
    // The cast keeps UTF-8 bytes from 0x80 up from comparing as negative, and so as controls,
    // where char is signed.
    const auto control = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!s.empty() && control(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && control(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<double> parseFloat(std::string_view text) {
    std::string_view s = trimBlanks(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // from_chars would also take "inf", "nan" and a second sign.
    if (s.empty() || !(isDigit(s.front()) || s.front() == '.'))
        return std::nullopt;
    double value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // Requiring the whole text to be consumed is what refuses "1,234", where reading stops at the
    // comma.
    if (ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<int> parseInt(std::string_view text) {
    std::string_view s = trimBlanks(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // from_chars would take a second "-" for a signed type, so "--5" has to be refused here.
    if (s.empty() || !std::all_of(s.begin(), s.end(), isDigit))
        return std::nullopt;
    // Read as 64 bits so that -2147483648 passes and anything wider is caught.
    long long magnitude = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace text
