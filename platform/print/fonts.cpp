#include "platform/print/fonts.h"

#include <QChar>
#include <QFont>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>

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

namespace {

// A font of `font`'s families and style at `stretch`, at the reference size and without hinting.
QFont referenceFont(const Font& font, int stretch) {
    Font plain = font;
    plain.underline = false;
    plain.strikeOut = false;
    plain.stretch = stretch;
    QFont reference = toQFont(plain, 72, 0);
    reference.setPixelSize(kReferencePixels);
    reference.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    reference.setHintingPreference(QFont::PreferNoHinting);
    return reference;
}

// The next character of UTF-8 `text` from `at`, which moves past it; nullopt for a byte that does
// not start a well-formed character.
std::optional<char32_t> nextCharacter(std::string_view text, std::size_t& at) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 1;
    char32_t c = lead;
    if (lead >= 0xF0 && lead < 0xF5) {
        length = 4;
        c = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0x80) {
        return std::nullopt;
    }
    if (at + length > text.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF));
    if (overlong || (c >= 0xD800 && c < 0xE000)) {
        return std::nullopt;
    }
    at += length;
    return c;
}

QString utf8ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Points from a width at the reference size, as the face is drawn at `font`'s size.
double toPoints(const Font& font, double reference) {
    return reference * std::max(1, fontPixelHeight(font.size, 72)) / kReferencePixels;
}

}  // namespace

// A stored font name in one style: whether its figures are condensed, and how far.
struct DesignWidths::Family {
    std::string name;
    bool bold = false;
    bool italic = false;
    bool mapped = false;
    std::optional<qreal> digits;  // the ten digits' width at the reference size, upright
};

// A face at one stretch and the widths of its characters at the reference size.
struct DesignWidths::Face {
    Face(const Font& font, int stretch)
        : name(font.name),
          bold(font.bold),
          italic(font.italic),
          stretch(stretch),
          metrics(std::make_unique<QFontMetricsF>(referenceFont(font, stretch))),
          summed(!mapped(font.name).fallback.empty()) {
        ascii.fill(-1);
    }
    std::string name;
    bool bold;
    bool italic;
    int stretch;
    std::unique_ptr<QFontMetricsF> metrics;
    std::array<qreal, 128> ascii;  // -1 where not measured yet
    std::unordered_map<char32_t, qreal> others;
    // The families standing in for the layouts' faces draw no pair of characters closer or wider
    // than alone: their texts are as wide as their characters. Other faces may kern, and their
    // texts are measured whole, each once.
    bool summed;
    std::unordered_map<std::string, qreal> texts;
};

DesignWidths::DesignWidths() = default;
DesignWidths::~DesignWidths() = default;

int DesignWidths::drawnStretch(const Font& font, std::string_view text) {
    const int stretch = font.stretch > 0 && font.stretch < 100 ? font.stretch : 100;
    if (!isNumberText(text)) {
        return stretch;
    }
    Family* family = nullptr;
    for (const auto& f : families_) {
        if (f->bold == font.bold && f->italic == font.italic && f->name == font.name) {
            family = f.get();
            break;
        }
    }
    if (family == nullptr) {
        if (families_.size() >= kMaxFaces) {
            families_.clear();
        }
        families_.push_back(std::make_unique<Family>(
            Family{font.name, font.bold, font.italic, !mapped(font.name).fallback.empty(), {}}));
        family = families_.back().get();
    }
    if (!family->mapped) {
        return stretch;
    }
    if (!family->digits) {
        QFont upright = referenceFont(font, 100);
        upright.setStretch(100);
        family->digits = QFontMetricsF(upright).horizontalAdvance(QStringLiteral("0123456789"));
    }
    // As toQFont decides it, in the same steps of arithmetic, so the stretch is the one drawn.
    const int pixels = std::max(1, fontPixelHeight(font.size, 72));
    const qreal digit = *family->digits * pixels / kReferencePixels / 10;
    const qreal half = pixels / 2.0;
    if (digit > half) {
        return std::min(stretch, static_cast<int>(std::floor(100 * half / digit)));
    }
    return stretch;
}

DesignWidths::Face& DesignWidths::face(const Font& font, int stretch) {
    const auto same = [&font, stretch](const Face& f) {
        return f.stretch == stretch && f.bold == font.bold && f.italic == font.italic && f.name == font.name;
    };
    if (last_ != nullptr && same(*last_)) {
        return *last_;
    }
    for (const auto& f : faces_) {
        if (same(*f)) {
            last_ = f.get();
            return *last_;
        }
    }
    if (faces_.size() >= kMaxFaces) {
        faces_.clear();
    }
    faces_.push_back(std::make_unique<Face>(font, stretch));
    last_ = faces_.back().get();
    return *last_;
}

double DesignWidths::advance(Face& face, char32_t c) {
    qreal* kept = nullptr;
    if (c < face.ascii.size()) {
        kept = &face.ascii[c];
    } else if (const auto it = face.others.find(c); it != face.others.end()) {
        return it->second;
    }
    if (kept != nullptr && *kept >= 0) {
        return *kept;
    }
    const qreal width = face.metrics->horizontalAdvance(QString::fromUcs4(&c, 1));
    if (kept != nullptr) {
        *kept = width;
    } else {
        face.others.emplace(c, width);
    }
    return width;
}

double DesignWidths::referenceAdvance(Face& face, std::string_view text) {
    if (!face.summed) {
        const std::string key(text);
        if (const auto it = face.texts.find(key); it != face.texts.end()) {
            return it->second;
        }
        if (face.texts.size() >= kMaxTexts) {
            face.texts.clear();
        }
        const qreal width = face.metrics->horizontalAdvance(utf8ToQString(text));
        face.texts.emplace(key, width);
        return width;
    }
    // The face's advances are whole 64ths of a pixel: summed in any order they give the width the
    // text's layout sums.
    double sum = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<char32_t> c = nextCharacter(text, at);
        if (!c || !standsAlone(*c)) {
            return face.metrics->horizontalAdvance(utf8ToQString(text));
        }
        sum += advance(face, *c);
    }
    return sum;
}

double DesignWidths::textWidth(const Font& font, std::string_view text) {
    return toPoints(font, referenceAdvance(face(font, drawnStretch(font, text)), text));
}

int DesignWidths::fittingStretch(const Font& font, std::string_view text, double extraPoints,
                                 double roomPoints) {
    const int stretch = font.stretch > 0 && font.stretch <= 100 ? font.stretch : 100;
    Font drawn = font;
    drawn.stretch = stretch;
    const auto characters = std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    const int drawnAt = drawnStretch(drawn, text);
    const double glyphs = toPoints(drawn, referenceAdvance(face(drawn, drawnAt), text));
    const double room = roomPoints - extraPoints * static_cast<double>(characters);
    if (glyphs <= room || glyphs <= 0) {
        return stretch;
    }
    // The face may draw the text condensed already (figures in the stand-in faces): the width
    // measured is at that stretch, not at the font's.
    const int base = drawnAt < stretch ? drawnAt : stretch;
    const int wanted = room <= 0 ? kMinFitStretch : static_cast<int>(std::floor(base * room / glyphs));
    return std::clamp(wanted, kMinFitStretch, stretch);
}

std::size_t DesignWidths::fittingLength(const Font& font, std::string_view text, double extraPoints,
                                        double roomPoints) {
    // Widths are compared with a little room to spare: a text that fills its box exactly fits.
    constexpr double kSlack = 1e-9;
    Face& f = face(font, drawnStretch(font, text));
    double sum = 0;
    double extra = 0;
    for (std::size_t at = 0; f.summed && at < text.size();) {
        const std::size_t before = at;
        const std::optional<char32_t> c = nextCharacter(text, at);
        if (!c || !standsAlone(*c)) {
            break;
        }
        sum += advance(f, *c);
        extra += extraPoints;
        if (toPoints(font, sum) + extra > roomPoints + kSlack) {
            return before;
        }
        if (at == text.size()) {
            return at;
        }
    }
    // A text of characters laid out with their neighbours: its beginnings measured whole, the
    // longest that fits found by halving. A mark or selector is never parted from the character
    // before it.
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; at < text.size();) {
        if (!nextCharacter(text, at)) {
            ++at;
        }
        std::size_t next = at;
        const std::optional<char32_t> c = at < text.size() ? nextCharacter(text, next) : std::nullopt;
        if (at == text.size() || !c || standsAlone(*c)) {
            ends.push_back(at);
        }
    }
    const auto fits = [&](std::size_t characters) {
        const std::string_view part = text.substr(0, ends[characters - 1]);
        return toPoints(font, f.metrics->horizontalAdvance(utf8ToQString(part))) +
                   extraPoints * static_cast<double>(characters) <=
               roomPoints + kSlack;
    };
    std::size_t lo = 0;
    std::size_t hi = ends.size() + 1;
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (fits(mid)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo == 0 ? 0 : ends[lo - 1];
}

double designTextWidth(const Font& font, std::string_view text) {
    DesignWidths widths;
    return widths.textWidth(font, text);
}

int fittingStretch(const Font& font, std::string_view text, double extraPoints, double roomPoints) {
    DesignWidths widths;
    return widths.fittingStretch(font, text, extraPoints, roomPoints);
}

bool standsAlone(char32_t c) {
    if (c < 0x80) {
        return c >= 0x20 && c < 0x7F;
    }
    if (c >= 0xFE00 && c <= 0xFE0F) {
        return false;
    }
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            return true;
    }
}

}  // namespace print
