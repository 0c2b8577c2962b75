#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace core {

// The title the desktop's folder browser gets when the caller gives none.
inline constexpr std::string_view kBrowseFolderTitle = "ﾌｫﾙﾀﾞを選択して下さい。";

// Asks for a folder with the desktop's folder browser, owned by `owner`, titled `title` (the
// default title when empty), with `folder` selected when it opens. When the user chooses a folder
// that has a path in the file system, the path (no trailing "/" unless it is the root) replaces
// `folder` and the result is true; cancelling leaves `folder` as it was and gives false.
bool BrowseFolder(QWidget* owner, std::string& folder, std::string_view title);

}  // namespace core
