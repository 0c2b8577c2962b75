#pragma once

#include <functional>
#include <memory>
#include <string>

#include "printing/printrange.h"

class QDialog;

// The steps the list dialogs take around a preview or a print and around the printer set-up.
namespace printing {

class TFrmPMsg2;

// The dialog leaves the screen while a run or the printer set-up has it, and comes back after.
// QDialog::hide() would end the modal loop of exec(), so only the window goes.
void StepAside(QDialog& dialog, bool aside);

// One preview or print run of a list dialog. While it lives, the progress dialog shows (its title
// says which of the two runs), the dialog is aside and `tag` (the dialog's Tag) starts at 0. Its
// end, whatever happens: the dialog back, the page range and copies reset unless the preview asked
// for the print (`tag` kPrintFromPreview), the progress dialog unlinked and freed.
class ListRun {
public:
    ListRun(QDialog& dialog, int& tag, PrintRangeSettings& range, bool preview, const std::string& listName);
    ~ListRun();
    ListRun(const ListRun&) = delete;
    ListRun& operator=(const ListRun&) = delete;

    TFrmPMsg2& Progress() { return *progress_; }

private:
    QDialog& dialog_;
    int& tag_;
    PrintRangeSettings& range_;
    std::unique_ptr<TFrmPMsg2> progress_;
};

// The printer set-up of a list dialog: the dialog aside with its show handler off
// (`showHandlerAttached`), the page range and copies reset, then `setup`; the dialog back and its
// handler on again whatever happens. Answers what `setup` answered.
bool PrinterSetupAside(QDialog& dialog, bool& showHandlerAttached, PrintRangeSettings& range,
                       const std::function<bool()>& setup);

}  // namespace printing
