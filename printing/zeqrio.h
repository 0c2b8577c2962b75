#pragma once

#include <string>

#include "platform/print/canvas.h"
#include "printables/tqrlinegrid.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeqrlabel.h"
#include "printing/tfrmqr0.h"
#include "printing/tqrimage.h"
#include "printing/tqrshape.h"

// The routines that paint one printable of a report form onto a page canvas, from its place in
// tenths of a millimetre to the canvas's device pixels. A place on the page is measured from the
// paper's edge; the device's unprintable offset is taken off because its pixel 0 lies there.
//
// Offsets (OfsX, OfsY) are in tenths of a millimetre and are added to the printable's own place,
// except for labels drawn in mode 1, whose offsets are device pixels added after the conversion.
// While the owner's Tag is not 0 (the run was cancelled) nothing is read from the device and
// nothing is drawn.
namespace printing {

// RoundHalfAway(Length x Dpi / 254): a length in tenths of a millimetre in pixels of a device.
int TenthMmToPixelX(int Dpi, long double Length);
int TenthMmToPixelY(int Dpi, long double Length);
// How far the thickest rule drawn along a band's top edge reaches above it, in pixels at `Dpi`
// (ScalePrinterPen's widths, half of the line on either side): a band's clip starts that much
// higher, so that a box at the very top of the band draws its whole top line on every device.
int RuleOverhang(int Dpi);
// A figure is never cut: `font` (set on the canvas) condensed until `text` fits a box `WidthTenths`
// wide with `Space` screen pixels after each character, no narrower than print::kMinFitStretch.
// The decision is taken on the face's own widths (print::fittingStretch), so the preview, the
// printer and a PDF file condense a figure alike. `DevicePixels` is the box's width on the canvas.
void CondenseFigureToFit(print::Canvas& Canvas, print::Font& Font, const std::string& Text,
                         long double WidthTenths, int Space, int DevicePixels);
// The longest beginning of `Text`, whole characters, that fits a box `WidthTenths` wide in `Font`
// with `Space` screen pixels after each character, decided on the face's own widths
// (print::DesignWidths::fittingLength): the preview, the printer and a PDF file cut a text after
// the same character.
std::string CutTextToFit(print::Canvas& Canvas, const print::Font& Font, const std::string& Text,
                         long double WidthTenths, int Space);

// `Text` broken into the lines a box `WidthTenths` x `HeightTenths` holds whole (lines of one em),
// between characters, on the face's own widths: the preview, the printer and a PDF file break a
// text after the same characters, and none draws a line in part. The lines are joined by "\n". A
// text longer than its lines loses its end, or with `KeepEnd` its middle: the last line is then
// "…" and the longest end of the text that fits after it.
std::string BreakTextToFit(print::Canvas& Canvas, const print::Font& Font, const std::string& Text,
                           long double WidthTenths, long double HeightTenths, int Space, bool KeepEnd);

// From 180 dpi up a pen of width 1, 2 or 3 becomes dpi div 90, 60 or 40 pixels, so fine devices
// keep the look of thin rules: by the horizontal resolution when UseX is set, else the vertical.
void ScalePrinterPen(const TFrmQr0& Owner, print::Canvas& Canvas, bool UseX);

// A label of a header or footer band. Mode 0 or 1 (see above).
void DrawLabel(const TFrmQr0& Owner, print::Canvas& Canvas, const printables::TZEQRLabel& Label,
               long double OfsX, long double OfsY, int Mode);
// A label of the detail band, always laid out as a text block; with UseColor its font takes Color.
void DrawDetailLabel(const TFrmQr0& Owner, print::Canvas& Canvas, const printables::TZEQRLabel& Label,
                     long double OfsX, long double OfsY, int Mode, bool UseColor, print::Color Color);
void DrawShape(const TFrmQr0& Owner, print::Canvas& Canvas, const TQRShape& Shape, long double OfsX,
               long double OfsY);
// Stretched over its place; nothing for a picture without a graphic.
void DrawImage(const TFrmQr0& Owner, print::Canvas& Canvas, const TQRImage& Image, long double OfsX,
               long double OfsY);
// A rule grid, cut at its top and bottom limits (ClipTop, ClipBottom: page places, 0 = none).
void DrawLineGrid(const TFrmQr0& Owner, print::Canvas& Canvas, const printables::TQRLineGrid& Grid,
                  long double OfsX, long double OfsY, bool Fill);
// A detail grid of a band: rows of equal height, columns by their widths.
void DrawDetailGrid(const TFrmQr0& Owner, print::Canvas& Canvas, const printables::TZEMeisaiGridEx& Grid,
                    long double OfsX, long double OfsY, bool Fill);
// A detail grid of the page: rows spread over whole pixels as on a rule grid.
void DrawPageDetailGrid(const TFrmQr0& Owner, print::Canvas& Canvas, const printables::TZEMeisaiGridEx& Grid,
                        long double OfsX, long double OfsY, bool Fill);
// The grid's background, never above TopLimit (a place on the page in tenths of a millimetre); a
// top moved down by the limit moves the bottom with it.
void FillLineGridBackground(const TFrmQr0& Owner, print::Canvas& Canvas, const printables::TQRLineGrid& Grid,
                            long double OfsX, long double OfsY, long double TopLimit);
void FillDetailGridBackground(const TFrmQr0& Owner, print::Canvas& Canvas,
                              const printables::TZEMeisaiGridEx& Grid, long double OfsX, long double OfsY,
                              long double TopLimit);

}  // namespace printing
