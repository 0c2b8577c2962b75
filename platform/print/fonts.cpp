#include "platform/print/fonts.h"

#include <QFont>
#include <array>

#include "platform/print/canvas.h"

namespace print {
namespace {

bool containsNoCase(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        bool same = true;
        for (std::size_t j = 0; j < part.size() && same; ++j) {
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
            same = lower(text[i + j]) == lower(part[j]);
        }
        if (same) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string fontFamily(std::string_view storedName) {
    constexpr std::array<std::string_view, 3> serif = {"明朝", "mincho", "ﾐﾝﾁｮｳ"};
    constexpr std::array<std::string_view, 3> sans = {"ゴシック", "gothic", "ｺﾞｼｯｸ"};
    for (const auto part : serif) {
        if (containsNoCase(storedName, part)) {
            return std::string(kSerifCjkFamily);
        }
    }
    for (const auto part : sans) {
        if (containsNoCase(storedName, part)) {
            return std::string(kSansCjkFamily);
        }
    }
    return std::string(storedName);
}

QFont toQFont(const Font& font, int dpi, int characterExtra) {
    QFont q(QString::fromStdString(fontFamily(font.name)));
    q.setPixelSize(std::max(1, fontPixelHeight(font.size, dpi)));
    q.setBold(font.bold);
    q.setItalic(font.italic);
    q.setUnderline(font.underline);
    q.setStrikeOut(font.strikeOut);
    if (characterExtra != 0) {
        q.setLetterSpacing(QFont::AbsoluteSpacing, characterExtra);
    }
    return q;
}

}  // namespace print
