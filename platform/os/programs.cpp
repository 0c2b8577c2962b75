#include "platform/os/programs.h"

#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>

#include "platform/os/folders.h"

namespace os {

StartStatus startProgram(std::string_view name, const std::vector<std::string>& arguments) {
    const auto path = findFile(programFolder(), name);
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec)) {
        return StartStatus::NotFound;
    }
    if (::access(path->c_str(), X_OK) != 0) {
        return StartStatus::Failed;
    }
    QStringList args;
    for (const auto& a : arguments) {
        args << QString::fromStdString(a);
    }
    return QProcess::startDetached(QString::fromStdString(*path), args) ? StartStatus::Started
                                                                        : StartStatus::Failed;
}

}  // namespace os
