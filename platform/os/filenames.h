#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Extensions of file names, the way the programs tell file kinds apart: with the dot, ASCII letters
// lower-cased ("C.ZLT" gives ".zlt"), every other byte as it is.
namespace os {

// The extension of the last name of `path` (after its last "/"): from its last dot on; "" when the
// name has no dot. A name that is all extension (".rp5") gives ".rp5".
std::string lowerExtension(std::string_view path);

// The extension as std::filesystem::path::extension() reads it: as lowerExtension, except that a
// name whose only dot is its first (".rp5"), and the names "." and "..", have none.
std::string lowerPathExtension(const std::filesystem::path& path);

}  // namespace os
