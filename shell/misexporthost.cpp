/*
 * Passes the export dialogs' requests on to the estimate window, its cover and its grids. Nothing
 * is cached here, so each call goes to the window as it is at that moment.
 */
#include "shell/misexporthost.h"

#include <QTableWidget>

#include "core/ui/tzegrid.h"
#include "estimate/coversheet.h"
#include "estimate/estimatewindow.h"

namespace shell {

QWidget* MisExportHost::window() {
    return window_.widget();
}

estimate::MisDocument& MisExportHost::document() {
    return window_.document();
}

estimate::MisMainWindow& MisExportHost::mainWindow() {
    return window_.mainWindow();
}

int MisExportHost::runDialog(QDialog& dialog) {
    return window_.runDialog(dialog);
}

std::string MisExportHost::ownCompanyName(int code) {
    return window_.cover().OwnCompanyName(code);
}

std::string MisExportHost::shownSubmissionDate() {
    return window_.shownSubmissionDate();
}

std::string MisExportHost::fieldDisplayLabel(std::string_view field) {
    return window_.FieldDisplayLabel(field);
}

std::vector<std::string> MisExportHost::visibleLineFields() {
    std::vector<std::string> fields;
    // Field names come out in the grid's own column order, with hidden columns skipped. The list
    // is built afresh per call, so columns shown or hidden since the last call are taken into
    // account.
    for (const ui::GridColumn& c : window_.detailGrid().Columns()) {
        if (c.Visible) {
            fields.push_back(c.FieldName);
        }
    }
    return fields;
}

int MisExportHost::materialColumnWidth(int column) {
    return window_.materialGrid()->columnWidth(column);
}

std::string MisExportHost::materialItemHeading() {
    return window_.materialItemHeading();
}

}  // namespace shell
