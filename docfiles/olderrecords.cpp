/*
 * Turns an estimate's table rows into fixed-size records and hands them one by one to a sink. The
 * header function reads one row three times, once for each record's field table, and lets the
 * caller's hooks change the values and then the bytes; the item function walks the key's rows and
 * packs several into a record. Both start each record zero-filled, so what the field tables do not
 * cover stays 0.
 */
#include "docfiles/olderrecords.h"

#include <optional>
#include <vector>

#include "core/schema.h"
#include "docfiles/mi6rows.h"
#include "platform/db/table.h"

namespace docfiles {

namespace {

// A record of the layout's size, its type in the first byte and every other byte 0.
class OlderRecord {
public:
    OlderRecord(std::size_t size, int type) : bytes_(size, '\0') { bytes_[0] = static_cast<char>(type); }
    std::span<char> span() { return bytes_; }
    void writeTo(RecordSink& out) const { out.write(bytes_.data()); }

private:
    std::vector<char> bytes_;
};

}  // namespace

void WriteOlderHeaderRecords(RecordSink& out, const OlderRecordLayout& layout, db::Table& header,
                             const RecordValuesHook& adjust, const RecordBytesHook& stamp) {
    const std::pair<int, std::span<const RecordField>> records[] = {
        {kCoverRecord, layout.cover}, {kTermsRecord, layout.terms}, {kTotalsRecord, layout.totals}};
    for (const auto& [type, fields] : records) {
        // The hooks' order matters: `adjust` sees values not yet encoded, `stamp` the finished
        // bytes, so no field written later can cover what it sets. Either may be empty.
        FieldValues values = readFields(header, fields);
        if (adjust) {
            adjust(type, values);
        }
        OlderRecord r(layout.recordSize, type);
        encodeFields(r.span(), fields, values);
        if (stamp) {
            stamp(type, r.span());
        }
        r.writeTo(out);
    }
}

void WriteOlderItemRecords(RecordSink& out, const OlderRecordLayout& layout, const WorkTables& tables,
                           std::string_view key) {
    auto items = openTable(tables, core::tablefile::M8KBN);
    items->setRange({db::Value(key)}, {db::Value(key)});
    std::optional<OlderRecord> record;
    std::size_t slot = 0;
    for (items->first(); !items->eof(); items->next()) {
        // A record is begun only when an item needs it, so an estimate without items writes none.
        if (!record) {
            record.emplace(layout.recordSize, kItemRecord);
        }
        encodeFields(record->span(), layout.item, readFields(*items, layout.item), slot);
        // With two slots, five items give three records: two written here when full, the third
        // after the loop with its second slot still 0.
        if (++slot == layout.itemSlots) {
            record->writeTo(out);
            record.reset();
            slot = 0;
        }
    }
    if (record) {
        record->writeTo(out);
    }
}

}  // namespace docfiles
