/*
 * Encodes the lines as one CP932 byte string, picks the first free numbered name in the folder and
 * puts the finished file there. The bytes go to a ".tmp" sibling and are renamed only after a
 * clean flush. Failures end in nullopt, with the partial file removed where one was begun.
 */
#include "shell/mailbody.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/text/cp932.h"

namespace shell {

namespace {
constexpr int kMostMailBodyFiles = 999;  // "ﾒｰﾙ本文.txt", "ﾒｰﾙ本文(2).txt" ... "ﾒｰﾙ本文(999).txt"
}  // namespace

std::optional<std::string> SaveMailBody(const std::string& folder, const std::vector<std::string>& lines) {
    namespace fs = std::filesystem;
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += text::toSjisLossy(line) + "\r\n";
    }
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        return std::nullopt;
    }
    // n = 1 gives the plain name and n = 2 gives "(2)"; if all 999 names are taken, the loop runs
    // out and nothing is written.
    for (int n = 1; n <= kMostMailBodyFiles; ++n) {
        const std::string name = n == 1 ? "ﾒｰﾙ本文.txt" : "ﾒｰﾙ本文(" + std::to_string(n) + ").txt";
        const fs::path path = fs::path(folder) / name;
        if (fs::exists(path, ec)) {
            continue;
        }
        // Written beside the name first, so no half file ever carries it.
        const fs::path partial = fs::path(path.string() + ".tmp");
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // A failed open or write leaves the stream in a failed state too, so this one test
            // covers opening, writing and flushing.
            if (!out.flush()) {
                fs::remove(partial, ec);
                return std::nullopt;
            }
        }
        fs::rename(partial, path, ec);
        if (ec) {
            fs::remove(partial, ec);
            return std::nullopt;
        }
        return path.string();
    }
    return std::nullopt;
}

}  // namespace shell
