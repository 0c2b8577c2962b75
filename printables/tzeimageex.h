#pragma once

#include <QImage>
#include <string>

#include "platform/print/canvas.h"
#include "printables/designobject.h"
#include "printables/picturefiles.h"
#include "printables/tzeprintablesize.h"

namespace printables {

// A picture of the design surface, loaded from a ".bmp" or ".jpg" file.
class TZEImageEx final : public DesignObject {
public:
    TZEImageEx() = default;

    TZEPrintableSize& Size() { return size_; }
    const TZEPrintableSize& Size() const { return size_; }
    void SetSize(const TZEPrintableSize& size) { size_.Assign(size); }

    // The file the picture was loaded from, as a full path.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }

    // The picture as the design surface shows it: at no more pixels than its place shows of it,
    // decoded again from the file's bytes when the place grows. Null without picture.
    const QImage& Picture() const { return picture_; }
    bool HasPicture() const { return !picture_.isNull(); }
    // The picture's own pixels.
    QSize PictureSize() const { return own_; }
    // Shows `picture` as it is (no file's bytes behind it).
    void SetPicture(const QImage& picture);
    // Loads the picture from `path`, its name found in its folder without regard to case; a name
    // ending ".jpg" is read as JPEG, any other by its contents. Only the file's bytes are kept;
    // the picture is decoded at the size its place shows. Throws std::runtime_error with a message
    // for the user when the file is missing or is no picture, keeping the picture it had.
    // FileName becomes the path of the file found.
    void LoadFromFile(const std::string& path);
    // As LoadFromFile, from a file's bytes read before (several objects may share them).
    void SetPictureBytes(PictureBytes bytes);

    // What the object holds of its picture, to be given back as it was.
    struct Held {
        PictureBytes bytes;
        QSize own;
        QImage shown;
        PictureFit fit = PictureFit::Whole;
    };
    Held HeldPicture() const { return {bytes_, own_, picture_, heldFit_}; }
    void RestorePicture(const Held& held);

    // The object takes the picture's size.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    // The picture is scaled to the object's bounds; otherwise shown at its own size from the top
    // left and cut at the bounds.
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);

    // Paints the picture; one without picture (its file missing or unreadable) shows as a dashed,
    // crossed frame with the file's name, so that it can be found and chosen on the design surface.
    void Paint(print::Canvas& canvas) override;

private:
    static constexpr print::Color kPlaceholderColour = 0x808080;
    void AdjustSize();
    void PaintPlaceholder(print::Canvas& canvas);
    // Decodes the picture again when its place shows more of it than the image holds.
    void FitToPlace();

    TZEPrintableSize size_;
    std::string fileName_;
    PictureBytes bytes_;
    QSize own_;
    QImage picture_;
    PictureFit heldFit_ = PictureFit::Whole;  // how picture_ was decoded from bytes_
    bool autoSize_ = false;
    bool stretch_ = false;
};

}  // namespace printables
