#include "core/ui/folderdialog.h"

#include <QFileDialog>
#include <QString>

namespace core {

bool BrowseFolder(QWidget* owner, std::string& folder, std::string_view title) {
    const std::string_view caption = title.empty() ? kBrowseFolderTitle : title;
    const QString chosen = QFileDialog::getExistingDirectory(
        owner, QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
        QString::fromStdString(folder));
    // An empty answer is a cancel, or a place without a file-system path.
    if (chosen.isEmpty()) {
        return false;
    }
    folder = chosen.toStdString();
    return true;
}

}  // namespace core
