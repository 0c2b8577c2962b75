#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "docfiles/mi6record.h"
#include "docfiles/recordfile.h"
#include "docfiles/zeio6.h"

namespace db {
class Table;
}

// The header and item records that the older formats (.mi5, .mi4, the 346-byte files) and the
// sibling programs' formats (.bk2, .ne1 ...) write alike: the current format's records cut to a
// smaller size and field table. Each writer names its sizes and tables and, through the hooks,
// what its format changes.
namespace docfiles {

struct OlderRecordLayout {
    std::size_t recordSize = 0;
    std::span<const RecordField> cover, terms, totals, item;
    std::size_t itemSlots = 0;  // items to an item record
};

// Changes the values read for a record (by record type, kCoverRecord ...) before they are encoded.
using RecordValuesHook = std::function<void(int type, FieldValues& values)>;
// Changes a record's bytes (a version word) once its fields are encoded.
using RecordBytesHook = std::function<void(int type, std::span<char> record)>;

// Header records A, B and C from `header`, standing on the estimate's header row; every byte not
// set is 0.
void WriteOlderHeaderRecords(RecordSink& out, const OlderRecordLayout& layout, db::Table& header,
                             const RecordValuesHook& adjust, const RecordBytesHook& stamp);
// The item records of estimate `key` in key order, `layout.itemSlots` items to a record; the last
// record's unused slots stay 0.
void WriteOlderItemRecords(RecordSink& out, const OlderRecordLayout& layout, const WorkTables& tables,
                           std::string_view key);

}  // namespace docfiles
