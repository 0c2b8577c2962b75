/*
 * Converts field values to whole numbers, reals or text by testing the alternatives of the variant
 * in turn; null matches none of them and falls through to 0 or the empty text. Text that does not
 * parse ends in notANumber, whose message shows the value and the field name.
 */
#include "docfiles/fieldvalue.h"

#include <cmath>

#include "platform/text/format.h"

namespace docfiles {
namespace {

[[noreturn]] void notANumber(std::string_view shown, std::string_view fieldName, const char* what) {
    throw ConversionError("'" + std::string(shown) + "' は有効な" + what + "ではありません (" +
                          std::string(fieldName) + ")");
}

}  // namespace

bool isNull(const FieldValue& value) {
    return std::holds_alternative<std::monostate>(value);
}

std::int64_t toInteger(const FieldValue& value, std::string_view fieldName) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        if (text::trimBlanks(*s).empty()) {
            return 0;
        }
        auto v = text::parseInt(*s);
        if (!v) {
            notANumber(*s, fieldName, "整数値");
        }
        return *v;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        // The check comes before llround, whose result is unspecified for NaN, infinities and
        // values too large for it. The limit of 2147483647 holds for reals; stored integers and
        // texts do not pass through it.
        if (!std::isfinite(*d) || std::fabs(*d) > 2147483647.0) {
            notANumber(text::floatToStr(*d), fieldName, "整数値");
        }
        // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
        return static_cast<std::int64_t>(std::llround(*d));
    }
    if (const auto* b = std::get_if<bool>(&value)) {
        return *b ? 1 : 0;
    }
    return 0;
}

double toReal(const FieldValue& value, std::string_view fieldName) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        if (text::trimBlanks(*s).empty()) {
            return 0;
        }
        auto v = text::parseFloat(*s);
        if (!v) {
            notANumber(*s, fieldName, "浮動小数点値");
        }
        return *v;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        // A stored real is returned as it is, with no check for NaN or infinity.
        return *d;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        // Beyond 2^53 a double cannot hold every whole number, so a very large integer may be
        // rounded here.
        return static_cast<double>(*i);
    }
    if (const auto* b = std::get_if<bool>(&value)) {
        return *b ? 1 : 0;
    }
    return 0;
}

std::string toText(const FieldValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return text::floatToStr(*d);
    }
    if (const auto* b = std::get_if<bool>(&value)) {
        return *b ? "1" : "0";
    }
    return {};
}

}  // namespace docfiles
