/*
 * Checks the message, input and save boxes in two ways, through presenters that stand in for the
 * user and as the real Qt dialogs that installMessageDialogs sets up, and checks the busy cursor
 * guard. Tests holding a RecordedBoxes get a fixed answer at once and then inspect what was
 * recorded. Tests of real dialogs must arm whenModalShown before they open the box, because the
 * opening call blocks until the dialog closes; the callback runs inside that call, reads the
 * widgets and closes the dialog. Presenters and the override cursor belong to the whole process,
 * so they are put back for the tests that follow.
 */
#include "platform/ui/messagebox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/os/supportlog.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagedialogs.h"
#include "uitest.h"

namespace {

using ui::Answer;
using ui::Buttons;
using ui::MessageKind;

// Error and warning boxes are kept in the support log, their lines joined; others are not.
TEST(MessageBox, ErrorAndWarningBoxesGoToTheSupportLog) {
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    // The log is started while the variable points at the temporary directory, so its file lands
    // under that directory; the old value can return right after, before the first box is logged.
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    os::startSupportLog("test_ui");
    qputenv("XDG_STATE_HOME", saved);
    RecordedBoxes shown(Answer::Ok);
    ui::messageBox("\r\nﾌｧｲﾙ a.mi6 は読めません。\r\n/data/a.mi6", MessageKind::Error);
    ui::messageBox("\r\n保存しますか？", MessageKind::Confirmation, Buttons::YesNo);
    ui::messageBox("\r\nﾌｧｲﾙは壊れています。", MessageKind::Warning);
    QFile log(state.filePath("zolt6/support.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The leading CR LF is dropped and the inner one becomes " / ", so a box of two lines takes
    // one line of the log.
    EXPECT_TRUE(text.contains("] エラー: ﾌｧｲﾙ a.mi6 は読めません。 / /data/a.mi6\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("] 警告: ﾌｧｲﾙは壊れています。\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("保存しますか")) << text.toStdString();
}

TEST(MessageBox, GoesThroughThePresenterWithItsDetails) {
    // Every box is answered No, even the second one, which offers just Yes: messageBox hands back
    // the presenter's answer without checking it against the buttons.
    RecordedBoxes shown(Answer::No);
    EXPECT_EQ(ui::messageBox("\r\n作業ﾌｫﾙﾀﾞを修復しますか？", MessageKind::Confirmation, Buttons::YesNo),
              Answer::No);
    EXPECT_EQ(ui::messageBox("x", MessageKind::Warning, Buttons::Yes, "見積ｿﾞﾙﾃ6"), Answer::No);
    ASSERT_EQ(shown.boxes.size(), 2u);
    EXPECT_EQ(shown.boxes[0].text, "\r\n作業ﾌｫﾙﾀﾞを修復しますか？");
    EXPECT_EQ(shown.boxes[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(shown.boxes[0].buttons, Buttons::YesNo);
    EXPECT_TRUE(shown.boxes[0].beep);
    // A caption left out reaches the presenter empty; a title such as 警告 for a warning appears on
    // the real dialog.
    EXPECT_EQ(shown.boxes[0].caption, "");
    EXPECT_EQ(shown.boxes[1].caption, "見積ｿﾞﾙﾃ6");

    {
        RecordedBoxes inner(Answer::Cancel);  // a presenter set over another one
        EXPECT_EQ(ui::messageBox("y"), Answer::Cancel);
    }
    EXPECT_EQ(ui::messageBox("z"), Answer::No);  // the previous one is back
    // "x", "z" and the first question make three; "y" went to the inner recorder alone.
    EXPECT_EQ(shown.boxes.size(), 3u);
}

// Waits for the application's modal dialog and hands it to `act`.
void whenModalShown(std::function<void(QWidget*)> act) {
    // A modal box runs its own event loop inside the call that opens it, so code after that call
    // cannot reach the dialog. A timer still fires in that loop, and polling copes with the dialog
    // not being up at the first tick.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before act runs, since act may itself enter an event loop (the save test
            // does), where another tick would call act a second time. The timer is emitting its
            // signal here, so it is deleted later rather than at once.
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start(10);
}

QStringList buttonTexts(QWidget* box) {
    QStringList texts;
    for (auto* b : box->findChild<QDialogButtonBox*>()->buttons()) {
        texts << b->text();
    }
    // Sorted because the order on screen depends on the platform; the expected texts are sorted
    // the same way before they are compared.
    texts.sort();
    return texts;
}

TEST(MessageBox, TheDialogMapsItsButtonsToAnswers) {
    ui::installMessageDialogs();
    struct Case {
        Buttons buttons;
        QStringList texts;  // the first is the default; the order on screen is the platform's
        const char* press;  // nullptr: close with Escape
        Answer expected;
    };
    // Escape gives the answer that declines: No for YesNo, but Cancel for YesNoCancel, where No
    // has to be pressed. A box with the OK button alone has nothing to decline, so Escape gives Ok
    // as well.
    const Case cases[] = {
        {Buttons::Ok, {"OK"}, "OK", Answer::Ok},
        {Buttons::Ok, {"OK"}, nullptr, Answer::Ok},
        {Buttons::Yes, {"はい(&Y)"}, "はい(&Y)", Answer::Yes},
        {Buttons::OkCancel, {"OK", "キャンセル"}, "キャンセル", Answer::Cancel},
        {Buttons::OkCancel, {"OK", "キャンセル"}, nullptr, Answer::Cancel},
        {Buttons::YesNo, {"はい(&Y)", "いいえ(&N)"}, "はい(&Y)", Answer::Yes},
        {Buttons::YesNo, {"はい(&Y)", "いいえ(&N)"}, nullptr, Answer::No},
        {Buttons::YesNoCancel, {"はい(&Y)", "いいえ(&N)", "キャンセル"}, "いいえ(&N)", Answer::No},
        {Buttons::YesNoCancel, {"はい(&Y)", "いいえ(&N)", "キャンセル"}, nullptr, Answer::Cancel},
    };
    for (const auto& c : cases) {
        // Filled by the callback while messageBox blocks and compared after it returns, so
        // capturing them by reference is sound.
        QStringList texts;
        QString title;
        QString defaultText;
        whenModalShown([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            texts = buttonTexts(box);
            title = box->windowTitle();
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (c.press == nullptr) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (auto* b : box->buttons()) {
                if (b->text() == QString::fromUtf8(c.press)) {
                    b->click();
                }
            }
        });
        const Answer answer = ui::messageBox("本文", MessageKind::Warning, c.buttons);
        EXPECT_EQ(answer, c.expected) << c.texts.join(",").toStdString();
        // A copy is sorted, because c.texts must keep its order: its front is the expected default
        // button.
        QStringList expectedTexts = c.texts;
        expectedTexts.sort();
        EXPECT_EQ(texts, expectedTexts);
        EXPECT_EQ(title, "警告");
        EXPECT_EQ(defaultText, c.texts.front());
    }
}

// A short text under a long caption: the box is as wide as its caption needs, so the title bar
// shows it whole.
TEST(MessageBox, TheDialogIsWideEnoughForItsCaption) {
    ui::installMessageDialogs();
    const QString caption = QString::fromUtf8("見積明細の削除の確認（元に戻すことはできません）");
    int width = 0;
    whenModalShown([&](QWidget* modal) {
        // The width is read while the dialog is still up; Escape then closes it and lets
        // messageBox return.
        width = modal->width();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    ui::messageBox("削除?", MessageKind::Confirmation, Buttons::YesNo, caption.toStdString());
    // Measured in the font Qt uses for title bars of inner windows. The text 削除? is far shorter
    // than the caption, so a box sized by its text alone would fail here.
    EXPECT_GT(width, QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(caption));
}

// A box naming many files lists them in a list that scrolls: the box fits the screen and its
// button stays below the list.
TEST(MessageBox, ManyEntriesScrollInAListAboveTheButtons) {
    ui::installMessageDialogs();
    ui::Message m{"次のﾌｧｲﾙは壊れています。", {}, MessageKind::Warning, Buttons::Yes, false};
    for (int n = 0; n < 60; ++n) {
        m.list.push_back("file" + std::to_string(n) + ".mi6: ファイルが途中で切れています");
    }
    int items = 0;
    int boxHeight = 0;
    int screenHeight = 0;
    bool buttonBelow = false;
    whenModalShown([&](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>(QStringLiteral("MessageList"));
        ASSERT_NE(list, nullptr);
        // Everything is measured before the click, which closes the box.
        items = list->count();
        boxHeight = modal->frameGeometry().height();
        screenHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
        auto* buttons = modal->findChild<QDialogButtonBox*>();
        buttonBelow = buttons->geometry().top() >= list->geometry().bottom();
        // The box has a single Yes button, so clicking each button clicks it once.
        for (auto* b : buttons->buttons()) {
            b->click();
        }
    });
    EXPECT_EQ(ui::messageBox(m), Answer::Yes);
    EXPECT_EQ(items, 60);
    EXPECT_LT(boxHeight, screenHeight);
    EXPECT_TRUE(buttonBelow);
}

// The save dialog a file is asked in (a PDF of a purchase order among them): a name already used
// is replaced only after the user said so; a No leaves the dialog open on it.
TEST(SaveFileBox, ANameAlreadyUsedAsksBeforeReplacing) {
    ui::installMessageDialogs();
    QTemporaryDir dir;
    const QString used = dir.filePath(QStringLiteral("A-001 鈴木設備 発注書.pdf"));
    QFile old(used);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    for (const bool replace : {false, true}) {
        QString question;
        bool stayedOpen = false;
        whenModalShown([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // The question comes up from inside the dialog's accept, over it.
            auto* timer = new QTimer(qApp);
            // A second poll is needed because the outer timer has already stopped. It has to run
            // before Return is pressed: that key press does not come back until the question is
            // answered. While the file dialog itself is still the active modal widget, the cast
            // gives null and the timer waits for its next tick.
            QObject::connect(timer, &QTimer::timeout, [&, timer] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box == nullptr) {
                    return;
                }
                timer->stop();
                timer->deleteLater();
                question = box->text();
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            timer->start(10);
            QTest::keyClick(name, Qt::Key_Return);
            // The question has been answered by now. After No the dialog is still visible and must
            // be rejected here, or saveFileBox would go on waiting; after Yes it has closed by
            // itself.
            stayedOpen = dialog->isVisible();
            if (stayedOpen) {
                dialog->reject();
            }
        });
        const std::optional<std::string> chosen =
            ui::saveFileBox({"PDFファイルに印刷", used.toStdString(), "PDFファイル (*.pdf)", "pdf"});
        EXPECT_TRUE(question.contains(QStringLiteral("A-001 鈴木設備 発注書.pdf"))) << question.toStdString();
        EXPECT_EQ(stayedOpen, !replace);
        // The No round ends in the reject above and so yields no name; the Yes round yields the
        // full path that was proposed.
        EXPECT_EQ(chosen, replace ? std::optional<std::string>(used.toStdString()) : std::nullopt);
    }
}

TEST(InputBox, PresenterAndDialog) {
    // Joining the three fields with "|" shows in one comparison that each arrives in its own
    // place. The presenter returned by the setter is kept so that it can be put back before the
    // real dialog is tried.
    const auto previous = ui::setInputPresenter([](const ui::InputRequest& r) -> std::optional<std::string> {
        return r.caption + "|" + r.prompt + "|" + r.initial;
    });
    EXPECT_EQ(ui::inputBox("新規ﾌｫﾙﾀﾞ作成", "ﾌｫﾙﾀﾞ名を入力して下さい", "/data/"),
              "新規ﾌｫﾙﾀﾞ作成|ﾌｫﾙﾀﾞ名を入力して下さい|/data/");
    ui::setInputPresenter(previous);

    ui::installMessageDialogs();
    QString title;
    whenModalShown([&](QWidget* modal) {
        title = modal->windowTitle();
        auto* edit = modal->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "/data/");
        // The edited text, not the initial one, must come back when the dialog is accepted.
        edit->setText("/data/見積/");
        qobject_cast<QDialog*>(modal)->accept();
    });
    EXPECT_EQ(ui::inputBox("新規ﾌｫﾙﾀﾞ作成", "ﾌｫﾙﾀﾞ名を入力して下さい", "/data/"), "/data/見積/");
    EXPECT_EQ(title, "新規ﾌｫﾙﾀﾞ作成");

    whenModalShown([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    // A cancelled input gives no value at all, so the caller can tell it from an accepted text;
    // the initial "x" is not handed back.
    EXPECT_EQ(ui::inputBox("工事名検索", "工事名に含まれる文字を入力して下さい。", "x"), std::nullopt);
}

// A box with nothing to show it on (no application object has installed the dialogs) must not wait
// for an answer nobody can give: it is answered as if closed.
TEST(MessageBox, WithoutDialogsIsAnsweredAsClosed) {
    // Empty presenters take the installed dialogs away; the install at the end brings them back
    // for later tests.
    ui::setDialogPresenters({}, {});
    const struct {
        Buttons buttons;
        Answer expected;
    } cases[] = {{Buttons::Ok, Answer::Ok},
                 {Buttons::Yes, Answer::Yes},
                 {Buttons::OkCancel, Answer::Cancel},
                 {Buttons::YesNo, Answer::No},
                 {Buttons::YesNoCancel, Answer::Cancel}};
    for (const auto& c : cases) {
        EXPECT_EQ(ui::messageBox("本文", MessageKind::Confirmation, c.buttons), c.expected);
    }
    EXPECT_EQ(ui::inputBox("工事名検索", "文字", "x"), std::nullopt);
    ui::installMessageDialogs();
}

TEST(HourGlass, ShowsTheBusyCursorWhileItLives) {
    // Qt keeps override cursors on a stack, so one left over by an earlier test would spoil the
    // checks below.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        ui::HourGlass outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            ui::HourGlass inner;
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);  // the outer guard still holds
    }
    // Each guard has taken back its own cursor, which leaves the stack empty again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
