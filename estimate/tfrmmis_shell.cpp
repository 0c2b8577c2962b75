// The estimate window as the shell sees it (EstimateWindow): its pages, tree and grids, and what
// the exports and reports read of it.
#include "estimate/tfrmmis.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "estimate/coveredit.h"
#include "estimate/coverpage.h"
#include "estimate/materialprint.h"
#include "platform/text/datetime.h"
#include "platform/ui/qtconvert.h"
#include "printing/tfrmpg1.h"

namespace estimate {

namespace {

// The window's commands by the menu item (or button) that shows them: the window's menus run them
// from here and the main window's menus and tool buttons find them here. A new command is one
// entry. `wired` says who connects the item: the table, the table only with a data module (the
// commands that change lines through the line rules), or the window itself (a mode whose item
// turns its own check).
enum class Wired { Always, DataModule, Own };

// The handler is a plain function pointer, so the lambdas in the table capture nothing and receive
// the window as an argument. This is what lets the table be a constexpr shared by all windows.
struct Command {
    std::string_view name;
    Wired wired;
    // The sender is the menu item or button that started the command. Handlers that serve several
    // items tell them apart by it.
    void (*run)(TFrmMis& window, QObject* sender);
};

using W = Wired;
using T = TFrmMis;

// Names are the object names of the items. An entry that is not Own must name an existing action,
// because connectCommands() uses the action without testing it; BtnSyukei is a push button and is
// therefore Own. Entries that share a handler, such as MnZai1 and MnZai2, pass the sender on so
// that the handler can see which was meant.
constexpr Command kCommands[] = {
    // ﾌｧｲﾙ
    {"Save1", W::Always, [](T& w, QObject*) { w.Save1Click(); }},
    {"SaveAs1", W::Always, [](T& w, QObject*) { w.SaveAs1Click(); }},
    {"N11", W::Always, [](T& w, QObject*) { w.N11Click(); }},
    {"N15", W::Always, [](T& w, QObject*) { w.N15Click(); }},
    {"MnExp", W::Always, [](T& w, QObject*) { w.MnExpClick(); }},
    {"MnInpMei", W::Always, [](T& w, QObject*) { w.MnInpMeiClick(); }},
    {"N16", W::Always, [](T& w, QObject*) { w.N16Click(); }},
    {"MnExp2", W::Always, [](T& w, QObject*) { w.MnExp2Click(); }},
    {"MnExp3", W::Always, [](T& w, QObject*) { w.MnExp3Click(); }},
    {"Send1", W::Always, [](T& w, QObject*) { w.Send1Click(); }},
    {"Print1", W::Always, [](T& w, QObject*) { w.Print1Click(); }},
    {"PrintSetup1", W::Always, [](T& w, QObject*) { w.PrintSetup1Click(); }},
    // 編集
    {"Undo1", W::Always, [](T& w, QObject*) { w.Undo1Click(); }},
    {"M1", W::Always, [](T& w, QObject*) { w.M1Click(); }},
    {"MnCopy2", W::Always, [](T& w, QObject*) { w.MnCopy2Click(); }},
    // 見積書
    {"K2", W::Always, [](T& w, QObject* s) { w.K2Click(qobject_cast<QAction*>(s)); }},
    {"K3", W::Always, [](T& w, QObject* s) { w.K2Click(qobject_cast<QAction*>(s)); }},
    {"K5", W::Always, [](T& w, QObject* s) { w.K2Click(qobject_cast<QAction*>(s)); }},
    {"K6", W::DataModule, [](T& w, QObject*) { w.K6Click(); }},
    {"MnYokoMax", W::Always, [](T& w, QObject*) { w.MnYokoMaxClick(); }},
    {"MnUeKai", W::Always, [](T& w, QObject*) { w.MnUeKaiClick(); }},
    {"MnSitaKai", W::Always, [](T& w, QObject*) { w.MnSitaKaiClick(); }},
    // Only its own item as sender asks for the options (see K11Click).
    {"K11", W::Always, [](T& w, QObject* s) { w.K11Click(s); }},
    {"MnDEdit", W::Own, [](T& w, QObject*) { w.MnDEditClick(); }},
    {"MnMEdit", W::DataModule, [](T& w, QObject*) { w.MnMEditClick(); }},
    {"MnKake", W::DataModule, [](T& w, QObject*) { w.MnKakeClick(); }},
    {"MnSyou", W::DataModule, [](T& w, QObject*) { w.MnSyouClick(); }},
    {"MnZei", W::DataModule, [](T& w, QObject*) { w.MnZeiClick(); }},
    {"MnRem", W::DataModule, [](T& w, QObject*) { w.MnRemClick(); }},
    {"MnNyu", W::DataModule, [](T& w, QObject*) { w.MnNyuClick(); }},
    {"MnFuk", W::Own, [](T& w, QObject*) { w.MnFukClick(); }},
    {"MnZai1", W::DataModule, [](T& w, QObject* s) { w.MnZai1Click(s); }},
    {"MnZai2", W::DataModule, [](T& w, QObject* s) { w.MnZai1Click(s); }},
    {"MnRoum", W::DataModule, [](T& w, QObject*) { w.MnRoumClick(); }},
    {"MnKei", W::DataModule, [](T& w, QObject*) { w.MnKeiClick(); }},
    {"MnHaniP", W::DataModule, [](T& w, QObject*) { w.MnHaniPClick(); }},
    {"MnSelFuku", W::DataModule, [](T& w, QObject*) { w.MnSelFukuClick(); }},
    {"MnKinP", W::DataModule, [](T& w, QObject* s) { w.MnKinPClick(s); }},
    {"MnTanP", W::DataModule, [](T& w, QObject* s) { w.MnKinPClick(s); }},
    {"MnGenP", W::DataModule, [](T& w, QObject* s) { w.MnKinPClick(s); }},
    {"MnTeiP", W::DataModule, [](T& w, QObject* s) { w.MnKinPClick(s); }},
    {"MnKakeP", W::DataModule, [](T& w, QObject* s) { w.MnKinPClick(s); }},
    {"MnTMoji", W::Own, [](T& w, QObject*) { w.MnTMojiClick(); }},
    {"MnFuEdit", W::Own, [](T& w, QObject*) { w.MnFuEditClick(); }},
    {"MnHSet", W::Always, [](T& w, QObject*) { w.MnHSetClick(); }},
    {"MnLayout", W::Always, [](T& w, QObject*) { w.MnLayoutClick(); }},
    {"K4", W::Always, [](T& w, QObject*) { w.K4Click(); }},
    {"MnJyo", W::DataModule, [](T& w, QObject*) { w.MnJyoClick(); }},
    {"MnKuri", W::Always, [](T& w, QObject*) { w.MnKuriClick(); }},
    {"MnKin", W::DataModule, [](T& w, QObject*) { w.MnKinClick(); }},
    {"SMnSort1", W::DataModule, [](T& w, QObject*) { w.SMnSort1Click(); }},
    {"MnTanHen", W::DataModule, [](T& w, QObject* s) { w.MnTanHenClick(s); }},
    {"MnGenHen", W::DataModule, [](T& w, QObject* s) { w.MnTanHenClick(s); }},
    {"MnSuHen", W::DataModule, [](T& w, QObject*) { w.MnSuHenClick(); }},
    {"MnMSuHen", W::DataModule, [](T& w, QObject* s) { w.MnMSuHenClick(s); }},
    {"MnGSuHen", W::DataModule, [](T& w, QObject* s) { w.MnMSuHenClick(s); }},
    {"MnKakeHen", W::DataModule, [](T& w, QObject*) { w.MnKakeHenClick(); }},
    {"MnEdHat", W::DataModule, [](T& w, QObject*) { w.MnEdHatClick(); }},
    {"MnZaiTan", W::Always, [](T& w, QObject*) { w.MnZaiTanClick(); }},
    // 材料集計 page
    {"BtnSyukei", W::Own, [](T& w, QObject*) { w.BtnSyukeiClick(); }},
};

}  // namespace

// Actions are searched first and push buttons second, so a button is found only if no action has
// the name. Null means that neither exists.
QObject* TFrmMis::commandItem(std::string_view name) const {
    if (QAction* item = action(name)) {
        return item;
    }
    return findChild<QPushButton*>(ui::qs(name));
}

void TFrmMis::connectCommands() {
    for (const Command& c : kCommands) {
        // Items skipped here are neither connected nor enabled by this loop. Without a data module
        // that leaves the line-changing commands as they were created, while the Own items are
        // wired by the window elsewhere, as createPriceMenu() does for MnFuk and MnTMoji.
        if (c.wired == Wired::Own || (c.wired == Wired::DataModule && core::FrmDbm == nullptr)) {
            continue;
        }
        QAction* item = action(c.name);
        item->setEnabled(true);
        // The item itself is passed as sender, so a handler that compares object names gets the
        // right one. run is copied into the lambda, and runGuarded() surrounds each call.
        connect(item, &QAction::triggered, this,
                [this, item, run = c.run] { runGuarded([this, item, run] { run(*this, item); }); });
    }
}

// Gives one entry per table row in table order. A command whose item is not found stays in the
// list with an empty caption and counts as disabled.
std::vector<WindowCommand> TFrmMis::commands() const {
    std::vector<WindowCommand> list;
    for (const Command& c : kCommands) {
        // A menu item or a button: both show their caption and state as these properties.
        const QObject* item = commandItem(c.name);
        // The item is held as a plain QObject, which has no text() or isEnabled() of its own; the
        // property names are the same for QAction and QPushButton.
        list.push_back({std::string(c.name),
                        item != nullptr ? ui::str(item->property("text").toString()) : "",
                        item != nullptr && item->property("enabled").toBool()});
    }
    return list;
}

// True means that the name is in the table, not that the command did anything. The handler is
// called directly, without runGuarded() and without a look at the item's enabled state, so an
// exception reaches the caller and a handler that depends on that state tests it itself, as
// PrintSetup1Click() does.
bool TFrmMis::runCommand(std::string_view name, QObject* sender) {
    for (const Command& c : kCommands) {
        if (c.name == name) {
            // Without a sender the command's own item stands in. Example: "MnZai2" run with a null
            // sender still reaches MnZai1Click() with an object named MnZai2 and so uses rate 2,
            // whereas a sender with another name would give rate 1.
            c.run(*this, sender != nullptr ? sender : commandItem(name));
            return true;
        }
    }
    return false;
}

TFrmMis* TFrmMis::from(EstimateWindow* window) {
    // Gives null for a null pointer and for an EstimateWindow of another class.
    return dynamic_cast<TFrmMis*>(window);
}

void TFrmMis::setCaption(const std::string& caption) {
    Caption = caption;
    // The work name is made from the caption and the current time, so it must be renewed whenever
    // the caption changes.
    FWorkName = MakeWorkName(caption, text::now());
}

EstimateWindow::Page TFrmMis::shownPage() const {
    const QWidget* page = PgcMis->currentWidget();
    if (page == Tbs2) {
        return Page::Detail;
    }
    // Whatever is neither Tbs2 nor Tbs4 counts as the cover, including the case of no current
    // page.
    return page == Tbs4 ? Page::Material : Page::Cover;
}

void TFrmMis::showPage(Page page) {
    // The counterpart of shownPage(): a page added to one mapping has to be added to the other.
    PgcMis->setCurrentWidget(page == Page::Detail ? Tbs2 : page == Page::Material ? Tbs4 : Tbs1);
}

void TFrmMis::setDetailPageCaption(const std::string& caption) {
    // The tab is found through its page widget, so the caption stays right if the order of the
    // tabs changes.
    PgcMis->setTabText(PgcMis->indexOf(Tbs2), ui::qs(caption));
}

bool TFrmMis::treeShown() const {
    // isVisibleTo() asks whether the tree would show if the splitter did. isVisible() would answer
    // false whenever the window itself is hidden, even with the tree switched on.
    return Tree1->isVisibleTo(Splitter1);
}

void TFrmMis::showTree(bool shown) {
    // The splitter is shown in both cases; only the tree inside it is switched.
    Splitter1->setVisible(true);
    Tree1->setVisible(shown);
    // A hidden tree cannot keep the keyboard, so on the detail page the focus goes to the grid.
    if (!shown && PgcMis->currentWidget() == Tbs2) {
        DBGrd1->setFocus();
    }
}

std::string TFrmMis::shownSubmissionDate() const {
    // A missing edit counts as empty text. The three separators are added regardless: the parts
    // "R", "6", "4" and "1" give "R6年4月1日", and four empty parts give "年月日".
    const auto shown = [](const CoverEdit* edit) {
        return edit != nullptr ? edit->text().toStdString() : std::string();
    };
    return shown(Tbs1->EditTeiNengou) + shown(Tbs1->EditTeiYY) + "年" + shown(Tbs1->EditTeiMM) + "月" +
           shown(Tbs1->EditTeiDD) + "日";
}

std::string TFrmMis::materialItemHeading() const {
    // Example: number "12" and name "配管" give "12 配管".
    return ui::str(LKouNo->text()) + " " + ui::str(LKouName->text());
}

printing::MaterialGrid TFrmMis::materialPrintGrid(db::Table* suppliers) const {
    return MaterialGridOf(*this, suppliers);
}

std::unique_ptr<printing::PrintDialogHost> TFrmMis::printDialogHost() {
    return MakePrintDialogHost(*this);
}

bool TFrmMis::purchaseOrderPrintable() const {
    // The order button's enabled state is the condition itself, so whatever switches the button
    // also decides this answer; on any other page it is false.
    return PgcMis->currentWidget() == Tbs4 && BtPrtHat->isEnabled();
}

EstimateWindow* CreateEstimateWindow(MisMainWindow& main, db::Session& work, CoverMasters masters) {
    return TFrmMis::Create(main, work, masters);
}

EstimateWindow* CurrentEstimateWindow() {
    return FrmMis;
}

EstimateWindow* EstimateWindowOf(QWidget* widget) {
    // Null for a null widget or one that is not an estimate window, so callers can pass any widget
    // and test the result.
    return qobject_cast<TFrmMis*>(widget);
}

}  // namespace estimate
