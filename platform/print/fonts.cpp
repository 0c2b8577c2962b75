#include "platform/print/fonts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/print/canvas.h"
#include "platform/text/ascii.h"

namespace print {
namespace {

// Where `part` starts in `text`, ASCII letters compared without case; npos when it is not there.
std::size_t findNoCase(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) {
        return std::string_view::npos;
    }
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        bool same = true;
        for (std::size_t j = 0; j < part.size() && same; ++j) {
            same = ::text::lowerAscii(text[i + j]) == ::text::lowerAscii(part[j]);
        }
        if (same) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The text before a family word without the blanks that end it.
std::string_view trimEnd(std::string_view text) {
    for (;;) {
        if (text.ends_with(' ') || text.ends_with('_')) {
            text.remove_suffix(1);
        } else if (text.ends_with("　")) {
            text.remove_suffix(std::string_view("　").size());
        } else {
            return text;
        }
    }
}

// A proportional face names itself by a "P" just before its family word (ＭＳ Ｐゴシック,
// MS PMincho) or is a UI face (MS UI Gothic).
bool proportional(std::string_view before) {
    const std::string_view head = trimEnd(before);
    return head.ends_with('P') || head.ends_with('p') || head.ends_with("Ｐ") || head.ends_with("ｐ") ||
           findNoCase(head, "UI") != std::string_view::npos;
}

struct Mapped {
    std::string_view family;
    std::string_view fallback;
};

Mapped mapped(std::string_view storedName) {
    constexpr std::array<std::string_view, 3> mincho = {"明朝", "mincho", "ﾐﾝﾁｮｳ"};
    constexpr std::array<std::string_view, 3> gothic = {"ゴシック", "gothic", "ｺﾞｼｯｸ"};
    for (const auto word : mincho) {
        if (const std::size_t at = findNoCase(storedName, word); at != std::string_view::npos) {
            return {proportional(storedName.substr(0, at)) ? kPMinchoFamily : kMinchoFamily, kSerifCjkFamily};
        }
    }
    for (const auto word : gothic) {
        if (const std::size_t at = findNoCase(storedName, word); at != std::string_view::npos) {
            return {proportional(storedName.substr(0, at)) ? kPGothicFamily : kGothicFamily, kSansCjkFamily};
        }
    }
    return {storedName, {}};
}

// Widths are taken at this pixel size without hinting: hinted widths are rounded to the pixels of
// the size asked for, unhinted ones scale with it.
constexpr int kReferencePixels = 1000;

qreal referenceWidth(const QFont& font, const QString& text) {
    QFont reference(font);
    reference.setPixelSize(kReferencePixels);
    reference.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    reference.setHintingPreference(QFont::PreferNoHinting);
    return QFontMetricsF(reference).horizontalAdvance(text) * font.pixelSize() / kReferencePixels;
}

}  // namespace

std::string fontFamily(std::string_view storedName) {
    return std::string(mapped(storedName).family);
}

std::vector<std::string> fontFamilies(std::string_view storedName) {
    const Mapped m = mapped(storedName);
    std::vector<std::string> families{std::string(m.family)};
    if (!m.fallback.empty()) {
        families.emplace_back(m.fallback);
    }
    return families;
}

QFont toQFont(const Font& font, int dpi, int characterExtra) {
    QFont q;
    QStringList families;
    for (const std::string& family : fontFamilies(font.name)) {
        families << QString::fromStdString(family);
    }
    q.setFamilies(families);
    q.setPixelSize(std::max(1, fontPixelHeight(font.size, dpi)));
    q.setBold(font.bold);
    q.setItalic(font.italic);
    q.setUnderline(font.underline);
    q.setStrikeOut(font.strikeOut);
    if (characterExtra != 0) {
        q.setLetterSpacing(QFont::AbsoluteSpacing, characterExtra);
    }
    if (font.stretch > 0 && font.stretch < 100) {
        q.setStretch(font.stretch);
    }
    return q;
}

bool isNumberText(std::string_view text) {
    constexpr std::string_view kSigns = "+-,./:%() \\";
    constexpr std::string_view kYen = "\u00a5";
    bool digit = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
            ++i;
        } else if (kSigns.find(c) != std::string_view::npos) {
            ++i;
        } else if (text.substr(i).starts_with(kYen)) {
            i += kYen.size();
        } else {
            return false;
        }
    }
    return digit;
}

QFont toQFont(const Font& font, int dpi, int characterExtra, std::string_view text) {
    QFont q = toQFont(font, dpi, characterExtra);
    if (mapped(font.name).fallback.empty() || !isNumberText(text)) {
        return q;
    }
    // Measured on the family that draws (a missing family's fallback has digits of its own width),
    // at a size and without hinting that make the ratio the same for every pixel size: a preview
    // and a printer condense a figure by the same percentage.
    QFont plain(q);
    plain.setStretch(100);
    const qreal digit = referenceWidth(plain, QStringLiteral("0123456789")) / 10;
    const qreal half = q.pixelSize() / 2.0;
    if (digit > half) {
        const int condensed = static_cast<int>(std::floor(100 * half / digit));
        q.setStretch(std::min(q.stretch() == QFont::AnyStretch ? 100 : q.stretch(), condensed));
    }
    return q;
}

double designTextWidth(const Font& font, std::string_view text) {
    // At 72 dots per inch a pixel is a point.
    const QFont q = toQFont(font, 72, 0, text);
    return referenceWidth(q, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int fittingStretch(const Font& font, std::string_view text, double extraPoints, double roomPoints) {
    const int stretch = font.stretch > 0 && font.stretch <= 100 ? font.stretch : 100;
    Font drawn = font;
    drawn.stretch = stretch;
    const auto characters = std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    const double glyphs = designTextWidth(drawn, text);
    const double room = roomPoints - extraPoints * static_cast<double>(characters);
    if (glyphs <= room || glyphs <= 0) {
        return stretch;
    }
    // The face may draw the text condensed already (figures in the stand-in faces): the width
    // measured is at that stretch, not at the font's.
    const int drawnStretch = toQFont(drawn, 72, 0, text).stretch();
    const int base = drawnStretch > 0 && drawnStretch < stretch ? drawnStretch : stretch;
    const int wanted = room <= 0 ? kMinFitStretch : static_cast<int>(std::floor(base * room / glyphs));
    return std::clamp(wanted, kMinFitStretch, stretch);
}

}  // namespace print
