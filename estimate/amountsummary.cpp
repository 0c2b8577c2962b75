/*
 * Turns one estimate header row into the label and value rows of the summary grid.
 * AmountSummaryHeaderOf copies the fields of the table's current row into a plain struct, and
 * AmountSummaryRows works from that struct alone, so the table may move on between the two calls.
 * The values leave here as finished display text, where an empty text means there is nothing to
 * show, as opposed to a zero.
 */
#include "estimate/amountsummary.h"

#include <optional>

#include "core/amountrows.h"
#include "core/money.h"
#include "core/rounding.h"
#include "core/taxtotals.h"
#include "platform/db/table.h"
#include "platform/text/format.h"

namespace estimate {

namespace {

// Reads through the field's text, so blanks around the digits do not matter; an empty field or a
// text that is no whole number gives 0.
int wholeNumberOf(db::Table& t, const char* field) {
    return text::parseInt(text::trimBlanks(t.field(field).asString())).value_or(0);
}

std::string amountText(double v) {
    return text::formatFloat(",0", v);
}

}  // namespace

AmountSummaryHeader AmountSummaryHeaderOf(db::Table& t) {
    AmountSummaryHeader h;
    const auto number = [&t](const char* field) { return core::NumberOf(t.field(field)); };
    h.fKin = number("fKin");
    h.fGenka = number("fGenka");
    h.fTeiKin = number("fTeiKin");
    h.fZai = number("fZai");
    h.fRKin = number("fRKin");
    h.fKKin = number("fKKin");
    h.fTa0Kin = number("fTa0Kin");
    h.fTa1Kin = number("fTa1Kin");
    h.fTa2Kin = number("fTa2Kin");
    h.fZei = number("fZei");
    h.fSouKin = number("fSouKin");
    h.fZSyori = wholeNumberOf(t, "fZSyori");
    // Read as a real number and then cut to a whole one: a fraction is dropped, not rounded.
    h.fZRitsu = static_cast<int>(number("fZRitsu"));
    h.fZHasu = wholeNumberOf(t, "fZHasu");
    h.fBuKin = number("fBuKin");
    h.fBuKin2 = number("fBuKin2");
    h.fRoumu1 = number("fRoumu1");
    h.fPHyo = wholeNumberOf(t, "fPHyo");
    h.fZenSei = number("fZenSei");
    h.fNyukin = number("fNyukin");
    return h;
}

std::vector<AmountSummaryRow> AmountSummaryRows(const AmountSummaryHeader& h, std::string_view bunMei1,
                                                std::string_view bunMei2) {
    // With fZSyori 2 the tax lines are part of fKin, so the tax comes off again: fKin 110,000 with
    // fZei 10,000 gives 100,000. A value other than 1, 2 or 3 leaves the estimate amount at 0.
    double estimate = 0;
    if (h.fZSyori == 1 || h.fZSyori == 3) {
        estimate = h.fKin;
    } else if (h.fZSyori == 2) {
        estimate = h.fKin - h.fZei;
    }
    // Both stay unset when HeaderTaxTotals gives no result, and their rows then show an empty
    // value instead of 0.
    std::optional<double> tax;
    std::optional<double> total;
    if (const auto t =
            core::HeaderTaxTotals(h.fZSyori, h.fZRitsu, h.fZHasu, core::Money::fromReal(h.fKin),
                                  core::Money::fromReal(h.fZei), core::Money::fromReal(h.fSouKin))) {
        tax = t->tax.toReal();
        total = t->including.toReal();
    }
    // Negative when the cost is above the estimate amount. An estimate of 100,000 with a cost of
    // 80,000 gives a profit of 20,000 and a rate of 20%.
    const double profit = estimate - h.fGenka;
    std::vector<AmountSummaryRow> rows = {
        {"見積金額", amountText(estimate)},
        {"見積原価", amountText(h.fGenka)},
        {"定価金額", amountText(h.fTeiKin)},
        {"粗利益", amountText(profit)},
        // Only over an estimate amount to divide by (row 0), also when tax lines alone make up fKin.
        {"利益率", estimate != 0 ? text::formatFloat("0.###%", profit / estimate * 100) : ""},
        {"材料費", amountText(h.fZai), true},
        {"労務費", amountText(h.fRKin), true},
        {"経費", amountText(h.fKKin), true},
        {std::string(bunMei1), amountText(h.fTa1Kin), true},
        {std::string(bunMei2), amountText(h.fTa2Kin), true},
        {"その他", amountText(h.fTa0Kin), true},
        {"消費税", tax ? amountText(*tax) : ""},
        {"税込金額", total ? amountText(*total) : ""},
        {"歩掛合計", text::formatFloat("0.####", h.fBuKin), true},
        {"(複合含む）", text::formatFloat("0.####", h.fBuKin2), true},
        {"労務費", amountText(core::RoundAmount(core::AmountRounding, 0, h.fBuKin * h.fRoumu1)), true},
        {"(複合含む）", amountText(core::RoundAmount(core::AmountRounding, 0, h.fBuKin2 * h.fRoumu1)), true},
    };
    // What was billed last month less what was paid is carried over, and this month's total is
    // added: 300,000 − 200,000 + 110,000 = 210,000. An unset total counts as 0 here.
    if (h.fPHyo == 2) {
        const double carried = h.fZenSei - h.fNyukin;
        rows.push_back({"前月請求額", amountText(h.fZenSei)});
        rows.push_back({"当月入金額", amountText(h.fNyukin)});
        rows.push_back({"前月繰越額", amountText(carried)});
        rows.push_back({"当月請求額", amountText(carried + total.value_or(0))});
    }
    return rows;
}

}  // namespace estimate
