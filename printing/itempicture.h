#pragma once

#include <optional>
#include <string>

#include "printables/textprintable.h"

// The picture print item (293) of a detail row, shared by the reports that print one: the picture
// stored with a line or an item, fitted into the box of its label.
namespace printing {

class TFrmQr0;

// Where a picture of the given size goes in a label's box (both in pixels of the layout's
// objects), keeping its proportions: as wide as the box when that leaves it no higher than the box,
// else as high, halves to even. A right-aligned box puts its right edge on the box's, a centred one
// centres it; a left-aligned one keeps `currentLeft`. Nullopt when the box or the picture has no
// area, so nothing is drawn.
struct PicturePlace {
    int left = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PicturePlace&, const PicturePlace&) = default;
};
std::optional<PicturePlace> FitPicture(int pictureWidth, int pictureHeight, int boxLeft, int boxWidth,
                                       int boxHeight, printables::TAlignment alignment, int currentLeft);

// Gives the picture printable "IPr" + prefix + "293" the picture `bytes`, fitted into the box of the
// label "KPr" + prefix + "293". Nothing happens when either printable is missing, the bytes are
// empty or they do not decode: the row prints without its picture.
void SetItemPicture(TFrmQr0& form, int prefix, const std::string& bytes);

// Blanks the detail row before it is filled: every detail label ("KPr2...") gets the caption " " and
// every detail picture ("IPr2?293") loses its picture, so that nothing of the row before shows
// where this row has no value.
void ClearDetailRow(TFrmQr0& form);

}  // namespace printing
