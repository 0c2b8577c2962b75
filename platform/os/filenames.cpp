/*
 * Two ways to get a lower-cased extension: a plain text search, and the rules of std::filesystem.
 */
#include "platform/os/filenames.h"

#include "platform/text/ascii.h"

namespace os {

std::string lowerExtension(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    // Cutting at the slash first keeps a folder's dot out: "a.d/file" gives "".
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : text::lowerAscii(name.substr(dot));
}

std::string lowerPathExtension(const std::filesystem::path& path) {
    return text::lowerAscii(path.extension().string());
}

}  // namespace os
