/*
 * Adapts an estimate window to the interface the export code works with, so that code need not
 * know the window's class.
 */
#pragma once

#include "export/exporthost.h"

namespace estimate {
class EstimateWindow;
}  // namespace estimate

namespace shell {

// The export dialogs' host on an estimate window.
class MisExportHost final : public exports::ExportHost {
public:
    explicit MisExportHost(estimate::EstimateWindow& window) : window_(window) {}

    QWidget* window() override;
    estimate::MisDocument& document() override;
    estimate::MisMainWindow& mainWindow() override;
    int runDialog(QDialog& dialog) override;
    std::string ownCompanyName(int code) override;
    std::string shownSubmissionDate() override;
    std::string fieldDisplayLabel(std::string_view field) override;
    std::vector<std::string> visibleLineFields() override;
    int materialColumnWidth(int column) override;
    std::string materialItemHeading() override;

private:
    // Held by reference and not owned: the window must outlive this host, and the host cannot be
    // pointed at another one later.
    estimate::EstimateWindow& window_;
};

}  // namespace shell
