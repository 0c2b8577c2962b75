#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "masters/priceconversion.h"
#include "masters/pricefiles.h"

namespace db {
class Table;
}

// One run of a price import without its window: pass 1 updates the items whose external code is
// in the file, pass 2 appends the other lines as new items with codes from the conversion rows.
namespace masters {

// The report files, in the work folder.
inline constexpr std::string_view kKBRejectFile = "建設物価未処理データ.txt";
inline constexpr std::string_view kSKRejectFile = "積算資料未処理データ.txt";
inline constexpr std::string_view kSKOverflowFile = "積算資料品名オーバーデータ.txt";
inline constexpr std::string_view kOverflowHeading = "品名ｺｰﾄﾞ        読込データ";

struct PriceImportOptions {
    PricePublication publication = PricePublication::Kensetsu;
    bool fixed = false;                              // 建設物価: fixed-length records, else CSV
    bool updateNames = true;                         // "品名の更新": する
    std::string joinText = "_";                      // between 品目名 and 規格
    HalfWidthMode halfWidth = HalfWidthMode::Never;  // 積算資料
    std::vector<PriceRow> rows;
    double started = 0;        // the date-time on the reject file's first line
    std::string rejectPath;    // where the reject file goes; empty: not written
    std::string overflowPath;  // 積算資料: where the name overflow file goes; empty: not written
};

struct PriceImportCounters {
    std::uintmax_t read = 0;      // 読込件数
    std::uintmax_t updated = 0;   // 更新件数
    std::uintmax_t added = 0;     // 追加件数
    std::uintmax_t rejected = 0;  // 未処理件数
    std::uintmax_t overflow = 0;  // 品名ｵｰﾊﾞｰ件数 (積算資料)
    // Of the rejected lines, those that could not be read as lines of the file's kind; the reject
    // file holds each with its reason.
    std::uintmax_t unreadable = 0;
};

// A file with lines of which not one reads as a line of the publication's file of the chosen kind:
// it is no such price file, and the run changed nothing and wrote no report.
class PriceFileRefused : public std::runtime_error {
public:
    PriceFileRefused(std::uintmax_t line, std::string reason);
    std::uintmax_t line;  // the first such line, counted from 1 in the file
    std::string reason;   // why it could not be read
};

// The new item code `key` would get through `rows` now, without taking it: 建設物価 keys by their
// 6-digit number, 積算資料 keys as texts (分類２ + 表コード). Throws PriceRowError for a bad row.
int NewCodeThroughRows(PricePublication publication, const std::vector<PriceRow>& rows, db::Table& items,
                       db::Table& classes, std::string_view key);

class PriceImport {
public:
    // The class messages of the conversion rows ("start Hme error" ...).
    PriceCodeAllocator::Warn warn;
    // Pass 1 counts input bytes, pass 2 the lines set aside; called now and then, and at each end.
    std::function<void(int pass, std::uintmax_t done, std::uintmax_t total)> progress;

    // Runs both passes in one transaction of the item master's database. The conversion rows are
    // checked first (PriceRowError before anything is read). A line that cannot be used goes to
    // the reject file with its reason and the run goes on, unless no line at all could be read:
    // PriceFileRefused, with the master as it was. A read or table failure throws and
    // leaves the item master as it was; the report files are written only when the run commits.
    // `items` and `classes`: open, "M8HINMEI.DB" and "M7HIMST.DB"; `units`: "TaniTbl.db", open, or
    // null. `size`: the input's size in bytes, for the progress.
    PriceImportCounters run(std::istream& in, std::uintmax_t size, db::Table& items, db::Table& classes,
                            db::Table* units, const PriceImportOptions& options);

    const PriceImportCounters& counters() const { return counters_; }
    // After a committed run: why a report file could not be put in place; empty when all were.
    const std::string& reportError() const { return reportError_; }
    // The rows after the last committed run: 積算資料's last-assigned cells filled in.
    const std::vector<PriceRow>& rows() const { return rows_; }

private:
    PriceImportCounters counters_;
    std::vector<PriceRow> rows_;
    std::string reportError_;
};

}  // namespace masters
