// The estimate window's item tree widget as the shared tree walks of core/itemtree fill it.
#pragma once

#include <string>
#include <vector>

#include "core/itemtree.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace estimate {

// Node handles index the widget's items, the top node being the root. Lives only while one walk
// runs.
class TreeWidgetView : public core::ItemTreeView {
public:
    explicit TreeWidgetView(QTreeWidget* tree);

    Node topNode() override { return 0; }
    void deleteChildren(Node node) override;
    Node addChild(Node parent, const std::string& text, int picture, int selectedPicture) override;
    void markItemNode(int kouNo, bool marked) override;

    // A node whose breakdown is not printed shows the mark and is greyed; the mark stays in
    // sight while the node is selected.
    static void showPicture(QTreeWidgetItem* item, int picture);

private:
    QTreeWidget* tree_;
    std::vector<QTreeWidgetItem*> nodes_;
};

}  // namespace estimate
