/*
 * Keeps the set table of the item master consistent and converts its rows between table fields, a
 * TSetRow and a fixed byte record. Deleting a set also clears the set flag of members that no
 * other set holds, while removing an item from its sets closes the gap in the row numbers. Both
 * operations open several table objects on the same data, one in key order and one through the
 * member index, and make all their changes before a single commit at the end.
 */
#include "core/setitems.h"

#include <stdexcept>
#include <vector>

#include "core/schema.h"
#include "core/tfrmdbm.h"
#include "platform/db/database.h"

namespace core {

namespace {

// A table object of the item master, open.
class MasterTable : public db::Table {
public:
    MasterTable(const ItemMasterTables& tables, std::string_view file, std::string index = {})
        : db::Table(tables.session, tables.database, std::string(file), std::move(index)) {
        open();
    }
};

// Writes the lowest byte first, whatever the machine's own order: a 16-bit 258 becomes 02 01. The
// caller must leave sizeof(T) bytes of room from at.
template <class T>
void put(std::array<char, TSetRow::kSize>& bytes, std::size_t at, T value) {
    auto u = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[at + i] = static_cast<char>(u & 0xFF);
        u = static_cast<std::make_unsigned_t<T>>(u >> 8);
    }
}

// Rebuilds the value from the highest byte down. The cast to unsigned char keeps a byte of 0x80 or
// more from being sign-extended over the others; FE FF read as 16 bits gives -2.
template <class T>
T get(std::string_view bytes, std::size_t at) {
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) {
        u = static_cast<std::make_unsigned_t<T>>((u << 8) | static_cast<unsigned char>(bytes[at + i]));
    }
    return static_cast<T>(u);
}

std::int32_t int32Of(const db::Field& f) {
    return static_cast<std::int32_t>(f.asInteger());
}

}  // namespace

ItemMasterTables ItemMasterTablesOf(TFrmDbm& dbm) {
    return {dbm.Session2, std::string(kAliasHin)};
}

// Each field starts at a multiple of four, which leaves gaps after the kind and the two 16-bit
// fields. The array starts out zeroed, so the gaps are zero and equal rows give equal bytes.
std::array<char, TSetRow::kSize> TSetRow::toBytes() const {
    std::array<char, kSize> bytes{};
    bytes[0] = static_cast<char>(kind);
    put(bytes, 4, fCD);
    put(bytes, 8, fGyo);
    put(bytes, 12, fHinCD);
    put(bytes, 16, fBai);
    put(bytes, 20, foCD);
    put(bytes, 24, foHinCD);
    return bytes;
}

// Accepts only the exact record length, so the fixed offsets stay in bounds. The gap bytes are
// ignored.
TSetRow TSetRow::fromBytes(std::string_view bytes) {
    if (bytes.size() != kSize) {
        throw std::invalid_argument("セット行のレコードは 28 バイトです（" + std::to_string(bytes.size()) +
                                    " バイトありました）。");
    }
    TSetRow row;
    row.kind = static_cast<std::uint8_t>(bytes[0]);
    row.fCD = get<std::int32_t>(bytes, 4);
    row.fGyo = get<std::int16_t>(bytes, 8);
    row.fHinCD = get<std::int32_t>(bytes, 12);
    row.fBai = get<std::int16_t>(bytes, 16);
    row.foCD = get<std::int32_t>(bytes, 20);
    row.foHinCD = get<std::int32_t>(bytes, 24);
    return row;
}

void ReadSetRow(db::Table& set, TSetRow& row) {
    row.fCD = int32Of(set.field("fCD"));
    row.fGyo = static_cast<std::int16_t>(set.field("fGyo").asInteger());
    row.fHinCD = int32Of(set.field("fHinCD"));
    const db::Field bai = set.field("fBai");
    // A null fBai counts as 1, while a stored 0 stays 0.
    row.fBai = bai.isNull() ? std::int16_t{1} : static_cast<std::int16_t>(bai.asInteger());
    row.foCD = int32Of(set.field("foCD"));
    row.foHinCD = int32Of(set.field("foHinCD"));
}

// Only sets field values: the caller puts the table into edit or insert state first and posts
// afterwards. Without withCode the row's fCD is left untouched.
void WriteSetRow(db::Table& set, const TSetRow& row, bool withCode) {
    if (withCode) {
        set.field("fCD").setInteger(row.fCD);
    }
    set.field("fGyo").setInteger(row.fGyo);
    set.field("fHinCD").setInteger(row.fHinCD);
    set.field("fBai").setInteger(row.fBai);
    set.field("foCD").setInteger(row.foCD);
    set.field("foHinCD").setInteger(row.foHinCD);
}

void DeleteItemSet(const ItemMasterTables& tables, std::int32_t code) {
    MasterTable set(tables, tablefile::M6HINSET);
    MasterTable byMember(tables, tablefile::M6HINSET, "fHinCD");
    MasterTable items(tables, tablefile::M8HINMEI);
    db::Transaction tx(set.database());

    std::vector<std::int32_t> members;
    // This range stays in force until the rows are deleted below, so that loop too sees only this
    // set.
    set.setRange({code}, {code});
    for (set.first(); !set.eof(); set.next()) {
        members.push_back(int32Of(set.field("fHinCD")));
    }
    for (const std::int32_t member : members) {
        // The set's own rows still exist at this point, so only a row with a different code
        // counts. If item 7 is in sets 1 and 2, deleting set 1 finds the row of set 2 and the flag
        // stays.
        bool inOtherSet = false;
        byMember.setRange({member}, {member});
        for (byMember.first(); !byMember.eof() && !inOtherSet; byMember.next()) {
            inOtherSet = int32Of(byMember.field("fCD")) != code;
        }
        byMember.cancelRange();
        if (!inOtherSet && items.findKey({member})) {
            items.edit();
            items.field("fSetFlg").clear();
            items.post();
        }
    }
    set.first();
    while (!set.eof()) {
        // Deleting brings the next row up to the cursor, so a call to next here would skip rows.
        set.del();
    }
    set.cancelRange();
    tx.commit();
}

void RemoveItemFromSets(const ItemMasterTables& tables, std::int32_t item) {
    MasterTable set(tables, tablefile::M6HINSET);
    MasterTable byMember(tables, tablefile::M6HINSET, "fHinCD");
    db::Transaction tx(set.database());
    // Each round deletes one row, so the loop ends.
    while (byMember.findKey({item})) {
        const std::int32_t code = int32Of(byMember.field("fCD"));
        const int row = static_cast<int>(byMember.field("fGyo").asInteger());
        byMember.del();

        // The numbers are gathered before any edit, because fGyo is part of the key and changing
        // it during the walk would move rows under the cursor.
        std::vector<int> following;
        set.setRange({code}, {code});
        for (set.first(); !set.eof(); set.next()) {
            const int gyo = static_cast<int>(set.field("fGyo").asInteger());
            if (gyo > row) {
                following.push_back(gyo);
            }
        }
        set.cancelRange();
        // Upward in row order: the number each row takes has just been given up.
        for (const int gyo : following) {
            // With rows 1 to 4 and row 2 removed, 3 becomes 2 and then 4 becomes 3. An item listed
            // twice in a set is still handled, as the outer loop searches afresh after the
            // renumbering.
            if (set.findKey({code, gyo})) {
                set.edit();
                set.field("fGyo").setInteger(gyo - 1);
                set.post();
            }
        }
    }
    tx.commit();
}

}  // namespace core
