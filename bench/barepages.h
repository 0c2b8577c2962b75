#pragma once

// The floor of the report benches: the pages a report drew, replayed with a bare QPainter on a
// QPdfWriter (for a PDF file) or into a QPicture per page (for a preview). A run of the report is tapped
// once, outside the timing (TapSink over the report's own sink), for the texts, rules, fills and pictures of
// every page with their fonts, pens, brushes and clips; DrawBarePdf then draws exactly those on the same
// number of pages, setting a font, pen or clip only when it changes, as a hand-written program would.

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPicture>
#include <QPolygon>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/print/canvas.h"
#include "platform/print/fonts.h"
#include "platform/print/pagesink.h"
#include "platform/print/pdfsink.h"
#include "platform/print/previewstore.h"

namespace bench {

struct BareOp {
    enum Kind { Fill, Lines, Ellipse, TextAt, TextIn, Picture } kind = Fill;
    QRect rect;                  // the fill, the ellipse, the text's box
    std::optional<QRect> clip;   // the clip in force (nullopt: none)
    std::vector<QPoint> points;  // Lines
    QPoint at;                   // TextAt: the text's top-left corner
    std::string text;            // UTF-8, as the estimate's tables hold it
    int textFlags = 0;           // TextIn: Qt's alignment and wrap flags
    int font = -1;               // index into BarePages::fonts
    QColor color;                // the text's, the fill's
    QPen pen;                    // Lines, Ellipse
    Qt::BrushStyle brush = Qt::SolidPattern;
    bool opaqueText = false;  // TextIn over a filled background
    QColor background;
    QImage image;  // Picture
};

struct BarePages {
    double widthTenthMm = 2100;
    double heightTenthMm = 2970;
    int dpi = 600;
    // The fonts the report's texts were drawn in, as the suite's painter makes them: its families
    // (the face and the one that stands in for characters it lacks) and a figure's narrower stretch
    // are part of what a page records.
    std::vector<QFont> fonts;
    std::vector<std::vector<BareOp>> pages;

    std::size_t opCount() const {
        std::size_t n = 0;
        for (const auto& p : pages) {
            n += p.size();
        }
        return n;
    }
};

namespace detail {

inline QColor qColorOf(print::Color color) {
    const print::Color c = print::resolveColor(color);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

inline QRect qRectOf(const print::Rect& r) {
    return QRect(r.left, r.top, r.width(), r.height());
}

inline Qt::BrushStyle qBrushOf(print::BrushStyle style) {
    switch (style) {
        case print::BrushStyle::Solid:
            return Qt::SolidPattern;
        case print::BrushStyle::Clear:
            return Qt::NoBrush;
        case print::BrushStyle::Horizontal:
            return Qt::HorPattern;
        case print::BrushStyle::Vertical:
            return Qt::VerPattern;
        case print::BrushStyle::FDiagonal:
            return Qt::FDiagPattern;
        case print::BrushStyle::BDiagonal:
            return Qt::BDiagPattern;
        case print::BrushStyle::Cross:
            return Qt::CrossPattern;
        case print::BrushStyle::DiagCross:
            return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

}  // namespace detail

// A canvas that draws on another and notes what it drew.
class TapCanvas final : public print::Canvas {
public:
    TapCanvas(BarePages& pages, std::map<QFont, int>& fontIndex) : pages_(pages), fontIndex_(fontIndex) {}
    void bind(print::Canvas& inner) { inner_ = &inner; }

    int dpiX() const override { return inner_->dpiX(); }
    int dpiY() const override { return inner_->dpiY(); }
    int offsetX() const override { return inner_->offsetX(); }
    int offsetY() const override { return inner_->offsetY(); }

    void fillRect(const print::Rect& rect) override {
        sync().fillRect(rect);
        if (brush().style != print::BrushStyle::Clear && rect.width() > 0 && rect.height() > 0) {
            BareOp op = base(BareOp::Fill, clipRect());
            op.rect = detail::qRectOf(rect);
            op.color = detail::qColorOf(brush().color);
            op.brush = detail::qBrushOf(brush().style);
            add(std::move(op));
        }
    }
    void polyline(const std::vector<print::Point>& points) override {
        sync().polyline(points);
        if (points.size() >= 2 && pen().style != print::PenStyle::Clear) {
            BareOp op = base(BareOp::Lines, clipRect());
            for (const print::Point& p : points) {
                op.points.emplace_back(p.x, p.y);
            }
            op.pen = penOf();
            add(std::move(op));
        }
    }
    void ellipse(const print::Rect& rect) override {
        sync().ellipse(rect);
        BareOp op = base(BareOp::Ellipse, clipRect());
        op.rect = detail::qRectOf(rect);
        op.pen = penOf();
        op.color = detail::qColorOf(brush().color);
        op.brush = detail::qBrushOf(brush().style);
        add(std::move(op));
    }
    void textRect(const print::Rect& clip, int x, int y, std::string_view text) override {
        sync().textRect(clip, x, y, text);
        const std::optional<print::Rect> clipped = intersect(clip);
        BareOp op = base(BareOp::TextAt, clipped);
        if (brush().style != print::BrushStyle::Clear) {
            BareOp fill = base(BareOp::Fill, clipped);
            fill.rect = detail::qRectOf(clip);
            fill.color = detail::qColorOf(brush().color);
            add(std::move(fill));
        }
        op.at = QPoint(x, y);
        op.text = print::glyphText(text);
        op.font = fontOf(text);
        op.color = detail::qColorOf(font().color);
        add(std::move(op));
    }
    void drawText(const print::Rect& rect, std::string_view text, unsigned flags) override {
        sync().drawText(rect, text, flags);
        BareOp op = base(BareOp::TextIn, clipRect());
        op.rect = detail::qRectOf(rect);
        op.text = print::glyphText(text);
        op.font = fontOf(text);
        op.color = detail::qColorOf(font().color);
        int q = Qt::AlignTop;
        q |= (flags & print::kAlignRight) != 0    ? Qt::AlignRight
             : (flags & print::kAlignCenter) != 0 ? Qt::AlignHCenter
                                                  : Qt::AlignLeft;
        if ((flags & print::kWordBreak) != 0) {
            q |= Qt::TextWordWrap;
        }
        if ((flags & print::kSingleLine) != 0) {
            q |= Qt::TextSingleLine;
        }
        if ((flags & print::kNoClip) != 0) {
            q |= Qt::TextDontClip;
        }
        op.textFlags = q;
        if (brush().style != print::BrushStyle::Clear) {
            op.opaqueText = true;
            op.background = detail::qColorOf(brush().color);
        }
        add(std::move(op));
    }
    print::Extent textExtent(std::string_view text) override { return sync().textExtent(text); }
    void stretchDraw(const print::Rect& rect, const QImage& image) override {
        sync().stretchDraw(rect, image);
        if (!image.isNull() && rect.width() > 0 && rect.height() > 0) {
            BareOp op = base(BareOp::Picture, clipRect());
            op.rect = detail::qRectOf(rect);
            op.image = image;
            add(std::move(op));
        }
    }

private:
    print::Canvas& sync() {
        inner_->setPen(pen());
        inner_->setBrush(brush());
        inner_->setFont(font());
        inner_->setCharacterExtra(characterExtra());
        inner_->setClipRect(clipRect());
        return *inner_;
    }
    std::optional<print::Rect> intersect(const print::Rect& extra) const {
        const std::optional<print::Rect>& c = clipRect();
        if (!c) {
            return extra;
        }
        return print::Rect{std::max(c->left, extra.left), std::max(c->top, extra.top),
                           std::min(c->right, extra.right), std::min(c->bottom, extra.bottom)};
    }
    static BareOp base(BareOp::Kind kind, const std::optional<print::Rect>& clip) {
        BareOp op;
        op.kind = kind;
        if (clip) {
            op.clip = detail::qRectOf(*clip);
        }
        return op;
    }
    QPen penOf() const {
        QPen q(detail::qColorOf(pen().color));
        q.setWidth(std::max(1, pen().width));
        return q;
    }
    int fontOf(std::string_view text) {
        const QFont q = print::toQFont(font(), dpiY(), characterExtra(), text);
        const auto [it, added] = fontIndex_.try_emplace(q, static_cast<int>(pages_.fonts.size()));
        if (added) {
            pages_.fonts.push_back(q);
        }
        return it->second;
    }
    void add(BareOp op) { pages_.pages.back().push_back(std::move(op)); }

    BarePages& pages_;
    std::map<QFont, int>& fontIndex_;
    print::Canvas* inner_ = nullptr;
};

// A sink that hands the report a TapCanvas over its inner sink's canvas.
class TapSink final : public print::PageSink {
public:
    TapSink(std::unique_ptr<print::PageSink> inner, BarePages& pages)
        : inner_(std::move(inner)), pages_(pages), canvas_(pages, fontIndex_) {}

    void begin(const print::PageSetup& setup) override {
        inner_->begin(setup);
        pages_ = BarePages{};
        pages_.widthTenthMm = setup.widthTenthMm;
        pages_.heightTenthMm = setup.heightTenthMm;
        pages_.dpi = inner_->dpiY();
        pages_.pages.emplace_back();
        canvas_.bind(inner_->canvas());
    }
    print::Canvas& canvas() override { return canvas_; }
    int dpiX() const override { return inner_->dpiX(); }
    int dpiY() const override { return inner_->dpiY(); }
    print::Extent pageSize() const override { return inner_->pageSize(); }
    print::Point physicalOffset() const override { return inner_->physicalOffset(); }
    void newPage() override {
        inner_->newPage();
        pages_.pages.emplace_back();
        canvas_.bind(inner_->canvas());
    }
    void finish() override { inner_->finish(); }
    void abort() override { inner_->abort(); }

private:
    std::unique_ptr<print::PageSink> inner_;
    BarePages& pages_;
    std::map<QFont, int> fontIndex_;
    TapCanvas canvas_;
};

namespace detail {

// One page's drawing; the painter's font, pen and clip are set only when they change.
inline void drawBarePage(QPainter& painter, const std::vector<BareOp>& page, const std::vector<QFont>& fonts,
                         const std::vector<int>& ascents) {
    std::optional<QRect> clip;
    painter.setClipping(false);
    int font = -1;
    QPen pen = painter.pen();
    const auto usePen = [&painter, &pen](const QPen& wanted) {
        if (wanted != pen) {
            pen = wanted;
            painter.setPen(pen);
        }
    };
    for (const BareOp& op : page) {
        if (op.clip != clip) {
            clip = op.clip;
            if (clip) {
                painter.setClipRect(*clip);
            } else {
                painter.setClipping(false);
            }
        }
        if (op.font >= 0 && op.font != font) {
            font = op.font;
            painter.setFont(fonts[static_cast<std::size_t>(font)]);
        }
        switch (op.kind) {
            case BareOp::Fill:
                painter.fillRect(op.rect, QBrush(op.color, op.brush));
                break;
            case BareOp::Lines: {
                usePen(op.pen);
                QPolygon poly;
                for (const QPoint& p : op.points) {
                    poly << p;
                }
                painter.drawPolyline(poly);
                break;
            }
            case BareOp::Ellipse:
                usePen(op.pen);
                painter.setBrush(QBrush(op.color, op.brush));
                painter.drawEllipse(op.rect);
                break;
            case BareOp::TextAt:
                usePen(QPen(op.color));
                painter.drawText(op.at.x(), op.at.y() + ascents[static_cast<std::size_t>(font)],
                                 QString::fromStdString(op.text));
                break;
            case BareOp::TextIn:
                usePen(QPen(op.color));
                if (op.opaqueText) {
                    painter.setBackgroundMode(Qt::OpaqueMode);
                    painter.setBackground(op.background);
                }
                painter.drawText(op.rect, op.textFlags, QString::fromStdString(op.text));
                if (op.opaqueText) {
                    painter.setBackgroundMode(Qt::TransparentMode);
                }
                break;
            case BareOp::Picture:
                painter.drawImage(op.rect, op.image);
                break;
        }
    }
}

}  // namespace detail

// The floor of a PDF file: `pages` drawn with a bare QPainter on a QPdfWriter, the document made in
// memory and written to `fileName` in one piece.
inline void DrawBarePdf(const BarePages& pages, const QString& fileName) {
    QBuffer document;
    document.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&document);
        writer.setResolution(pages.dpi);
        const bool wide = pages.widthTenthMm > pages.heightTenthMm;
        const QSizeF portraitMm(std::min(pages.widthTenthMm, pages.heightTenthMm) / 10.0,
                                std::max(pages.widthTenthMm, pages.heightTenthMm) / 10.0);
        writer.setPageLayout(
            QPageLayout(QPageSize(portraitMm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                        wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
        const std::vector<QFont>& fonts = pages.fonts;
        QPainter painter;
        if (!painter.begin(&writer)) {
            throw std::runtime_error("QPainter::begin on the PDF writer failed");
        }
        std::vector<int> ascents;
        for (const QFont& f : fonts) {
            ascents.push_back(QFontMetrics(f, &writer).ascent());
        }
        bool firstPage = true;
        for (const std::vector<BareOp>& page : pages.pages) {
            if (!firstPage) {
                writer.newPage();
            }
            firstPage = false;
            painter.setClipping(false);
            detail::drawBarePage(painter, page, fonts, ascents);
        }
        painter.end();
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(document.data()) != document.size()) {
        throw std::runtime_error("the floor's PDF file could not be written");
    }
}

// The floor of a preview: `pages` recorded with a bare QPainter into a QPicture each, written one
// after another, each in one write, into a page file made afresh in `folder` for the run and removed
// when it ends, as the preview store keeps a run's pages. A file written over in place of one made
// afresh would make the floor wait on the disk for the earlier run's pages.
inline void DrawBarePictures(const BarePages& pages, const QString& folder) {
    const std::vector<QFont>& fonts = pages.fonts;
    std::vector<int> ascents;
    const QString path = folder + QStringLiteral("/pages");
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        throw std::runtime_error("the floor's page file could not be made");
    }
    for (const std::vector<BareOp>& page : pages.pages) {
        QPicture picture;
        QPainter painter;
        if (!painter.begin(&picture)) {
            throw std::runtime_error("QPainter::begin on a picture failed");
        }
        if (ascents.empty()) {
            for (const QFont& f : fonts) {
                ascents.push_back(QFontMetrics(f, &picture).ascent());
            }
        }
        detail::drawBarePage(painter, page, fonts, ascents);
        painter.end();
        if (file.write(picture.data(), picture.size()) != picture.size()) {
            throw std::runtime_error("the floor's page file could not be written");
        }
    }
    file.close();
    QFile::remove(path);
}

// The one line each report bench prints about its floor.
// `device`: "a QPdfWriter" or "a QPicture per page".
inline void PrintBareFloorLine(const char* what, const char* device) {
    std::printf(
        "floor of %s: the same pages' texts, rules, fills and pictures (tapped from one run of the report), "
        "drawn "
        "with a bare QPainter on %s, setting a font, pen or clip only when it changes\n",
        what, device);
}

// What the report benches share around a run of the report. `Output` is what a run takes its
// output from (a report form, or the run's output record): PreviewRoot, ShowPreview, MakePrinterSink.

// A preview run into `root`, the page count of each run left in `pages`.
template <class Output>
void PreviewInto(Output& output, const std::string& root, int& pages) {
    output.PreviewRoot = root;
    output.ShowPreview = [&pages](const print::PreviewStore& store) {
        pages = store.pageCount();
        return 0;
    };
}

// A printed run into the preview store `store`, every page tapped into `pages` for the floor.
template <class Output>
void TapPreviewInto(Output& output, print::PreviewStore& store, int dpi, BarePages& pages) {
    output.MakePrinterSink = [&store, dpi, &pages]() -> std::unique_ptr<print::PageSink> {
        return std::make_unique<TapSink>(std::make_unique<print::PreviewSink>(store, dpi), pages);
    };
}

// A printed run into the PDF file `file`, every page tapped into `pages` for the floor.
template <class Output>
void TapPdfInto(Output& output, const std::string& file, BarePages& pages) {
    output.MakePrinterSink = [file, &pages]() -> std::unique_ptr<print::PageSink> {
        return std::make_unique<TapSink>(std::make_unique<print::PdfSink>(file), pages);
    };
}

// The report benches measure their texts with the platform's fonts and take the sheet from the
// printer: a window system is needed, offscreen unless one is named. Call before QGuiApplication.
inline void UseOffscreenUnlessNamed() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

}  // namespace bench
