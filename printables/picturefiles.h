#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <map>
#include <string>

namespace printables {

// A picture file beyond either limit is refused rather than decoded: 50 million pixels take
// 200 MB once decoded (400 MB at 16 bits a channel), and no layout's place needs more. Every picture
// within them is decoded: a 48-megapixel photograph is read.
inline constexpr std::int64_t kMaxPicturePixels = 50'000'000;
inline constexpr std::int64_t kMaxPictureFileBytes = 100LL * 1024 * 1024;

// How an object shows its picture: all of it at its own pixels, scaled into a place of `pixels`,
// or cut from its top-left corner at its own pixels to at most `pixels`.
enum class PictureFit { Whole, Scaled, Cut };

// Reads the picture file at `path` (a name ending ".jpg" as JPEG, any other by its contents), at
// no more pixels than `fit` needs of `pixels`. Throws std::runtime_error with a message for the
// user naming the file when it is missing, too large or no picture.
QImage ReadPictureFile(const std::string& path, PictureFit fit = PictureFit::Whole, QSize pixels = {});

// A picture file's bytes, kept to be decoded at the size it is shown whenever that changes: a
// compressed photograph takes a tenth of what its pixels take.
struct PictureBytes {
    std::string file;  // the file found, as a full path
    QByteArray bytes;
    bool jpeg = false;  // read as JPEG whatever the contents, as ReadPictureFile reads ".jpg"
    QSize size;         // the picture's own pixels, from its header
};

// Reads the file of a picture without decoding it. Throws std::runtime_error as ReadPictureFile
// does for a missing or too large file, and for one whose header no picture reader takes.
PictureBytes ReadPictureBytes(const std::string& path);
// Decodes the picture as ReadPictureFile decodes a file. Throws std::runtime_error likewise.
QImage DecodePictureBytes(const PictureBytes& picture, PictureFit fit, QSize pixels = {});

// The picture files of one layout read. Each object's use is noted first; when the images are
// asked for, every file is decoded once, at no more pixels than the largest of its uses shows, and
// that one image is shared by the objects naming it.
class PictureFiles {
public:
    void Want(const std::string& path, PictureFit fit, QSize pixels = {});
    // The file's image; null when it could not be read (Problem says why).
    QImage Image(const std::string& path);
    // The message for a file that was wanted and could not be read; empty when it was read.
    std::string Problem(const std::string& path);

private:
    struct File {
        bool whole = false;
        bool scaled = false;
        bool cut = false;
        QSize scaledTo;
        QSize cutTo;
        bool read = false;
        QImage image;
        std::string problem;
    };
    File& decoded(const std::string& path);

    std::map<std::string, File> files_;
};

}  // namespace printables
