#pragma once

#include <QFileIconProvider>
#include <string>
#include <string_view>

// The type column of the open dialog: the desktop knows no type for the estimate files and showed
// them as unknown.
namespace shell {

// The type shown for an estimate file's extension (with or without its dot, any case); empty for
// other files.
std::string EstimateFileType(std::string_view extension);

// The open dialog's icon provider: estimate files get their type, other files the desktop's.
class EstimateFileTypes final : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override;
};

}  // namespace shell
