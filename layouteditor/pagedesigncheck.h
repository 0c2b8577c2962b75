#pragma once

#include <string>
#include <string_view>

// The checks of the page design dialog's texts, without its widgets.
namespace layouteditor {

// Digits with at most one "."; the empty text passes.
bool IsDecimalText(std::string_view text);
// A length the layout files can hold: a decimal text of at most 3276.7 mm (tenths in 16 bits).
bool ValidMillimetres(std::string_view text);
// A row count or page number the layout files can hold: digits of at most 32767.
bool ValidCount(std::string_view text);
// The error of a value that does not fit its edit: the text, " は", the edit's hint and
// "に適した値ではありません。".
std::string InvalidValueMessage(const std::string& text, const std::string& hint);
// The same for a length (`count` false) or a count edit, followed for a number beyond what the
// files hold by the range the edit takes.
std::string InvalidValueMessage(const std::string& text, const std::string& hint, bool count);
// A layout name as stored: its first 24 CP932 bytes, without the lead byte of a character the cut
// would split.
std::string StoredLayoutName(const std::string& typed);

}  // namespace layouteditor
