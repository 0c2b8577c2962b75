// Shows, loads, pastes, copies, stores and deletes the picture of a detail line; also the plain
// viewer of an item's picture.
#pragma once

#include <QDialog>
#include <QImage>
#include <functional>
#include <optional>
#include <string>

#include "core/ui/picture.h"

class QAction;
class QLabel;
class QToolBar;

namespace db {
class Table;
}

// The picture dialog: the picture in the blob field fImage of the current row of a table object
// (an estimate's detail line, or an item for the viewer). Only 登録 and 削除 write the row.
class TFrImage : public QDialog {
    Q_OBJECT

public:
    explicit TFrImage(db::Table& row, QWidget* parent = nullptr);

    QLabel* Image2 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QAction *BtSelect = nullptr, *BtReal = nullptr, *BtCopy = nullptr, *BtPaste = nullptr, *BtOk = nullptr,
            *BtCancel = nullptr, *BtDelete = nullptr;
    core::PictureSource SourceKind = core::PictureSource::None;

    // Asks for a picture file; empty: the file dialog. nullopt when cancelled.
    std::function<std::optional<std::string>()> chooseFile;

    // Shows the row's picture; without one, 実寸, 削除 and copy are disabled.
    void LoadImage();
    // The item master's viewer: tool bar hidden, the picture at the top at its real size.
    void ShowAsViewer();
    // The same for a picture not stored yet (the item master's panel shows one before 登録).
    void ShowAsViewer(const QImage& picture);

    void BtSelectClick();
    void BtPasteClick();
    void BtCopyClick();
    void BtRealClick();
    void BtOkClick();
    void BtDeleteClick();
    void BtCancelClick();

    // The picture shown (null when none).
    const QImage& picture() const { return picture_; }

private:
    void showPicture(const QImage& image);
    void enable(std::initializer_list<QAction*> actions, bool on);

    db::Table& row_;
    QImage picture_;
    std::string jpeg_;  // the JPEG file's bytes read by 読込
};
