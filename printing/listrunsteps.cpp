/*
 * Hides a list dialog during a run or printer set-up and relies on destructors to restore it, so
 * exceptions and early returns are covered too.
 */
#include "printing/listrunsteps.h"

#include <QDialog>
#include <QLabel>

#include "platform/ui/qtconvert.h"
#include "printing/tfrmpmsg.h"
#include "printing/tfrmqr0.h"

namespace printing {

StepAside::StepAside(QDialog& dialog) : dialog_(dialog), place_(dialog.frameGeometry().topLeft()) {
    dialog_.QWidget::setVisible(false);
}

StepAside::~StepAside() {
    dialog_.show();
    dialog_.move(place_);
    dialog_.raise();
    dialog_.activateWindow();
}

ListRun::ListRun(QDialog& dialog, int& tag, PrintRangeSettings& range, bool preview,
                 const std::string& listName)
    : tag_(tag), range_(range), progress_(std::make_unique<TFrmPMsg2>(&dialog)) {
    progress_->setWindowTitle(ui::qs(preview ? "ﾌﾟﾚﾋﾞｭｰ準備中..." : "印刷中..."));
    progress_->LName->setText(ui::qs(listName));
    progress_->Report = nullptr;
    progress_->show();
    progress_->repaint();
    tag_ = 0;
    aside_ = std::make_unique<StepAside>(dialog);
}

ListRun::~ListRun() {
    // Brings the dialog back while the progress dialog still exists; that one is freed only with
    // the members, after this body.
    aside_.reset();
    progress_->Report = nullptr;
    // A tag still at 0 means no print was requested, so a range chosen for this run cannot leak
    // into the next.
    if (tag_ != kPrintFromPreview) {
        range_ = PrintRangeSettings{};
    }
}

bool PrinterSetupAside(QDialog& dialog, bool& showHandlerAttached, PrintRangeSettings& range,
                       const std::function<bool()>& setup) {
    showHandlerAttached = false;
    struct Back {
        bool& showHandlerAttached;
        ~Back() { showHandlerAttached = true; }
    };
    // Declared before `aside`, hence destroyed after it: the dialog is shown again while the flag
    // is still false.
    const Back back{showHandlerAttached};
    const StepAside aside(dialog);
    range = PrintRangeSettings{};
    return setup();
}

}  // namespace printing
