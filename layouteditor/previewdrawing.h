#pragma once

#include "platform/print/canvas.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzeqrlabel.h"
#include "printing/tfrmqr0.h"
#include "printing/tqrimage.h"

// The editor preview's own drawing of texts, pictures and take-off grids on a page canvas. They
// differ from the report engine's routines of the same names on purpose: a label breaks lines only
// where its caption holds CR LF, and a picture that is neither auto-sized nor stretched is cut to
// its place instead of being scaled into it. Rule grids, shapes and detail grids are drawn by the
// engine's routines.
//
// Y and X are the band's place on the page in tenths of a millimetre (vertical position of the
// band, left margin), added to the object's own place. While the owner's Tag is not 0 nothing is
// read from the canvas and nothing is drawn.
namespace layouteditor {

void DrawLabel(const printing::TFrmQr0& Owner, print::Canvas& Canvas, const printables::TZEQRLabel& Label,
               long double Y, long double X);
void DrawImage(const printing::TFrmQr0& Owner, print::Canvas& Canvas, const printing::TQRImage& Image,
               long double Y, long double X);
// Size and column widths in tenths of a millimetre. The background is never filled and the column
// texts are not drawn (a layout file carries them as print items of their own). Borders inside a
// column pair take VerPen, those between pairs LeftPen.
void DrawTakeOffGrid(const printing::TFrmQr0& Owner, print::Canvas& Canvas,
                     const printables::TZEHiroiGrid& Grid, long double Y, long double X);

}  // namespace layouteditor
