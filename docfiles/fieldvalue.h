#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

// Values of work-table fields as the estimate-file codecs see them: what a record yields on reading
// and what a writer takes from a row. Texts are UTF-8; the codecs turn them into CP932 at the slot.
namespace docfiles {

// Null (a blank field) is std::monostate, distinct from 0 and from "".
using FieldValue = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

// Field name (spelled as the tables spell it) to value. A name that is absent is not set on reading.
using FieldValues = std::map<std::string, FieldValue, std::less<>>;

// A field that must hold a number does not, or a value the record needs is null. The write stops.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool isNull(const FieldValue& value);

// Whole number of a value: null and "" count 0, a text is read as a decimal integer (blanks around
// it allowed), a real is rounded. Throws ConversionError for a text that is no integer.
std::int64_t toInteger(const FieldValue& value, std::string_view fieldName);

// Real of a value: null and "" count 0, a text is read as a decimal number. Throws ConversionError.
double toReal(const FieldValue& value, std::string_view fieldName);

// Text of a value: null is "", integers in decimal, reals as text::floatToStr, booleans "1"/"0".
std::string toText(const FieldValue& value);

}  // namespace docfiles
