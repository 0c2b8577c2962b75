#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// False when the name holds one of \ / : , ; * ? < > | or the double quote. Only whole characters
// count: the second byte of a double-byte CP932 character (ソ is 0x83 0x5C) is not a backslash.
bool isValidFileName(std::string_view utf8Name);

// What the save dialog's file-name box shows after the user picked file type `index` (1-based) of
// `nameFilters` (the dialog's entries as "text (*.a *.b)"): the name without folder and extension,
// plus ".mi5" for type 1, ".mi4" for 2, ".mi3" for 3 and nothing for any other. Only while every
// entry offers older estimate files (or all files): nullopt for a dialog that saves anything else
// (exports, the current format), whose names these extensions would make wrong.
std::optional<std::string> SaveDialogTypeName(std::string_view fileName,
                                              const std::vector<std::string>& nameFilters, int index);

}  // namespace shell
