/*
 * Checks the Qt widget that puts a printable object on screen, by comparing what the widget
 * renders with what the object paints by itself. Both pictures are drawn on white images of the
 * same pixel format, so they can be compared as whole images. The tests change bounds, captions or
 * mouse state and then read the result back from the object, from the widget or from the
 * callbacks. Widgets need a running application, so main creates it before any test starts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "platform/print/paintercanvas.h"
#include "printables/designobjecthost.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzeprintablesize.h"
#include "printables/tzeshapeex.h"

namespace {

using namespace printables;

// What the object paints straight onto an image at the design resolution.
QImage paintedDirectly(DesignObject& object) {
    // A new QImage holds uninitialised pixels, so the fill must come before painting or unpainted
    // places would differ from run to run.
    QImage image(object.Width(), object.Height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    print::PainterCanvas canvas(painter, kScreenPixelsPerInch, kScreenPixelsPerInch);
    object.Paint(canvas);
    return image;
}

// What the host shows on a white design surface.
QImage shownByHost(DesignObjectHost& host) {
    QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // DrawChildren without DrawWindowBackground keeps the widget's palette colour out of the
    // picture, so places the object leaves unpainted stay white as in the direct image.
    host.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(DesignObjectHost, ShowsWhatTheObjectPaintsAndFollowsItsBounds) {
    QWidget surface;
    surface.resize(400, 300);

    auto shape = std::make_unique<TZEShapeEx>();
    shape->SetPen(print::Pen{print::kBlack, 2, print::PenStyle::Solid});
    shape->SetBrush(print::Brush{print::kNavy, print::BrushStyle::Cross});
    // The surface is the Qt parent and deletes the host, so the raw pointer needs no delete.
    auto* shapeHost = new DesignObjectHost(std::move(shape), &surface);
    shapeHost->object().SetBounds(30, 40, 50, 35);
    EXPECT_EQ(shapeHost->geometry(), QRect(30, 40, 50, 35));

    auto label = std::make_unique<TZELabelEx>();
    // The reference is taken before the move and stays valid after it, since moving the unique_ptr
    // leaves the label at the same address.
    TZELabelEx& l = *label;
    l.SetBounds(5, 6, 200, 40);
    l.SetMAuto(true);
    auto* labelHost = new DesignObjectHost(std::move(label), &surface);
    // With separators on, 1234567 is measured as "1,234,567", and that extent replaces the 200 by
    // 40 set above while the position 5,6 stays.
    l.SetKanma(true);
    l.SetCaption("1234567");
    const print::Extent fitted = labelHost->measureCanvas().textExtent("1,234,567");
    EXPECT_EQ(labelHost->geometry(), QRect(5, 6, fitted.width, fitted.height))
        << "fitted with the host's fonts";
    EXPECT_GT(fitted.width, 0);

    for (DesignObjectHost* host : {shapeHost, labelHost}) {
        const QImage shown = shownByHost(*host);
        const QImage direct = paintedDirectly(host->object());
        EXPECT_EQ(shown, direct);
        // Two blank images would also be equal, so this proves that something was painted.
        EXPECT_NE(direct.pixel(0, 0), qRgb(255, 255, 255)) << "the corner or frame shows";
    }
}

TEST(DesignObjectHost, HandsMouseInputToTheObject) {
    auto shape = std::make_unique<TZEShapeEx>();
    std::vector<std::string> calls;
    shape->OnMouseDown = [&calls](MouseButton button, unsigned shift, int x, int y) {
        calls.push_back("down " + std::to_string(static_cast<int>(button)) + " " + std::to_string(shift) +
                        " " + std::to_string(x) + "," + std::to_string(y));
    };
    shape->OnMouseUp = [&calls](MouseButton button, unsigned shift, int x, int y) {
        calls.push_back("up " + std::to_string(static_cast<int>(button)) + " " + std::to_string(shift) + " " +
                        std::to_string(x) + "," + std::to_string(y));
    };
    DesignObjectHost host(std::move(shape));
    host.show();
    QTest::mouseClick(&host, Qt::RightButton, Qt::ShiftModifier, QPoint(7, 9));
    // The right button arrives as 1 and Shift as 1, with one press followed by one release at the
    // same point.
    const std::vector<std::string> expected = {"down 1 1 7,9", "up 1 1 7,9"};
    EXPECT_EQ(calls, expected);
}

// A layout keeps its objects; a host only shows one, follows it while it lives and lets it go.
TEST(DesignObjectHost, ShowsAnObjectOwnedElsewhere) {
    // Declared outside the block so that it outlives the host, which goes with the surface.
    TZEShapeEx shape;
    shape.SetBounds(3, 4, 30, 20);
    {
        QWidget surface;
        auto* host = new DesignObjectHost(shape, &surface);
        EXPECT_EQ(&host->object(), &shape);
        EXPECT_EQ(host->geometry(), QRect(3, 4, 30, 20));
        shape.SetBounds(5, 6, 40, 10);
        EXPECT_EQ(host->geometry(), QRect(5, 6, 40, 10));
    }
    // The host is gone and the object with it unharmed, no longer calling back into the widget.
    EXPECT_FALSE(shape.OnBoundsChanged);
    EXPECT_FALSE(shape.OnInvalidate);
    // A callback left behind would run here and reach the deleted widget.
    shape.SetBounds(1, 1, 10, 10);
    EXPECT_EQ(shape.Width(), 10);
}

TEST(DesignObjectHost, DragsAGridBorderWithAnOverlayLine) {
    auto grid = std::make_unique<TZELineGridEx>();
    TZELineGridEx& g = *grid;
    QWidget surface;
    surface.resize(400, 100);
    auto* host = new DesignObjectHost(std::move(grid), &surface);
    surface.show();

    // x 65 is close enough to a column border for the split cursor, x 100 is not.
    QTest::mouseMove(host, QPoint(65, 20));
    EXPECT_EQ(host->cursor().shape(), Qt::SplitHCursor);
    QTest::mouseMove(host, QPoint(100, 20));
    EXPECT_EQ(host->cursor().shape(), Qt::ArrowCursor);

    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(129, 20));
    ASSERT_TRUE(g.Dragging());
    // Built by hand to state that the left button is held during the move; button() itself is
    // NoButton for moves.
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 20), host->mapToGlobal(QPointF(150, 20)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(host, &move);
    EXPECT_EQ(g.DragX(), 150);
    // The dotted line shows over the grid at the dragged position and nowhere in what it paints.
    const QImage shown = shownByHost(*host);
    const QImage direct = paintedDirectly(g);
    EXPECT_EQ(direct.pixel(150, 30), qRgb(255, 255, 255));
    bool lineShown = false;
    // A dotted line has gaps, so one pixel could be white; any coloured pixel in rows 1 to 11 is
    // enough.
    for (int y = 1; y < 12; ++y) {
        lineShown = lineShown || shown.pixel(150, y) != qRgb(255, 255, 255);
    }
    EXPECT_TRUE(lineShown);

    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(150, 20));
    EXPECT_FALSE(g.Dragging());
    // The release turns the drag position into the column's border, moved from about 129 to 150.
    EXPECT_EQ(g.GetColPos(1), 150);
    EXPECT_EQ(shownByHost(*host), paintedDirectly(g)) << "no overlay is left after the release";
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when QApplication is constructed, so this must come first; a
    // value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
