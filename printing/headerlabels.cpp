/*
 * Fills the captions of a header band's labels from an estimate's row and the tables around it.
 * FillHeaderLabels places the row, then sends nearly every value through HeaderItemLabels, which
 * finds an item's labels across the seven page designs and remembers them. A HeaderLabelRun given
 * by the caller carries the date texts, the BunMei texts, the label lists and the last company
 * from one estimate to the next; without one, a local run serves a single fill. The kind-specific
 * values are written last, because a later caption replaces an earlier one.
 */
#include "printing/headerlabels.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/money.h"
#include "core/settingsrecord.h"
#include "core/taxtotals.h"
#include "platform/db/openforscope.h"
#include "platform/db/table.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "printing/numberitems.h"

namespace printing {

namespace {

using core::Money;

constexpr int kDesigns = 7;

// Takes no notice of ZeroBlank, unlike the `amount` formatter in FillHeaderLabels, so the two are
// not interchangeable.
std::string plainText(Money value) {
    return text::floatToStr(value.toReal());
}

// Tax and the two totals of the header row by its tax processing mode; an unknown mode is the
// default one, computed tax.
core::TaxTotals taxTotalsOf(db::Table& ken) {
    // The fields are read from the row the table stands on; the caller must have opened and placed
    // it.
    const int mode = ken.field("fZSyori").asInteger();
    const int rate = ken.field("fZRitsu").asInteger();
    const int hasu = ken.field("fZHasu").asInteger();
    const Money kin = AmountOf(ken, "fKin");
    const Money zei = AmountOf(ken, "fZei");
    const Money sou = AmountOf(ken, "fSouKin");
    if (const auto t = core::HeaderTaxTotals(mode, rate, hasu, kin, zei, sou)) {
        return *t;
    }
    // The result is dereferenced without a test, so HeaderTaxTotals has to keep giving totals for
    // mode 1.
    return *core::HeaderTaxTotals(1, rate, hasu, kin, zei, sou);
}

// The own company's row of the header's fSyaCD, read once for every design.
struct OwnCompany {
    // Pairs of item number and text, ready to be put into the labels of that number.
    std::vector<std::pair<int, std::string>> items;
};

std::optional<OwnCompany> companyRow(db::Table& sya, std::int64_t code) {
    db::OpenForScope open(sya);
    if (!sya.locate("fCD", db::Value(code))) {
        return std::nullopt;
    }
    OwnCompany c;
    // FillHeaderLabels repeats these item numbers in its test of whether a layout prints the
    // company. An item added here must be added there too, or a layout that prints only that item
    // would never trigger the lookup.
    for (const auto& [item, field] : std::initializer_list<std::pair<int, const char*>>{{145, "fMei1"},
                                                                                        {146, "fMei2"},
                                                                                        {147, "fMei3"},
                                                                                        {148, "fAdd1"},
                                                                                        {149, "fAdd2"},
                                                                                        {152, "fTel1"},
                                                                                        {153, "fTel2"},
                                                                                        {151, "fYubin"},
                                                                                        {320, "fMail"},
                                                                                        {321, "fURL"}}) {
        c.items.emplace_back(item, sya.field(field).asString());
    }
    return c;
}

// The own company of the code; a run looks a code up once for all its estimates in turn.
std::optional<OwnCompany> ownCompanyOf(db::Table& sya, const db::Field& code, HeaderLabelRun& run) {
    // A null code gives no company and leaves the remembered one in place for the next estimate.
    if (code.isNull()) {
        return std::nullopt;
    }
    const std::int64_t value = code.asInteger();
    // Only the last code is remembered: in a fresh run, the codes 5, 5, 7, 5 cost three lookups. A
    // code without a row is remembered as well, with an empty Company, so it is not searched again
    // while it repeats.
    if (run.CompanyCode != value) {
        std::optional<OwnCompany> found = companyRow(sya, value);
        run.Company = found ? std::optional(std::move(found->items)) : std::nullopt;
        run.CompanyCode = value;
    }
    return run.Company ? std::optional(OwnCompany{*run.Company}) : std::nullopt;
}

// Nullopt means there is no memo row, and the caller then leaves the label alone; an empty memo is
// a value and clears the caption.
std::optional<std::string> memoOf(db::Table& mem, const std::string& misNo) {
    db::OpenForScope open(mem);
    if (!mem.locate("fMisNo", db::Value(misNo))) {
        return std::nullopt;
    }
    return mem.field("fMemo").asString();
}

// The names of the summarised construction items, each the name of the line that links it, or
// "全工事" for the whole estimate.
std::string summarisedItemsOf(db::Table& mei, const std::string& misNo, const std::vector<int>& items) {
    if (items.empty()) {
        return "全工事";
    }
    db::OpenForScope open(mei);
    // The lookups below move the table's current row. The place is kept so that a caller reading
    // through the same table finds it where it was.
    const db::Bookmark mark = mei.bookmark();
    std::string names;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            names += " , ";
        }
        // The item number is matched as text against fHinCD. The separator has been added by now,
        // so an item without a line still takes a place: for items 3 and 7 with no line for 3, the
        // result is " , " followed by the name for 7.
        if (mei.locate("fMisNo;fHinCD", {db::Value(misNo), db::Value(std::to_string(items[i]))})) {
            names += mei.field("fMei").asString();
        }
    }
    if (!mark.isNull() && mei.bookmarkValid(mark)) {
        mei.gotoBookmark(mark);
    }
    return names;
}

// Used when the caller supplies no Materials. Items 14 and 44 then become empty, and the empty
// item list makes summarisedItemsOf return its text for the whole estimate.
class NoMaterialSummary final : public MaterialSummarySource {
public:
    std::string LastRowText(int) const override { return {}; }
    std::vector<int> FMatItems() const override { return {}; }
};

}  // namespace

// Prefix already holds band and design, so this sets the date in one design only, whereas
// FillHeaderLabels sets it in all seven. A design without one of the four labels is passed over.
void FillTodayLabels(const TFrmQr0& Form, int Prefix, double Today) {
    const std::pair<int, const char*> items[] = {{39, "ggg"}, {40, "e"}, {41, "m"}, {42, "d"}};
    for (const auto& [item, format] : items) {
        if (auto* l = Form.ItemLabel(Prefix, item)) {
            l->SetCaption(text::formatDateTime(format, Today));
        }
    }
}

// Returns the labels of one item in design order, searching the form only on the first request.
// The lists hold plain pointers into the form, so all of them are dropped when the form, the band
// or the form's printables version changes. The returned reference lasts only until the next call,
// which may clear or grow byItem_. The item must not be negative, as it is used as an index.
const std::vector<printables::TZEQRLabel*>& HeaderItemLabels::Of(const TFrmQr0& form, int band, int item) {
    if (form_ != &form || band_ != band || version_ != form.PrintablesVersion()) {
        form_ = &form;
        band_ = band;
        version_ = form.PrintablesVersion();
        byItem_.clear();
    }
    const auto at = static_cast<std::size_t>(item);
    if (at >= byItem_.size()) {
        byItem_.resize(at + 1);
    }
    // The optional separates "not searched yet" from "searched, and no design has it". An empty
    // list is therefore kept too, and unprinted items are not searched again for each estimate.
    std::optional<std::vector<printables::TZEQRLabel*>>& labels = byItem_[at];
    if (!labels) {
        labels.emplace();
        for (int d = 1; d <= kDesigns; ++d) {
            // The prefix is band and design as two digits: band 1 and design 3 give 13.
            if (auto* label = form.ItemLabel(band * 10 + d, item)) {
                labels->push_back(label);
            }
        }
    }
    return *labels;
}

void FillHeaderLabels(TFrmQr0& Form, const HeaderLabelSources& Sources, int ReportKind, bool ZeroBlank,
                      bool PrintSubmitDate, int Band) {
    const double today = Sources.Today ? Sources.Today() : text::today();
    // "#" forces no digit, so a zero amount comes out blank; "#0" shows it as 0.
    const std::string amountFormat = ZeroBlank ? "#" : "#0";
    const auto amount = [&amountFormat](Money value) {
        return text::formatFloat(amountFormat, value.toReal());
    };

    // Values that do not come from the estimate's row.
    HeaderLabelRun ownRun;
    HeaderLabelRun& run = Sources.Run != nullptr ? *Sources.Run : ownRun;
    // The day is compared on each fill, so a run whose date changes midway gets new texts, while
    // estimates filled on the same day share them.
    if (run.Day != today) {
        run.DayTexts = {text::formatDateTime("ggg", today), text::formatDateTime("e", today),
                        text::formatDateTime("m", today), text::formatDateTime("d", today)};
        run.Day = today;
    }
    if (!run.BunMei) {
        // Read once per run: a change of these settings shows only in the next run.
        run.BunMei.emplace(Sources.Settings.fBunMei(1), Sources.Settings.fBunMei(2));
    }

    // An item goes into its label in every design that prints it; a value that no design prints
    // is not made. Each label is set in the order the items come here, so an item set twice
    // keeps its later value.
    const auto labelsOf = [&](int item) -> const std::vector<printables::TZEQRLabel*>& {
        return run.Labels.Of(Form, Band, item);
    };
    const auto put = [&labelsOf](int item, const std::string& text) {
        for (printables::TZEQRLabel* label : labelsOf(item)) {
            label->SetCaption(text);
        }
    };
    const auto putMade = [&labelsOf](int item, const auto& make) {
        // This reference is still in use after make() returns, so make() must not ask for labels
        // itself. Asking for item 327 while the list of item 100 is held could reallocate the
        // cache and leave the reference dangling.
        const std::vector<printables::TZEQRLabel*>& labels = labelsOf(item);
        if (labels.empty()) {
            return;
        }
        const std::string text = make();
        for (printables::TZEQRLabel* label : labels) {
            label->SetCaption(text);
        }
    };
    const auto putDay = [&put, &run] {
        put(39, run.DayTexts[0]);
        put(40, run.DayTexts[1]);
        put(41, run.DayTexts[2]);
        put(42, run.DayTexts[3]);
    };

    db::Table& ken = Sources.Ken;
    db::OpenForScope openKen(ken);
    // With KenOnRow the caller has already placed the table on the estimate, and no search is
    // made. When the search finds nothing, only the date and BunMei labels are set; the others
    // keep their captions.
    if (!Sources.KenOnRow && !ken.locate("fMisNo", db::Value(Sources.MisNo))) {
        putDay();
        put(101, run.BunMei->first);
        put(102, run.BunMei->second);
        return;
    }
    const auto putField = [&putMade, &ken](int item, const char* name) {
        putMade(item, [&ken, name] { return ken.field(name).asString(); });
    };
    // Values that several items print, read once when the first of them is made.
    std::optional<core::TaxTotals> taxTotals;
    const auto totals = [&]() -> const core::TaxTotals& {
        if (!taxTotals) {
            // Kind 4 skips the tax computation and takes a default TaxTotals, which items 11 and
            // 298 then print; items 12 and 13 are not written for that kind.
            taxTotals = ReportKind != 4 ? taxTotalsOf(ken) : core::TaxTotals{};
        }
        return *taxTotals;
    };
    // An empty optional means not read yet, so zero amounts are not read a second time.
    std::optional<std::pair<Money, Money>> paid;
    const auto zenSeiNyukin = [&]() -> const std::pair<Money, Money>& {
        if (!paid) {
            paid.emplace(AmountOf(ken, "fZenSei"), AmountOf(ken, "fNyukin"));
        }
        return *paid;
    };

    // Item 000 is the title: design 1 prints the estimate's, design 2 the breakdown's.
    if (auto* title = Form.ItemLabel(Band * 10 + 1, 0)) {
        title->SetCaption(ken.field("fHyodai").asString());
    }
    // The title is addressed by design because `put` would give every design the same text.
    // Designs 3 to 7 keep the title they have.
    if (auto* title = Form.ItemLabel(Band * 10 + 2, 0)) {
        title->SetCaption("内 訳 明 細 書");
    }

    putDay();
    putField(1, "fMisNo2");
    putField(3, "fNengo2");
    // The submission date's numbers; the year only when there is one.
    if (PrintSubmitDate) {
        // `putMade` does not fit here, since it always writes: a year of 0 must leave the label
        // untouched.
        if (!labelsOf(36).empty()) {
            if (const int year = ken.field("fYY2").asInteger(); year != 0) {
                const db::Field wa = ken.field("fWa2");
                // fWa2 is the number subtracted to get the printed year: fYY2 2024 with fWa2 2018
                // prints 6, and with a null fWa2 prints 2024.
                put(36, std::to_string(wa.isNull() ? year : year - wa.asInteger()));
            }
        }
        putMade(37, [&ken] { return text::formatFloat("##", ken.field("fMM2").asInteger()); });
        putMade(38, [&ken] { return text::formatFloat("##", ken.field("fDD2").asInteger()); });
    }
    for (const auto& [item, name] : std::initializer_list<std::pair<int, const char*>>{{100, "fTeiCD"},
                                                                                       {4, "fTei1"},
                                                                                       {5, "fTei2"},
                                                                                       {283, "fTAdd1"},
                                                                                       {284, "fTAdd2"},
                                                                                       {285, "fTTel1"},
                                                                                       {286, "fTTel2"},
                                                                                       {287, "fTYubin"},
                                                                                       {319, "fGrpMei"},
                                                                                       {6, "fKeisyo"},
                                                                                       {66, "fTanCD"},
                                                                                       {10, "fTMei"}}) {
        putField(item, name);
    }
    putMade(11, [&] { return amount(totals().excluding); });
    if (ReportKind != 4) {
        putMade(12, [&] { return amount(totals().tax); });
        putMade(13, [&] { return amount(totals().including); });
    }
    // Tax mode 3 prints fSouKin, any other mode fKin. For kinds 2, 3 and 5 this is only a first
    // value, replaced further down.
    putMade(14, [&] {
        return amount(ken.field("fZSyori").asInteger() == 3 ? AmountOf(ken, "fSouKin")
                                                            : AmountOf(ken, "fKin"));
    });
    putMade(327, [&] { return amount(AmountOf(ken, "fTeiKin")); });
    putMade(296, [&] { return plainText(zenSeiNyukin().first); });
    putMade(297, [&] { return plainText(zenSeiNyukin().second); });
    // With fZenSei 1000, fNyukin 400 and a total including tax of 550, item 298 prints 1000 - 400
    // + 550 = 1150, and item 307 prints the 600 left before this estimate is added.
    putMade(298,
            [&] { return plainText(zenSeiNyukin().first - zenSeiNyukin().second + totals().including); });
    putMade(307, [&] { return plainText(zenSeiNyukin().first - zenSeiNyukin().second); });
    for (const auto& [item, name] : std::initializer_list<std::pair<int, const char*>>{{15, "fKMei"},
                                                                                       {16, "fKBasyo"},
                                                                                       {17, "fKigen"},
                                                                                       {18, "fBikou"},
                                                                                       {184, "fGaiyo"},
                                                                                       {185, "fHarai"},
                                                                                       {19, "fJyo1"},
                                                                                       {20, "fJyo2"},
                                                                                       {21, "fJyo3"},
                                                                                       {22, "fJyo4"},
                                                                                       {182, "fJyo5"},
                                                                                       {183, "fJyo6"},
                                                                                       {23, "fMemo"},
                                                                                       {43, "fTRitsu"}}) {
        putField(item, name);
    }
    put(101, run.BunMei->first);
    put(102, run.BunMei->second);

    // A run looks the own company and the memo up only for a layout that prints them; a single
    // estimate's fill looks them up as it always has.
    const auto printsAny = [&labelsOf](std::initializer_list<int> items) {
        return std::ranges::any_of(items, [&labelsOf](int item) { return !labelsOf(item).empty(); });
    };
    if (ReportKind != 4 &&
        (Sources.Run == nullptr || printsAny({145, 146, 147, 148, 149, 152, 153, 151, 320, 321}))) {
        // With a null code or no matching row, nothing is put and the company labels keep their
        // captions.
        if (const std::optional<OwnCompany> company = ownCompanyOf(Sources.Sya, ken.field("fSyaCD"), run)) {
            for (const auto& [item, value] : company->items) {
                put(item, value);
            }
        }
    }
    if (Sources.Run == nullptr || !labelsOf(144).empty()) {
        // With MemOnRow the caller has already placed the memo table on the estimate's row, so it
        // is read directly without opening or searching it.
        const std::optional<std::string> memo =
            Sources.MemOnRow ? Sources.Mem.field("fMemo").asString() : memoOf(Sources.Mem, Sources.MisNo);
        if (memo) {
            put(144, *memo);
        }
    }

    // The kind-specific values replace 014 and 044 after the general ones.
    if (ReportKind == 2 || ReportKind == 5) {
        // Declared in the same block as the reference below, which may bind to it and must not
        // outlive it.
        const NoMaterialSummary none;
        const MaterialSummarySource& materials = Sources.Materials != nullptr ? *Sources.Materials : none;
        put(14, materials.LastRowText(6));
        put(44, materials.LastRowText(8));
        // `put` evaluates its text before looking for labels, so the construction lines are
        // searched even when no design prints item 169.
        put(169, summarisedItemsOf(Sources.Mei, Sources.MisNo, materials.FMatItems()));
    } else if (ReportKind == 3) {
        const Money kin = AmountOf(ken, "fKin");
        const Money zei = AmountOf(ken, "fZei");
        const Money genka = AmountOf(ken, "fGenka");
        // Here item 14 is the amount less tax, and item 53 is what remains after fGenka: fKin
        // 1100, fZei 100 and fGenka 600 give 1000 for item 14, 600 for item 44 and 400 for item
        // 53.
        put(14, amount(kin - zei));
        put(44, amount(genka));
        put(53, amount(kin - zei - genka));
        for (const auto& [item, field] :
             std::initializer_list<std::pair<int, const char*>>{{54, "fZai"},
                                                                {55, "fZGen"},
                                                                {56, "fRKin"},
                                                                {57, "fRGen"},
                                                                {58, "fKKin"},
                                                                {59, "fKGen"},
                                                                {60, "fTa1Kin"},
                                                                {61, "fTa1Gen"},
                                                                {62, "fTa2Kin"},
                                                                {63, "fTa2Gen"},
                                                                {64, "fTa0Kin"},
                                                                {65, "fTa0Gen"}}) {
            // These go through `amount` like the three above, so ZeroBlank blanks their zeros too.
            put(item, amount(AmountOf(ken, field)));
        }
    }
}

}  // namespace printing
