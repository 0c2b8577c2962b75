/*
 * Imports a price file into the item master in two passes over one transaction. The lookups
 * (classes, codes in use, external codes, unit texts) are read into memory first. The first pass
 * then streams the input, updating matched items and holding unmatched lines in memory, and the
 * second turns those into new items with codes from one allocator shared by the run. Both reports
 * grow as CP932 strings, are staged on disk just before the commit and renamed into place after
 * it. An exception on the way cancels an open edit and leaves the transaction uncommitted.
 */
#include "masters/priceimport.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "core/linecode.h"
#include "core/money.h"
#include "masters/itemmaster.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/text/cp932.h"
#include "platform/text/datetime.h"

namespace masters {
namespace {

namespace fs = std::filesystem;

// Counted in lines in both passes, although the first one reports its position in bytes.
constexpr std::uintmax_t kProgressEvery = 256;

// A report file written beside its place and renamed into it only when the run has committed;
// a run that fails leaves the previous report where it was.
class StagedReport {
public:
    // The scratch file sits in the target's own folder, so placing it is a plain rename. The
    // stream is closed before it is tested because buffered bytes may fail to be written as late
    // as that. A constructor that throws gets no destructor call, so the scratch file is removed
    // here too.
    StagedReport(const std::string& target, std::string_view bytes) : target_(target) {
        temp_ = target_.parent_path() / ("~$" + target_.filename().string() + ".tmp");
        std::ofstream out(temp_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temp_, ec);
            throw std::runtime_error("\r\n" + target + " を作成できません");
        }
    }
    // Covers both an exception before the commit and a failed rename. The error_code overload
    // keeps a failed removal from throwing during unwinding.
    ~StagedReport() {
        if (!placed_) {
            std::error_code ec;
            fs::remove(temp_, ec);
        }
    }
    // A copy would be a second owner and could delete the scratch file under the first.
    StagedReport(const StagedReport&) = delete;
    StagedReport& operator=(const StagedReport&) = delete;

    // False when the rename failed; the scratch file is then removed.
    bool place() {
        std::error_code ec;
        fs::rename(temp_, target_, ec);
        placed_ = !ec;
        return placed_;
    }

private:
    fs::path target_;
    fs::path temp_;
    bool placed_ = false;
};

// A line of pass 1 without a matching item, for pass 2.
struct SetAside {
    std::string raw;
    PriceLine line;
};

class LineReader {
public:
    explicit LineReader(std::istream& in) : in_(in) {}
    // The next line without its end (CR LF or LF); nullopt at the end of the input.
    std::optional<std::string> next() {
        std::string line;
        if (!std::getline(in_, line, '\n')) {
            // getline fails at the normal end as well as on a read error; check() throws for the
            // latter, so a broken read is not taken for a short file.
            check();
            return std::nullopt;
        }
        check();
        // Counted before the CR is dropped, so the sum follows the input: "AB\r\n" adds 3 + 1 = 4,
        // while a last line "AB" without a line end adds 2.
        bytes_ += line.size() + (in_.eof() ? 0 : 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return line;
    }
    std::uintmax_t bytes() const { return bytes_; }

private:
    void check() const {
        if (in_.bad()) {
            throw std::runtime_error("\r\n入力ファイルの読込みに失敗しました");
        }
    }
    std::istream& in_;
    std::uintmax_t bytes_ = 0;
};

std::set<int> itemClasses(db::Table& classes) {
    std::set<int> out;
    for (classes.first(); !classes.eof(); classes.next()) {
        out.insert(classes.field("fCD").asInteger());
    }
    return out;
}

// The codes in use and, when asked, the first item of each external code (in code order, as a
// search through the table finds it).
void scanItems(db::Table& items, std::string_view externalField, std::vector<bool>& used,
               std::unordered_map<std::string, std::int32_t>* byExternalCode) {
    // Indexed directly by item code, hence one element more than the highest code. Codes outside
    // that range are not marked but still enter the external code map.
    used.assign(static_cast<std::size_t>(core::code::kLastItem) + 1, false);
    const db::Field code = items.field("fCD");
    const db::Field external = items.field(externalField);
    for (items.first(); !items.eof(); items.next()) {
        const int c = code.asInteger();
        if (c >= 0 && c < static_cast<int>(used.size())) {
            used[static_cast<std::size_t>(c)] = true;
        }
        if (byExternalCode != nullptr && !external.isNull()) {
            // emplace keeps an existing entry, so of several items sharing an external code the
            // first one read is the one that gets updated.
            byExternalCode->emplace(external.asString(), c);
        }
    }
}

}  // namespace

// The base is initialised before the members, so the message is built from `reason` before it is
// moved away.
PriceFileRefused::PriceFileRefused(std::uintmax_t line, std::string reason)
    : std::runtime_error("line " + std::to_string(line) + ": " + reason),
      line(line),
      reason(std::move(reason)) {}

// Builds a throwaway allocator from the present state of the tables, with no receiver for
// warnings. The "fCD" argument merely fills the external field parameter, which goes unused when
// no map is passed.
int NewCodeThroughRows(PricePublication publication, const std::vector<PriceRow>& rows, db::Table& items,
                       db::Table& classes, std::string_view key) {
    std::vector<bool> used;
    scanItems(items, "fCD", used, nullptr);
    PriceCodeAllocator allocator(PriceRulesFromRows(publication, rows), itemClasses(classes), std::move(used),
                                 {});
    return publication == PricePublication::Kensetsu ? allocator.NewCodeForKB(key)
                                                     : allocator.NewCodeForSK(key);
}

// `rows_` is replaced after the commit, so a run that throws leaves the rows of the last committed
// one, while the counters restart here and keep whatever a failed run had reached.
PriceImportCounters PriceImport::run(std::istream& in, std::uintmax_t size, db::Table& items,
                                     db::Table& classes, db::Table* units,
                                     const PriceImportOptions& options) {
    counters_ = {};
    reportError_.clear();
    const bool kensetsu = options.publication == PricePublication::Kensetsu;
    PriceCodeAllocator::Warn warnings = warn;

    // What the run looks up, read once: the classes, the codes in use, the external codes and the
    // unit codes.
    std::vector<PriceRule> rules = PriceRulesFromRows(options.publication, options.rows);
    std::set<int> classSet = itemClasses(classes);
    std::vector<bool> used;
    std::unordered_map<std::string, std::int32_t> byExternalCode;
    scanItems(items, kensetsu ? "fExpCD1" : "fExpCD2", used, &byExternalCode);
    std::unordered_map<int, std::string> unitTexts;
    if (units != nullptr && kensetsu) {
        for (units->first(); !units->eof(); units->next()) {
            unitTexts.emplace(static_cast<int>(units->field("fCD").asInteger()),
                              units->field("fTan").asString());
        }
    }
    PriceCodeAllocator allocator(std::move(rules), classSet, std::move(used), warnings);

    std::string reject =
        text::toSjis("更新開始　" + text::formatDateTime("yyyy/mm/dd hh:nn:ss", options.started)) + "\r\n";
    std::string overflow = text::toSjis(kOverflowHeading) + "\r\n";
    const auto rejectLine = [&](std::string_view raw, std::string_view reason) {
        // The raw bytes are already CP932 and go in unchanged; just the reason needs converting.
        reject.append(raw);
        if (!reason.empty()) {
            reject += '\t';
            reject += text::toSjisLossy(reason);
        }
        reject += "\r\n";
        ++counters_.rejected;
    };
    // The item name of a line, cut to `fMei`; 積算資料 reports a name that does not fit.
    const auto itemName = [&](const PriceLine& line, std::string_view raw, std::int64_t code) {
        std::string name = line.name + options.joinText + line.standard;
        if (!kensetsu) {
            name = ConvertName(options.halfWidth, name);
            // Measured after the half-width conversion, so a name that fits once narrowed is not
            // reported. A joined name of 42 full-width characters left as it is takes 84 bytes, so
            // it is reported and cut to 80.
            if (text::sjisWidth(name) > kItemNameWidth) {
                overflow += std::to_string(code) + "\t";
                overflow.append(raw);
                overflow += "\r\n";
                ++counters_.overflow;
            }
        }
        return text::fitSjis(name, kItemNameWidth);
    };

    // Declared outside the try block, so the transaction is still open while the handler cancels a
    // pending edit.
    db::Transaction transaction(items.database());
    db::ControlsDisabled quiet(items);
    const db::Field fCD = items.field("fCD");
    const db::Field fMei = items.field("fMei");
    const db::Field fTanka = items.field("fTanka");
    try {
        // Pass 1: prices (and names) of the items already there; the rest set aside.
        LineReader reader(in);
        std::vector<SetAside> setAside;
        std::optional<std::pair<std::uintmax_t, std::string>> firstUnreadable;
        std::optional<KBLayout> layout;
        if (kensetsu) {
            // This line is consumed without being parsed or counted as read. Empty input leaves
            // `layout` unset, which skips the loop below and its use of `*layout`.
            if (const std::optional<std::string> first = reader.next()) {
                layout = DetectKBLayout(options.fixed, *first);
            }
        }
        const bool longLayout = layout && IsLongLayout(*layout);
        const auto report = [this](int pass, std::uintmax_t done, std::uintmax_t total) {
            if (progress) {
                progress(pass, done, total);
            }
        };
        if (!kensetsu || layout) {
            while (const std::optional<std::string> raw = reader.next()) {
                ++counters_.read;
                if (counters_.read % kProgressEvery == 0) {
                    report(1, reader.bytes(), size);
                }
                PriceLine line = kensetsu ? ParseKBLine(*layout, *raw) : ParseSKLine(*raw);
                if (!line.reason.empty()) {
                    if (counters_.unreadable++ == 0) {
                        // 建設物価's first line only chose the layout.
                        firstUnreadable.emplace(counters_.read + (kensetsu ? 1 : 0), line.reason);
                    }
                    rejectLine(*raw, line.reason);
                    continue;
                }
                const auto found = byExternalCode.find(line.key);
                if (found == byExternalCode.end()) {
                    // The raw bytes are kept with the parsed values because the second pass may
                    // still have to write them to a report.
                    setAside.push_back({*raw, std::move(line)});
                    continue;
                }
                // The code came from the scan at the start, so a miss means the table no longer
                // matches it, and the whole run is given up.
                if (!items.findKey({db::Value(found->second)})) {
                    throw std::runtime_error("\r\n品名ﾏｽﾀの読込みに失敗しました");
                }
                items.edit();
                fTanka.setFloat(core::Money::fromTicks(line.priceTicks).toReal());
                // Short 建設物価 layouts carry no 品目名, so writing the name would replace a good one
                // with little more than the join text.
                if (options.updateNames && (longLayout || !kensetsu)) {
                    fMei.setString(itemName(line, *raw, found->second));
                }
                items.post();
                ++counters_.updated;
            }
        }
        // One readable line is enough to go on: with 3 read and 2 unreadable, the 2 are rejected
        // and the run continues. A file without data lines is not refused either, and still yields
        // reports holding just their headings.
        if (counters_.read > 0 && counters_.unreadable == counters_.read) {
            throw PriceFileRefused(firstUnreadable->first, firstUnreadable->second);
        }
        report(1, size, size);

        // Pass 2: the lines set aside become new items, or go to the reject file.
        std::uintmax_t done = 0;
        for (const SetAside& entry : setAside) {
            if (++done % kProgressEvery == 0) {
                report(2, done, setAside.size());
            }
            const PriceLine& line = entry.line;
            // 積算資料 picks the code by the class key, while the item stores the line's own key as
            // its external code.
            const int code =
                kensetsu ? allocator.NewCodeForKB(line.key) : allocator.NewCodeForSK(line.classKey);
            // Zero means no code was given; the line is rejected without a reason text.
            if (code == 0) {
                rejectLine(entry.raw, {});
                continue;
            }
            items.append();
            fCD.setInteger(code);
            if (kensetsu) {
                if (longLayout) {
                    fMei.setString(itemName(line, entry.raw, code));
                }
                items.field("fExpCD1").setString(line.key);
                if (line.unitCode) {
                    // A blank or unknown unit code, or a run without a unit table, leaves the unit
                    // unset.
                    if (const auto unit = unitTexts.find(*line.unitCode); unit != unitTexts.end()) {
                        items.field("fTani").setString(text::fitSjis(unit->second, kItemUnitWidth));
                    }
                }
            } else {
                fMei.setString(itemName(line, entry.raw, code));
                items.field("fExpCD2").setString(line.key);
                // Narrowed just when too wide: セット takes 6 bytes and becomes ｾｯﾄ with 3, which
                // fits the 4 without being cut.
                const std::string unit =
                    text::sjisWidth(line.unit) > kItemUnitWidth ? ToHalfWidth(line.unit) : line.unit;
                items.field("fTani").setString(text::fitSjis(unit, kItemUnitWidth));
                items.field("fTiiki").setString(text::fitSjis(line.area, kItemAreaWidth));
            }
            fTanka.setFloat(core::Money::fromTicks(line.priceTicks).toReal());
            PrepareItemForPost(items);
            items.post();
            ++counters_.added;
        }
        report(2, setAside.size(), setAside.size());

        // Staged before the commit so that an unwritable folder still fails the run with the
        // master unchanged. If the second file cannot be written, unwinding removes the first.
        std::optional<StagedReport> rejectFile;
        std::optional<StagedReport> overflowFile;
        if (!options.rejectPath.empty()) {
            rejectFile.emplace(options.rejectPath, reject);
        }
        if (!kensetsu && !options.overflowPath.empty()) {
            overflowFile.emplace(options.overflowPath, overflow);
        }
        transaction.commit();
        // The items are in: a report that cannot be put in place is said, not taken for a failed run.
        for (auto [file, target] :
             {std::pair{&rejectFile, &options.rejectPath}, std::pair{&overflowFile, &options.overflowPath}}) {
            if (*file && !(*file)->place()) {
                reportError_ += "\r\n" + *target + " を作成できません";
            }
        }
    } catch (...) {
        // Rethrowing with a bare throw keeps the exception's type, so callers can still tell
        // PriceFileRefused from other failures.
        if (items.editing()) {
            items.cancel();
        }
        throw;
    }
    rows_ = options.rows;
    for (const PriceRule& rule : allocator.rules()) {
        // `rule.row` counts from 1, so rule row 3 is rows_[2].
        PriceRow& row = rows_[static_cast<std::size_t>(rule.row) - 1];
        if (!kensetsu && rule.lastAssigned > 0) {
            // Gives a short row its full number of cells before the ninth is written. A rule whose
            // last assigned value is 0 leaves its row as it was.
            row.resize(static_cast<std::size_t>(PriceRowCells(options.publication)));
            row[8] = std::to_string(rule.lastAssigned);
        }
    }
    return counters_;
}

}  // namespace masters
