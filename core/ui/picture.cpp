/*
 * Moves pictures between files, stored JPEG bytes, the clipboard and QImage. Loading a file picks
 * its kind by extension, reads it whole and decodes it in memory; stored bytes go through the same
 * decoder. Missing or undecodable pictures come back as empty results, and only LoadPictureFile
 * turns a failure into an exception.
 */
#include "core/ui/picture.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/os/filenames.h"

namespace core {

// Only these two spellings count: "A.JPG" is a JPEG file, while "a.jpeg" gives None.
PictureSource PictureKindOfFile(const std::filesystem::path& file) {
    const std::string ext = os::lowerPathExtension(file);
    if (ext == ".jpg") {
        return PictureSource::JpegFile;
    }
    if (ext == ".bmp") {
        return PictureSource::Bitmap;
    }
    return PictureSource::None;
}

std::optional<std::string> ReadPictureFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

namespace {

// The decoder is chosen by the format name passed in rather than by the content, so a file is held
// to the kind its extension claims.
std::optional<QImage> decodeAs(std::string_view bytes, const char* format) {
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

}  // namespace

// The extension is checked before the disk is touched, so a missing "a.png" gives nullopt while a
// missing "a.jpg" throws. An empty file can be read but fails to decode, and throws for its form.
std::optional<LoadedPicture> LoadPictureFile(const std::filesystem::path& file) {
    const PictureSource kind = PictureKindOfFile(file);
    if (kind == PictureSource::None) {
        return std::nullopt;
    }
    std::optional<std::string> bytes = ReadPictureFile(file);
    if (!bytes) {
        throw PictureError("画像ファイルを読めません: " + file.string());
    }
    std::optional<QImage> image = decodeAs(*bytes, kind == PictureSource::JpegFile ? "jpeg" : "bmp");
    if (!image) {
        throw PictureError("画像ファイルの形式が正しくありません: " + file.string());
    }
    LoadedPicture picture;
    picture.image = std::move(*image);
    picture.source = kind;
    if (kind == PictureSource::JpegFile) {
        // Keeping the file's bytes avoids the loss of a second compression. For a bitmap this
        // field stays empty, so a caller that stores the picture has to encode the image itself.
        picture.jpeg = std::move(*bytes);
    }
    return picture;
}

std::optional<QImage> DecodeJpeg(std::string_view bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    return decodeAs(bytes, "jpeg");
}

std::string EncodeJpeg(const QImage& picture) {
    if (picture.isNull()) {
        return {};
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // JPEG holds no alpha: a transparent picture is put on white first.
    QImage opaque = picture;
    // The painter ends with this block, so the drawing is finished before the image is saved.
    if (picture.hasAlphaChannel()) {
        opaque = QImage(picture.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, picture);
    }
    if (!opaque.save(&buffer, "JPEG", kJpegQuality)) {
        return {};
    }
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

std::optional<QImage> ClipboardPicture() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr || !data->hasImage()) {
        return std::nullopt;
    }
    QImage image = clipboard->image();
    // The clipboard may announce an image and still fail to deliver it.
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

void CopyPictureToClipboard(const QImage& picture) {
    if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard != nullptr && !picture.isNull()) {
        clipboard->setImage(picture);
    }
}

// With a tool bar 30 high, a minimumRight of 300 and a client 640 wide, a 200 x 100 picture gives
// 640 x 130 and an 800 x 100 one gives 800 x 130. A picture exactly 300 wide still keeps the
// client's width.
QSize RealSizeClient(QSize picture, QSize client, bool toolBarShown, int toolBarHeight, int minimumRight) {
    if (!toolBarShown) {
        return picture;
    }
    const int width = picture.width() <= minimumRight ? client.width() : picture.width();
    return {width, toolBarHeight + picture.height()};
}

}  // namespace core
