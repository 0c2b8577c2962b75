#include "printing/listrunsteps.h"

#include <QDialog>
#include <QLabel>

#include "platform/ui/qtconvert.h"
#include "printing/tfrmpmsg.h"
#include "printing/tfrmqr0.h"

namespace printing {

void StepAside(QDialog& dialog, bool aside) {
    if (aside) {
        dialog.QWidget::setVisible(false);
    } else {
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
    }
}

ListRun::ListRun(QDialog& dialog, int& tag, PrintRangeSettings& range, bool preview,
                 const std::string& listName)
    : dialog_(dialog), tag_(tag), range_(range), progress_(std::make_unique<TFrmPMsg2>(&dialog)) {
    progress_->setWindowTitle(ui::qs(preview ? "ﾌﾟﾚﾋﾞｭｰ準備中..." : "印刷中..."));
    progress_->LName->setText(ui::qs(listName));
    progress_->Report = nullptr;
    progress_->show();
    progress_->repaint();
    tag_ = 0;
    StepAside(dialog_, true);
}

ListRun::~ListRun() {
    StepAside(dialog_, false);
    progress_->Report = nullptr;
    if (tag_ != kPrintFromPreview) {
        range_ = PrintRangeSettings{};
    }
}

bool PrinterSetupAside(QDialog& dialog, bool& showHandlerAttached, PrintRangeSettings& range,
                       const std::function<bool()>& setup) {
    showHandlerAttached = false;
    struct Back {
        QDialog& dialog;
        bool& showHandlerAttached;
        ~Back() {
            StepAside(dialog, false);
            showHandlerAttached = true;
        }
    };
    StepAside(dialog, true);
    const Back back{dialog, showHandlerAttached};
    range = PrintRangeSettings{};
    return setup();
}

}  // namespace printing
