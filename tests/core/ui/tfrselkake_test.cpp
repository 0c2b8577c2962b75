/*
 * Checks the dialog in which a labour factor is picked from a grid, and the formula host that
 * opens it. Sample rows are loaded into the form, keys and clicks go to the grid, and the outcome
 * is read from the dialog result and the chosen row, value and name. Row 0 of the grid holds
 * titles, so factors start at row 1 and a chosen row of 0 means no choice. The last two tests run
 * the dialog modally and reach it through the global form pointer, which is set only during that
 * time.
 */
#include "core/ui/tfrselkake.h"

#include "core/ui/formulahost.h"
#include "platform/ui/messagebox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

#include "tests/support/answeredboxes.h"
#include "tests/support/focuswatch.h"

namespace {

// One application object for the whole run, made before the first test and destroyed after the
// last one (not at exit, when Qt's own statics may already be gone).
class ApplicationEnvironment : public ::testing::Environment {
public:
    // If an application already exists, app_ stays empty and TearDown destroys nothing that
    // belongs to someone else.
    void SetUp() override {
        if (QApplication::instance() == nullptr) {
            app_ = std::make_unique<testsupport::FocusWatching<QApplication>>(argc_, argv_);
        }
    }
    void TearDown() override { app_.reset(); }

private:
    // QApplication keeps references to argc and argv, so these are members that outlive it; app_
    // is declared last and is therefore destroyed first.
    int argc_ = 1;
    // A writable array, because argv takes char* and not const char*.
    char name_[16] = "test_core_ui";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Initialising this variable registers the environment before main runs the tests. GoogleTest
// takes ownership and deletes the object.
[[maybe_unused]] ::testing::Environment* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// The rows cover the edge cases: the third has a name but no value, the fourth a zero value but no
// name. List index i appears in grid row i + 1.
core::LabourFactorRows sampleRows() {
    core::LabourFactorRows rows;
    rows.code = "12034";
    rows.name = "型枠工";
    rows.factorNames = {"普通作業員", "特殊作業員", "型枠工", "", "運転手"};
    rows.factorValues = {0.5, 12, std::nullopt, 0, 1.25};
    return rows;
}

class SelKakeTest : public ::testing::Test {
protected:
    // The form has to be on screen before the tests send clicks at cell positions, and the grid
    // needs the focus for keys. A failed wait ends the test here.
    void SetUp() override {
        form = std::make_unique<TFrSelKake>();
        form->LoadFactors(sampleRows());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->StrSelGrd1->setFocus();
    }
    void key(Qt::Key k) { QTest::keyClick(form->StrSelGrd1, k); }
    // A press and release, then the double click (QTest sends the double-click event alone).
    void doubleClick(int row, int column) {
        // visualRect gives viewport coordinates, so the clicks must go to the viewport and not to
        // the grid itself.
        const QPoint at =
            form->StrSelGrd1->visualRect(form->StrSelGrd1->model()->index(row, column)).center();
        QTest::mouseClick(form->StrSelGrd1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(form->StrSelGrd1->viewport(), Qt::LeftButton, {}, at);
    }

    std::unique_ptr<TFrSelKake> form;
};

TEST_F(SelKakeTest, ShowsTheLineAndItsFactors) {
    EXPECT_EQ(form->windowTitle(), "歩掛選択");
    EXPECT_EQ(form->LbMsg1->text(), "歩掛を選択してください。");
    EXPECT_EQ(form->LbMsg2->text(), "");
    EXPECT_EQ(form->EdKake1->text(), "12034");
    EXPECT_EQ(form->EdKake2->text(), "型枠工");
    EXPECT_TRUE(form->EdKake1->isReadOnly());
    EXPECT_EQ(form->BtnOk->text(), "OK");
    EXPECT_EQ(form->BtnCancel->text(), "ｷｬﾝｾﾙ");
    EXPECT_EQ(form->CkDef->text(), "ﾃﾞﾌｫﾙﾄにする");

    struct Cell {
        int row;
        int column;
        const char* text;
        Qt::Alignment alignment;
    };
    // Column 0 numbers the rows and values show four decimals. A missing value is an empty,
    // left-aligned cell, while a zero is shown as 0.0000, right-aligned.
    const Cell cells[] = {
        {0, 1, "名  称", Qt::AlignLeft},     {0, 2, "歩掛", Qt::AlignHCenter},
        {1, 0, "1", Qt::AlignHCenter},       {5, 0, "5", Qt::AlignHCenter},
        {1, 1, "普通作業員", Qt::AlignLeft}, {1, 2, "0.5000", Qt::AlignRight},
        {2, 2, "12.0000", Qt::AlignRight},   {3, 2, "", Qt::AlignLeft},
        {4, 1, "", Qt::AlignLeft},           {4, 2, "0.0000", Qt::AlignRight},
        {5, 2, "1.2500", Qt::AlignRight},
    };
    for (const auto& c : cells) {
        EXPECT_EQ(form->CellDisplayText(c.row, c.column), QString::fromUtf8(c.text))
            << c.row << "," << c.column;
        EXPECT_EQ(form->CellAlignment(c.row, c.column), c.alignment) << c.row << "," << c.column;
    }
}

TEST_F(SelKakeTest, OkReturnsTheCurrentRowWithItsValueAndName) {
    EXPECT_EQ(form->StrSelGrd1->currentRow(), 1);
    key(Qt::Key_Down);
    EXPECT_EQ(form->StrSelGrd1->currentRow(), 2);
    key(Qt::Key_Return);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->ChosenRow(), 2);
    EXPECT_EQ(form->ChosenValue(), core::Money::fromReal(12));
    EXPECT_EQ(form->ChosenName(), "特殊作業員");
}

// Row 3 has no value, so the button, Return and a double click must all refuse it and leave the
// form open.
TEST_F(SelKakeTest, AnEmptyValueCellIsNoChoice) {
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_EQ(form->StrSelGrd1->currentRow(), 3);
    EXPECT_FALSE(form->BtnOk->isEnabled());
    key(Qt::Key_Return);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->ChosenRow(), 0);
    // A double click on that row does nothing either.
    doubleClick(3, 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->ChosenRow(), 0);

    // A zero is a value: row 4 may be chosen, here with a double click.
    key(Qt::Key_Down);
    EXPECT_TRUE(form->BtnOk->isEnabled());
    doubleClick(4, 2);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->ChosenRow(), 4);
    // A default Money equals the zero of row 4, so the row number is what tells this choice from
    // none.
    EXPECT_EQ(form->ChosenValue(), core::Money());
    EXPECT_EQ(form->ChosenName(), "");
}

// Up from the first factor row stays at row 1, so the keyboard does not reach the titles.
TEST_F(SelKakeTest, TheTitleRowCannotBeChosenAndEscapeCancels) {
    key(Qt::Key_Up);
    EXPECT_EQ(form->StrSelGrd1->currentRow(), 1);
    key(Qt::Key_Escape);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ChosenRow(), 0);
}

TEST_F(SelKakeTest, SizesTheNameColumnAndPlacesTheButtons) {
    const QFontMetrics metrics(form->StrSelGrd1->font());
    const int widest = std::max({metrics.horizontalAdvance("名  称"), metrics.horizontalAdvance("普通作業員"),
                                 metrics.horizontalAdvance("特殊作業員")});
    // A widest text under 50 pixels gives a fixed 60, otherwise 10 pixels are added: 49 gives 60
    // and 72 gives 82. The shorter names are left out of the maximum since they cannot decide it.
    EXPECT_EQ(form->StrSelGrd1->columnWidth(1), widest < 50 ? 60 : widest + 10);
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the edge. Both
    // gaps are 8 pixels.
    EXPECT_EQ(form->BtnCancel->geometry().right() + 1, form->width() - 8);
    EXPECT_EQ(form->BtnOk->geometry().right() + 1, form->BtnCancel->x() - 8);

    // Short names (a category without a row shows none) give the 60-pixel column.
    core::LabourFactorRows rows = sampleRows();
    rows.factorNames = {};
    form->LoadFactors(rows);
    // With no names left the title alone decides the width, so 60 is expected only when the font
    // keeps the title under 50 pixels.
    if (metrics.horizontalAdvance("名  称") < 50) {
        EXPECT_EQ(form->StrSelGrd1->columnWidth(1), 60);
    }
    EXPECT_EQ(form->CellDisplayText(1, 1), "");
    EXPECT_EQ(form->CellDisplayText(1, 2), "0.5000");
}

TEST_F(SelKakeTest, DrawsTheValueRightAlignedInTheCell) {
    QImage image(200, 24, QImage::Format_RGB32);
    // Black makes the unpainted area differ from the base colour of an ordinary light palette, so
    // a missing background fill shows up.
    image.fill(Qt::black);
    QPainter painter(&image);
    form->StrSelGrd1DrawCell(&painter, 2, 2, QRect(0, 0, 200, 24), false);
    painter.end();
    // The cell is painted in the grid colour and the text sits at the right end.
    const QColor base = form->StrSelGrd1->palette().color(QPalette::Base);
    EXPECT_EQ(image.pixelColor(1, 20), base);
    bool inkRight = false;
    bool inkLeft = false;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 200; ++x) {
            // Any pixel that is not the base colour counts as ink, smoothed glyph edges included.
            // The text 12.0000 must stay in the right half.
            if (image.pixelColor(x, y) != base) {
                (x > 100 ? inkRight : inkLeft) = true;
            }
        }
    }
    EXPECT_TRUE(inkRight);
    EXPECT_FALSE(inkLeft);
}

TEST(SelKake, IsTheGlobalFormWhileShownModally) {
    TFrSelKake form;
    form.LoadFactors(sampleRows());
    TFrSelKake* seen = nullptr;
    // exec() blocks, so the key press is queued first; the zero timer fires inside the dialog's
    // own event loop, when the global pointer is already set.
    QTimer::singleShot(0, &form, [&] {
        seen = FrSelKake;
        QTest::keyClick(form.StrSelGrd1, Qt::Key_Return);
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(seen, &form);
    EXPECT_EQ(FrSelKake, nullptr);
    EXPECT_EQ(form.ChosenRow(), 1);
}

// The estimate window's formula host asks through this dialog and warns through a message box.
TEST(DialogFormulaHost, AsksTheChoiceAndShowsWarnings) {
    DialogFormulaHost host(nullptr);
    QString message1;
    QString message2;
    // Must be called before the host opens the dialog, for the same reason. The keys are captured
    // by value because the parameters are gone when the timer fires; the other variables outlive
    // the call.
    auto answer = [&](Qt::Key first, Qt::Key second) {
        QTimer::singleShot(0, [&, first, second] {
            ASSERT_NE(FrSelKake, nullptr);
            message1 = FrSelKake->LbMsg1->text();
            message2 = FrSelKake->LbMsg2->text();
            QTest::keyClick(FrSelKake->StrSelGrd1, first);
            QTest::keyClick(FrSelKake->StrSelGrd1, second);
        });
    };
    // Down moves from row 1 to row 2 and Return takes it, hence the answer 2.
    answer(Qt::Key_Down, Qt::Key_Return);
    EXPECT_EQ(host.chooseLabourFactor(sampleRows(), "一行目", "式：T*A"), 2);
    EXPECT_EQ(message1, "一行目");
    EXPECT_EQ(message2, "式：T*A");
    // The cursor is again on row 2, yet Escape must yield no value and not the current row.
    answer(Qt::Key_Down, Qt::Key_Escape);
    EXPECT_EQ(host.chooseLabourFactor(sampleRows(), "a", "b"), std::nullopt);

    ui::Message shown;
    // The answering object has to exist while warn runs. The message is copied out, so it can be
    // examined after the reset.
    std::optional<testsupport::AnsweredBoxes> answered(std::in_place, [&](const ui::Message& m) {
        shown = m;
        return ui::Answer::Ok;
    });
    host.warn("0 による除算.");
    answered.reset();
    EXPECT_EQ(shown.text, "0 による除算.");
    EXPECT_EQ(shown.kind, ui::MessageKind::Warning);
    EXPECT_EQ(shown.buttons, ui::Buttons::Ok);
}

}  // namespace
