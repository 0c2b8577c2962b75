/*
 * Puts stored pictures into detail rows. SetItemPicture looks the bytes up in the form's
 * LinePictureCache, has FitPicture work out the place from the picture's own size, moves the
 * printable there and only then asks for an image at that place's pixels. Find reads just the size
 * of new bytes; Image decodes the pixels on the first use of a size. ClearDetailRow belongs before
 * a row is filled, because SetItemPicture leaves the printable untouched when it returns early.
 */
#include "printing/itempicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <cmath>

#include "printables/picturefiles.h"
#include "printables/tzeprintablesize.h"
#include "printing/tfrmqr0.h"

namespace printing {

namespace {

// Shares the string's memory instead of copying it, so the string must outlive the QByteArray and
// stay unchanged meanwhile.
QByteArray rawBytes(const std::string& bytes) {
    return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

LinePictures::Picture* LinePictures::Find(const std::string& bytes) {
    if (bytes.empty()) {
        return nullptr;
    }
    const QByteArray key = QCryptographicHash::hash(rawBytes(bytes), QCryptographicHash::Blake2b_256);
    auto it = pictures_.find(key);
    if (it == pictures_.end()) {
        // Checked only when new content comes in, so the total may pass the limit until then.
        // Clearing frees every entry and invalidates Picture pointers from earlier Find calls:
        // finish with one before looking up the next.
        if (bytes_ > kMaxBytes) {
            pictures_.clear();
            bytes_ = 0;
        }
        Picture picture;
        QByteArray raw = rawBytes(bytes);
        QBuffer buffer(&raw);
        buffer.open(QIODevice::ReadOnly);
        const QImageReader reader(&buffer);
        if (const QSize own = reader.size(); own.isValid() && !own.isEmpty()) {
            picture.own = own;
        }
        // Bytes without a readable size are stored too, with an empty own, so the same content is
        // not examined again for the next line.
        it = pictures_.emplace(key, std::move(picture)).first;
    }
    return it->second.own.isEmpty() ? nullptr : &it->second;
}

QImage LinePictures::Image(Picture& picture, const std::string& bytes, QSize pixels) {
    for (const auto& [size, image] : picture.decoded) {
        if (size == pixels) {
            return image;
        }
    }
    QImage image;
    try {
        printables::PictureBytes stored;
        stored.bytes = rawBytes(bytes);
        stored.size = picture.own;
        image = printables::DecodePictureBytes(stored, printables::PictureFit::Scaled, pixels);
    } catch (const std::exception&) {
        // A picture whose pixels do not decode is left out; the line prints without it.
    }
    // A failed decode adds 0 bytes and is kept as a null image, so it is not tried again at this
    // size.
    bytes_ += image.sizeInBytes();
    picture.decoded.emplace_back(pixels, image);
    return image;
}

std::optional<PicturePlace> FitPicture(int pictureWidth, int pictureHeight, int boxLeft, int boxWidth,
                                       int boxHeight, printables::TAlignment alignment, int currentLeft) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || boxWidth <= 0 || boxHeight <= 0) {
        return std::nullopt;
    }
    PicturePlace p;
    const long double w = pictureWidth;
    const long double h = pictureHeight;
    // Tests the height at full box width. A 400×300 picture in a 200×100 box would need
    // 200*300/400 = 150, so the height becomes 100 and the width 100/300*400 = 133.3, rounded to
    // 133; centring adds (200-133)/2 = 33 to boxLeft.
    if (static_cast<long double>(boxHeight) >= boxWidth * h / w) {
        p.width = boxWidth;
        p.height = printables::RoundHalfEven(boxWidth / w * h);
    } else {
        p.height = boxHeight;
        p.width = printables::RoundHalfEven(boxHeight / h * w);
    }
    // Extreme proportions can round a side to 0: 1000×1 in a 100×50 box gives a height of 0.1.
    if (p.width <= 0 || p.height <= 0) {
        return std::nullopt;
    }
    switch (alignment) {
        case printables::TAlignment::taRightJustify:
            p.left = boxLeft + boxWidth - p.width;
            break;
        case printables::TAlignment::taCenter:
            p.left = boxLeft + (boxWidth - p.width) / 2;
            break;
        default:
            p.left = currentLeft;
            break;
    }
    return p;
}

void SetItemPicture(TFrmQr0& form, int prefix, const std::string& bytes) {
    const std::string digits = std::to_string(prefix) + "293";
    auto* image = form.Find<TQRImage>("IPr" + digits);
    auto* box = form.Find<printables::TZEQRLabel>("KPr" + digits);
    if (image == nullptr || box == nullptr || bytes.empty()) {
        return;
    }
    LinePictures::Picture* picture = form.LinePictureCache.Find(bytes);
    if (picture == nullptr) {
        return;
    }
    const std::optional<PicturePlace> place =
        FitPicture(picture->own.width(), picture->own.height(), box->Left(), box->Width(), box->Height(),
                   box->Alignment(), image->Left());
    if (!place) {
        return;
    }
    image->SetBounds(place->left, image->Top(), place->width, place->height);
    image->Picture = form.LinePictureCache.Image(
        *picture, bytes, LinePicturePixels(form, image->Size().Width, image->Size().Height));
}

QSize LinePicturePixels(const TFrmQr0& form, long double widthTenths, long double heightTenths) {
    const auto pixels = [dpi = form.PictureDpi()](long double tenths) {
        // An inch is 254 tenths of a millimetre: 508 tenths at 300 dpi give 600 pixels. Part of a
        // pixel counts as a whole one.
        return static_cast<int>(std::ceil(std::clamp<long double>(tenths, 1, 32767) * dpi / 254));
    };
    return {pixels(widthTenths), pixels(heightTenths)};
}

void ClearDetailRow(TFrmQr0& form) {
    for (int i = 0; i < form.ComponentCount(); ++i) {
        TComponent& component = form.Components(i);
        const std::string& n = component.Name();
        if (n.starts_with("KPr2")) {
            if (auto* label = component.As<printables::TZEQRLabel>()) {
                label->SetCaption(" ");
            }
        } else if (n.starts_with("IPr2") && n.size() >= 8 && n.compare(5, 3, "293") == 0) {
            if (auto* image = component.As<TQRImage>()) {
                image->Picture = QImage();
            }
        }
    }
}

}  // namespace printing
