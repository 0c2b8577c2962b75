#pragma once

#include <QPoint>
#include <functional>
#include <memory>
#include <string>

#include "printing/printrange.h"

class QDialog;

// The steps the list dialogs take around a preview or a print and around the printer set-up.
namespace printing {

class TFrmPMsg2;

// The dialog leaves the screen while a run or the printer set-up has it, and comes back after, where
// its frame was (some window systems map a window shown again at its client area's place, which
// moves it down by its title bar each time). QDialog::hide() would end the modal loop of exec(), so
// only the window goes.
class StepAside {
public:
    explicit StepAside(QDialog& dialog);
    ~StepAside();
    StepAside(const StepAside&) = delete;
    StepAside& operator=(const StepAside&) = delete;

private:
    QDialog& dialog_;
    QPoint place_;
};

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
    int& tag_;
    PrintRangeSettings& range_;
    std::unique_ptr<TFrmPMsg2> progress_;
    std::unique_ptr<StepAside> aside_;
};

// The printer set-up of a list dialog: the dialog aside with its show handler off
// (`showHandlerAttached`), the page range and copies reset, then `setup`; the dialog back and its
// handler on again whatever happens. Answers what `setup` answered.
bool PrinterSetupAside(QDialog& dialog, bool& showHandlerAttached, PrintRangeSettings& range,
                       const std::function<bool()>& setup);

}  // namespace printing
