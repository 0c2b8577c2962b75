#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Conversions at the boundary to Qt: text is UTF-8 std::string inside the program and QString only at
// Qt calls; colours are stored as 32-bit colour numbers 0x00BBGGRR (red in the low byte).
namespace ui {

inline QString qs(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string str(const QString& text) {
    return text.toStdString();
}

// The colour of the low three bytes of a colour number; a system colour's flag byte is the
// caller's business.
inline QColor colourOfNumber(std::int32_t number) {
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

// A stored colour number as Qt's colour; none for a system colour (the high bit set), whose colour
// the caller takes from the palette or leaves to the widget.
inline std::optional<QColor> qColour(std::int32_t number) {
    if ((static_cast<std::uint32_t>(number) & 0x80000000u) != 0) {
        return std::nullopt;
    }
    return colourOfNumber(number);
}

inline std::optional<QColor> qColour(const std::optional<std::int32_t>& number) {
    return number ? qColour(*number) : std::nullopt;
}

inline std::int32_t numberOfColour(const QColor& colour) {
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

// A column's own colour as the stored layouts keep it; none where the column shows the grid's.
inline std::optional<std::int32_t> numberOfColour(const std::optional<QColor>& colour) {
    if (!colour) {
        return std::nullopt;
    }
    return numberOfColour(*colour);
}

}  // namespace ui
