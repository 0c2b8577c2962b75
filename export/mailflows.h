#pragma once

#include <functional>
#include <string>
#include <vector>

namespace exports {
class ExportHost;
}  // namespace exports

// The mail flows that tie the export dialogs to the mail dialogs.
namespace exports {

// Writes the body of a mail: `write` is handed the path of a fresh temporary file ("ZOL..." in the
// system's temporary folder) and replaces it; its CP932 lines come back in order. The file is gone
// afterwards, however `write` ends.
std::vector<std::string> MailBodyLines(const std::function<void(const std::string& path)>& write);

// The estimate window's Send command: the export dialog is made first in mail mode, then the mail
// method is asked (the attachment preselected, its OK going through the save confirmation); an
// answered attachment has been mailed by then, a body is set up in the export dialog in mail mode.
void SendEstimateByMail(ExportHost& window);

}  // namespace exports
