#include "platform/print/paintercanvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>
#include <QVarLengthArray>
#include <algorithm>
#include <cstdlib>

#include "platform/print/fonts.h"

namespace print {
namespace {

QColor toQColor(Color color) {
    const Color c = resolveColor(color);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

QRect toQRect(const Rect& r) {
    return QRect(r.left, r.top, r.width(), r.height());
}

QString toQString(std::string_view text) {
    if (text.find('\\') == std::string_view::npos) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    const std::string glyphs = glyphText(text);
    return QString::fromUtf8(glyphs.data(), static_cast<qsizetype>(glyphs.size()));
}

Qt::BrushStyle toQtBrushStyle(BrushStyle style) {
    switch (style) {
        case BrushStyle::Solid:
            return Qt::SolidPattern;
        case BrushStyle::Clear:
            return Qt::NoBrush;
        case BrushStyle::Horizontal:
            return Qt::HorPattern;
        case BrushStyle::Vertical:
            return Qt::VerPattern;
        case BrushStyle::FDiagonal:
            return Qt::FDiagPattern;
        case BrushStyle::BDiagonal:
            return Qt::BDiagPattern;
        case BrushStyle::Cross:
            return Qt::CrossPattern;
        case BrushStyle::DiagCross:
            return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

// The last pixel before `to` on the line from `from`: a 1-pixel line stops there.
Point stepBack(Point from, Point to) {
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    const int major = std::max(std::abs(dx), std::abs(dy));
    if (major <= 1) {
        return from;
    }
    const auto along = [major](int start, int delta) {
        const long long num = static_cast<long long>(delta) * (major - 1);
        const long long q = (std::llabs(num) * 2 + major) / (2LL * major);
        return start + static_cast<int>(num < 0 ? -q : q);
    };
    return Point{along(from.x, dx), along(from.y, dy)};
}

}  // namespace

void PainterFonts::useDevice(const QPaintDevice* device) {
    // A face measured on one kind of device (a picture, an image, a PDF page) keeps that device's
    // widths: a canvas on a device of another kind measures afresh.
    if (device->logicalDpiX() != deviceDpiX_ || device->logicalDpiY() != deviceDpiY_ ||
        device->devType() != deviceType_) {
        clear();
        deviceDpiX_ = device->logicalDpiX();
        deviceDpiY_ = device->logicalDpiY();
        deviceType_ = device->devType();
    }
}

PainterCanvas::PainterCanvas(QPainter& painter, int dpiX, int dpiY, int offsetX, int offsetY,
                             std::shared_ptr<PainterFonts> fonts)
    : painter_(painter),
      dpiX_(dpiX),
      dpiY_(dpiY),
      offsetX_(offsetX),
      offsetY_(offsetY),
      fonts_(fonts ? std::move(fonts) : std::make_shared<PainterFonts>()) {
    fonts_->useDevice(painter_.device());
    facesGeneration_ = fonts_->generation();
    shareDesignWidths(std::shared_ptr<DesignWidths>(fonts_, &fonts_->designWidths()));
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

PainterCanvas::PainterCanvas(QPainter& painter)
    : PainterCanvas(painter, painter.device()->logicalDpiX(), painter.device()->logicalDpiY()) {}

PainterCanvas::~PainterCanvas() {
    painter_.restore();
}

void PainterCanvas::applyClip(const std::optional<Rect>& extra) {
    std::optional<Rect> clip = clipRect();
    if (extra) {
        if (clip) {
            clip = Rect{std::max(clip->left, extra->left), std::max(clip->top, extra->top),
                        std::min(clip->right, extra->right), std::min(clip->bottom, extra->bottom)};
        } else {
            clip = extra;
        }
    }
    if (paintedClip_ && *paintedClip_ == clip) {
        return;
    }
    if (clip) {
        painter_.setClipRect(toQRect(*clip));
    } else {
        painter_.setClipping(false);
    }
    paintedClip_ = clip;
}

void PainterCanvas::applyPen() {
    const Pen& p = pen();
    if (paintedPen_ && *paintedPen_ == p) {
        return;
    }
    paintedPen_ = p;
    paintedTextColor_.reset();
    if (p.style == PenStyle::Clear) {
        painter_.setPen(Qt::NoPen);
        return;
    }
    const int width = std::max(1, p.width);
    QPen q(toQColor(p.color));
    q.setWidth(width);
    if (width == 1) {
        q.setCapStyle(Qt::SquareCap);
        q.setJoinStyle(Qt::MiterJoin);
        // The dash lengths of the classic cosmetic pens; wider pens draw solid, as they always did.
        switch (p.style) {
            case PenStyle::Dash:
                q.setDashPattern({18, 6});
                break;
            case PenStyle::Dot:
                q.setDashPattern({3, 3});
                break;
            case PenStyle::DashDot:
                q.setDashPattern({9, 6, 3, 6});
                break;
            case PenStyle::DashDotDot:
                q.setDashPattern({9, 3, 3, 3, 3, 3});
                break;
            default:
                break;
        }
    } else {
        q.setCapStyle(Qt::RoundCap);
        q.setJoinStyle(Qt::RoundJoin);
    }
    painter_.setPen(q);
}

void PainterCanvas::applyTextPen() {
    const Color color = font().color;
    if (paintedTextColor_ == color) {
        return;
    }
    painter_.setPen(toQColor(color));
    paintedTextColor_ = color;
    paintedPen_.reset();
}

void PainterCanvas::applyBrush() {
    const Brush& b = brush();
    painter_.setBrush(QBrush(toQColor(b.color), toQtBrushStyle(b.style)));
}

PainterCanvas::FontKey PainterCanvas::fontKey(std::string_view text) const {
    const Font& f = font();
    return {f.name,      f.size, f.bold,           f.italic,           f.underline,
            f.strikeOut, dpiY_,  characterExtra(), isNumberText(text), f.stretch};
}

bool PainterCanvas::isFontKey(const FontKey& key, std::string_view text) const {
    const Font& f = font();
    return key.size == f.size && key.bold == f.bold && key.italic == f.italic &&
           key.underline == f.underline && key.strikeOut == f.strikeOut && key.dpi == dpiY_ &&
           key.characterExtra == characterExtra() && key.stretch == f.stretch && key.name == f.name &&
           key.number == isNumberText(text);
}

void PainterCanvas::forgetStaleFaces() {
    if (facesGeneration_ != fonts_->generation()) {
        paintedFace_ = nullptr;
        measuredFace_ = nullptr;
        facesGeneration_ = fonts_->generation();
    }
}

PainterFonts::Face& PainterCanvas::face(std::string_view text) {
    const auto matches = [this, text](const FontKey& key) { return isFontKey(key, text); };
    const auto makeKey = [this, text] { return fontKey(text); };
    PainterFonts::Face& f = fonts_->face(matches, makeKey, painter_.device(), [this, text] {
        QFont q = toQFont(font(), dpiY_, characterExtra(), text);
        // Qt widens a font's absolute letter spacing by its device's resolution in whole steps
        // of 96 dpi (six times on a 600-dpi page): the spacing is given in those steps, so a
        // character's extra is as many device pixels on paper and in a PDF as in the preview.
        const int steps = painter_.device()->logicalDpiY() / 96;
        if (characterExtra() != 0 && steps > 1) {
            q.setLetterSpacing(QFont::AbsoluteSpacing, static_cast<qreal>(characterExtra()) / steps);
        }
        return q;
    });
    // Making the face may have forgotten the others.
    forgetStaleFaces();
    return f;
}

void PainterCanvas::applyFont(std::string_view text) {
    forgetStaleFaces();
    if (paintedFace_ != nullptr && isFontKey(paintedFace_->key, text)) {
        return;
    }
    PainterFonts::Face& f = face(text);
    painter_.setFont(f.font);
    if (!f.painted) {
        f.painted.emplace(painter_.font(), painter_.device());
        f.own = QRawFont::fromFont(painter_.font());
        f.asciiBaseline = asciiBaseline(painter_.font(), f.own, painter_.device());
    }
    paintedFace_ = &f;
}

void PainterCanvas::fillRect(const Rect& rect) {
    if (brush().style == BrushStyle::Clear || rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    applyClip({});
    painter_.fillRect(toQRect(rect), QBrush(toQColor(brush().color), toQtBrushStyle(brush().style)));
}

void PainterCanvas::polyline(const std::vector<Point>& points) {
    drawPolyline(points.data(), points.size());
}

void PainterCanvas::line(Point from, Point to) {
    const Point points[] = {from, to};
    drawPolyline(points, 2);
}

void PainterCanvas::drawPolyline(const Point* points, std::size_t count) {
    if (count < 2 || pen().style == PenStyle::Clear) {
        return;
    }
    applyClip({});
    applyPen();
    painter_.setBrush(Qt::NoBrush);
    // Rules are mostly two points: kept off the heap.
    QVarLengthArray<QPoint, 8> poly;
    for (std::size_t i = 0; i < count; ++i) {
        poly.append(QPoint(points[i].x, points[i].y));
    }
    const Point& last = points[count - 1];
    const Point& beforeLast = points[count - 2];
    if (std::max(1, pen().width) == 1) {
        const Point end = stepBack(beforeLast, last);
        if (end == beforeLast) {
            poly.removeLast();
            if (poly.size() == 1) {
                if (points[0] != last) {
                    painter_.drawPoint(poly.front());
                }
                return;
            }
        } else {
            poly.last() = QPoint(end.x, end.y);
        }
    }
    painter_.drawPolyline(poly.constData(), static_cast<int>(poly.size()));
}

void PainterCanvas::ellipse(const Rect& rect) {
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    applyClip({});
    applyPen();
    applyBrush();
    QRectF box(rect.left, rect.top, rect.width() - 1, rect.height() - 1);
    if (pen().style == PenStyle::InsideFrame && pen().width > 1) {
        const qreal half = pen().width / 2.0;
        box.adjust(half, half, -half, -half);
    }
    painter_.drawEllipse(box);
}

namespace {

// The baseline of a line laid out as a one-line text box lays it out.
qreal layoutBaseline(const QString& text, const QFont& font, QPaintDevice* device) {
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    return line.y() + line.ascent();
}

// Whether a box's one-line layout and a text drawn at a point treat `c` alike, whatever face it
// is drawn in: a character that stands alone (a box's layout turns some controls into blanks, and
// format characters steer the line's direction), not an object, not written right to left.
bool drawsAlikeAtAPoint(char32_t c) {
    const QChar::Direction direction = QChar::direction(c);
    return standsAlone(c) && c != QChar::ObjectReplacementCharacter && direction != QChar::DirR &&
           direction != QChar::DirAL;
}

}  // namespace

std::optional<qreal> PainterCanvas::asciiBaseline(const QFont& font, const QRawFont& own,
                                                  QPaintDevice* device) {
    for (char32_t c = U' '; c <= U'~'; ++c) {
        if (!own.supportsCharacter(c)) {
            return std::nullopt;
        }
    }
    // Digits and signs go in the common script, letters in the Latin one: one baseline for both.
    const qreal baseline = layoutBaseline(QStringLiteral("0,.-( )"), font, device);
    if (layoutBaseline(QStringLiteral("Agjy"), font, device) != baseline) {
        return std::nullopt;
    }
    return baseline;
}

bool PainterCanvas::drawsAtBaseline(const QString& text) {
    PainterFonts::Face& face = *paintedFace_;
    if (!face.asciiBaseline || text.isEmpty()) {
        return false;
    }
    // A line's baseline lies below its top by the greatest ascent of the faces its glyphs come
    // from. A face has all of plain ASCII (or has no asciiBaseline), and a text's every other
    // character is looked up in the face's own character map (not the font's, which answers for
    // its fallback faces too): a character the face lacks is drawn from a fallback face, whose
    // ascent may move the line's baseline.
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = text[i].unicode();
        if (c >= u' ' && c <= u'~') {
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        auto& block = face.ownGlyphs[(c >> 8) & 0xFF];
        const bool cached = c <= 0xFFFF;
        if (cached && !block) {
            block = std::make_unique<std::array<PainterFonts::Face::Glyph, 256>>();
        }
        PainterFonts::Face::Glyph known = cached ? (*block)[c & 0xFF] : PainterFonts::Face::Glyph::Unknown;
        if (known == PainterFonts::Face::Glyph::Unknown) {
            known = drawsAlikeAtAPoint(c) && face.own.supportsCharacter(c) ? PainterFonts::Face::Glyph::Own
                                                                           : PainterFonts::Face::Glyph::Other;
            if (cached) {
                (*block)[c & 0xFF] = known;
            }
        }
        if (known != PainterFonts::Face::Glyph::Own) {
            return false;
        }
    }
    return true;
}

void PainterCanvas::textRect(const Rect& clip, int x, int y, std::string_view text) {
    applyClip(clip);
    if (brush().style != BrushStyle::Clear) {
        painter_.fillRect(toQRect(clip), toQColor(brush().color));
    }
    applyFont(text);
    applyTextPen();
    painter_.setBackgroundMode(Qt::TransparentMode);
    const QString s = toQString(text);
    // Left-aligned on one line and unclipped by the box, the text draws the same whatever the box's
    // width, so it is not measured (shaping it twice cost as much as drawing it). A text wholly in
    // the face's own glyphs draws at the baseline the box would give it, without the line's layout.
    if (drawsAtBaseline(s)) {
        painter_.drawText(QPointF(x, y + *paintedFace_->asciiBaseline), s);
    } else {
        const QRect box(x, y, std::max(1, clip.right - x), paintedFace_->painted->height());
        painter_.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, s);
    }
    if (textDrawn_) {
        textDrawn_(s);
    }
}

namespace {

// How far down the lines of `text` laid out `width` wide with `mode` reach.
qreal wrappedHeight(const QString& text, const QFont& font, QPaintDevice* device, qreal width,
                    QTextOption::WrapMode mode) {
    QString lines = text;
    lines.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(lines, font, device);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

}  // namespace

QTextOption::WrapMode PainterCanvas::wrapModeFor(const QString& text, const QRectF& box, int oneLineWidth) {
    // Lines break between words; a text whose words leave it more lines than its box holds (a file
    // name or a code whose hyphens and points are break places) breaks between characters instead
    // when that keeps it whole. A text as wide as its box or narrower is one line either way.
    constexpr auto kWords = QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (oneLineWidth <= box.width()) {
        return kWords;
    }
    QPaintDevice* device = painter_.device();
    if (wrappedHeight(text, painter_.font(), device, box.width(), kWords) <= box.height() ||
        wrappedHeight(text, painter_.font(), device, box.width(), QTextOption::WrapAnywhere) > box.height()) {
        return kWords;
    }
    return QTextOption::WrapAnywhere;
}

bool PainterCanvas::oneLineAtBaseline(std::string_view text, const QString& s, const Rect& rect,
                                      unsigned flags) {
    // Over an opaque background the layout fills the line's own box, a text at a point its glyphs'.
    if (brush().style != BrushStyle::Clear || (flags & (kAlignRight | kAlignCenter)) != 0 ||
        !drawsAtBaseline(s)) {
        return false;
    }
    // Such a text has no line breaks: unwrapped, it is one line whatever its width.
    if ((flags & kWordBreak) == 0 || (flags & kSingleLine) != 0) {
        return true;
    }
    // A line wraps where its text, with its last glyph's overhang, passes the box's width: a
    // line's height is more than any glyph's overhang. Without kNoClip the box's layout clips a
    // line taller than the box to it (it rounds the line's height up, the metrics to the nearest).
    const int lineHeight = paintedFace_->painted->height();
    return textExtent(text).width + lineHeight <= rect.width() &&
           ((flags & kNoClip) != 0 || lineHeight + 1 <= rect.height());
}

void PainterCanvas::drawText(const Rect& rect, std::string_view text, unsigned flags) {
    applyClip((flags & kNoClip) != 0 ? std::nullopt : std::optional<Rect>(rect));
    applyFont(text);
    applyTextPen();
    if (brush().style != BrushStyle::Clear) {
        painter_.setBackgroundMode(Qt::OpaqueMode);
        painter_.setBackground(toQColor(brush().color));
    } else {
        painter_.setBackgroundMode(Qt::TransparentMode);
    }
    int qtFlags = Qt::AlignTop | Qt::TextDontClip;
    qtFlags |= (flags & kAlignRight) != 0    ? Qt::AlignRight
               : (flags & kAlignCenter) != 0 ? Qt::AlignHCenter
                                             : Qt::AlignLeft;
    if ((flags & kSingleLine) != 0) {
        qtFlags |= Qt::TextSingleLine;
    }
    const QString s = toQString(text);
    if (oneLineAtBaseline(text, s, rect, flags)) {
        painter_.drawText(QPointF(rect.left, rect.top + *paintedFace_->asciiBaseline), s);
    } else if ((flags & kWordBreak) != 0 && (flags & kSingleLine) == 0) {
        // Lines break between words; a word longer than the line (a code without blanks) breaks
        // between its characters rather than losing its end past the box. The painter clips to
        // the box on this path, which is the box the clip above already holds.
        if ((flags & kNoClip) != 0) {
            painter_.drawText(toQRect(rect), qtFlags | Qt::TextWordWrap, s);
        } else {
            QTextOption option(static_cast<Qt::Alignment>(qtFlags & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
            option.setWrapMode(wrapModeFor(s, QRectF(toQRect(rect)), textExtent(text).width));
            painter_.drawText(QRectF(toQRect(rect)), s, option);
        }
    } else {
        painter_.drawText(toQRect(rect), qtFlags, s);
    }
    painter_.setBackgroundMode(Qt::TransparentMode);
    if (textDrawn_) {
        textDrawn_(s);
    }
}

Extent PainterCanvas::textExtent(std::string_view text) {
    forgetStaleFaces();
    if (measuredFace_ == nullptr || !isFontKey(measuredFace_->key, text)) {
        measuredFace_ = &face(text);
    }
    PainterFonts::Face& f = *measuredFace_;
    if (const auto it = f.widths.find(text); it != f.widths.end()) {
        return Extent{it->second, f.height};
    }
    if (f.widths.size() >= PainterFonts::kMaxWidths) {
        f.widths.clear();
    }
    const int width = f.measured.horizontalAdvance(toQString(text));
    f.widths.emplace(std::string(text), width);
    return Extent{width, f.height};
}

namespace {

// The painter draws a lossless picture without loss while it lives.
class LosslessHint {
public:
    LosslessHint(QPainter& painter, bool lossless) : painter_(painter), set_(lossless) {
        if (set_) {
            painter_.setRenderHint(QPainter::LosslessImageRendering, true);
        }
    }
    ~LosslessHint() {
        if (set_) {
            painter_.setRenderHint(QPainter::LosslessImageRendering, false);
        }
    }
    LosslessHint(const LosslessHint&) = delete;
    LosslessHint& operator=(const LosslessHint&) = delete;

private:
    QPainter& painter_;
    bool set_;
};

}  // namespace

QImage HeldPictures::forPlace(const QImage& image, const QRect* source, QSize place, int dpiX, int dpiY) {
    const QRect part = source != nullptr ? *source : image.rect();
    // Rounded down: a picture is never held finer than the limit.
    const auto most = [this](int pixels, int dpi) {
        return static_cast<int>(std::max<qint64>(1, static_cast<qint64>(pixels) * ppi_ / dpi));
    };
    const QSize wanted(std::min(part.width(), most(place.width(), std::max(1, dpiX))),
                       std::min(part.height(), most(place.height(), std::max(1, dpiY))));
    if (source == nullptr && wanted == part.size()) {
        return image;
    }
    const Key key{image.cacheKey(), part.x(),       part.y(),       part.width(),
                  part.height(),    wanted.width(), wanted.height()};
    if (const auto it = held_.find(key); it != held_.end()) {
        return it->second;
    }
    QImage held = source != nullptr ? image.copy(part) : image;
    if (held.size() != wanted) {
        held = held.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (isLossless(image)) {
        markLossless(held);
    }
    if (bytes_ + held.sizeInBytes() > kMaxBytes) {
        held_.clear();
        bytes_ = 0;
    }
    bytes_ += held.sizeInBytes();
    held_.emplace(key, held);
    return held;
}

void PainterCanvas::stretchDraw(const Rect& rect, const QImage& image) {
    if (image.isNull() || rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    applyClip({});
    const LosslessHint hint(painter_, isLossless(image));
    if (pictures_) {
        painter_.drawImage(toQRect(rect),
                           pictures_->forPlace(image, nullptr, {rect.width(), rect.height()}, dpiX_, dpiY_));
        return;
    }
    painter_.drawImage(toQRect(rect), image);
}

void PainterCanvas::stretchDrawPart(const Rect& rect, const QImage& image, const Rect& source) {
    if (image.isNull() || rect.width() <= 0 || rect.height() <= 0 || source.width() <= 0 ||
        source.height() <= 0) {
        return;
    }
    applyClip({});
    const LosslessHint hint(painter_, isLossless(image));
    if (pictures_) {
        // The part is copied once and drawn whole: a part cut out at each drawing would be a new
        // image each time.
        const QRect part = toQRect(source).intersected(image.rect());
        if (part.isEmpty()) {
            return;
        }
        painter_.drawImage(toQRect(rect),
                           pictures_->forPlace(image, &part, {rect.width(), rect.height()}, dpiX_, dpiY_));
        return;
    }
    painter_.drawImage(toQRect(rect), image, toQRect(source));
}

}  // namespace print
