/*
 * Implements what ruled grids share: styles, dragging of column borders, and painting of
 * background, row lines and edges. A press near a border from BorderPixels starts a drag and fixes
 * its limits, moves shift only the marker at dragX_, and the release hands over to BorderDropped.
 * Column positions and the effect of a drop thus come from outside this code, through those calls.
 */
#include "printables/ruledgrid.h"

#include <algorithm>
#include <tuple>

#include "platform/text/format.h"
#include "printables/tzeprintablesize.h"

namespace printables {

// Counts below 1 become 1, which also keeps the row division in painting meaningful.
void RuledGrid::SetRowCount(int value) {
    if (value != rowCount_) {
        rowCount_ = std::max(value, 1);
        Invalidate();
    }
}

// Like the pen setters below, this calls StyleChanged without comparing the old value.
void RuledGrid::SetBrush(const print::Brush& value) {
    brush_ = value;
    StyleChanged();
}

void RuledGrid::SetTopPen(const print::Pen& value) {
    topPen_ = value;
    StyleChanged();
}

void RuledGrid::SetLeftPen(const print::Pen& value) {
    leftPen_ = value;
    StyleChanged();
}

void RuledGrid::SetBottomPen(const print::Pen& value) {
    bottomPen_ = value;
    StyleChanged();
}

void RuledGrid::SetRightPen(const print::Pen& value) {
    rightPen_ = value;
    StyleChanged();
}

void RuledGrid::SetHorPen(const print::Pen& value) {
    horPen_ = value;
    StyleChanged();
}

void RuledGrid::SetVerPen(const print::Pen& value) {
    verPen_ = value;
    StyleChanged();
}

// Keeps a border at least 8 pixels from its neighbours or the grid's sides. With borders 50, 120,
// 200 and width 300, border 1 may move from 58 to 192, border 0 from 8 to 112 and border 2 from
// 128 to 292.
std::pair<int, int> RuledGrid::DragLimits(int index, const std::vector<int>& borders) const {
    const int last = static_cast<int>(borders.size()) - 1;
    const int min = index > 0 ? borders[static_cast<std::size_t>(index - 1)] + 8 : 8;
    const int max = index == last ? Width() - 8 : borders[static_cast<std::size_t>(index + 1)] - 8;
    return {min, max};
}

// Same margins, but the neighbours are reached from the pixel widths of the two adjoining columns:
// a border at 120 between columns of 70 and 80 pixels gives 58 to 192. The first and last border
// use the grid's own sides instead.
std::pair<int, int> RuledGrid::LimitsFromWidths(int index, const std::vector<int>& borders,
                                                int leftColumnPixels, int rightColumnPixels) const {
    const int b = borders[static_cast<std::size_t>(index)];
    const int last = static_cast<int>(borders.size()) - 1;
    const int min = index > 0 ? b - leftColumnPixels + 8 : 8;
    const int max = index == last ? Width() - 8 : b + rightColumnPixels - 8;
    return {min, max};
}

void RuledGrid::MouseDown(MouseButton button, unsigned shift, int x, int y) {
    if (button == MouseButton::Left) {
        const std::vector<int> borders = BorderPixels();
        for (std::size_t i = 0; i < borders.size(); ++i) {
            const int b = borders[i];
            // Both comparisons are strict, so a border at 100 is caught from 98 to 102. Where
            // zones overlap, the lower index wins.
            if (b - 3 < x && x < b + 3) {
                dragging_ = true;
                dragX_ = b;
                dragIndex_ = static_cast<int>(i);
                // The limits are computed once per drag, from the borders as they were at the
                // press.
                std::tie(dragMin_, dragMax_) = DragLimits(dragIndex_, borders);
                Invalidate();
                break;
            }
        }
    }
    DesignObject::MouseDown(button, shift, x, y);
}

void RuledGrid::MouseMove(unsigned shift, int x, int y) {
    if (dragging_) {
        if ((shift & kLeftHeld) != 0 && x != dragX_) {
            // Not std::clamp: limits of a column narrower than 16 pixels cross, and then the lower
            // one wins as it always did.
            dragX_ = std::max(std::min(x, dragMax_), dragMin_);
            Invalidate();
        }
    } else {
        // Uses the same catch zone as MouseDown, so the split cursor shows exactly where a left
        // press would start a drag. During a drag the cursor is left as it is.
        bool near = false;
        for (const int b : BorderPixels()) {
            if (b - 3 < x && x < b + 3) {
                near = true;
                break;
            }
        }
        SetCursor(near ? TCursor::crHSplit : TCursor::crDefault);
    }
    DesignObject::MouseMove(shift, x, y);
}

void RuledGrid::MouseUp(MouseButton button, unsigned shift, int x, int y) {
    if (dragging_) {
        // Cleared before BorderDropped, so DragLineX reports no line from here on; dragX_ and
        // dragIndex_ still hold the final position and border.
        dragging_ = false;
        BorderDropped(shift);
        Invalidate();
    }
    DesignObject::MouseUp(button, shift, x, y);
}

std::optional<int> RuledGrid::DragLineX() const {
    if (dragging_) {
        return dragX_;
    }
    return std::nullopt;
}

void RuledGrid::PaintBackgroundAndRows(print::Canvas& canvas, int rows) const {
    const int w = ClientWidth();
    const int h = ClientHeight();
    canvas.setBrush(brush_);
    canvas.fillRect(print::Rect{0, 0, w, h});
    // A clear pen skips only the row lines; the background is already filled.
    if (horPen_.style == print::PenStyle::Clear) {
        return;
    }
    canvas.setPen(horPen_);
    int y = 0;
    for (int a = 1; a <= rows - 1; ++a) {
        // Each step divides the height still left by the rows still left, so rounding errors do
        // not add up. For height 100 and 3 rows, 100 / 3 gives y = 33, then 67 / 2 = 33.5 rounds
        // to 34 and y = 67, leaving 33 for the last row.
        y += RoundHalfEven(static_cast<long double>(h - y) / (rows - a + 1));
        canvas.line({0, y}, {w, y});
    }
}

void RuledGrid::PaintEdges(print::Canvas& canvas) const {
    const int w = ClientWidth();
    const int h = ClientHeight();
    // Returns the offset of a right or bottom edge drawn with `pen`.
    const auto usePen = [&canvas](const print::Pen& pen) {
        // Works on a copy, so the stored pen keeps its width. A pen wider than 1 is doubled and
        // drawn on the boundary itself, leaving half inside: width 3 draws 6 at x = 200 in a
        // 200-pixel grid. A thin pen moves to 199, the last pixel column.
        print::Pen drawn = pen;
        if (pen.width > 1) {
            drawn.width = pen.width * 2;
        }
        canvas.setPen(drawn);
        return pen.width > 1 ? 0 : -1;
    };
    if (topPen_.style != print::PenStyle::Clear) {
        usePen(topPen_);
        canvas.line({0, 0}, {w, 0});
    }
    if (leftPen_.style != print::PenStyle::Clear) {
        usePen(leftPen_);
        canvas.line({0, 0}, {0, h});
    }
    if (rightPen_.style != print::PenStyle::Clear) {
        const int r = usePen(rightPen_);
        canvas.line({w + r, 0}, {w + r, h});
    }
    if (bottomPen_.style != print::PenStyle::Clear) {
        const int r = usePen(bottomPen_);
        canvas.line({0, h + r}, {w, h + r});
    }
}

// Starts from the canvas's current pen, so its colour survives the reset.
void RuledGrid::ResetPen(print::Canvas& canvas) {
    print::Pen pen = canvas.pen();
    pen.style = print::PenStyle::Solid;
    pen.width = 1;
    pen.mode = print::PenMode::Copy;
    canvas.setPen(pen);
}

std::string RuledGrid::FormatColumnText(const std::string& text, std::string_view picture) {
    // Without a picture the text is not parsed at all, so "007" keeps its zeros.
    if (picture.empty()) {
        return text;
    }
    // Sample texts of number columns are numbers; anything else is shown as typed rather than
    // refused, so a layout with such a column still opens and prints.
    const std::optional<double> value = text::parseFloat(text);
    if (!value) {
        return text;
    }
    return text::formatFloat(picture, *value);
}

}  // namespace printables
