#pragma once

#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/print/previewstore.h"

namespace bench {

// The run's own folder under the system's temporary folder, made on first use: `name` and the
// process id, so that runs side by side never share one. The benchmark removes it at the end.
inline std::filesystem::path RunFolder(std::string_view name) {
    const std::filesystem::path p = std::filesystem::temp_directory_path() /
                                    ("zolt-bench-" + std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(p);
    return p;
}

// The peak resident memory of the process since the last reset, in megabytes (VmHWM of
// /proc/self/status).
inline long PeakResidentMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6)) / 1024;
        }
    }
    return -1;
}

// The resident memory of the process now, in megabytes (VmRSS of /proc/self/status).
inline long ResidentMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6)) / 1024;
        }
    }
    return -1;
}

// The peak goes back to what the process holds now, so that each case is measured on its own.
inline void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Every page of a preview read back and drawn at 100 % on a screen-sized image, one after the
// other as the preview window shows them.
inline void DrawEveryPreviewPage(const print::PreviewStore& store) {
    QImage screen(794, 1123, QImage::Format_RGB32);
    for (int p = 0; p < store.pageCount(); ++p) {
        const print::RecordedPage page = store.page(p);
        screen.fill(Qt::white);
        QPainter painter(&screen);
        page.play(painter);
    }
}

// A file's bytes, read as the floors read them: one stream, no parsing.
inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace bench
