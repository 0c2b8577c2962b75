// The item master window's row commands and picture panel: row-select mode, keys, the range and
// paste dialogs, undo, and loading, storing and showing item pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/ui/picture.h"
#include "core/ui/tzegrid.h"
#include "masters/dbnavigator.h"
#include "masters/tfrmhani2.h"
#include "masters/tfrmhin.h"
#include "masters/tfrmhpt.h"
#include "tests/support/itemmasterfixture.h"

namespace {

namespace fs = std::filesystem;
using masters::TFrmHin;

// One flat colour fills the image, so that a test can read a single pixel after the lossy trip
// through JPEG and still tell which picture it is.
QImage testPicture(QColor colour = Qt::red) {
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

std::string jpegBytes(QColor colour = Qt::red) {
    return core::EncodeJpeg(testPicture(colour));
}

// The tests call the window's handlers directly, so the helpers here do by hand what Qt would do
// around a real click or key press.
class RowsWindow : public hintest::ItemMasterFixture {
protected:
    // Class 2 is added before the window is built. The thousands of a code give its class, so the
    // paste to 2998 needs class 2 to exist, while 5001 is refused for want of class 5.
    RowsWindow() {
        addClass(2);
        w_ = std::make_unique<TFrmHin>(*dbm_);
        w_->ShowPage(masters::ItemMasterPage::Items);
        settle();
    }
    // The grid reads the table's rows once the events are handled, as in the running program.
    static void settle() {
        // Handling one event can post another, so the queue is emptied several times rather than
        // once.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    // The window was built on the base fixture's database, so it must go while that still stands.
    ~RowsWindow() override { w_.reset(); }

    // Hands the key straight to the grid's handler, whatever has the focus. The result says
    // whether the key was taken, which is also true when it then changes nothing. Ctrl is held
    // unless the caller says otherwise, so key(Qt::Key_X) is Ctrl+X.
    bool key(int k, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        QKeyEvent event(QEvent::KeyPress, k, mods);
        const bool handled = w_->DBGrd5KeyDown(&event);
        settle();
        return handled;
    }
    // QAbstractButton::setChecked does not emit clicked(), so the click handler has to be called
    // after it.
    void rowSelect(bool on) {
        w_->SpGyoSel->setChecked(on);
        w_->SpGyoSelClick();
        settle();
    }
    // The refresh comes first so that the search runs on the rows as they now stand. A failed
    // assertion here ends this helper but not the test that called it.
    void go(int code) {
        w_->TblHin.refresh();
        ASSERT_TRUE(w_->TblHin.findKey({code}));
    }
    // Call this just before the command that opens the modal dialog: that call blocks, and the
    // zero timer fires inside the dialog's own event loop. Running settle() in between would fire
    // it with no dialog open. act must leave the dialog closed, or the command does not return.
    template <typename D>
    void onDialog(std::function<void(D&)> act) {
        QTimer::singleShot(0, [act] {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            act(*d);
        });
    }
    // Writes through the window's own table and leaves it on that row.
    void storePicture(int code, const std::string& bytes) {
        go(code);
        w_->TblHin.edit();
        w_->TblHin.field("fImage").setBlob(bytes);
        w_->TblHin.post();
    }
    void showPanel() {
        w_->SpPic->setChecked(true);
        w_->SpPicClick();
    }
    // Reads through a second table, so it gives what has been posted and not what the window is
    // still editing. A null field comes back as "(null)", which keeps it apart from an empty blob.
    std::string storedPicture(int code) {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
        t.open();
        EXPECT_TRUE(t.findKey({code}));
        return t.field("fImage").isNull() ? std::string("(null)") : t.field("fImage").asBlob();
    }
    fs::path file(const char* name) { return root_ / name; }

    std::unique_ptr<TFrmHin> w_;
};

TEST_F(RowsWindow, RowSelectModeNarrowsTheNavigatorAndSpeaks) {
    rowSelect(true);
    EXPECT_TRUE(w_->MnGyoSel->isChecked());
    EXPECT_TRUE(w_->DBNav1->button(masters::DBNavigator::nbInsert)->isHidden());
    EXPECT_FALSE(w_->DBNav1->button(masters::DBNavigator::nbNext)->isHidden());
    EXPECT_EQ(w_->PanelText(0), std::string(masters::kRowSelectGuidance));
    w_->PopMn1Popup();
    EXPECT_FALSE(w_->Undo1->isEnabled());  // nothing done yet
    EXPECT_TRUE(w_->MnPaste->isEnabled());

    // The menu item leaves the mode that the button entered, and the button and the navigator must
    // both follow.
    w_->MnGyoSelClick();
    EXPECT_FALSE(w_->SpGyoSel->isChecked());
    EXPECT_FALSE(w_->DBNav1->button(masters::DBNavigator::nbInsert)->isHidden());
    // Outside row-select mode the keys are the cell editor's: nothing is cut.
    EXPECT_FALSE(key(Qt::Key_X));
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 3002, 3005, 4001}));
}

TEST_F(RowsWindow, KeysCutAndUndoTheSelectedRange) {
    rowSelect(true);
    // The ends of the range need not be codes that exist: 3002 to 3999 takes 3002 and 3005, and
    // leaves 3001 below and 4001 above.
    w_->SelectCodeRange(3002, 3999);
    EXPECT_EQ(w_->SelectedCodes(), (std::vector<std::int32_t>{3002, 3005}));
    EXPECT_TRUE(key(Qt::Key_X));
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 4001}));
    EXPECT_EQ(w_->FCanUndo, 1);
    EXPECT_EQ(w_->PanelText(1), "登録件数 2／2 件");
    EXPECT_TRUE(key(Qt::Key_Z));
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 3002, 3005, 4001}));
    // A second Ctrl+Z undoes the first: the four rows become two again, so an undo must itself
    // leave something to undo.
    EXPECT_TRUE(key(Qt::Key_Z));
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 4001}));
    // The class filter forgets the undo.
    w_->Combo1Change();
    EXPECT_EQ(w_->FCanUndo, 0);
    // With nothing left to undo the key still counts as handled, and the rows stay as they are.
    EXPECT_TRUE(key(Qt::Key_Z));
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 4001}));
}

TEST_F(RowsWindow, DeleteAskedAndAnsweredNoChangesNothing) {
    rowSelect(true);
    w_->SpAllClick();
    EXPECT_EQ(w_->SelectedCodes().size(), 4U);
    answer_ = ui::Answer::No;
    // The key is handled even though the answer was No, and the exact list proves that the
    // question came once.
    EXPECT_TRUE(key(Qt::Key_Delete));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"明細を削除しますか？"}));
    EXPECT_EQ(itemCodes().size(), 4U);
    answer_ = ui::Answer::Yes;
    // The refusal kept the selection, so the menu command deletes all four rows without their
    // being selected again.
    w_->Delete1Click();
    EXPECT_TRUE(itemCodes().empty());
}

// Hundreds of rows selected give their codes in the grid's order, as a few rows do; a row deleted
// meanwhile by another program is left out.
TEST_F(RowsWindow, ManySelectedRowsGiveTheirCodesInTheGridsOrder) {
    std::vector<std::int32_t> expected{3001, 3002, 3005, 4001};
    // 300 codes above 4001 keep the expected list ascending, 304 in all.
    for (int code = 5001; code <= 5300; ++code) {
        addItem(code, "P", "品");
        expected.push_back(code);
    }
    // The rows were added after the window was built, so the class filter is run again to make the
    // grid read them before they are selected.
    w_->Combo1Change();
    settle();
    rowSelect(true);
    w_->SpAllClick();
    EXPECT_EQ(w_->SelectedCodes(), expected);
    {
        db::Table other(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
        other.open();
        ASSERT_TRUE(other.findKey({5100}));
        other.del();
    }
    std::erase(expected, 5100);
    // Nothing is selected anew: the selection made before the deletion must now give 303 codes.
    EXPECT_EQ(w_->SelectedCodes(), expected);
}

TEST_F(RowsWindow, RangeDialogChecksAndSelects) {
    onDialog<masters::TFrmHani2>([this](masters::TFrmHani2& d) {
        EXPECT_EQ(d.FClassNo, 0);
        // 3005 to 3001 runs backwards, so the click is refused and the dialog stays open, which
        // lets the same callback correct the codes and click again.
        d.eStrHin->setText("3005");
        d.eEndHin->setText("3001");
        d.Button1->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(messageTexts().back(), "\r\n開始品ｺｰﾄﾞが終了品ｺｰﾄﾞより大きい");
        d.eStrHin->setText("3001");
        d.eEndHin->setText("3002");
        d.Button1->click();
    });
    w_->SpHaniClick();
    // The test has not turned row-select mode on, so the range command must do so itself.
    EXPECT_TRUE(w_->SpGyoSel->isChecked());
    EXPECT_EQ(w_->SelectedCodes(), (std::vector<std::int32_t>{3001, 3002}));
}

TEST_F(RowsWindow, PasteDialogAsksBeforeCrossingTheClassEnd) {
    rowSelect(true);
    w_->SpAllClick();
    // With false the rows are taken for pasting but stay in the table, as the four codes still
    // there after the cancelled paste show.
    w_->SpCutClick(false);
    go(3001);
    const auto paste = [this](ui::Answer answer) {
        onDialog<masters::TFrmHpt>([this, answer](masters::TFrmHpt& d) {
            // The code offered is one above the current row, 3001. It is the same on the second
            // paste, so a cancelled paste must not move the row.
            EXPECT_EQ(d.eStrHin->text(), "3002");
            // Four rows from 2998 would run to 3001, past the class's last code 2999. After Ok two
            // are written, 2998 and 2999, and the rest are dropped.
            d.eStrHin->setText("2998");
            answer_ = answer;
            d.Button1->click();
            // Cancel at the question returns to the open dialog, which must then be closed here,
            // while Ok closes it by itself.
            if (d.isVisible()) {
                d.reject();
            }
        });
        w_->SpPasteClick();
    };
    paste(ui::Answer::Cancel);
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 3002, 3005, 4001}));
    EXPECT_EQ(w_->FCanUndo, 0);
    paste(ui::Answer::Ok);
    EXPECT_EQ(itemCodes(), (std::vector<int>{2998, 2999, 3001, 3002, 3005, 4001}));
    EXPECT_EQ(w_->FCanUndo, 1);
    // The table is left on the last row pasted.
    EXPECT_EQ(w_->TblHin.field("fCD").asInteger(), 2999);
    EXPECT_EQ(messageTexts().back(),
              "複写先の品ｺｰﾄﾞが 2999 を越えます。全てのﾚｺｰﾄﾞを複写できません。続行しますか？");
}

TEST_F(RowsWindow, PasteDialogRefusesBadTargets) {
    rowSelect(true);
    w_->SelectCodeRange(3001, 3001);
    w_->SpCutClick(false);
    // Typed: the keys start in the target over the code offered, and each refusal gives them back
    // with the text selected, so each target typed replaces the one before.
    onDialog<masters::TFrmHpt>([this](masters::TFrmHpt& d) {
        // QApplication::focusWidget() is null until a window of the program is active, and the
        // typing below goes through it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_EQ(QApplication::focusWidget(), d.eStrHin);
        // Each target meets a different refusal: 1000 for its last three digits, 91000 for the
        // range, 5001 for its missing class and the empty text for not being a number.
        for (const char* target : {"1000", "91000", "5001", ""}) {
            if (*target == '\0') {
                // keyClicks with an empty text types nothing, so the selected 5001 would stay and
                // be tried twice. Backspace removes it.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            }
            QTest::keyClicks(QApplication::focusWidget(), target);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_TRUE(d.isVisible()) << target;
            EXPECT_EQ(QApplication::focusWidget(), d.eStrHin) << target;
            EXPECT_EQ(d.eStrHin->selectedText(), target);
        }
        // Letters never reach the edit.
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(d.eStrHin, &letter);
        EXPECT_EQ(d.eStrHin->text(), "");
        d.reject();
    });
    w_->SpPasteClick();
    EXPECT_EQ(messageTexts(),
              (std::vector<std::string>{
                  "品ｺｰﾄﾞの下3桁は 1 ～ 999 の値が許されます。",
                  "品ｺｰﾄﾞは 1001 ～ 90999 の値が許されます。",
                  "分類ｺｰﾄﾞ 5 がありません。分類を登録してからこの処理を行って下さい。",
                  "\r\n'' は有効な整数値ではありません（複写先品ｺｰﾄﾞ）\r\n品ｺｰﾄﾞは 1001 ～ 90999 "
                  "の整数で入力してください。",
              }));
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 3002, 3005, 4001}));
}

// --- pictures ---------------------------------------------------------------------------------------------

TEST_F(RowsWindow, PanelFollowsTheRowsPicture) {
    storePicture(3002, jpegBytes());
    storePicture(3005, "not a picture");
    showPanel();
    // What the panel should offer for a row. 3001 has no picture, 3002 a good one, and 3005 bytes
    // that do not decode: those cannot be shown or copied but can still be deleted.
    struct Case {
        int code;
        bool shown, copy, realSizeWanted, del;
    };
    for (const Case& c : {Case{3001, false, false, false, false}, Case{3002, true, true, true, true},
                          Case{3005, false, false, false, true}}) {
        go(c.code);
        // The panel's update is run directly, so the checks do not depend on the table's move
        // having triggered it.
        w_->DsrHinDataChange();
        EXPECT_EQ(!w_->ShownPicture().isNull(), c.shown) << c.code;
        EXPECT_EQ(w_->SpGCopy->isEnabled(), c.copy) << c.code;
        EXPECT_TRUE(w_->SpGPaste->isEnabled()) << c.code;
        EXPECT_EQ(w_->SpGDel->isEnabled(), c.del) << c.code;
        EXPECT_EQ(w_->SpGDsp->isEnabled(), c.copy) << c.code;  // real size only for a picture shown
    }
    EXPECT_TRUE(messages_.empty());  // a damaged picture gives no box

    QImage viewed;
    // Replacing the viewer catches the picture that would be shown at real size.
    w_->RealSizeViewer = [&](const QImage& picture, const std::string&) { viewed = picture; };
    go(3002);
    w_->DsrHinDataChange();
    ASSERT_TRUE(w_->SpGDsp->isEnabled());
    w_->SpGDspClick();
    EXPECT_EQ(viewed, w_->ShownPicture());
}

TEST_F(RowsWindow, BitmapIsStoredAsJpegAndCancelRestores) {
    // Blue is stored and green is loaded, so one pixel tells which of them the panel or the table
    // holds.
    const std::string stored = jpegBytes(Qt::blue);
    storePicture(3001, stored);
    showPanel();
    go(3001);
    w_->DsrHinDataChange();
    ASSERT_TRUE(testPicture(Qt::green).save(QString::fromStdString(file("green.BMP").string()), "BMP"));

    w_->LoadImageFile(file("green.BMP"));
    EXPECT_TRUE(w_->SpGOk->isEnabled());
    // A bitmap gives 2 here, as the clipboard does below. A JPEG file gives 1, and its bytes are
    // kept unchanged.
    EXPECT_EQ(w_->FImageSource, 2);
    w_->SpGCancelClick();
    EXPECT_FALSE(w_->SpGOk->isEnabled());
    EXPECT_EQ(storedPicture(3001), stored);
    EXPECT_EQ(w_->ShownPicture().pixelColor(4, 4).blue() > 200, true);

    w_->LoadImageFile(file("green.BMP"));
    w_->SpGOkClick();
    // SpGOkClick leaves the row in edit, and the picture reaches the table with this post.
    w_->TblHin.post();
    const std::string bytes = storedPicture(3001);
    ASSERT_GE(bytes.size(), 2U);
    // A JPEG stream starts with the bytes FF D8, so these two show that the bitmap was converted
    // and not stored as it was.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
    EXPECT_GT(core::DecodeJpeg(bytes)->pixelColor(4, 4).green(), 100);
}

TEST_F(RowsWindow, JpegFileIsStoredAsLoadedEvenWhenRemovedMeanwhile) {
    showPanel();
    go(3002);
    const std::string bytes = jpegBytes(Qt::yellow);
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded. Binary mode keeps line-end translation from changing the bytes.
    std::ofstream(file("photo.JPG"), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(testPicture().save(QString::fromStdString(file("photo.png").string()), "PNG"));

    // A PNG is not taken: there is nothing to confirm, and the panel stays empty because row 3002
    // has no picture.
    w_->LoadImageFile(file("photo.png"));
    EXPECT_FALSE(w_->SpGOk->isEnabled());
    EXPECT_TRUE(w_->ShownPicture().isNull());

    w_->LoadImageFile(file("photo.JPG"));
    EXPECT_EQ(w_->FImageSource, 1);
    // The file goes between loading and OK, so the bytes must have been kept at loading. The exact
    // match below also rules out encoding them a second time.
    fs::remove(file("photo.JPG"));
    w_->SpGOkClick();
    w_->TblHin.post();
    EXPECT_EQ(storedPicture(3002), bytes);
}

TEST_F(RowsWindow, ClipboardPictureIsStoredAsJpeg) {
    showPanel();
    go(3005);
    // The clipboard is shared with whatever ran before, so it is emptied to make the first paste
    // find nothing.
    QApplication::clipboard()->clear();
    w_->SpGPasteClick();
    EXPECT_FALSE(w_->SpGOk->isEnabled());  // nothing on the clipboard
    core::CopyPictureToClipboard(testPicture(Qt::blue));
    w_->SpGPasteClick();
    EXPECT_EQ(w_->FImageSource, 2);
    w_->SpGOkClick();
    w_->TblHin.post();
    const std::string bytes = storedPicture(3005);
    ASSERT_GE(bytes.size(), 2U);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_GT(core::DecodeJpeg(bytes)->pixelColor(4, 4).blue(), 200);
}

TEST_F(RowsWindow, DeletedPictureLeavesTheRowEmpty) {
    storePicture(3001, jpegBytes());
    showPanel();
    go(3001);
    w_->DsrHinDataChange();
    answer_ = ui::Answer::No;
    w_->SpGDelClick();
    EXPECT_NE(storedPicture(3001), "(null)");
    answer_ = ui::Answer::Yes;
    w_->SpGDelClick();
    // Deleting must leave the field null and not an empty blob, which is what "(null)" checks
    // after the post.
    w_->TblHin.post();
    EXPECT_EQ(storedPicture(3001), "(null)");
    EXPECT_FALSE(w_->SpGDel->isEnabled());
}

}  // namespace
