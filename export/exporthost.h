// What the export dialogs need of the estimate window they export, as the print dialog's
// printing::PrintDialogHost is for printing: the export library reaches the window only through it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class QDialog;
class QWidget;

namespace estimate {
class MisDocument;
class MisMainWindow;
}  // namespace estimate

namespace exports {

class ExportHost {
public:
    virtual ~ExportHost() = default;

    // The window, the parent of the export dialogs.
    virtual QWidget* window() = 0;
    // The estimate: its key, caption, header row (`TblKen`), saving and pending edits.
    virtual estimate::MisDocument& document() = 0;
    // The main window: the save dialog and the mail program.
    virtual estimate::MisMainWindow& mainWindow() = 0;
    // Shows `dialog` modally as the window shows its dialogs; its result.
    virtual int runDialog(QDialog& dialog) = 0;

    // The name of the own company of `code`, as the cover sheet shows it.
    virtual std::string ownCompanyName(int code) = 0;
    // The submission date as the cover's date edits show it: era and year, month, day
    // ("令和 6年 5月 1日").
    virtual std::string shownSubmissionDate() = 0;
    // The display label of a line field (the detail grid's column title); empty when it has none.
    virtual std::string fieldDisplayLabel(std::string_view field) = 0;
    // The fields of the detail grid's visible columns, in grid order.
    virtual std::vector<std::string> visibleLineFields() = 0;
    // The material page: the width of a column of its summary grid, and the item it summarises
    // as its labels show it ("number name").
    virtual int materialColumnWidth(int column) = 0;
    virtual std::string materialItemHeading() = 0;
};

}  // namespace exports
