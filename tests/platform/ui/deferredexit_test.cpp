#include "platform/ui/deferredexit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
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

// A grid whose cell editor's exit is run by a DeferredExit that holds the clicks of its window: the
// exit may ask a question (a modal box) or refuse the text.
class GridExit {
public:
    GridExit() : model(4, 3) {
        auto* rows = new QVBoxLayout(&dialog);
        rows->addWidget(view);
        rows->addWidget(other);
        view->setModel(&model);
        exits.holdClicksFor(view);
        dialog.resize(400, 300);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    // A cell editor on (0, 0) left by the keys: its exit is pending.
    void leaveEditor() {
        view->setCurrentIndex(model.index(0, 0));
        view->edit(model.index(0, 0));
        QWidget* editor = view->indexWidget(model.index(0, 0));
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        QCoreApplication::processEvents();
        exits.later(editor, [this] {
            ++runs;
            askedInsideClick = askedInsideClick || clicking;
            if (ask) {
                QDialog box(&dialog);
                QTimer::singleShot(0, &box, &QDialog::accept);
                box.exec();
            }
            return accept;
        });
    }
    void click(QWidget* target, QPoint at) {
        clicking = true;
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        clicking = false;
    }
    QPoint cellCentre(int row, int column) { return view->visualRect(model.index(row, column)).center(); }

    QDialog dialog;
    QStandardItemModel model;
    QTableView* view = new QTableView(&dialog);
    QLineEdit* other = new QLineEdit(&dialog);
    ui::DeferredExit exits;
    int runs = 0;
    bool clicking = false;
    bool askedInsideClick = false;
    bool ask = false;
    bool accept = true;
};

// A click on another cell waits for the exit, which runs after the click, and then moves there;
// a click elsewhere in the window only took the keys away, and they are the grid's again.
TEST(DeferredExit, AClickInAHeldViewsWindowWaitsForTheExitAndThenTakesItsCell) {
    GridExit g;
    g.leaveEditor();
    g.click(g.view->viewport(), g.cellCentre(2, 1));
    EXPECT_EQ(g.runs, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.runs, 1);
    EXPECT_FALSE(g.askedInsideClick);
    EXPECT_EQ(g.view->currentIndex(), g.model.index(2, 1));

    g.leaveEditor();
    g.click(g.other, g.other->rect().center());
    QCoreApplication::processEvents();
    EXPECT_EQ(g.runs, 2);
    EXPECT_EQ(QApplication::focusWidget(), g.view);
    EXPECT_EQ(g.view->currentIndex(), g.model.index(0, 0));
}

// The clicked cell is not taken behind a question the exit asked, nor when it refused the text.
TEST(DeferredExit, AHeldClickIsDroppedAfterAQuestionOrARefusal) {
    struct Case {
        bool ask;
        bool accept;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        GridExit g;
        g.ask = c.ask;
        g.accept = c.accept;
        g.leaveEditor();
        g.click(g.view->viewport(), g.cellCentre(3, 2));
        QCoreApplication::processEvents();
        EXPECT_EQ(g.runs, 1) << c.ask;
        EXPECT_FALSE(g.askedInsideClick) << c.ask;
        EXPECT_EQ(g.view->currentIndex(), g.model.index(0, 0)) << c.ask;
    }
}

}  // namespace
