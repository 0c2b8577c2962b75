#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/print/canvas.h"
#include "printables/designobject.h"

namespace printables {

// What the four grid printables share: rows and columns, the background brush and the six pens, the
// page layout they belong to, and the drag of a column border with the left button.
//
// A border is grabbed within 3 pixels of it and may go no nearer than 8 pixels to its neighbours;
// while it is dragged the host draws a dotted line at DragX over the grid (DragLineX).
class RuledGrid : public DesignObject {
public:
    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    // A value below 1 becomes 1; a change repaints.
    void SetRowCount(int value);

    const print::Brush& Brush() const { return brush_; }
    const print::Pen& TopPen() const { return topPen_; }
    const print::Pen& LeftPen() const { return leftPen_; }
    const print::Pen& BottomPen() const { return bottomPen_; }
    const print::Pen& RightPen() const { return rightPen_; }
    const print::Pen& HorPen() const { return horPen_; }
    const print::Pen& VerPen() const { return verPen_; }
    // Each copies the value into the grid's own and repaints.
    void SetBrush(const print::Brush& value);
    void SetTopPen(const print::Pen& value);
    void SetLeftPen(const print::Pen& value);
    void SetBottomPen(const print::Pen& value);
    void SetRightPen(const print::Pen& value);
    void SetHorPen(const print::Pen& value);
    void SetVerPen(const print::Pen& value);

    // Repaints after a change of the brush, a pen or a column font.
    void StyleChanged() const { Invalidate(); }

    // Page layout 1..7 the grid belongs to (set by the layout editor).
    std::int16_t LayoutNo = 1;

    bool Dragging() const { return dragging_; }
    int DragIndex() const { return dragIndex_; }
    int DragX() const { return dragX_; }
    int DragMin() const { return dragMin_; }
    int DragMax() const { return dragMax_; }

    void MouseDown(MouseButton button, unsigned shift, int x, int y) override;
    void MouseMove(unsigned shift, int x, int y) override;
    void MouseUp(MouseButton button, unsigned shift, int x, int y) override;
    std::optional<int> DragLineX() const override;

protected:
    RuledGrid() = default;

    // Pixel positions of the inner column borders from the left edge, ColCount - 1 of them.
    virtual std::vector<int> BorderPixels() const = 0;
    // DragMin and DragMax for border `index`: 8 pixels inside the neighbouring borders, or inside
    // the right edge for the last inner border.
    virtual std::pair<int, int> DragLimits(int index, const std::vector<int>& borders) const;
    // Limits of a grid whose columns have widths: 8 pixels inside the column's left edge and the
    // next column's right edge, both measured from the border by the columns' own pixel widths.
    std::pair<int, int> LimitsFromWidths(int index, const std::vector<int>& borders, int leftColumnPixels,
                                         int rightColumnPixels) const;
    // The dragged border was let go at DragX with `shift` held.
    virtual void BorderDropped(unsigned shift) = 0;

    // Fill and row rules spread over the height as evenly as whole pixels allow: RowCount rows, or
    // `rows`.
    void PaintBackgroundAndRows(print::Canvas& canvas) const { PaintBackgroundAndRows(canvas, rowCount_); }
    void PaintBackgroundAndRows(print::Canvas& canvas, int rows) const;
    // The four outer edges: pens wider than 1 pixel doubled and on the outer bounds, 1-pixel right
    // and bottom edges on the last pixel inside.
    void PaintEdges(print::Canvas& canvas) const;
    // Leaves the canvas's pen solid, 1 pixel wide, copy mode.
    static void ResetPen(print::Canvas& canvas);

    // The column text as shown: formatted with `picture` when there is one and the text reads as a
    // number, else as it stands.
    static std::string FormatColumnText(const std::string& text, std::string_view picture);

    int colCount_ = 1;
    int rowCount_ = 1;

    // Set at creation, before any host is attached.
    void InitVerPen(const print::Pen& value) { verPen_ = value; }

private:
    print::Brush brush_;
    print::Pen topPen_;
    print::Pen leftPen_;
    print::Pen bottomPen_;
    print::Pen rightPen_;
    print::Pen horPen_;
    print::Pen verPen_;
    bool dragging_ = false;
    int dragIndex_ = 0;
    int dragX_ = 0;
    int dragMin_ = 0;
    int dragMax_ = 0;
};

}  // namespace printables
