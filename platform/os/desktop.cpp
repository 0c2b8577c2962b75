#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include "platform/os/programs.h"

namespace os {

bool openWithDesktop(std::string_view target) {
    if (target.empty()) {
        return false;
    }
    const QString text = QString::fromUtf8(target.data(), static_cast<qsizetype>(target.size()));
    // An address has a scheme of two or more letters ("https:", "mailto:", "file:"); anything else
    // is a path, converted so that "#", "?" and "%" in file names stay part of the name.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    const QUrl url = scheme.match(text).hasMatch()
                         ? QUrl(text, QUrl::TolerantMode)
                         : QUrl::fromLocalFile(QDir::current().absoluteFilePath(text));
    if (!url.isValid()) {
        return false;
    }
    // Qt's desktop services start xdg-open and report only that it started, so a desktop with no
    // program for the file looked like success.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) {
        const QString argument = url.isLocalFile() ? url.toLocalFile() : QString::fromUtf8(url.toEncoded());
        return HandOff(opener.toStdString(), {argument.toStdString()});
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace os
