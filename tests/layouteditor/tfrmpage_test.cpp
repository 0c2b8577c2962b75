#include "layouteditor/tfrmpage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "layouteditor/layoutfiles.h"
#include "layouteditor/objectdialogs.h"
#include "layouteditor/objectnames.h"
#include "layouteditor/objectsize.h"
#include "layouteditor/pagefit.h"
#include "layouteditor/tform1.h"
#include "platform/ui/messagebox.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "tests/layouteditor/tform1_test.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/focuswatch.h"
#include "tests/support/tempdir.h"

namespace le = layouteditor;

namespace {

// Boxes answered and recorded, input boxes answered with a text.
class Boxes {
public:
    Boxes() {
        boxAnswers_.emplace([this](const ui::Message& m) {
            texts.push_back(m.text);
            return ui::Answer::Ok;
        });
        boxAnswers_->answerInputs([this](const ui::InputRequest& r) {
            requests.push_back(r.caption + "|" + r.prompt);
            return input;
        });
    }
    ~Boxes() { boxAnswers_.reset(); }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;

    std::vector<std::string> texts;
    std::vector<std::string> requests;
    std::optional<std::string> input;

private:
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

void retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Runs `inDialog` while the window's page set-up shows the dialog modally.
void pageSetup(le::TForm1& form, const std::function<void(le::TFrmPage&)>& inDialog) {
    QTimer::singleShot(0, &form, [&form, inDialog] {
        ASSERT_TRUE(form.FrmPage->isVisible());
        inDialog(*form.FrmPage);
        // A dialog the steps left open is cancelled, so the test never hangs.
        if (form.FrmPage->isVisible()) {
            form.FrmPage->reject();
        }
    });
    form.PrintSetup1Click();
}

void chooseLayout(le::TFrmPage& dialog, int layoutNo) {
    dialog.CbReport->setFocus();
    while (dialog.CbReport->currentIndex() < layoutNo - 1) {
        QTest::keyClick(dialog.CbReport, Qt::Key_Down);
    }
    while (dialog.CbReport->currentIndex() > layoutNo - 1) {
        QTest::keyClick(dialog.CbReport, Qt::Key_Up);
    }
}

void useLayout3(le::TForm1& form) {
    form.Layout.Page.LayoutTable[2] = form.Layout.Page.LayoutTable[0];
    form.Layout.Page.LayoutTable[2][le::kNameColumn] = "別紙";
    form.Layout.Add<printables::TZELabelEx>("LPrt31", le::kHeaderBand).SetBounds(5, 5, 50, 20);
    form.ShowLayoutObjects();
    form.PageDesignConfirmed();
    le::WriteCompactLayoutFile(form.Layout, form.PageDataPath(), true);
    form.State.LayoutModified = false;
}

TEST(TFrmPage, ShowsThePageValuesWithTheirDefaults) {
    EditorEnvironment env;
    le::TForm1 form;
    le::TFrmPage& dialog = *form.FrmPage;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "ﾍﾟｰｼﾞ設計");
    EXPECT_EQ(dialog.cPgSize->count(), 11);
    EXPECT_EQ(dialog.cPgSize->currentText().toStdString(), "A4 210 x 294 mm");
    EXPECT_FALSE(dialog.ePgWidth->isEnabled());
    EXPECT_EQ(dialog.eYohaku4->text(), QStringLiteral("10"));
    EXPECT_EQ(dialog.eYohaku2->toolTip().toStdString(), "余白（縦）");
    EXPECT_EQ(dialog.Combo2->currentText().toStdString(), "標準");
    EXPECT_EQ(dialog.CbReport->count(), 7);
    EXPECT_EQ(dialog.CbReport->itemText(2).toStdString(), "3. 未使用");
    EXPECT_EQ(dialog.eHeadP1->text(), QStringLiteral("40"));
    EXPECT_TRUE(dialog.CbGHead->isChecked());
    EXPECT_FALSE(dialog.BtUse->isEnabled());
    EXPECT_FALSE(dialog.BtUnUse->isEnabled());
    EXPECT_EQ(dialog.rYMD1->ItemIndex(), 1);
    EXPECT_EQ(dialog.EdKugiri->text(), QStringLiteral("/"));
    EXPECT_EQ(dialog.rSu1->ItemIndex(), 0);
    EXPECT_EQ(dialog.rKin0->ItemIndex(), 1);
    EXPECT_TRUE(dialog.rBtn1->isChecked());
    EXPECT_EQ(dialog.eTitle2->text().toStdString(), "内訳明細書");
    EXPECT_EQ(dialog.SideLabels[0]->text().toStdString(), "見\n積\n文\n字");
    EXPECT_TRUE(dialog.Button3->isEnabled());
    dialog.hide();

    // Layouts 3-7 only for estimates and cost details.
    for (const auto& [kind, count] :
         std::vector<std::pair<int, int>>{{1, 7}, {2, 2}, {3, 7}, {5, 2}, {7, 2}}) {
        form.Layout.ReportKind = static_cast<std::int16_t>(kind);
        dialog.show();
        EXPECT_EQ(dialog.CbReport->count(), count) << kind;
        dialog.hide();
    }
}

TEST(TFrmPage, ThePrinterButtonShowsThePrinterDialogWithTheEditorsPagesAndCopies) {
    EditorEnvironment env;
    le::TForm1 form;
    form.PrtDlg1 = printing::PrintRangeSettings{2, 5, 3};
    for (const bool accept : {false, true}) {
        int from = -1;
        int to = -1;
        int copies = -1;
        pageSetup(form, [&](le::TFrmPage& dialog) {
            QTimer::singleShot(0, &dialog, [&] {
                auto* printer = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(printer, nullptr);
                from = printer->printer()->fromPage();
                to = printer->printer()->toPage();
                copies = printer->printer()->copyCount();
                accept ? printer->accept() : printer->reject();
            });
            QTest::mouseClick(dialog.Button3, Qt::LeftButton);
            // The page design dialog stays open behind the printer dialog.
            EXPECT_TRUE(dialog.isVisible());
        });
        EXPECT_EQ(from, 2) << accept;
        EXPECT_EQ(to, 5) << accept;
        EXPECT_EQ(copies, 3) << accept;
        EXPECT_EQ(form.PrtDlg1.FromPage, 2) << accept;
        EXPECT_EQ(form.PrtDlg1.ToPage, 5) << accept;
        EXPECT_EQ(form.PrtDlg1.Copies, 3) << accept;
    }
}

TEST(TFrmPage, OkRefusesIncompleteOrUnfitValues) {
    EditorEnvironment env;
    Boxes boxes;
    le::TForm1 form;
    le::TFrmPage& dialog = *form.FrmPage;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();

    // Custom paper with only a width: the dialog stays and the height is asked for.
    dialog.cPgSize->setCurrentIndex(10);
    EXPECT_TRUE(dialog.ePgWidth->isEnabled());
    retype(dialog.ePgWidth, QStringLiteral("100"));
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"ｶｽﾀﾑ用紙の場合は用紙の大きさを入力してください。"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dialog.ePgHeigh);
    retype(dialog.ePgHeigh, QStringLiteral("150"));

    struct Case {
        QLineEdit* edit;
        QString typed;
        std::string message;
    };
    const std::vector<Case> cases = {
        {dialog.eYohaku1, QStringLiteral("1.2.3"), "1.2.3 は余白（横）に適した値ではありません。"},
        // Numbers beyond what the files hold: the range is named.
        {dialog.ePgWidth, QStringLiteral("3276.8"),
         "3276.8 はｶｽﾀﾑ用紙（横）に適した値ではありません。\r\n0 から 3276.7 の数値を入力してください。"},
        {dialog.eHeadP1, QStringLiteral("3276.8"),
         "3276.8 はﾍｯﾀﾞｰに適した値ではありません。\r\n0 から 3276.7 の数値を入力してください。"},
        {dialog.eGyoCnt1, QStringLiteral("40000"),
         "40000 は1ﾍﾟｰｼﾞ目の行数に適した値ではありません。\r\n0 から 32767 の数値を入力してください。"},
        {dialog.ePgSta, QStringLiteral("99999"),
         "99999 は開始に適した値ではありません。\r\n0 から 32767 の数値を入力してください。"},
    };
    for (const Case& c : cases) {
        const QString before = c.edit->text();
        retype(c.edit, c.typed);
        boxes.texts.clear();
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
        ASSERT_FALSE(boxes.texts.empty()) << c.message;
        EXPECT_EQ(boxes.texts.back(), c.message);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), c.edit);
        retype(c.edit, before);
    }
    EXPECT_EQ(form.Layout.Page.cPgSize, 1);

    // Keys other than digits (and "." in lengths) are swallowed.
    retype(dialog.eYohaku3, QStringLiteral("1a2.5"));
    EXPECT_EQ(dialog.eYohaku3->text(), QStringLiteral("12.5"));
    retype(dialog.ePgInt, QStringLiteral("3.5"));
    EXPECT_EQ(dialog.ePgInt->text(), QStringLiteral("35"));

    boxes.texts.clear();
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(form.Layout.Page.cPgSize, 10);
    EXPECT_EQ(form.Layout.Page.ePgHeigh, "150");
    EXPECT_EQ(form.Layout.Page.eYohaku3, "12.5");
}

// A page design longer than its paper is named with its excess at OK, and the rows that fit are
// offered (自動); one kept too long is named again when the layout is saved.
TEST(TFrmPage, ADesignLongerThanItsPaperIsNamedAndTheRowsThatFitOffered) {
    EditorEnvironment env;
    std::vector<std::string> texts;
    std::vector<ui::Answer> answers;
    std::optional<testsupport::AnsweredBoxes> answered(std::in_place, [&](const ui::Message& m) {
        texts.push_back(m.text);
        if (answers.empty()) {
            return ui::Answer::Ok;
        }
        const ui::Answer a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    le::TForm1 form;
    // A4 of 294 mm less margins of 10 mm: 274 mm. Layout 2 has no objects and prints with layout
    // 1's bands: 60 + 10 + 30 x 8 + 10 = 320 mm.
    answers = {ui::Answer::Yes};
    pageSetup(form, [](le::TFrmPage& dialog) {
        retype(dialog.eHeadP1, QStringLiteral("60"));
        retype(dialog.eDetailP1, QStringLiteral("8"));
        chooseLayout(dialog, 2);
        retype(dialog.eGyoCnt1, QStringLiteral("30"));
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(
        texts[0],
        "ﾚｲｱｳﾄ「2. 明細（２ページ目）」は用紙に収まりません。\r\nﾍｯﾀﾞｰ、明細ﾀｲﾄﾙ、明細 30 行、ﾌｯﾀｰ で "
        "320.0mm あり、用紙の縦から上下の余白を除いた 274.0mm を 46.0mm 超えています。\r\nﾚｲｱｳﾄ 2 "
        "に部品のない ﾍｯﾀﾞｰ、明細ﾀｲﾄﾙ、明細、ﾌｯﾀｰ はﾚｲｱｳﾄ 1 の部品と高さで印刷されます。\r\n\r\n明細の行数を "
        "24 行（自動）にしますか？（ｷｬﾝｾﾙ: ﾍﾟｰｼﾞ設計に戻ります）");
    EXPECT_EQ(form.Layout.Page.LayoutTable[1][le::kAutoColumn], "1");
    EXPECT_EQ(form.Layout.Page.LayoutTable[1][le::kRowsColumn], "24");
    EXPECT_TRUE(le::PageOverflows(form.Layout).empty());

    // Declined: kept as typed; layout 2 keeps its automatic rows, which still fit.
    texts.clear();
    answers = {ui::Answer::No};
    pageSetup(form, [](le::TFrmPage& dialog) {
        retype(dialog.eGyoCnt1, QStringLiteral("100"));
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("ﾚｲｱｳﾄ「1. かがみ（１ページ目）」は用紙に収まりません。")) << texts[0];
    EXPECT_NE(texts[0].find("で 880.0mm あり、"), std::string::npos) << texts[0];
    EXPECT_TRUE(texts[0].ends_with("明細の行数を 24 行（自動）にしますか？（ｷｬﾝｾﾙ: ﾍﾟｰｼﾞ設計に戻ります）"))
        << texts[0];
    EXPECT_EQ(form.Layout.Page.LayoutTable[0][le::kRowsColumn], "100");
    EXPECT_EQ(form.Layout.Page.LayoutTable[0][le::kAutoColumn], "");

    // ｷｬﾝｾﾙ goes back to the dialog at the layout named, which the layout does not take yet.
    texts.clear();
    answers = {ui::Answer::Cancel};
    bool stayed = false;
    pageSetup(form, [&stayed](le::TFrmPage& dialog) {
        chooseLayout(dialog, 2);
        retype(dialog.eHeadP1, QStringLiteral("250"));
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
        stayed = dialog.isVisible() && dialog.CbReport->currentIndex() == 0 &&
                 QApplication::focusWidget() == dialog.eGyoCnt1;
    });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("ﾚｲｱｳﾄ「1. かがみ（１ページ目）」")) << texts[0];
    EXPECT_TRUE(stayed);
    EXPECT_EQ(form.Layout.Page.LayoutTable[1][le::kHeaderColumn], "20");

    // Bands that leave no room for a row: said, then taken with OK or gone back from.
    for (const ui::Answer answer : {ui::Answer::Cancel, ui::Answer::Ok}) {
        texts.clear();
        answers = {answer, answer};
        pageSetup(form, [](le::TFrmPage& dialog) {
            retype(dialog.eHeadP1, QStringLiteral("280"));
            retype(dialog.eGyoCnt1, QStringLiteral("1"));
            QTest::mouseClick(dialog.Button2, Qt::LeftButton);
            if (dialog.isVisible()) {
                EXPECT_EQ(QApplication::focusWidget(), dialog.eHeadP1);
            }
        });
        ASSERT_EQ(texts.size(), answer == ui::Answer::Ok ? 2u : 1u);
        EXPECT_TRUE(
            texts[0].ends_with("超えています。\r\n\r\nこのまま設定しますか？（ｷｬﾝｾﾙ: ﾍﾟｰｼﾞ設計に戻ります）"))
            << texts[0];
        EXPECT_EQ(form.Layout.Page.LayoutTable[0][le::kHeaderColumn],
                  answer == ui::Answer::Ok ? "280" : "60");
    }

    // Saved as it is, the design is named again.
    texts.clear();
    form.LayoutPath = (env.Home() / "long.rp5").string();
    form.Save1Click();
    EXPECT_TRUE(std::filesystem::exists(form.LayoutPath));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("ﾚｲｱｳﾄ「1. かがみ（１ページ目）」は用紙に収まりません。")) << texts[0];
    EXPECT_NE(texts[0].find("ﾚｲｱｳﾄ「2. 明細（２ページ目）」"), std::string::npos) << texts[0];
    answered.reset();
}

// A paper with nothing left between its margins is refused at OK before any other question; the
// dialog stays with the value to change focused and the layout keeps its page.
TEST(TFrmPage, APaperSmallerThanItsMarginsIsRefused) {
    EditorEnvironment env;
    Boxes boxes;
    le::TForm1 form;
    le::TFrmPage& dialog = *form.FrmPage;
    const le::PageDesign before = form.Layout.Page;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    const std::string room = "\r\n用紙を大きくするか、余白を小さくしてください。";
    struct Case {
        int paper;
        QString width, length, left, right;
        QLineEdit* focused;
        std::string message;
    };
    const std::vector<Case> cases = {
        {10, "10", "297", "15", "10", dialog.ePgWidth,
         "用紙の横 10.0mm から左右の余白 25.0mm を除くと、印刷できる幅が残りません。" + room},
        {10, "0.1", "0.1", "10", "10", dialog.ePgWidth,
         "用紙の横 0.1mm から左右の余白 20.0mm を除くと、印刷できる幅が残りません。" + room},
        {10, "210", "20", "10", "10", dialog.ePgHeigh,
         "用紙の縦 20.0mm から上下の余白 20.0mm を除くと、印刷できる高さが残りません。" + room},
        {1, "", "", "150", "60", dialog.eYohaku1,
         "用紙の横 210.0mm から左右の余白 210.0mm を除くと、印刷できる幅が残りません。" + room},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        dialog.cPgSize->setCurrentIndex(c.paper);
        if (c.paper == 10) {
            retype(dialog.ePgWidth, c.width);
            retype(dialog.ePgHeigh, c.length);
        }
        retype(dialog.eYohaku1, c.left);
        retype(dialog.eYohaku3, c.right);
        boxes.texts.clear();
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{c.message});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), c.focused);
        EXPECT_EQ(form.Layout.Page.cPgSize, before.cPgSize);
        EXPECT_EQ(form.Layout.Page.eYohaku1, before.eYohaku1);
    }
    dialog.reject();
}

// Rows that the grids on a layout's detail band cannot hold are refused in the dialog, naming the
// limits; a layout without such a grid takes them.
TEST(TFrmPage, RowsBeyondWhatADetailGridHoldsAreRefusedWithTheLimit) {
    EditorEnvironment env;
    Boxes boxes;
    le::TForm1 form;
    form.Layout.Page.cPgSize = 10;
    form.Layout.Page.ePgWidth = "210";
    form.Layout.Page.ePgHeigh = "3276.7";
    form.Layout.Page.LayoutTable[0][le::kDetailColumn] = "5";
    form.ShowLayoutObjects();
    const auto setRows = [&form](const QString& detail, const QString& rows, bool automatic) {
        bool stayed = false;
        pageSetup(form, [&](le::TFrmPage& dialog) {
            retype(dialog.eDetailP1, detail);
            dialog.CbAuto1->setChecked(automatic);
            if (!automatic) {
                retype(dialog.eGyoCnt1, rows);
            }
            QTest::mouseClick(dialog.Button2, Qt::LeftButton);
            stayed = dialog.isVisible();
            if (stayed) {
                EXPECT_EQ(QApplication::focusWidget(), automatic ? dialog.eDetailP1 : dialog.eGyoCnt1);
            }
        });
        return !stayed;
    };
    EXPECT_TRUE(setRows("5", "300", false));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(form.Layout.Page.LayoutTable[0][le::kRowsColumn], "300");

    auto& grid = form.Layout.Add<printables::TZELineGridEx>("GPrt11", le::kDetailBand);
    grid.SetBounds(0, 0, 200, 20);
    form.ShowLayoutObjects();
    const std::string limits =
        " 行は、明細のｸﾞﾘｯﾄﾞに入りません。\r\n明細にｸﾞﾘｯﾄﾞのあるﾚｲｱｳﾄは、明細 255 "
        "行まで、明細の高さ × 行数 3276.7mm までです。";
    struct Case {
        QString detail, rows;
        bool automatic;
        std::string message;  // empty: taken
    };
    const std::vector<Case> cases = {
        {"5", "256", false, "ﾚｲｱｳﾄ「1. かがみ（１ページ目）」の明細 256" + limits},
        // 自動 on a long page: (3276.7 - 20 - 40 - 10 - 10) / 1.
        {"1", "", true, "ﾚｲｱｳﾄ「1. かがみ（１ページ目）」の明細 3196" + limits},
        {"5", "255", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail.toStdString());
        boxes.texts.clear();
        EXPECT_EQ(setRows(c.detail, c.rows, c.automatic), c.message.empty());
        EXPECT_EQ(boxes.texts,
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
    EXPECT_EQ(form.Layout.Page.LayoutTable[0][le::kRowsColumn], "255");
    // The grid's height, rows × detail height, is held to 3276.7 mm as well.
    EXPECT_TRUE(le::GridHoldsRows(255, 128));
    EXPECT_FALSE(le::GridHoldsRows(255, 129));
    EXPECT_FALSE(le::GridHoldsRows(256, 1));
    EXPECT_FALSE(le::GridHoldsRows(-1, 10));
}

// Page 1's detail band 0 mm high keeps no rows in the file: typed rows are refused with the reason
// until they are 0, and the saved file's header and its detail grid then both say 0 rows, so that
// opening and saving it again changes nothing.
TEST(TFrmPage, RowsOnAPageOneDetailBandOfNoHeightAreRefusedAndTheFileAgrees) {
    EditorEnvironment env;
    Boxes boxes;
    le::TForm1 form;
    form.Layout.Add<printables::TZELineGridEx>("GPrt11", le::kDetailBand).SetBounds(0, 0, 200, 20);
    form.ShowLayoutObjects();
    bool refused = false;
    bool taken = false;
    pageSetup(form, [&](le::TFrmPage& dialog) {
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        retype(dialog.eDetailP1, "0");
        retype(dialog.eGyoCnt1, "255");
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
        refused = dialog.isVisible();
        EXPECT_EQ(QApplication::focusWidget(), dialog.eGyoCnt1);
        retype(dialog.eGyoCnt1, "0");
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
        taken = !dialog.isVisible();
    });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(taken);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{
                               "ﾚｲｱｳﾄ「1. かがみ（１ページ目）」は明細の高さが 0 mm のため、明細 255 "
                               "行を置けません（ﾌｧｲﾙには 0 行として保存されます）。\r\n明細の行数を 0 "
                               "にするか、明細の高さを入力してください。"});
    EXPECT_EQ(form.Layout.Page.LayoutTable[0][le::kRowsColumn], "0");

    form.LayoutPath = (env.Home() / "zero.rp5").string();
    form.Save1Click();
    const std::string saved = readBytes(env.Home() / "zero.rp5");
    ASSERT_EQ(saved.size() % 225, 0U);
    const auto i16At = [&saved](std::size_t at) {
        return static_cast<std::int16_t>(static_cast<unsigned char>(saved[at]) |
                                         static_cast<unsigned char>(saved[at + 1]) << 8);
    };
    EXPECT_EQ(saved[0], 0);
    EXPECT_EQ(i16At(26), 0);  // layout 1's detail height
    EXPECT_EQ(i16At(35), 0);  // layout 1's rows
    std::size_t grids = 0;
    for (std::size_t at = 0; at < saved.size(); at += 225) {
        // A rule grid's record: slot 0 on the detail band (2) of layout 1, its row count at 65.
        if (saved[at] == 8 && saved[at + 1] == 2 && saved[at + 3] == 1) {
            ++grids;
            EXPECT_EQ(saved[at + 65], 0);
        }
    }
    EXPECT_EQ(grids, 1U);

    le::TForm1 again;
    again.ChooseOpenFile = [&form] { return std::optional<std::string>(form.LayoutPath); };
    again.Open1Click();
    ASSERT_EQ(again.LayoutPath, form.LayoutPath);
    again.State.LayoutModified = true;
    again.Save1Click();
    EXPECT_EQ(readBytes(env.Home() / "zero.rp5"), saved);
}

TEST(TFrmPage, NewLayoutNamesAreCutTo24Bytes) {
    EditorEnvironment env;
    Boxes boxes;
    le::TForm1 form;
    le::TFrmPage& dialog = *form.FrmPage;
    form.Layout.Page.LayoutTable[0][le::kRowsColumn] = "7";
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();

    struct Case {
        int layoutNo;
        std::string typed;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {3, "abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnopqrstuvwx"},
        // Byte 24 would be the first of 「明」: 23 bytes stay.
        {4, "abcdefghijklmnopqrstuvw明細", "abcdefghijklmnopqrstuvw"},
        {5, "見積別紙", "見積別紙"},
    };
    for (const Case& c : cases) {
        chooseLayout(dialog, c.layoutNo);
        EXPECT_TRUE(dialog.BtUse->isEnabled());
        EXPECT_FALSE(dialog.BandGroup->isEnabled());
        boxes.input = c.typed;
        QTest::mouseClick(dialog.BtUse, Qt::LeftButton);
        EXPECT_EQ(boxes.requests.back(), "レイアウト名称入力|レイアウト名称を入力して下さい");
        const le::LayoutRow& row = dialog.Page.LayoutTable[static_cast<std::size_t>(c.layoutNo - 1)];
        EXPECT_EQ(row[le::kNameColumn], c.stored);
        EXPECT_EQ(dialog.CbReport->currentText().toStdString(), std::to_string(c.layoutNo) + ". " + c.stored);
        // A new layout starts with layout 1's heights and rows.
        EXPECT_EQ(row[le::kHeaderColumn], "40");
        EXPECT_EQ(row[le::kRowsColumn], "7");
        EXPECT_EQ(dialog.eGyoCnt1->text(), QStringLiteral("7"));
        EXPECT_TRUE(dialog.BandGroup->isEnabled());
        EXPECT_TRUE(dialog.BtUnUse->isEnabled());
    }
    // A cancelled name changes nothing.
    chooseLayout(dialog, 6);
    boxes.input.reset();
    QTest::mouseClick(dialog.BtUse, Qt::LeftButton);
    EXPECT_EQ(dialog.Page.LayoutTable[5], le::LayoutRow{});
}

TEST(TFrmPage, GivingUpALayoutDeletesItsObjectsOnlyAtOk) {
    EditorEnvironment env;
    Boxes boxes;
    le::TForm1 form;
    useLayout3(form);
    ASSERT_TRUE(form.MnPg[2]->isEnabled());

    const auto giveUp3 = [](le::TFrmPage& dialog, QPushButton* end) {
        chooseLayout(dialog, 3);
        QTest::mouseClick(dialog.BtUnUse, Qt::LeftButton);
        EXPECT_EQ(dialog.CbReport->itemText(2).toStdString(), "3. 未使用");
        EXPECT_EQ(dialog.CbReport->currentIndex(), 0);
        QTest::mouseClick(end, Qt::LeftButton);
    };
    pageSetup(form, [&](le::TFrmPage& dialog) { giveUp3(dialog, dialog.Button1); });
    EXPECT_TRUE(form.Layout.Exists("LPrt31"));
    EXPECT_EQ(form.Layout.Page.LayoutTable[2][le::kNameColumn], "別紙");
    EXPECT_TRUE(form.MnPg[2]->isEnabled());
    EXPECT_FALSE(form.State.LayoutModified);

    pageSetup(form, [&](le::TFrmPage& dialog) {
        EXPECT_EQ(dialog.CbReport->itemText(2).toStdString(), "3. 別紙");
        giveUp3(dialog, dialog.Button2);
    });
    EXPECT_FALSE(form.Layout.Exists("LPrt31"));
    EXPECT_EQ(form.HostOf("LPrt31"), nullptr);
    EXPECT_FALSE(form.MnPg[2]->isEnabled());
    EXPECT_TRUE(form.State.LayoutModified);
    le::LayoutDocument back;
    le::EditorState backState;
    le::ReadCompactLayoutFile({back, backState}, form.PageDataPath(), true);
    EXPECT_EQ(back.Page.LayoutTable[2][le::kNameColumn], "");
}

TEST(TFrmPage, CancelRestoresThePageDataAndOkAppliesIt) {
    EditorEnvironment env;
    Boxes boxes;
    le::TForm1 form;
    auto& date = form.Layout.Add<printables::TZELabelEx>("KPrt1299", le::kDetailBand);
    date.SetCaption("old");
    form.ShowLayoutObjects();
    const le::PageDesign before = form.Layout.Page;

    pageSetup(form, [](le::TFrmPage& dialog) {
        retype(dialog.eYohaku1, QStringLiteral("25"));
        retype(dialog.eHeadP1, QStringLiteral("55"));
        dialog.CbGHead->setChecked(false);
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    // Everything as before, layout 2's own header height too.
    EXPECT_EQ(form.Layout.Page.eYohaku1, before.eYohaku1);
    EXPECT_EQ(form.Layout.Page.LayoutTable, before.LayoutTable);
    EXPECT_EQ(form.Layout.Page.LayoutTable[1][le::kHeaderColumn], "20");
    EXPECT_EQ(form.Layout.Page.CbGHead, before.CbGHead);
    EXPECT_EQ(form.QRBand1->x(), 38);

    // Style 1 to 2 leaves the date samples; 2 to 0 and a new separator write them again.
    pageSetup(form, [](le::TFrmPage& dialog) {
        dialog.rYMD1->Button(2)->click();
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    });
    EXPECT_EQ(date.Caption(), "old");
    pageSetup(form, [](le::TFrmPage& dialog) {
        retype(dialog.eYohaku1, QStringLiteral("20"));
        retype(dialog.eHeadP1, QStringLiteral(""));
        dialog.rYMD1->Button(0)->click();
        retype(dialog.EdKugiri, QStringLiteral("."));
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    });
    EXPECT_EQ(date.Caption(), "9999.99.99");
    EXPECT_EQ(form.QRBand1->x(), 76);
    // An emptied band height is stored as 0.
    EXPECT_EQ(form.Layout.Page.LayoutTable[0][le::kHeaderColumn], "0");
    EXPECT_EQ(form.QRBand1->height(), 0);
    le::LayoutDocument back;
    le::EditorState backState;
    le::ReadCompactLayoutFile({back, backState}, form.PageDataPath(), true);
    EXPECT_EQ(back.Page.eYohaku1, "20");
    EXPECT_EQ(back.Page.EdKugiri, ".");
}

// A left margin of 30 mm in place of 10 leaves a label at the band's right edge outside the paper:
// OK names it and asks; 「はい」 brings it inside the new margin, 「いいえ」 keeps it where it was, and
// 「ｷｬﾝｾﾙ」 goes back to the dialog, which then cancelled leaves the page as it was.
TEST(TFrmPage, AMarginThatLeavesObjectsOutsideOffersToBringThemIn) {
    struct Case {
        ui::Answer answer;
        const char* margin;
        le::Box place;
        bool stayedInDialog;
    };
    // 190 mm of band: the label 45 mm wide ends at 185 mm; within 170 mm it starts at 125 mm.
    for (const Case& c : {Case{ui::Answer::Yes, "30", {1250, 80, 450, 100}, false},
                          Case{ui::Answer::No, "30", {1400, 80, 450, 100}, false},
                          Case{ui::Answer::Cancel, "10", {1400, 80, 450, 100}, true}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        EditorEnvironment env;
        std::vector<std::string> texts;
        testsupport::AnsweredBoxes answered([&](const ui::Message& m) {
            texts.push_back(m.text);
            return c.answer;
        });
        le::TForm1 form;
        auto& label = form.Layout.Add<printables::TZELabelEx>("LPrt11", le::kHeaderBand);
        label.SetCaption("会社名");
        le::SetObjectSize(label, 1400, 80, 450, 100);
        le::BoundsFromSize(label, le::SizeFlags::All());
        form.ShowLayoutObjects();
        bool stayed = false;
        pageSetup(form, [&stayed](le::TFrmPage& dialog) {
            retype(dialog.eYohaku1, QStringLiteral("30"));
            QTest::mouseClick(dialog.Button2, Qt::LeftButton);
            stayed = dialog.isVisible();
        });
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(
            texts[0],
            "次のオブジェクトが用紙の余白の内側またはバンドの高さからはみ出します。\r\n"
            "  1. かがみ（１ページ目） ﾍｯﾀﾞｰ: 「会社名」\r\n\r\n"
            "はい で並びを保ったまま次のとおり移します:\r\n  1. かがみ（１ページ目）: "
            "全オブジェクトをまとめて左へ 15 mm"
            "\r\n\r\n用紙の内側に移しますか？（いいえ: このまま設定します、ｷｬﾝｾﾙ: ﾍﾟｰｼﾞ設計に戻ります）");
        EXPECT_EQ(stayed, c.stayedInDialog);
        EXPECT_EQ(form.Layout.Page.eYohaku1, c.margin);
        EXPECT_EQ(le::GetObjectSize(label), c.place);
    }
}

// The pairs of objects of one page layout and band whose boxes overlap (edges that touch do not).
std::set<std::string> overlappingPairs(const le::LayoutDocument& layout) {
    std::set<std::string> pairs;
    const auto& items = layout.Components();
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const auto& a = *items[i];
            const auto& b = *items[j];
            if (a.Band != b.Band || le::LayoutDigitOf(a.Name) != le::LayoutDigitOf(b.Name)) {
                continue;
            }
            const le::Box p = le::GetObjectSize(*a.Object);
            const le::Box q = le::GetObjectSize(*b.Object);
            if (p.left < q.left + q.width && q.left < p.left + p.width && p.top < q.top + q.height &&
                q.top < p.top + p.height) {
                pairs.insert(a.Name + "/" + b.Name);
            }
        }
    }
    return pairs;
}

std::map<std::string, le::Box> placesOf(const le::LayoutDocument& layout) {
    std::map<std::string, le::Box> places;
    for (const auto& item : layout.Components()) {
        places[item->Name] = le::GetObjectSize(*item->Object);
    }
    return places;
}

// The shipped estimate layout after a page change that leaves objects outside, every question
// answered with its first answer: the question names the objects by what they print and says how
// they move; はい brings them inside with no object over another that was not before; or it names
// what cannot fit (the header's texts would be lower than their fonts), which stays; the whole
// change is one step of undo, and a second undo does it again.
TEST(TFrmPage, BringingTheEstimateLayoutInsideKeepsItsObjectsApart) {
    struct Case {
        const char* what;
        std::function<void(le::TFrmPage&)> change;
        const char* plan;   // part of the question
        const char* named;  // an object named in it
        bool allInside;
    };
    const std::vector<Case> cases = {
        {"left margin 15 -> 25", [](le::TFrmPage& d) { retype(d.eYohaku1, QStringLiteral("25")); },
         "1. かがみ（１ページ目）: 全オブジェクトの位置と幅を 94.6% に縮めて余白の内側へ", "見積Ｎｏ．",
         true},
        {"A4 -> B5",
         [](le::TFrmPage& d) {
             d.cPgSize->setFocus();
             QTest::keyClick(d.cPgSize, Qt::Key_Up);
         },
         "2. 明細（２ページ目）: 全オブジェクトの位置と幅を 84.9% に縮めて余白の内側へ", "「備　考」", true},
        {"header 128 -> 60", [](le::TFrmPage& d) { retype(d.eHeadP1, QStringLiteral("60")); }, "移せません。",
         "「御見積金額」", false},
        // Across the width all moves; down the header nothing can.
        {"left margin 25, header 60",
         [](le::TFrmPage& d) {
             retype(d.eYohaku1, QStringLiteral("25"));
             retype(d.eHeadP1, QStringLiteral("60"));
         },
         "余白の内側へ\r\n\r\n収まらないためそのまま残るもの:\r\n  「下記の通り御見積申し上げます。…」",
         "見積Ｎｏ．", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorEnvironment env;
        std::vector<std::string> texts;
        testsupport::AnsweredBoxes answered([&](const ui::Message& m) {
            texts.push_back(m.text);
            return m.buttons == ui::Buttons::YesNoCancel || m.buttons == ui::Buttons::YesNo ? ui::Answer::Yes
                                                                                            : ui::Answer::Ok;
        });
        le::TForm1 form;
        ASSERT_TRUE(
            form.OpenLayoutFile((std::filesystem::path(ZOLT_DEFAULT_LAYOUTS) / "見積書A4.rp5").string()));
        ASSERT_TRUE(le::ObjectsOffThePage(form.Layout).empty());
        const std::set<std::string> overlapsBefore = overlappingPairs(form.Layout);
        const std::map<std::string, le::Box> before = placesOf(form.Layout);
        std::map<std::string, std::vector<double>> bordersBefore;
        for (const auto& [name, box] : before) {
            if (const auto* rules = form.Layout.Find<printables::TZELineGridEx>(name)) {
                for (int k = 0; k + 1 < rules->ColCount(); ++k) {
                    bordersBefore[name].push_back(box.left + rules->GetColPos(k) * 254.0 / 96);
                }
            }
        }
        const le::PageDesign pageBefore = form.Layout.Page;
        texts.clear();
        pageSetup(form, [&c](le::TFrmPage& dialog) {
            c.change(dialog);
            QTest::mouseClick(dialog.Button2, Qt::LeftButton);
        });
        const auto question = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
            return t.find("はみ出します。") != std::string::npos;
        });
        ASSERT_NE(question, texts.end());
        EXPECT_NE(question->find(c.plan), std::string::npos) << *question;
        EXPECT_EQ(question->find("Prt"), std::string::npos) << *question;
        EXPECT_NE(question->find(c.named), std::string::npos) << *question;
        EXPECT_NE(form.Layout.Page, pageBefore);

        const std::set<std::string> overlapsAfter = overlappingPairs(form.Layout);
        for (const std::string& pair : overlapsAfter) {
            EXPECT_TRUE(overlapsBefore.contains(pair)) << pair << " overlap after the change";
        }
        const std::vector<std::string> off = le::ObjectsOffThePage(form.Layout);
        if (c.allInside) {
            EXPECT_TRUE(off.empty());
            // The columns of the rule grids keep their places over the values: each border where
            // the common factor takes it (a pixel either way).
            for (const auto& [name, box] : before) {
                const auto* rules = form.Layout.Find<printables::TZELineGridEx>(name);
                if (rules == nullptr) {
                    continue;
                }
                const double factor = le::PageChangeLimitsOf(form.Layout, name)->Width * 10 / 1850;
                const le::Box now = le::GetObjectSize(*rules);
                for (int k = 0; k + 1 < rules->ColCount(); ++k) {
                    const double border = now.left + rules->GetColPos(k) * 254.0 / 96;
                    EXPECT_NEAR(border, bordersBefore.at(name)[static_cast<std::size_t>(k)] * factor, 3.0)
                        << name << " border " << k;
                }
            }
        } else {
            // With nothing to move the question only asks whether to keep the page; what cannot fit
            // stays where it was.
            const bool moves = question->find("はい で") != std::string::npos;
            EXPECT_EQ(question->find("このまま設定しますか？") == std::string::npos, moves) << *question;
            ASSERT_FALSE(off.empty());
            for (const std::string& name : off) {
                EXPECT_EQ(le::GetObjectSize(*form.Layout.Find(name)).top, before.at(name).top) << name;
            }
        }
        const std::map<std::string, le::Box> after = placesOf(form.Layout);
        const le::PageDesign pageAfter = form.Layout.Page;
        ASSERT_TRUE(form.Undo1->isEnabled());
        form.Undo1->trigger();
        EXPECT_EQ(form.Layout.Page, pageBefore);
        EXPECT_EQ(placesOf(form.Layout), before);
        form.Undo1->trigger();
        EXPECT_EQ(form.Layout.Page, pageAfter);
        EXPECT_EQ(placesOf(form.Layout), after);
    }
}

// Rows computed from the page (自動) show the count they will have as soon as the page changes:
// A4 gives 21 rows of 10 mm under 60 mm of bands and 20 mm of margins, B4 landscape 17.
TEST(TFrmPage, AutoRowsFollowThePageAsTheUserChangesIt) {
    EditorEnvironment env;
    Boxes boxes;
    le::TForm1 form;
    form.Layout.Page.LayoutTable[0][le::kRowsColumn] = "5";
    form.PageDesignConfirmed();
    std::vector<std::string> shown;
    pageSetup(form, [&shown](le::TFrmPage& dialog) {
        const auto rows = [&] { shown.push_back(dialog.eGyoCnt1->text().toStdString()); };
        rows();
        dialog.CbAuto1->setFocus();
        QTest::keyClick(dialog.CbAuto1, Qt::Key_Space);
        rows();
        dialog.cPgSize->setFocus();
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(dialog.cPgSize, Qt::Key_Down);
        }
        EXPECT_EQ(dialog.cPgSize->currentIndex(), 6);
        rows();
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(dialog.cPgSize, Qt::Key_Up);
        }
        rows();
        retype(dialog.eFootP1, QStringLiteral("20"));
        rows();
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "21", "17", "21", "20"}));
    EXPECT_EQ(form.Layout.Page.LayoutTable[0][le::kRowsColumn], "20");
    EXPECT_EQ(form.Layout.Page.LayoutTable[0][le::kAutoColumn], "1");
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(TFrmPage, GivingUpTheLayoutShownGoesToLayoutOne) {
    EditorEnvironment env;
    Boxes boxes;
    le::TForm1 form;
    useLayout3(form);
    form.MnPg1Click(form.MnPg[2]);
    ASSERT_EQ(form.State.CurrentLayout, 3);
    EXPECT_EQ(form.StatusText(1).toStdString(), "見積書 設計 ： 別紙");
    pageSetup(form, [](le::TFrmPage& dialog) {
        EXPECT_EQ(dialog.CbReport->currentIndex(), 2);
        QTest::mouseClick(dialog.BtUnUse, Qt::LeftButton);
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    });
    EXPECT_EQ(form.State.CurrentLayout, 1);
    EXPECT_TRUE(form.MnPg[0]->isChecked());
    EXPECT_EQ(form.StatusText(1).toStdString(), "見積書 設計 ： 1. かがみ（１ページ目）");
}

}  // namespace

namespace {

TEST(TFrmPage, LeavingAMarginWithAWrongValueKeepsTheFocus) {
    EditorEnvironment env;
    Boxes boxes;
    le::TForm1 form;
    le::TFrmPage& dialog = *form.FrmPage;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    retype(dialog.eYohaku2, QStringLiteral("1..5"));
    QTest::keyClick(dialog.eYohaku2, Qt::Key_Tab);
    QTRY_COMPARE(boxes.texts.size(), std::size_t{1});
    EXPECT_EQ(boxes.texts[0], "1..5 は余白（縦）に適した値ではありません。");
    EXPECT_EQ(QApplication::focusWidget(), dialog.eYohaku2);
    // OK clicked from the wrong margin: said once, and OK does not act on it.
    boxes.texts.clear();
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"1..5 は余白（縦）に適した値ではありません。"});
    EXPECT_EQ(QApplication::focusWidget(), dialog.eYohaku2);
    EXPECT_TRUE(dialog.isVisible());
    dialog.eYohaku2->setText(QStringLiteral("10"));
    // A band height left empty becomes 0.
    retype(dialog.eFootP1, QString());
    QTest::keyClick(dialog.eFootP1, Qt::Key_Tab);
    EXPECT_EQ(dialog.eFootP1->text(), QStringLiteral("0"));

    // Cancel from a wrong margin closes the dialog without a word.
    boxes.texts.clear();
    retype(dialog.eYohaku1, QStringLiteral("2..0"));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(boxes.texts.empty());
}

}  // namespace
