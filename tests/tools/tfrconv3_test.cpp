/*
 * Works the converter's window with simulated keys and clicks, then checks what a user would see:
 * focus, log lines, button captions, message boxes and the files in the target folder. The fixture
 * writes the settings file that leads the window to the work folder, and answers message boxes
 * with OK while noting their texts, so no run waits for a person. A test writes its source files,
 * builds the window and presses OK; the conversion has ended when that key or click returns. The
 * settings must be in place before the window is built, so a test that wants others rewrites the
 * file first.
 */
#include "tools/tfrconv3.h"
#include "tests/support/answeredboxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "convertfixture.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "tests/support/application.h"
#include "tests/support/progressstop.h"

// Qt's fontconfig font engine keeps the fallback-font patterns it matched for Japanese text and
// never frees them; the leak checker ignores allocations made inside fontconfig only.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its C name; being weak, it gives way to another
    // definition in the same program.
    return "leak:libfontconfig.so\n";
}
#endif

// The converter's window used as a user uses it: the folders typed, OK clicked.
namespace {

using convert_test::ConvertTest;
using convert_test::joined;
namespace fs = std::filesystem;

class ConverterWindow : public ConvertTest {
protected:
    ConverterWindow() {
        // Qt needs the application object before the first widget, and the tests build their
        // windows only after this constructor.
        testsupport::EnsureApplication("test_tools_ui");
        fs::create_directories(programFolder());
        writeBytes(programFolder() + "/ze80.ini", "[Path]\r\nAliasIni=" + workFolder() + "\r\n");
        boxAnswers_.emplace([this](const ui::Message& m) {
            messages.push_back(m.text);
            return ui::Answer::Ok;
        });
    }
    // The handler appends to messages through this, so it is removed while the fixture is still
    // whole.
    ~ConverterWindow() override { boxAnswers_.reset(); }

    std::string programFolder() const { return (root_ / "programs").string(); }

    std::vector<std::string> messages;

private:
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(ConverterWindow, ARunTypedAndStartedEndsWithClose) {
    writeBytes(src("a.mi4"), joined(olderfile_test::fixture(convert_test::mi4Format())));
    tools::TFrConv3 window(programFolder());
    window.show();
    QApplication::setActiveWindow(&window);
    // Without an active window there is no focus widget, and the key presses below would have
    // nowhere to go.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_FALSE(window.setupProblem().has_value());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("見積書一括変換V6"));
    EXPECT_EQ(QApplication::focusWidget(), window.EdData0);
    EXPECT_TRUE(window.CbDate1->isChecked());
    EXPECT_EQ(window.ListBox1->item(0)->text(), QStringLiteral("表示領域"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // OK is the default button
    EXPECT_EQ(messages, (std::vector<std::string>{"変換元フォルダを指定してください。"}));

    // Goes on typing into whatever has the focus, so the source box must have kept or regained it
    // after the message.
    QTest::keyClicks(QApplication::focusWidget(), ui::qs(source()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.EdData1);
    // The slash typed here is gone from FDstDir at the end of the test.
    QTest::keyClicks(QApplication::focusWidget(), ui::qs(target() + "/"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.CbDate1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.BtOk);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);

    // Still only the message about the empty source folder: the run itself raised none.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(fs::exists(dst("a.mi6")));
    EXPECT_FALSE(window.BtOk->isVisible());
    EXPECT_EQ(window.BtCancel->text(), QStringLiteral("閉じる"));
    ASSERT_EQ(window.ListBox1->count(), 5);
    EXPECT_EQ(window.ListBox1->item(0)->text(), QStringLiteral("処理開始"));
    EXPECT_EQ(window.ListBox1->item(1)->text(), QStringLiteral("a.mi4"));
    EXPECT_EQ(window.ListBox1->item(3)->text(), QStringLiteral("読込件数= 1 件  変換件数= 1 件"));
    // The newest line, the last of the five, is the selected one.
    EXPECT_EQ(window.ListBox1->currentRow(), 4);
    EXPECT_EQ(window.FSrcDir, source());
    EXPECT_EQ(window.FDstDir, target());

    // The same button that could cancel now closes the window.
    QTest::mouseClick(window.BtCancel, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

// 中止 on the progress box after the first of three files: that file is in the target whole, the
// others are not, and the window stays with the log naming what was done.
TEST_F(ConverterWindow, StopOnTheProgressBoxKeepsTheWindowWithThePartDone) {
    for (const char* name : {"a.mi4", "b.mi4", "c.mi4"}) {
        writeBytes(src(name), joined(olderfile_test::fixture(convert_test::mi4Format())));
    }
    tools::TFrConv3 window(programFolder());
    window.show();
    window.EdData0->setText(ui::qs(source()));
    window.EdData1->setText(ui::qs(target()));
    const std::vector<QString> seen =
        testsupport::StopOnProgressBox([&window] { QTest::mouseClick(window.BtOk, Qt::LeftButton); });

    // One text seen means the box never moved on to a second file.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], QStringLiteral("文書を変換しています 1 / 3 ファイル"));
    EXPECT_TRUE(fs::exists(dst("a.mi6")));
    EXPECT_FALSE(fs::exists(dst("b.mi6")));
    EXPECT_FALSE(fs::exists(dst("c.mi6")));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.BtCancel->text(), QStringLiteral("閉じる"));
    ASSERT_GE(window.ListBox1->count(), 3);
    EXPECT_EQ(window.ListBox1->item(1)->text(), QStringLiteral("a.mi4"));
    // The stop line follows the first file's line directly, with no line for b.mi4 between them.
    EXPECT_EQ(window.ListBox1->item(2)->text(),
              QStringLiteral(
                  "変換を中止しました（1 / 3 ファイル）。それまでに変換したファイルは変換先にあります。"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ConverterWindow, AMissingWorkFolderIsNamedAtStartAndOnOk) {
    // Replaces the fixture's settings with a work folder that does not exist.
    writeBytes(programFolder() + "/ze80.ini", "[Path]\r\nAliasIni=" + workFolder() + "gone/\r\n");
    tools::TFrConv3 window(programFolder());
    window.show();
    // Lets the event loop run briefly before the first message is looked for.
    QTest::qWait(10);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("作業フォルダが見つかりません。"), std::string::npos);
    window.EdData0->setText(ui::qs(source()));
    window.EdData1->setText(ui::qs(target()));
    QTest::mouseClick(window.BtOk, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 2u);
    // OK checks the folder again and ends with the same message, without starting a run.
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_TRUE(window.BtOk->isVisible());
    // No log line was added for a file.
    EXPECT_EQ(window.ListBox1->count(), 1);
}

}  // namespace
