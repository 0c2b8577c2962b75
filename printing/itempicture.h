#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "printables/textprintable.h"

// The picture print item (293) of a detail row, shared by the reports that print one: the picture
// stored with a line or an item, fitted into the box of its label.
namespace printing {

class TFrmQr0;

// The pictures stored with a run's lines, decoded once per picture and size. An estimate shows the
// same photograph on many lines, each line holding its own copy of the bytes: looked up by what the
// bytes hold, every line gets the same image, which a device that keeps pictures (a PDF file, the
// preview) then keeps once, and a photograph is decoded at the pixels its place shows, not its own.
class LinePictures {
public:
    struct Picture {
        QSize own;  // the picture's own pixels; empty when the bytes hold no picture
        std::vector<std::pair<QSize, QImage>> decoded;
    };
    // The picture the bytes hold, remembered by their content; null when they hold none.
    Picture* Find(const std::string& bytes);
    // The picture decoded at no more than `pixels` (its place at the run's picture resolution), the
    // same image whenever it is asked for at that size. Null when it does not decode.
    QImage Image(Picture& picture, const std::string& bytes, QSize pixels);

    // Bounds what a long run keeps: past it, pictures are decoded again.
    static constexpr std::int64_t kMaxBytes = 256LL * 1024 * 1024;

private:
    std::map<QByteArray, Picture> pictures_;
    std::int64_t bytes_ = 0;
};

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

// The pixels a line's picture is decoded at for a place of the given tenths of a millimetre: the
// place at the run's picture resolution.
QSize LinePicturePixels(const TFrmQr0& form, long double widthTenths, long double heightTenths);

// Blanks the detail row before it is filled: every detail label ("KPr2...") gets the caption " " and
// every detail picture ("IPr2?293") loses its picture, so that nothing of the row before shows
// where this row has no value.
void ClearDetailRow(TFrmQr0& form);

}  // namespace printing
