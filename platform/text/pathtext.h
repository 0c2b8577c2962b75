#pragma once

#include <string>
#include <string_view>

// File paths as text. A path on this system is a string of bytes; most are UTF-8, but a file
// copied from Windows can keep a Shift-JIS name. Inside the program texts are UTF-8, so a path that
// is stored in a text field or shown goes through these functions.
namespace text {

// `path` as valid UTF-8 that pathFromText turns back into the same bytes. A UTF-8 path is kept as
// it is; each byte that is not part of a UTF-8 character becomes the private-use character
// U+F700 + byte. The bytes of a genuine U+F780 to U+F7FF are escaped the same way, so that the
// text is never ambiguous.
std::string pathToText(std::string_view path);

// The bytes of a path stored by pathToText: every U+F780 to U+F7FF becomes the byte it stands for.
// A text without such characters is the path itself.
std::string pathFromText(std::string_view text);

// A readable UTF-8 form of `path` (its bytes, or a text of pathToText), for captions and messages:
// each folder or file name that is not UTF-8 is read as Shift-JIS, a byte that is neither showing
// as U+FFFD. Not a path to open.
std::string displayPath(std::string_view path);

}  // namespace text
