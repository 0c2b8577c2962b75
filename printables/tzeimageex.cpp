#include "printables/tzeimageex.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/os/folders.h"
#include "platform/print/canvas.h"
#include "printables/picturefiles.h"

namespace printables {

void TZEImageEx::SetPicture(const QImage& picture) {
    picture_ = picture;
    AdjustSize();
    Invalidate();
}

void TZEImageEx::LoadFromFile(const std::string& path) {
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
    QImage image = ReadPictureFile(*found);
    fileName_ = *found;
    SetPicture(image);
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
        SetBounds(Left(), Top(), picture_.width(), picture_.height());
    }
}

void TZEImageEx::Paint(print::Canvas& canvas) {
    if (picture_.isNull()) {
        PaintPlaceholder(canvas);
        return;
    }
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
