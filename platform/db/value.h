#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace db {

// One field value as it travels in and out of the table layer: blank (null), a whole number, a
// real or a text (UTF-8; the bytes of a binary blob also travel as a text). A value is converted to
// the field's type when it is stored: a text "" becomes blank, a longer text is cut to the
// field's width.
class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : v_(std::int64_t{v ? 1 : 0}) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T v)
        : v_(static_cast<std::int64_t>(v)) {}
    Value(double v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(const char* v) : v_(std::string(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(v_); }
    bool isReal() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }

    // The held alternative; call only after the matching is...() test.
    std::int64_t integer() const { return std::get<std::int64_t>(v_); }
    double real() const { return std::get<double>(v_); }
    const std::string& text() const { return std::get<std::string>(v_); }
    // The held text, moved out; call only after isText().
    std::string takeText() && { return std::move(std::get<std::string>(v_)); }

    // A number as a double (0 for blank or text).
    double toDouble() const;

    bool operator==(const Value&) const = default;

private:
    friend struct ValueAccess;
    std::variant<std::monostate, std::int64_t, double, std::string> v_;
};

}  // namespace db
