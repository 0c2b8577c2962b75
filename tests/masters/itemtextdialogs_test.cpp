// The item text dialogs as a user drives them: the export's kind choice, refusals and output, the
// import's file opening, refusals and closing summary.

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "masters/itemtextcontrols.h"
#include "masters/tfrmhld.h"
#include "masters/tfrmhout.h"
#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/itemtext_fixture.h"
#include "tests/support/progressstop.h"
#include "tests/support/tempdir.h"

namespace {

// Every message box is answered Yes at once and its message kept, so no test waits for a user and
// each can check what was said and how often.
class ItemTextDialogsTest : public ::testing::Test, public ItemTextFixture {
protected:
    // Qt needs its application object before the first widget is made, so it is set up once, ahead
    // of the tests.
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_masters"); }

    ItemTextDialogsTest() {
        // Installed in the constructor's body because the callback uses messages_, which is
        // declared after boxAnswers_ and so is built later.
        boxAnswers_.emplace([this](const ui::Message& m) {
            messages_.push_back(m);
            return ui::Answer::Yes;
        });
        // This value outlives the dialogs, so it is cleared to keep one test's import from
        // steering the next.
        masters::LastHinLdFileKind = {};
    }
    // Members are destroyed in reverse order, messages_ first. Removing the callback here makes
    // sure that it cannot write to a list already gone.
    ~ItemTextDialogsTest() override { boxAnswers_.reset(); }

    std::string path(const char* name) const { return (root_ / name).string(); }

    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
    std::vector<ui::Message> messages_;
};

TEST_F(ItemTextDialogsTest, ExportWritesTheChosenKindAndKeepsItsSettings) {
    // The first name holds a comma, to test the quoting, and the second item lies outside the
    // range 1001 to 1999, to test the filter.
    addItem({{"fCD", 1001}, {"fMei", "鉄筋,D10"}, {"fTanka", 10.0}});
    addItem({{"fCD", 2001}, {"fMei", "砂"}});
    std::vector<std::string> asked;
    {
        masters::TFrmHOut dialog(*dbm_);
        EXPECT_EQ(dialog.StrGrd1->rowCount(), 21);
        EXPECT_EQ(dialog.LSum->text(), QStringLiteral("469/469"));
        // Takes the place of the file dialog and notes each request, so that the test can tell a
        // refusal made before the file is chosen from one made after.
        dialog.ChooseFile = [&](const std::string& extension, int) {
            asked.push_back(extension);
            return std::optional<std::string>(path("out.csv"));
        };
        // Kind 2 is the CSV export. It has no use for column widths, so the width column and the
        // total disappear.
        dialog.rKindButtons->button(2)->click();
        EXPECT_TRUE(dialog.StrGrd1->isColumnHidden(masters::TFrmHOut::ColWidth));
        EXPECT_TRUE(dialog.LSum->text().isEmpty());

        // Only the first code: refused before any file is asked for.
        dialog.eStrCD->setText(QStringLiteral("1001"));
        dialog.Button1Click();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].text, "品ｺｰﾄﾞ範囲設定の誤り");
        EXPECT_TRUE(asked.empty());

        dialog.eEndCD->setText(QStringLiteral("1999"));
        // Keep the code and the name only; the name first.
        while (dialog.StrGrd1->rowCount() > 2) {
            // Deleting row 2 moves the next row up into its place, so the same index serves until
            // the 21 rows are down to rows 0 and 1.
            dialog.StrGrd1->setCurrentCell(2, masters::TFrmHOut::ColWidth);
            dialog.BtnDelClick();
        }
        dialog.StrGrd1RowMoved(1, 0);
        dialog.Button1Click();
        EXPECT_EQ(asked, std::vector<std::string>{"csv"});
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The file is in code page 932 and is decoded for comparison. The name comes first, in quotes
    // for its comma, the code stands bare, and item 2001 is absent.
    EXPECT_EQ(text::fromSjis(readBytes(path("out.csv"))), "\"鉄筋,D10\",1001\r\n");

    // The first dialog is gone by now, so its kind, rows, order and range must have been saved
    // outside it.
    masters::TFrmHOut again(*dbm_);
    EXPECT_EQ(again.kind(), 2);
    ASSERT_EQ(again.StrGrd1->rowCount(), 2);
    EXPECT_EQ(again.StrGrd1->item(0, masters::TFrmHOut::ColLabel)->text(), QStringLiteral("品名"));
    EXPECT_EQ(again.StrGrd1->item(0, masters::TFrmHOut::ColOrder)->text(), QStringLiteral("1"));
    EXPECT_EQ(again.eEndCD->text(), QStringLiteral("1999"));
}

// 中止 on the progress box of an export over a file that exists: the file keeps its bytes, the
// user is told so and the dialog stays for another try.
TEST_F(ItemTextDialogsTest, StopOnTheExportsProgressBoxKeepsTheOldFile) {
    // 200 items fall in the range, which is the total that the progress text must show.
    for (int code = 1001; code <= 1200; ++code) {
        addItem({{"fCD", code}, {"fMei", "品"}});
    }
    writeBytes(root_ / "out.csv", "old export\r\n");
    masters::TFrmHOut dialog(*dbm_);
    dialog.ChooseFile = [&](const std::string&, int) { return std::optional<std::string>(path("out.csv")); };
    dialog.rKindButtons->button(2)->click();
    dialog.eStrCD->setText(QStringLiteral("1001"));
    dialog.eEndCD->setText(QStringLiteral("1999"));
    // The helper presses the stop button and returns the texts it saw. Here that is one text, at
    // row 1 of 200.
    const std::vector<QString> seen = testsupport::StopOnProgressBox([&dialog] { dialog.Button1Click(); });

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], QStringLiteral("品名ﾏｽﾀを出力しています 1 / 200 行"));
    EXPECT_EQ(readBytes(path("out.csv")), "old export\r\n");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text,
              "\r\n出力を中止しました。" + path("out.csv") + " には何も書き込んでいません。");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// 中止 on the import's progress box: not one item changes.
TEST_F(ItemTextDialogsTest, StopOnTheImportsProgressBoxChangesNoItem) {
    addItem({{"fCD", 1001}, {"fMei", "元"}, {"fTanka", 1.0}});
    std::string lines;
    for (int n = 0; n < 200; ++n) {
        lines += "新" + std::to_string(n) + "," + std::to_string(n) + "\r\n";
    }
    writeBytes(root_ / "in.csv", text::toSjis(lines));
    // Taken before the import, so that the comparison covers every item and not just one field.
    const std::vector<std::string> before = itemLines();
    masters::TFrmHLd dialog(*dbm_);
    dialog.ChooseFile = [this] { return std::optional<std::string>(path("in.csv")); };
    dialog.Button3Click();
    // Row 2 is the name, as in the import test below, and it is read from the first field of each
    // line: 新0, 新1 and so on.
    dialog.StrGrd1->item(2, masters::TFrmHLd::ColPos)->setText(QStringLiteral("1"));
    const std::vector<QString> seen = testsupport::StopOnProgressBox([&dialog] { dialog.Button1Click(); });

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], QStringLiteral("品名ﾏｽﾀに取り込んでいます 1 行"));
    // The first line was already under way when the stop came, so whatever had been done by then
    // must have been taken back.
    EXPECT_EQ(itemLines(), before);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "\r\n品名ﾏｽﾀへの取込みを中止しました。品名ﾏｽﾀは変更されていません。");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// The import forms choose their file before they are shown: the file dialog opens centred on
// the window that opened the form, not at the screen's corner over the menu bar.
TEST_F(ItemTextDialogsTest, TheFileDialogOfAFormNotShownYetOpensOverItsWindow) {
    QWidget main;
    main.setGeometry(150, 100, 500, 400);  // centred on the test screen, so nothing is clamped
    main.show();
    masters::TFrmHLd form(*dbm_, &main);
    ASSERT_FALSE(form.isVisible());
    QRect shown;
    QTimer watcher;
    // The file dialog runs inside the blocking call below, so a repeating timer looks for it every
    // 20 ms until it is visible.
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (files == nullptr || !files->isVisible()) {
            return;
        }
        watcher.stop();
        // The frame is measured before the reject, which closes the dialog and lets
        // ChooseItemTextFile return false.
        shown = files->frameGeometry();
        files->reject();
    });
    watcher.start();
    EXPECT_FALSE(masters::ChooseItemTextFile(&form, false, "CSV (*.csv)|*.csv", 0, ""));
    ASSERT_TRUE(shown.isValid());
    const QPoint off = shown.center() - main.frameGeometry().center();
    // manhattanLength adds the two distances, so 3 across and 4 down count as 7 and pass. The
    // small allowance covers rounding and window frames.
    EXPECT_LE(off.manhattanLength(), 8)
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
}

TEST_F(ItemTextDialogsTest, NumberBoxesTakeDigitsOnly) {
    masters::TFrmHOut exportDialog(*dbm_);
    exportDialog.eStrCD->clear();
    // Letters, signs and separators are dropped one by one while the digits around them stay:
    // 1a0-0,1 becomes 1001.
    QTest::keyClicks(exportDialog.eStrCD, QStringLiteral("1a0-0,1"));
    EXPECT_EQ(exportDialog.eStrCD->text(), QStringLiteral("1001"));
    masters::TFrmHLd importDialog(*dbm_);
    QTest::keyClicks(importDialog.eRecLn, QStringLiteral("4x7.1"));
    EXPECT_EQ(importDialog.eRecLn->text(), QStringLiteral("471"));
    // Backspace arrives as a character too, so a filter for digits alone must let it through or
    // typing could not be corrected.
    EXPECT_TRUE(importDialog.eStrCDKeyPress(QStringLiteral("\b")));
    EXPECT_FALSE(importDialog.eStrCDKeyPress(QStringLiteral(" ")));
}

TEST_F(ItemTextDialogsTest, ExportRefusesAFixedLayoutWithoutWidths) {
    masters::TFrmHOut dialog(*dbm_);
    bool asked = false;
    dialog.ChooseFile = [&](const std::string&, int) {
        asked = true;
        // An empty optional means that no file was chosen. It should not be reached, since the
        // missing record length has to be refused first.
        return std::optional<std::string>();
    };
    dialog.eRecLn->clear();
    dialog.Button1Click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].text.find("ﾚｺｰﾄﾞ長"), std::string::npos);
    EXPECT_FALSE(asked);
}

TEST_F(ItemTextDialogsTest, ImportOpensAFileMapsPositionsAndSummarises) {
    addUnit(2, "個");
    // Only the first line can go in whole: 1002 has a unit that was not added and a price that is
    // no number, and 2000 ends in 000. That gives three read, one updated and two skipped.
    writeBytes(root_ / "in.csv", text::toSjis("1001,ボルト,2,120\r\n1002,ナット,9,x\r\n2000,座金,2,5\r\n"));
    {
        masters::TFrmHLd dialog(*dbm_);
        dialog.Button1Click();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].text, "\r\n入力ファイルを選択してください");

        dialog.ChooseFile = [this] { return std::optional<std::string>(path("in.csv")); };
        dialog.Button3Click();
        EXPECT_EQ(dialog.LFKind->text(), QStringLiteral("CSV（ｶﾝﾏ区切り)"));
        EXPECT_EQ(dialog.LSum->text(), QStringLiteral("項目数 4"));
        EXPECT_EQ(dialog.ListBox1->count(), 3);
        EXPECT_TRUE(dialog.RbCSV->isEnabled());

        dialog.RbHin2->setChecked(true);
        // setChecked does not emit clicked(), so the handler is run by hand. With RbHin2 chosen
        // the import demands a position for the code.
        dialog.RbHin1Click();
        dialog.Button1Click();
        ASSERT_EQ(messages_.size(), 2u);
        EXPECT_EQ(messages_[1].text, "入力ファイルの品ｺｰﾄﾞ位置が設定されていません");

        const auto set = [&](int row, const char* position) {
            // The row picks the item's field and the text is the place in the file's line, counted
            // from 1: row 0 is the code, 2 the name, 5 the unit and 6 the price.
            dialog.StrGrd1->item(row, masters::TFrmHLd::ColPos)->setText(QString::fromUtf8(position));
        };
        set(0, "1");
        set(2, "2");
        set(5, "3");
        set(6, "4");
        // With this box on, the unit code 2 in the file ends up as its name 個 in the item.
        dialog.cTani->setChecked(true);
        dialog.Button1Click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    ASSERT_EQ(messages_.size(), 3u);
    // Just the counts are compared: the text is cut at the first blank line, and what follows it
    // is left unchecked.
    EXPECT_EQ(messages_[2].text.substr(0, messages_[2].text.find("\r\n\r\n")),
              "処理終了\r\n読込み件数＝3件\r\n更新件数＝1件\r\n読み飛ばし数＝2件");
    EXPECT_EQ(itemLines(), std::vector<std::string>{"1001|ボルト|個|120"});

    // The settings came back with the next dialog.
    masters::TFrmHLd again(*dbm_);
    EXPECT_TRUE(again.RbHin2->isChecked());
    EXPECT_TRUE(again.cTani->isChecked());
    EXPECT_EQ(again.StrGrd1->item(5, masters::TFrmHLd::ColPos)->text(), QStringLiteral("3"));
}

TEST_F(ItemTextDialogsTest, ImportWarnsAboutAnEmptyFile) {
    writeBytes(root_ / "empty.txt", "");
    masters::TFrmHLd dialog(*dbm_);
    dialog.ChooseFile = [this] { return std::optional<std::string>(path("empty.txt")); };
    dialog.Button3Click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "ﾚｺｰﾄﾞが１件も存在しません");
    // A file without records is not kept as the input, so the dialog is left as if none had been
    // chosen.
    EXPECT_TRUE(dialog.fileName().empty());
}

}  // namespace
