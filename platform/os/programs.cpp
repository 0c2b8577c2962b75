#include "platform/os/programs.h"

#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>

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

bool HandOff(const std::string& program, const std::vector<std::string>& arguments, int waitMs) {
    // The wait is how long a refusal may take to show: the desktop tools fail at once when they
    // find no method; a mail program that keeps them waiting has taken the message.
    QStringList args;
    for (const auto& a : arguments) {
        args << QString::fromStdString(a);
    }
    auto process = std::make_unique<QProcess>();
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(QString::fromStdString(program), args);
    if (!process->waitForStarted(waitMs)) {
        return false;
    }
    if (process->waitForFinished(waitMs)) {
        return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    }
    // Still running: it owns itself from here and goes when the program ends.
    QProcess* running = process.release();
    QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
    return true;
}

}  // namespace os
