#include "printing/previewzoom.h"

#include <gtest/gtest.h>

namespace {

using printing::PreviewPoint;
using printing::PreviewSize;
using printing::PreviewWindow;
using printing::PreviewZoomMode;

TEST(PreviewZoom, PageSizeScalesEachDimensionByItsOwnResolution) {
    struct Case {
        int width, height, dpiX, dpiY, zoom;
        PreviewSize expected;
    };
    const Case cases[] = {
        {794, 1123, 96, 96, 100, {794, 1123}},
        {794, 1123, 96, 96, 50, {397, 562}},  // 561.5: halves to even
        {794, 1121, 96, 96, 50, {397, 560}},  // 560.5
        {4961, 7016, 600, 600, 100, {794, 1123}},
        {9922, 7016, 1200, 600, 100, {794, 1123}},
        {794, 1123, 96, 96, 193, {1532, 2167}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, printing::PreviewPageSize(c.width, c.height, c.dpiX, c.dpiY, 96, c.zoom))
            << c.width << "x" << c.height << " at " << c.zoom;
    }
}

TEST(PreviewZoom, ZoomsAndPlacesOfTheThreeModes) {
    struct Case {
        PreviewWindow window;
        PreviewSize panel;
        PreviewZoomMode mode;
        int zoom;  // of the mode's button, for a page 794 pixels wide at 100 %
        PreviewPoint place;
    };
    const Case cases[] = {
        // Fit: as high as the window allows, centred; the top of (17 / 2) truncated.
        {{1600, 1000, 32}, {667, 943}, PreviewZoomMode::Fit, 84, {462, 8}},
        // Fit in a narrow window: capped at the window's width less 28.
        {{600, 1000, 32}, {794, 1123}, PreviewZoomMode::Fit, 72, {-101, -81}},
        // 100 %: centred across when it fits, at 0 down when it does not.
        {{1600, 1000, 32}, {794, 1123}, PreviewZoomMode::Actual, 100, {399, 0}},
        {{700, 1300, 32}, {794, 1123}, PreviewZoomMode::Actual, 100, {0, 68}},
        // Width: 68 pixels less than the window, 30 from the left, its top as at 100 %.
        {{1600, 1000, 32}, {1532, 2167}, PreviewZoomMode::Width, 193, {30, 0}},
        {{1600, 1000, 32}, {100, 100}, PreviewZoomMode::Width, 193, {30, 430}},
        // A window narrower than the page less 8 pixels: the centring goes negative, truncated
        // toward zero.
        {{100, 1000, 32}, {101, 100}, PreviewZoomMode::Fit, 9, {-4, 430}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.ClientWidth) + "x" + std::to_string(c.window.ClientHeight) +
                     " mode " + std::to_string(static_cast<int>(c.mode)));
        int zoom = 100;
        if (c.mode == PreviewZoomMode::Fit) {
            zoom = printing::FitZoom(c.window, c.panel, 794);
        } else if (c.mode == PreviewZoomMode::Width) {
            zoom = printing::WidthZoom(c.window, 794);
        }
        EXPECT_EQ(c.zoom, zoom);
        EXPECT_EQ(c.place, printing::PreviewPagePlace(c.mode, c.window, c.panel));
    }
}

TEST(PreviewZoom, TheWheelScrollsWithinTheRange) {
    EXPECT_EQ(124, printing::WheelScrollPosition(100, true, 500));
    EXPECT_EQ(76, printing::WheelScrollPosition(100, false, 500));
    EXPECT_EQ(110, printing::WheelScrollPosition(100, true, 110));
    EXPECT_EQ(0, printing::WheelScrollPosition(10, false, 500));
    EXPECT_EQ(0, printing::WheelScrollPosition(0, false, 0));
    EXPECT_EQ(0, printing::WheelScrollPosition(0, true, 0));
}

}  // namespace
