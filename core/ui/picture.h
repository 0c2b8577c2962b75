#pragma once

#include <QImage>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The picture rules of item and detail-line pictures: files are read by their extension (".jpg"
// as JPEG, ".bmp" as bitmap, compared in lower case; no other kind), pictures are stored as JPEG
// bytes at the codec's default quality, and the clipboard exchanges bitmaps.
namespace core {

enum class PictureFileKind { None, Jpeg, Bitmap };

inline constexpr std::string_view kPictureFileFilter = "画像ファイル (*.jpg;*.bmp)|*.jpg;*.bmp";
inline constexpr int kJpegQuality = 75;

// The kind of a picture file by its extension, whatever its case.
PictureFileKind PictureKindOfFile(const std::filesystem::path& file);
// The picture of a ".jpg" or ".bmp" file; nothing when the file is of another kind, missing or
// does not decode as its kind.
std::optional<QImage> LoadPictureFile(const std::filesystem::path& file);
// The file's bytes, read whole; nothing when it cannot be read.
std::optional<std::string> ReadPictureFile(const std::filesystem::path& file);
// Decodes stored JPEG bytes; nothing when they do not decode.
std::optional<QImage> DecodeJpeg(std::string_view bytes);
// The picture as JPEG bytes at kJpegQuality; empty for a null picture.
std::string EncodeJpeg(const QImage& picture);
// The clipboard's picture; nothing when it holds none.
std::optional<QImage> ClipboardPicture();
void CopyPictureToClipboard(const QImage& picture);

}  // namespace core
