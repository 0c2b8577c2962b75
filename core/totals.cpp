/*
 * Keeps an estimate's stored totals in step with its lines, from a single line up to the header.
 * RecalcTotals sums the lines of one item; RollUpItemTotals then carries the result to the line
 * that links this item in its parent, and so on upward, while RecalcLinkLine adjusts the parent's
 * subtotal and tax lines. Above the starting item only differences are applied (minus old, plus
 * new), so those stored totals must already be right. Line amounts are summed as stored, so the
 * lines must be up to date before RecalcTotals runs. Several table objects share the line table,
 * each with its own position, and a recalculation that posts runs in one transaction.
 */
#include "core/totals.h"

#include <algorithm>
#include <vector>

#include "core/formulatables.h"
#include "core/linecode.h"
#include "core/money.h"
#include "core/rounding.h"
#include "core/schema.h"
#include "core/settingsrecord.h"
#include "platform/db/database.h"

namespace core {

namespace {

constexpr int kUnlinked = 1000;  // `fOKouNo` of an item that no line links

// Positions 14 to 21 of the totals record in each kind of row; 0 to 13 are the amount columns.
constexpr std::array<const char*, 8> kItemFields = {"fTZei",    "fTKake1",  "fTKake2",  "fTSouKin",
                                                    "fTNyukin", "fTKakeF1", "fTKakeF2", "fTTeiKin"};
// Same order as the item fields above, because readRecord and writeRecord pair the rows by
// position alone. A link line has no columns of its own for these values, so it borrows others:
// its fMasTan holds a labour-factor amount, while the fMasTan of a tax line holds the tax base.
constexpr std::array<const char*, 8> kLinkFields = {"fMKake1", "fMasTan", "fMasGen", "fSouKin",
                                                    "fTanStr", "fMKake4", "fMKake5", "fTeiKin"};
constexpr std::array<const char*, 8> kHeaderFields = {"fZei",    "fBuKin",  "fBuGen",  "fSouKin",
                                                      "fNyukin", "fBuKin2", "fBuGen2", "fTeiKin"};
// Indexes into a TotalsRecord. They must follow the order of the three field arrays, since
// position kTax + i is read from and written to entry i.
constexpr int kTax = 14;
constexpr int kFactorEst = 15;  // labour-factor amount, estimate side
constexpr int kFactorCost = 16;
constexpr int kTaxIncluded = 17;
constexpr int kPayments = 18;
constexpr int kFactorTotalEst = 19;  // labour-factor total, estimate side
constexpr int kFactorTotalCost = 20;
constexpr int kListPrice = 21;

// Which lines count where. The item totals take kinds 0 to 4 and the price word (7); a subtotal
// kinds 0 to 4; a tax base kinds 0 to 3.
bool countsInItem(int kind) {
    return IsAmountLine(kind) || IsPriceWordLine(kind);
}
bool countsInSubtotal(int kind) {
    return IsAmountLine(kind);
}
bool countsInTaxBase(int kind) {
    return IsPricedLine(kind);
}

// Whether the walk of the subtotal or tax line numbered `own`, over the lines `first` to `last`,
// takes line `n`: the walk goes up from `first` and stops past `last` or at its own line.
bool rangeTakes(int first, int last, int own, int n) {
    if (n < first || n > last) {
        return false;
    }
    return !(own >= first && own <= n);
}

TotalsRecord readRecord(db::Table& row, std::string_view firstAmount,
                        const std::array<const char*, 8>& rest) {
    TotalsRecord r{};
    const AmountColumns amounts(row, firstAmount);
    for (int i = 0; i < kAmountColumnCount; ++i) {
        r[i] = NumberOf(amounts[i]);
    }
    for (int i = 0; i < 8; ++i) {
        r[kTax + i] = NumberOf(row.field(rest[i]));
    }
    return r;
}

// The link line's carried values; its payments are a money text, empty counting 0.
TotalsRecord readLinkRecord(db::Table& line) {
    TotalsRecord r = readRecord(line, kLineFirstAmountField, kLinkFields);
    r[kPayments] = AsMoney(r[kPayments]);
    return r;
}

// Sets the 22 values of a record into the current row. The caller puts the row into edit state
// first and posts it afterwards.
void writeRecord(db::Table& row, std::string_view firstAmount, const std::array<const char*, 8>& rest,
                 const TotalsRecord& r) {
    const AmountColumns amounts(row, firstAmount);
    for (int i = 0; i < kAmountColumnCount; ++i) {
        amounts[i].setFloat(r[i]);
    }
    for (int i = 0; i < 8; ++i) {
        row.field(rest[i]).setFloat(r[kTax + i]);
    }
}

}  // namespace

// A subtotal or tax line by its number, with the first and last line of the range it covers.
struct ItemTotals::SubtotalRef {
    int gyoNo = 0;
    int first = 0;
    int last = 0;
};

// The line table is opened through five objects, so that a walk or range in one does not move the
// row being edited in another: lines_ edits, scan_ adds up ranges, walk_ sums an item, links_
// finds link lines and kinds_ selects lines by kind.
ItemTotals::ItemTotals(const CalcTables& tables, TotalsHost& host)
    : host_(host),
      headers_(tables.work, tables.workDatabase, std::string(tablefile::M8KENMEI)),
      items_(tables.work, tables.workDatabase, std::string(tablefile::M8KBN)),
      lines_(tables.work, tables.workDatabase, std::string(tablefile::M8MEISAI)),
      scan_(tables.work, tables.workDatabase, std::string(tablefile::M8MEISAI)),
      links_(tables.work, tables.workDatabase, std::string(tablefile::M8MEISAI), "MeiIX2"),
      kinds_(tables.work, tables.workDatabase, std::string(tablefile::M8MEISAI), "MeiIX4"),
      walk_(tables.work, tables.workDatabase, std::string(tablefile::M8MEISAI)),
      drv_(tables.work, tables.workDatabase, std::string(tablefile::M8drv)),
      kis_(tables.masters, tables.masterDatabase, std::string(tablefile::M6KIS)),
      hsy_(tables.masters, tables.masterDatabase, std::string(tablefile::M7HINCD)),
      estimateName_(tables.estimateName) {}

ItemTotals::~ItemTotals() = default;

void ItemTotals::openTables() {
    for (db::Table* t : {&headers_, &items_, &lines_, &scan_, &links_, &kinds_, &walk_}) {
        EnsureOpen(*t);
    }
}

// Covers the tables of openTables. The settings and master tables are left out because no method
// here edits them.
void ItemTotals::resetAfterFailure() {
    ResetAfterFailure({&headers_, &items_, &lines_, &scan_, &links_, &kinds_, &walk_});
}

// The tax rate in percent and the rounding mode from the estimate's header. Without a header the
// result keeps the defaults of TaxSettings.
ItemTotals::TaxSettings ItemTotals::taxSettings(std::string_view misNo) {
    TaxSettings s;
    if (headers_.findKey({std::string(misNo)})) {
        s.rate = headers_.field("fZRitsu").asInteger();
        s.mode = headers_.field("fZHasu").asInteger();
    }
    return s;
}

// Collects the item's lines of one kind in line order. The list is complete before the caller
// edits anything, so posting lines cannot disturb the walk over the index.
std::vector<ItemTotals::SubtotalRef> ItemTotals::rangeLines(std::string_view misNo, int kouNo, int kind) {
    const std::string key(misNo);
    std::vector<SubtotalRef> refs;
    kinds_.setRange({key, kouNo, kind}, {key, kouNo, kind});
    for (kinds_.first(); !kinds_.eof(); kinds_.next()) {
        // Subtotal and tax lines have no quantities: their two quantity fields hold the first and
        // last line number of the range.
        refs.push_back({kinds_.field("fGyoNo").asInteger(), WholeNumberOf(kinds_.field("fMSu")),
                        WholeNumberOf(kinds_.field("fGSu"))});
    }
    std::sort(refs.begin(), refs.end(), [](const auto& a, const auto& b) { return a.gyoNo < b.gyoNo; });
    return refs;
}

// --- RecalcTotals ---------------------------------------------------------------------------

void ItemTotals::RecalcTotals(std::string_view misNo, int kouNo) {
    // Sums the item's lines into t, stores them in the item's row, lets the roll-up turn t and p
    // into the new and old values of the topmost link line, and applies that difference to the
    // header. Item 0 has no row of its own here and goes straight to the header.
    openTables();
    const std::string key(misNo);
    bool headerPosted = false;
    try {
        db::Transaction tx(headers_.database());
        if (!headers_.findKey({key})) {
            tx.commit();  // nothing written: no rollback to make the table objects reload
            return;
        }

        TotalsRecord t{};
        double rouTan = 0;
        double rouGen = 0;
        // The range gives only the first two key parts, so it spans all lines of the item.
        walk_.setRange({key, kouNo}, {key, kouNo});
        const AmountColumns amounts(walk_, kLineFirstAmountField);
        for (walk_.first(); !walk_.eof(); walk_.next()) {
            const int kind = walk_.field("fGyoKu").asInteger();
            // A payment line counts as payment only; without the early continue its amount would
            // also raise the estimate total.
            if (kind == linekind::kPayment) {
                t[kPayments] += NumberOf(amounts[0]);
                continue;
            }
            if (!countsInItem(kind)) {
                continue;
            }
            for (int i = 0; i < kAmountColumnCount; ++i) {
                t[i] += NumberOf(amounts[i]);
            }
            t[kTaxIncluded] += NumberOf(walk_.field("fSouKin"));
            t[kListPrice] += NumberOf(walk_.field("fTeiKin"));
            // Tax is counted twice on purpose: in the first amount column with the other lines,
            // and here in a position of its own.
            if (kind == linekind::kTax) {
                t[kTax] += NumberOf(amounts[0]);
            }
            // A link line already carries the tax, labour and payments of the item it links,
            // multiplied by its quantity, so they are added as they stand. For other lines labour
            // is quantity times factor: quantity 4 with fKake 0.5 gives 2.
            if (LinkedItemNo(walk_.field("fHinCD"))) {
                t[kTax] += NumberOf(walk_.field("fMKake1"));
                t[kFactorEst] += NumberOf(walk_.field("fMasTan"));
                t[kFactorCost] += NumberOf(walk_.field("fMasGen"));
                const db::Field payments = walk_.field("fTanStr");
                if (!payments.isNull()) {
                    t[kPayments] += AsMoney(NumberOf(payments));
                }
                t[kFactorTotalEst] += NumberOf(walk_.field("fMKake4"));
                t[kFactorTotalCost] += NumberOf(walk_.field("fMKake5"));
            } else {
                const double kake = NumberOf(walk_.field("fKake"));
                const double estimate = NumberOf(walk_.field("fMSu")) * kake;
                const double cost = NumberOf(walk_.field("fGSu")) * kake;
                t[kFactorTotalEst] += estimate;
                t[kFactorTotalCost] += cost;
                // A composite line's labour is in its composite price already.
                if (kind != linekind::kComposite) {
                    t[kFactorEst] += estimate;
                    t[kFactorCost] += cost;
                }
            }
            // Not a sum: the last line with a value other than zero decides, and zero lines leave
            // the earlier value in place.
            if (const double v = NumberOf(walk_.field("fRouTan")); v != 0) {
                rouTan = v;
            }
            if (const double v = NumberOf(walk_.field("fRouGen")); v != 0) {
                rouGen = v;
            }
        }

        TotalsRecord p{};
        bool reached = true;
        if (kouNo == 0) {
            // With the header's own old values as p, the update below (old minus p plus t) comes
            // out as t, so item 0 replaces the header totals.
            p = readRecord(headers_, kHeaderFirstAmountField, kHeaderFields);
        } else {
            if (items_.findKey({key, kouNo})) {
                items_.edit();
                writeRecord(items_, kItemFirstAmountField, kItemFields, t);
                items_.field("fRouTan").setFloat(AsMoney(rouTan));
                items_.field("fRouGen").setFloat(AsMoney(rouGen));
                items_.post();
            }
            // Both records are changed by the call. When it returns true, t and p hold what the
            // link line in item 0 contributes now and what it contributed before, no longer the
            // totals of kouNo.
            reached = RollUpItemTotals(misNo, kouNo, rouGen, rouTan, t, p);
        }

        // When the roll-up stops early the header stays as it was, but the item rows and link
        // lines written so far are still committed.
        if (reached) {
            if (!headers_.findKey({key})) {
                tx.commit();  // the item totals just rolled up stay true to their lines
                return;
            }
            headers_.edit();
            const AmountColumns h(headers_, kHeaderFirstAmountField);
            for (int i = 0; i < kAmountColumnCount; ++i) {
                // For a header amount of 10000, an old contribution of 1000 and a new one of 1500,
                // this stores 10500.
                h[i].setFloat(NumberOf(h[i]) - p[i] + t[i]);
            }
            for (int i = kTax; i <= kListPrice; ++i) {
                const db::Field f = headers_.field(kHeaderFields[i - kTax]);
                if (i == kPayments && headers_.field("fNyuKu").asInteger() != 0) {
                    continue;  // the header's payments are kept by hand
                }
                f.setFloat(i == kTax && kouNo == 0 ? t[i] : NumberOf(f) - p[i] + t[i]);
            }
            headers_.post();
            headerPosted = true;
        }
        tx.commit();
    } catch (...) {
        resetAfterFailure();
        throw;
    }
    // The host is told only after the commit, and outside the try block, so an exception from it
    // does not run the failure reset for totals that are already stored.
    if (headerPosted) {
        host_.headerTotalsPosted(misNo);
    }
}

// Climbs from kouNo to item 0, one link line per turn. On entry n holds the totals of kouNo; p is
// output only. Returns true only when item 0 was reached through lines that count, which tells the
// caller to apply n and p to the header.
bool ItemTotals::RollUpItemTotals(std::string_view misNo, int kouNo, double rouGen, double rouTan,
                                  TotalsRecord& n, TotalsRecord& p) {
    const std::string key(misNo);
    const TaxSettings tax = taxSettings(misNo);
    ItemPath path;
    while (kouNo > 0) {
        path.enter(kouNo, NameOf(estimateName_, misNo));
        // An item that no line links keeps its change to itself.
        if (items_.findKey({key, kouNo}) && items_.field("fOKouNo").asInteger() == kUnlinked) {
            return false;
        }
        // This index is searched with the item number as text, hence the conversion.
        if (!links_.findKey({key, std::to_string(kouNo)})) {
            return false;
        }
        const int parent = links_.field("fKouNo").asInteger();
        const int linkLine = links_.field("fGyoNo").asInteger();
        const int linkKind = links_.field("fGyoKu").asInteger();
        if (!IsItemNo(parent)) {
            return false;
        }

        links_.edit();
        // The old values have to be read before the line is overwritten; they are what the
        // subtotals, the tax lines and the parent subtract.
        p = readLinkRecord(links_);
        // The linked item's totals are the line's unit prices, so they are stored before n is
        // multiplied by the quantity. An item total of 1250 linked with quantity 3 gives unit
        // price 1250 and amount 3750.
        links_.field("fMTan").setFloat(n[0]);
        links_.field("fMGen").setFloat(n[1]);
        links_.field("fSouTan").setFloat(n[kTaxIncluded]);
        links_.field("fTeiTan").setFloat(n[kListPrice]);

        const double q = NumberOf(links_.field("fMSu"));
        // Cost columns use the separate cost quantity only in mode 1; otherwise both sides use the
        // estimate quantity.
        const double c = CostQtyMode == 1 ? NumberOf(links_.field("fGSu")) : q;
        // Amount columns come in pairs, estimate at the even position and cost at the odd one,
        // each multiplied by its own quantity.
        for (int i = 0; i < kAmountColumnCount / 2; ++i) {
            n[2 * i] = RoundAmount(AmountRounding, 0, q * n[2 * i]);
            n[2 * i + 1] = RoundAmount(AmountRounding, 0, c * n[2 * i + 1]);
        }
        // Tax is rounded by the header's tax mode, not by the general amount rounding. The four
        // labour values that follow are left unrounded.
        n[kTax] = RoundAmount(tax.mode, 0, q * n[kTax]);
        n[kFactorEst] *= q;
        n[kFactorCost] *= c;
        n[kFactorTotalEst] *= q;
        n[kFactorTotalCost] *= c;
        for (int i : {kTaxIncluded, kPayments, kListPrice}) {
            n[i] = RoundAmount(AmountRounding, 0, q * n[i]);
        }
        writeRecord(links_, kLineFirstAmountField, kLinkFields, n);
        links_.field("fTanStr").setFloat(AsMoney(n[kPayments]));
        links_.field("fRouTan").setFloat(rouTan);
        links_.field("fRouGen").setFloat(rouGen);
        links_.post();

        // Adds the new and old amounts of the affected tax lines to n and p, so the parent's
        // update below takes in the link line and its tax effect together.
        RecalcLinkLine(misNo, parent, n, p, linkLine, linkKind);
        // A link line of a kind that no total counts changes nothing above it.
        if (!countsInItem(linkKind)) {
            return false;
        }
        // n and p stay as they are for the caller, which applies them to the header.
        if (parent == 0) {
            return true;
        }
        if (!items_.findKey({key, parent})) {
            return false;
        }
        items_.edit();
        TotalsRecord row = readRecord(items_, kItemFirstAmountField, kItemFields);
        for (std::size_t i = 0; i < row.size(); ++i) {
            // The parent changes by the difference only; its other lines are not read again.
            row[i] = row[i] - p[i] + n[i];
        }
        writeRecord(items_, kItemFirstAmountField, kItemFields, row);
        items_.field("fRouTan").setFloat(AsMoney(rouTan));
        items_.field("fRouGen").setFloat(AsMoney(rouGen));
        items_.post();
        // The parent's full totals, not the difference, become the unit prices of the line that
        // links the parent in the next turn.
        n = row;
        kouNo = parent;
    }
    return false;
}

// Carries a changed link line into the subtotal and tax lines of the item that holds it. Subtotals
// are adjusted by the link line's change first, then each covering tax line is recalculated, and
// its own change goes on into the subtotals that cover it.
void ItemTotals::RecalcLinkLine(std::string_view misNo, int parentKouNo, TotalsRecord& n, TotalsRecord& p,
                                int linkLine, int linkKind) {
    const std::string key(misNo);
    // The link line's own change; the tax lines' changes are added to n and p below.
    const TotalsRecord linkNew = n;
    const TotalsRecord linkOld = p;
    const std::vector<SubtotalRef> subtotals = rangeLines(misNo, parentKouNo, linekind::kSubtotal);

    if (countsInSubtotal(linkKind)) {
        for (const SubtotalRef& s : subtotals) {
            // rangeTakes applies the same limits as the full walk in CalcSubtotalLine, so that
            // adjusting and recalculating agree on which lines count.
            if (!rangeTakes(s.first, s.last, s.gyoNo, linkLine) ||
                !lines_.findKey({key, parentKouNo, s.gyoNo})) {
                continue;
            }
            lines_.edit();
            const AmountColumns a(lines_, kLineFirstAmountField);
            for (int i = 0; i < kAmountColumnCount; ++i) {
                a[i].setFloat(NumberOf(a[i]) - linkOld[i] + linkNew[i]);
            }
            for (auto [field, pos] : {std::pair{"fSouKin", kTaxIncluded}, std::pair{"fTeiKin", kListPrice}}) {
                const db::Field f = lines_.field(field);
                f.setFloat(NumberOf(f) - linkOld[pos] + linkNew[pos]);
            }
            lines_.post();
        }
    }
    if (!countsInTaxBase(linkKind)) {
        return;
    }
    const TaxSettings tax = taxSettings(misNo);
    for (const SubtotalRef& t : rangeLines(misNo, parentKouNo, linekind::kTax)) {
        if (!rangeTakes(t.first, t.last, t.gyoNo, linkLine) || !lines_.findKey({key, parentKouNo, t.gyoNo})) {
            continue;
        }
        lines_.edit();
        // Uses the copies because n[0] and p[0] already contain the tax of earlier turns. With a
        // base of 4000, a link amount going from 1000 to 1500 and a rate of 10, the base becomes
        // 4500 and the tax 450 instead of 400.
        const double base = NumberOf(lines_.field("fMasTan")) - linkOld[0] + linkNew[0];
        const double amount = RoundAmount(tax.mode, 0, base * tax.rate / 100);
        const double previous = NumberOf(lines_.field(kLineFirstAmountField));
        // A tax line is part of the parent's amount as well as its tax, so both positions move. In
        // the example above p[0] becomes 1400 and n[0] 1950, and the parent rises by 550.
        p[kTax] += previous;
        p[0] += previous;
        n[kTax] += amount;
        n[0] += amount;
        lines_.field("fMasTan").setFloat(base);
        lines_.field(kLineFirstAmountField).setFloat(amount);
        lines_.post();
        // A subtotal may cover the tax line without covering the link line, so its range is tested
        // again with the tax line's number. Only the first amount column changes, as tax has no
        // cost or category part here.
        for (const SubtotalRef& s : subtotals) {
            if (!rangeTakes(s.first, s.last, s.gyoNo, t.gyoNo) ||
                !lines_.findKey({key, parentKouNo, s.gyoNo})) {
                continue;
            }
            lines_.edit();
            const db::Field kin = lines_.field(kLineFirstAmountField);
            kin.setFloat(NumberOf(kin) - previous + amount);
            lines_.post();
        }
    }
}

// --- formula lines, subtotal and tax lines ---------------------------------------------------

void ItemTotals::RecalcLineAmounts(std::string_view misNo, int kouNo, int afterLine, int mode) {
    // Recalculates the formula lines after afterLine. Mode 1 takes both formula kinds, other modes
    // only the automatic one. Item totals are not touched, so RecalcTotals has to follow for them
    // to show the new amounts.
    openTables();
    EnsureOpen(drv_);
    EnsureOpen(kis_);
    EnsureOpen(hsy_);
    const std::string key(misNo);
    try {
        db::Transaction tx(headers_.database());
        struct FormulaLine {
            int kind;
            int gyoNo;
            int hinsyu;
            std::optional<int> code;
        };
        // The lines are listed before any is edited, since posting changes the same table that
        // kinds_ walks through.
        std::vector<FormulaLine> formulaLines;
        const int lowKind = mode == 1 ? linekind::kFormula : linekind::kAutoFormula;
        kinds_.setRange({key, kouNo, lowKind}, {key, kouNo, linekind::kAutoFormula});
        for (kinds_.first(); !kinds_.eof(); kinds_.next()) {
            formulaLines.push_back({kinds_.field("fGyoKu").asInteger(), kinds_.field("fGyoNo").asInteger(),
                                    kinds_.field("fHinsyu").asInteger(), ReadCode(kinds_.field("fHinCD"))});
        }
        std::sort(formulaLines.begin(), formulaLines.end(), [](const FormulaLine& a, const FormulaLine& b) {
            return a.kind != b.kind ? a.kind < b.kind : a.gyoNo < b.gyoNo;
        });

        drv_.first();
        const SettingsRecord settings(drv_);
        const AutoFormulaTables tables{headers_, scan_, kis_, hsy_, settings};
        for (const FormulaLine& f : formulaLines) {
            // Lines without a readable code, or whose code is not in the master, keep their
            // present values.
            if (f.gyoNo <= afterLine || !f.code || !kis_.findKey({f.hinsyu, *f.code})) {
                continue;
            }
            const int keiKu = kis_.field("fKeiKu").asInteger();
            const bool recalculated = mode == 1 ? (keiKu == 2 || keiKu == 3) : keiKu == 3;
            if (!recalculated || !lines_.findKey({key, kouNo, f.gyoNo})) {
                continue;
            }
            // The row must be in edit state before the call, which works on lines_ directly; the
            // amounts below are then derived from the row's quantities.
            lines_.edit();
            CalcAutoFormulaLine(tables, misNo, kouNo, f.gyoNo, lines_, host_);
            const db::Field mSu = lines_.field("fMSu");
            const db::Field gSu = lines_.field("fGSu");
            // An empty quantity leaves the stored amounts alone; it is not treated as zero.
            if (!mSu.isNull()) {
                lines_.field("fKin").setFloat(
                    RoundAmount(AmountRounding, 0, NumberOf(mSu) * NumberOf(lines_.field("fMTan"))));
                lines_.field("fSouKin").setFloat(
                    RoundAmount(AmountRounding, 0, NumberOf(mSu) * NumberOf(lines_.field("fSouTan"))));
            }
            const double mGen = NumberOf(lines_.field("fMGen"));
            // The cost amount follows the cost quantity in mode 1 and the estimate quantity in
            // mode 2. In any other mode it stays unchanged.
            if (CostQtyMode == 1 && !gSu.isNull()) {
                lines_.field("fGen").setFloat(RoundAmount(AmountRounding, 0, NumberOf(gSu) * mGen));
            } else if (CostQtyMode == 2 && !mSu.isNull()) {
                lines_.field("fGen").setFloat(RoundAmount(AmountRounding, 0, NumberOf(mSu) * mGen));
            }
            // Comes after the amounts because it copies the line's first two amount columns into
            // the category columns.
            SplitAmountByCategory(lines_);
            lines_.post();
        }
        tx.commit();
    } catch (...) {
        resetAfterFailure();
        throw;
    }
}

void ItemTotals::RecalcSubtotalAndTaxLines(std::string_view misNo, int kouNo) {
    openTables();
    const std::string key(misNo);
    try {
        db::Transaction tx(headers_.database());
        // Tax lines go first: subtotals add up stored tax amounts, while a tax base takes in no
        // tax line, so the opposite order would leave old tax in the subtotals.
        for (int kind : {linekind::kTax, linekind::kSubtotal}) {
            for (const SubtotalRef& r : rangeLines(misNo, kouNo, kind)) {
                if (!lines_.findKey({key, kouNo, r.gyoNo})) {
                    continue;
                }
                lines_.edit();
                if (kind == linekind::kTax) {
                    CalcTaxLine(misNo, kouNo, r.gyoNo, r.first, r.last, lines_);
                } else {
                    CalcSubtotalLine(misNo, kouNo, r.gyoNo, r.first, r.last, lines_);
                }
                lines_.post();
            }
        }
        tx.commit();
    } catch (...) {
        resetAfterFailure();
        throw;
    }
}

// Adds up the range into lineTable's current row, which the caller must have in edit state and
// must post. The reading goes through scan_, so lineTable keeps its row.
void ItemTotals::CalcSubtotalLine(std::string_view misNo, int kouNo, int ownLine, int firstLine, int lastLine,
                                  db::Table& lineTable) {
    openTables();
    const std::string key(misNo);
    // Positions 0-13 the amounts, 14 fSouKin, 15 fTeiKin; money values, so that a long column of
    // amounts adds up without drift.
    std::array<Money, kAmountColumnCount + 2> sums{};
    scan_.setRange({key, kouNo, firstLine}, {key, kouNo, lastLine});
    try {
        scan_.first();
        // The range counts only if its first line exists under exactly that number. With firstLine
        // 5 and rows 6 to 9 present, all sums stay zero.
        if (!scan_.eof() && scan_.field("fGyoNo").asInteger() == firstLine) {
            const AmountColumns a(scan_, kLineFirstAmountField);
            for (; !scan_.eof() && scan_.field("fGyoNo").asInteger() != ownLine; scan_.next()) {
                if (!countsInSubtotal(scan_.field("fGyoKu").asInteger())) {
                    continue;
                }
                for (int i = 0; i < kAmountColumnCount; ++i) {
                    sums[i] += Money::fromReal(NumberOf(a[i]));
                }
                sums[kAmountColumnCount] += Money::fromReal(NumberOf(scan_.field("fSouKin")));
                sums[kAmountColumnCount + 1] += Money::fromReal(NumberOf(scan_.field("fTeiKin")));
            }
        }
    } catch (...) {
        // The range is lifted on this path too; otherwise the next user of scan_ would see only
        // these lines.
        scan_.cancelRange();
        throw;
    }
    scan_.cancelRange();
    const AmountColumns out(lineTable, kLineFirstAmountField);
    for (int i = 0; i < kAmountColumnCount; ++i) {
        out[i].setFloat(sums[i].toReal());
    }
    lineTable.field("fSouKin").setFloat(sums[kAmountColumnCount].toReal());
    lineTable.field("fTeiKin").setFloat(sums[kAmountColumnCount + 1].toReal());
}

// Works like CalcSubtotalLine, with the same limits and the same duties for the caller, but adds
// only the first amount column of the lines that bear tax.
void ItemTotals::CalcTaxLine(std::string_view misNo, int kouNo, int ownLine, int firstLine, int lastLine,
                             db::Table& lineTable) {
    openTables();
    const std::string key(misNo);
    Money base;
    scan_.setRange({key, kouNo, firstLine}, {key, kouNo, lastLine});
    try {
        scan_.first();
        if (!scan_.eof() && scan_.field("fGyoNo").asInteger() == firstLine) {
            for (; !scan_.eof() && scan_.field("fGyoNo").asInteger() != ownLine; scan_.next()) {
                const db::Field kin = scan_.field(kLineFirstAmountField);
                if (countsInTaxBase(scan_.field("fGyoKu").asInteger()) && !kin.isNull()) {
                    base += Money::fromReal(NumberOf(kin));
                }
            }
        }
    } catch (...) {
        scan_.cancelRange();
        throw;
    }
    scan_.cancelRange();
    const TaxSettings tax = taxSettings(misNo);
    // The base is stored beside the tax so that RecalcLinkLine can later adjust it by a difference
    // without reading the range again. A base of 12340 at a rate of 10 gives a tax of 1234.
    lineTable.field("fMasTan").setFloat(base.toReal());
    lineTable.field(kLineFirstAmountField).setFloat(RoundAmount(tax.mode, 0, base.toReal() * tax.rate / 100));
}

// Copies the line's estimate and cost amounts into the one column pair that fits its category and
// clears the other pairs. The caller edits and posts the row. A line without a code returns before
// anything is cleared.
void ItemTotals::SplitAmountByCategory(db::Table& lineTable) {
    const db::Field code = lineTable.field("fHinCD");
    if (code.isNull()) {
        return;
    }
    const AmountColumns a(lineTable, kLineFirstAmountField);
    // Columns 0 and 1 are the line's own amounts and are kept. The rest is cleared first, so a
    // line whose category changed leaves nothing in its former columns.
    for (int i = 2; i < kAmountColumnCount; ++i) {
        a[i].setFloat(0);
    }
    const int category = lineTable.field("fHinsyu").asInteger();
    if (category == 0) {
        return;
    }
    const double kin = NumberOf(a[0]);
    const double gen = NumberOf(a[1]);
    // Categories up to 9899 go to the first pair whatever their code; higher ones are sorted by
    // code through the expense ranges in the settings.
    if (category <= 9899) {
        a[2].setFloat(kin);
        a[3].setFloat(gen);
        return;
    }
    const std::optional<int> n = ReadCode(code);
    if (!n) {
        return;
    }
    EnsureOpen(drv_);
    drv_.first();
    const SettingsRecord settings(drv_);
    // Amount column of the pairs of expense ranges 1-2, 3-4, 5-6, 7-8 and 9-10: labour, expenses,
    // named class 1, named class 2, others.
    constexpr std::array<int, 5> kColumnOfPair = {4, 6, 10, 12, 8};
    for (int r = 1; r <= kDrvBunFieldCount / 2; ++r) {
        const ExpenseRange range = settings.expenseRange(r);
        // The first range that holds the code wins, both ends included. A missing limit reads as
        // 0, so a range with neither limit matches only code 0. A code in no range leaves all
        // category columns at zero.
        if (range.start.value_or(0) <= *n && *n <= range.end.value_or(0)) {
            // Two neighbouring ranges share a column pair. Range 5 gives index (5 - 1) / 2 = 2, so
            // the estimate goes to column 10 and the cost to column 11.
            const int column = kColumnOfPair[(r - 1) / 2];
            a[column].setFloat(kin);
            a[column + 1].setFloat(gen);
            return;
        }
    }
}

}  // namespace core
