/*
 * Drives the set-count dialog through its own widgets. The first test hands key events to the
 * filter and then to the field itself, the second presses OK and Cancel on dialogs that are never
 * shown, and the third runs the dialog modally and types into whatever has the focus. Message
 * boxes are answered by a handler that records their text, so a refusal can be checked without
 * anyone there to close the box.
 */
#include "estimate/tfrmsetsu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"

namespace {

using estimate::TFrmSetSu;

TEST(TFrmSetSuTest, KeyFilterPassesDigitsAndOnePoint) {
    TFrmSetSu dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ｾｯﾄ数入力"));
    struct Case {
        const char* before;
        int key;
        const char* text;
        bool passes;
    };
    // The point passes only while the text has none: `1` takes it, `1.` does not. Editing and
    // control keys pass although some of them carry a text such as `\b` or `\r` that is no digit.
    for (const Case c : {Case{"", Qt::Key_5, "5", true}, Case{"1", Qt::Key_Period, ".", true},
                         Case{"1.", Qt::Key_Period, ".", false}, Case{"1", Qt::Key_A, "a", false},
                         Case{"1", Qt::Key_Minus, "-", false}, Case{"1", Qt::Key_Backspace, "\b", true},
                         Case{"1", Qt::Key_Return, "\r", true}, Case{"1", Qt::Key_Escape, "\x1b", true},
                         Case{"1", Qt::Key_Left, "", true}}) {
        SCOPED_TRACE(c.text);
        dialog.eSu->setText(QString::fromUtf8(c.before));
        const QKeyEvent event(QEvent::KeyPress, c.key, Qt::NoModifier, QString::fromUtf8(c.text));
        EXPECT_EQ(dialog.eSuKeyPress(event), c.passes);
    }
    // The filter sits on the field: a refused key never reaches it.
    dialog.eSu->setText(QStringLiteral("1.5"));
    QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    QCoreApplication::sendEvent(dialog.eSu, &point);
    EXPECT_EQ(dialog.eSu->text(), QStringLiteral("1.5"));
}

TEST(TFrmSetSuTest, OkOnlyOnANumber) {
    // Declared before the answering handler, which writes to it by reference, so it outlives the
    // handler.
    std::vector<std::string> shown;
    std::optional<testsupport::AnsweredBoxes> answered(std::in_place, [&](const ui::Message& m) {
        shown.push_back(m.text);
        return ui::Answer::Ok;
    });
    for (auto [typed, ok] :
         {std::pair{"1.5", true}, std::pair{"2", true}, std::pair{"", false}, std::pair{".", false}}) {
        SCOPED_TRACE(typed);
        shown.clear();
        TFrmSetSu dialog;
        dialog.eSu->setText(QString::fromUtf8(typed));
        dialog.Button2->click();
        // Rejected is also the result a QDialog starts with, so it is the recorded message below
        // that tells a refused OK from a click that did nothing.
        EXPECT_EQ(dialog.result(), ok ? QDialog::Accepted : QDialog::Rejected);
        if (ok) {
            EXPECT_DOUBLE_EQ(dialog.SetCount(), std::stod(typed));
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0],
                      "\r\n'" + std::string(typed) + "' は有効な浮動小数点数ではありません（ｾｯﾄ数）");
        }
    }
    TFrmSetSu cancelled;
    cancelled.Button1->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    answered.reset();
}

// Typed as a user types: the box has the keys when the dialog opens; Enter on a lone point is
// refused naming the count, which keeps the keys with the point selected, so `2` replaces it.
TEST(TFrmSetSuTest, TheCountIsTypedAtOnceAndAgainAfterARefusal) {
    std::vector<std::string> shown;
    const testsupport::AnsweredBoxes answered([&](const ui::Message& m) {
        shown.push_back(m.text);
        return ui::Answer::Ok;
    });
    TFrmSetSu dialog;
    bool keysAtOpen = false;
    bool keysAfterRefusal = false;
    // exec() blocks, so the typing is queued first and runs once the dialog's own event loop
    // turns.
    QTimer::singleShot(0, &dialog, [&] {
        if (!QTest::qWaitForWindowActive(&dialog)) {
            dialog.reject();
            return;
        }
        keysAtOpen = QApplication::focusWidget() == dialog.eSu;
        // Keys go to the focused widget rather than to eSu by name, so a wrong focus shows up as a
        // failure.
        QTest::keyClicks(QApplication::focusWidget(), ".");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        keysAfterRefusal = QApplication::focusWidget() == dialog.eSu && dialog.eSu->selectedText() == ".";
        QTest::keyClicks(QApplication::focusWidget(), "2");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (dialog.isVisible()) {
            dialog.reject();  // the keys went elsewhere: the test fails rather than waits
        }
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(keysAtOpen);
    EXPECT_TRUE(keysAfterRefusal);
    EXPECT_EQ(shown, std::vector<std::string>{"\r\n'.' は有効な浮動小数点数ではありません（ｾｯﾄ数）"});
    EXPECT_DOUBLE_EQ(dialog.SetCount(), 2);
}

}  // namespace
