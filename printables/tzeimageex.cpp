#include "printables/tzeimageex.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/os/folders.h"
#include "platform/print/canvas.h"
#include "printables/picturefiles.h"

namespace printables {

void TZEImageEx::SetPicture(const QImage& picture) {
    bytes_ = {};
    own_ = picture.size();
    picture_ = picture;
    heldFit_ = PictureFit::Whole;
    AdjustSize();
    Invalidate();
}

void TZEImageEx::LoadFromFile(const std::string& path) {
    SetPictureBytes(ReadPictureBytes(path));
}

void TZEImageEx::SetPictureBytes(PictureBytes bytes) {
    // Decoded once before it is taken: a file whose header reads but whose pixels do not is refused
    // with the picture kept. The size asked for is what the place shows once the picture is in.
    // A new object has no place yet: a small picture proves the pixels, the first paint decodes
    // what its place shows.
    const QSize own = bytes.size;
    const bool placed = Width() > 0 && Height() > 0;
    const QSize place = placed && !autoSize_ ? QSize(Width(), Height()) : QSize(64, 64);
    const PictureFit fit = stretch_ || !placed || autoSize_ ? PictureFit::Scaled : PictureFit::Cut;
    QImage shown = DecodePictureBytes(bytes, fit, place);
    heldFit_ = fit;
    fileName_ = bytes.file;
    bytes_ = std::move(bytes);
    own_ = own;
    picture_ = std::move(shown);
    AdjustSize();
    Invalidate();
}

void TZEImageEx::RestorePicture(const Held& held) {
    bytes_ = held.bytes;
    own_ = held.own;
    picture_ = held.shown;
    heldFit_ = held.fit;
    Invalidate();
}

void TZEImageEx::FitToPlace() {
    if (bytes_.bytes.isEmpty() || picture_.isNull() || Width() <= 0 || Height() <= 0) {
        return;
    }
    // A stretched picture is held scaled to its place, a cut one as its top-left part at its own
    // pixels; either at no more than its own pixels, and decoded again only when the place shows
    // more than the image holds.
    const QSize place(std::min(Width(), own_.width()), std::min(Height(), own_.height()));
    const PictureFit fit = stretch_ ? PictureFit::Scaled : PictureFit::Cut;
    if (heldFit_ == fit && picture_.width() >= place.width() && picture_.height() >= place.height()) {
        return;
    }
    try {
        picture_ = DecodePictureBytes(bytes_, fit, place);
        heldFit_ = fit;
    } catch (const std::exception&) {
        // The bytes decoded before; a picture that no longer does keeps what it showed.
    }
}

void TZEImageEx::PaintPlaceholder(print::Canvas& canvas) {
    const int right = std::max(Width() - 1, 0);
    const int bottom = std::max(Height() - 1, 0);
    canvas.setPen({kPlaceholderColour, 1, print::PenStyle::Dash});
    canvas.polyline({{0, 0}, {right, 0}, {right, bottom}, {0, bottom}, {0, 0}});
    canvas.line({0, 0}, {right, bottom});
    canvas.line({right, 0}, {0, bottom});
    const std::string name = std::filesystem::path(fileName_).filename().string();
    if (!name.empty() && Width() > 4 && Height() > 4) {
        canvas.setBrush({print::kWhite, print::BrushStyle::Clear});
        print::Font font;
        font.color = kPlaceholderColour;
        canvas.setFont(font);
        canvas.drawText(print::Rect{2, 2, Width() - 2, Height() - 2}, name, print::kWordBreak);
    }
}

void TZEImageEx::SetAutoSize(bool autoSize) {
    if (autoSize != autoSize_) {
        autoSize_ = autoSize;
        AdjustSize();
    }
}

void TZEImageEx::SetStretch(bool stretch) {
    if (stretch != stretch_) {
        stretch_ = stretch;
        Invalidate();
    }
}

void TZEImageEx::AdjustSize() {
    if (autoSize_ && !picture_.isNull()) {
        SetBounds(Left(), Top(), own_.width(), own_.height());
    }
}

void TZEImageEx::Paint(print::Canvas& canvas) {
    if (picture_.isNull()) {
        PaintPlaceholder(canvas);
        return;
    }
    FitToPlace();
    const print::Rect client{0, 0, Width(), Height()};
    if (stretch_) {
        canvas.stretchDraw(client, picture_);
        return;
    }
    const auto saved = canvas.clipRect();
    print::Rect clip = client;
    if (saved) {
        clip = print::Rect{std::max(clip.left, saved->left), std::max(clip.top, saved->top),
                           std::min(clip.right, saved->right), std::min(clip.bottom, saved->bottom)};
    }
    canvas.setClipRect(clip);
    canvas.stretchDraw(print::Rect{0, 0, picture_.width(), picture_.height()}, picture_);
    canvas.setClipRect(saved);
}

}  // namespace printables
