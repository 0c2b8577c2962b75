#pragma once

#include <QImage>
#include <QSize>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Pictures of detail lines and items: kept in their rows' blob field fImage as JPEG data. The
// rules here are shared by the line picture dialog and the item master's picture viewer.
namespace core {

// Where a picture shown in the dialog came from.
enum class PictureSource { None = 0, JpegFile = 1, Bitmap = 2 };

// A picture file that could not be read or decoded; the text names the file.
class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LoadedPicture {
    QImage image;
    std::string jpeg;  // the file's own bytes for a JPEG file, stored as they are
    PictureSource source = PictureSource::None;
};

// A picture file chosen by the user, by its extension compared without regard to case: ".jpg" is
// decoded as JPEG and its bytes are kept, ".bmp" is read as a bitmap; any other extension gives
// nullopt. Throws PictureError when the file cannot be read or does not decode.
std::optional<LoadedPicture> LoadPictureFile(const std::string& path);

// JPEG data to a picture; a null image when the bytes do not decode.
QImage DecodeJpeg(std::string_view bytes);
// A picture as JPEG data at the default quality. Throws PictureError when it cannot be encoded.
std::string EncodeJpeg(const QImage& image);

// The client size of the picture window after 実寸: with the tool bar shown, the tool bar's height
// plus the picture's, and the picture's width unless that is not more than `minimumRight` (the right
// edge of the last tool button plus 8), when the width stays `client`'s; without the tool bar, the
// picture's own size.
QSize RealSizeClient(QSize picture, QSize client, bool toolBarShown, int toolBarHeight, int minimumRight);

}  // namespace core
