/*
 * Drives the grid dialogs of the layout editor through simulated clicks and key strokes, then
 * checks what their OK writes to the grids, the layout and the form's state. A test puts a grid on
 * a band, shows the form, selects the grid and opens a dialog on the form; that order matters,
 * because the grid dialogs get only the form and find their grid through its selection. Edits stay
 * inside a dialog until OK is accepted. The column and margin dialogs work instead on a value
 * passed in, and hand the result back through a getter. Message texts collect in a list shared by
 * the fixture, so an empty list means that no message came up.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layouteditor/objectsize.h"
#include "layouteditor/tform1.h"
#include "layouteditor/tfrcoloff.h"
#include "layouteditor/tfrdlg1.h"
#include "layouteditor/tfrmcolk.h"
#include "layouteditor/tfrmihgrd.h"
#include "layouteditor/tfrmimgrd.h"
#include "platform/ui/messagebox.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzemeisaigridex.h"
#include "tests/layouteditor/objectdialogs_ui_test.h"
#include "tests/layouteditor/tform1_test.h"

namespace le = layouteditor;
using printables::TZEMeisaiGridEx;

namespace {

// The design window with grids of layout 1; boxes are recorded and answered OK.
class GridDialog : public DesignWindowTest {
protected:
    // A detail grid on the detail band: item 26 (品名), item 29 (金額), a text column.
    TZEMeisaiGridEx& detailGrid() {
        // The setup gives a width to column 0 only. The total of 80 that the dialog later shows
        // means the other two columns are 20 each by default, and the sums in the tests rest on
        // that.
        auto& grid = add<TZEMeisaiGridEx>("MPrt11", le::kDetailBand, 20, 0, 200, 60);
        grid.SetColCount(3);
        grid.SetColItemNo(0, 26);
        grid.SetColItemNo(1, 29);
        grid.SetColText(2, "摘要");
        grid.SetColWidth(0, 40.0);
        // Brings the stored object size in line with the bounds and columns just set, so a dialog
        // starts from matching figures.
        le::SizeFromBounds(grid, le::SizeFlags::All());
        return grid;
    }
    void show() {
        form->ShowLayoutObjects();
        form->resize(1100, 900);
        form->show();
        form->activateWindow();
        // Typed keys and focus changes need an active window. A failed ASSERT here leaves only
        // this helper, and the calling test runs on with the failure recorded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void select(const std::string& name) {
        // The selection is written straight into the form's state instead of being clicked
        // together, so this must run before a dialog is created for the grid.
        form->State.Selection = {name};
        form->State.MouseState = 9;
        form->DrawHandles(true);
    }
    static void retype(QLineEdit* edit, const QString& keys) {
        // The text goes in as single key strokes, so the edit's own key filtering applies, as it
        // does for "33z.3" further down. An empty `keys` leaves the field empty. The value counts
        // as typed only; tests that need it worked into other fields send Tab afterwards.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, keys);
    }
    static void clickCell(QTableWidget* table, int row, bool twice = false) {
        // visualItemRect answers in viewport coordinates, which is why the clicks go to the
        // viewport and not to the table. The row needs an item in column 1 and must be scrolled
        // into view first, or the click misses it.
        const QPoint at = table->visualItemRect(table->item(row, 1)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        if (twice) {
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        }
    }
    // A check box or radio button is hit on its indicator, whatever room its layout gives it.
    static void clickBox(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    // Looks the row up by item number, so the tests don't depend on the order of the source list.
    int sourceRowOf(const le::TFrmIMGrd& dialog, int item) const { return dialog.Lists().SourceRowOf(item); }
};

TEST_F(GridDialog, ColumnsAreAddedInsertedAndDeletedAsTheUserClicks) {
    auto& grid = detailGrid();
    show();
    select("MPrt11");
    le::TFrmIMGrd dialog(*form);
    dialog.FormCreate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.LbKind->text(), QStringLiteral("明細ｸﾞﾘｯﾄﾞ"));
    EXPECT_EQ(dialog.DisGrd->horizontalHeaderItem(1)->text(), QStringLiteral("明細項目"));
    // One row per grid column. The total width shown below is 40 + 20 + 20 = 80.
    ASSERT_EQ(dialog.DisGrd->rowCount(), 3);
    EXPECT_EQ(dialog.DisGrd->item(2, 1)->text(), QStringLiteral("摘要"));
    EXPECT_EQ(dialog.edWidth->text(), QStringLiteral("80"));
    EXPECT_TRUE(dialog.CkHeader->isEnabled());
    EXPECT_FALSE(dialog.CkHeader->isChecked());

    // A used item is grey and cannot be added; a double click on a free one appends it.
    const int used = sourceRowOf(dialog, 26);
    clickCell(dialog.SrcGrd, used);
    EXPECT_EQ(dialog.SrcGrd->item(used, 1)->foreground().color(), QColor(Qt::gray));
    EXPECT_FALSE(dialog.BtnAdd->isEnabled());
    // Clicking the disabled button checks that a used item can't get in twice: the row count has
    // to stay at 3.
    QTest::mouseClick(dialog.BtnAdd, Qt::LeftButton);
    EXPECT_EQ(dialog.DisGrd->rowCount(), 3);
    const int free = sourceRowOf(dialog, 24);
    // The free item may lie outside the visible part of the list, where a click would not reach
    // it.
    dialog.SrcGrd->scrollToItem(dialog.SrcGrd->item(free, 1));
    clickCell(dialog.SrcGrd, free, true);
    ASSERT_EQ(dialog.DisGrd->rowCount(), 4);
    EXPECT_EQ(dialog.DisGrd->currentRow(), 3);
    // The appended column brings the default 20, so the total goes from 80 to 100, and its item
    // turns grey in the source list at once.
    EXPECT_EQ(dialog.edWidth->text(), QStringLiteral("100"));
    EXPECT_EQ(dialog.SrcGrd->item(free, 1)->foreground().color(), QColor(Qt::gray));

    // 空白挿入 before the second row, then the last row goes by the column count.
    clickCell(dialog.DisGrd, 1);
    QTest::mouseClick(dialog.btnAddSp, Qt::LeftButton);
    EXPECT_EQ(dialog.DisGrd->rowCount(), 5);
    EXPECT_EQ(dialog.eColCount->text(), QStringLiteral("5"));
    // The blank column takes row 1 and pushes item 29 down to row 2. It stays the current row, and
    // a blank column has no details to open.
    EXPECT_EQ(dialog.DisGrd->item(1, 1)->text(), QString());
    EXPECT_FALSE(dialog.BtDetail->isEnabled());
    QTest::mouseClick(dialog.UpDown1->DownButton, Qt::LeftButton);
    EXPECT_EQ(dialog.DisGrd->rowCount(), 4);
    // Lowering the count drops the last row, the appended item 24. What remains is 40 + 20 + 20 +
    // 20 = 100.
    EXPECT_EQ(dialog.edWidth->text(), QStringLiteral("100"));

    // Deleting down to one column disables 削除.
    for (int i = 0; i < 3; ++i) {
        // Row 0 is clicked each time because the rows move up: item 26 goes first, then the blank
        // column, then item 29, which leaves the text column.
        clickCell(dialog.DisGrd, 0);
        QTest::mouseClick(dialog.BtnDel, Qt::LeftButton);
    }
    EXPECT_EQ(dialog.DisGrd->rowCount(), 1);
    EXPECT_FALSE(dialog.BtnDel->isEnabled());
    EXPECT_EQ(dialog.DisGrd->item(0, 1)->text(), QStringLiteral("摘要"));
    // Nothing reached the grid yet.
    EXPECT_EQ(grid.ColCount(), 3);

    // A typed total widens the last column; OK writes the columns.
    retype(dialog.edWidth, QStringLiteral("55.5"));
    // Tab leaves the field, which makes the dialog take over the typed total. With one column
    // left, that column gets the whole 55.5.
    QTest::keyClick(dialog.edWidth, Qt::Key_Tab);
    EXPECT_EQ(dialog.edWidth->text(), QStringLiteral("55.5"));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(grid.ColCount(), 1);
    EXPECT_EQ(grid.GetColText(0), "摘要");
    EXPECT_DOUBLE_EQ(grid.GetColWidth(0), 55.5);
    // The column width, the stored object size and the pixel width must all follow from the same
    // 55.5 mm.
    EXPECT_EQ(grid.Size().Width(), le::GetObjectSize(grid).width);
    EXPECT_EQ(grid.Width(), printables::MMToPixel(96, 55.5f));
}

TEST_F(GridDialog, HeaderGridIsBuiltOnTheTitleBandAndUndoIsNotOffered) {
    auto& grid = detailGrid();
    show();
    select("MPrt11");
    // Set beforehand so that the kUndoNone expected at the end can only come from the dialog's OK.
    form->State.UndoKind = le::kUndoGeometry;
    bool opened = false;
    // The handler has to be in place before the menu call, which does not return until the modal
    // dialog is closed. The `opened` flag makes the test fail if no dialog appears.
    onModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<le::TFrmIMGrd*>(modal);
        ASSERT_NE(dialog, nullptr);
        opened = true;
        clickBox(dialog->CkHeader);
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    form->MnInfoClick();
    ASSERT_TRUE(opened);
    // The new header's name is not fixed by the test; it is read from the link that OK wrote into
    // the detail grid.
    const std::string name = grid.LinkObject;
    auto* header = form->Layout.Find<TZEMeisaiGridEx>(name);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(form->Layout.BandOf(name), le::kTitleBand);
    // The link runs both ways: each grid names the other, and both carry the same number, which is
    // not 0.
    EXPECT_EQ(header->LinkObject, "MPrt11");
    EXPECT_EQ(header->LinkNo, grid.LinkNo);
    EXPECT_NE(grid.LinkNo, 0);
    EXPECT_EQ(header->Left(), grid.Left());
    EXPECT_EQ(header->Width(), grid.Width());
    ASSERT_EQ(header->ColCount(), 3);
    EXPECT_DOUBLE_EQ(header->GetColWidth(0), 40.0);
    // Each detail item gets its matching heading item: 26 becomes 135 and 29 becomes 138. The text
    // column has no item to match and gets -1.
    EXPECT_EQ(header->GetColItemNo(0), 135);
    EXPECT_EQ(header->GetColItemNo(1), 138);
    EXPECT_EQ(header->GetColAlign(1), 2);
    EXPECT_EQ(header->GetColItemNo(2), -1);
    EXPECT_EQ(le::GetObjectSize(*header).left, le::GetObjectSize(grid).left);
    EXPECT_NE(form->HostOf(name), nullptr);
    // Although a grid was added, the selection stays on the detail grid the dialog was opened for.
    EXPECT_EQ(form->State.Selection, std::vector<std::string>{"MPrt11"});
    EXPECT_EQ(form->State.UndoKind, le::kUndoNone);
    EXPECT_TRUE(form->State.LayoutModified);
}

TEST_F(GridDialog, HeaderGridGoesOnTheHeaderBandsBottomWhileTheTitleIsHidden) {
    form->Layout.Page.CbGHead = false;
    // The changed page setting takes effect on the bands only through this call; the ASSERT on
    // TitleShown below confirms it before the dialog is opened.
    form->PageDesignConfirmed();
    auto& grid = detailGrid();
    show();
    ASSERT_FALSE(form->Bands().TitleShown);
    select("MPrt11");
    le::TFrmIMGrd dialog(*form);
    dialog.FormCreate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    clickBox(dialog.CkHeader);
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    auto* header = form->Layout.Find<TZEMeisaiGridEx>(grid.LinkObject);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(form->Layout.BandOf(grid.LinkObject), le::kHeaderBand);
    // The header's lower edge meets the lower edge of the band, so it sits directly above what
    // follows.
    EXPECT_EQ(header->Top() + header->Height(), form->Bands().Height[le::kHeaderBand]);
    EXPECT_EQ(header->Width(), grid.Width());
}

// A detail grid with a header, 明細ﾍｯﾀﾞ turned off: the link question's three answers.
class LinkQuestion : public GridDialog {
protected:
    TZEMeisaiGridEx* grid = nullptr;
    TZEMeisaiGridEx* header = nullptr;
    void SetUp() override {
        // The base setup comes first because the grids are added to the form it creates.
        GridDialog::SetUp();
        grid = &detailGrid();
        header = &add<TZEMeisaiGridEx>("MPrt12", le::kTitleBand, 20, 0, 200, 20);
        grid->LinkObject = "MPrt12";
        header->LinkObject = "MPrt11";
        // A link is complete only with both names and an equal, nonzero number, so all four fields
        // are set before the form is shown.
        grid->LinkNo = header->LinkNo = 1;
        show();
        select("MPrt11");
    }
    // Opens the dialog, turns 明細ﾍｯﾀﾞ off and presses OK; the link question answered by `button`.
    bool answer(QPushButton* le::TFrDlg1::*button, le::TFrmIMGrd& dialog) {
        // EXPECT is used in this helper because ASSERT needs a function returning void; the lambda
        // below returns nothing and may use it.
        dialog.FormCreate();
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(dialog.CkHeader->isChecked());
        clickBox(dialog.CkHeader);
        // Stays false if OK closes without the question, so callers assert the returned value
        // before they check the outcome.
        bool asked = false;
        onModal([&](QWidget* modal) {
            auto* question = qobject_cast<le::TFrDlg1*>(modal);
            ASSERT_NE(question, nullptr);
            EXPECT_EQ(question->windowTitle(), QStringLiteral("確認"));
            EXPECT_TRUE((question->BtCancel)->isDefault());
            asked = true;
            // `button` is a pointer to a member, so a test can name its answer before the question
            // dialog exists.
            QTest::mouseClick(question->*button, Qt::LeftButton);
        });
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        return asked;
    }
};

TEST_F(LinkQuestion, DeleteRemovesTheHeaderWithoutAFurtherQuestion) {
    le::TFrmIMGrd dialog(*form);
    ASSERT_TRUE(answer(&le::TFrDlg1::BtDelete, dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.empty());
    // Looked up by name, since `header` must not be used once its grid has been removed from the
    // layout.
    EXPECT_FALSE(form->Layout.Exists("MPrt12"));
    EXPECT_EQ(form->HostOf("MPrt12"), nullptr);
    EXPECT_EQ(grid->LinkNo, 0);
    EXPECT_EQ(grid->LinkObject, "");
    EXPECT_EQ(form->State.Selection, std::vector<std::string>{"MPrt11"});
}

TEST_F(LinkQuestion, UnlinkKeepsTheHeaderAsAPlainGrid) {
    le::TFrmIMGrd dialog(*form);
    ASSERT_TRUE(answer(&le::TFrDlg1::BtUnlink, dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(form->Layout.Exists("MPrt12"));
    // Unlinking clears number and name on both sides, while the former header stays in the layout.
    EXPECT_EQ(header->LinkNo, 0);
    EXPECT_EQ(header->LinkObject, "");
    EXPECT_EQ(grid->LinkNo, 0);
    EXPECT_EQ(grid->LinkObject, "");
}

TEST_F(LinkQuestion, CancelKeepsTheDialogOpenAndChangesNothing) {
    le::TFrmIMGrd dialog(*form);
    const int left = grid->Left();
    retype(dialog.edLeft, QStringLiteral("50"));
    ASSERT_TRUE(answer(&le::TFrDlg1::BtCancel, dialog));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(grid->Left(), left);
    EXPECT_EQ(grid->LinkNo, 1);
    EXPECT_EQ(header->LinkNo, 1);
    EXPECT_EQ(grid->LinkObject, "MPrt12");
    // Cancelling the question abandons the whole OK, so the layout does not count as modified
    // either.
    EXPECT_FALSE(form->State.LayoutModified);
    // The dialog is still open after the cancelled OK and is closed here without writing anything.
    dialog.reject();
}

TEST_F(LinkQuestion, DraggedRowsOfAHeaderReorderItsDetailGrid) {
    header->SetColCount(3);
    header->SetColItemNo(0, 135);
    header->SetColItemNo(1, 138);
    // Replaces the selection made in SetUp, so this time the dialog opens on the header instead of
    // the detail grid.
    select("MPrt12");
    le::TFrmIMGrd dialog(*form);
    dialog.FormCreate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.LbKind->text(), QStringLiteral("明細ﾍｯﾀﾞ"));
    EXPECT_EQ(dialog.DisGrd->horizontalHeaderItem(1)->text(), QStringLiteral("明細ﾍｯﾀﾞ項目"));
    EXPECT_TRUE(dialog.CkHeader->isChecked());
    EXPECT_FALSE(dialog.CkHeader->isEnabled());
    // The columns of a linked header follow its detail grid, so they can be reordered here but not
    // added, deleted or counted up and down.
    EXPECT_FALSE(dialog.BtnAdd->isEnabled());
    EXPECT_FALSE(dialog.BtnDel->isEnabled());
    EXPECT_FALSE(dialog.UpDown1->isEnabled());
    EXPECT_TRUE(dialog.SourceBox->isVisible());
    // The first row dragged below the last.
    dialog.DisGrd->verticalHeader()->moveSection(0, 2);
    EXPECT_EQ(dialog.DisGrd->item(2, 0)->text(), QStringLiteral("3"));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The order 26, 29, text becomes 29, text, 26. Each column moves as a whole, so the width of
    // 40 travels with item 26 to index 2.
    EXPECT_EQ(grid->GetColItemNo(0), 29);
    EXPECT_EQ(grid->GetColText(1), "摘要");
    EXPECT_EQ(grid->GetColItemNo(2), 26);
    EXPECT_DOUBLE_EQ(grid->GetColWidth(2), 40.0);
    EXPECT_EQ(header->GetColItemNo(2), 135);
    // The test never gave the header a width of 40; it comes from the detail column with the same
    // index.
    EXPECT_DOUBLE_EQ(header->GetColWidth(2), 40.0);
    EXPECT_EQ(grid->LinkNo, 1);
}

TEST_F(LinkQuestion, HeadersOfOtherReportsHideTheSourceList) {
    // The report kind must be set before the dialog is created, because it decides which controls
    // are shown.
    form->Layout.ReportKind = 2;
    select("MPrt12");
    le::TFrmIMGrd dialog(*form);
    dialog.FormCreate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(dialog.SourceBox->isVisible());
    EXPECT_FALSE(dialog.btnAddSp->isVisible());
    EXPECT_FALSE(dialog.BtnDel->isVisible());
    EXPECT_TRUE(dialog.BtSpace->isVisible());
    dialog.reject();
}

TEST_F(GridDialog, ColumnDetailWarnsAboutWrapAndLayoutAndRefusesABadWidth) {
    le::TMeisaiColumn column;
    column.ItemNo = 26;
    column.Wrap = true;
    // More decimals than the field displays, so the test can tell the stored width from its
    // rounded text.
    column.Width = 33.3333;
    le::TFrmColK dialog(column, "品名");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("列項目詳細情報 [品名]"));
    EXPECT_TRUE(dialog.cWrap->isEnabled());
    EXPECT_FALSE(dialog.cYen->isEnabled());
    EXPECT_FALSE(dialog.HsyGroup->isEnabled());
    // 中 for a wrapping column turns wrapping off, with the warning.
    clickBox(dialog.rLayout->Button(1));
    // Wrapping goes only with the top layout, index 0. Whichever of the two settings is changed
    // last wins, and the other is adjusted with a message.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "この設定を有効にするため、右端で折返すを無効にします。");
    EXPECT_FALSE(dialog.cWrap->isChecked());
    clickBox(dialog.rLayout->Button(2));
    // Wrapping is already off, so choosing 下 conflicts with nothing and adds no message.
    EXPECT_EQ(boxes.size(), 1u);
    // Wrapping on with 下 turns the layout to 上.
    clickBox(dialog.cWrap);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "この設定を有効にするため、位置合せ（縦）を上に変更します。");
    EXPECT_EQ(dialog.rLayout->ItemIndex(), 0);

    // A width that is no length, or none the column can have, is refused naming the range and the
    // dialog stays; the shown width keeps 33.3333.
    for (const QString& typed : {QStringLiteral("1.2.3"), QStringLiteral("9999"), QStringLiteral("0")}) {
        retype(dialog.EdHaba, typed);
        // Cleared on each pass, so the comparison sees only the message of this OK. The three
        // inputs stand for text that is no number, a value above 3276.7 and one below 0.1.
        boxes.clear();
        QTest::mouseClick(dialog.BtOk, Qt::LeftButton);
        EXPECT_EQ(boxes, std::vector<std::string>{"\r\n幅(mm) に 0.1 から 3276.7 の数値を入力してください。"})
            << typed.toStdString();
        EXPECT_TRUE(dialog.isVisible());
    }
    retype(dialog.EdHaba, QStringLiteral("33z.3"));
    // The edit drops the "z" while typing. The text is then 33.3 again, exactly how 33.3333 is
    // displayed, so OK keeps the full value instead of cutting it to 33.3.
    EXPECT_EQ(dialog.EdHaba->text(), QStringLiteral("33.3"));
    QTest::mouseClick(dialog.BtOk, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog.Detail().Width, 33.3333);
    EXPECT_TRUE(dialog.Detail().Wrap);
}

TEST_F(GridDialog, ColumnDetailEnablesByItem) {
    struct Case {
        int item;
        bool numeric;
        bool wrap;
        bool expense;
        bool layout;
    };
    // Item 206 is both numeric and expense, and 252 is expense only, so the two properties are
    // checked apart. Item 293 allows none of the settings.
    for (const Case c : {Case{29, true, false, false, true}, Case{31, false, true, false, true},
                         Case{206, true, false, true, true}, Case{252, false, false, true, true},
                         Case{293, false, false, false, false}}) {
        le::TMeisaiColumn column;
        column.ItemNo = static_cast<std::int16_t>(c.item);
        column.Layout = 2;
        column.HsyCD = 7;
        le::TFrmColK dialog(column, "x");
        EXPECT_EQ(dialog.cYen->isEnabled(), c.numeric) << c.item;
        EXPECT_EQ(dialog.cKanma->isEnabled(), c.numeric) << c.item;
        EXPECT_EQ(dialog.cWrap->isEnabled(), c.wrap) << c.item;
        EXPECT_EQ(dialog.HsyGroup->isEnabled(), c.expense) << c.item;
        // The code 7 is set in every case but shown only for expense items. Likewise the layout 2
        // falls back to 0 where the item allows no layout.
        EXPECT_EQ(dialog.edHsyCD->text(), c.expense ? QStringLiteral("7") : QString()) << c.item;
        EXPECT_EQ(dialog.rLayout->isEnabled(), c.layout) << c.item;
        EXPECT_EQ(dialog.rLayout->ItemIndex(), c.layout ? 2 : 0) << c.item;
    }
}

TEST_F(GridDialog, ColumnMarginsAreShownInMillimetresAndRefusedWhenBad) {
    // The margins are held in tenths of a millimetre: 10 is shown as "1" and 15 as "1.5".
    le::TFrColOff dialog({5, 5, 10, 15});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ｶﾗﾑ余白設定"));
    EXPECT_EQ(dialog.EdRight->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.EdBottom->text(), QStringLiteral("1.5"));
    retype(dialog.EdLeft, QString());
    QTest::mouseClick(dialog.BtOk, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    // An empty field is refused, and the message names the field concerned, here the left one.
    EXPECT_NE(boxes[0].find("左"), std::string::npos);
    EXPECT_TRUE(dialog.isVisible());
    retype(dialog.EdLeft, QStringLiteral("2.25"));
    QTest::mouseClick(dialog.BtOk, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // 2.25 mm is 22.5 tenths and is rounded up to 23; the untouched margins come back unchanged.
    EXPECT_EQ(dialog.Margins(), (le::ColumnMargins{23, 5, 10, 15}));
}

TEST_F(GridDialog, TakeOffDialogWidthsColourAndHeader) {
    auto& grid = add<printables::TZEHiroiGrid>("HPrt11", le::kDetailBand, 20, 0, 100, 60);
    // The count is given in pairs, so 3 makes 6 columns. The two widths set below repeat for every
    // pair.
    grid.SetHColCount(3);
    grid.SetColWidth(0, 12.5L);
    grid.SetColWidth(1, 7.5L);
    grid.SetBrush({print::kWhite, print::BrushStyle::Solid});
    le::SizeFromBounds(grid, le::SizeFlags::All());
    show();
    select("HPrt11");
    // Reset so that the geometry undo expected at the end must come from this dialog's OK.
    form->State.UndoKind = le::kUndoNone;
    le::TFrmIHGrd dialog(*form);
    dialog.FormCreate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.EdHaba1->text(), QStringLiteral("12.5"));
    EXPECT_EQ(dialog.eColCount->text(), QStringLiteral("6"));
    // The count moves by pairs; the total follows (w0 + w1) × count / 2.
    QTest::mouseClick(dialog.UpDown1->UpButton, Qt::LeftButton);
    EXPECT_EQ(dialog.eColCount->text(), QStringLiteral("8"));
    // Four pairs of 12.5 + 7.5 give 80. With the second width at 17.5, the total becomes 30 × 4 =
    // 120.
    EXPECT_EQ(dialog.edWidth->text(), QStringLiteral("80"));
    retype(dialog.EdHaba2, QStringLiteral("17.5"));
    QTest::keyClick(dialog.EdHaba2, Qt::Key_Tab);
    EXPECT_EQ(dialog.edWidth->text(), QStringLiteral("120"));
    // A typed total rescales both widths.
    retype(dialog.edWidth, QStringLiteral("90"));
    QTest::keyClick(dialog.edWidth, Qt::Key_Tab);
    // 90 of 120 is a factor of 0.75: 12.5 becomes 9.375, shown as 9.4, and 17.5 becomes 13.125,
    // shown as 13.1. The total still fits, since 22.5 × 4 = 90.
    EXPECT_EQ(dialog.EdHaba1->text(), QStringLiteral("9.4"));
    EXPECT_EQ(dialog.EdHaba2->text(), QStringLiteral("13.1"));
    // 色... is the columns' font colour, not the fill.
    nextColour = 0x00FF00;
    QTest::mouseClick(dialog.btColor, Qt::LeftButton);
    clickBox(dialog.CkHeader);
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(grid.ColCount(), 8);
    // Columns 2 and 3 form the second pair and repeat the widths of the first. The casts are there
    // because EXPECT_DOUBLE_EQ compares doubles.
    EXPECT_DOUBLE_EQ(static_cast<double>(grid.GetColWidth(2)), 9.4);
    EXPECT_DOUBLE_EQ(static_cast<double>(grid.GetColWidth(3)), 13.1);
    EXPECT_EQ(grid.GetColFont(0)->color, 0x00FF00u);
    EXPECT_EQ(grid.GetColFont(1)->color, 0x00FF00u);
    EXPECT_EQ(grid.Brush().color, print::kWhite);
    // The take-off OK leaves its geometry undo.
    EXPECT_EQ(form->State.UndoKind, le::kUndoGeometry);
    auto* header = form->Layout.Find<TZEMeisaiGridEx>(grid.LinkObject);
    ASSERT_NE(header, nullptr);
    // The header has one column per pair, so 8 columns give 4 headings, each 9.4 + 13.1 = 22.5
    // wide.
    ASSERT_EQ(header->ColCount(), 4);
    EXPECT_EQ(header->GetColItemNo(3), 273);
    EXPECT_EQ(header->Width(), grid.Width());
    EXPECT_NEAR(header->GetColWidth(0), 22.5, 1e-9);
}

TEST_F(GridDialog, TakeOffGridOffTheDetailBandKeepsItsLinkAndTakesNoHeader) {
    auto& grid = add<printables::TZEHiroiGrid>("HPrt11", le::kHeaderBand, 20, 0, 100, 40);
    // No grid named MPrt12 is added in this test; the check box shows the link from the grid's own
    // fields.
    grid.LinkObject = "MPrt12";
    grid.LinkNo = 2;
    show();
    select("HPrt11");
    le::TFrmIHGrd dialog(*form);
    dialog.FormCreate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.CkHeader->isChecked());
    EXPECT_FALSE(dialog.CkHeader->isEnabled());
    EXPECT_FALSE(dialog.UpDown1->isEnabled());
    // Counted before OK, so that a header added by mistake would show up as a difference.
    const std::size_t count = form->Layout.ComponentCount();
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(form->Layout.ComponentCount(), count);
    EXPECT_EQ(grid.LinkObject, "MPrt12");
    EXPECT_EQ(grid.LinkNo, 2);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
