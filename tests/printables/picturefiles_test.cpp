#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "printables/picturefiles.h"
#include "tests/support/addresslimit.h"

namespace {

using printables::PictureFiles;
using printables::PictureFit;
using printables::ReadPictureFile;

std::string picture(const QTemporaryDir& dir, const std::string& name, QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const std::string path = dir.path().toStdString() + "/" + name;
    EXPECT_TRUE(image.save(QString::fromStdString(path), format));
    return path;
}

// A BMP file header and info header declaring `width` x `height` 24-bit pixels, without pixels.
std::string bmpHeaderOnly(std::int32_t width, std::int32_t height) {
    std::string b(54, '\0');
    auto put = [&b](std::size_t at, std::uint32_t v, std::size_t n) { std::memcpy(&b[at], &v, n); };
    b[0] = 'B';
    b[1] = 'M';
    put(2, 54, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    return b;
}

// An icon file of one picture, `png`, whose directory says what icons say of any picture larger
// than 255 pixels: 256 x 256.
std::string iconOf(const QImage& png) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(png.save(&buffer, "PNG"));
    std::string b(22, '\0');
    auto put = [&b](std::size_t at, std::uint32_t v, std::size_t n) { std::memcpy(&b[at], &v, n); };
    put(2, 1, 2);  // an icon
    put(4, 1, 2);  // of one picture
    put(10, 1, 2);
    put(12, 32, 2);
    put(14, static_cast<std::uint32_t>(data.size()), 4);
    put(18, 22, 4);
    return b + data.toStdString();
}

TEST(PictureFiles, EachFileIsReadOnceAtTheLargestPlaceItsUsesNeed) {
    QTemporaryDir dir;
    const std::string photo = picture(dir, "photo.jpg", {400, 300}, "JPEG");
    const std::string other = picture(dir, "other.bmp", {400, 300}, "BMP");
    const std::string mixed = picture(dir, "mixed.bmp", {400, 300}, "BMP");

    PictureFiles files;
    files.Want(photo, PictureFit::Scaled, {100, 60});
    files.Want(photo, PictureFit::Scaled, {80, 90});
    files.Want(other, PictureFit::Cut, {50, 500});
    files.Want(mixed, PictureFit::Scaled, {10, 10});
    files.Want(mixed, PictureFit::Whole);
    const QImage first = files.Image(photo);
    EXPECT_EQ(first.size(), QSize(100, 90));  // the largest width and height asked, never more
    EXPECT_EQ(files.Image(photo).cacheKey(), first.cacheKey());
    EXPECT_EQ(files.Image(other).size(), QSize(50, 300));  // the top-left corner a cut shows
    EXPECT_EQ(files.Image(mixed).size(), QSize(400, 300));
    EXPECT_EQ(files.Problem(photo), "");
}

TEST(PictureFiles, FilesBeyondTheLimitsAreRefusedNamingThem) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    { std::ofstream(root + "huge.bmp", std::ios::binary) << bmpHeaderOnly(10000, 6000); }
    const std::string big = picture(dir, "big.bmp", {4, 3}, "BMP");
    std::filesystem::resize_file(big, printables::kMaxPictureFileBytes + 1);  // sparse: nothing written
    { std::ofstream(root + "broken.jpg") << "no picture"; }

    struct Case {
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {"huge.bmp", "画像ファイルが大きすぎます（5000 万画素まで）: " + root + "huge.bmp (10000 x 6000)"},
        {"big.bmp", "画像ファイルが大きすぎます（100 MB まで）: " + root + "big.bmp"},
        {"gone.bmp", "画像ファイルが見つかりません: " + root + "gone.bmp"},
    };
    PictureFiles files;
    for (const Case& c : cases) {
        files.Want(root + c.file, PictureFit::Whole);
        EXPECT_TRUE(files.Image(root + c.file).isNull()) << c.file;
        EXPECT_EQ(files.Problem(root + c.file), c.message);
        EXPECT_THROW(ReadPictureFile(root + c.file), std::runtime_error) << c.file;
    }
    EXPECT_TRUE(files.Problem(root + "broken.jpg")
                    .starts_with("画像ファイルを読み込めません（5000 万画素まで）: " + root))
        << files.Problem(root + "broken.jpg");
}

// A photograph of some 35 million pixels, beyond the 128 MB that Qt's readers decode by default
// but within the suite's bound: read whole at its own pixels, and for a small place at no more than
// the place needs, in an address space that a whole decoding would not fit.
TEST(PictureFiles, APhotographWithinTheBoundIsReadWholeOrScaledForItsPlace) {
    QTemporaryDir dir;
    const std::string photo = picture(dir, "photo.jpg", {6400, 5400}, "JPEG");
    {
        testsupport::AddressSpaceLimit limit(250);
        EXPECT_EQ(ReadPictureFile(photo).size(), QSize(6400, 5400));
    }
    // Qt scales on worker threads: they are started before the tighter cap.
    EXPECT_EQ(ReadPictureFile(photo, PictureFit::Scaled, {400, 300}).size(), QSize(400, 300));
    {
        testsupport::AddressSpaceLimit limit(100);
        EXPECT_EQ(ReadPictureFile(photo, PictureFit::Scaled, {400, 300}).size(), QSize(400, 300));
    }
}

// The bound holds whatever a file's header says: an icon saved under a ".bmp" name whose directory
// says 256 x 256 and whose picture is 9000 x 9000 (81 million pixels) is refused naming the file
// and the bound; an icon within the bound is read, and scaled into its place. Qt's own limit is the
// program's again after every read.
TEST(PictureFiles, APictureIsHeldToTheBoundWhateverItsHeaderSays) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    QImage huge(9000, 9000, QImage::Format_Mono);
    huge.fill(1);
    { std::ofstream(root + "logo.bmp", std::ios::binary) << iconOf(huge); }
    huge = QImage();
    QImage small(300, 200, QImage::Format_RGB32);
    small.fill(Qt::blue);
    { std::ofstream(root + "small.bmp", std::ios::binary) << iconOf(small); }
    ASSERT_EQ(QImageReader(QString::fromStdString(root + "logo.bmp")).size(), QSize(256, 256));
    const int qtLimit = QImageReader::allocationLimit();

    PictureFiles files;
    files.Want(root + "logo.bmp", PictureFit::Scaled, {100, 80});
    EXPECT_TRUE(files.Image(root + "logo.bmp").isNull());
    const std::string problem = files.Problem(root + "logo.bmp");
    EXPECT_NE(problem.find(root + "logo.bmp"), std::string::npos) << problem;
    EXPECT_NE(problem.find("5000 万画素まで"), std::string::npos) << problem;
    EXPECT_THROW(ReadPictureFile(root + "logo.bmp"), std::runtime_error);
    EXPECT_EQ(QImageReader::allocationLimit(), qtLimit);
    EXPECT_EQ(ReadPictureFile(root + "small.bmp").size(), QSize(300, 200));
    EXPECT_EQ(ReadPictureFile(root + "small.bmp", PictureFit::Scaled, {150, 100}).size(), QSize(150, 100));
    EXPECT_EQ(QImageReader::allocationLimit(), qtLimit);
}

// Damaged pictures under a JPEG name: an empty file, a PNG so named, a JPEG cut after its first
// bytes. Each is refused naming its file, by every way a picture is read, and the reader's answer
// about a header it could not read goes through no undefined conversion on the way (the sanitizers
// stop the test at one).
TEST(PictureFiles, DamagedPicturesAreRefusedNamingTheirFiles) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    { std::ofstream(root + "empty.jpg", std::ios::binary); }
    const std::string png = picture(dir, "png.png", {40, 30}, "PNG");
    std::filesystem::copy_file(png, root + "mislabelled.jpg");
    const std::string whole = picture(dir, "whole.jpg", {400, 300}, "JPEG");
    std::filesystem::copy_file(whole, root + "cut.jpg");
    std::filesystem::resize_file(root + "cut.jpg", 40);
    const int qtLimit = QImageReader::allocationLimit();

    for (const char* name : {"empty.jpg", "mislabelled.jpg", "cut.jpg"}) {
        const std::string path = root + name;
        PictureFiles files;
        files.Want(path, PictureFit::Scaled, {100, 80});
        EXPECT_TRUE(files.Image(path).isNull()) << name;
        EXPECT_TRUE(
            files.Problem(path).starts_with("画像ファイルを読み込めません（5000 万画素まで）: " + path))
            << files.Problem(path);
        EXPECT_THROW(ReadPictureFile(path), std::runtime_error) << name;
        EXPECT_THROW(ReadPictureFile(path, PictureFit::Cut, {10, 10}), std::runtime_error) << name;
        try {
            const printables::PictureBytes bytes = printables::ReadPictureBytes(path);
            EXPECT_THROW(printables::DecodePictureBytes(bytes, PictureFit::Whole), std::runtime_error)
                << name;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_EQ(QImageReader::allocationLimit(), qtLimit) << name;
    }
}

}  // namespace
