/*
 * Lets code that knows nodes only as numbers build and mark a tree widget. A node's handle is its
 * index in nodes_, with 0 for the root, and addChild hands out the next one. showPicture turns a
 * picture number into icon, colour and tooltip for both new and re-marked nodes.
 */
#include "estimate/treewidgetview.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "estimate/itemlabels.h"

namespace estimate {

namespace {

// The mark of a node whose breakdown is not printed: a red cross, drawn once.
const QIcon& notPrintedMark() {
    // Built on first use, because a QPixmap needs the running GUI application.
    static const QIcon mark = [] {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
        return QIcon(picture);
    }();
    return mark;
}

}  // namespace

TreeWidgetView::TreeWidgetView(QTreeWidget* tree) : tree_(tree) {
    // The tree must already have its root, which becomes handle 0.
    nodes_.push_back(tree->topLevelItem(0));
}

void TreeWidgetView::deleteChildren(Node node) {
    // Entries in nodes_ stay, so other handles keep their index; those of the deleted nodes must
    // not be used again.
    const QList<QTreeWidgetItem*> children = nodes_.at(static_cast<std::size_t>(node))->takeChildren();
    qDeleteAll(children);
}

TreeWidgetView::Node TreeWidgetView::addChild(Node parent, const std::string& text, int picture,
                                              int /*selectedPicture*/) {
    auto* item =
        new QTreeWidgetItem(nodes_.at(static_cast<std::size_t>(parent)), {QString::fromStdString(text)});
    showPicture(item, picture);
    nodes_.push_back(item);
    return static_cast<Node>(nodes_.size() - 1);
}

void TreeWidgetView::markItemNode(int kouNo, bool marked) {
    // Does not stop at the first match, since one item can have several nodes. Top-level nodes are
    // skipped.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        if ((*it)->parent() != nullptr && ItemNoOfNodeText((*it)->text(0).toStdString()) == kouNo) {
            showPicture(*it, marked ? core::kNotPrintedPicture : core::kItemNodePicture);
        }
    }
}

void TreeWidgetView::showPicture(QTreeWidgetItem* item, int picture) {
    item->setData(0, Qt::UserRole, picture);
    if (picture == core::kNotPrintedPicture) {
        item->setIcon(0, notPrintedMark());
        item->setForeground(0, Qt::gray);
        item->setToolTip(0, QStringLiteral("内訳印刷しない"));
    } else {
        item->setIcon(0, QIcon());
        // An empty variant removes the override, so the tree's normal text colour returns.
        item->setData(0, Qt::ForegroundRole, QVariant());
        item->setData(0, Qt::ToolTipRole, QVariant());
    }
}

}  // namespace estimate
