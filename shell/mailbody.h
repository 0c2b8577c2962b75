#pragma once

#include <optional>
#include <string>
#include <vector>

// What is kept of a mail the desktop did not take: its body as a text file the user can paste
// from, so a failed hand-off loses nothing.
namespace shell {

// Writes `lines` (UTF-8) as a CP932 text file with CR LF line ends into `folder`, under
// "ﾒｰﾙ本文.txt" or, when that name is taken, the first free "ﾒｰﾙ本文(n).txt"; an existing file is
// never replaced. The full path, or nullopt when the folder cannot take the file.
std::optional<std::string> SaveMailBody(const std::string& folder, const std::vector<std::string>& lines);

}  // namespace shell
