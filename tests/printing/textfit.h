// The texts and horizontal rules of a page recording, measured as they print: in the families that
// draw the recorded fonts, on a PDF page of the recording's resolution. The recording itself uses
// fixed metrics; these tell whether a text fits the box it was given and stays clear of the rules.
#pragma once

#include <QBuffer>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/print/canvas.h"
#include "platform/print/fonts.h"

namespace printing_test {

struct RecordedText {
    print::Font font;
    int extra = 0;
    bool fixedBox = false;  // drawText: a box of its own; textRect: the box was sized to the text
    print::Rect box;        // drawText's box, textRect's clip
    int top = 0;            // where the text's line starts
    std::string text;
    std::string line;  // as recorded, for messages
};

struct RecordedRule {
    int y = 0;
    int left = 0;
    int right = 0;
    int width = 1;
};

struct RecordedPage {
    std::vector<RecordedText> texts;
    std::vector<RecordedRule> rules;  // horizontal lines, as much of them as their clip leaves
};

namespace textfit_detail {

inline std::string unquote(const std::string& line) {
    const std::size_t open = line.find('"');
    std::string out;
    if (open == std::string::npos) {
        return out;
    }
    for (std::size_t i = open + 1; i + 1 < line.size(); ++i) {
        if (line[i] == '\\' && i + 2 < line.size()) {
            const char c = line[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += line[i];
        }
    }
    return out;
}

inline print::Rect readRect(const std::string& text) {
    print::Rect r;
    char comma = 0;
    std::istringstream in(text);
    in >> r.left >> comma >> r.top >> comma >> r.right >> comma >> r.bottom;
    return r;
}

}  // namespace textfit_detail

inline RecordedPage ReadRecordedPage(const std::string& page) {
    using namespace textfit_detail;
    RecordedPage out;
    print::Font font;
    int extra = 0;
    int penWidth = 1;
    std::optional<print::Rect> clip;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb == "font") {
            const std::size_t close = line.find('"', 6);
            font = print::Font{};
            font.name = line.substr(6, close - 6);
            std::istringstream rest(line.substr(close + 1));
            std::string size;
            rest >> size;
            font.size = std::stoi(size);
            for (std::string word; rest >> word;) {
                if (word == "bold") {
                    font.bold = true;
                } else if (word == "italic") {
                    font.italic = true;
                } else if (word == "stretch") {
                    rest >> font.stretch;
                } else if (word == "extra") {
                    rest >> extra;
                }
            }
        } else if (verb == "clip") {
            std::string rect;
            words >> rect;
            clip = rect == "none" ? std::nullopt : std::optional(readRect(rect));
        } else if (verb == "pen") {
            std::string colour;
            std::string width;
            words >> colour >> width >> penWidth;
        } else if (verb == "drawText" || verb == "textRect") {
            std::string rect;
            words >> rect;
            RecordedText t{font, extra, verb == "drawText", readRect(rect), 0, unquote(line), line};
            t.top = t.box.top;
            if (!t.fixedBox) {
                std::string at;
                std::string place;
                words >> at >> place;
                t.top = std::stoi(place.substr(place.find(',') + 1));
            }
            out.texts.push_back(std::move(t));
        } else if (verb == "polyline") {
            std::vector<print::Point> points;
            for (std::string p; words >> p;) {
                const std::size_t comma = p.find(',');
                points.push_back({std::stoi(p.substr(0, comma)), std::stoi(p.substr(comma + 1))});
            }
            for (std::size_t i = 1; i < points.size(); ++i) {
                if (points[i].y != points[i - 1].y) {
                    continue;
                }
                RecordedRule rule{points[i].y, std::min(points[i].x, points[i - 1].x),
                                  std::max(points[i].x, points[i - 1].x), penWidth};
                if (clip) {
                    rule.left = std::max(rule.left, clip->left);
                    rule.right = std::min(rule.right, clip->right);
                    if (rule.y < clip->top || rule.y >= clip->bottom || rule.left >= rule.right) {
                        continue;
                    }
                }
                out.rules.push_back(rule);
            }
        }
    }
    return out;
}

// Measures texts as a PDF page of `dpi` draws them.
class PrintedMetrics {
public:
    explicit PrintedMetrics(int dpi) : writer_(&buffer_) {
        buffer_.open(QIODevice::WriteOnly);
        writer_.setResolution(dpi);
    }

    QFontMetricsF of(const RecordedText& t) {
        return QFontMetricsF(print::toQFont(t.font, writer_.resolution(), t.extra, t.text), &writer_);
    }
    // The text's width in one line.
    double width(const RecordedText& t) { return of(t).horizontalAdvance(QString::fromStdString(t.text)); }
    // The height of its lines broken to the box's width as a page breaks them: between words, or
    // between characters when its words would leave it more lines than the box holds.
    double wrappedHeight(const RecordedText& t) {
        const auto height = [&](QTextOption::WrapMode mode) {
            QTextLayout layout(QString::fromStdString(t.text),
                               print::toQFont(t.font, writer_.resolution(), t.extra, t.text), &writer_);
            QTextOption option;
            option.setWrapMode(mode);
            layout.setTextOption(option);
            layout.beginLayout();
            double y = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(t.box.width());
                y += line.height();
            }
            layout.endLayout();
            return y;
        };
        const double words = height(QTextOption::WrapAtWordBoundaryOrAnywhere);
        return words <= t.box.height() ? words : std::min(words, height(QTextOption::WrapAnywhere));
    }
    // Where its glyphs end below: the line is placed by its font's ascent, the ink below the
    // baseline is the text's own (the fonts' descent also makes room for accents that these texts
    // do not have).
    double bottom(const RecordedText& t) {
        const QFontMetricsF m = of(t);
        return t.top + m.ascent() +
               std::max(0.0, m.tightBoundingRect(QString::fromStdString(t.text)).bottom());
    }
    double baseline(const RecordedText& t) { return t.top + of(t).ascent(); }

private:
    QBuffer buffer_;
    QPdfWriter writer_;
};

// The first rule below `t`'s top that runs under it; nullopt when none does.
inline std::optional<RecordedRule> RuleBelow(const RecordedPage& page, const RecordedText& t) {
    std::optional<RecordedRule> found;
    for (const RecordedRule& r : page.rules) {
        if (r.y > t.top && r.left < t.box.right && r.right > t.box.left && (!found || r.y < found->y)) {
            found = r;
        }
    }
    return found;
}

}  // namespace printing_test
