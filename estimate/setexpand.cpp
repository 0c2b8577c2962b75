#include "estimate/setexpand.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/rowops.h"
#include "core/schema.h"
#include "docfiles/undosnapshot.h"
#include "estimate/codeentry.h"
#include "estimate/misdocument.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/text/format.h"

namespace estimate {

namespace {

constexpr int kGuideRowMode = 38;

struct Member {
    std::int32_t code = 0;
    double multiplier = 1;
};

// The set rows of `setCode` in row order whose member the item master holds.
std::vector<Member> existingMembers(const core::ItemMasterTables& items, std::int32_t setCode) {
    db::Table set(items.session, items.database, std::string(core::tablefile::M6HINSET));
    db::Table hin(items.session, items.database, std::string(core::tablefile::M8HINMEI));
    set.open();
    hin.open();
    set.setRange({setCode}, {setCode});
    std::vector<Member> members;
    for (set.first(); !set.eof(); set.next()) {
        core::TSetRow row;
        core::ReadSetRow(set, row);
        if (hin.findKey({row.fHinCD})) {
            members.push_back({row.fHinCD, static_cast<double>(row.fBai)});
        }
    }
    return members;
}

// Moves the lines of item `kouNo` numbered `from` and above down by `count`, the last first so that
// no two lines share a number on the way.
void moveLinesDown(const core::CalcTables& tables, std::string_view key, int kouNo, int from, int count) {
    if (count == 0) {
        return;
    }
    db::Table lines(tables.work, tables.workDatabase, std::string(core::tablefile::M8MEISAI));
    lines.open();
    lines.setRange({std::string(key), kouNo}, {std::string(key), kouNo});
    std::vector<int> numbers;
    for (lines.first(); !lines.eof(); lines.next()) {
        const int n = lines.field("fGyoNo").asInteger();
        if (n >= from) {
            numbers.push_back(n);
        }
    }
    std::sort(numbers.rbegin(), numbers.rend());
    for (const int n : numbers) {
        if (lines.findKey({std::string(key), kouNo, n})) {
            lines.edit();
            lines.field("fGyoNo").setInteger(n + count);
            lines.post();
        }
    }
}

}  // namespace

int ExistingSetMembers(const core::ItemMasterTables& items, std::int32_t setCode) {
    return static_cast<int>(existingMembers(items, setCode).size());
}

void ExpandSetItem(MisDocument& doc, const core::CalcTables& tables, const core::ItemMasterTables& items,
                   core::ItemTotals& totals, DetailEntryHost& host, std::int32_t setCode, double setCount) {
    db::Table& mei = doc.TblMei;
    const std::string key = doc.key();
    const int shown = host.shownItem();
    const std::vector<Member> members = existingMembers(items, setCode);
    if (members.empty()) {
        return;
    }

    {
        // Posting a member runs only the before-post: renumbering and recalculation are done here
        // once for all members.
        db::ControlsDisabled quiet(mei);
        db::DetachEvent afterPost(mei.afterPost);
        db::DetachEvent afterInsert(mei.afterInsert);
        db::DetachEvent afterCancel(mei.afterCancel);

        const docfiles::WorkTables work = doc.workTables();
        docfiles::WriteWorkTableSnapshot(work, key, 1);
        docfiles::CopyUndoSnapshot(work, 1, 2);
        doc.host().setUndoAvailable(true);

        // Members that the item master lacks make no line, so the lines after the set move by the
        // number of lines that are made, leaving no gap.
        const int made = static_cast<int>(members.size());
        int count = 0;
        int moved = 0;
        int first = 0;
        if (mei.state() == db::TableState::Edit) {
            first = mei.field("fGyoNo").asInteger();
            count = made - 1;
            moved = first + 1;
        } else {
            first = host.entryState().FInsRow;
            count = made;
            moved = first;
        }

        // On failure the transaction rolls back; the line table's pending line is left to the
        // caller, since the assignment that called the expansion still writes into its buffer while
        // the exception passes.
        {
            db::Transaction transaction(*tables.work.database(tables.workDatabase));
            core::ShiftLineRefs(tables, key, shown, count, moved);
            moveLinesDown(tables, key, shown, moved, count);
            for (const Member& member : members) {
                if (mei.state() == db::TableState::Browse) {
                    mei.append();
                }
                mei.field("fGyoNo").setInteger(first);
                mei.field("fHinCD").setString(std::to_string(member.code));
                const double factor = member.multiplier * setCount;
                if (text::trimBlanks(mei.field("fTani").asString()) != "式") {
                    mei.field("fMSu").setFloat(factor);
                    mei.field("fGSu").setString(mei.field("fMSu").asString());
                } else {
                    // A lump-sum member stays one "式" whose prices cover the whole count; the
                    // tax-included and list prices go with it, before the unit price recomputes the
                    // amounts.
                    mei.field("fMSu").setString("1");
                    mei.field("fSouTan").setFloat(core::NumberOf(mei.field("fSouTan")) * factor);
                    mei.field("fTeiTan").setFloat(core::NumberOf(mei.field("fTeiTan")) * factor);
                    mei.field("fMTan").setFloat(core::NumberOf(mei.field("fMTan")) * factor);
                    mei.field("fMGen").setFloat(core::NumberOf(mei.field("fMGen")) * factor);
                }
                mei.post();
                ++first;
            }
            totals.RecalcLineAmounts(key, shown, 0, 0);
            totals.RecalcSubtotalAndTaxLines(key, shown);
            totals.RecalcTotals(key, shown);
            transaction.commit();
        }

        host.ShowKouItem(shown);
        mei.findKey({key, shown, first - 1});
        host.showInputGuide(kGuideRowMode);
        host.entryState().FInsRow = 0;
        if (!host.tableFormInput()) {
            host.entryState().FGridEditing = false;
            host.setGridRowMode();
        }
        doc.WriteRecovery();
    }
}

}  // namespace estimate
