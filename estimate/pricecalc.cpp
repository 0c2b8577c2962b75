/*
 * Turns an item's detail lines into plain PriceLine values, sums them in the ways the calculators
 * offer, and writes a result back into the line being edited. ReadItemLines delivers the vector
 * the sum functions take, so the sums themselves touch no table. Two kind tests decide what a line
 * contributes: item kinds carry amounts, a price-word line quantities only. The writing functions
 * put the line into edit state and leave posting to the caller. The composite-price functions look
 * up the category, then its formula, then the settings, and move the cursors of those tables as
 * they go.
 */
#include "estimate/pricecalc.h"

#include "core/formulatables.h"
#include "core/linecode.h"
#include "core/rounding.h"
#include "core/settingsrecord.h"
#include "platform/db/table.h"
#include "platform/text/format.h"

namespace estimate {

namespace {

// A plain range test, so it relies on the item kinds being numbered without a gap from kNormal to
// kAutoFormula.
bool isItemKind(int kind) {
    return kind >= core::linekind::kNormal && kind <= core::linekind::kAutoFormula;
}

// A price-word line may hold a text where the unit price stands, so no amount is taken from it,
// but its quantities and factor still count.
bool countsQuantities(int kind) {
    return isItemKind(kind) || kind == core::linekind::kPriceWord;
}

double realOf(db::Table& t, const char* name) {
    return t.field(name).asFloat();
}

}  // namespace

PriceLine PriceLineOf(db::Table& t) {
    PriceLine l;
    l.fGyoNo = t.field("fGyoNo").asInteger();
    l.fGyoKu = t.field("fGyoKu").asInteger();
    // Only the lines the sums count have their numbers read: a subtotal's range, a comment or a
    // price word in another kind of line stops nothing.
    if (countsQuantities(l.fGyoKu)) {
        // Settled once here; ItemSums and LabourSums branch on this flag because several fields
        // mean something else on a link line.
        l.link = core::LinkedItemNo(t.field("fHinCD")).has_value();
        l.fMSu = core::NumberOf(t.field("fMSu"));
        l.fGSu = core::NumberOf(t.field("fGSu"));
        l.fKake = realOf(t, "fKake");
        l.fMKake4 = realOf(t, "fMKake4");
        l.fMKake5 = realOf(t, "fMKake5");
        l.fMasTan = realOf(t, "fMasTan");
        l.fMasGen = realOf(t, "fMasGen");
    }
    // A price-word line skips this block: its fMSu is read above while fKin and the other amounts
    // keep their default 0.
    if (isItemKind(l.fGyoKu)) {
        l.fKin = core::NumberOf(t.field("fKin"));
        l.fGen = realOf(t, "fGen");
        l.fZai = realOf(t, "fZai");
        l.fZGen = realOf(t, "fZGen");
        l.fRoumu = realOf(t, "fRoumu");
        l.fRGen = realOf(t, "fRGen");
        l.fKeihi = realOf(t, "fKeihi");
        l.fKGen = realOf(t, "fKGen");
        l.fEKei1 = realOf(t, "fEKei1");
        l.fEGen1 = realOf(t, "fEGen1");
        l.fEKei2 = realOf(t, "fEKei2");
        l.fEGen2 = realOf(t, "fEGen2");
        l.fTeiKin = core::Money::fromReal(realOf(t, "fTeiKin"));
        l.fMKake1 = realOf(t, "fMKake1");
        l.fRitsu1 = t.field("fRitsu1").asInteger();
        l.fRitsu2 = t.field("fRitsu2").asInteger();
    }
    return l;
}

std::vector<PriceLine> ReadItemLines(const core::CalcTables& tables, std::string_view misNo, int kouNo,
                                     db::Table* typing) {
    db::Table t(tables.work, tables.workDatabase, "M8MEISAI.DB");
    t.open();
    // Both bounds hold the same estimate and item number, so the loop visits the lines of this one
    // item.
    t.setRange({std::string(misNo), kouNo}, {std::string(misNo), kouNo});
    std::vector<PriceLine> lines;
    for (t.first(); !t.eof(); t.next()) {
        lines.push_back(PriceLineOf(t));
    }
    // A typing table that is open but only browsing adds nothing either, since neither state test
    // below matches it.
    if (typing == nullptr || !typing->active()) {
        return lines;
    }
    // The line being typed counts as it stands on the screen: an edited line in place of its
    // stored values, a new one (no number yet) besides the stored lines.
    if (typing->state() == db::TableState::Edit) {
        const PriceLine typed = PriceLineOf(*typing);
        for (PriceLine& l : lines) {
            if (l.fGyoNo == typed.fGyoNo) {
                l = typed;
            }
        }
    } else if (typing->state() == db::TableState::Insert) {
        PriceLine typed = PriceLineOf(*typing);
        typed.fGyoNo = 0;
        lines.push_back(typed);
    }
    return lines;
}

// --- the range dialog ---

RangeInput CheckRange(std::string_view first, std::string_view last, int maximum) {
    RangeInput input;
    // On success only `range` is filled and on failure only `refusal`, so callers can test `range`
    // alone.
    const std::optional<int> a = text::parseInt(first);
    const std::optional<int> b = text::parseInt(last);
    if (!a || !b) {
        // With both bounds unreadable the first one is named.
        input.refusal = {NotAWholeNumberMessage(!a ? first : last), {}, ui::MessageKind::Error};
        return input;
    }
    // The order picks the message: with a maximum of 20, the bounds 25 and 3 are refused as beyond
    // the last line, not as reversed. Equal bounds such as 5 and 5 pass as a range of one line.
    if (*a == 0 || *b == 0) {
        input.refusal = {"行に 0 は指定できません。", {}, ui::MessageKind::Error};
    } else if (*a > maximum || *b > maximum) {
        input.refusal = {"指定範囲が明細の最大行を超えています。", {}, ui::MessageKind::Warning};
    } else if (*b < *a) {
        input.refusal = {"開始行が終了行より大きい。", {}, ui::MessageKind::Warning};
    } else {
        input.range = std::pair{*a, *b};
    }
    return input;
}

// --- entries ---

EntryValue ReadEntry(std::string_view entry) {
    if (entry.empty()) {
        return {EntryValue::Empty, 0};
    }
    // A lone "-" is the beginning of a negative number, so it is told apart before the parse would
    // call it invalid. "-5" then reads as the number -5, and "1.2.3" as Invalid.
    if (entry == "-") {
        return {EntryValue::Minus, 0};
    }
    if (const std::optional<double> v = text::parseFloat(entry)) {
        return {EntryValue::Number, *v};
    }
    return {EntryValue::Invalid, 0};
}

std::string NotANumberMessage(std::string_view entry) {
    return "'" + std::string(entry) + "' は有効な浮動小数点数値ではありません。";
}

std::string NotAWholeNumberMessage(std::string_view entry) {
    return "'" + std::string(entry) + "' は有効な整数値ではありません。";
}

double RoundResult(int fHasu, double value) {
    return core::RoundAmount(fHasu, core::PriceDecimals, value);
}

// --- 範囲×％ ---

const std::array<const char*, kRangeSumCount> kRangeSumCaptions = {
    "見積計", "見積数", "歩掛計(見積 )", "原価計", "原価数", "歩掛計(原価 )", "定価金額計"};

// The indexes follow the order of kRangeSumCaptions, so the two must change together. Both bounds
// are inclusive. Factor products are formed line by line: 10 × 0.5 and 4 × 0.25 give 14 in s[1]
// and 6 in s[2].
std::array<double, kRangeSumCount> RangeSums(const std::vector<PriceLine>& lines, int first, int last) {
    std::array<double, kRangeSumCount> s{};
    for (const PriceLine& l : lines) {
        if (l.fGyoNo < first || l.fGyoNo > last || !countsQuantities(l.fGyoKu)) {
            continue;
        }
        s[1] += l.fMSu;
        s[2] += l.fMSu * l.fKake;
        s[4] += l.fGSu;
        s[5] += l.fGSu * l.fKake;
        if (isItemKind(l.fGyoKu)) {
            s[0] += l.fKin;
            s[3] += l.fGen;
            s[6] += l.fTeiKin.toReal();
        }
    }
    return s;
}

// TFrmKei1 asks this both for the sign beside the entry and for the calculation, which keeps the
// two in step. An entry of 5 on a sum of 2000 gives 100 for entry 0 but 10000 for entry 1.
bool RangeSumIsPercent(int entry) {
    return entry == 0 || entry == 3;
}

// --- 合計×％ ---

std::array<std::string, kItemSumCount> ItemSumCaptions(std::string_view bunMei1, std::string_view bunMei2) {
    const std::string one(bunMei1);
    const std::string two(bunMei2);
    // The order matches the indexes ItemSums fills: 0 to 5 on the estimate side, 6 to 11 the same
    // groups on the cost side, 12 the list-price total.
    return {"見積計",         "材料計（見積）", "労務費（見積）", "諸経費（見積）", one + "（見積）",
            two + "（見積）", "原価計",         "材料計（原価）", "労務費（原価）", "諸経費（原価）",
            one + "（原価）", two + "（原価）", "定価金額計"};
}

std::array<double, kItemSumCount> ItemSums(const std::vector<PriceLine>& lines, int currentLine) {
    std::array<double, kItemSumCount> s{};
    core::Money listAmount;
    for (const PriceLine& l : lines) {
        // The result is meant for the current line, so counting that line would feed its old
        // amount into its own new price.
        if (!isItemKind(l.fGyoKu) || l.fGyoNo == currentLine) {
            continue;
        }
        // A link line with fKin 1100 and fMKake1 100 adds 1000. On other lines fMKake1 is the
        // first labour factor, so it must not be subtracted there.
        s[0] += l.link ? l.fKin - l.fMKake1 : l.fKin;
        s[1] += l.fZai;
        s[2] += l.fRoumu;
        s[3] += l.fKeihi;
        s[4] += l.fEKei1;
        s[5] += l.fEKei2;
        s[6] += l.fGen;
        s[7] += l.fZGen;
        s[8] += l.fRGen;
        s[9] += l.fKGen;
        s[10] += l.fEGen1;
        s[11] += l.fEGen2;
        listAmount += l.fTeiKin;
    }
    // The total is added up as money and converted once, so the additions themselves pick up no
    // floating-point error.
    s[12] = listAmount.toReal();
    return s;
}

// --- 労務費 ---

const std::array<const char*, kLabourSumCount> kLabourSumCaptions = {
    "見積数（複合含む）", "見積数（複合除く）", "原価数（複合含む）", "原価数（複合除く）"};

std::array<double, kLabourSumCount> LabourSums(const std::vector<PriceLine>& lines) {
    std::array<double, kLabourSumCount> s{};
    for (const PriceLine& l : lines) {
        if (!countsQuantities(l.fGyoKu)) {
            continue;
        }
        // A link line brings finished totals of its sub-item, so they are added as they are,
        // without multiplying by a quantity. Elsewhere fMasTan and fMasGen are the master price
        // and cost, which is why this branch must end in continue.
        if (l.link) {
            s[0] += l.fMKake4;
            s[1] += l.fMasTan;
            s[2] += l.fMKake5;
            s[3] += l.fMasGen;
            continue;
        }
        s[0] += l.fMSu * l.fKake;
        s[2] += l.fGSu * l.fKake;
        // A normal line of 10 × 0.5 and a composite line of 2 × 1.5 give 8 in s[0] and 5 in s[1].
        if (l.fGyoKu != core::linekind::kComposite) {
            s[1] += l.fMSu * l.fKake;
            s[3] += l.fGSu * l.fKake;
        }
    }
    // Rounding waits for the finished sums: three products of 0.00004 come to 0.0001, whereas
    // rounding each one first would leave 0.
    for (double& v : s) {
        v = core::RoundAmount(1, 4, v);
    }
    return s;
}

std::array<std::string, 5> LabourPriceCaptions(const std::array<double, 5>& prices) {
    std::array<std::string, 5> captions;
    for (std::size_t i = 0; i < prices.size(); ++i) {
        // Captions count from 1 while the position in the list counts from 0, so the position can
        // index the prices directly.
        captions[i] = "単価 " + std::to_string(i + 1) + " ： " + text::floatToStr(prices[i]);
    }
    return captions;
}

// --- 雑材率 ---

double MiscMaterialSum(const std::vector<PriceLine>& lines, int currentLine, bool costSide, int rateNo) {
    double sum = 0;
    for (const PriceLine& l : lines) {
        if (!isItemKind(l.fGyoKu) || l.fGyoNo == currentLine) {
            continue;
        }
        const double amount = costSide ? l.fZGen : l.fZai;
        // A rateNo other than 2 selects fRitsu1.
        const int rate = rateNo == 2 ? l.fRitsu2 : l.fRitsu1;
        // Amounts of 2000 at rate 5 and 1000 at rate 10 give 200. The sum is returned unrounded;
        // WriteMiscMaterial rounds it.
        sum += amount * rate / 100;
    }
    return sum;
}

// --- writing ---

namespace {

void editLine(db::Table& line) {
    // Lets the writers below be called on a line already being typed as well as on one that is
    // only browsed.
    if (!line.editing()) {
        line.edit();
    }
}

}  // namespace

// Stores `value` as it is given, so rounding is up to the caller. The tax-included price has to be
// in place before the write to the unit price sets off the rules of that field.
void WritePriceResult(db::Table& line, const core::FormulaHeader& header, std::string_view field,
                      double value) {
    editLine(line);
    if (field == "fMTan") {
        line.field("fSouTan").setFloat(core::TaxIncludedPrice(header, value));
    }
    line.field(field).setFloat(value);
}

void WriteMiscMaterial(db::Table& line, const core::FormulaHeader& header, std::string_view field,
                       double sum) {
    editLine(line);
    if (field == "fMTan") {
        // The tax-included price rounds by the tax rounding, as every other price command does.
        line.field("fSouTan").setFloat(core::TaxIncludedPrice(header, sum));
    }
    // Rounded only here, so the tax-included price above starts from the unrounded sum.
    line.field(field).setFloat(RoundResult(header.fHasu, sum));
}

void SetPriceWord(db::Table& line, const core::FormulaHeader& header, bool on) {
    editLine(line);
    if (on) {
        line.field("fGyoKu").setInteger(core::linekind::kPriceWord);
        const db::Field price = line.field("fMTan");
        const std::string current = price.asString();
        // Only a price that reads exactly "0" is emptied; any other price stays as the text to
        // begin from.
        price.setText(current == "0" ? std::string() : current);
        return;
    }
    const db::Field masTan = line.field("fMasTan");
    const db::Field masGen = line.field("fMasGen");
    // The kind goes first: the price rules keep a word only on a price-word line.
    line.field("fGyoKu").setInteger(core::linekind::kNormal);
    if (!masTan.isNull()) {
        const double master = masTan.asFloat();
        line.field("fSouTan").setFloat(core::TaxIncludedPrice(header, master));
        // A master price of 1000 with fTRitsu 80 gives 800 before rounding.
        line.field("fMTan").setFloat(RoundResult(header.fHasu, header.fTRitsu / 100.0 * master));
    } else {
        line.field("fSouTan").setFloat(0);
        line.field("fMTan").setFloat(0);
    }
    if (!masGen.isNull()) {
        line.field("fMGen").setString(masGen.asString());
    } else {
        line.field("fMGen").setFloat(0);
    }
}

// --- 複合単価に変更 ---

namespace {

// The composite price of the current line; `factor` is the labour factor "T" stands for (none
// leaves it in the formula).
CompositeResult currentLineCompositePrice(db::Table& line, db::Table& header, db::Table& categories,
                                          db::Table& formulas, db::Table& settings, bool unitPrice, int mode,
                                          std::optional<int> factor, core::FormulaHost& host) {
    CompositeResult result;
    const db::Field category = line.field("fHinsyu");
    const std::string named = category.isNull() ? std::string("(なし)") : category.asString();
    // The null test comes first so that an empty category is never looked up. A successful findKey
    // leaves `categories` on the row whose formula code and name are read below.
    if (category.isNull() || !categories.findKey({category.asInteger()})) {
        result.refusal = "品種 " + named + " が品種マスタにありません。";
        return result;
    }
    const db::Field code = categories.field("fFTanCD");
    if (code.isNull() || !formulas.findKey({code.asInteger()})) {
        result.refusal =
            "品種 " + named + " " + categories.field("fMei").asString() + " の複合単価式が見つかりません。";
        return result;
    }
    const core::CompositeFormula formula = core::CompositeFormulaOf(formulas);
    // The first formula and its rounding digit belong to the unit price, the second pair to the
    // cost; both choices must follow the same flag.
    std::string text = unitPrice ? formula.fSiki1 : formula.fSiki2;
    const std::optional<int> fMaru = unitPrice ? formula.fMaru1 : formula.fMaru2;
    // Without a factor the "T" stays in the text and is left to CalcCompositePrice and its host.
    if (text.find('T') != std::string::npos && factor) {
        text = core::SubstituteLabourFactor(std::move(text), *factor);
    }
    settings.first();
    const core::FormulaSettings values = core::FormulaSettingsOf(core::SettingsRecord(settings));
    int factorNo = 0;
    result.price =
        core::CalcCompositePrice(text, core::RoundingDigit(fMaru), mode, factorNo,
                                 core::CompositeLineOf(line), core::FormulaHeaderOf(header), values, host);
    return result;
}

}  // namespace

CompositeResult CompositePriceOfLine(db::Table& line, db::Table& header, db::Table& categories,
                                     db::Table& formulas, db::Table& settings, bool unitPrice,
                                     bool masterValues, core::FormulaHost& host) {
    const int kind = line.field("fKake1").asInteger();
    const std::optional<int> factor = kind >= 1 && kind <= 5 ? std::optional<int>(kind) : std::nullopt;
    // Uses the mode numbers of ConvertedCompositePrice: 0 for master values, 2 for entered ones.
    // The mixed mode 1 cannot be reached from here.
    return currentLineCompositePrice(line, header, categories, formulas, settings, unitPrice,
                                     masterValues ? 0 : 2, factor, host);
}

CompositeResult ConvertedCompositePrice(db::Table& line, db::Table& header, db::Table& categories,
                                        db::Table& formulas, db::Table& settings, bool unitPrice, int mode,
                                        core::FormulaHost& host) {
    const int kind = line.field("fKake1").asInteger();
    // A line without a chosen factor counts as factor 1.
    const int factor = kind >= 1 && kind <= 5 ? kind : 1;
    return currentLineCompositePrice(line, header, categories, formulas, settings, unitPrice, mode, factor,
                                     host);
}

}  // namespace estimate
