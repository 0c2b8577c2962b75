/*
 * Changes prices, quantities, labour factors or suppliers over a range of an item's lines. The
 * Check functions turn the typed boxes into numbers or a refusal and touch no data. The four
 * Convert methods differ only in the small function they hand to RangeConversion::run, which walks
 * the lines, posts or cancels each one and recomputes the totals in one transaction on the
 * document's own line table. The supplier entry instead opens its own table, can follow link lines
 * into sub-items and recomputes nothing.
 */
#include "estimate/bulkconvert.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/formulatables.h"
#include "core/linecode.h"
#include "core/rounding.h"
#include "estimate/misdocument.h"
#include "estimate/pricecalc.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/text/format.h"

namespace estimate {

namespace {

constexpr int kFactorDecimals = 3;
// The last line of a sub-item the supplier entry walks: every line (the highest line number the
// field holds).
constexpr int kWholeItem = std::numeric_limits<std::int16_t>::max();

}  // namespace

// --- entries ---

ConversionCheck CheckConversionInput(std::string_view first, std::string_view last, std::string_view rate,
                                     std::string_view digit, int lineCount) {
    // The checks run in the order range, rate, digits, and the first one that fails returns its
    // refusal with `input` unset. Whether the digits suit a price or a quantity is left to
    // CheckPriceDigit and CheckQuantityDigit.
    ConversionCheck check;
    ConversionInput input;
    input.firstText = first.empty() ? std::string("1") : std::string(first);
    input.lastText = last.empty() ? std::to_string(lineCount) : std::string(last);
    const std::optional<int> a = text::parseInt(input.firstText);
    const std::optional<int> b = text::parseInt(input.lastText);
    if (!a || !b) {
        check.refusal = {"\r\n" + NotAWholeNumberMessage(!a ? input.firstText : input.lastText),
                         {},
                         ui::MessageKind::Error};
        return check;
    }
    input.first = *a;
    input.last = *b;
    // Cut to the line count before the order is tested: in an item of 10 lines, 12 to 20 becomes
    // 12 to 10 and is refused, while 8 to 20 becomes 8 to 10.
    if (input.last > lineCount) {
        input.last = lineCount;
        input.lastText = std::to_string(lineCount);
    }
    if (input.last < input.first) {
        check.refusal = {"\r\n行範囲指定の誤り", {}, ui::MessageKind::Warning};
        return check;
    }
    if (!rate.empty()) {
        const std::optional<int> r = text::parseInt(rate);
        if (!r) {
            check.refusal = {"\r\n" + NotAWholeNumberMessage(rate), {}, ui::MessageKind::Error};
            check.focusRate = true;
            return check;
        }
        input.rate = *r;
    }
    if (!digit.empty()) {
        const std::optional<int> d = text::parseInt(digit);
        if (!d) {
            check.refusal = {"\r\n" + NotAWholeNumberMessage(digit), {}, ui::MessageKind::Error};
            check.focusRate = true;
            return check;
        }
        input.digits = *d;
    }
    check.input = std::move(input);
    return check;
}

std::optional<ui::Message> CheckPriceDigit(std::optional<int> digits) {
    // No digits at all is a valid choice: ConvertedPrice then rounds to PriceDecimals places.
    if (digits && (*digits < 0 || *digits > 6)) {
        return ui::Message{"\r\n端数処理桁は 0 から 6 の範囲が許されます", {}, ui::MessageKind::Warning};
    }
    return std::nullopt;
}

std::optional<ui::Message> CheckQuantityDigit(std::optional<int> digits) {
    // These digits are decimal places, so 0 asks for whole quantities; both limits are allowed.
    if (digits && (*digits < 0 || *digits > 3)) {
        return ui::Message{"\r\n小数点以下桁は 0 から 3 の範囲が許されます", {}, ui::MessageKind::Warning};
    }
    return std::nullopt;
}

double ConvertedPrice(double value, int rate, std::optional<int> digits, int fHasu) {
    // The rate is in percent, and as `value` is a double nothing is lost in the division: 1,234 at
    // 90 gives 1,110.6 before rounding.
    const double v = rate * value / 100;
    if (digits) {
        return core::RoundToPlace(fHasu, *digits, v);
    }
    return core::RoundAmount(fHasu, core::PriceDecimals, v);
}

// --- the conversions ---

RangeConversion::RangeConversion(MisDocument& doc, const core::CalcTables& tables, core::TotalsHost& host)
    : doc_(doc), tables_(tables), host_(host) {}

void RangeConversion::run(int kouNo, int first, int last, const std::function<bool(db::Table&)>& convert,
                          Recompute recompute) {
    db::Table& mei = doc_.TblMei;
    // A pending edit is posted while the table's own post handlers are still attached and before
    // the transaction starts, so it stays saved even if the conversion fails.
    if (mei.editing()) {
        mei.post();
    }
    const std::string& key = doc_.key();
    // The line number is remembered rather than a position, because the table is refreshed before
    // the cursor goes back; an empty item has none.
    std::optional<int> current;
    if (!mei.isEmpty()) {
        current = mei.field("fGyoNo").asInteger();
    }
    {
        // During the loop the screen stands still and the table's post handlers are off; the
        // totals are computed once after the loop instead. The guards end with this block, before
        // the final backTo.
        db::ControlsDisabled quiet(mei);
        db::DetachEvent before(mei.beforePost);
        db::DetachEvent after(mei.afterPost);
        db::Transaction tx(mei.database());
        try {
            for (mei.first(); !mei.eof(); mei.next()) {
                const int line = mei.field("fGyoNo").asInteger();
                if (line < first) {
                    continue;
                }
                if (line > last) {
                    break;
                }
                const int kind = mei.field("fGyoKu").asInteger();
                const std::optional<int> code = core::ReadCode(mei.field("fHinCD"));
                // Only normal and composite lines with a code of at least kClassSize are
                // converted; a line without a readable code is left alone.
                if ((kind != core::linekind::kNormal && kind != core::linekind::kComposite) || !code ||
                    *code < core::code::kClassSize) {
                    continue;
                }
                // `convert` gets the line already in edit state and only sets fields. When it
                // returns false the edit is cancelled, so the line stays as it was.
                mei.edit();
                if (convert(mei)) {
                    mei.post();
                } else {
                    mei.cancel();
                }
            }
            // Order matters: subtotal and tax lines build on the line amounts, and the totals on
            // both. All of it runs before the commit, so new line values are never saved with old
            // totals.
            core::ItemTotals totals(tables_, host_);
            if (recompute == Recompute::Item) {
                totals.RecalcLineAmounts(key, kouNo, 0, 0);
                totals.RecalcSubtotalAndTaxLines(key, kouNo);
            }
            totals.RecalcTotals(key, kouNo);
            tx.commit();
        } catch (...) {
            // The open edit is dropped first, then the posted lines are rolled back, and only then
            // does backTo refresh the table, so that it shows the restored values.
            if (mei.editing()) {
                mei.cancel();
            }
            tx.rollback();
            backTo(current);
            throw;
        }
    }
    backTo(current);
}

void RangeConversion::backTo(std::optional<int> line) {
    db::Table& mei = doc_.TblMei;
    // Needed because the totals are written without going through this table object, and because a
    // rollback leaves it with outdated rows. If the line is no longer found, the cursor goes to
    // the first one.
    mei.refresh();
    if (!line || !mei.locate("fGyoNo", db::Value(*line))) {
        mei.first();
    }
}

void RangeConversion::ConvertPrices(int kouNo, int first, int last, const PriceConversion& c,
                                    const CompositeTables& composite) {
    // Read once for the whole range: the rounding and tax rules of the header are the same for
    // each line.
    const core::FormulaHeader header = core::FormulaHeaderOf(doc_.TblKen);
    run(
        kouNo, first, last,
        [&](db::Table& mei) {
            double value = 0;
            switch (c.source) {
                case PriceSource::Price:
                    value = core::NumberOf(mei.field("fMTan"));
                    break;
                case PriceSource::Cost:
                    value = core::NumberOf(mei.field("fMGen"));
                    break;
                case PriceSource::MasterPrice:
                    value = core::NumberOf(mei.field(c.unitPrice ? "fMasTan" : "fMasGen"));
                    break;
                case PriceSource::Composite:
                    value =
                        ConvertedCompositePrice(mei, doc_.TblKen, composite.categories, composite.formulas,
                                                composite.settings, c.unitPrice, c.compositeMode, host_)
                            .price.value_or(0);
                    break;
                case PriceSource::ListPrice:
                    value = core::NumberOf(mei.field("fTeiTan"));
                    break;
            }
            // Without a source value the line keeps its price instead of getting 0. This covers an
            // empty field as well as a composite calculation that yields no price.
            if (value == 0) {
                return false;
            }
            const double v = ConvertedPrice(value, c.rate, c.digits, header.fHasu);
            // The tax-included price is derived from the price already converted and rounded, so
            // the two agree. A cost has no such counterpart, and fSouTan stays untouched.
            if (c.unitPrice) {
                mei.field("fSouTan").setFloat(core::TaxIncludedPrice(header, v));
                mei.field("fMTan").setString(text::floatToStr(v));
            } else {
                mei.field("fMGen").setString(text::floatToStr(v));
            }
            // The line's kind follows the origin of its new price, so composite and master prices
            // switch it; the other sources leave it as it was.
            if (c.source == PriceSource::Composite) {
                mei.field("fGyoKu").setInteger(core::linekind::kComposite);
            } else if (c.source == PriceSource::MasterPrice) {
                mei.field("fGyoKu").setInteger(core::linekind::kNormal);
            }
            return true;
        },
        Recompute::Item);
}

void RangeConversion::ConvertQuantities(int kouNo, int first, int last, int rate, int digits) {
    run(
        kouNo, first, last,
        [&](db::Table& mei) {
            const double q1 = core::NumberOf(mei.field("fMSu"));
            const double q2 = core::NumberOf(mei.field("fGSu"));
            // A line is skipped only if both quantities are 0. With just one of them filled, both
            // fields are written and the empty one becomes "0".
            if (q1 == 0 && q2 == 0) {
                return false;
            }
            mei.field("fMSu").setString(
                text::floatToStr(core::RoundAmount(core::QtyRounding, digits, q1 * rate / 100)));
            mei.field("fGSu").setString(
                text::floatToStr(core::RoundAmount(core::QtyRounding, digits, q2 * rate / 100)));
            return true;
        },
        Recompute::Item);
}

void RangeConversion::ConvertQuantity(int kouNo, int first, int last, bool fromCost, bool toCost, int rate,
                                      int digits) {
    run(
        kouNo, first, last,
        [&](db::Table& mei) {
            // The source and target fields are chosen separately: with equal flags a quantity is
            // scaled in place, with different ones it is copied across and its source stays. A
            // source of 3 at 150 percent writes 4.5, rounded to `digits`. A source of 0 leaves the
            // target as it is.
            const double source = core::NumberOf(mei.field(fromCost ? "fGSu" : "fMSu"));
            if (source == 0) {
                return false;
            }
            const double v = core::RoundAmount(core::QtyRounding, digits, source * rate / 100);
            mei.field(toCost ? "fGSu" : "fMSu").setString(text::floatToStr(v));
            return true;
        },
        Recompute::Item);
}

void RangeConversion::ConvertLabourFactors(int kouNo, int first, int last, int rate, int roundingMode) {
    run(
        kouNo, first, last,
        [&](db::Table& mei) {
            const double factor = core::NumberOf(mei.field("fKake"));
            if (factor == 0) {
                return false;
            }
            // A factor of 0.125 at 110 percent is 0.1375, which `roundingMode` brings to three
            // decimals. Only the totals are recomputed afterwards; the line amounts are not.
            mei.field("fKake").setFloat(
                core::RoundAmount(roundingMode, kFactorDecimals, factor * rate / 100));
            return true;
        },
        Recompute::TotalsOnly);
}

// --- 発注先一括入力 ---

SupplierCheck CheckSupplierInput(std::string_view first, std::string_view last, std::string_view code,
                                 int lineCount, const std::function<bool(int)>& supplierExists) {
    SupplierCheck check;
    SupplierInput input;
    const std::string firstText = first.empty() ? std::string("1") : std::string(first);
    const std::string lastText = last.empty() ? std::to_string(lineCount) : std::string(last);
    const std::optional<int> a = text::parseInt(firstText);
    const std::optional<int> b = text::parseInt(lastText);
    if (!a || !b) {
        check.refusal = {
            "\r\n" + NotAWholeNumberMessage(!a ? firstText : lastText), {}, ui::MessageKind::Error};
        check.focus = !a ? 1 : 2;
        return check;
    }
    input.first = *a;
    input.last = *b;
    // An empty code is accepted and looks up no supplier; given no code, SetSupplierRange clears
    // the supplier of the lines.
    if (!code.empty()) {
        const std::optional<int> c = text::parseInt(code);
        if (!c || !supplierExists(*c)) {
            check.refusal = {std::string(kSupplierMissingMessage), {}, ui::MessageKind::Error};
            check.focus = 3;
            return check;
        }
        input.code = *c;
    }
    check.input = input;
    return check;
}

namespace {

// `name` is the estimate as a message names it.
void setSupplierRange(db::Table& lines, const std::string& key, std::string_view name, int kouNo, int last,
                      int first, std::optional<int> code, bool subItems, core::ItemPath& path) {
    // `path` holds the items open between the starting item and this one. An item is taken off
    // when it is finished, so two separate links to the same item are not mistaken for a circle.
    path.enter(kouNo, name);
    // Links are collected first and followed after the loop, because the recursive call sets a new
    // range on the same table object and would lose this loop's place.
    std::vector<int> linked;
    lines.setRange({key, kouNo, first}, {key, kouNo, last});
    for (lines.first(); !lines.eof(); lines.next()) {
        const int kind = lines.field("fGyoKu").asInteger();
        // Kinds above kAutoFormula are passed over, with price-text lines as the one exception.
        if (kind > core::linekind::kAutoFormula && kind != core::linekind::kPriceWord) {
            continue;
        }
        const std::optional<int> lineCode = core::ReadCode(lines.field("fHinCD"));
        if (!lineCode) {
            continue;
        }
        // Codes above the link range are items and get the supplier. A link code is itself the
        // number of the sub-item, so a link line with code 12 leads to item 12 and gets no
        // supplier of its own.
        if (*lineCode > core::code::kLastLink) {
            lines.edit();
            if (code) {
                lines.field("fHatCD").setInteger(*code);
            } else {
                lines.field("fHatCD").clear();
            }
            lines.post();
        } else if (subItems && core::IsLinkCode(*lineCode)) {
            linked.push_back(*lineCode);
        }
    }
    lines.cancelRange();
    for (int item : linked) {
        setSupplierRange(lines, key, name, item, kWholeItem, 1, code, subItems, path);
    }
    path.leave(kouNo);
}

}  // namespace

void SetSupplierRange(const core::CalcTables& tables, std::string_view misNo, int kouNo, int last, int first,
                      std::optional<int> code, bool subItems) {
    // A table object of its own leaves the range and position of the caller's tables alone. Note
    // that `last` comes before `first` in the parameters. One transaction spans the starting item
    // and its sub-items, so a failure deep in the tree never reaches the commit.
    db::Table lines(tables.work, tables.workDatabase, "M8MEISAI.DB");
    lines.open();
    db::Transaction tx(lines.database());
    try {
        core::ItemPath path;
        setSupplierRange(lines, std::string(misNo), core::NameOf(tables.estimateName, misNo), kouNo, last,
                         first, code, subItems, path);
    } catch (...) {
        core::ResetAfterFailure({&lines});
        throw;
    }
    tx.commit();
}

}  // namespace estimate
