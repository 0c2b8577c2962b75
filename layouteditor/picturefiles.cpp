/*
 * Checks that a picture file can be used in a layout and keeps pictures in the layout's folder.
 * CheckPicture goes from cheap to costly: extension, file size, what Qt's reader recognises, and
 * last a look at the file's own structure to find one that was cut off. Failures are thrown as
 * LayoutEditError with a text for the user, while the two questions about the folder answer with a
 * value. Messages show the bare file name, except that a failed copy also names the folder.
 */
#include "layouteditor/picturefiles.h"

#include <QByteArray>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "layoutfile/layoutrules.h"
#include "platform/os/fileops.h"
#include "platform/text/ascii.h"
#include "printables/tzeimageex.h"

namespace layouteditor {

namespace fs = std::filesystem;

namespace {

std::string baseName(const std::string& file) {
    // Both separators count on every platform, so a stored path with backslashes also gives its
    // last part.
    const auto slash = file.find_last_of("/\\");
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace

void CheckPictureKind(const std::string& file) {
    // Lowering the case lets .BMP and .JPG through; .jpeg is refused. The file itself is not
    // opened here.
    const std::string extension = text::lowerAscii(fs::path(file).extension().string());
    if (extension != ".bmp" && extension != ".jpg") {
        throw LayoutEditError(
            "絵 " + baseName(file) +
            " は読み込めません。\r\n絵は BMP ﾌｧｲﾙ (*.bmp) か JPEG ﾌｧｲﾙ (*.jpg) を選んでください。");
    }
}

namespace {

// The caller must make sure that at + n lies within b and that n is at most 4. Going through
// unsigned char keeps bytes from 0x80 up from being sign-extended into the higher bits; the bytes
// 10 01 (hex) give 0x0110.
std::uint32_t littleEndian(const std::string& b, std::size_t at, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    }
    return v;
}

// The JPEG's markers lead to its end-of-image marker without running past the file's end.
bool jpegComplete(const std::string& b) {
    const auto byte = [&b](std::size_t at) { return static_cast<unsigned char>(b[at]); };
    if (b.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) {
        return false;
    }
    std::size_t i = 2;
    while (i + 1 < b.size()) {
        if (byte(i) != 0xFF) {
            return false;
        }
        const unsigned char marker = byte(i + 1);
        if (marker == 0xFF) {  // fill byte
            // Moves on by one byte only, because the second 0xFF may be the one that starts the
            // marker.
            ++i;
            continue;
        }
        i += 2;
        if (marker == 0xD9) {
            return true;
        }
        // These markers stand alone. Reading a length after them would take the next marker's
        // bytes for one.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue;
        }
        if (i + 2 > b.size()) {
            return false;
        }
        // The length is big-endian and counts its own two bytes, so less than 2 is damage. For FF
        // E0 00 10 it is 16, and i moves from the length field straight to the next marker.
        const std::size_t length = (static_cast<std::size_t>(byte(i)) << 8) | byte(i + 1);
        if (length < 2 || i + length > b.size()) {
            return false;
        }
        i += length;
        // Only after 0xDA does data without a length follow; other segments are skipped whole.
        if (marker != 0xDA) {
            continue;
        }
        // Entropy-coded data up to the next marker (a 0xFF followed by neither 0 nor a restart).
        for (;;) {
            // i may equal b.size() here; memchr then searches zero bytes and finds nothing, which
            // counts as cut off.
            const void* found = std::memchr(b.data() + i, 0xFF, b.size() - i);
            if (found == nullptr) {
                return false;
            }
            i = static_cast<std::size_t>(static_cast<const char*>(found) - b.data());
            if (i + 1 >= b.size()) {
                return false;
            }
            const unsigned char next = byte(i + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                i += 2;
                continue;
            }
            if (next == 0xFF) {
                ++i;
                continue;
            }
            // i stays on the marker's 0xFF, so the outer loop reads it as usual. That is how files
            // with several scans are followed to their end.
            break;
        }
    }
    return false;
}

// An uncompressed bitmap holds the rows its header declares (compressed ones are left to the
// reader).
bool bitmapComplete(const std::string& b, std::uintmax_t fileSize) {
    // 26 bytes are the 14 of the file header and the 12 of the shortest bitmap header, enough for
    // every field read in the first branch.
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') {
        return false;
    }
    const std::uint32_t offset = littleEndian(b, 10, 4);
    const std::uint32_t header = littleEndian(b, 14, 4);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    if (header == 12) {
        width = littleEndian(b, 18, 2);
        height = littleEndian(b, 20, 2);
        bits = littleEndian(b, 24, 2);
    } else if (b.size() >= 34) {
        // The sizes are signed in this header: a negative height marks rows stored from the top
        // down. The row count below therefore uses the absolute value.
        width = static_cast<std::int32_t>(littleEndian(b, 18, 4));
        height = static_cast<std::int32_t>(littleEndian(b, 22, 4));
        bits = littleEndian(b, 28, 2);
        compression = littleEndian(b, 30, 4);
    } else {
        return false;
    }
    if (compression != 0 && compression != 3) {
        return true;
    }
    // Rows are padded to multiples of 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32
    // = 8 words, so 32 bytes.
    const auto rowBytes = ((std::abs(width) * static_cast<std::int64_t>(bits) + 31) / 32) * 4;
    return static_cast<std::uintmax_t>(offset) + static_cast<std::uintmax_t>(rowBytes * std::abs(height)) <=
           fileSize;
}

}  // namespace

void CheckPicture(const std::string& file) {
    CheckPictureKind(file);
    const std::string name = baseName(file);
    std::error_code ec;
    // The overload with an error code does not throw, so a missing file ends in the message below
    // instead of a filesystem exception.
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) {
        throw LayoutEditError("絵 " + name + " を開けません。");
    }
    if (size == 0) {
        throw LayoutEditError("絵 " + name + " は読み込めません。\r\nﾌｧｲﾙが空です（0 ﾊﾞｲﾄ）。");
    }
    const std::string damaged =
        "絵 " + name + " は読み込めません。\r\nﾌｧｲﾙが壊れているか、途中で切れています。";
    QImageReader reader(QString::fromStdString(file));
    // The format then comes from the bytes and not the extension, so a JPEG named .bmp gets the
    // JPEG check below.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead() || !reader.size().isValid() || reader.size().isEmpty()) {
        throw LayoutEditError(damaged);
    }
    const QByteArray format = reader.format();
    if (format == "jpeg" || format == "jpg") {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A failed open leaves the stream failed without reaching its end, which is what this
        // catches.
        if (!in.good() && !in.eof()) {
            throw LayoutEditError("絵 " + name + " を開けません。");
        }
        if (!jpegComplete(bytes)) {
            throw LayoutEditError(damaged);
        }
    } else if (format == "bmp") {
        std::ifstream in(file, std::ios::binary);
        // The header fields lie within these 54 bytes; the pixel rows are judged by the file size
        // alone and not read.
        std::string head(54, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // Cut to what was really read, so that a tiny file fails the size tests in bitmapComplete
        // instead of passing with zeros.
        head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        if (!bitmapComplete(head, size)) {
            throw LayoutEditError(damaged);
        }
    }
}

bool PictureBesideLayout(const std::string& file, const std::string& folder) {
    std::error_code ec;
    const fs::path at = fs::path(file).parent_path();
    // A bare file name has no parent path and is taken as lying in the current directory. If
    // either folder cannot be looked up, equivalent reports through ec and the answer is false.
    return !folder.empty() && fs::equivalent(at.empty() ? fs::path(".") : at, fs::path(folder), ec);
}

std::string CopyPictureBesideLayout(const std::string& file, const std::string& folder) {
    // A picture of the same name already in the folder is replaced.
    const os::FileResults results = os::copyFiles({file}, folder, os::Existing::Replace);
    if (!os::allDone(results)) {
        throw LayoutEditError("絵 " + baseName(file) + " を " + folder + " にコピーできません。");
    }
    return results.front().target;
}

std::vector<std::string> PicturesNotBesideLayout(const LayoutDocument& layout, const std::string& folder) {
    std::vector<std::string> missing;
    for (const auto& item : layout.Components()) {
        const auto* picture = dynamic_cast<const printables::TZEImageEx*>(item->Object.get());
        if (picture == nullptr || !item->Name.starts_with("IPrt") || picture->FileName().empty()) {
            continue;
        }
        const std::string stored = baseName(picture->FileName());
        // Only the base name is looked up, so the folder stored with a picture does not matter. A
        // picture used by several objects is listed once.
        if (!picturePath(folder, pictureFileName(stored)) &&
            std::find(missing.begin(), missing.end(), stored) == missing.end()) {
            missing.push_back(stored);
        }
    }
    return missing;
}

}  // namespace layouteditor
