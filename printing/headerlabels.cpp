#include "printing/headerlabels.h"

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

// The header print items' labels of one band.
class BandLabels {
public:
    BandLabels(TFrmQr0& form, int band) : form_(form), band_(band) {}

    // Item `item` of page design `design`.
    void put(int design, int item, const std::string& text) const {
        if (auto* label = form_.ItemLabel(band_ * 10 + design, item)) {
            label->SetCaption(text);
        }
    }

private:
    TFrmQr0& form_;
    int band_;
};

std::string plainText(Money value) {
    return text::floatToStr(value.toReal());
}

// Tax and the two totals of the header row by its tax processing mode; an unknown mode is the
// default one, computed tax.
core::TaxTotals taxTotalsOf(db::Table& ken) {
    const int mode = ken.field("fZSyori").asInteger();
    const int rate = ken.field("fZRitsu").asInteger();
    const int hasu = ken.field("fZHasu").asInteger();
    const Money kin = AmountOf(ken, "fKin");
    const Money zei = AmountOf(ken, "fZei");
    const Money sou = AmountOf(ken, "fSouKin");
    if (const auto t = core::HeaderTaxTotals(mode, rate, hasu, kin, zei, sou)) {
        return *t;
    }
    return *core::HeaderTaxTotals(1, rate, hasu, kin, zei, sou);
}

// The own company's row of the header's fSyaCD, read once for every design.
struct OwnCompany {
    std::vector<std::pair<int, std::string>> items;
};

std::optional<OwnCompany> companyRow(db::Table& sya, std::int64_t code) {
    db::OpenForScope open(sya);
    if (!sya.locate("fCD", db::Value(code))) {
        return std::nullopt;
    }
    OwnCompany c;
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
    if (code.isNull()) {
        return std::nullopt;
    }
    const std::int64_t value = code.asInteger();
    if (run.CompanyCode != value) {
        std::optional<OwnCompany> found = companyRow(sya, value);
        run.Company = found ? std::optional(std::move(found->items)) : std::nullopt;
        run.CompanyCode = value;
    }
    return run.Company ? std::optional(OwnCompany{*run.Company}) : std::nullopt;
}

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
    const db::Bookmark mark = mei.bookmark();
    std::string names;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            names += " , ";
        }
        if (mei.locate("fMisNo;fHinCD", {db::Value(misNo), db::Value(std::to_string(items[i]))})) {
            names += mei.field("fMei").asString();
        }
    }
    if (!mark.isNull() && mei.bookmarkValid(mark)) {
        mei.gotoBookmark(mark);
    }
    return names;
}

class NoMaterialSummary final : public MaterialSummarySource {
public:
    std::string LastRowText(int) const override { return {}; }
    std::vector<int> FMatItems() const override { return {}; }
};

}  // namespace

void FillTodayLabels(const TFrmQr0& Form, int Prefix, double Today) {
    const std::pair<int, const char*> items[] = {{39, "ggg"}, {40, "e"}, {41, "m"}, {42, "d"}};
    for (const auto& [item, format] : items) {
        if (auto* l = Form.ItemLabel(Prefix, item)) {
            l->SetCaption(text::formatDateTime(format, Today));
        }
    }
}

void FillHeaderLabels(TFrmQr0& Form, const HeaderLabelSources& Sources, int ReportKind, bool ZeroBlank,
                      bool PrintSubmitDate, int Band) {
    const BandLabels labels(Form, Band);
    const double today = Sources.Today ? Sources.Today() : text::today();
    const std::string amountFormat = ZeroBlank ? "#" : "#0";
    const auto amount = [&amountFormat](Money value) {
        return text::formatFloat(amountFormat, value.toReal());
    };

    // Values that do not come from the estimate's row.
    HeaderLabelRun ownRun;
    HeaderLabelRun& run = Sources.Run != nullptr ? *Sources.Run : ownRun;
    if (run.Day != today) {
        run.DayTexts = {text::formatDateTime("ggg", today), text::formatDateTime("e", today),
                        text::formatDateTime("m", today), text::formatDateTime("d", today)};
        run.Day = today;
    }
    if (!run.BunMei) {
        run.BunMei.emplace(Sources.Settings.fBunMei(1), Sources.Settings.fBunMei(2));
    }
    const std::string& era = run.DayTexts[0];
    const std::string& eraYear = run.DayTexts[1];
    const std::string& month = run.DayTexts[2];
    const std::string& day = run.DayTexts[3];
    const std::string& bunMei1 = run.BunMei->first;
    const std::string& bunMei2 = run.BunMei->second;

    db::Table& ken = Sources.Ken;
    db::OpenForScope openKen(ken);
    if (!Sources.KenOnRow && !ken.locate("fMisNo", db::Value(Sources.MisNo))) {
        for (int d = 1; d <= kDesigns; ++d) {
            labels.put(d, 39, era);
            labels.put(d, 40, eraYear);
            labels.put(d, 41, month);
            labels.put(d, 42, day);
            labels.put(d, 101, bunMei1);
            labels.put(d, 102, bunMei2);
        }
        return;
    }
    const auto str = [&ken](const char* name) { return ken.field(name).asString(); };

    core::TaxTotals totals;
    if (ReportKind != 4) {
        totals = taxTotalsOf(ken);
    }
    const bool taxIncluded = ken.field("fZSyori").asInteger() == 3;
    const Money kin = AmountOf(ken, "fKin");
    const Money zenSei = AmountOf(ken, "fZenSei");
    const Money nyukin = AmountOf(ken, "fNyukin");

    labels.put(1, 0, str("fHyodai"));
    labels.put(2, 0, "内 訳 明 細 書");

    // The submission date's numbers; the year only when there is one.
    std::vector<std::pair<int, std::string>> submitDate;
    if (PrintSubmitDate) {
        if (const int year = ken.field("fYY2").asInteger(); year != 0) {
            const db::Field wa = ken.field("fWa2");
            submitDate.emplace_back(36, std::to_string(wa.isNull() ? year : year - wa.asInteger()));
        }
        submitDate.emplace_back(37, text::formatFloat("##", ken.field("fMM2").asInteger()));
        submitDate.emplace_back(38, text::formatFloat("##", ken.field("fDD2").asInteger()));
    }

    const std::optional<OwnCompany> company =
        ReportKind != 4 ? ownCompanyOf(Sources.Sya, ken.field("fSyaCD"), run) : std::nullopt;
    const std::optional<std::string> memo =
        Sources.MemOnRow ? Sources.Mem.field("fMemo").asString() : memoOf(Sources.Mem, Sources.MisNo);

    // The kind-specific values replace 014 and 044 after the general ones.
    std::vector<std::pair<int, std::string>> byKind;
    if (ReportKind == 2 || ReportKind == 5) {
        const NoMaterialSummary none;
        const MaterialSummarySource& materials = Sources.Materials != nullptr ? *Sources.Materials : none;
        byKind = {{14, materials.LastRowText(6)},
                  {44, materials.LastRowText(8)},
                  {169, summarisedItemsOf(Sources.Mei, Sources.MisNo, materials.FMatItems())}};
    } else if (ReportKind == 3) {
        const Money zei = AmountOf(ken, "fZei");
        const Money genka = AmountOf(ken, "fGenka");
        byKind = {{14, amount(kin - zei)}, {44, amount(genka)}, {53, amount(kin - zei - genka)}};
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
            byKind.emplace_back(item, amount(AmountOf(ken, field)));
        }
    }

    // Item and value in the order they are set, the same for every design.
    const std::vector<std::pair<int, std::string>> general = [&] {
        std::vector<std::pair<int, std::string>> v = {
            {39, era}, {40, eraYear}, {41, month}, {42, day}, {1, str("fMisNo2")}, {3, str("fNengo2")},
        };
        v.insert(v.end(), submitDate.begin(), submitDate.end());
        v.insert(v.end(), {{100, str("fTeiCD")},
                           {4, str("fTei1")},
                           {5, str("fTei2")},
                           {283, str("fTAdd1")},
                           {284, str("fTAdd2")},
                           {285, str("fTTel1")},
                           {286, str("fTTel2")},
                           {287, str("fTYubin")},
                           {319, str("fGrpMei")},
                           {6, str("fKeisyo")},
                           {66, str("fTanCD")},
                           {10, str("fTMei")},
                           {11, amount(totals.excluding)}});
        if (ReportKind != 4) {
            v.insert(v.end(), {{12, amount(totals.tax)}, {13, amount(totals.including)}});
        }
        v.insert(v.end(), {{14, amount(taxIncluded ? AmountOf(ken, "fSouKin") : kin)},
                           {327, amount(AmountOf(ken, "fTeiKin"))},
                           {296, plainText(zenSei)},
                           {297, plainText(nyukin)},
                           {298, plainText(zenSei - nyukin + totals.including)},
                           {307, plainText(zenSei - nyukin)},
                           {15, str("fKMei")},
                           {16, str("fKBasyo")},
                           {17, str("fKigen")},
                           {18, str("fBikou")},
                           {184, str("fGaiyo")},
                           {185, str("fHarai")},
                           {19, str("fJyo1")},
                           {20, str("fJyo2")},
                           {21, str("fJyo3")},
                           {22, str("fJyo4")},
                           {182, str("fJyo5")},
                           {183, str("fJyo6")},
                           {23, str("fMemo")},
                           {43, str("fTRitsu")},
                           {101, bunMei1},
                           {102, bunMei2}});
        if (company) {
            v.insert(v.end(), company->items.begin(), company->items.end());
        }
        if (memo) {
            v.emplace_back(144, *memo);
        }
        return v;
    }();

    for (int d = 1; d <= kDesigns; ++d) {
        for (const auto& [item, value] : general) {
            labels.put(d, item, value);
        }
        for (const auto& [item, value] : byKind) {
            labels.put(d, item, value);
        }
    }
}

}  // namespace printing
