#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/db/session.h"
#include "platform/db/table.h"

// Set items: an item of the item master that stands for a list of member items, each with a
// multiplier. The lists are the rows of "M6HINSET.db" (`fCD` the set item, `fGyo` the row within
// the set, `fHinCD` the member, `fbai` the multiplier); a member carries "2" in its `fSetFlg` of
// "M8HINMEI.DB" while it belongs to a set. The routines here keep lists and marks consistent when
// a set or an item is deleted, and move set rows to and from the item master's undo and clipboard
// records.
namespace core {

class TFrmDbm;

// Where the item master's tables are: a session and an alias (or a folder). Each routine opens
// table objects of its own on it, so no caller's cursor or range moves.
struct ItemMasterTables {
    db::Session& session;
    std::string database;  // "ZOLTHIN6"
};

// The data module's current item master (Session2, "ZOLTHIN6").
ItemMasterTables ItemMasterTablesOf(TFrmDbm& dbm);

// One set row as the item master's set undo and clipboard files hold it: 28 bytes, little-endian.
struct TSetRow {
    static constexpr std::size_t kSize = 28;

    std::uint8_t kind = 0;    // the entry kind of the item master's files; not a field of the row
    std::int32_t fCD = 0;     // set item code
    std::int16_t fGyo = 0;    // row number within the set
    std::int32_t fHinCD = 0;  // member item code
    std::int16_t fBai = 0;    // multiplier
    std::int32_t foCD = 0;
    std::int32_t foHinCD = 0;

    // Bytes 0 kind, 1-3 zero, 4-7 fCD, 8-9 fGyo, 10-11 zero, 12-15 fHinCD, 16-17 fBai, 18-19 zero,
    // 20-23 foCD, 24-27 foHinCD.
    std::array<char, kSize> toBytes() const;
    // Throws std::invalid_argument unless `bytes` holds exactly kSize bytes.
    static TSetRow fromBytes(std::string_view bytes);
};

// `ReadSetRow`: fills `row` (all but its kind) from the current row of `set` ("M6HINSET.db"); an
// empty multiplier reads 1, other empty fields 0.
void ReadSetRow(db::Table& set, TSetRow& row);

// `WriteSetRow`: stores `row` into the current row of `set`, which the caller has put into insert
// or edit state and posts afterwards; the set code only when `withCode`.
void WriteSetRow(db::Table& set, const TSetRow& row, bool withCode);

// `DeleteItemSet`: deletes every row of set `code` and empties `fSetFlg` of each member that
// belongs to no other set. One transaction; a code without rows changes nothing.
void DeleteItemSet(const ItemMasterTables& tables, std::int32_t code);

// `RemoveItemFromSets`: deletes every row whose member is `item` and moves the following rows of
// each set up by one, so that the set's rows stay without gaps. One transaction.
void RemoveItemFromSets(const ItemMasterTables& tables, std::int32_t item);

}  // namespace core
