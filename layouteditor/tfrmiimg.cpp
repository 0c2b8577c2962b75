/*
 * Lets the user set a picture's two size flags and try another image file on the layout object
 * itself before committing to it. A load changes the object at once, so its earlier file name,
 * image and bounds are kept first and go back on cancel, or when another object comes into the
 * dialog. At OK the new file name travels in the edits, because the object carries its old name
 * until then.
 */
#include "layouteditor/tfrmiimg.h"

#include <filesystem>
#include <stdexcept>

#include "layouteditor/tform1.h"
#include "platform/ui/messagebox.h"
#include "printables/tzeimageex.h"

namespace layouteditor {

TFrmIImg::TFrmIImg(TForm1& form) : TForm5(form) {
    setObjectName(QStringLiteral("FrmIImg"));
    SetKindCaption(QStringLiteral("絵"));
    auto* column = new QVBoxLayout;
    BodyRow->addLayout(column);
    auto* size = new QGroupBox(QStringLiteral("絵の大きさ"));
    auto* sizeColumn = new QVBoxLayout(size);
    CkBox1 = new QCheckBox(QStringLiteral("元の大きさと同じ"));
    CkBox1->setObjectName(QStringLiteral("CkBox1"));
    CkBox2 = new QCheckBox(QStringLiteral("枠の大きさに合わせる"));
    CkBox2->setObjectName(QStringLiteral("CkBox2"));
    sizeColumn->addWidget(CkBox1);
    sizeColumn->addWidget(CkBox2);
    column->addWidget(size);
    Button3 = new QPushButton(QStringLiteral("読込み..."));
    Button3->setObjectName(QStringLiteral("Button3"));
    column->addWidget(Button3);
    LFileName = new QLabel;
    LFileName->setObjectName(QStringLiteral("LFileName"));
    LFileName->setWordWrap(true);
    column->addWidget(LFileName);
    column->addStretch(1);
    connect(Button3, &QPushButton::clicked, this, &TFrmIImg::Button3Click);
}

void TFrmIImg::LoadObject() {
    // One set of kept values serves the whole dialog, so the object loaded into earlier gets them
    // back before another one is shown.
    if (loadedInto_ != nullptr && loadedInto_ != Object()) {
        restoreShown();
    }
    if (const auto* picture = dynamic_cast<const printables::TZEImageEx*>(Object())) {
        CkBox1->setChecked(picture->AutoSize());
        CkBox2->setChecked(picture->Stretch());
        showFileName(picture, picture->FileName());
    }
}

// Only the last part of the path is shown: a/b.bmp gives "b.bmp". The mark for a missing file
// depends on the image the object holds, not on a look at the disk.
void TFrmIImg::showFileName(const printables::DesignObject* object, const std::string& file) {
    const auto* picture = dynamic_cast<const printables::TZEImageEx*>(object);
    std::string text = "ﾌｧｲﾙ: " + std::filesystem::path(file).filename().string();
    if (picture != nullptr && picture->Picture().isNull()) {
        text += "（見つかりません）";
    }
    LFileName->setText(QString::fromStdString(text));
}

void TFrmIImg::Button3Click() {
    auto* picture = dynamic_cast<printables::TZEImageEx*>(Object());
    if (picture == nullptr) {
        return;
    }
    const std::optional<std::string> path = Form1.ExecutePictureOpen();
    if (!path) {
        return;
    }
    // Only the first load keeps what the picture showed when the dialog opened.
    if (loadedInto_ != picture) {
        restoreShown();
        loadedInto_ = picture;
        shownName_ = picture->FileName();
        shown_ = picture->HeldPicture();
        shownBounds_[0] = picture->Left();
        shownBounds_[1] = picture->Top();
        shownBounds_[2] = picture->Width();
        shownBounds_[3] = picture->Height();
    }
    try {
        picture->LoadFromFile(*path);
    } catch (const std::runtime_error& e) {
        // A failed read leaves PendingFile and the label as they were, while the kept values stay
        // ready for a cancel.
        ui::messageBox(e.what(), ui::MessageKind::Error);
        return;
    }
    // The order matters: the name the object has after the load is taken first, since the next
    // line overwrites it with the earlier one.
    PendingFile = picture->FileName();
    picture->SetFileName(shownName_);
    showFileName(picture, PendingFile);
}

void TFrmIImg::Button2Click() {
    TForm5::Button2Click();
    restoreShown();
}

void TFrmIImg::restoreShown() {
    if (auto* picture = dynamic_cast<printables::TZEImageEx*>(loadedInto_);
        picture != nullptr && Layout.NameOf(*picture).size() > 0) {
        picture->RestorePicture(shown_);
        picture->SetFileName(shownName_);
        picture->SetBounds(shownBounds_[0], shownBounds_[1], shownBounds_[2], shownBounds_[3]);
    }
    // With the pointer cleared a second call restores nothing, as the cast of a null pointer is
    // null.
    loadedInto_ = nullptr;
    PendingFile.clear();
}

void TFrmIImg::ApplyEdits() {
    PictureEdits edits;
    edits.Geometry = Geometry();
    edits.AutoSize = CkBox1->isChecked();
    edits.Stretch = CkBox2->isChecked();
    // A pending file counts only for the object it was loaded into; any other object gets an empty
    // name.
    edits.PendingFile = loadedInto_ == Object() ? PendingFile : std::string();
    Form1.DrawHandles(false);
    ApplyPicture(Layout, State, ObjectName(), edits);
}

}  // namespace layouteditor
