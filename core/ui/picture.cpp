#include "core/ui/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <filesystem>

namespace core {
namespace {

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::u8path(path).extension().string();
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return ext;
}

}  // namespace

std::optional<LoadedPicture> LoadPictureFile(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext != ".jpg" && ext != ".bmp") {
        return std::nullopt;
    }
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        throw PictureError("画像ファイルを読めません: " + path);
    }
    const QByteArray bytes = file.readAll();
    LoadedPicture picture;
    if (ext == ".jpg") {
        picture.image = QImage::fromData(bytes, "JPEG");
        picture.jpeg.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        picture.source = PictureSource::JpegFile;
    } else {
        picture.image = QImage::fromData(bytes, "BMP");
        picture.source = PictureSource::Bitmap;
    }
    if (picture.image.isNull()) {
        throw PictureError("画像ファイルの形式が正しくありません: " + path);
    }
    return picture;
}

QImage DecodeJpeg(std::string_view bytes) {
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()),
                            "JPEG");
}

std::string EncodeJpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "JPEG")) {
        throw PictureError("画像を JPEG に変換できません");
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QSize RealSizeClient(QSize picture, QSize client, bool toolBarShown, int toolBarHeight, int minimumRight) {
    if (!toolBarShown) {
        return picture;
    }
    const int width = picture.width() <= minimumRight ? client.width() : picture.width();
    return {width, toolBarHeight + picture.height()};
}

}  // namespace core
