#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>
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
    return url.isValid() && QDesktopServices::openUrl(url);
}

}  // namespace os
