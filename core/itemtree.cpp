/*
 * Walks the items of one estimate in two ways: down the link lines to build tree nodes and number
 * the print order, and down the parent numbers to set flags. The levels of a walk share their
 * table objects, so each level copies its children into a vector and lifts the range before it
 * descends. FirstVisit guards every descent with the walk's ItemPath, and the numbers it refuses
 * are returned. Walks that write do so inside one transaction opened by the public routine. The
 * totals check and the row removal use plain key ranges and do not recurse.
 */
#include "core/itemtree.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/itemtree_detail.h"
#include "core/linecode.h"
#include "core/money.h"
#include "core/schema.h"
#include "platform/db/database.h"

namespace core {

using itemtree_detail::FirstVisit;
using itemtree_detail::WorkTable;

namespace {

struct LinkLine {
    int kouNo = 0;  // the linked item
    std::string code;
    std::string name;
};

// The link lines of item `kouNo` in line order. `lines` is on the primary index; its range is
// lifted afterwards.
std::vector<LinkLine> linkLinesOf(db::Table& lines, const std::string& key, int kouNo) {
    std::vector<LinkLine> links;
    lines.setRange({key, kouNo}, {key, kouNo});
    for (lines.first(); !lines.eof(); lines.next()) {
        if (const auto m = LinkedItemNo(lines.field("fHinCD"))) {
            links.push_back({*m, lines.field("fHinCD").asString(), lines.field("fMei").asString()});
        }
    }
    lines.cancelRange();
    return links;
}

// The children of `parent` by their parent number, on a table object on "KbnIX2".
std::vector<int> childrenOf(db::Table& byParent, const std::string& key, int parent) {
    std::vector<int> children;
    byParent.setRange({key, parent}, {key, parent});
    for (byParent.first(); !byParent.eof(); byParent.next()) {
        children.push_back(byParent.field("fKouNo").asInteger());
    }
    byParent.cancelRange();
    return children;
}

// The walk of SetSubtreeFlag and SetSubtreePrintFlag: every descendant of `kouNo` down the parent
// numbers, each once, item 0 never; `visit` changes the item row, on which `items` stands.
template <class Visit>
void walkDescendants(db::Table& byParent, db::Table& items, const std::string& key, int kouNo, ItemPath& path,
                     std::vector<int>& repeated, Visit& visit) {
    for (const int child : childrenOf(byParent, key, kouNo)) {
        // With a start at item 0 the path already holds 0, so without this test an undamaged
        // estimate would be reported as having a repeated item.
        if (child == 0) {
            continue;  // the root's own row names 0 as its parent
        }
        if (!FirstVisit(path, child, key, repeated)) {
            continue;
        }
        // A child without a row under its own number is not visited, but the walk still goes on to
        // its children.
        if (items.findKey({key, child})) {
            visit(items, child);
        }
        walkDescendants(byParent, items, key, child, path, repeated, visit);
    }
}

}  // namespace

// Padding counts bytes, and longer codes are not cut. Code "12" with name "A" gives "12", two
// blanks and "A"; without a name the padding stays at the end.
std::string ItemNodeText(std::string_view code, std::string_view name) {
    std::string text(code);
    if (text.size() < 3) {
        text.append(3 - text.size(), ' ');
    }
    if (!name.empty()) {
        text += ' ';
        text += name;
    }
    return text;
}

std::string TreeDamageMessage(std::string_view misNo, const std::vector<int>& items) {
    std::string list;
    for (const int n : items) {
        if (!list.empty()) {
            list += ", ";
        }
        list += std::to_string(n);
    }
    return "見積 " + std::string(misNo) +
           " の工事項目の構成が壊れています（二重または循環して参照されている工事項目: " + list + "）。";
}

// --- item tree ------------------------------------------------------------------------------

namespace {

// Numbers are not taken out of the path when a branch is finished, so it holds all items met so
// far. An item linked from two separate branches is therefore caught as well as a true circle.
void addNodes(db::Table& lines, db::Table& items, const std::string& key, ItemTreeView& view,
              ItemTreeView::Node node, int kouNo, ItemPath& path, std::vector<int>& repeated) {
    for (const LinkLine& link : linkLinesOf(lines, key, kouNo)) {
        int picture = kItemNodePicture;
        int selected = kItemNodeSelectedPicture;
        // findKey must come first: the flag is read only when the cursor stands on the item's row.
        // A linked item without a row keeps the ordinary pictures.
        if (items.findKey({key, link.kouNo}) && items.field("fPrtFlg").asInteger() == 1) {
            picture = selected = kNotPrintedPicture;
        }
        const ItemTreeView::Node child =
            view.addChild(node, ItemNodeText(link.code, link.name), picture, selected);
        // The node is added before this test, so a second link to an item still shows in the tree,
        // but as a node without children.
        if (FirstVisit(path, link.kouNo, key, repeated)) {
            addNodes(lines, items, key, view, child, link.kouNo, path, repeated);
        }
    }
}

}  // namespace

std::vector<int> AddItemNodes(const CalcTables& tables, std::string_view misNo, ItemTreeView& view,
                              ItemTreeView::Node node, int kouNo) {
    WorkTable lines(tables, tablefile::M8MEISAI);
    WorkTable items(tables, tablefile::M8KBN);
    std::vector<int> repeated;
    ItemPath path;
    // Entering the start item as well lets a link back to it be caught. A start number outside 0
    // to 999 adds no nodes and is returned as the only entry.
    if (FirstVisit(path, kouNo, misNo, repeated)) {
        addNodes(lines, items, std::string(misNo), view, node, kouNo, path, repeated);
    }
    return repeated;
}

std::vector<int> RebuildItemTree(const CalcTables& tables, std::string_view misNo, ItemTreeView& view,
                                 ItemTreeView::Node node, int kouNo) {
    view.deleteChildren(node);
    return AddItemNodes(tables, misNo, view, node, kouNo);
}

// --- print order ----------------------------------------------------------------------------

namespace {

// Numbers an item before its sub-items. If item 0 links 3 and 8 and item 3 links 5, a start at
// counter 0 gives 0 to item 0, 1 to item 3, 2 to item 5 and 3 to item 8, and leaves the counter at
// 4.
void numberItems(db::Table& lines, db::Table& items, db::Table& byOrder, const std::string& key, int kouNo,
                 int& counter, ItemPath& path, std::vector<int>& repeated) {
    if (items.findKey({key, kouNo})) {
        // An item the numbering does not reach (or has not reached yet) may still hold this number
        // from an earlier run; the number is unique, so that item gives it up.
        if (byOrder.findKey({key, counter}) && byOrder.field("fKouNo").asInteger() != kouNo) {
            // This must be stored before the item's own number is. If item 5 still holds 2 and
            // item 7 is now due 2, item 5 is emptied first and gets a new number if the walk
            // reaches it later.
            byOrder.edit();
            byOrder.field("fPrtCD").clear();
            byOrder.post();
        }
        items.edit();
        items.field("fPrtCD").setInteger(counter);
        items.post();
    }
    // Counts on even when the item has no row, which leaves a gap in the stored numbers.
    ++counter;
    for (const LinkLine& link : linkLinesOf(lines, key, kouNo)) {
        if (FirstVisit(path, link.kouNo, key, repeated)) {
            numberItems(lines, items, byOrder, key, link.kouNo, counter, path, repeated);
        }
    }
}

}  // namespace

std::vector<int> NumberPrintOrder(const CalcTables& tables, std::string_view misNo, int kouNo, int& counter) {
    WorkTable lines(tables, tablefile::M8MEISAI);
    WorkTable items(tables, tablefile::M8KBN);
    WorkTable byOrder(tables, tablefile::M8KBN, "KbnIX3");
    std::vector<int> repeated;
    ItemPath path;
    // Counts in a local copy, so the caller's counter moves only after the commit; an exception on
    // the way leaves it as it was.
    int next = counter;
    db::Transaction tx(items.database());
    if (FirstVisit(path, kouNo, misNo, repeated)) {
        numberItems(lines, items, byOrder, std::string(misNo), kouNo, next, path, repeated);
    }
    tx.commit();
    counter = next;
    return repeated;
}

// --- totals check ---------------------------------------------------------------------------

int FindMismatchedItem(const CalcTables& tables, std::string_view misNo) {
    const std::string key(misNo);
    WorkTable headers(tables, tablefile::M8KENMEI);
    if (!headers.findKey({key})) {
        return -1;
    }
    WorkTable items(tables, tablefile::M8KBN);
    WorkTable lines(tables, tablefile::M8MEISAI);
    // Finds a link line by its code text, so the item number is looked up as plain decimal digits,
    // 7 as "7".
    WorkTable links(tables, tablefile::M8MEISAI, "MeiIX2");

    std::vector<int> linked;
    items.setRange({key}, {key});
    for (items.first(); !items.eof(); items.next()) {
        if (items.field("fFLG").asInteger() != 0) {
            linked.push_back(items.field("fKouNo").asInteger());
        }
    }

    for (const int kouNo : linked) {
        // Both stay at zero for an item that no link line names: such an item agrees only if its
        // lines add up to zero.
        Money expectedKin;
        Money expectedGen;
        if (kouNo == 0) {
            expectedKin = Money::fromReal(NumberOf(headers.field("fKin")));
            expectedGen = Money::fromReal(NumberOf(headers.field("fGenka")));
        } else if (links.findKey({key, std::to_string(kouNo)})) {
            expectedKin = Money::fromReal(NumberOf(links.field("fMTan")));
            expectedGen = Money::fromReal(NumberOf(links.field("fMGen")));
        }
        Money kin;
        Money gen;
        lines.setRange({key, kouNo}, {key, kouNo});
        for (lines.first(); !lines.eof(); lines.next()) {
            // Ordinary, composite, formula, automatic formula and tax lines; a subtotal would
            // count its range twice.
            if (lines.field("fGyoKu").asInteger() <= linekind::kTax) {
                // Each amount becomes Money before it is added, so the comparison below is between
                // currency sums and not floating-point ones.
                kin += Money::fromReal(NumberOf(lines.field("fKin")));
                gen += Money::fromReal(NumberOf(lines.field("fGen")));
            }
        }
        if (kin != expectedKin || gen != expectedGen) {
            return kouNo;
        }
    }
    return -1;
}

// --- removal --------------------------------------------------------------------------------

void DeleteEstimateRows(const CalcTables& tables, std::string_view misNo) {
    EstimateRowsRemover(tables, misNo).Remove();
}

EstimateRowsRemover::EstimateRowsRemover(const CalcTables& tables, std::string_view misNo) {
    const std::string key(misNo);
    // All five are opened from the same CalcTables, so in Remove the database of the first can
    // carry the transaction for the rest.
    for (const std::string_view file :
         {tablefile::M8MEISAI, tablefile::M8KBN, tablefile::M8KENMEI, tablefile::M6memo, tablefile::M7Grid}) {
        auto table = std::make_unique<WorkTable>(tables, file);
        table->setRange({key}, {key});
        tables_.push_back(std::move(table));
    }
}

// Defined here because destroying the unique_ptr elements needs db::Table as a complete type.
EstimateRowsRemover::~EstimateRowsRemover() = default;

bool EstimateRowsRemover::Any() {
    // A range where nothing changed since it was set is not read again.
    return std::any_of(tables_.begin(), tables_.end(), [](const auto& table) {
        table->first();
        return !table->eof();
    });
}

void EstimateRowsRemover::Remove() {
    // The key's rows are seldom there (a run that ended before it could remove its own): a look
    // into each range costs less than a write transaction over the five tables.
    if (!Any()) {
        return;
    }
    db::Transaction tx(tables_.front()->database());
    for (const auto& table : tables_) {
        table->deleteRange();
    }
    tx.commit();
}

// --- flags down the parent numbers ----------------------------------------------------------

std::vector<int> SetSubtreeFlag(const CalcTables& tables, std::string_view misNo, int kouNo, int value) {
    // Two objects on one file: this one lists children by parent number, the other finds and edits
    // the row by item number.
    WorkTable byParent(tables, tablefile::M8KBN, "KbnIX2");
    WorkTable items(tables, tablefile::M8KBN);
    std::vector<int> repeated;
    ItemPath path;
    auto setFlag = [value](db::Table& row, int) {
        row.edit();
        row.field("fFLG").setInteger(value);
        row.post();
    };
    db::Transaction tx(items.database());
    // The start item is entered in the path but not flagged; only what lies below it is changed.
    if (FirstVisit(path, kouNo, misNo, repeated)) {
        walkDescendants(byParent, items, std::string(misNo), kouNo, path, repeated, setFlag);
    }
    tx.commit();
    return repeated;
}

std::vector<int> SetSubtreePrintFlag(const CalcTables& tables, std::string_view misNo, int kouNo, int value,
                                     ItemTreeView* view) {
    WorkTable byParent(tables, tablefile::M8KBN, "KbnIX2");
    WorkTable items(tables, tablefile::M8KBN);
    std::vector<int> repeated;
    std::vector<int> marked;
    ItemPath path;
    auto setFlag = [value, &marked](db::Table& row, int child) {
        row.edit();
        row.field("fPrtFlg").setInteger(value);
        row.post();
        // Noted only after the row was found and stored, so an item without a row gets no mark in
        // the tree.
        marked.push_back(child);
    };
    db::Transaction tx(items.database());
    if (FirstVisit(path, kouNo, misNo, repeated)) {
        walkDescendants(byParent, items, std::string(misNo), kouNo, path, repeated, setFlag);
    }
    tx.commit();
    // The tree shows what was stored, so its nodes change only after the commit.
    if (view != nullptr) {
        for (const int child : marked) {
            view->markItemNode(child, value != 0);
        }
    }
    return repeated;
}

}  // namespace core
