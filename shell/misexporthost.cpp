#include "shell/misexporthost.h"

#include <QLabel>
#include <QTableWidget>

#include "core/ui/tzegrid.h"
#include "estimate/coveredit.h"
#include "estimate/coverpage.h"
#include "estimate/coversheet.h"
#include "estimate/tfrmmis.h"
#include "platform/ui/qtconvert.h"

namespace shell {

QWidget* MisExportHost::window() {
    return &window_;
}

estimate::MisDocument& MisExportHost::document() {
    return window_;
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
    const auto shown = [](const estimate::CoverEdit* edit) {
        return edit != nullptr ? edit->text().toStdString() : std::string();
    };
    return shown(window_.Tbs1->EditTeiNengou) + shown(window_.Tbs1->EditTeiYY) + "年" + shown(window_.Tbs1->EditTeiMM) + "月" +
           shown(window_.Tbs1->EditTeiDD) + "日";
}

std::string MisExportHost::fieldDisplayLabel(std::string_view field) {
    return window_.FieldDisplayLabel(field);
}

std::vector<std::string> MisExportHost::visibleLineFields() {
    std::vector<std::string> fields;
    for (const ui::GridColumn& c : window_.DBGrd1->Columns()) {
        if (c.Visible) {
            fields.push_back(c.FieldName);
        }
    }
    return fields;
}

int MisExportHost::materialColumnWidth(int column) {
    return window_.StrGrd1->columnWidth(column);
}

std::string MisExportHost::materialItemHeading() {
    return ui::str(window_.LKouNo->text()) + " " + ui::str(window_.LKouName->text());
}

}  // namespace shell
