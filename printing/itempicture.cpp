#include "printing/itempicture.h"

#include <QByteArray>
#include <QImage>

#include "printables/tzeprintablesize.h"
#include "printing/tfrmqr0.h"

namespace printing {

std::optional<PicturePlace> FitPicture(int pictureWidth, int pictureHeight, int boxLeft, int boxWidth,
                                       int boxHeight, printables::TAlignment alignment, int currentLeft) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || boxWidth <= 0 || boxHeight <= 0) {
        return std::nullopt;
    }
    PicturePlace p;
    const long double w = pictureWidth;
    const long double h = pictureHeight;
    if (static_cast<long double>(boxHeight) >= boxWidth * h / w) {
        p.width = boxWidth;
        p.height = printables::RoundHalfEven(boxWidth / w * h);
    } else {
        p.height = boxHeight;
        p.width = printables::RoundHalfEven(boxHeight / h * w);
    }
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
    QImage picture;
    if (!picture.loadFromData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())))) {
        return;
    }
    const std::optional<PicturePlace> place =
        FitPicture(picture.width(), picture.height(), box->Left(), box->Width(), box->Height(),
                   box->Alignment(), image->Left());
    if (!place) {
        return;
    }
    image->Picture = picture.copy();
    image->SetBounds(place->left, image->Top(), place->width, place->height);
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
