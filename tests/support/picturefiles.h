#pragma once

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstring>
#include <string>

namespace testsupport {

// A photograph-like JPEG of `size` pixels (gradients, so that it does not compress to nothing);
// false when it could not be written.
inline bool WriteJpeg(const std::string& path, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    return image.save(QString::fromStdString(path), "JPEG", 80);
}

// A BMP file header and info header declaring `width` x `height` 24-bit pixels, without pixels: a
// picture file that claims to be huge and costs nothing to write.
inline std::string BmpHeaderOnly(std::int32_t width, std::int32_t height) {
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

}  // namespace testsupport
