#include "printables/tzeimageex.h"

#include <QImageReader>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/os/folders.h"
#include "platform/print/canvas.h"

namespace printables {
namespace {

std::string lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return s;
}

}  // namespace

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
    QImageReader reader(QString::fromStdString(*found));
    if (lower(std::filesystem::path(*found).extension().string()) == ".jpg") {
        reader.setFormat("jpeg");
        reader.setDecideFormatFromContent(false);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        throw std::runtime_error("画像ファイルを読み込めません: " + *found + " (" +
                                 reader.errorString().toStdString() + ")");
    }
    fileName_ = *found;
    SetPicture(image);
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
