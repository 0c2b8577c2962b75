/*
 * Works out the preview's geometry purely from the numbers passed in. Missing sizes or resolutions
 * are caught before they become divisors, giving an empty size or a zoom of 100. Fractions are
 * kept as doubles until one final rounding, except in FitZoom, which rounds the width first.
 */
#include "printing/previewzoom.h"

#include <algorithm>

#include "printables/tzeprintablesize.h"

namespace printing {

int NearestEven(double x) {
    return printables::RoundHalfEven(x);
}

PreviewSize PreviewPageSize(int SheetWidth, int SheetHeight, int DpiX, int DpiY, int FormDpi, int Zoom) {
    if (DpiX <= 0 || DpiY <= 0) {
        return {};
    }
    const double zoom = Zoom / 100.0;
    // A sheet 4960 pixels wide at 600 dpi, on a 96 dpi screen at 50 percent, is 4960 * 0.16 * 0.5
    // = 396.8, so 397 pixels.
    return {NearestEven(SheetWidth * (static_cast<double>(FormDpi) / DpiX) * zoom),
            NearestEven(SheetHeight * (static_cast<double>(FormDpi) / DpiY) * zoom)};
}

PreviewPoint PreviewPagePlace(PreviewZoomMode Mode, const PreviewWindow& Window, PreviewSize Panel) {
    const int roomX = Window.ClientWidth - 8;
    const int roomY = Window.ClientHeight - 8 - Window.ToolBarHeight;
    if (Mode == PreviewZoomMode::Fit) {
        return {(roomX - Panel.Width) / 2, (roomY - Panel.Height) / 2};
    }
    const int top = roomY > Panel.Height ? (roomY - Panel.Height) / 2 : 0;
    if (Mode == PreviewZoomMode::Width) {
        return {30, top};
    }
    return {roomX > Panel.Width ? (roomX - Panel.Width) / 2 : 0, top};
}

int FitZoom(const PreviewWindow& Window, PreviewSize Panel, int PageWidth100) {
    if (Panel.Height <= 0 || PageWidth100 <= 0) {
        return 100;
    }
    // Panel gives only the page's proportions. A window 1000 x 800 with a 40 pixel tool bar and a
    // 500 x 700 panel gives 732 * 500 / 700, so 523; against a PageWidth100 of 794 that is 66
    // percent.
    int w = NearestEven(static_cast<double>(Window.ClientHeight - Window.ToolBarHeight - 28) * Panel.Width /
                        Panel.Height);
    if (w >= Window.ClientWidth - 28) {
        w = Window.ClientWidth - 28;
    }
    return NearestEven(static_cast<double>(w) / PageWidth100 * 100);
}

int WidthZoom(const PreviewWindow& Window, int PageWidth100) {
    if (PageWidth100 <= 0) {
        return 100;
    }
    return NearestEven(static_cast<double>(Window.ClientWidth - 68) / PageWidth100 * 100);
}

int WheelScrollPosition(int Position, bool Down, int Maximum) {
    return Down ? std::min(Position + 24, Maximum) : std::max(Position - 24, 0);
}

}  // namespace printing
