#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "platform/print/paintercanvas.h"
#include "printables/designobjecthost.h"
#include "printables/tzelabelex.h"
#include "printables/tzeprintablesize.h"
#include "printables/tzeshapeex.h"

namespace {

using namespace printables;

// What the object paints straight onto an image at the design resolution.
QImage paintedDirectly(DesignObject& object) {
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
    host.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(DesignObjectHost, ShowsWhatTheObjectPaintsAndFollowsItsBounds) {
    QWidget surface;
    surface.resize(400, 300);

    auto shape = std::make_unique<TZEShapeEx>();
    shape->SetPen(print::Pen{print::kBlack, 2, print::PenStyle::Solid});
    shape->SetBrush(print::Brush{print::kNavy, print::BrushStyle::Cross});
    auto* shapeHost = new DesignObjectHost(std::move(shape), &surface);
    shapeHost->object().SetBounds(30, 40, 50, 35);
    EXPECT_EQ(shapeHost->geometry(), QRect(30, 40, 50, 35));

    auto label = std::make_unique<TZELabelEx>();
    TZELabelEx& l = *label;
    l.SetBounds(5, 6, 200, 40);
    l.SetMAuto(true);
    auto* labelHost = new DesignObjectHost(std::move(label), &surface);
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
    const std::vector<std::string> expected = {"down 1 1 7,9", "up 1 1 7,9"};
    EXPECT_EQ(calls, expected);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
