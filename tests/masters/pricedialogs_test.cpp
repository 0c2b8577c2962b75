// The price import dialogs as a user drives them: the conversion boxes and rows, the file kind,
// "更新" with its counters and settings file, refused rows, and the report files opened.

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "masters/tfrloadkb.h"
#include "masters/tfrloadsk.h"
#include "platform/text/cp932.h"
#include "tests/support/itemmasterfixture.h"
#include "tests/support/progressstop.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Runs the two price import dialogs against a temporary item master that the base fixture supplies
// together with root_, dbm_ and the caught message boxes. Tests set conversion rows, through the
// boxes or setRows, before 更新, since these rows decide which item codes the imported lines get.
// The file choice and the desktop's viewer are replaced through ChooseFile and OpenFile, so no
// test waits for a real file dialog or starts another program.
class PriceDialogsTest : public hintest::ItemMasterFixture {
protected:
    std::string path(const char* name) const { return (root_ / name).string(); }

    // Fills the boxes pairwise by position. texts must hold at least as many entries as boxes, as
    // its index is not checked.
    static void setBoxes(const std::vector<QLineEdit*>& boxes, const std::vector<const char*>& texts) {
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            boxes[i]->setText(QString::fromUtf8(texts[i]));
        }
    }
    // A cell that was never given an item reads as an empty string, the same as one with empty
    // text, so a comparison with "" does not tell the two apart.
    static std::string cell(const QTableWidget* grid, int row, int column) {
        const QTableWidgetItem* item = grid->item(row, column);
        return item != nullptr ? item->text().toStdString() : std::string();
    }
};

TEST_F(PriceDialogsTest, KensetsuConversionRowsFromTheBoxes) {
    masters::TFrLoadKB dialog(*dbm_);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("建設物価ﾃﾞｰﾀ入力"));
    EXPECT_EQ(dialog.LbHik->text(), QStringLiteral("標準"));
    EXPECT_EQ(dialog.LbFile->text(), QStringLiteral("未選択"));
    ASSERT_EQ(dialog.StrGrd1->rowCount(), 1);
    EXPECT_TRUE(dialog.StrGrd1->isColumnHidden(4));

    // Every box takes digits only, the last-class box too.
    QTest::keyClicks(dialog.EdHmeE, QStringLiteral("a7-"));
    // Keys are typed one by one here, because setText would pass by the key filter: of "a7-" only
    // the 7 gets through.
    EXPECT_EQ(dialog.EdHmeE->text(), QStringLiteral("7"));
    QTest::keyClicks(dialog.EdKB1S, QStringLiteral("x1"));
    EXPECT_EQ(dialog.EdKB1S->text(), QStringLiteral("1"));
    // Keys that move the focus or close the dialog are not refused.
    EXPECT_TRUE(dialog.EdKB1SKeyPress(dialog.EdKB1S, QStringLiteral("\t")));
    // The handler is called directly and returns whether the key may pass. Sent to the widget, Tab
    // or Esc would act on the focus or the dialog instead of showing that answer.
    EXPECT_TRUE(dialog.EdKB1SKeyPress(dialog.EdKB1S, QStringLiteral("\x1b")));
    EXPECT_FALSE(dialog.EdKB1SKeyPress(dialog.EdKB1S, QStringLiteral(" ")));

    // A missing box adds nothing; a full set replaces the empty first row, then appends.
    dialog.Button1Click();
    // Only the first start box and the last class box hold a digit at this point, so the click
    // must leave the starting row empty.
    EXPECT_TRUE(masters::IsEmptyPriceRow(dialog.rows()[0]));
    // The order is the three parts of the start key, the three parts of the end key, then the
    // first and last item class.
    setBoxes({dialog.EdKB1S, dialog.EdKB2S, dialog.EdKB3S, dialog.EdKB1E, dialog.EdKB2E, dialog.EdKB3E,
              dialog.EdHmeS, dialog.EdHmeE},
             {"3", "0", "0", "3", "99", "99", "3", "4"});
    dialog.Button1Click();
    // The boxes are emptied after a successful add, so the next row needs all eight filled again.
    EXPECT_TRUE(dialog.EdKB1S->text().isEmpty());
    setBoxes({dialog.EdKB1S, dialog.EdKB2S, dialog.EdKB3S, dialog.EdKB1E, dialog.EdKB2E, dialog.EdKB3E,
              dialog.EdHmeS, dialog.EdHmeE},
             {"5", "0", "0", "5", "99", "99", "7", "7"});
    dialog.Button1Click();
    // Two rows and not three: the first full set took the place of the empty row the dialog starts
    // with.
    ASSERT_EQ(dialog.StrGrd1->rowCount(), 2);
    // Each key part is padded to two digits, so 3, 0, 0 becomes 03-00-00.
    EXPECT_EQ(cell(dialog.StrGrd1, 0, 1), "03-00-00 ～ 03-99-99");
    EXPECT_EQ(cell(dialog.StrGrd1, 1, 0), "2");

    // A click fills the boxes from the hidden cells; 修正 writes them back into that row.
    dialog.StrGrd1->setCurrentCell(0, 1);
    dialog.StrGrd1Click(0);
    // The boxes were cleared by the last add, so 99 and 4 can only have come from the clicked row.
    EXPECT_EQ(dialog.EdKB2E->text(), QStringLiteral("99"));
    EXPECT_EQ(dialog.EdHmeE->text(), QStringLiteral("4"));
    dialog.EdHmeE->setText(QStringLiteral("3"));
    dialog.Button2Click();
    EXPECT_EQ(cell(dialog.StrGrd1, 0, 3), "3 ～ 3");
    EXPECT_EQ(cell(dialog.StrGrd1, 0, 0), "1");

    dialog.StrGrd1->setCurrentCell(0, 1);
    dialog.Button3Click();
    ASSERT_EQ(dialog.StrGrd1->rowCount(), 1);
    // The remaining row was number 2 and is renumbered to 1. Its hidden start key 050000, from 5,
    // 0, 0, shows that the right row was deleted.
    EXPECT_EQ(cell(dialog.StrGrd1, 0, 0), "1");
    EXPECT_EQ(cell(dialog.StrGrd1, 0, 4), "050000");
}

TEST_F(PriceDialogsTest, KensetsuUpdateRunsSavesAndReports) {
    // The first two digits of a key pick the row here: 03 and 05 each have one below, 09 has none
    // and must end up among the unprocessed lines.
    writeBytes(root_ / "prices.CSV", text::toSjis("layout,1,2,3,4,5,6,7,8,9,10\r\n"
                                                  "0301010001,a,b,c,1,e,f,12345\r\n"
                                                  "0501010001,a,b,c,1,e,f,200\r\n"
                                                  "0901010001,a,b,c,1,e,f,300\r\n"));
    std::vector<std::string> opened;
    {
        masters::TFrLoadKB dialog(*dbm_);
        dialog.BtAddClick();
        // With no file chosen the update stops at this message. The ASSERT also makes sure that no
        // other box came up before it.
        ASSERT_EQ(messageTexts(), std::vector<std::string>{"\r\n入力ファイルを選択してください"});

        // The other file kind is set first, so that the check after opening proves the choice was
        // changed by the file's extension.
        dialog.RgKindButtons->button(1)->setChecked(true);
        dialog.ChooseFile = [this] { return std::optional<std::string>(path("prices.CSV")); };
        dialog.BtOpenClick();
        EXPECT_EQ(dialog.RgKindButtons->checkedId(), 0);  // ".CSV" in any case is CSV
        EXPECT_EQ(dialog.LbFile->text().toStdString(), path("prices.CSV"));

        dialog.setRows({masters::KBRowFromBoxes(1, {"3", "0", "0", "3", "99", "99", "3", "3"}),
                        masters::KBRowFromBoxes(2, {"5", "0", "0", "5", "99", "99", "7", "7"})});
        // A quotation mark inside the join text is the hard case for the settings file, which must
        // give it back unchanged to the next dialog.
        dialog.EdSpace->setText(QStringLiteral("a\"b"));
        dialog.RgHinButtons->button(1)->setChecked(true);
        dialog.BtAddClick();
        // The layout line is not counted: three lines read, of which two are added and one is left
        // over.
        EXPECT_EQ(dialog.LbRead->text(), QStringLiteral("読込件数　3"));
        EXPECT_EQ(dialog.LbUpd->text(), QStringLiteral("更新件数　0"));
        EXPECT_EQ(dialog.LbAdd->text(), QStringLiteral("追加件数　2"));
        EXPECT_EQ(dialog.LbErr->text(), QStringLiteral("未処理件数　1"));

        dialog.OpenFile = [&opened](const std::string& p) {
            opened.push_back(p);
            return true;
        };
        dialog.Button4Click();
    }
    // The line with 03 got a code in the 3000s, the one with 05 got 7001 from class 7. The 09 line
    // added nothing.
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 3002, 3003, 3005, 4001, 7001}));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (root_ / "work" / "建設物価未処理データ.txt").string());
    EXPECT_TRUE(fs::exists(opened[0]));

    // The settings came back with the next dialog, the join text whole.
    ASSERT_TRUE(fs::exists(root_ / "items" / "hinload_KB.dat"));
    masters::TFrLoadKB again(*dbm_);
    EXPECT_EQ(again.EdSpace->text(), QStringLiteral("a\"b"));
    EXPECT_TRUE(again.EdSpace->isEnabled());
    EXPECT_EQ(again.StrGrd1->rowCount(), 2);
    // The key lies within 03-00-00 to 03-99-99, so class 3 applies. The answer is the gap between
    // 3003 and 3005, not the number after the highest code.
    EXPECT_EQ(again.NewCodeForKey("0301019999"), 3004);
}

// A long price file: the progress box counts what is read, and 中止 leaves the item master and the
// report files as they were.
TEST_F(PriceDialogsTest, StopOnTheProgressBoxLeavesTheItemMasterAsItWas) {
    std::string lines = "layout,1,2,3,4,5,6,7,8,9,10\r\n";
    for (int n = 0; n < 3000; ++n) {
        // Counting from 10000 keeps every key at ten digits, from 0501010000 to 0501012999, all
        // inside the one conversion row set below.
        lines += "05010" + std::to_string(10000 + n) + ",a,b,c,1,e,f,200\r\n";
    }
    writeBytes(root_ / "prices.CSV", text::toSjis(lines));
    const std::vector<int> before = itemCodes();
    masters::TFrLoadKB dialog(*dbm_);
    dialog.ChooseFile = [this] { return std::optional<std::string>(path("prices.CSV")); };
    dialog.BtOpenClick();
    dialog.setRows({masters::KBRowFromBoxes(1, {"5", "0", "0", "5", "99", "99", "7", "7"})});
    // Stopped as soon as the box shows, before the first part of the file is read.
    const std::vector<QString> seen = testsupport::StopOnProgressBox([&dialog] { dialog.BtAddClick(); }, 0);

    // The single text seen is the count of what has been read, given in KB.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].endsWith(QStringLiteral(" KB"))) << seen[0].toStdString();
    EXPECT_EQ(messageTexts(),
              std::vector<std::string>{"\r\n品名ﾏｽﾀへの取込みを中止しました。品名ﾏｽﾀは変更されていません。"});
    EXPECT_EQ(itemCodes(), before);
    EXPECT_FALSE(fs::exists(root_ / "work" / "建設物価未処理データ.txt"));
}

TEST_F(PriceDialogsTest, ABadRowIsRefusedBeforeAnythingIsRead) {
    writeBytes(root_ / "p.csv", "layout,1,2,3,4,5,6,7,8,9,10\r\n0301010001,a,b,c,1,e,f,100\r\n");
    const std::vector<int> before = itemCodes();
    masters::TFrLoadKB dialog(*dbm_);
    dialog.ChooseFile = [this] { return std::optional<std::string>(path("p.csv")); };
    dialog.BtOpenClick();
    masters::PriceRow bad = masters::KBRowFromBoxes(1, {"3", "0", "0", "3", "99", "99", "3", "3"});
    bad[6] = "";
    // Both rows are built with number 1, yet the message must say 2 行目: the row is named by its
    // place in the list, not by its number cell.
    dialog.setRows({masters::KBRowFromBoxes(1, {"1", "0", "0", "1", "99", "99", "3", "3"}), bad});
    dialog.BtAddClick();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].text.find("2 行目"), std::string::npos) << messages_[0].text;
    // The good first row must not be run on its own: one refused row holds back the whole import.
    EXPECT_EQ(itemCodes(), before);
    EXPECT_FALSE(fs::exists(root_ / "work" / "建設物価未処理データ.txt"));
}

TEST_F(PriceDialogsTest, SekisanBoxesRunAndOverflowFile) {
    masters::TFrLoadSK dialog(*dbm_);
    EXPECT_FALSE(dialog.BtAdd->isEnabled());
    QTest::keyClicks(dialog.EdKB2S, QStringLiteral("a-b1"));
    // Letters are turned to capitals and the hyphen is dropped.
    EXPECT_EQ(dialog.EdKB2S->text(), QStringLiteral("AB1"));
    dialog.EdKB1S->setText(QStringLiteral("12"));
    // Leaving the box pads the number with zeros on the left to four digits. The handler is called
    // directly because no focus moves in this test.
    dialog.EdKB1SExit(dialog.EdKB1S);
    EXPECT_EQ(dialog.EdKB1S->text(), QStringLiteral("0012"));
    setBoxes({dialog.EdKB1E, dialog.EdKB2E, dialog.EdHmeS, dialog.EdHmeE}, {"0012", "ZZ", "4", "4"});
    dialog.Button1Click();
    // The second part is filled with zeros on the right to five characters: AB1 becomes AB100 and
    // ZZ becomes ZZ000.
    EXPECT_EQ(cell(dialog.StrGrd1, 0, 1), "0012-AB100 ～ 0012-ZZ000");
    dialog.Button6Click();
    // A settings file found whatever its name's case.
    fs::rename(root_ / "items" / "hinload_SK.dat", root_ / "items" / "HINLOAD_SK.DAT");

    std::string longName;
    // Each of the 45 characters takes two bytes in Shift-JIS, 90 bytes in all, which is too long
    // for the item name.
    for (int i = 0; i < 45; ++i) {
        longName += "漢";
    }
    // The key stands in the last two fields. 0012 with AC000 lies between AB100 and ZZ000 of the
    // row made above.
    writeBytes(root_ / "sk.csv",
               text::toSjis("x,y,S-1," + longName + ",規格,ｍ,100,h,i,関東,k,l,m,n,o,p,q,0012,AC000\r\n"));
    dialog.ChooseFile = [this] { return std::optional<std::string>(path("sk.csv")); };
    dialog.BtOpenClick();
    EXPECT_TRUE(dialog.BtAdd->isEnabled());
    dialog.BtAddClick();
    EXPECT_EQ(dialog.LbAdd->text(), QStringLiteral("追加件数　1"));
    // The same line counts as added and as over length: a name that is too long is reported but
    // does not keep the item out.
    EXPECT_EQ(dialog.LbOver->text(), QStringLiteral("品名ｵｰﾊﾞｰ件数　1"));
    // Column 8 shows the last code assigned through this row. 4001 was taken, so class 4 goes on
    // with 4002.
    EXPECT_EQ(cell(dialog.StrGrd1, 0, 8), "4002");
    std::vector<std::string> opened;
    dialog.OpenFile = [&opened](const std::string& p) {
        opened.push_back(p);
        return false;
    };
    dialog.Button7Click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (root_ / "work" / "積算資料品名オーバーデータ.txt").string());
    ASSERT_EQ(messages_.size(), 1u);  // the desktop could not show it: where it is, and why not
    EXPECT_EQ(messages_[0].text,
              "\r\n積算資料品名オーバーデータ.txt を表示するﾌﾟﾛｸﾞﾗﾑが設定されていません。\r\n"
              "ﾌｧｲﾙは次のﾌｫﾙﾀﾞにあります。\r\n" +
                  (root_ / "work").string());

    masters::TFrLoadSK again(*dbm_);
    EXPECT_EQ(cell(again.StrGrd1, 0, 4), "0012AB100");
    EXPECT_EQ(cell(again.StrGrd1, 0, 8), "");  // the last assigned code lasts one showing
}

TEST_F(PriceDialogsTest, AFileOfNoReadableLineIsRefusedByName) {
    const std::vector<int> before = itemCodes();
    // Lines of another file, and bytes of no text at all.
    writeBytes(root_ / "memo.csv",
               text::toSjis("日付,件名,金額\r\n2025/01/05,打合せ,1200\r\n2025/01/06,現調,800\r\n"));
    std::string noise = "layout\n";
    for (int i = 0; i < 300; ++i) {
        // As 73 is odd, 256 steps run through every byte value, and 300 cover them all. A line
        // feed would split the line, so it becomes x: at i = 7 the sum is 522, which leaves 10.
        noise += static_cast<char>((i * 73 + 11) % 256 == '\n' ? 'x' : (i * 73 + 11) % 256);
    }
    // The bytes are written as they are, without toSjis, since they must not be valid text.
    writeBytes(root_ / "noise.dat", noise + "\n" + noise);
    struct Case {
        const char* file;
        int kind;
        const char* firstReason;
    };
    for (const Case c : {Case{"memo.csv", 0, "2 行目：項目数が足りません"},
                         Case{"noise.dat", 1, "2 行目：シフトJISでない文字があります"}}) {
        messages_.clear();
        masters::TFrLoadKB dialog(*dbm_);
        dialog.setRows({masters::KBRowFromBoxes(1, {"3", "0", "0", "3", "99", "99", "3", "3"})});
        dialog.ChooseFile = [this, &c] { return std::optional<std::string>(path(c.file)); };
        // Real clicks on the buttons also test that they are connected to their handlers, which a
        // direct call would not.
        QTest::mouseClick(dialog.BtOpen, Qt::LeftButton);
        EXPECT_EQ(dialog.RgKindButtons->checkedId(), c.kind);
        QTest::mouseClick(dialog.BtAdd, Qt::LeftButton);
        ASSERT_EQ(messages_.size(), 1u) << c.file;
        const std::string& text = messages_[0].text;
        EXPECT_EQ(messages_[0].kind, ui::MessageKind::Error);
        EXPECT_NE(text.find(path(c.file) + " は建設物価のﾌｧｲﾙとして読める行がないため"), std::string::npos)
            << text;
        EXPECT_NE(text.find(c.firstReason), std::string::npos) << text;
        EXPECT_EQ(itemCodes(), before);
        // The label keeps its caption without a number, as a refused file must not look like a run
        // that counted zero lines.
        EXPECT_EQ(dialog.LbErr->text(), QStringLiteral("未処理件数　"));
        EXPECT_FALSE(fs::exists(root_ / "work" / "建設物価未処理データ.txt"));
    }
}

TEST_F(PriceDialogsTest, SomeUnreadableLinesAreCountedAndTheirReasonsPlaced) {
    // One good line, one whose price is a word and one with too few fields, so each of the two
    // reasons must appear beside its own line.
    writeBytes(root_ / "p.csv", text::toSjis("layout,1,2,3,4,5,6,7,8,9,10\r\n"
                                             "0301010001,a,b,c,1,e,f,12345\r\n"
                                             "0301010002,a,b,c,1,e,f,高い\r\n"
                                             "メモ\r\n"));
    masters::TFrLoadKB dialog(*dbm_);
    dialog.setRows({masters::KBRowFromBoxes(1, {"3", "0", "0", "3", "99", "99", "3", "3"})});
    dialog.ChooseFile = [this] { return std::optional<std::string>(path("p.csv")); };
    QTest::mouseClick(dialog.BtOpen, Qt::LeftButton);
    QTest::mouseClick(dialog.BtAdd, Qt::LeftButton);
    EXPECT_EQ(dialog.LbAdd->text(), QStringLiteral("追加件数　1"));
    EXPECT_EQ(dialog.LbErr->text(), QStringLiteral("未処理件数　2"));
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 3002, 3003, 3005, 4001}));
    const std::string reject = (root_ / "work" / "建設物価未処理データ.txt").string();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text,
              "\r\n読めない行が 2 件あり、取り込んでいません。\r\n"
              "行とその理由は次のﾌｧｲﾙにあります（「未処理表示」）。\r\n" +
                  reject);
    // The report is in Shift-JIS, so it is converted back before searching. Each refused line is
    // kept whole and followed by a tab and its reason.
    const std::string written = text::fromSjis(readBytes(reject));
    EXPECT_NE(written.find("0301010002,a,b,c,1,e,f,高い\t単価が数値ではありません\r\n"), std::string::npos);
    EXPECT_NE(written.find("メモ\t項目数が足りません\r\n"), std::string::npos);

    // 未処理表示 where the desktop has no program for text files, and where the file went.
    messages_.clear();
    dialog.OpenFile = [](const std::string&) { return false; };
    QTest::mouseClick(dialog.Button4, Qt::LeftButton);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text,
              "\r\n建設物価未処理データ.txt を表示するﾌﾟﾛｸﾞﾗﾑが設定されていません。\r\n"
              "ﾌｧｲﾙは次のﾌｫﾙﾀﾞにあります。\r\n" +
                  (root_ / "work").string());
    // With the report gone, the same button must name the missing file and not blame the desktop,
    // although OpenFile would still return false.
    fs::remove(reject);
    messages_.clear();
    QTest::mouseClick(dialog.Button4, Qt::LeftButton);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "\r\nﾌｧｲﾙがありません。\r\n" + reject);
}

}  // namespace
