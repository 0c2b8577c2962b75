#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace docfiles {
struct WorkTables;
}

// What the detail page shows of the construction item it shows: the texts of its header labels,
// and the item number that a node of the item tree stands for.
namespace estimate {

// The item number of a tree node's text: its first three characters with blanks trimmed; 0 when
// they are no number (the root node).
int ItemNoOfNodeText(std::string_view text);
// The root node's text: the construction name, or the estimate number when the name is empty.
std::string RootNodeText(std::string_view fKMei, std::string_view fMisNo2);

// The labels of the item header panel for one item (ShowKouItem).
struct ItemTotalsLabels {
    std::string LKouName;
    std::string LTitle1;  // "合  計" for item 0, "項目計" otherwise
    std::string LKin;
    std::string LGen;
    std::string LSKin;
    std::string LTKin;
};
// Item 0 takes its name and totals from the estimate's header, any other item from its link
// line in its parent. An item without a link line shows no name and no totals.
ItemTotalsLabels ItemTotals(const docfiles::WorkTables& tables, std::string_view key, int kouNo);

// The detail print header labels of an item (UpdateItemLabels).
struct ItemPrintLabels {
    bool found = false;  // the item row exists; nothing changes otherwise
    std::string LMHead;
    bool LPNoVisible = false;
    std::string LPNo;
};
ItemPrintLabels ItemPrintHeader(const docfiles::WorkTables& tables, std::string_view key, int kouNo);

}  // namespace estimate
