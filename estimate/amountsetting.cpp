/*
 * Fits the prices of an estimate, or of one of its items, to a target amount by multiplying the
 * changeable unit prices by one ratio. ValidateKinInput turns the typed text into a target and
 * exclusions, ComputeRatio derives the ratio from the stored totals, and Apply writes the new
 * prices and recalculates the totals. Rounding each price makes the sum drift from the target, so
 * Apply puts the difference on one remainder line, which RemainderLine reports afterwards.
 * CopyEstimateRows makes a scratch copy under a second key, and the preview functions pair its
 * rows with those of the original. Settings are stored as two comma-text lines.
 */
#include "estimate/amountsetting.h"

#include <cmath>
#include <map>
#include <vector>

#include "core/formulatables.h"
#include "core/itemtree.h"
#include "core/linecode.h"
#include "core/rounding.h"
#include "core/settingsrecord.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/text/commatext.h"
#include "platform/text/format.h"

namespace estimate {

namespace {

// Highest category that scaleItem changes: a line in category 9899 is scaled, one in 9900 keeps
// its price even when no exclusion names it.
constexpr int kLastMaterialCategory = 9899;

// Rounds to whole units with the program-wide amount rounding. Amounts must go through this one
// function so that line amounts, linked items and the remainder line round alike.
double roundedAmount(double value) {
    return core::RoundAmount(core::AmountRounding, 0, value);
}

std::string numberText(double value) {
    return text::floatToStr(value);
}

}  // namespace

// --- kinset.dat ---

std::string FormatKinSettings(const KinSettings& s) {
    // The first line holds the band indexes and the second the exclusion boxes; ParseKinSettings
    // reads them back by position, so the order of lines and values is the format.
    std::vector<std::string> bands;
    for (int b : s.bands) {
        bands.push_back(std::to_string(b));
    }
    return text::commaTextLine(bands) +
           text::commaTextLine(std::vector<std::string>(s.boxes.begin(), s.boxes.end()));
}

// Accepts partial input: a missing line, a short line or a bad value leaves the remaining bands at
// `defaults`, and boxes without a stored value are not assigned.
KinSettings ParseKinSettings(std::string_view bytes, const BandSettings& defaults) {
    KinSettings s;
    s.bands = defaults;
    const std::vector<std::vector<std::string>> lines = text::readCommaTextLines(bytes);
    if (!lines.empty()) {
        for (std::size_t i = 0; i < s.bands.size() && i < lines[0].size(); ++i) {
            const std::optional<int> index = text::parseInt(lines[0][i]);
            // Each band has its own upper limit. An index outside 0 to that limit is dropped on
            // its own and the other bands of the line are still read.
            if (index && *index >= 0 && *index <= kBandMaxIndex[i]) {
                s.bands[i] = *index;
            }
        }
    }
    if (lines.size() > 1) {
        for (std::size_t i = 0; i < s.boxes.size() && i < lines[1].size(); ++i) {
            // Box texts are taken over unchecked; ValidateKinInput judges them when the input is
            // used.
            s.boxes[i] = lines[1][i];
        }
    }
    return s;
}

// --- rules ---

bool IsChangeable(const Exclusions& exclusions, int category, int code) {
    // A 0 in a row matches everything on its side: {200, 0} locks all of category 200, {0, 1500}
    // locks code 1500 in every category, and {200, 1500} locks only that pair.
    for (const Exclusion& row : exclusions) {
        // A row left blank is 0 on both sides. Without this skip it would match every line and
        // nothing could be changed.
        if (row.category == 0 && row.code == 0) {
            continue;
        }
        if ((row.category == 0 || category == row.category) && (row.code == 0 || code == row.code)) {
            return false;
        }
    }
    return true;
}

// Picks the rounding setting for a price. The six bands run 0 to 99, 100 to 999, 1000 to 9999 and
// so on up to 9,999,999. With price 250 and a setting of 3 in the second band the result is 2; a
// setting of 0 gives -1, as does a price that lies in no band.
int BandDigits(const BandSettings& bands, double price) {
    double low = 0;
    double high = 99;
    for (int band = 0; band < 6; ++band) {
        if (price >= low && price <= high) {
            return bands[static_cast<std::size_t>(band)] - 1;
        }
        // Steps to the next band: after 0 to 99 comes low 100 and high 999, then low 1000 and high
        // 9999.
        low = high + 1;
        high = low * 10 - 1;
    }
    return -1;
}

// Negative `digits` means that no band rounding applies, so the product is rounded to the usual
// price decimals instead of to a chosen place.
double ScaledPrice(double price, double ratio, int digits, int fHasu) {
    if (digits < 0) {
        return core::RoundAmount(fHasu, core::PriceDecimals, price * ratio);
    }
    return core::RoundToPlace(fHasu, digits, price * ratio);
}

KinCheck ValidateKinInput(std::string_view target, const std::array<std::string, 10>& boxes) {
    KinCheck check;
    KinInput input;
    // An empty target is read as 0, so that it gets the same refusal as a typed 0 or text that is
    // no number.
    const std::optional<double> t = target.empty() ? std::optional<double>(0) : text::parseFloat(target);
    if (!t || *t == 0) {
        check.refusal = {"\r\n設定金額を入力してください", {}, ui::MessageKind::Error};
        return check;
    }
    input.target = *t;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // An empty box leaves its side of the exclusion at 0, which IsChangeable reads as "any".
        if (boxes[i].empty()) {
            continue;
        }
        const std::optional<int> v = text::parseInt(boxes[i]);
        // Boxes come in pairs, category first and code second: boxes 0 and 1 fill exclusion row 0,
        // boxes 8 and 9 fill row 4.
        const bool category = i % 2 == 0;
        if (category && (!v || *v < 100 || *v > 9999)) {
            check.refusal = {"\r\n品種コードは100から9999の値で入力してください", {}, ui::MessageKind::Error};
            // `focus` counts boxes from 1, so a bad value in boxes[2] gives 3. A refused target
            // leaves `focus` untouched.
            check.focus = static_cast<int>(i) + 1;
            return check;
        }
        if (!category && (!v || !core::IsItemCode(*v))) {
            check.refusal = {
                "\r\n品名コードは1001から90999の値で入力してください", {}, ui::MessageKind::Error};
            check.focus = static_cast<int>(i) + 1;
            return check;
        }
        Exclusion& row = input.exclusions[i / 2];
        (category ? row.category : row.code) = *v;
    }
    check.input = input;
    return check;
}

// Returns the sales amount and the cost of the whole estimate (`kouNo` 0) or of one item, both 0
// when the row is not found. The header's `fKin` includes the tax `fZei`, which is taken off here;
// an item's sales amount is summed from its category totals.
std::array<double, 2> CurrentAmounts(const core::CalcTables& tables, std::string_view misNo, int kouNo) {
    const std::string key(misNo);
    if (kouNo == 0) {
        db::Table headers(tables.work, tables.workDatabase, "M8KENMEI.DB");
        headers.open();
        if (!headers.findKey({key})) {
            return {0, 0};
        }
        return {core::NumberOf(headers.field("fKin")) - core::NumberOf(headers.field("fZei")),
                core::NumberOf(headers.field("fGenka"))};
    }
    db::Table items(tables.work, tables.workDatabase, "M8KBN.DB");
    items.open();
    if (!items.findKey({key, kouNo})) {
        return {0, 0};
    }
    double amount = 0;
    for (const char* f : {"fTZai", "fTRou", "fTKei", "fTEKei", "fTEKei1", "fTEKei2"}) {
        amount += core::NumberOf(items.field(f));
    }
    return {amount, core::NumberOf(items.field("fTGen"))};
}

// --- the work ---

struct AmountSetting::Header {
    // These stay 0 when Apply finds no header row for the key.
    int fHasu = 0;
    int fZHasu = 0;
    int fZRitsu = 0;
};

AmountSetting::AmountSetting(const core::CalcTables& tables, core::TotalsHost& host, std::string misNo,
                             int kouNo, AmountSettingRequest request)
    : tables_(tables), host_(host), key_(std::move(misNo)), kouNo_(kouNo), request_(request) {
    db::Table drv(tables_.work, tables_.workDatabase, "M8drv.DB");
    drv.open();
    drv.first();
    // With no settings row, the category and code of the remainder line are not loaded here.
    // scaleItem needs both before it picks such a line.
    if (!drv.isEmpty()) {
        const core::SettingsRecord settings(drv);
        fHaHin_ = settings.fHaHin();
        fHaHinCD_ = settings.fHaHinCD();
    }
}

// Sums the amounts under `item` that the exclusions lock, linked items included. The mode decides
// whether sales amounts or costs are added up.
double AmountSetting::fixedAmount(int item, core::ItemPath& path) {
    path.enter(item, core::NameOf(tables_.estimateName, key_));
    db::Table lines(tables_.work, tables_.workDatabase, "M8MEISAI.DB");
    lines.open();
    lines.setRange({key_, item}, {key_, item});
    // Links are gathered first and followed only after the table is closed, so the recursion does
    // not keep one open line table per level.
    struct Link {
        int item;
        double quantity;
    };
    std::vector<Link> links;
    double fixed = 0;
    for (lines.first(); !lines.eof(); lines.next()) {
        // Line kinds above kAutoFormula are left out here, in scaleItem and in correctRemainder.
        // The three tests must agree, or the ratio and the remainder would be worked out over
        // different lines.
        if (lines.field("fGyoKu").asInteger() > core::linekind::kAutoFormula) {
            continue;
        }
        const std::optional<int> code = core::ReadCode(lines.field("fHinCD"));
        if (!code) {
            continue;
        }
        if (const auto linked = core::LinkedItemNo(lines.field("fHinCD"))) {
            links.push_back({*linked, core::NumberOf(lines.field("fMSu"))});
        } else if (!IsChangeable(request_.exclusions, lines.field("fHinsyu").asInteger(), *code)) {
            fixed += core::NumberOf(lines.field(request_.mode == 0 ? "fKin" : "fGen"));
        }
    }
    lines.close();
    for (const Link& link : links) {
        // A linked item counts as often as its link line says: a locked amount of 250 in an item
        // linked with quantity 3 adds 750. The rounding is done at every level.
        fixed += roundedAmount(link.quantity * fixedAmount(link.item, path));
    }
    path.leave(item);
    return fixed;
}

// Solves for the factor on the free material amount, where m is the stored material total and f
// its locked part. Returns a refusal instead when even a factor of 0 would leave the total above
// the target.
AmountRatio AmountSetting::ComputeRatio() {
    core::ItemPath path;
    const double f = fixedAmount(kouNo_, path);
    double m = 0;
    if (kouNo_ == 0) {
        db::Table headers(tables_.work, tables_.workDatabase, "M8KENMEI.DB");
        headers.open();
        if (headers.findKey({key_})) {
            m = core::NumberOf(headers.field(request_.mode == 0 ? "fZai" : "fZGen"));
        }
    } else {
        db::Table items(tables_.work, tables_.workDatabase, "M8KBN.DB");
        items.open();
        if (items.findKey({key_, kouNo_})) {
            m = core::NumberOf(items.field(request_.mode == 0 ? "fTZai" : "fTZGen"));
        }
    }
    AmountRatio result;
    // Nothing to scale when no material amount is left free (M = F, also M = 0).
    if (m == 0 || m == f) {
        return result;
    }
    // `current - m` is the part of the amount that is not material and stays as it is. With target
    // 1100, current 1000, m 800 and f 300, that part is 200 and the ratio is (1100 - 200 - 300) /
    // 500 = 1.2; check: 500 * 1.2 + 300 + 200 = 1100.
    const double r = (request_.target - (request_.current - m) - f) / (m - f);
    if (r < 0) {
        result.refusal = "\r\n設定金額が金額変更しない部分の金額を下回っています。";
        return result;
    }
    result.ratio = r;
    return result;
}

// Multiplies the prices of the changeable lines of `item` and of the items linked from it, and
// notes the remainder line on the way. It writes row by row and relies on Apply for the
// transaction and for the totals of the starting item.
void AmountSetting::scaleItem(int item, double ratio, const Header& header, core::ItemPath& path) {
    path.enter(item, core::NameOf(tables_.estimateName, key_));
    db::Table lines(tables_.work, tables_.workDatabase, "M8MEISAI.DB");
    lines.open();
    lines.setRange({key_, item}, {key_, item});
    core::ItemTotals totals(tables_, host_);
    const bool estimate = request_.mode == 0;
    for (lines.first(); !lines.eof(); lines.next()) {
        if (lines.field("fGyoKu").asInteger() > core::linekind::kAutoFormula) {
            continue;
        }
        const std::optional<int> code = core::ReadCode(lines.field("fHinCD"));
        if (!code) {
            continue;
        }
        const int category = lines.field("fHinsyu").asInteger();
        // Stands before the link, category and exclusion tests, so a line whose own price is
        // locked can still take the remainder. Once `remainderGyoNo_` is set, later matches are
        // ignored.
        if (remainderGyoNo_ == 0 && fHaHin_ && fHaHinCD_ && category == *fHaHin_ && *code == *fHaHinCD_) {
            remainderKouNo_ = item;
            remainderGyoNo_ = lines.field("fGyoNo").asInteger();
        }
        if (const auto sub = core::LinkedItemNo(lines.field("fHinCD"))) {
            // Depth first, so that the remainder line is the first one met in line order through
            // the sub-items; the sub-item's subtotal and tax lines, totals and link line follow
            // before the walk goes on.
            scaleItem(*sub, ratio, header, path);
            totals.RecalcSubtotalAndTaxLines(key_, *sub);
            totals.RecalcTotals(key_, *sub);
            continue;
        }
        // Leaves alone codes below kClassSize, categories outside 1 to 9899 and lines that an
        // exclusion locks.
        if (*code < core::code::kClassSize || category < 1 || category > kLastMaterialCategory ||
            !IsChangeable(request_.exclusions, category, *code)) {
            continue;
        }
        const char* priceField = estimate ? "fMTan" : "fMGen";
        const double price = core::NumberOf(lines.field(priceField));
        // The band comes from the old price, not the scaled one: 95 times 1.2 is 114, yet it is
        // rounded by the setting for 0 to 99.
        const double scaled = ScaledPrice(price, ratio, BandDigits(request_.bands, price), header.fHasu);
        lines.edit();
        lines.field(priceField).setString(numberText(scaled));
        if (estimate) {
            const double quantity = core::NumberOf(lines.field("fMSu"));
            // The amount is built from the rounded price, so quantity times the stored price
            // matches the stored amount. This is also where the sum starts to drift from the
            // target.
            const double amount = roundedAmount(quantity * scaled);
            lines.field("fKin").setString(numberText(amount));
            lines.field("fZai").setFloat(amount);
            const double taxIncluded =
                core::RoundWithRate(header.fZHasu, core::PriceDecimals, header.fZRitsu, scaled);
            lines.field("fSouTan").setFloat(taxIncluded);
            // Built from the tax-included unit price that was just rounded, not from `fKin` plus
            // tax, so the two can differ by rounding.
            lines.field("fSouKin").setFloat(roundedAmount(quantity * taxIncluded));
        } else {
            // CostQtyMode chooses which quantity field the cost is multiplied by; correctRemainder
            // has to make the same choice.
            const double q = core::NumberOf(lines.field(core::CostQtyMode == 1 ? "fGSu" : "fMSu"));
            const double cost = roundedAmount(q * scaled);
            lines.field("fGen").setFloat(cost);
            lines.field("fZGen").setFloat(cost);
        }
        lines.post();
    }
    path.leave(item);
}

// Adds what is missing to the target to the unit price of the remainder line. Runs after
// scaleItem, which has found that line and brought the linked items' totals up to date.
void AmountSetting::correctRemainder(const Header& header, bool realEstimate) {
    if (remainderGyoNo_ == 0) {
        return;
    }
    const bool estimate = request_.mode == 0;
    db::Table lines(tables_.work, tables_.workDatabase, "M8MEISAI.DB");
    lines.open();
    lines.setRange({key_, kouNo_}, {key_, kouNo_});
    double sum = 0;
    for (lines.first(); !lines.eof(); lines.next()) {
        if (lines.field("fGyoKu").asInteger() <= core::linekind::kAutoFormula) {
            sum += core::NumberOf(lines.field(estimate ? "fKin" : "fGen"));
        }
    }
    // The remainder line may belong to a linked item, outside the range of `kouNo_`, so the range
    // is lifted before the search.
    lines.cancelRange();
    if (!lines.findKey({key_, remainderKouNo_, remainderGyoNo_})) {
        return;
    }
    lines.edit();
    const double quantity = core::NumberOf(lines.field("fMSu"));
    if (estimate) {
        // The whole difference goes on the unit price, so it is met exactly only with quantity 1.
        // With target 10000, sum 9997 and price 500, the price becomes 503: quantity 1 adds 3 to
        // the amount, quantity 2 adds 6.
        const double price = core::NumberOf(lines.field("fMTan")) + (request_.target - sum);
        lines.field("fMTan").setString(numberText(price));
        lines.field("fKin").setString(numberText(roundedAmount(quantity * price)));
    } else {
        const double price = core::NumberOf(lines.field("fMGen")) + (request_.target - sum);
        const double q = core::NumberOf(lines.field(core::CostQtyMode == 1 ? "fGSu" : "fMSu"));
        lines.field("fMGen").setString(numberText(price));
        lines.field("fGen").setFloat(roundedAmount(q * price));
    }
    if (realEstimate) {
        const double taxIncluded = core::RoundWithRate(header.fZHasu, core::PriceDecimals, header.fZRitsu,
                                                       core::NumberOf(lines.field("fMTan")));
        lines.field("fSouTan").setFloat(taxIncluded);
        lines.field("fSouKin").setFloat(roundedAmount(quantity * taxIncluded));
    }
    core::ItemTotals totals(tables_, host_);
    // Called between edit and post, after the new amount is set, so the split works on the
    // corrected amount and is saved with the same post.
    totals.SplitAmountByCategory(lines);
    lines.post();
    // The starting item is recalculated by Apply in any case; only a remainder line in another
    // item needs its totals redone here.
    if (remainderKouNo_ != kouNo_) {
        totals.RecalcSubtotalAndTaxLines(key_, remainderKouNo_);
        totals.RecalcTotals(key_, remainderKouNo_);
    }
}

void AmountSetting::Apply(double ratio, bool realEstimate) {
    db::Table headers(tables_.work, tables_.workDatabase, "M8KENMEI.DB");
    headers.open();
    Header header;
    if (headers.findKey({key_})) {
        const core::FormulaHeader values = core::FormulaHeaderOf(headers);
        header = {values.fHasu, values.fZHasu, values.fZRitsu};
    }
    // Scaling, remainder and totals form one transaction with the commit last, so the new prices
    // are not committed without totals that fit them.
    db::Transaction tx(headers.database());
    // Cleared on each run, because scaleItem takes a set line number as "already found" and would
    // keep the line of an earlier Apply.
    remainderKouNo_ = 0;
    remainderGyoNo_ = 0;
    core::ItemPath path;
    scaleItem(kouNo_, ratio, header, path);
    correctRemainder(header, realEstimate);
    core::ItemTotals totals(tables_, host_);
    totals.RecalcSubtotalAndTaxLines(key_, kouNo_);
    totals.RecalcTotals(key_, kouNo_);
    tx.commit();
}

// Gives item number and line number, in that order. Empty until Apply has met a matching line.
std::optional<std::pair<int, int>> AmountSetting::RemainderLine() const {
    if (remainderGyoNo_ == 0) {
        return std::nullopt;
    }
    return std::pair{remainderKouNo_, remainderGyoNo_};
}

// --- the scratch copy and its preview ---

std::string TargetMissedMessage(double target, double reached, bool remainderLine) {
    // Amounts are whole units, so a gap below 0.5 counts as met and gives an empty message. Target
    // 10000 and reached 10003 reports a difference of 3; a shortfall shows as negative.
    if (std::abs(reached - target) < 0.5) {
        return {};
    }
    const auto amount = [](double v) { return text::formatFloat("#,##0", v); };
    std::string message = "\r\n設定金額 " + amount(target) + " 円に対し、金額は " + amount(reached) +
                          " 円になりました（差 " + amount(reached - target) + " 円）。\r\n";
    message +=
        remainderLine
            ? "単価の端数処理による差を端数調整品番の行で調整しましたが、その行の数量が 1 でないため"
              "差が残っています。"
            : "端数調整品番の行がないため、単価の端数処理による差が残っています。\r\n"
              "初期設定（明細入力）の端数調整品番の行を数量 1 で入れておくと、差はその行で調整されます。";
    return message;
}

// Replaces the estimate `to` with a copy of `from` in one transaction. The two keys must differ,
// because the rows under `to` are deleted before the copying starts.
void CopyEstimateRows(const core::CalcTables& tables, std::string_view from, std::string_view to) {
    db::Table probe(tables.work, tables.workDatabase, "M8KENMEI.DB");
    probe.open();
    db::Transaction tx(probe.database());
    core::DeleteEstimateRows(tables, to);
    for (const char* file : {"M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB", "M6memo.db", "M7Grid.DB"}) {
        // Two objects on the same table: one keeps its place in the walk over `from` while the
        // other appends under `to`.
        db::Table source(tables.work, tables.workDatabase, file);
        db::Table target(tables.work, tables.workDatabase, file);
        source.open();
        target.open();
        source.setRange({std::string(from)}, {std::string(from)});
        for (source.first(); !source.eof(); source.next()) {
            target.append();
            for (int i = 0; i < source.fieldCount(); ++i) {
                const db::Field value = source.field(i);
                // A null field is not set, so an empty value is not turned into a zero or an empty
                // text.
                if (!value.isNull()) {
                    target.field(i).setValue(value.value());
                }
            }
            // Must follow the field loop, which has just copied the old key into this field.
            target.field("fMisNo").setString(to);
            target.post();
        }
    }
    tx.commit();
}

// Lists the lines of one item with their present values and, matched by line number, those of the
// scratch copy. A line without a partner there is still listed, with its new values left unset.
std::vector<PreviewLine> PreviewLines(const core::CalcTables& tables, std::string_view key,
                                      std::string_view scratchKey, int kouNo) {
    db::Table lines(tables.work, tables.workDatabase, "M8MEISAI.DB");
    lines.open();
    struct After {
        std::string mTan, kin, mGen, gen;
    };
    std::map<int, After> copy;
    lines.setRange({std::string(scratchKey), kouNo}, {std::string(scratchKey), kouNo});
    for (lines.first(); !lines.eof(); lines.next()) {
        copy[lines.field("fGyoNo").asInteger()] = {
            lines.field("fMTan").asString(), lines.field("fKin").asString(), lines.field("fMGen").asString(),
            lines.field("fGen").asString()};
    }
    std::vector<PreviewLine> shown;
    lines.setRange({std::string(key), kouNo}, {std::string(key), kouNo});
    for (lines.first(); !lines.eof(); lines.next()) {
        PreviewLine l;
        l.fGyoNo = lines.field("fGyoNo").asInteger();
        l.fHinCD = lines.field("fHinCD").asString();
        l.fMei = lines.field("fMei").asString();
        l.fMSu = lines.field("fMSu").asString();
        l.fTani = lines.field("fTani").asString();
        l.fMTan = lines.field("fMTan").asString();
        l.fKin = lines.field("fKin").asString();
        l.fMGen = lines.field("fMGen").asString();
        l.fGen = lines.field("fGen").asString();
        if (const auto it = copy.find(l.fGyoNo); it != copy.end()) {
            l.fNewMTan = it->second.mTan;
            l.fNewKin = it->second.kin;
            l.fNewMGen = it->second.mGen;
            l.fNewGen = it->second.gen;
        }
        shown.push_back(std::move(l));
    }
    return shown;
}

// Text that is no number is shown as it stands, and empty text stays empty.
std::string PreviewNumberText(std::string_view value) {
    if (value.empty()) {
        return {};
    }
    const std::optional<double> v = text::parseFloat(value);
    return v ? text::formatFloat(",#.###;;#", *v) : std::string(value);
}

// Returns the name and the amount before and after for the whole estimate or for one item. `cost`
// selects cost fields instead of sales fields.
std::optional<PreviewAmounts> PreviewItemAmounts(const core::CalcTables& tables, std::string_view key,
                                                 std::string_view scratchKey, int kouNo, bool cost) {
    PreviewAmounts amounts;
    if (kouNo == 0) {
        db::Table headers(tables.work, tables.workDatabase, "M8KENMEI.DB");
        headers.open();
        // `fKin` is shown with the tax still in it, unlike in CurrentAmounts.
        const char* field = cost ? "fGenka" : "fKin";
        if (headers.findKey({std::string(key)})) {
            amounts.before = core::NumberOf(headers.field(field));
            amounts.name = headers.field("fKMei").asString();
        }
        if (headers.findKey({std::string(scratchKey)})) {
            amounts.after = core::NumberOf(headers.field(field));
        }
        return amounts;
    }
    // An item's figures are read from the line that links it, found through the index by estimate
    // key and the item number as code text. Without such a line under `key` there is no result; a
    // line missing only under `scratchKey` leaves `after` unset.
    db::Table links(tables.work, tables.workDatabase, "M8MEISAI.DB", "MeiIX2");
    links.open();
    const std::string code = std::to_string(kouNo);
    const char* field = cost ? "fMGen" : "fMTan";
    if (!links.findKey({std::string(key), code})) {
        return std::nullopt;
    }
    amounts.name = links.field("fMei").asString();
    amounts.before = core::NumberOf(links.field(field));
    if (links.findKey({std::string(scratchKey), code})) {
        amounts.after = core::NumberOf(links.field(field));
    }
    return amounts;
}

}  // namespace estimate
