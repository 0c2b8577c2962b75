#include "estimate/recalcengine.h"

#include <array>
#include <optional>
#include <string_view>

#include "core/formulatables.h"
#include "core/linecode.h"
#include "core/money.h"
#include "core/rounding.h"
#include "core/schema.h"
#include "core/settingsrecord.h"
#include "estimate/misdocument.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"

namespace estimate {

namespace {

// The eight totals beside the fourteen amounts, in the order of the item row's and the header's
// fields below.
enum Total {
    kTax,
    kFactorEst,
    kFactorCost,
    kTaxIncluded,
    kPayments,
    kFactorTotalEst,
    kFactorTotalCost,
    kListPrice
};
constexpr int kTotalCount = 8;

constexpr std::array<const char*, kTotalCount> kItemTotalFields = {
    "fTZei", "fTKake1", "fTKake2", "fTSouKin", "fTNyukin", "fTKakeF1", "fTKakeF2", "fTTeiKin"};
constexpr std::array<const char*, kTotalCount> kHeaderTotalFields = {
    "fZei", "fBuKin", "fBuGen", "fSouKin", "fNyukin", "fBuKin2", "fBuGen2", "fTeiKin"};

// R(x) of the line amounts: to units by the amount rounding, x first taken to four decimals.
double roundAmount(double v) {
    return core::RoundAmount(core::AmountRounding, 0, v);
}

// Whether the second pass sums a line of kind `kind` into the fourteen amounts and the totals.
bool includedInSums(int kind) {
    return kind < core::linekind::kSubtotal || kind == core::linekind::kPriceWord;
}

// The place of a refused line, the estimate named by its caption (the window's key means nothing
// to the user).
std::string where(std::string_view caption, int kouNo, int gyoNo) {
    return "見積 " + std::string(caption) + " の工事項目 " + std::to_string(kouNo) + " の " +
           std::to_string(gyoNo) + " 行目: ";
}

}  // namespace

struct RecalcEngine::Header {
    bool found = false;
    int zRitsu = 0;  // tax rate, whole percent
    int zHasu = 0;   // rounding of tax-included prices
};

struct RecalcEngine::Sums {
    std::array<double, core::kAmountColumnCount> amounts{};
    std::array<double, kTotalCount> totals{};
};

RecalcEngine::RecalcEngine(MisDocument& doc, const core::CalcTables& tables, core::TotalsHost& host)
    : doc_(doc),
      host_(host),
      totals_(std::make_unique<core::ItemTotals>(tables, host)),
      itemLookup_(tables.work, tables.workDatabase, std::string(core::tablefile::M8KBN)),
      drv_(tables.work, tables.workDatabase, std::string(core::tablefile::M8drv)),
      categories_(tables.masters, tables.masterDatabase, std::string(core::tablefile::M7HINCD)),
      composites_(tables.masters, tables.masterDatabase, std::string(core::tablefile::M6FUK)) {}

RecalcEngine::~RecalcEngine() = default;

// Whether the header table stands on the document's header row; moved there only when it does not,
// so that an edit of the cover in progress stays where it is.
bool RecalcEngine::onHeaderRow() {
    db::Table& ken = doc_.TblKen;
    return ken.field("fMisNo").asString() == doc_.key() || ken.findKey({doc_.key()});
}

RecalcEngine::Header RecalcEngine::readHeader() {
    Header h;
    db::Table& ken = doc_.TblKen;
    if (onHeaderRow()) {
        h.found = true;
        h.zRitsu = ken.field("fZRitsu").asInteger();
        h.zHasu = ken.field("fZHasu").asInteger();
    }
    return h;
}

// --- RecalcItem ------------------------------------------------------------------------------

void RecalcEngine::RecalcItem(int kouNo, int taxMode, int option) {
    db::Table& mei = doc_.TblMei;
    if (!mei.indexName().empty()) {
        throw db::Error("再計算は明細表を主索引で開いて行います: " + mei.indexName());
    }
    // What is being typed is posted by the usual rules before they are detached for the run.
    doc_.PostPendingEdits();
    db::ControlsDisabled quiet(mei);
    db::DetachEvent beforePost(mei.beforePost);
    db::DetachEvent afterPost(mei.afterPost);
    // Lines are counted as they are re-priced (a line of an item linked twice, twice); a stop
    // unwinds as a failure does.
    ui::ProgressSteps steps(progress_, "再計算しています", "行", 0);
    steps_ = &steps;
    struct Forget {
        ui::ProgressSteps*& steps;
        ~Forget() { steps = nullptr; }
    } forget{steps_};
    try {
        db::Transaction tx(mei.database());
        mei.cancelRange();
        const Header header = readHeader();
        if (!header.found) {
            tx.commit();  // nothing written: no rollback to make the table objects reload
            return;
        }
        core::ItemPath path;
        recalcItem(kouNo, taxMode, option, path, header);
        tx.commit();
    } catch (...) {
        failed();
        throw;
    }
}

void RecalcEngine::failed() {
    // The transaction is rolled back by now; what is left are the edit buffers.
    for (db::Table* t : {&doc_.TblMei, &doc_.TblKbn, &doc_.TblKen}) {
        if (t->active() && t->editing()) {
            t->cancel();
        }
    }
    if (doc_.TblMei.active() && doc_.TblMei.hasRange()) {
        doc_.TblMei.cancelRange();
    }
}

void RecalcEngine::recalcItem(int kouNo, int taxMode, int option, core::ItemPath& path,
                              const Header& header) {
    path.enter(kouNo, doc_.Caption);
    repriceLines(kouNo, taxMode, option, path, header);
    totals_->RecalcLineAmounts(doc_.key(), kouNo, 0, 1);
    totals_->RecalcSubtotalAndTaxLines(doc_.key(), kouNo);
    storeSums(kouNo, sumLines(kouNo));
    path.leave(kouNo);
}

// First pass: every line's prices and amounts, each link line after its item has been
// recalculated.
void RecalcEngine::repriceLines(int kouNo, int taxMode, int option, core::ItemPath& path,
                                const Header& header) {
    db::Table& mei = doc_.TblMei;
    const std::string& key = doc_.key();
    const auto belongs = [&] {
        return !mei.eof() && mei.field("fMisNo").asString() == key &&
               mei.field("fKouNo").asInteger() == kouNo;
    };
    for (mei.findNearest({key, kouNo}); belongs(); mei.next()) {
        if (steps_ != nullptr) {
            steps_->step();
        }
        const int gyoNo = mei.field("fGyoNo").asInteger();
        const std::optional<int> link = core::LinkedItemNo(mei.field("fHinCD"));
        if (link) {
            // The item first, so that the line takes its final totals.
            recalcItem(*link, taxMode, option, path, header);
            if (!mei.findKey({key, kouNo, gyoNo})) {
                throw db::Error(where(doc_.Caption, kouNo, gyoNo) + "明細行が見つかりません。");
            }
        }
        try {
            repriceLine(link, taxMode, option, header);
        } catch (const core::FormulaError& e) {
            throw core::FormulaError(where(doc_.Caption, kouNo, gyoNo) + e.what());
        } catch (const core::MoneyRangeError& e) {
            throw core::MoneyRangeError(where(doc_.Caption, kouNo, gyoNo) + e.what());
        } catch (const db::Error& e) {
            throw db::Error(where(doc_.Caption, kouNo, gyoNo) + e.what());
        }
    }
}

void RecalcEngine::repriceLine(std::optional<int> link, int taxMode, int option, const Header& header) {
    db::Table& mei = doc_.TblMei;
    if (link) {
        db::Table& kbn = doc_.TblKbn;
        if (kbn.findKey({doc_.key(), *link})) {
            mei.edit();
            mei.field("fMTan").setFloat(kbn.field("fTKin").asFloat());
            mei.field("fMGen").setFloat(kbn.field("fTGen").asFloat());
            mei.field("fSouTan").setFloat(kbn.field("fTSouKin").asFloat());
            mei.field("fTeiTan").setFloat(kbn.field("fTTeiKin").asFloat());
            CalcLineAmounts();
        }
    }

    mei.edit();
    const std::optional<int> code = core::ReadCode(mei.field("fHinCD"));
    const bool itemCode = code && *code > core::code::kLastLink;
    if (itemCode) {
        for (const char* name : {"fSouTan", "fSouKin"}) {
            if (mei.field(name).isNull()) {
                mei.field(name).setFloat(0);
            }
        }
    }
    const int kind = mei.field("fGyoKu").asInteger();
    if (kind == core::linekind::kNormal || kind == core::linekind::kComposite) {
        if (kind == core::linekind::kComposite && itemCode && option > 0) {
            CalcCompositePrice(option - 1);
        }
        // A link line carries its item's totals as its prices; deriving one price from the other
        // would break the agreement between the line and its item.
        if (!link) {
            if (taxMode == 3) {
                const double souTan = core::NumberOf(mei.field("fSouTan"));
                mei.field("fMTan").setFloat(
                    core::RoundAmount(header.zHasu, core::PriceDecimals,
                                      core::Money::fromReal(souTan * 100 / (header.zRitsu + 100))));
            } else {
                const core::Money mTan = core::Money::fromReal(core::NumberOf(mei.field("fMTan")));
                mei.field("fSouTan").setFloat(
                    core::RoundWithRate(header.zHasu, core::PriceDecimals, header.zRitsu, mTan));
            }
        }
        CalcLineAmounts();
    }
    mei.post();
}

// Second pass: the fourteen amounts and the eight totals of the item's lines.
RecalcEngine::Sums RecalcEngine::sumLines(int kouNo) {
    db::Table& mei = doc_.TblMei;
    const std::string& key = doc_.key();
    Sums s;
    const core::AmountColumns amounts(mei, core::kLineFirstAmountField);
    for (mei.findNearest({key, kouNo});
         !mei.eof() && mei.field("fMisNo").asString() == key && mei.field("fKouNo").asInteger() == kouNo;
         mei.next()) {
        try {
            addLine(mei, amounts, s);
        } catch (const db::Error& e) {
            throw db::Error(where(doc_.Caption, kouNo, mei.field("fGyoNo").asInteger()) + e.what());
        }
    }
    return s;
}

void RecalcEngine::addLine(db::Table& mei, const core::AmountColumns& amounts, Sums& s) {
    const int kind = mei.field("fGyoKu").asInteger();
    if (kind == core::linekind::kPayment) {
        s.totals[kPayments] += core::NumberOf(amounts[0]);
    }
    if (!includedInSums(kind)) {
        return;
    }
    for (int i = 0; i < core::kAmountColumnCount; ++i) {
        s.amounts[i] += core::NumberOf(amounts[i]);
    }
    if (kind == core::linekind::kTax) {
        s.totals[kTax] += core::NumberOf(amounts[0]);
    }
    s.totals[kTaxIncluded] += core::NumberOf(mei.field("fSouKin"));
    s.totals[kListPrice] += core::NumberOf(mei.field("fTeiKin"));
    if (core::LinkedItemNo(mei.field("fHinCD"))) {
        s.totals[kTax] += core::NumberOf(mei.field("fMKake1"));
        s.totals[kFactorEst] += core::NumberOf(mei.field("fMasTan"));
        s.totals[kFactorCost] += core::NumberOf(mei.field("fMasGen"));
        s.totals[kPayments] += core::AsMoney(core::NumberOf(mei.field("fTanStr")));
        s.totals[kFactorTotalEst] += core::NumberOf(mei.field("fMKake4"));
        s.totals[kFactorTotalCost] += core::NumberOf(mei.field("fMKake5"));
    } else {
        const double kake = core::NumberOf(mei.field("fKake"));
        const double estimate = core::NumberOf(mei.field("fMSu")) * kake;
        const double cost = core::NumberOf(mei.field("fGSu")) * kake;
        s.totals[kFactorTotalEst] += estimate;
        s.totals[kFactorTotalCost] += cost;
        if (kind != core::linekind::kComposite) {
            s.totals[kFactorEst] += estimate;
            s.totals[kFactorCost] += cost;
        }
    }
}

void RecalcEngine::storeSums(int kouNo, const Sums& s) {
    const std::string& key = doc_.key();
    if (kouNo == 0) {
        db::Table& ken = doc_.TblKen;
        if (!onHeaderRow()) {
            return;
        }
        ken.edit();
        const core::AmountColumns amounts(ken, core::kHeaderFirstAmountField);
        for (int i = 0; i < core::kAmountColumnCount; ++i) {
            amounts[i].setFloat(s.amounts[i]);
        }
        const bool paymentsByHand = ken.field("fNyuKu").asInteger() != 0;
        for (int i = 0; i < kTotalCount; ++i) {
            if (i == kPayments && paymentsByHand) {
                continue;
            }
            ken.field(kHeaderTotalFields[i]).setFloat(s.totals[i]);
        }
        ken.post();
        return;
    }
    db::Table& kbn = doc_.TblKbn;
    if (!kbn.findKey({key, kouNo})) {
        return;
    }
    kbn.edit();
    const core::AmountColumns amounts(kbn, core::kItemFirstAmountField);
    for (int i = 0; i < core::kAmountColumnCount; ++i) {
        amounts[i].setFloat(s.amounts[i]);
    }
    for (int i = 0; i < kTotalCount; ++i) {
        kbn.field(kItemTotalFields[i]).setFloat(s.totals[i]);
    }
    kbn.post();
}

// --- CalcCompositePrice ----------------------------------------------------------------------

void RecalcEngine::CalcCompositePrice(int mode) {
    db::Table& mei = doc_.TblMei;
    const int kind = mei.field("fKake1").asInteger();

    core::EnsureOpen(categories_);
    if (!categories_.findKey({mei.field("fHinsyu").asInteger()})) {
        return;
    }
    const db::Field compositeCode = categories_.field("fFTanCD");
    if (compositeCode.isNull()) {
        return;
    }
    core::EnsureOpen(composites_);
    if (!composites_.findKey({compositeCode.asInteger()})) {
        return;
    }
    const core::CompositeFormula formula = core::CompositeFormulaOf(composites_);

    if (!onHeaderRow()) {
        return;
    }
    const core::FormulaHeader header = core::FormulaHeaderOf(doc_.TblKen);
    core::EnsureOpen(drv_);
    drv_.first();
    const core::FormulaSettings settings = core::FormulaSettingsOf(core::SettingsRecord(drv_));

    const auto prepared = [kind](std::string text, const db::Field& current) {
        if (text.find('T') != std::string::npos && kind >= 1 && kind <= 5) {
            text = core::SubstituteLabourFactor(std::move(text), kind);
        }
        return text.empty() ? current.asString() : text;
    };
    const std::string priceFormula = prepared(formula.fSiki1, mei.field("fMTan"));
    const std::string costFormula = prepared(formula.fSiki2, mei.field("fMGen"));

    core::CompositeLine line = core::CompositeLineOf(mei);
    int factorNo = 0;
    const auto evaluate = [&](const std::string& text, std::optional<int> fMaru) {
        try {
            return core::AsMoney(core::CalcCompositePrice(text, core::RoundingDigit(fMaru), mode, factorNo,
                                                          line, header, settings, host_));
        } catch (const core::MoneyRangeError& e) {
            throw core::FormulaError("複合単価式「" + text + "」: " + e.what());
        }
    };
    const double price = evaluate(priceFormula, formula.fMaru1);
    const double souTan = core::RoundWithRate(header.fZHasu, core::PriceDecimals, header.fZRitsu, price);
    // The cost formula sees the new unit price, as it would on the line.
    line.fMTan = price;
    const double cost = evaluate(costFormula, formula.fMaru2);

    mei.field("fSouTan").setFloat(souTan);
    mei.field("fMTan").setFloat(price);
    mei.field("fMGen").setFloat(cost);
    CalcLineAmounts();
}

// --- CalcLineAmounts -------------------------------------------------------------------------

void RecalcEngine::CalcLineAmounts() {
    db::Table& mei = doc_.TblMei;
    const db::Field code = mei.field("fHinCD");
    if (code.isNull() || code.asString().empty()) {
        return;
    }
    const double q = core::NumberOf(mei.field("fMSu"));
    const double c = core::NumberOf(mei.field("fGSu"));
    const double u = core::NumberOf(mei.field("fMTan"));
    const double g = core::NumberOf(mei.field("fMGen"));

    mei.field("fKin").setFloat(roundAmount(q * u));
    mei.field("fSouKin").setFloat(roundAmount(q * core::NumberOf(mei.field("fSouTan"))));
    mei.field("fTeiKin").setFloat(roundAmount(q * core::NumberOf(mei.field("fTeiTan"))));
    mei.field("fGen").setFloat(roundAmount((core::CostQtyMode == 1 ? c : q) * g));

    const std::optional<int> link = core::LinkedItemNo(code);
    if (!link) {
        totals_->SplitAmountByCategory(mei);
        return;
    }
    core::EnsureOpen(itemLookup_);
    if (!itemLookup_.findKey({doc_.key(), *link})) {
        return;
    }
    const double qc = core::CostQtyMode == 1 ? c : q;
    const core::AmountColumns line(mei, core::kLineFirstAmountField);
    const core::AmountColumns item(itemLookup_, core::kItemFirstAmountField);
    // Positions 2 to 13: estimate side at even positions, cost side at odd ones.
    for (int i = 2; i < core::kAmountColumnCount; ++i) {
        line[i].setFloat(roundAmount((i % 2 == 0 ? q : qc) * core::NumberOf(item[i])));
    }
    const auto itemValue = [this](const char* name) { return core::NumberOf(itemLookup_.field(name)); };
    mei.field("fMasTan").setFloat(q * itemValue("fTKake1"));
    mei.field("fMasGen").setFloat(qc * itemValue("fTKake2"));
    // The carried tax rounds by the header's tax rounding and the carried payments to units, as
    // the roll-up after a posted line rounds them: a recalculation right after a post changes
    // nothing.
    mei.field("fMKake1").setFloat(core::RoundAmount(readHeader().zHasu, 0, q * itemValue("fTZei")));
    mei.field("fTanStr").setFloat(roundAmount(q * itemValue("fTNyukin")));
    mei.field("fMKake4").setFloat(q * itemValue("fTKakeF1"));
    mei.field("fMKake5").setFloat(qc * itemValue("fTKakeF2"));
}

}  // namespace estimate
