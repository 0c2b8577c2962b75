/*
 * Shows the picture in the row's fImage field and lets the user replace, copy or delete it.
 * picture_ holds the shown picture at full size, jpeg_ the bytes that came with a loaded file, and
 * SourceKind tells BtOkClick() which of the two to store. Loading and pasting change just these
 * members; the row is written by BtOkClick() and, after a confirmation, by BtDeleteClick(). The
 * constructor reads nothing from the row, so LoadImage() must be called to show the stored
 * picture.
 */
#include "core/ui/tfrimage.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "platform/db/table.h"
#include "platform/ui/filefilter.h"
#include "platform/ui/messagebox.h"

// The dialog keeps a reference to the table and uses its current row at each call, so the table
// must outlive the dialog and stay on the same row while it is open.
TFrImage::TFrImage(db::Table& row, QWidget* parent) : QDialog(parent), row_(row) {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto button = [this](const char* name, const char* text, const char* hint) {
        QAction* a = ToolBar1->addAction(QString::fromUtf8(text));
        a->setObjectName(name);
        a->setToolTip(QString::fromUtf8(hint));
        return a;
    };
    BtSelect = button("BtSelect", "読込", "読込");
    BtReal = button("BtReal", "実寸", "実寸");
    BtCopy = button("BtCopy", "コピー", "コピー");
    BtPaste = button("BtPaste", "ペースト", "ペースト");
    BtOk = button("BtOk", "登録", "登録");
    BtCancel = button("BtCancel", "キャンセル", "キャンセル");
    BtDelete = button("BtDelete", "削除", "削除");
    // Nothing can be stored yet; loading or pasting a picture enables both.
    enable({BtOk, BtCancel}, false);
    Image2 = new QLabel(this);
    Image2->setObjectName("Image2");
    Image2->setAlignment(Qt::AlignCenter);
    // A label with a pixmap otherwise asks for the pixmap's size as its minimum, which would keep
    // the dialog from being made smaller than the picture.
    Image2->setMinimumSize(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Image2, 1);

    connect(BtSelect, &QAction::triggered, this, &TFrImage::BtSelectClick);
    connect(BtReal, &QAction::triggered, this, &TFrImage::BtRealClick);
    connect(BtCopy, &QAction::triggered, this, &TFrImage::BtCopyClick);
    connect(BtPaste, &QAction::triggered, this, &TFrImage::BtPasteClick);
    connect(BtOk, &QAction::triggered, this, &TFrImage::BtOkClick);
    connect(BtCancel, &QAction::triggered, this, &TFrImage::BtCancelClick);
    connect(BtDelete, &QAction::triggered, this, &TFrImage::BtDeleteClick);

    // The tool bar's own width wins when its captions need more than 236 pixels, so that no button
    // is cut off.
    resize(std::max(236, ToolBar1->sizeHint().width()), 204);
    if (const QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TFrImage::enable(std::initializer_list<QAction*> actions, bool on) {
    for (QAction* a : actions) {
        a->setEnabled(on);
    }
}

void TFrImage::showPicture(const QImage& image) {
    // The full picture is kept here and the label gets a scaled copy, so copying, real size and
    // encoding work on the original pixels.
    picture_ = image;
    if (image.isNull()) {
        Image2->clear();
        return;
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    const QSize room = Image2->size();
    // Proportional scaling: a picture larger than the control shrinks, a smaller one keeps its size.
    if (pixmap.width() > room.width() || pixmap.height() > room.height()) {
        // An 800 x 600 picture in a label of 200 x 180 becomes 200 x 150.
        Image2->setPixmap(pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        Image2->setPixmap(pixmap);
    }
}

void TFrImage::LoadImage() {
    // SourceKind and jpeg_ are not touched: a stored picture is no new source, and while
    // SourceKind is None BtOkClick() closes without writing.
    const db::Field image = row_.field("fImage");
    if (image.isNull()) {
        enable({BtReal, BtDelete, BtCopy}, false);
        showPicture({});
        return;
    }
    // Bytes that do not decode give a null image, which empties the label.
    showPicture(core::DecodeJpeg(image.asBlob()).value_or(QImage()));
    // A stored picture that does not decode can still be deleted.
    enable({BtReal, BtCopy}, !picture_.isNull());
    BtDelete->setEnabled(true);
}

void TFrImage::ShowAsViewer() {
    // The bar must be hidden first, because BtRealClick() leaves room for it unless it is hidden.
    ToolBar1->hide();
    BtRealClick();
}

void TFrImage::ShowAsViewer(const QImage& picture) {
    // Has to come before the call below: BtRealClick() does nothing while picture_ is null.
    showPicture(picture);
    ShowAsViewer();
}

void TFrImage::BtSelectClick() {
    std::optional<std::string> path;
    if (chooseFile) {
        path = chooseFile();
    } else {
        QFileDialog dialog(this);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(ui::fileDialogFilters(core::kPictureFileFilter));
        // Pictures come as "PHOTO.JPG" as often as "photo.jpg".
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            path = dialog.selectedFiles().front().toStdString();
        }
    }
    // The path is UTF-8, hence u8path(). A cancelled choice or a missing file leaves the current
    // picture as it is.
    if (!path || !std::filesystem::exists(std::filesystem::u8path(*path))) {
        return;
    }
    std::optional<core::LoadedPicture> loaded;
    try {
        loaded = core::LoadPictureFile(*path);
    } catch (const core::PictureError& e) {
        // The picture, its bytes and the buttons keep their state after a failed load.
        ui::messageBox({"\r\n" + std::string(e.what()), {}, ui::MessageKind::Error, ui::Buttons::Ok, true});
        return;
    }
    if (loaded) {
        showPicture(loaded->image);
        jpeg_ = loaded->jpeg;
        SourceKind = loaded->source;
    }
    enable({BtOk, BtCancel, BtDelete, BtReal, BtCopy}, true);
}

void TFrImage::BtPasteClick() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasImage()) {
        return;
    }
    showPicture(qvariant_cast<QImage>(data->imageData()));
    // A pasted picture has no file bytes. Bitmap makes BtOkClick() encode picture_ instead of
    // storing those of an earlier file.
    jpeg_.clear();
    SourceKind = core::PictureSource::Bitmap;
    enable({BtDelete, BtOk, BtCancel, BtReal}, true);
}

void TFrImage::BtCopyClick() {
    if (!picture_.isNull()) {
        QApplication::clipboard()->setImage(picture_);
    }
}

void TFrImage::BtRealClick() {
    if (picture_.isNull()) {
        return;
    }
    Image2->setPixmap(QPixmap::fromImage(picture_));
    // isHidden() is used because isVisible() is also false for a bar that merely waits for its
    // dialog to be shown.
    const bool bar = !ToolBar1->isHidden();
    int right = 0;
    if (QWidget* cancel = ToolBar1->widgetForAction(BtCancel)) {
        // The right edge of the cancel button plus 8 pixels is handed on as a width the tool bar
        // needs; it stays 0 if the button has no widget.
        right = cancel->geometry().right() + 8;
    }
    const QSize client =
        core::RealSizeClient(picture_.size(), size(), bar, bar ? ToolBar1->sizeHint().height() : 0, right);
    // From here on the user can no longer resize the window.
    setFixedSize(client);
}

void TFrImage::BtOkClick() {
    std::string bytes;
    if (SourceKind == core::PictureSource::JpegFile) {
        // A JPEG file's bytes are stored as they were loaded, since encoding the picture again
        // would lose quality.
        bytes = jpeg_;
    } else if (SourceKind == core::PictureSource::Bitmap) {
        bytes = core::EncodeJpeg(picture_);
    }
    if (SourceKind != core::PictureSource::None && !bytes.empty()) {
        // The row may already be in edit state, so edit() is called just when it is not.
        if (!row_.editing()) {
            row_.edit();
        }
        row_.field("fImage").setBlob(bytes);
        row_.post();
    }
    accept();
}

void TFrImage::BtDeleteClick() {
    if (ui::messageBox({"この画像を削除しますか？", {}, ui::MessageKind::Confirmation, ui::Buttons::YesNo}) !=
        ui::Answer::Yes) {
        return;
    }
    if (!row_.editing()) {
        row_.edit();
    }
    // Unlike a loaded picture, the deletion is posted at once, and キャンセル does not take it back.
    row_.field("fImage").clear();
    row_.post();
    showPicture({});
    jpeg_.clear();
    // Reset together with jpeg_, so that a later BtOkClick() cannot store the deleted picture
    // again.
    SourceKind = core::PictureSource::None;
    enable({BtCopy, BtReal, BtOk, BtCancel}, false);
}

void TFrImage::BtCancelClick() {
    // A loaded or pasted picture lives in the members until 登録, so closing here drops it without
    // touching the row.
    reject();
}
