// The estimate window's item tree and the item shown: building the tree from the work tables,
// moving between items, and keeping the tree still while a line is being typed.
#include "estimate/tfrmmis.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "core/guidance.h"
#include "core/itemtree.h"
#include "core/linecode.h"
#include "core/settingsrecord.h"
#include "core/settingsregistry.h"
#include "core/tfrmdbm.h"
#include "core/ui/formulahost.h"
#include "core/ui/tzegrid.h"
#include "estimate/coveredit.h"
#include "estimate/detailentry.h"
#include "estimate/itemlabels.h"
#include "estimate/treewidgetview.h"
#include "estimate/virtualkey.h"
#include "estimate/windowtotalshost.h"
#include "platform/db/database.h"
#include "platform/text/format.h"
#include "platform/ui/application.h"
#include "platform/ui/datasource.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalnotice.h"
#include "platform/ui/qtconvert.h"
#include "platform/ui/tablemodel.h"

namespace estimate {

// --- the item shown ---

bool TFrmMis::AssignItemCode(const std::string& code) {
    // False tells the caller that nothing was assigned because there is no detail entry to take
    // the code.
    if (!detail_) {
        return false;
    }
    // Only a table at rest is put into edit; a line already being edited or inserted goes on in
    // its present state.
    if (TblMei.state() == db::TableState::Browse) {
        TblMei.edit();
    }
    detail_->AssignCode(code);
    return true;
}

int TFrmMis::shownItem() const {
    // The label is where the window keeps the number of the item shown. An empty or unreadable
    // text gives 0, which is the root.
    return text::parseInt(LKouNo->text().toStdString()).value_or(0);
}

void TFrmMis::ShowKouItem(int number) {
    {
        db::ControlsDisabled quiet(TblMei);
        // Moving the table to another item must not set off the code check on fHinCD, so its
        // handler is detached until the block ends.
        db::DetachEvent validate(TblMei.fieldEvents("fHinCD").onValidate);
        // Set before the rest because shownItem() reads this label, and UpdateItemLabels() below
        // relies on it.
        LKouNo->setText(QString::number(number));
        const ItemTotalsLabels labels = ItemTotals(workTables(), key(), number);
        LTitle1->setText(ui::qs(labels.LTitle1));
        LKouName->setText(ui::qs(labels.LKouName));
        LKin->setText(ui::qs(labels.LKin));
        LGen->setText(ui::qs(labels.LGen));
        LSKin->setText(ui::qs(labels.LSKin));
        LTKin->setText(ui::qs(labels.LTKin));
        RangeLines(number);
    }
    // The grid shows the item's lines before anything starts a line there (an item without lines
    // starts its first at once): the rows read later would be the item shown before.
    if (ui::TableModel* model = DBGrd1->Model()) {
        model->CatchUp();
    }
    // Counted after RangeLines(), so this is the number of lines in the new item. MnSitaKaiClick()
    // later reads it back from LGyo to see whether the item is empty.
    const int count = TblMei.recordCount();
    LGyo->setText(QString::number(count));
    UpdateItemLabels();
    if (count == 0) {
        entryState_.FInsRow = 1;
    }
}

void TFrmMis::UpdateItemLabels() {
    const ItemPrintLabels labels = ItemPrintHeader(workTables(), key(), shownItem());
    // If no header is found the labels keep their earlier text.
    if (!labels.found) {
        return;
    }
    LMHead->setText(ui::qs(labels.LMHead));
    LPNo->setVisible(labels.LPNoVisible);
    if (labels.LPNoVisible) {
        LPNo->setText(ui::qs(labels.LPNo));
    }
}

void TFrmMis::SetItemPrintFlag(int kouNo, int flag) {
    TreeWidgetView view(Tree1);
    // Item 0 is the root and has no mark of its own; the nodes below are handled by
    // SetSubtreePrintFlag() through the same view.
    if (kouNo > 0) {
        view.markItemNode(kouNo, flag != 0);
    }
    // The returned numbers are items met more than once. They are reported together in one warning
    // after the work is done.
    const std::vector<int> repeated = core::SetSubtreePrintFlag(calcTables(), key(), kouNo, flag, &view);
    if (!repeated.empty()) {
        ui::messageBox(core::TreeDamageMessage(Caption, repeated), ui::MessageKind::Warning);
    }
}

// Clearing deletes the old nodes, so every QTreeWidgetItem pointer taken before this call is
// invalid after it. Callers keep the item number and look the node up again.
void TFrmMis::BuildTree() {
    treeChanging_ = true;
    Tree1->clear();
    auto* root = new QTreeWidgetItem(
        Tree1, {ui::qs(RootNodeText(TblKen.field("fKMei").asString(), TblKen.field("fMisNo2").asString()))});
    TreeWidgetView view(Tree1);
    const std::vector<int> repeated = core::AddItemNodes(calcTables(), key(), view, view.topNode(), 0);
    root->setExpanded(true);
    // Reset before the warning below, because a message box runs its own event loop and tree
    // events arriving then must not be taken for the rebuild.
    treeChanging_ = false;
    if (!repeated.empty()) {
        ui::messageBox(core::TreeDamageMessage(Caption, repeated), ui::MessageKind::Warning);
    }
}

core::CalcTables TFrmMis::calcTables() const {
    // The const_cast only gets at the session from a const method; this function changes no row.
    core::CalcTables tables{const_cast<db::Table&>(TblMei).session(), std::string(kWorkAlias),
                            masters_->TblTis.session(), masters_->TblTis.databaseName()};
    // Messages name an estimate by its window's caption: the key of the work rows means nothing to
    // the user.
    tables.estimateName = [window = QPointer<const TFrmMis>(this)](std::string_view key) {
        return window ? window->estimateNameOf(key) : std::string(key);
    };
    return tables;
}

std::string TFrmMis::estimateNameOf(std::string_view key) const {
    if (key == this->key()) {
        return Caption;
    }
    // The other windows can be searched only when this one sits in an MDI area. If no window has
    // the key, the key itself is the name.
    if (const auto* sub = qobject_cast<const QMdiSubWindow*>(parentWidget());
        sub != nullptr && sub->mdiArea()) {
        for (const QMdiSubWindow* w : sub->mdiArea()->subWindowList()) {
            if (const auto* other = qobject_cast<const TFrmMis*>(w->widget());
                other != nullptr && other->key() == key) {
                return other->Caption;
            }
        }
    }
    return std::string(key);
}

void TFrmMis::reselectItemNode(int number, bool expand) {
    // Read before BuildTree(), which deletes this node. The state belongs to the node selected
    // until now, which need not be the one for number.
    const QTreeWidgetItem* selected = Tree1->currentItem();
    const bool wasExpanded = selected != nullptr && selected->isExpanded();
    BuildTree();
    if (QTreeWidgetItem* node = nodeOfItem(number)) {
        treeChanging_ = true;
        Tree1->setCurrentItem(node);
        // expand = true always opens the node; false only carries over the earlier state.
        node->setExpanded(expand || wasExpanded);
        treeChanging_ = false;
    }
}

QTreeWidgetItem* TFrmMis::nodeOfItem(int number) const {
    if (Tree1->topLevelItemCount() == 0) {
        return nullptr;
    }
    QTreeWidgetItem* root = Tree1->topLevelItem(0);
    if (number == 0) {
        return root;
    }
    // Starts at the first child and walks the whole tree in depth. With no children it starts at
    // the root, which the parent test rejects. An item that appears in several places gives its
    // first node.
    for (QTreeWidgetItemIterator it(root->child(0) != nullptr ? root->child(0) : root); *it; ++it) {
        if ((*it)->parent() != nullptr && ItemNoOfNodeText((*it)->text(0).toStdString()) == number) {
            return *it;
        }
    }
    return nullptr;
}

void TFrmMis::selectNode(QTreeWidgetItem* node) {
    Tree1->setCurrentItem(node);
}

void TFrmMis::Tree1Change(QTreeWidgetItem* node) {
    ui::HourGlass hourGlass;
    // The number is taken before the post below, which can rebuild the tree and leave node
    // dangling; from there on only the number is used.
    const int number = node->parent() == nullptr ? 0 : ItemNoOfNodeText(node->text(0).toStdString());
    if (LineEditing()) {
        TblMei.post();
        QTreeWidgetItem* again = nodeOfItem(number);
        if (again == nullptr) {
            // If the item no longer has a node, the root is chosen.
            again = Tree1->topLevelItem(0);
        }
        // Selecting another node brings its own change, which shows the item, so this call stops
        // there.
        if (again != Tree1->currentItem()) {
            selectNode(again);
            return;
        }
    }
    // Nothing is reloaded when the item is already shown, which keeps the current line where it
    // is.
    if (LKouNo->text() != QString::number(number)) {
        ShowKouItem(number);
        if (QAction* up = main_.mainAction("SpUekai")) {
            // Item 0 has nothing above it, so the button is off there.
            up->setEnabled(number > 0);
        }
    }
    if (PgcMis->currentWidget() != Tbs2) {
        PgcMis->setCurrentWidget(Tbs2);
    }
}

void TFrmMis::MnUeKaiClick() {
    if (LineEditing() || LKouNo->text() == "0" || LKouNo->text().isEmpty()) {
        return;
    }
    const int n = shownItem();
    // The selected node is preferred to a search by number, because an item in several places
    // should go up to the parent it was opened from.
    QTreeWidgetItem* node = Tree1->currentItem();
    if (node == nullptr || node->parent() == nullptr) {
        node = nodeOfItem(n);
    }
    if (node == nullptr || node->parent() == nullptr) {
        return;
    }
    selectNode(node->parent());
    // Selecting the parent has already shown its lines, so the line that leads to the item just
    // left can be made current.
    TblMei.locate("fSHin", db::Value(n));
}

void TFrmMis::MnSitaKaiClick() {
    if (LineEditing() || TblMei.isEmpty()) {
        return;
    }
    const std::optional<int> n = core::LinkedItemNo(TblMei.field("fHinCD"));
    if (!n) {
        return;
    }
    QTreeWidgetItem* node = Tree1->currentItem();
    if (node == nullptr) {
        node = nodeOfItem(shownItem());
    }
    if (node == nullptr) {
        return;
    }
    // Only direct children are searched, since the linked item hangs under the item that holds the
    // line.
    for (int i = 0; i < node->childCount(); ++i) {
        if (ItemNoOfNodeText(node->child(i)->text(0).toStdString()) == *n) {
            selectNode(node->child(i));
            break;
        }
    }
    // An item with lines only shows the guide. With "0" lines, entry starts at once: the editing
    // flags are set and the grid focused before edit() opens the first line.
    if (LGyo->text() != "0") {
        core::ShowInputGuide(38);
        return;
    }
    entryState_.FGridEditing = true;
    setGridEditing(true);
    DBGrd1->setFocus();
    TblMei.edit();
}

bool TFrmMis::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PgcMis->tabBar() && event->type() == QEvent::MouseButtonPress) {
        // A refused text keeps its page; a question answered meanwhile took the click.
        const ui::ModalNotice asked(window());
        // True swallows the click, so the page does not change.
        return commitCover() != nullptr || asked.seen();
    }
    // Tested ahead of the editing case below, so the popup opens even while a line is being typed.
    if (watched == Tree1->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // The popup acts on the item shown: a right-click leaves the selected node where it is.
        PopMn3->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    if ((watched == Tree1 || watched == Tree1->viewport()) && LineEditing()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Tree1MouseDown: the line being typed keeps the focus.
            DBGrd1->setFocus();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(event)->key();
            // Only keys that would move the selection are refused; others go on to the default
            // handling.
            if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Right ||
                k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_PageUp || k == Qt::Key_PageDown) {
                // Tree1Changing.
                ui::messageBox("\r\n明細編集中は工事項目の移動はできません", ui::MessageKind::Warning);
                DBGrd1->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace estimate
