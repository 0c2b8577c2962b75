/*
 * Deletes recovery copies that have outlived their keeping time and reports those it could not
 * delete.
 */
#include "shell/recoverycopies.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace shell {

std::vector<std::filesystem::path> purgeRecoveryCopies(const std::filesystem::path& folder, QDate today) {
    std::vector<std::filesystem::path> failed;
    // QDir reads an empty path as the current directory, so this must stop first.
    if (folder.empty()) {
        return failed;
    }
    const QDir dir(QString::fromStdString(folder.string()));
    if (!dir.exists()) {
        return failed;
    }
    const QDateTime midnight(today, QTime(0, 0));
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("~=*.mi6")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // With today the 20th, a copy last changed on the 10th at 00:00 stays; one from the 9th at
        // 23:59 goes.
        if (entry.lastModified().addDays(kRecoveryCopyDays) >= midnight) {
            continue;
        }
        if (!QFile::remove(entry.absoluteFilePath())) {
            failed.emplace_back(entry.absoluteFilePath().toStdString());
        }
    }
    return failed;
}

}  // namespace shell
