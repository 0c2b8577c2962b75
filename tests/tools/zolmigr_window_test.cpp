/*
 * Drives the migration tool's main window with simulated mouse and keyboard input and checks
 * focus, aliases, folder browsing and the checks made on OK. Each test gets a new fixture with its
 * own temporary folder tree and a shown form. Message boxes and the folder dialog are replaced by
 * callbacks that answer at once and record what was asked, so the tests read the outcome from
 * boxes_ and browsed_.
 */
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest/QTest>

#include "core/ui/serverwaitsign.h"
#include "platform/db/serverwait.h"
#include "platform/db/session.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"
#include "tests/support/tempdir.h"
#include "tools/zolmigr_tform1.h"

namespace {

namespace fs = std::filesystem;

class Zolmigr : public ::testing::Test {
protected:
    Zolmigr() {
        // The answer is given without user input, so a message raised inside a click handler
        // cannot hold up the test; the copy kept in boxes_ is checked afterwards.
        boxAnswers_.emplace([this](const ui::Message& m) {
            boxes_.push_back(m);
            return ui::Answer::Ok;
        });
        for (const char* d : {"prog", "work", "tbl", "rep", "DATA0", "DATA1", "Reports"}) {
            fs::create_directories(dir_ / d);
        }
        form_.programFolder = (dir_ / "prog").string() + "/";
        // The reply is DATA1 whichever box is being browsed for, so the recorded title is what
        // tells the requests apart.
        form_.BrowseFolder = [this](QWidget*, std::string& folder, std::string_view title) {
            browsed_.emplace_back(title);
            folder = (dir_ / "DATA1").string();
            return true;
        };
        form_.show();
        // QApplication::focusWidget() returns null while no window of the application is active,
        // and the focus checks depend on it.
        QApplication::setActiveWindow(&form_);
    }
    // The callback writes to boxes_, so it must be gone before that vector is destroyed.
    ~Zolmigr() override { boxAnswers_.reset(); }

    // The click moves the focus as a user would. Keys are inserted into the text already there, so
    // a filled box has to be cleared first.
    void type(QLineEdit* box, const std::string& text) {
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(box, QString::fromStdString(text));
    }

    std::string path(const char* relative) const { return (dir_ / relative).string(); }

    // Members are built in declaration order: this one comes before form_ because a QApplication
    // must exist before any widget is constructed.
    struct Application {
        Application() { testsupport::EnsureApplication("zolmigr"); }
    } application_;
    TempDir dir_;
    zolmigr::TForm1 form_;
    std::vector<ui::Message> boxes_;
    std::vector<std::string> browsed_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(Zolmigr, TheWindowOpensOnOkWithEmptyBoxesAndItsAliases) {
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("見積ゾルテV6  ファイル移行ツール Ver 6.0"));
    EXPECT_EQ(form_.size(), QSize(658, 318));
    EXPECT_EQ(QApplication::focusWidget(), form_.BtOk);
    EXPECT_TRUE(form_.EdData0->text().isEmpty());
    EXPECT_EQ(form_.SpeedButton1->focusPolicy(), Qt::NoFocus);
    for (const char* alias : {"zolt30", "zolt40", "zolt31", "zolt41"}) {
        EXPECT_TRUE(form_.Session1.isAlias(alias)) << alias;
    }
    // The tab order runs from OK through Cancel into the boxes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form_.BtCancel);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form_.EdData0);

    // Added through Session3 but looked up through Session1: closing the window has to remove this
    // alias as well as the ones it opened with.
    form_.Session3.addAlias("zolt51", "/x/");
    form_.close();
    for (const char* alias : {"zolt30", "zolt40", "zolt31", "zolt41", "zolt51", "zolt61"}) {
        EXPECT_FALSE(form_.Session1.isAlias(alias)) << alias;
    }
}

// The migration may write into a server master location: while its window lives, the program's
// waits on a server show the wait sign (the converter's window test shows the sign at work).
TEST_F(Zolmigr, ItsWindowShowsTheServerWaitSign) {
    EXPECT_NE(dynamic_cast<core::ServerWaitSign*>(db::serverWaitWatcher()), nullptr);
}

TEST_F(Zolmigr, BrowsingActsOnlyAfterABoxHadTheFocus) {
    QTest::mouseClick(form_.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(browsed_.empty());

    QTest::mouseClick(form_.EdData1, Qt::LeftButton);
    QTest::mouseClick(form_.SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(browsed_.size(), 1u);
    EXPECT_EQ(browsed_[0], "マスタフォルダ(DATA1)を選択してください。");
    EXPECT_EQ(form_.EdData1->text().toStdString(), path("DATA1"));
    // The button takes no focus when clicked, so the box stays the current one.
    EXPECT_EQ(QApplication::focusWidget(), form_.EdData1);

    QTest::mouseClick(form_.EdRep, Qt::LeftButton);
    QTest::mouseClick(form_.SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(browsed_.size(), 2u);
    EXPECT_EQ(browsed_[1], "レポートフォルダを選択してください。");
}

TEST_F(Zolmigr, OkStopsOnAMissingSettingsFileOrFolderAndAFailingRunKeepsTheWindowOpen) {
    type(form_.EdData0, path("DATA0"));
    type(form_.EdData1, path("DATA1"));
    type(form_.EdRep, path("nothing"));
    // The report folder is missing too, yet the one box shown is about the settings file, which
    // shows that it is checked first.
    QTest::mouseClick(form_.BtOk, Qt::LeftButton);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "初期設定ファイルが見つかりません。 ze80.ini");
    EXPECT_TRUE(boxes_[0].beep);

    writeBytes(dir_ / "prog" / "ze80.ini", "[Path]\r\nAliasIni=" + path("work") + "\r\nAliasTbl=" +
                                               path("tbl") + "\r\nRepDir=" + path("rep") + "\r\n");
    QTest::mouseClick(form_.BtOk, Qt::LeftButton);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "バージョン５以前のレポートフォルダが見つかりません。\r\n" + path("nothing"));

    // The old management folder holds no index: the run stops before any change.
    form_.EdRep->clear();
    // Without the clear, the new path would be joined to the one ending in "nothing".
    type(form_.EdRep, path("Reports"));
    QTest::mouseClick(form_.BtOk, Qt::LeftButton);
    // A failing run may show further boxes, so only the third is required; the assertion also
    // guards the index below.
    ASSERT_GE(boxes_.size(), 3u);
    EXPECT_NE(boxes_[2].text.find("M6HINK.DB"), std::string::npos) << boxes_[2].text;
    EXPECT_TRUE(form_.isVisible());
    EXPECT_EQ(form_.StBar1->currentMessage(), QStringLiteral("品名フォルダ変換中"));
    EXPECT_FALSE(form_.runLog().empty());
}

}  // namespace
