/*
 * Moves rows by driving the source's cursor and the destination's edit buffer directly, inside one
 * transaction. A column map is worked out first, then each row is converted, inserted and stepped
 * past. The source is silenced for the walk, and its saved position and former silence are put
 * back on success and failure alike.
 */
#include "platform/db/batchmove.h"

#include <vector>

#include "platform/db/convert.h"
#include "platform/db/tableimpl.h"

namespace db {

// --- batch move -------------------------------------------------------------------------------

int batchMove(Table& source, Table& destination, BatchMapping mapping, int recordCount) {
    if (&source == &destination)
        throw Error("同じテーブルオブジェクトの間では移動できません: " + source.tableName());
    source.open();
    destination.open();
    Table::Impl& s = *source.d_;
    Table::Impl& d = *destination.d_;
    s.checkBrowseMode();
    d.checkBrowseMode();
    // The source column of each destination column, or -1.
    std::vector<int> from(static_cast<std::size_t>(d.ncols), -1);
    // By position, two source columns and three destination columns give 0, 1, -1, and the copy
    // loop skips the -1.
    for (int c = 0; c < d.ncols; ++c) {
        if (mapping == BatchMapping::ByPosition)
            from[static_cast<std::size_t>(c)] = c < s.ncols ? c : -1;
        else
            from[static_cast<std::size_t>(c)] = s.info->findColumn(d.col(c).name);
    }
    s.db->checkRemote(false);
    s.ensureFresh();
    Table::Impl::Saved sourcePos = s.save();
    bool wasSilent = s.silent;
    s.silent = true;
    int moved = 0;
    try {
        Transaction tx(*d.db);
        // With a count the walk starts on the current row, so without such a row nothing moves.
        bool have = recordCount > 0 ? s.hasCur && !(s.eof && s.bof) : s.seekFirst();
        while (have && (recordCount <= 0 || moved < recordCount)) {
            d.beginEditBuffer();
            for (std::size_t c = 0; c < from.size(); ++c)
                if (from[c] >= 0)
                    d.buf[c] = convert::toStored(d.col(static_cast<int>(c)), s.value(from[c]));
            try {
                d.insertRow();
            } catch (const KeyViolation&) {
                // Thrown again so that the error names the destination table.
                throw KeyViolation(d.info->def.name);
            }
            ++moved;
            have = s.step(Table::Impl::Dir::Fwd);
        }
        tx.commit();
    } catch (...) {
        s.silent = wasSilent;
        s.restore(std::move(sourcePos));
        d.buf.clear();
        d.changed.clear();
        throw;
    }
    s.silent = wasSilent;
    s.restore(std::move(sourcePos));
    d.buf.clear();
    d.changed.clear();
    return moved;
}

}  // namespace db
