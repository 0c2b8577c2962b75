#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "layouteditor/objectsize.h"
#include "layouteditor/tform1.h"
#include "layouteditor/tform5.h"
#include "layouteditor/tfrmilgrd.h"
#include "platform/ui/messagebox.h"
#include "printables/tzelinegridex.h"
#include "printables/tzeshapeex.h"
#include "tests/layouteditor/tform1_test.h"

namespace le = layouteditor;

namespace {

// The design window with objects of layout 1, and a box presenter that records what it was shown.
class ObjectDialog : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<le::TForm1>();
        form->MnSnap->setChecked(false);
        form->ChooseColor = [this](print::Color start) -> std::optional<print::Color> {
            colourStart = start;
            return nextColour;
        };
        previous = ui::setMessagePresenter([this](const ui::Message& m) {
            boxes.push_back(m.text);
            return ui::Answer::Ok;
        });
    }
    void TearDown() override {
        ui::setMessagePresenter(previous);
        form.reset();
    }

    template <class T>
    T& add(const std::string& name, int band, int left, int top, int width, int height) {
        auto& o = form->Layout.Add<T>(name, band);
        o.SetBounds(left, top, width, height);
        le::SizeFromBounds(o, le::SizeFlags::All());
        return o;
    }
    void show() {
        form->ShowLayoutObjects();
        form->resize(1100, 900);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void select(const std::string& name) {
        form->State.Selection = {name};
        form->State.MouseState = 9;
        form->DrawHandles(true);
    }
    static void clickItem(QListWidget* list, int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    static void retype(QLineEdit* edit, const QString& keys) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, keys);
    }
    // Runs `step` on the modal dialog that the next command opens.
    static void onModal(std::function<void(QWidget*)> step) {
        QTimer::singleShot(0, [step] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            step(modal);
        });
    }

    EditorEnvironment env;
    std::unique_ptr<le::TForm1> form;
    ui::MessagePresenter previous;
    std::vector<std::string> boxes;
    std::optional<print::Color> nextColour = print::kRed;
    print::Color colourStart = 0;
};

TEST_F(ObjectDialog, RuleGridDialogEnablesByBandAndWalksThroughTheGrids) {
    auto& detail = add<printables::TZELineGridEx>("GPrt11", le::kDetailBand, 10, 4, 200, 30);
    detail.SetColCount(1);
    auto& header = add<printables::TZELineGridEx>("GPrt12", le::kHeaderBand, 20, 30, 300, 80);
    header.SetRowCount(4);
    header.SetBrush({print::kWhite, print::BrushStyle::Clear});
    add<printables::TZELineGridEx>("GPrt23", le::kHeaderBand, 20, 30, 300, 80);
    add<printables::TZEShapeEx>("SPrt14", le::kHeaderBand, 20, 130, 30, 30);
    show();
    select("GPrt11");
    le::TFrmILGrd dialog(*form);
    dialog.FormCreate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.LbKind->text(), QStringLiteral("罫線"));
    ASSERT_EQ(dialog.cNo1->count(), 2);
    EXPECT_EQ(dialog.cNo1->itemText(0), QStringLiteral("1"));
    EXPECT_EQ(dialog.cNo1->itemText(1), QStringLiteral("2"));
    EXPECT_EQ(dialog.cNo1->currentText(), QStringLiteral("1"));
    // A rule grid in the detail band: top, height and rows locked; one column: no vertical line.
    EXPECT_FALSE(dialog.edTop->isEnabled());
    EXPECT_FALSE(dialog.edHeight->isEnabled());
    EXPECT_FALSE(dialog.UpDown2->isEnabled());
    EXPECT_TRUE(dialog.edLeft->isEnabled());
    EXPECT_FALSE(dialog.SpVer->isEnabled());
    EXPECT_TRUE(dialog.rNuri2->isChecked());

    dialog.cNo1->setCurrentIndex(1);
    EXPECT_EQ(form->State.Selection, std::vector<std::string>{"GPrt12"});
    EXPECT_TRUE(dialog.edTop->isEnabled());
    EXPECT_TRUE(dialog.UpDown2->isEnabled());
    EXPECT_TRUE(dialog.SpVer->isEnabled());
    EXPECT_EQ(dialog.eRowCount->text(), QStringLiteral("4"));
    EXPECT_TRUE(dialog.rNuri1->isChecked());
    EXPECT_FALSE(dialog.btnColor->isEnabled());
    EXPECT_EQ(dialog.edWidth->text().toStdString(), le::TenthsText(le::GetObjectSize(header).width));

    // Width 3 offers only the solid style; the top line takes it.
    clickItem(dialog.ListBox2, 2);
    clickItem(dialog.ListBox1, 4);
    EXPECT_FALSE(dialog.ListBox2->isEnabled());
    EXPECT_EQ(dialog.ListBox2->ItemIndex(), 0);
    QTest::mouseClick(dialog.SpTop, Qt::LeftButton);
    // なし takes the vertical lines away; 細線 dotted for the horizontal ones.
    clickItem(dialog.ListBox1, 0);
    QTest::mouseClick(dialog.SpVer, Qt::LeftButton);
    clickItem(dialog.ListBox1, 1);
    EXPECT_TRUE(dialog.ListBox2->isEnabled());
    clickItem(dialog.ListBox2, 2);
    QTest::mouseClick(dialog.SpHor, Qt::LeftButton);
    EXPECT_EQ(dialog.Preview().TopPen().width, 3);
    EXPECT_EQ(dialog.Preview().VerPen().style, print::PenStyle::Clear);
    EXPECT_EQ(dialog.Preview().HorPen().style, print::PenStyle::Dot);
    EXPECT_EQ(dialog.Preview().HorPen().width, 0);

    QTest::mouseClick(dialog.UpDown1->UpButton, Qt::LeftButton);
    QTest::mouseClick(dialog.UpDown1->UpButton, Qt::LeftButton);
    QTest::mouseClick(dialog.UpDown2->DownButton, Qt::LeftButton);
    QTest::mouseClick(dialog.rNuri2, Qt::LeftButton);
    EXPECT_TRUE(dialog.btnColor->isEnabled());
    QTest::mouseClick(dialog.btnColor, Qt::LeftButton);
    EXPECT_EQ(colourStart, print::kWhite);
    // The key filter swallows what cannot form a number.
    retype(dialog.edLeft, QStringLiteral("12x.5"));
    EXPECT_EQ(dialog.edLeft->text(), QStringLiteral("12.5"));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.empty());

    EXPECT_EQ(header.TopPen().width, 3);
    EXPECT_EQ(header.VerPen().style, print::PenStyle::Clear);
    EXPECT_EQ(header.HorPen().style, print::PenStyle::Dot);
    EXPECT_EQ(header.ColCount(), 7);
    EXPECT_EQ(header.RowCount(), 3);
    EXPECT_EQ(header.Brush(), (print::Brush{print::kRed, print::BrushStyle::Solid}));
    EXPECT_EQ(le::GetObjectSize(header).left, 125);
    EXPECT_EQ(header.Left(), printables::MMToPixel(96, 12.5f));
    EXPECT_TRUE(form->State.LayoutModified);
    EXPECT_EQ(detail.ColCount(), 1);
}

TEST_F(ObjectDialog, RefusedEditKeepsTheDialogOpenAndCancelDropsTheUndo) {
    auto& grid = add<printables::TZELineGridEx>("GPrt11", le::kHeaderBand, 10, 4, 200, 30);
    show();
    select("GPrt11");
    form->State.UndoKind = le::kUndoGeometry;
    const le::Box before = le::GetObjectSize(grid);
    le::TFrmILGrd dialog(*form);
    dialog.FormCreate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    retype(dialog.edHeight, QString());
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("大きさ 高さ"), std::string::npos);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.edHeight->hasFocus());
    EXPECT_EQ(le::GetObjectSize(grid), before);
    EXPECT_EQ(form->State.UndoKind, le::kUndoGeometry);
    EXPECT_FALSE(form->State.LayoutModified);
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(form->State.UndoKind, le::kUndoNone);
    EXPECT_EQ(le::GetObjectSize(grid), before);
}

TEST_F(ObjectDialog, DoubleClickOnARuleGridOpensItsDialogAndDropsTheUndo) {
    auto& grid = add<printables::TZELineGridEx>("GPrt11", le::kHeaderBand, 10, 4, 200, 30);
    show();
    bool opened = false;
    onModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<le::TFrmILGrd*>(modal);
        ASSERT_NE(dialog, nullptr);
        opened = true;
        retype(dialog->edTop, QStringLiteral("3"));
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    QWidget* host = form->HostOf("GPrt11");
    QTest::mouseClick(host, Qt::LeftButton, {}, {40, 10});
    QTest::mouseDClick(host, Qt::LeftButton, {}, {40, 10});
    EXPECT_TRUE(opened);
    EXPECT_EQ(le::GetObjectSize(grid).top, 30);
    EXPECT_EQ(form->State.UndoKind, le::kUndoNone);
    EXPECT_TRUE(form->State.LayoutModified);
    EXPECT_EQ(form->State.Selection, std::vector<std::string>{"GPrt11"});
    EXPECT_EQ(form->State.SavedRect, le::BoundsOf(grid));
}

}  // namespace
