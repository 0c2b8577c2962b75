/*
 * Checks the picture dialog of a table row, from choosing a file to the bytes kept in the row's
 * blob field. The fixture builds a one-row table in a fresh folder and hands it to the dialogs by
 * reference, so a test compares what the dialog shows with what the table returns after a refresh.
 * File choice is replaced by a fixed path and message boxes are answered by a callback, so nothing
 * waits for a user. The window size rule is a plain function and is tested without the fixture.
 */
#include "core/ui/tfrimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QColor>
#include <QFile>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ui/picture.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"

namespace {

namespace fs = std::filesystem;

// One line with a picture field, and files to load pictures from.
class TFrImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_core_ui"); }

    // The order matters: the alias must point at the folder and the table must exist before
    // db::Table opens it. The posted row leaves fImage unset, so a test starts without a picture
    // unless it stores one.
    void SetUp() override {
        folder_ = testsupport::FreshTestFolder("zolt_image-");
        session_ = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session_->addAlias("ZOLTINI6", folder_.string() + "/");
        db::TableDef def;
        def.name = "M8MEISAI.DB";
        def.fields = {{"fGyoNo", db::FieldType::Int16, 0},
                      {"fMei", db::FieldType::Text, 40},
                      {"fImage", db::FieldType::Binary, 1}};
        def.keyFieldCount = 1;
        db::Database::open(db::Location::folderAt(folder_))->createTable(def);
        line_ = std::make_unique<db::Table>(*session_, "ZOLTINI6", "M8MEISAI.DB");
        line_->open();
        line_->append();
        line_->field("fGyoNo").setInteger(1);
        line_->field("fMei").setString("鋼材");
        line_->post();
        // The callback reads answer_ at the time of each question, so a test can change the reply
        // between two clicks.
        boxAnswers_.emplace([this](const ui::Message& m) {
            asked_.push_back(m.text);
            return answer_;
        });
    }
    // Goes backwards through SetUp: the callback uses this fixture, and the table was built on the
    // session, so both go before what they refer to. The error_code form keeps a failed folder
    // removal from throwing.
    void TearDown() override {
        boxAnswers_.reset();
        line_.reset();
        session_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    // The 24 x 16 size is what later tests compare after a round trip; keep them in step.
    static QImage sample(QColor colour) {
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    // The format is passed explicitly, so the extension in the name does not decide the encoding.
    std::string file(const std::string& name, const QImage& image, const char* format) {
        const std::string path = (folder_ / name).string();
        EXPECT_TRUE(image.save(QString::fromStdString(path), format));
        return path;
    }
    // The chooser is replaced before any click can ask for a file. It captures the path by value
    // because it is called after this function has returned.
    std::unique_ptr<TFrImage> dialog(std::string chosen = {}) {
        auto d = std::make_unique<TFrImage>(*line_);
        d->chooseFile = [chosen]() -> std::optional<std::string> { return chosen; };
        d->LoadImage();
        return d;
    }
    static std::string bytesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Refreshes first, so the result reflects the table and not a value the field held earlier.
    std::string stored() {
        line_->refresh();
        return line_->field("fImage").asBlob();
    }

    fs::path folder_;
    std::unique_ptr<db::Session> session_;
    std::unique_ptr<db::Table> line_;
    std::vector<std::string> asked_;
    ui::Answer answer_ = ui::Answer::Yes;
    // Optional, so that the answering can begin in SetUp and end before the other members are
    // released.
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(TFrImageTest, WithoutPictureTheViewingCommandsAreOff) {
    auto d = dialog();
    EXPECT_FALSE(d->BtReal->isEnabled());
    EXPECT_FALSE(d->BtDelete->isEnabled());
    EXPECT_FALSE(d->BtCopy->isEnabled());
    EXPECT_FALSE(d->BtOk->isEnabled());
    EXPECT_FALSE(d->BtCancel->isEnabled());
    EXPECT_TRUE(d->BtSelect->isEnabled());
}

TEST_F(TFrImageTest, ABitmapIsStoredAsJpegAndShownAgain) {
    // The extension is compared without regard to case.
    const std::string path = file("RED.BMP", sample(Qt::red), "BMP");
    auto d = dialog(path);
    d->BtSelectClick();
    EXPECT_EQ(d->SourceKind, core::PictureSource::Bitmap);
    EXPECT_TRUE(d->BtOk->isEnabled());
    EXPECT_TRUE(d->BtReal->isEnabled());
    d->BtOkClick();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    const std::string bytes = stored();
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xff\xd8") << "JPEG data";
    const QImage back = core::DecodeJpeg(bytes).value_or(QImage());
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(24, 16));
    // JPEG loses some colour accuracy, so red is tested as above 200 and not as exactly 255.
    EXPECT_GT(qRed(back.pixel(5, 5)), 200);

    // A second dialog on the same row shows that the picture can be loaded from the table, without
    // a file.
    auto reopened = dialog();
    EXPECT_FALSE(reopened->picture().isNull());
    EXPECT_TRUE(reopened->BtReal->isEnabled());
    EXPECT_TRUE(reopened->BtDelete->isEnabled());
}

TEST_F(TFrImageTest, AJpegFileIsStoredByteForByteEvenWhenRemovedMeanwhile) {
    const std::string path = file("photo.jpg", sample(Qt::blue), "JPEG");
    const std::string original = bytesOf(path);
    auto d = dialog(path);
    d->BtSelectClick();
    EXPECT_EQ(d->SourceKind, core::PictureSource::JpegFile);
    // With the file gone before OK, the bytes can only come from what the dialog took in at
    // selection. Comparing them with the original also rules out decoding and encoding again,
    // which would alter them.
    fs::remove(path);
    d->BtOkClick();
    EXPECT_EQ(stored(), original);
}

TEST_F(TFrImageTest, DeletingIsStoredAtOnceAndCancelKeepsItDeleted) {
    line_->edit();
    line_->field("fImage").setBlob(core::EncodeJpeg(sample(Qt::green)));
    line_->post();
    auto d = dialog();
    // Answering No must leave the blob in place; the second click, answered Yes, removes it.
    answer_ = ui::Answer::No;
    d->BtDeleteClick();
    EXPECT_FALSE(stored().empty());
    answer_ = ui::Answer::Yes;
    d->BtDeleteClick();
    EXPECT_EQ(asked_.back(), "この画像を削除しますか？");
    EXPECT_FALSE(d->BtCopy->isEnabled());
    EXPECT_FALSE(d->BtOk->isEnabled());
    // Cancel comes after the deletion is already stored, so it has nothing to bring back and the
    // field stays null.
    d->BtCancelClick();
    line_->refresh();
    EXPECT_TRUE(line_->field("fImage").isNull());
}

TEST_F(TFrImageTest, LoadingDoesNotWriteUntilStored) {
    const std::string path = file("a.bmp", sample(Qt::red), "BMP");
    auto d = dialog(path);
    d->BtSelectClick();
    d->BtCancelClick();
    line_->refresh();
    EXPECT_TRUE(line_->field("fImage").isNull());
}

TEST_F(TFrImageTest, AFileThatDoesNotDecodeIsNamed) {
    const std::string path = (folder_ / "broken.jpg").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // dialog reads it.
    std::ofstream(path, std::ios::binary) << "not a picture";
    auto d = dialog(path);
    d->BtSelectClick();
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(asked_.empty());
    EXPECT_NE(asked_.back().find("broken.jpg"), std::string::npos) << asked_.back();
    EXPECT_EQ(d->SourceKind, core::PictureSource::None);
    EXPECT_FALSE(d->BtOk->isEnabled());
}

TEST_F(TFrImageTest, PasteTakesOnlyABitmapAndCopyGivesTheShownPicture) {
    auto d = dialog();
    QApplication::clipboard()->setText("text only");
    d->BtPasteClick();
    EXPECT_EQ(d->SourceKind, core::PictureSource::None);
    EXPECT_FALSE(d->BtOk->isEnabled());
    QApplication::clipboard()->setImage(sample(Qt::yellow));
    d->BtPasteClick();
    EXPECT_EQ(d->SourceKind, core::PictureSource::Bitmap);
    EXPECT_TRUE(d->BtOk->isEnabled());
    EXPECT_TRUE(d->BtReal->isEnabled());
    // Emptied so that the image found next can only have come from the copy command.
    QApplication::clipboard()->clear();
    d->BtCopyClick();
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(24, 16));
    d->BtOkClick();
    EXPECT_EQ(core::DecodeJpeg(stored()).value_or(QImage()).size(), QSize(24, 16));
}

TEST(RealSizeClient, FollowsThePictureAndTheToolBar) {
    struct Case {
        QSize picture;
        bool bar;
        QSize client;
    };
    // Client 236 x 204, tool bar 30 high, its last button ends at 200 (+ 8).
    for (const Case& c : {Case{{400, 300}, true, {400, 330}}, Case{{100, 50}, true, {236, 80}},
                          Case{{208, 50}, true, {236, 80}}, Case{{209, 50}, true, {209, 80}},
                          Case{{100, 50}, false, {100, 50}}}) {
        EXPECT_EQ(core::RealSizeClient(c.picture, {236, 204}, c.bar, 30, 208), c.client) << c.picture.width();
    }
}

}  // namespace
