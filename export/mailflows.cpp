/*
 * Connects mail sending with the export dialogs. MailBodyLines lets a writer produce a temporary
 * file and returns its decoded lines, while SendEstimateByMail links the two dialogs to each other
 * before either is run.
 */
#include "export/mailflows.h"

#include <QDir>
#include <QTemporaryFile>
#include <optional>
#include <string_view>

#include "estimate/misdocument.h"
#include "export/estimateexport.h"
#include "export/exporthost.h"
#include "export/tfrmexp.h"
#include "export/tfrselmail.h"
#include "platform/settings/safefile.h"
#include "platform/text/cp932.h"
#include "platform/ui/qtconvert.h"

namespace exports {

std::vector<std::string> MailBodyLines(const std::function<void(const std::string& path)>& write) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/ZOLXXXXXX.tmp"));
    file.setAutoRemove(true);
    if (!file.open()) {
        throw ExportError("\r\n一時ファイルを作成できません。\r\n" + ui::str(QDir::tempPath()));
    }
    const std::string path = ui::str(file.fileName());
    // Closed so that `write` can replace the file by its path; the object still removes that path
    // when it goes out of scope.
    file.close();
    write(path);
    const std::optional<std::string> bytes = settings::readWholeFile(path);
    if (!bytes) {
        throw ExportError("\r\n一時ファイル " + path + " を読み込めません。");
    }
    const std::string body = text::fromSjis(*bytes);
    std::vector<std::string> lines;
    std::string_view rest = body;
    // Empty lines inside the text are kept, but a final line end adds none: "a\r\n\r\nb\r\n" gives
    // "a", "" and "b".
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    return lines;
}

void SendEstimateByMail(ExportHost& window) {
    // The export dialog comes first: the save confirmation mails through it.
    TFrmExp exportDialog(window);
    exportDialog.FMode = 1;
    TFrSelMail method(window.window());
    method.setMethod(1);
    method.FAskSave = 1;
    method.FWindow = &window;
    method.FExport = &exportDialog;
    exportDialog.FSelMail = &method;
    if (window.runDialog(method) != QDialog::Accepted || method.Method() == 1) {
        return;
    }
    // Edits still pending in the window are posted before the export dialog runs.
    window.document().PostPendingEdits();
    exportDialog.UseMailMode();
    window.runDialog(exportDialog);
}

}  // namespace exports
