// The estimate window as the shell sees it (EstimateWindow): its pages, tree and grids, and what
// the exports and reports read of it.
#include "estimate/tfrmmis.h"

#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "core/ui/tzegrid.h"
#include "estimate/coveredit.h"
#include "estimate/coverpage.h"
#include "estimate/materialprint.h"
#include "platform/ui/qtconvert.h"
#include "printing/tfrmpg1.h"

namespace estimate {

TFrmMis* TFrmMis::from(EstimateWindow* window) {
    return dynamic_cast<TFrmMis*>(window);
}

void TFrmMis::setCoverStatus(int panel, const std::string& text) {
    if (auto* label = Tbs1->StBar5->findChild<QLabel*>(QStringLiteral("StBar5Panel%1").arg(panel))) {
        label->setText(ui::qs(text));
    }
}

EstimateWindow::Page TFrmMis::shownPage() const {
    const QWidget* page = PgcMis->currentWidget();
    if (page == Tbs2) {
        return Page::Detail;
    }
    return page == Tbs4 ? Page::Material : Page::Cover;
}

void TFrmMis::showPage(Page page) {
    PgcMis->setCurrentWidget(page == Page::Detail ? Tbs2 : page == Page::Material ? Tbs4 : Tbs1);
}

void TFrmMis::setDetailPageCaption(const std::string& caption) {
    PgcMis->setTabText(PgcMis->indexOf(Tbs2), ui::qs(caption));
}

bool TFrmMis::treeShown() const {
    return Tree1->isVisibleTo(Splitter1);
}

void TFrmMis::showTree(bool shown) {
    Splitter1->setVisible(true);
    Tree1->setVisible(shown);
    if (!shown && PgcMis->currentWidget() == Tbs2) {
        DBGrd1->setFocus();
    }
}

std::string TFrmMis::shownSubmissionDate() const {
    const auto shown = [](const CoverEdit* edit) {
        return edit != nullptr ? edit->text().toStdString() : std::string();
    };
    return shown(Tbs1->EditTeiNengou) + shown(Tbs1->EditTeiYY) + "年" + shown(Tbs1->EditTeiMM) + "月" +
           shown(Tbs1->EditTeiDD) + "日";
}

std::string TFrmMis::materialItemHeading() const {
    return ui::str(LKouNo->text()) + " " + ui::str(LKouName->text());
}

printing::MaterialGrid TFrmMis::materialPrintGrid(db::Table* suppliers) const {
    return MaterialGridOf(*this, suppliers);
}

std::unique_ptr<printing::PrintDialogHost> TFrmMis::printDialogHost() {
    return MakePrintDialogHost(*this);
}

bool TFrmMis::purchaseOrderPrintable() const {
    return PgcMis->currentWidget() == Tbs4 && BtPrtHat->isEnabled();
}

}  // namespace estimate
