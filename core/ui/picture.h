#pragma once

#include <QImage>
#include <QSize>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Pictures of detail lines and items: kept in their rows' blob field fImage as JPEG bytes. Files
// are read by their extension (".jpg" as JPEG, ".bmp" as bitmap, without regard to case; no other
// kind), pictures are stored at the codec's default quality, and the clipboard exchanges bitmaps.
// Shared by the line picture dialog and the item master's picture panel.
namespace core {

// Where a picture came from, or the kind of a picture file.
enum class PictureSource { None = 0, JpegFile = 1, Bitmap = 2 };

inline constexpr std::string_view kPictureFileFilter = "画像ファイル (*.jpg;*.bmp)|*.jpg;*.bmp";
inline constexpr int kJpegQuality = 75;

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

// The kind of a picture file by its extension, whatever its case.
PictureSource PictureKindOfFile(const std::filesystem::path& file);
// A picture file chosen by the user: nullopt for a file of another kind. Throws PictureError when
// the file cannot be read or does not decode as its kind.
std::optional<LoadedPicture> LoadPictureFile(const std::filesystem::path& file);
// The file's bytes, read whole; nothing when it cannot be read.
std::optional<std::string> ReadPictureFile(const std::filesystem::path& file);
// Decodes stored JPEG bytes; nothing when they do not decode.
std::optional<QImage> DecodeJpeg(std::string_view bytes);
// The picture as JPEG bytes at kJpegQuality; empty for a null picture or when it cannot be encoded.
std::string EncodeJpeg(const QImage& picture);
// The clipboard's picture; nothing when it holds none.
std::optional<QImage> ClipboardPicture();
void CopyPictureToClipboard(const QImage& picture);

// The client size of the picture window after 実寸: with the tool bar shown, the tool bar's height
// plus the picture's, and the picture's width unless that is not more than `minimumRight` (the right
// edge of the last tool button plus 8), when the width stays `client`'s; without the tool bar, the
// picture's own size.
QSize RealSizeClient(QSize picture, QSize client, bool toolBarShown, int toolBarHeight, int minimumRight);

}  // namespace core
