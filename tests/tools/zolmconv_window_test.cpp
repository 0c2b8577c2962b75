#include <gtest/gtest.h>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>

#include "core/schema.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"
#include "tests/support/tempdir.h"
#include "tools/masterconvert.h"
#include "tools/zolmconv_tform1.h"

namespace {

namespace fs = std::filesystem;

class Zolmconv : public ::testing::Test {
protected:
    Zolmconv() {
        boxAnswers_.emplace([this](const ui::Message& m) {
            boxes_.push_back(m);
            return m.buttons == ui::Buttons::Yes ? ui::Answer::Yes : ui::Answer::Ok;
        });
        fs::create_directories(dir_ / "src");
        fs::create_directories(dir_ / "dst");
        form_.show();
        QApplication::setActiveWindow(&form_);
    }
    ~Zolmconv() override { boxAnswers_.reset(); }

    // Ticks a kind as a user does: the row made current, then the space bar.
    void tick(int kind) {
        form_.ClFile->setFocus();
        form_.ClFile->setCurrentRow(kind);
        QTest::keyClick(form_.ClFile, Qt::Key_Space);
    }

    void type(QLineEdit* box, const std::string& text) {
        box->setFocus();
        QTest::keyClicks(box, QString::fromStdString(text));
    }

    int rowCount(std::string_view table) {
        db::Session session("check");
        db::Table t(session, (dir_ / "dst").string() + "/", std::string(table));
        t.open();
        return t.recordCount();
    }

    // The application comes before the window.
    struct Application {
        Application() { testsupport::EnsureApplication("zolmconv"); }
    } application_;
    TempDir dir_;
    zolmconv::TForm1 form_;
    std::vector<ui::Message> boxes_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(Zolmconv, TheWindowOpensWithThirteenUntickedKindsAndOkDisabled) {
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("見積ゾルテV6　マスタ変換"));
    ASSERT_EQ(form_.ClFile->count(), 13);
    EXPECT_EQ(form_.ClFile->item(0)->text(), QStringLiteral("品名ファイル"));
    EXPECT_EQ(form_.ClFile->item(12)->text(), QStringLiteral("品種ファイル"));
    for (int k = 0; k < 13; ++k) {
        EXPECT_FALSE(form_.ticked(k));
    }
    EXPECT_FALSE(form_.BtOk->isEnabled());

    tick(3);
    EXPECT_TRUE(form_.ticked(3));
    EXPECT_TRUE(form_.BtOk->isEnabled());
    tick(3);
    EXPECT_FALSE(form_.BtOk->isEnabled());

    QTest::mouseClick(form_.BtAll, Qt::LeftButton);
    EXPECT_TRUE(form_.ticked(0) && form_.ticked(12));
    EXPECT_TRUE(form_.BtOk->isEnabled());
    QTest::mouseClick(form_.BtClear, Qt::LeftButton);
    EXPECT_FALSE(form_.ticked(0) || form_.ticked(12));
    EXPECT_FALSE(form_.BtOk->isEnabled());
}

TEST_F(Zolmconv, AnEmptyFolderBoxMakesOkDoNothing) {
    tick(4);
    type(form_.EdDis, (dir_ / "dst").string());
    QTest::mouseClick(form_.BtOk, Qt::LeftButton);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(form_.isVisible());
}

TEST_F(Zolmconv, TickedKindsConvertAndAMissingOneIsReportedWithItsButton) {
    writeBytes(dir_ / "src" / "M4BCO.DT", std::string(36, 'a') + std::string(36, 'b') + std::string(36, 'c'));
    writeBytes(dir_ / "src" / "\xC0\xDD\xB2.dt", "m   " + std::string(156, '\0'));
    tick(3);  // 担当者: nothing in the folder
    tick(4);  // 備考
    tick(7);  // 単位
    type(form_.EdSrc, (dir_ / "src").string());
    type(form_.EdDis, (dir_ / "dst").string() + "/");
    QTest::mouseClick(form_.BtOk, Qt::LeftButton);

    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, "担当者ファイルが見つかりません");
    EXPECT_EQ(boxes_[0].kind, ui::MessageKind::Warning);
    EXPECT_EQ(boxes_[0].buttons, ui::Buttons::Ok);
    EXPECT_EQ(boxes_[0].caption, "ﾏｽﾀ変換");
    EXPECT_NE(boxes_[1].text.find("備考ファイル"), std::string::npos) << boxes_[1].text;
    EXPECT_EQ(rowCount(core::tablefile::M6BCO), 3);
    EXPECT_EQ(rowCount(core::tablefile::M6TANI), 1);
    EXPECT_FALSE(form_.isVisible());
    EXPECT_EQ(form_.runLog().size(), 3u);
}

TEST_F(Zolmconv, KindsFourToSevenAskWithAYesButton) {
    for (int k = 4; k <= 7; ++k) {
        tick(k);
    }
    type(form_.EdSrc, (dir_ / "src").string());
    type(form_.EdDis, (dir_ / "dst").string());
    QTest::mouseClick(form_.BtOk, Qt::LeftButton);
    ASSERT_EQ(boxes_.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(boxes_[static_cast<std::size_t>(i)].buttons, ui::Buttons::Yes) << i;
    }
    EXPECT_EQ(boxes_[3].text, "単位ファイルが見つかりません");
}

TEST_F(Zolmconv, AnErrorStopsTheRunAndKeepsTheWindowOpen) {
    writeBytes(dir_ / "src" / "M4Tnt.dt", std::string(14 * 2, '\0'));  // code 0 twice
    writeBytes(dir_ / "src" / "M4Bco.dt", std::string(36, 'a'));
    tick(3);
    tick(4);
    type(form_.EdSrc, (dir_ / "src").string());
    type(form_.EdDis, (dir_ / "dst").string());
    QTest::mouseClick(form_.BtOk, Qt::LeftButton);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].kind, ui::MessageKind::Error);
    EXPECT_NE(boxes_[0].text.find("M4Tnt.dt"), std::string::npos) << boxes_[0].text;
    EXPECT_NE(boxes_[0].text.find("レコード 2"), std::string::npos) << boxes_[0].text;
    EXPECT_TRUE(form_.isVisible());
    const auto target = db::Database::open(dir_ / "dst");
    EXPECT_FALSE(target->tableExists(core::tablefile::M6TNT));
    EXPECT_FALSE(target->tableExists(core::tablefile::M6BCO));
}

}  // namespace
