#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <filesystem>
#include <system_error>

#include "platform/os/programs.h"

namespace os {

bool openWithDesktop(std::string_view target, Refused refused) {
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
    // program for the file would look like success.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) {
        const QString argument = url.isLocalFile() ? url.toLocalFile() : QString::fromUtf8(url.toEncoded());
        return HandOff(opener.toStdString(), {argument.toStdString()}, std::move(refused));
    }
    return QDesktopServices::openUrl(url);
}

std::string cannotShowFileMessage(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::absolute(fs::path(path), ec);
    if (!fs::exists(file, ec)) {
        return "\r\nﾌｧｲﾙがありません。\r\n" + file.string();
    }
    return "\r\n" + file.filename().string() + " を表示するﾌﾟﾛｸﾞﾗﾑが設定されていません。\r\n" +
           "ﾌｧｲﾙは次のﾌｫﾙﾀﾞにあります。\r\n" + file.parent_path().string();
}

}  // namespace os
