#pragma once

// The arithmetic of the print preview: how large the page is drawn at a zoom, where it lies in the
// window, the zoom of each zoom button and the wheel's scrolling. Sizes are screen pixels.
namespace printing {

// How the preview follows the window's size.
enum class PreviewZoomMode { Fit = 1, Actual = 2, Width = 3 };

// What the preview's place in its window depends on.
struct PreviewWindow {
    int ClientWidth = 0;    // W: the form's client area
    int ClientHeight = 0;   // H
    int ToolBarHeight = 0;  // T
};

struct PreviewSize {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const PreviewSize&, const PreviewSize&) = default;
};

struct PreviewPoint {
    int Left = 0;
    int Top = 0;
    friend bool operator==(const PreviewPoint&, const PreviewPoint&) = default;
};

// The integer nearest to x, halves to the even neighbour.
int NearestEven(double x);

// The sheet at `zoom` percent on a screen of FormDpi pixels per inch: each dimension of a sheet of
// SheetWidth x SheetHeight device pixels scaled by its own resolution.
PreviewSize PreviewPageSize(int SheetWidth, int SheetHeight, int DpiX, int DpiY, int FormDpi, int Zoom);

// Where the page lies in the scroll box: centred in fit mode; centred at 100 % where it fits,
// else at 0; 30 pixels from the left at full width, its top as at 100 %.
PreviewPoint PreviewPagePlace(PreviewZoomMode Mode, const PreviewWindow& Window, PreviewSize Panel);

// The zoom of the fit button: the page as high as the window allows, no wider than the window;
// Panel is the page as drawn now, PageWidth100 its width at 100 %.
int FitZoom(const PreviewWindow& Window, PreviewSize Panel, int PageWidth100);
// The zoom of the width button: the page 68 pixels narrower than the window.
int WidthZoom(const PreviewWindow& Window, int PageWidth100);

// The scroll position after one turn of the wheel: 24 pixels down or up, within 0..Maximum.
int WheelScrollPosition(int Position, bool Down, int Maximum);

}  // namespace printing
