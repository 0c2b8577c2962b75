#include "printables/picturefiles.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/os/filenames.h"
#include "platform/os/folders.h"
#include "platform/print/canvas.h"

namespace printables {
namespace {

QSize larger(QSize a, QSize b) {
    return {std::max(a.width(), b.width()), std::max(a.height(), b.height())};
}

// Qt's image readers refuse a picture whose pixels would take more than their allocation limit
// (128 MB at first, some 33 million pixels). For one read the limit becomes what the bound's pixels
// take at the depth the reader decodes the file into, never less than 4 bytes a pixel: the bound,
// not Qt, says what is too large, and a file whose header understates its size (an icon's
// directory says 256 x 256 whatever its picture holds) is stopped while it is decoded. The limit
// is the process's: it is put back after the read.
class ReaderLimit {
public:
    explicit ReaderLimit(const QImageReader& reader) : before_(QImageReader::allocationLimit()) {
        int depth = 32;
        // A reader that could not make sense of a damaged header (an empty file, another format
        // under a JPEG name, a cut file) hands back whatever number its handler held, outside
        // Qt's table: the number is taken as the integer it is and becomes a format only when it
        // names one.
        if (const int format = static_cast<int>(reader.imageFormat());
            format > QImage::Format_Invalid && format < QImage::NImageFormats) {
            depth = std::max<int>(depth,
                                  QImage::toPixelFormat(static_cast<QImage::Format>(format)).bitsPerPixel());
        }
        const std::int64_t bytes = kMaxPicturePixels * depth / 8;
        QImageReader::setAllocationLimit(static_cast<int>((bytes + (1 << 20) - 1) >> 20));
    }
    ~ReaderLimit() { QImageReader::setAllocationLimit(before_); }
    ReaderLimit(const ReaderLimit&) = delete;
    ReaderLimit& operator=(const ReaderLimit&) = delete;

private:
    int before_;
};

std::string tooLarge(const std::string& file, QSize size) {
    return "画像ファイルが大きすぎます（5000 万画素まで）: " + file + " (" + std::to_string(size.width()) +
           " x " + std::to_string(size.height()) + ")";
}

bool beyondTheBound(QSize size) {
    return static_cast<std::int64_t>(size.width()) * size.height() > kMaxPicturePixels;
}

// Decodes at no more pixels than `fit` needs of `pixels`, within the bound whatever the header
// says. `name` names the picture in the messages.
QImage readWithinTheBound(QImageReader& reader, const std::string& name, PictureFit fit, QSize pixels) {
    const QSize own = reader.size();
    if (own.isValid() && beyondTheBound(own)) {
        throw std::runtime_error(tooLarge(name, own));
    }
    if (own.isValid() && pixels.width() > 0 && pixels.height() > 0) {
        if (fit == PictureFit::Scaled && (own.width() > pixels.width() || own.height() > pixels.height())) {
            reader.setScaledSize(
                QSize(std::min(own.width(), pixels.width()), std::min(own.height(), pixels.height())));
        } else if (fit == PictureFit::Cut &&
                   (own.width() > pixels.width() || own.height() > pixels.height())) {
            reader.setClipRect(
                QRect(0, 0, std::min(own.width(), pixels.width()), std::min(own.height(), pixels.height())));
        }
    }
    // Asked before the read: a reader at the end of a device it decoded no longer names its format.
    const QByteArray format = reader.format().toLower();
    QImage image;
    {
        const ReaderLimit limit(reader);
        image = reader.read();
    }
    if (image.isNull()) {
        throw std::runtime_error("画像ファイルを読み込めません（5000 万画素まで）: " + name + " (" +
                                 reader.errorString().toStdString() + ")");
    }
    // What the header said is not what was decoded: a picture beyond the bound goes, whatever it
    // took to find out.
    if (beyondTheBound(image.size())) {
        throw std::runtime_error(tooLarge(name, image.size()));
    }
    if (format != "jpeg" && format != "jpg") {
        print::markLossless(image);
    }
    return image;
}

}  // namespace

namespace {

// The file `path` names, found in its folder without regard to case; throws when it is missing or
// beyond the file bound.
std::string foundPictureFile(const std::string& path) {
    const std::filesystem::path p(path);
    std::string folder = p.parent_path().string();
    if (folder.empty()) {
        folder = ".";
    }
    const std::string name = p.filename().string();
    const auto found = name.empty() ? std::nullopt : os::findFile(folder, name);
    if (!found) {
        throw std::runtime_error("画像ファイルが見つかりません: " + path);
    }
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(*found, ec);
    if (!ec && bytes > static_cast<std::uintmax_t>(kMaxPictureFileBytes)) {
        throw std::runtime_error("画像ファイルが大きすぎます（100 MB まで）: " + *found);
    }
    return *found;
}

void readAs(QImageReader& reader, bool jpeg) {
    if (jpeg) {
        reader.setFormat("jpeg");
        reader.setDecideFormatFromContent(false);
    }
}

}  // namespace

QImage ReadPictureFile(const std::string& path, PictureFit fit, QSize pixels) {
    const std::string found = foundPictureFile(path);
    QImageReader reader(QString::fromStdString(found));
    readAs(reader, os::lowerPathExtension(found) == ".jpg");
    return readWithinTheBound(reader, found, fit, pixels);
}

PictureBytes ReadPictureBytes(const std::string& path) {
    PictureBytes picture;
    picture.file = foundPictureFile(path);
    QFile file(QString::fromStdString(picture.file));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("画像ファイルを読み込めません: " + picture.file);
    }
    picture.bytes = file.readAll();
    picture.jpeg = os::lowerPathExtension(picture.file) == ".jpg";
    QBuffer buffer(&picture.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    readAs(reader, picture.jpeg);
    picture.size = reader.size();
    if (!picture.size.isValid()) {
        throw std::runtime_error("画像ファイルを読み込めません（5000 万画素まで）: " + picture.file + " (" +
                                 reader.errorString().toStdString() + ")");
    }
    if (beyondTheBound(picture.size)) {
        throw std::runtime_error(tooLarge(picture.file, picture.size));
    }
    return picture;
}

QImage DecodePictureBytes(const PictureBytes& picture, PictureFit fit, QSize pixels) {
    QByteArray bytes = picture.bytes;  // shared, never copied
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    readAs(reader, picture.jpeg);
    return readWithinTheBound(reader, picture.file, fit, pixels);
}

void PictureFiles::Want(const std::string& path, PictureFit fit, QSize pixels) {
    File& f = files_[path];
    switch (fit) {
        case PictureFit::Whole:
            f.whole = true;
            break;
        case PictureFit::Scaled:
            f.scaled = true;
            f.scaledTo = larger(f.scaledTo, pixels);
            break;
        case PictureFit::Cut:
            f.cut = true;
            f.cutTo = larger(f.cutTo, pixels);
            break;
    }
}

PictureFiles::File& PictureFiles::decoded(const std::string& path) {
    File& f = files_[path];
    if (f.read) {
        return f;
    }
    f.read = true;
    // One use that needs the picture's own pixels beyond a cut, or both kinds of use, take it whole.
    PictureFit fit = PictureFit::Whole;
    QSize pixels;
    if (!f.whole && f.scaled != f.cut) {
        fit = f.scaled ? PictureFit::Scaled : PictureFit::Cut;
        pixels = f.scaled ? f.scaledTo : f.cutTo;
    }
    try {
        f.image = ReadPictureFile(path, fit, pixels);
    } catch (const std::exception& e) {
        f.problem = e.what();
    }
    return f;
}

QImage PictureFiles::Image(const std::string& path) {
    return decoded(path).image;
}

std::string PictureFiles::Problem(const std::string& path) {
    return decoded(path).problem;
}

}  // namespace printables
