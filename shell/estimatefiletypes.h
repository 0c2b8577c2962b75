#pragma once

#include <QFileIconProvider>

class QFileDialog;
#include <string>
#include <string_view>

// The type column of the open dialog: the desktop knows no type for the estimate files and showed
// them as unknown.
namespace shell {

// The type shown for an estimate or report layout file's extension (with or without its dot, any case); empty
// for other files.
std::string EstimateFileType(std::string_view extension);

// The file dialogs' icon provider: estimate and report layout files get their type, other files
// the desktop's.
class EstimateFileTypes final : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override;
};

// A file dialog with `types` for its type column and its detail columns wide enough for their
// texts. `types` must outlive the dialog.
void ShowFileDetails(QFileDialog& dialog, QAbstractFileIconProvider& types);

}  // namespace shell
