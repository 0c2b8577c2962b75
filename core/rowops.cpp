#include "core/rowops.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/itemtree.h"
#include "core/itemtree_detail.h"
#include "core/linecode.h"
#include "core/schema.h"
#include "platform/db/batchmove.h"
#include "platform/db/database.h"
#include "platform/text/format.h"

namespace core {

using itemtree_detail::FirstVisit;
using itemtree_detail::WholeNumberText;
using itemtree_detail::WorkTable;

namespace {

constexpr int kMaxItemNo = 999;

bool isRangeLine(int kind) {
    return kind == linekind::kTax || kind == linekind::kSubtotal;
}

// The table objects of one operation, each on the work folder.
struct Work {
    explicit Work(const CalcTables& t)
        : estimateName(t.estimateName),
          headers(t, tablefile::M8KENMEI),
          items(t, tablefile::M8KBN),
          lines(t, tablefile::M8MEISAI),
          kinds(t, tablefile::M8MEISAI, "MeiIX4"),
          copyLines(t, tablefile::M8WMEI),
          copyItems(t, tablefile::M8WKBN) {}

    db::Database& database() { return lines.database(); }
    EstimateNames estimateName;  // how messages name an estimate

    WorkTable headers;    // "M8KENMEI.DB"
    WorkTable items;      // "M8KBN.DB"
    WorkTable lines;      // "M8MEISAI.DB", primary index
    WorkTable kinds;      // "M8MEISAI.DB", "MeiIX4": the subtotal and tax lines of an item
    WorkTable copyLines;  // "M8WMEI.DB"
    WorkTable copyItems;  // "M8WKBN.DB"
};

// Copies the fields from position `from` onwards of the current row of `source` into the edit
// buffer of `target` (both of one layout).
void copyFieldsFrom(db::Table& source, db::Table& target, int from) {
    for (int i = from; i < source.fieldCount(); ++i) {
        target.field(i).setValue(source.field(i).value());
    }
}

// Ranges `kinds` on the subtotal and tax lines of the item (kinds 4 to 5).
void rangeOnRangeLines(db::Table& kinds, const std::string& key, int kouNo) {
    kinds.setRange({key, kouNo, linekind::kTax}, {key, kouNo, linekind::kSubtotal});
}

// --- deletion -------------------------------------------------------------------------------

// DeleteItemSubtree: the lines of item `kouNo` and, below its link lines, every item with its row.
void deleteItemSubtree(Work& w, const std::string& key, int kouNo, ItemPath& path,
                       std::vector<int>& repeated) {
    std::vector<int> linked;
    w.lines.setRange({key, kouNo}, {key, kouNo});
    w.lines.first();
    while (!w.lines.eof()) {
        if (const auto m = LinkedItemNo(w.lines.field("fHinCD"))) {
            linked.push_back(*m);
        }
        w.lines.del();
    }
    w.lines.cancelRange();
    for (const int m : linked) {
        if (!FirstVisit(path, m, key, repeated)) {
            continue;
        }
        deleteItemSubtree(w, key, m, path, repeated);
        if (w.items.findKey({key, m})) {
            w.items.del();
        }
    }
}

// CloseLineGap: records in the item's subtotal and tax lines the shift that the deletion of line
// `d` brings; their numbers stay as they were, so that several deletions all see the numbering
// from before the first.
void closeLineGap(Work& w, const std::string& key, int kouNo, int d) {
    rangeOnRangeLines(w.kinds, key, kouNo);
    for (w.kinds.first(); !w.kinds.eof(); w.kinds.next()) {
        if (w.kinds.field("fGyoNo").asInteger() == d || WholeNumberOf(w.kinds.field("fGSu")) < d) {
            continue;
        }
        w.kinds.edit();
        if (WholeNumberOf(w.kinds.field("fMSu")) > d) {
            w.kinds.field("fMKake1").setFloat(NumberOf(w.kinds.field("fMKake1")) - 1);
        }
        w.kinds.field("fMKake2").setFloat(NumberOf(w.kinds.field("fMKake2")) - 1);
        w.kinds.post();
    }
    w.kinds.cancelRange();
}

std::vector<int> deleteDetailLine(Work& w, const std::string& key, int kouNo, int gyoNo) {
    std::vector<int> repeated;
    if (!w.headers.findKey({key}) || !w.lines.findKey({key, kouNo, gyoNo})) {
        return repeated;
    }
    const auto linked = LinkedItemNo(w.lines.field("fHinCD"));
    w.lines.del();
    if (linked) {
        ItemPath path;
        std::vector<int> outside;  // the item of the line itself is no damage
        FirstVisit(path, kouNo, key, outside);
        if (FirstVisit(path, *linked, key, repeated)) {
            deleteItemSubtree(w, key, *linked, path, repeated);
            if (w.items.findKey({key, *linked})) {
                w.items.del();
            }
        }
    }
    closeLineGap(w, key, kouNo, gyoNo);
    return repeated;
}

void applyLineRefShifts(Work& w, const std::string& key, int kouNo) {
    rangeOnRangeLines(w.kinds, key, kouNo);
    for (w.kinds.first(); !w.kinds.eof(); w.kinds.next()) {
        const long long first = std::llround(NumberOf(w.kinds.field("fMKake1")));
        const long long last = std::llround(NumberOf(w.kinds.field("fMKake2")));
        if (first == 0 && last == 0) {
            continue;
        }
        w.kinds.edit();
        w.kinds.field("fMSu").setString(
            WholeNumberText(std::max(0LL, WholeNumberOf(w.kinds.field("fMSu")) + first)));
        w.kinds.field("fGSu").setString(
            WholeNumberText(std::max(0LL, WholeNumberOf(w.kinds.field("fGSu")) + last)));
        w.kinds.field("fMKake1").setFloat(0);
        w.kinds.field("fMKake2").setFloat(0);
        w.kinds.post();
    }
    w.kinds.cancelRange();
}

void renumberLines(Work& w, const std::string& key, int kouNo) {
    std::vector<int> numbers;
    w.lines.setRange({key, kouNo}, {key, kouNo});
    for (w.lines.first(); !w.lines.eof(); w.lines.next()) {
        numbers.push_back(w.lines.field("fGyoNo").asInteger());
    }
    w.lines.cancelRange();
    // In ascending order each new number is at most the old one and every number below it is
    // already taken by its new owner, so no two lines ever share a key.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int wanted = static_cast<int>(i) + 1;
        if (numbers[i] != wanted && w.lines.findKey({key, kouNo, numbers[i]})) {
            w.lines.edit();
            w.lines.field("fGyoNo").setInteger(wanted);
            w.lines.post();
        }
    }
}

// Line kinds the zero-line deletion may delete: ordinary, composite and the like.
bool isZeroDeletable(int kind) {
    return (kind >= linekind::kNormal && kind <= linekind::kAutoFormula) || kind == linekind::kPriceWord ||
           kind == linekind::kPayment;
}

// A quantity or price that is not a number is not taken for zero: such a line is kept.
bool isZeroText(const std::string& value) {
    const auto number = text::parseFloat(value);
    return number && *number == 0.0;
}

void deleteZeroLines(Work& w, const std::string& key, int kouNo, bool zeroQuantity, bool zeroPrice,
                     std::set<int>& visited) {
    if (!visited.insert(kouNo).second) {
        return;
    }
    const auto findLine = [&](int gyoNo) { return w.lines.findKey({key, kouNo, gyoNo}); };
    const auto rangeToItem = [&] { w.lines.setRange({key, kouNo}, {key, kouNo}); };
    rangeToItem();

    struct RangeRef {
        int own, start, end, newStart, newEnd;
        bool gone = false;
    };
    std::vector<RangeRef> refs;
    std::vector<int> numbers;
    for (w.lines.first(); !w.lines.eof(); w.lines.next()) {
        const int gyoNo = w.lines.field("fGyoNo").asInteger();
        numbers.push_back(gyoNo);
        if (isRangeLine(w.lines.field("fGyoKu").asInteger())) {
            const int start = text::parseInt(w.lines.field("fMSu").asString()).value_or(0);
            const int end = text::parseInt(w.lines.field("fGSu").asString()).value_or(0);
            refs.push_back({gyoNo, start, end, start, end});
        }
    }
    // Line n leaves the item: ranges after it move up, ranges holding it lose a line.
    const auto lineRemoved = [&refs](int n) {
        for (RangeRef& r : refs) {
            if (n < r.start) {
                --r.newStart;
                --r.newEnd;
            } else if (n <= r.end) {
                --r.newEnd;
            }
        }
    };

    bool deleted = false;
    for (const int gyoNo : numbers) {
        if (!findLine(gyoNo)) {
            continue;
        }
        if (const std::optional<int> code = LinkedItemNo(w.lines.field("fHinCD"))) {
            w.lines.cancelRange();
            deleteZeroLines(w, key, *code, zeroQuantity, zeroPrice, visited);
            rangeToItem();
            continue;
        }
        if (!isZeroDeletable(w.lines.field("fGyoKu").asInteger())) {
            continue;
        }
        if ((zeroQuantity && isZeroText(w.lines.field("fMSu").asString())) ||
            (zeroPrice && isZeroText(w.lines.field("fMTan").asString()))) {
            lineRemoved(gyoNo);
            w.lines.del();
            deleted = true;
        }
    }

    // Subtotal and tax lines whose range lost every line go, which may empty another range:
    // settle every removal before any range is written.
    for (bool again = true; again;) {
        again = false;
        for (RangeRef& r : refs) {
            if (!r.gone && r.newEnd < r.newStart) {
                r.gone = true;
                lineRemoved(r.own);
                again = true;
            }
        }
    }
    for (const RangeRef& r : refs) {
        if (!findLine(r.own)) {
            continue;
        }
        if (r.gone) {
            w.lines.del();
            deleted = true;
        } else if (r.newStart != r.start || r.newEnd != r.end) {
            w.lines.edit();
            w.lines.field("fMSu").setString(std::to_string(r.newStart));
            w.lines.field("fGSu").setString(std::to_string(r.newEnd));
            w.lines.post();
        }
    }
    w.lines.cancelRange();
    if (deleted) {
        renumberLines(w, key, kouNo);
    }
}

// What the window runs after lines of an item were removed, as the bulk line commands do: the
// automatic formula lines are re-priced, the formula lines that wait for a whole recalculation are
// not.
void recalcItem(const CalcTables& tables, TotalsHost& host, const std::string& key, int kouNo) {
    ItemTotals totals(tables, host);
    totals.RecalcLineAmounts(key, kouNo, 0, 0);
    totals.RecalcSubtotalAndTaxLines(key, kouNo);
    totals.RecalcTotals(key, kouNo);
}

std::vector<int> deleteLines(Work& w, const std::string& key, int kouNo, const std::vector<int>& lines) {
    std::vector<int> repeated;
    for (const int gyoNo : lines) {
        const std::vector<int> r = deleteDetailLine(w, key, kouNo, gyoNo);
        repeated.insert(repeated.end(), r.begin(), r.end());
    }
    applyLineRefShifts(w, key, kouNo);
    renumberLines(w, key, kouNo);
    return repeated;
}

// --- copy -----------------------------------------------------------------------------------

// CopySubtreeToWork: every line of item `kouNo` and, below its link lines, every item with its
// lines and item row.
void copySubtreeToWork(Work& w, const std::string& key, int kouNo, ItemPath& path) {
    std::vector<int> linked;
    w.lines.setRange({key, kouNo}, {key, kouNo});
    if (!w.lines.isEmpty()) {
        w.lines.first();
        db::batchMove(w.lines, w.copyLines);
        for (w.lines.first(); !w.lines.eof(); w.lines.next()) {
            if (const auto m = LinkedItemNo(w.lines.field("fHinCD"))) {
                linked.push_back(*m);
            }
        }
    }
    w.lines.cancelRange();
    for (const int m : linked) {
        path.enter(m, NameOf(w.estimateName, key));  // an item copied twice would collide in the copy tables
        copySubtreeToWork(w, key, m, path);
        if (w.items.findKey({key, m})) {
            db::batchMove(w.items, w.copyItems, db::BatchMapping::ByName, 1);
        }
    }
}

void copyLineToWork(Work& w, const std::string& key, int kouNo, int gyoNo, ItemPath& path) {
    if (!w.headers.findKey({key}) || !w.lines.findKey({key, kouNo, gyoNo})) {
        return;
    }
    db::batchMove(w.lines, w.copyLines, db::BatchMapping::ByName, 1);
    if (const auto m = LinkedItemNo(w.lines.field("fHinCD"))) {
        path.enter(*m, NameOf(w.estimateName, key));
        copySubtreeToWork(w, key, *m, path);
        if (w.items.findKey({key, *m})) {
            db::batchMove(w.items, w.copyItems, db::BatchMapping::ByName, 1);
        }
    }
}

void rebaseWorkLineRefs(Work& w, const std::string& key, int kouNo) {
    w.copyLines.setRange({key, kouNo}, {key, kouNo});
    int p = 0;
    for (w.copyLines.first(); !w.copyLines.eof(); w.copyLines.next()) {
        ++p;
        if (!isRangeLine(w.copyLines.field("fGyoKu").asInteger())) {
            continue;
        }
        const long long shift = p - static_cast<long long>(w.copyLines.field("fGyoNo").asInteger());
        // A reference to a line before the copied block moves to the block's first line.
        const long long first = std::max(1LL, WholeNumberOf(w.copyLines.field("fMSu")) + shift);
        const long long last =
            std::max(first, std::max(1LL, WholeNumberOf(w.copyLines.field("fGSu")) + shift));
        w.copyLines.edit();
        w.copyLines.field("fMSu").setString(WholeNumberText(first));
        w.copyLines.field("fGSu").setString(WholeNumberText(last));
        w.copyLines.post();
    }
    w.copyLines.cancelRange();
}

void copyLines(Work& w, const std::string& key, int kouNo, const std::vector<int>& lines) {
    w.database().emptyTable(tablefile::M8WMEI);
    w.database().emptyTable(tablefile::M8WKBN);
    ItemPath path;
    path.enter(kouNo, NameOf(w.estimateName, key));
    // A line selected twice is copied once.
    std::vector<int> ordered = lines;
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    for (const int gyoNo : ordered) {
        copyLineToWork(w, key, kouNo, gyoNo, path);
    }
    rebaseWorkLineRefs(w, key, kouNo);
}

// --- shifts and numbers ---------------------------------------------------------------------

void shiftLineRefs(Work& w, const std::string& key, int kouNo, int count, int at) {
    rangeOnRangeLines(w.kinds, key, kouNo);
    for (w.kinds.first(); !w.kinds.eof(); w.kinds.next()) {
        const long long first = WholeNumberOf(w.kinds.field("fMSu"));
        const long long stored = WholeNumberOf(w.kinds.field("fGSu"));
        long long last = stored;
        // A line that stands directly below its range takes in a line inserted just above it.
        if (w.kinds.field("fGyoNo").asInteger() == last + 1) {
            ++last;
        }
        if (last < at) {
            continue;
        }
        w.kinds.edit();
        if (first > at) {
            w.kinds.field("fMSu").setString(WholeNumberText(first + count));
        }
        w.kinds.field("fGSu").setString(WholeNumberText(stored + count));
        w.kinds.post();
    }
    w.kinds.cancelRange();
}

std::set<int> itemNumbersOf(Work& w, const std::string& key) {
    std::set<int> used;
    w.items.setRange({key}, {key});
    for (w.items.first(); !w.items.eof(); w.items.next()) {
        used.insert(w.items.field("fKouNo").asInteger());
    }
    w.items.cancelRange();
    return used;
}

int nextFreeItemNo(const std::set<int>& used, int proposed) {
    if (!used.contains(proposed)) {
        return proposed;
    }
    int b = 1;
    while (used.contains(b)) {
        ++b;
    }
    return b;
}

// --- paste ----------------------------------------------------------------------------------

// A copied item and the number it takes in the target estimate.
struct NewItem {
    int source = 0;
    int target = 0;
    int parent = 0;  // target number of the item whose line links it
    bool hasCopiedRow = false;
};

// Every number a paste gives, settled before anything changes.
struct PastePlan {
    std::string sourceKey;
    int top = 0;                               // the copied item whose lines are pasted into the target item
    int topLines = 0;                          // how many
    std::vector<NewItem> items;                // depth first, in the order of their link lines
    std::map<std::pair<int, int>, int> links;  // (source item, source line) -> new item number
    bool tooMany = false;
};

// InsertWorkItem without inserting: walks the copied lines of `source` in line order and numbers
// the items of its link lines as the insertion meets them, each with the lowest free number
// unless its own is free.
void planItem(Work& w, PastePlan& plan, std::set<int>& used, ItemPath& path, int source, int target) {
    struct Linked {
        int gyoNo;
        int kouNo;
    };
    std::vector<Linked> linked;
    w.copyLines.setRange({plan.sourceKey, source}, {plan.sourceKey, source});
    for (w.copyLines.first(); !w.copyLines.eof(); w.copyLines.next()) {
        if (const auto m = LinkedItemNo(w.copyLines.field("fHinCD"))) {
            linked.push_back({w.copyLines.field("fGyoNo").asInteger(), *m});
        }
    }
    w.copyLines.cancelRange();
    for (const Linked& link : linked) {
        path.enter(link.kouNo, NameOf(w.estimateName, plan.sourceKey));
        const int e = nextFreeItemNo(used, link.kouNo);
        if (e > kMaxItemNo) {
            plan.tooMany = true;
            return;
        }
        used.insert(e);
        plan.links[{source, link.gyoNo}] = e;
        plan.items.push_back({link.kouNo, e, target, w.copyItems.findKey({plan.sourceKey, link.kouNo})});
        planItem(w, plan, used, path, link.kouNo, e);
        if (plan.tooMany) {
            return;
        }
    }
}

// The copied lines of `source` as lines `first`, `first` + 1, ... of item `target`.
void insertWorkLines(Work& w, const PastePlan& plan, const std::string& key, int source, int target,
                     int first) {
    const int gyoNoField = w.copyLines.field("fGyoNo").index();
    w.copyLines.setRange({plan.sourceKey, source}, {plan.sourceKey, source});
    int a = first;
    for (w.copyLines.first(); !w.copyLines.eof(); w.copyLines.next(), ++a) {
        w.lines.append();
        copyFieldsFrom(w.copyLines, w.lines, gyoNoField);
        w.lines.field("fMisNo").setString(key);
        w.lines.field("fKouNo").setInteger(target);
        w.lines.field("fGyoNo").setInteger(a);
        if (isRangeLine(w.copyLines.field("fGyoKu").asInteger())) {
            w.lines.field("fMSu").setString(
                WholeNumberText(WholeNumberOf(w.copyLines.field("fMSu")) + first - 1));
            w.lines.field("fGSu").setString(
                WholeNumberText(WholeNumberOf(w.copyLines.field("fGSu")) + first - 1));
        }
        const auto e = plan.links.find({source, w.copyLines.field("fGyoNo").asInteger()});
        if (e != plan.links.end()) {
            w.lines.field("fHinCD").setString(std::to_string(e->second));
            w.lines.field("fSHin").setInteger(e->second);
        }
        w.lines.post();
    }
    w.copyLines.cancelRange();
}

void insertItemRow(Work& w, const PastePlan& plan, const std::string& key, const NewItem& item) {
    w.items.append();
    if (item.hasCopiedRow && w.copyItems.findKey({plan.sourceKey, item.source})) {
        copyFieldsFrom(w.copyItems, w.items, w.copyItems.field("fTKin").index());
    }
    w.items.field("fMisNo").setString(key);
    w.items.field("fKouNo").setInteger(item.target);
    w.items.field("fFLG").setInteger(1);
    w.items.field("fOKouNo").setInteger(item.parent);
    w.items.post();
}

}  // namespace

// --- the window's commands -------------------------------------------------------------------

void DeleteLines(const CalcTables& tables, TotalsHost& host, std::string_view misNo, int kouNo,
                 const std::vector<int>& lines) {
    const std::string key(misNo);
    Work w(tables);
    db::Transaction tx(w.database());
    const std::vector<int> repeated = deleteLines(w, key, kouNo, lines);
    recalcItem(tables, host, key, kouNo);
    tx.commit();
    if (!repeated.empty()) {
        host.warn(TreeDamageMessage(NameOf(w.estimateName, key), repeated));
    }
}

void CopyLines(const CalcTables& tables, std::string_view misNo, int kouNo, const std::vector<int>& lines) {
    const std::string key(misNo);
    Work w(tables);
    db::Transaction tx(w.database());
    copyLines(w, key, kouNo, lines);
    tx.commit();
}

void CutLines(const CalcTables& tables, TotalsHost& host, std::string_view misNo, int kouNo,
              const std::vector<int>& lines) {
    const std::string key(misNo);
    Work w(tables);
    db::Transaction tx(w.database());
    copyLines(w, key, kouNo, lines);
    // Copying has already refused an item met twice, so the deletion meets none.
    deleteLines(w, key, kouNo, lines);
    recalcItem(tables, host, key, kouNo);
    tx.commit();
}

bool PasteWorkLines(const CalcTables& tables, TotalsHost& host, std::string_view misNo, int kouNo, int at) {
    const std::string key(misNo);
    Work w(tables);
    if (!w.headers.findKey({key}) || w.copyLines.isEmpty()) {
        return false;
    }

    // The estimate's items (item 0 not counted) and the copied ones may not exceed 999.
    std::set<int> used = itemNumbersOf(w, key);
    const int existing = static_cast<int>(used.size()) - (used.contains(0) ? 1 : 0);
    if (existing + w.copyItems.recordCount() > kMaxItemNo) {
        host.warn(std::string(kTooManyItemsMessage));
        return false;
    }

    // The top item: the one number of the copy without an item row of its own.
    PastePlan plan;
    w.copyLines.first();
    plan.sourceKey = w.copyLines.field("fMisNo").asString();
    int s = w.copyLines.field("fKouNo").asInteger();
    {
        ItemPath climb;
        while (w.copyItems.findKey({plan.sourceKey, s})) {
            climb.enter(s, NameOf(w.estimateName, plan.sourceKey));
            s = w.copyItems.field("fOKouNo").asInteger();
        }
    }
    plan.top = s;
    w.copyLines.setRange({plan.sourceKey, s}, {plan.sourceKey, s});
    plan.topLines = w.copyLines.recordCount();
    w.copyLines.cancelRange();

    ItemPath path;
    path.enter(s, NameOf(w.estimateName, plan.sourceKey));
    planItem(w, plan, used, path, s, kouNo);
    if (plan.tooMany) {
        host.warn(std::string(kTooManyItemsMessage));
        return false;
    }

    db::Transaction tx(w.database());
    shiftLineRefs(w, key, kouNo, plan.topLines, at);

    // Make room: from the last line backwards, every line at or after `at` moves down.
    std::vector<int> moving;
    w.lines.setRange({key, kouNo}, {key, kouNo});
    for (w.lines.first(); !w.lines.eof(); w.lines.next()) {
        const int gyoNo = w.lines.field("fGyoNo").asInteger();
        if (gyoNo >= at) {
            moving.push_back(gyoNo);
        }
    }
    w.lines.cancelRange();
    for (auto g = moving.rbegin(); g != moving.rend(); ++g) {
        if (w.lines.findKey({key, kouNo, *g})) {
            w.lines.edit();
            w.lines.field("fGyoNo").setInteger(*g + plan.topLines);
            w.lines.post();
        }
    }

    insertWorkLines(w, plan, key, plan.top, kouNo, at);
    for (const NewItem& item : plan.items) {
        insertItemRow(w, plan, key, item);
        insertWorkLines(w, plan, key, item.source, item.target, 1);
    }

    ItemTotals totals(tables, host);
    // An item whose row the copy lacked starts from its lines; deepest first, so that each sum
    // reaches its parent before the parent is summed.
    for (auto item = plan.items.rbegin(); item != plan.items.rend(); ++item) {
        if (!item->hasCopiedRow) {
            totals.RecalcTotals(key, item->target);
        }
    }
    totals.RecalcLineAmounts(key, kouNo, 0, 1);
    totals.RecalcSubtotalAndTaxLines(key, kouNo);
    totals.RecalcTotals(key, kouNo);
    tx.commit();
    return true;
}

void DeleteZeroLines(const CalcTables& tables, std::string_view misNo, int kouNo, bool zeroQuantity,
                     bool zeroPrice) {
    Work w(tables);
    db::Transaction tx(w.database());
    std::set<int> visited;
    deleteZeroLines(w, std::string(misNo), kouNo, zeroQuantity, zeroPrice, visited);
    tx.commit();
}

// --- single steps ---------------------------------------------------------------------------

std::vector<int> DeleteDetailLine(const CalcTables& tables, std::string_view misNo, int kouNo, int gyoNo) {
    Work w(tables);
    db::Transaction tx(w.database());
    std::vector<int> repeated = deleteDetailLine(w, std::string(misNo), kouNo, gyoNo);
    tx.commit();
    return repeated;
}

void ApplyLineRefShifts(const CalcTables& tables, std::string_view misNo, int kouNo) {
    Work w(tables);
    db::Transaction tx(w.database());
    applyLineRefShifts(w, std::string(misNo), kouNo);
    tx.commit();
}

void RenumberLines(const CalcTables& tables, std::string_view misNo, int kouNo) {
    Work w(tables);
    db::Transaction tx(w.database());
    renumberLines(w, std::string(misNo), kouNo);
    tx.commit();
}

void CopyLineToWork(const CalcTables& tables, std::string_view misNo, int kouNo, int gyoNo) {
    const std::string key(misNo);
    Work w(tables);
    db::Transaction tx(w.database());
    ItemPath path;
    path.enter(kouNo, NameOf(w.estimateName, key));
    copyLineToWork(w, key, kouNo, gyoNo, path);
    tx.commit();
}

void RebaseWorkLineRefs(const CalcTables& tables, std::string_view misNo, int kouNo) {
    Work w(tables);
    db::Transaction tx(w.database());
    rebaseWorkLineRefs(w, std::string(misNo), kouNo);
    tx.commit();
}

void ShiftLineRefs(const CalcTables& tables, std::string_view misNo, int kouNo, int count, int at) {
    Work w(tables);
    db::Transaction tx(w.database());
    shiftLineRefs(w, std::string(misNo), kouNo, count, at);
    tx.commit();
}

int NextFreeItemNo(const CalcTables& tables, std::string_view misNo, int proposed) {
    Work w(tables);
    return nextFreeItemNo(itemNumbersOf(w, std::string(misNo)), proposed);
}

}  // namespace core
