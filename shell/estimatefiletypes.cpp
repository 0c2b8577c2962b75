/*
 * Gives estimate and report layout files a readable type in Qt's file dialog. ShowFileDetails
 * installs the icon provider in a dialog, whose file model then asks it for the type of each file;
 * the provider looks the extension up in a fixed table and otherwise passes the question on to Qt.
 */
#include "shell/estimatefiletypes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <utility>

#include "platform/text/ascii.h"

namespace shell {

std::string EstimateFileType(std::string_view extension) {
    // One leading dot is dropped, so ".MI6" and "mi6" both end up as "mi6".
    if (!extension.empty() && extension.front() == '.') {
        extension.remove_prefix(1);
    }
    const std::string ext = text::lowerAscii(extension);
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kTypes = {{
        {"mi6", "見積ｿﾞﾙﾃ 6 見積書"},
        {"mi5", "見積ｿﾞﾙﾃ 5 見積書"},
        {"mi4", "見積ｿﾞﾙﾃ 4 見積書"},
        {"mi3", "見積ｿﾞﾙﾃ 1-3 見積書"},
        {"zlv", "見積ｿﾞﾙﾃ 1-3 見積書"},
        {"zlt", "見積ｿﾞﾙﾃ 1-3 見積書"},
        {"mv4", "見積ｿﾞﾙﾃ DOS 見積書"},
        {"rp5", "見積ｿﾞﾙﾃ 6 ﾚﾎﾟｰﾄﾌｧｲﾙ"},
        {"rp4", "見積ｿﾞﾙﾃ 5 ﾚﾎﾟｰﾄﾌｧｲﾙ"},
        {"rp2", "見積ｿﾞﾙﾃ 4 ﾚﾎﾟｰﾄﾌｧｲﾙ"},
        {"mrp", "見積ｿﾞﾙﾃ 1-3 ﾚﾎﾟｰﾄﾌｧｲﾙ"},
    }};
    for (const auto& [known, type] : kTypes) {
        if (ext == known) {
            return std::string(type);
        }
    }
    return {};
}

void ShowFileDetails(QFileDialog& dialog, QAbstractFileIconProvider& types) {
    // Skipped when the provider is already installed, so a repeated call only sets the columns.
    if (dialog.iconProvider() != &types) {
        dialog.setIconProvider(&types);
        // A folder the dialog listed before (the estimate folder, at start) keeps the types the
        // desktop gave its files until they are named again.
        if (auto* files = dialog.findChild<QFileSystemModel*>()) {
            // On this event Qt's file system model asks its icon provider for the type texts
            // again.
            QEvent renamed(QEvent::LanguageChange);
            QCoreApplication::sendEvent(files, &renamed);
        }
    }
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        // Sizes, types and dates in full, not cut to "56.…KiB".
        for (int column = 1; column < list->header()->count(); ++column) {
            list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
}

QString EstimateFileTypes::type(const QFileInfo& info) const {
    if (info.isFile()) {
        const std::string type = EstimateFileType(info.suffix().toStdString());
        if (!type.empty()) {
            return QString::fromStdString(type);
        }
    }
    // Folders land here too, even one named like an estimate file.
    return QFileIconProvider::type(info);
}

}  // namespace shell
