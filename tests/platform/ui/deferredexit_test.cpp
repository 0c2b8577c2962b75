#include "platform/ui/deferredexit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A dialog whose first box has an exit that counts its runs and, when told to refuse, puts the
// keys back into the box.
class ExitDialog {
public:
    ExitDialog() {
        auto* rows = new QVBoxLayout(&dialog);
        for (QWidget* w :
             {static_cast<QWidget*>(edit), static_cast<QWidget*>(next), static_cast<QWidget*>(cancel)}) {
            rows->addWidget(w);
        }
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        auto* exit = new ui::DeferredExit(edit, [this] {
            ++runs;
            if (!accept) {
                edit->setFocus();
            }
            return accept;
        });
        exit->skipFor(cancel);
        show();
    }
    void show() {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    // Leaves the box by Tab; nothing has run yet.
    void leave() {
        edit->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), next);
    }

    QDialog dialog;
    QLineEdit* edit = new QLineEdit(&dialog);
    QLineEdit* next = new QLineEdit(&dialog);
    QPushButton* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), &dialog);
    int runs = 0;
    bool accept = true;
};

TEST(DeferredExit, RunsOnceAfterTheFocusChangeOrFirstWhenInputComesSooner) {
    ExitDialog d;
    d.leave();
    EXPECT_EQ(d.runs, 0) << "not inside the focus change";
    QCoreApplication::processEvents();
    EXPECT_EQ(d.runs, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.runs, 1);

    // A key typed into the next box runs the exit first, then goes where it was typed.
    d.leave();
    QTest::keyClicks(d.next, "x");
    EXPECT_EQ(d.runs, 2);
    EXPECT_EQ(d.next->text(), "x");
    QCoreApplication::processEvents();
    EXPECT_EQ(d.runs, 2);

    // Back in the box before the exit ran: it is dropped, and runs when the box is left again.
    d.leave();
    d.edit->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.runs, 2);
    d.leave();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.runs, 3);
}

TEST(DeferredExit, EscapeAndCancelGiveUpWithoutTheExit) {
    ExitDialog d;
    d.leave();
    QTest::keyClick(d.next, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.dialog.isVisible());
    EXPECT_EQ(d.runs, 0);

    d.show();
    d.leave();
    QTest::mouseClick(d.cancel, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.dialog.isVisible());
    EXPECT_EQ(d.runs, 0);
}

TEST(DeferredExit, ARefusedExitKeepsTheKeysAndDropsTheInputThatCame) {
    ExitDialog d;
    d.accept = false;
    d.edit->setText(QStringLiteral("9"));
    d.leave();
    QTest::keyClicks(d.next, "x");
    EXPECT_EQ(d.runs, 1);
    EXPECT_EQ(QApplication::focusWidget(), d.edit);
    EXPECT_EQ(d.edit->text(), "9");
    EXPECT_EQ(d.next->text(), "");

    // A click on another control does not act either.
    d.leave();
    QTest::mouseClick(d.next, Qt::LeftButton);
    EXPECT_EQ(d.runs, 2);
    EXPECT_EQ(QApplication::focusWidget(), d.edit);
}

}  // namespace
