#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/amountrows.h"

// Walks of the construction-item tree of one estimate: the window's item tree, the print order of
// the reports, the linked and print flags carried down a subtree, the check of stored totals
// against their lines, and the removal of an estimate's rows when its window closes.
//
// The tree is not stored as such: item 0 is the whole estimate and every link line of an item
// makes the item of its code a child. The walks down the link lines go in line order; the flag
// walks go down the items' parent numbers (index "KbnIX2"), which they select themselves. Every
// routine opens table objects of its own on the work folder, so no caller's cursor or range moves.
//
// A damaged estimate may link an item twice or in a circle. The walks here visit each item at most
// once: an item met again is passed over (not walked a second time) and its number is returned, so
// that the caller can tell the user (TreeDamageMessage).
namespace core {

// Pictures of the window's item tree.
inline constexpr int kItemNodePicture = 0;
inline constexpr int kItemNodeSelectedPicture = 1;
inline constexpr int kNotPrintedPicture = 52;  // the item's breakdown is not printed (`fPrtFlg` 1)

// The estimate window's item tree `Tree1` and the main window's `MarkItemNode` on the tree of the
// current estimate. Nodes are the window's own handles.
class ItemTreeView {
public:
    using Node = int;
    virtual ~ItemTreeView() = default;

    virtual Node topNode() = 0;
    virtual void deleteChildren(Node node) = 0;
    // Adds a child as the last child of `parent`.
    virtual Node addChild(Node parent, const std::string& text, int picture, int selectedPicture) = 0;
    // `TFrmMain.MarkItemNode`: puts or takes away the not-printed picture of the node of `kouNo`.
    virtual void markItemNode(int kouNo, bool marked) = 0;
};

// The text of the node of a link line: its code padded with blanks to three characters, then a
// blank and the line's name when it has one ("7   配管工事", "123").
std::string ItemNodeText(std::string_view code, std::string_view name);

// The message for items that a walk met more than once (the estimate's item tree is damaged).
std::string TreeDamageMessage(std::string_view misNo, const std::vector<int>& items);

// `AddItemNodes`: adds, under `node`, a node for every link line of item `kouNo` in line order
// and, below each, the nodes of the linked item (depth first). A node whose item row has
// `fPrtFlg` 1 shows kNotPrintedPicture. Returns the items met again.
std::vector<int> AddItemNodes(const CalcTables& tables, std::string_view misNo, ItemTreeView& view,
                              ItemTreeView::Node node, int kouNo);

// `RebuildItemTree`: deletes the children of `node` and adds the nodes of item `kouNo` anew.
std::vector<int> RebuildItemTree(const CalcTables& tables, std::string_view misNo, ItemTreeView& view,
                                 ItemTreeView::Node node, int kouNo);

// `NumberPrintOrder`: gives item `kouNo` the print order `counter` (when its item row exists),
// counts on, then numbers the items of its link lines in line order, each before its own
// sub-items. Callers start with item 0 and a counter of 0 and read the items through "KbnIX3".
// One transaction. Returns the items met again (not numbered a second time).
std::vector<int> NumberPrintOrder(const CalcTables& tables, std::string_view misNo, int kouNo, int& counter);

// `FindMismatchedItem`: the first linked item (`fFLG` not 0), in item-number order, whose lines of
// kind 0 to 4 do not add up, as currency, to its expected amount and cost: for item 0 the
// header's `fKin` and `fGenka`, for any other item the unit price `fMTan` and cost price `fMGen`
// of its link line (0 and 0 without one). -1 when all agree or the header is missing.
int FindMismatchedItem(const CalcTables& tables, std::string_view misNo);

// `DeleteEstimateRows`: removes every row of the estimate from the lines, items, header, memo and
// grid layouts, in one transaction. Other estimates' rows stay.
void DeleteEstimateRows(const CalcTables& tables, std::string_view misNo);

// The same removal, done again and again under one key (a list reads file after file into the
// work tables under its own key): the five tables stay open and ranged on the key, so a removal
// costs its deletes only.
class EstimateRowsRemover {
public:
    EstimateRowsRemover(const CalcTables& tables, std::string_view misNo);
    ~EstimateRowsRemover();
    EstimateRowsRemover(const EstimateRowsRemover&) = delete;
    EstimateRowsRemover& operator=(const EstimateRowsRemover&) = delete;

    // Whether a table holds a row of the key.
    bool Any();
    // Every row of the key, in one transaction.
    void Remove();

private:
    std::vector<std::unique_ptr<db::Table>> tables_;
};

// `SetSubtreeFlag`: sets `fFLG` of every descendant of item `kouNo` (down the parent numbers) to
// `value`, in one transaction. Item 0, the root, is never a descendant. Returns the items met
// again.
std::vector<int> SetSubtreeFlag(const CalcTables& tables, std::string_view misNo, int kouNo, int value);

// `SetSubtreePrintFlag`: sets `fPrtFlg` of every descendant of item `kouNo` (never item 0) to
// `value` and marks its node through `view` when one is given, in one transaction. Returns the
// items met again.
std::vector<int> SetSubtreePrintFlag(const CalcTables& tables, std::string_view misNo, int kouNo, int value,
                                     ItemTreeView* view);

}  // namespace core
