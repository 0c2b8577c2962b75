#include "docfiles/dosestimatefile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/linecode.h"
#include "core/money.h"
#include "core/rounding.h"
#include "core/schema.h"
#include "docfiles/dosnumbers.h"
#include "docfiles/fieldvalue.h"
#include "docfiles/filedamage.h"
#include "docfiles/mi6record.h"
#include "docfiles/mi6rows.h"
#include "docfiles/recordfile.h"
#include "docfiles/valuecaptions.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/text/format.h"

namespace docfiles {
namespace {

using core::Money;
using DosRecord = std::array<char, kDosRecordSize>;

constexpr int kDosItemMark = 253;  // a first byte from here on (253 to 255) marks a construction-item record
constexpr int kDosLinkedMark = 253;

// How a header field is stored. "Cur" values are reals kept to four decimals, as money.
enum class DosSlot : std::uint8_t {
    Text,
    Byte,         // unsigned byte into an integer field
    ByteText,     // unsigned byte into a text field, as its decimal text
    Word,         // 2 bytes, most significant first, into an integer field
    WordText,     // the same into a text field
    RealCur,      // 8-byte Microsoft Binary Format double, byte-reversed, into a real field
    RealCurText,  // the same into a text field, as the shortest decimal text
};

struct DosField {
    std::string_view name;
    std::uint16_t offset;
    std::uint16_t size;
    DosSlot kind;
};

using S = DosSlot;

constexpr DosField kDosCover[] = {
    {"fMisNo2", 0, 8, S::Text},      {"fNengo1", 8, 4, S::Text},       {"fYY1", 12, 2, S::Word},
    {"fWa1", 14, 2, S::Word},        {"fMM1", 16, 1, S::Byte},         {"fDD1", 17, 1, S::Byte},
    {"fNengo2", 18, 4, S::Text},     {"fYY2", 22, 2, S::Word},         {"fWa2", 24, 2, S::Word},
    {"fMM2", 26, 1, S::Byte},        {"fDD2", 27, 1, S::Byte},         {"fTeiCD", 28, 2, S::WordText},
    {"fTei1", 30, 42, S::Text},      {"fTei2", 72, 42, S::Text},       {"fHKu", 114, 1, S::ByteText},
    {"fTRitsu", 115, 2, S::Word},    {"fHasu", 117, 1, S::Byte},       {"fJyo1", 118, 10, S::Text},
    {"fKMei", 128, 42, S::Text},     {"fKBasyo", 170, 42, S::Text},    {"fTanCD", 212, 2, S::WordText},
    {"fTMei", 214, 12, S::Text},     {"fPHyo", 226, 1, S::ByteText},   {"fHyodai", 227, 14, S::Text},
    {"fJyuKu", 241, 1, S::ByteText}, {"fZSyori", 242, 1, S::ByteText}, {"fZHasu", 245, 1, S::ByteText},
};
constexpr std::size_t kDosTitleRule = 226;  // fPHyo
constexpr std::size_t kDosTaxRate = 243;    // fZRitsu, tenths of a percent

constexpr DosField kDosTerms[] = {
    {"fJyo2", 0, 10, S::Text},           {"fJyo3", 10, 10, S::Text},
    {"fJyo4", 20, 10, S::Text},          {"fKigen", 30, 42, S::Text},
    {"fBikou", 72, 42, S::Text},         {"fKeiCD", 114, 1, S::ByteText},
    {"fKeisyo", 115, 6, S::Text},        {"fKeiKu", 123, 1, S::ByteText},
    {"fMemo", 128, 42, S::Text},         {"fRoumu1", 170, 8, S::RealCurText},
    {"fRoumu2", 178, 8, S::RealCurText}, {"fRoumu3", 186, 8, S::RealCurText},
    {"fRoumu4", 194, 8, S::RealCurText}, {"fRoumu5", 202, 8, S::RealCurText},
    {"fSeiMei", 210, 42, S::Text},
};
constexpr std::size_t kDosHonorificRule = 114;  // fKeiCD

constexpr DosField kDosTotals[] = {
    {"fKin", 0, 8, S::RealCur},     {"fGenka", 8, 8, S::RealCur},   {"fRKin", 16, 8, S::RealCur},
    {"fRGen", 24, 8, S::RealCur},   {"fKKin", 32, 8, S::RealCur},   {"fKGen", 40, 8, S::RealCur},
    {"fTa0Kin", 48, 8, S::RealCur}, {"fTa0Gen", 56, 8, S::RealCur}, {"fTa1Kin", 64, 8, S::RealCur},
    {"fTa1Gen", 72, 8, S::RealCur}, {"fTa2Kin", 80, 8, S::RealCur}, {"fTa2Gen", 88, 8, S::RealCur},
    {"fZei", 96, 8, S::RealCur},    {"fBuKin", 104, 8, S::RealCur}, {"fBuGen", 112, 8, S::RealCur},
    {"fID", 128, 10, S::Text},
};

// The line kinds an estimate has: 0 to 8 and the payment line, 11.
constexpr bool isLineKind(int kind) {
    return (kind >= core::linekind::kNormal && kind <= core::linekind::kItemName) ||
           kind == core::linekind::kPayment;
}

// Line kinds and codes the reader treats apart.
constexpr int kDosTaxKind = 4;
constexpr int kDosSubtotalKind = 5;
constexpr int kDosCommentKind = 6;
constexpr int kDosWordKind = 7;
constexpr int kDosHeadingCode = 91000;
constexpr int kDosCommentCode = 91003;
constexpr int kDosFirstItemCode = 1000;  // codes below stand for a sub-item (link lines)
constexpr int kDosMaterialCategoryEnd = 9900;

// Old special codes and the codes that replaced them.
constexpr std::array<std::pair<int, int>, 4> kDosCodes = {
    {{25000, 91000}, {25001, 91001}, {25002, 91003}, {25003, 91002}}};

// The amounts from `fRoumu` to `fEGen2`, MBF doubles from offset 136.
constexpr std::array<const char*, 10> kDosLineAmounts = {"fRoumu", "fRGen",  "fKeihi", "fKGen",  "fEKei",
                                                         "fEGen",  "fEKei1", "fEGen1", "fEKei2", "fEGen2"};

std::string textAt(std::span<const char> r, std::size_t offset, std::size_t size) {
    const RecordField f{"", static_cast<std::uint16_t>(offset), static_cast<std::uint16_t>(size),
                        SlotKind::Text};
    return std::get<std::string>(*decodeField(r, f));
}

int byteAt(std::span<const char> r, std::size_t offset) {
    return static_cast<std::uint8_t>(r[offset]);
}

int littleInt16At(std::span<const char> r, std::size_t offset) {
    std::int16_t v;
    std::memcpy(&v, &r[offset], 2);
    return v;
}

// A byte-reversed 2-byte integer.
int reversedInt16At(std::span<const char> r, std::size_t offset) {
    std::array<char, 2> field = {r[offset], r[offset + 1]};
    ConvertDosField(field);
    return littleInt16At(field, 0);
}

Money moneyOf(double value, std::string_view name) {
    try {
        return Money::fromReal(value);
    } catch (const core::MoneyRangeError&) {
        throw RecordValueError(ValueCaption(name) + " の値が範囲を超えています");
    }
}

// A byte-reversed MBF double, as money.
Money reversedRealAt(std::span<const char> r, std::size_t offset, std::string_view name) {
    std::array<char, 8> field;
    std::memcpy(field.data(), &r[offset], 8);
    ConvertDosField(field);
    double v;
    std::memcpy(&v, field.data(), 8);
    return moneyOf(v, name);
}

Money mbfSingleAt(std::span<const char> r, std::size_t offset, std::string_view name) {
    return moneyOf(MbfSingleToIeee(std::span<const char, 4>(&r[offset], 4)), name);
}

Money mbfDoubleAt(std::span<const char> r, std::size_t offset, std::string_view name) {
    return moneyOf(MbfDoubleToIeee(std::span<const char, 8>(&r[offset], 8)), name);
}

// A sum of money values that leaves the money range is a bad value of the field it goes to.
template <typename F>
Money derived(std::string_view name, F compute) {
    try {
        return compute();
    } catch (const core::MoneyRangeError&) {
        throw RecordValueError(ValueCaption(name) + " の値が範囲を超えています");
    }
}

void decodeDosFields(std::span<const char> r, std::span<const DosField> fields, FieldValues& row) {
    for (const DosField& f : fields) {
        switch (f.kind) {
            case S::Text:
                row[std::string(f.name)] = textAt(r, f.offset, f.size);
                break;
            case S::Byte:
                row[std::string(f.name)] = std::int64_t{byteAt(r, f.offset)};
                break;
            case S::ByteText:
                row[std::string(f.name)] = std::to_string(byteAt(r, f.offset));
                break;
            case S::Word:
                row[std::string(f.name)] = std::int64_t{reversedInt16At(r, f.offset)};
                break;
            case S::WordText:
                row[std::string(f.name)] = std::to_string(reversedInt16At(r, f.offset));
                break;
            case S::RealCur:
                row[std::string(f.name)] = reversedRealAt(r, f.offset, f.name).toReal();
                break;
            case S::RealCurText:
                row[std::string(f.name)] = text::floatToStr(reversedRealAt(r, f.offset, f.name).toReal());
                break;
        }
    }
}

// Tenths of a percent to whole percent, a tie going to the even neighbour (35 gives 4, 45 gives 4).
int percentOfTenths(int tenths) {
    int whole = tenths / 10;
    const int rest = tenths % 10;
    const int away = rest < 0 ? -rest : rest;
    if (away > 5 || (away == 5 && whole % 2 != 0)) {
        whole += tenths < 0 ? -1 : 1;
    }
    return whole;
}

// The eras the DOS program's dates were kept in, by name (or its initial), with the number that
// turns a year of the era into the western year.
struct Era {
    std::string_view name;
    std::string_view initial;
    int offset;
};
constexpr std::array<Era, 5> kEras = {{{"明治", "M", 1867},
                                       {"大正", "T", 1911},
                                       {"昭和", "S", 1925},
                                       {"平成", "H", 1988},
                                       {"令和", "R", 2018}}};
constexpr int kLongestEra = 99;  // a larger year is already a western one

const Era* eraOfOffset(int offset) {
    for (const Era& e : kEras) {
        if (e.offset == offset) {
            return &e;
        }
    }
    return nullptr;
}

const Era* eraNamed(std::string_view name) {
    // The name field keeps its trailing blanks, half or full width.
    for (std::string_view blank : {" ", "　"}) {
        while (name.ends_with(blank)) {
            name.remove_suffix(blank.size());
        }
    }
    for (const Era& e : kEras) {
        if (name == e.name || name == e.initial) {
            return &e;
        }
    }
    return nullptr;
}

// The DOS program kept a date's year as the year of the era named beside it; the estimate keeps
// the western year with the number that gives it from the era year (`fWa`). The record's own
// second number is taken first: the western year of that era year, or the era's number itself;
// else the era's name decides. A year that none of them turns into a western year leaves the date
// empty, and `note` says so.
void westernDate(FieldValues& h, int date, std::string_view what,
                 const std::function<void(std::string)>& note) {
    const std::string suffix = std::to_string(date);
    const auto number = [&h](const std::string& name) {
        const auto it = h.find(name);
        return it == h.end() ? 0 : static_cast<int>(std::get<std::int64_t>(it->second));
    };
    const int year = number("fYY" + suffix);
    const int second = number("fWa" + suffix);
    if (year == 0 || year > kLongestEra) {
        return;  // no date, or a western year already
    }
    const std::string eraName = std::get<std::string>(h["fNengo" + suffix]);
    const Era* named = eraNamed(eraName);
    std::optional<int> offset;
    if (year > 0) {
        const bool westernInRecord = second > year && eraOfOffset(second - year) != nullptr;
        const bool offsetInRecord = eraOfOffset(second) != nullptr;
        if (westernInRecord && offsetInRecord && named != nullptr) {
            offset = named->offset == second ? second : second - year;  // 昭和63 is 1988, 平成's number
        } else if (westernInRecord) {
            offset = second - year;
        } else if (offsetInRecord) {
            offset = second;
        } else if (named != nullptr) {
            offset = named->offset;
        }
    }
    if (!offset) {
        // The whole date goes, not the year alone: a month and day without their year are no date.
        for (const char* part : {"fYY", "fWa", "fMM", "fDD"}) {
            h[part + suffix] = std::int64_t{0};
        }
        h["fNengo" + suffix] = std::string();
        if (note) {
            note(std::string(what) + "の年（" + (eraName.empty() ? std::string() : eraName + " ") +
                 std::to_string(year) + "年）を西暦に直せないため、日付を空にしました");
        }
        return;
    }
    h["fYY" + suffix] = std::int64_t{year + *offset};
    h["fWa" + suffix] = std::int64_t{*offset};
}

// Header record 1, with the title that the print kind `fPHyo` chooses.
void decodeDosCover(std::span<const char> cover, FieldValues& h) {
    decodeDosFields(cover, kDosCover, h);
    switch (byteAt(cover, kDosTitleRule)) {
        case 1:
            h["fHyodai"] = std::string("御見積書");
            break;
        case 2:
            h["fHyodai"] = std::string("御請求書");
            break;
        default:
            break;
    }
    h["fZRitsu"] = std::int64_t{percentOfTenths(reversedInt16At(cover, kDosTaxRate))};
}

// Header record 2, with the honorific that `fKeiCD` chooses.
void decodeDosTerms(std::span<const char> terms, FieldValues& h) {
    decodeDosFields(terms, kDosTerms, h);
    static constexpr std::array<const char*, 3> kHonorifics = {"御中", "様", "殿"};
    if (const int rule = byteAt(terms, kDosHonorificRule); rule >= 1 && rule <= 3) {
        h["fKeisyo"] = std::string(kHonorifics[static_cast<std::size_t>(rule - 1)]);
    }
}

// Header record 3, and the material amounts that the file does not keep.
void decodeDosTotals(std::span<const char> totals, FieldValues& h) {
    decodeDosFields(totals, kDosTotals, h);
    const auto money = [&h](const char* name) { return Money::fromReal(std::get<double>(h.at(name))); };
    h["fZai"] = derived("fZai", [&] {
                    return money("fKin") - money("fRKin") - money("fKKin") - money("fTa0Kin") -
                           money("fTa1Kin") - money("fTa2Kin") - money("fZei");
                }).toReal();
    h["fZGen"] = derived("fZGen", [&] {
                     return money("fGenka") - money("fRGen") - money("fKGen") - money("fTa0Gen") -
                            money("fTa1Gen") - money("fTa2Gen");
                 }).toReal();
    h["fPPatNo"] = std::string("1");
}

FieldValues decodeDosItem(std::span<const char> r) {
    FieldValues item;
    const int kouNo = littleInt16At(r, 1);
    item["fKouNo"] = std::int64_t{kouNo};
    item["fFLG"] = std::int64_t{byteAt(r, 0) == kDosLinkedMark ? 1 : 0};
    if (kouNo != 0) {
        const int parent = littleInt16At(r, 3);
        item["fOKouNo"] = std::int64_t{parent > core::code::kLastLink ? 0 : parent};
    }
    if (r[112] != ' ' || r[113] != ' ') {
        item["fPNo"] = std::int64_t{littleInt16At(r, 112)};
    }
    return item;
}

int replacedCode(int code) {
    for (const auto& [old, now] : kDosCodes) {
        if (code == old) {
            return now;
        }
    }
    return code;
}

// A word of a kind-7 line: 8 bytes of its price slot and 2 bytes in the amount slot, up to the
// first zero byte.
std::string dosWordAt(std::span<const char> r, std::size_t first, std::size_t last) {
    std::array<char, 10> word;
    std::memcpy(word.data(), &r[first], 8);
    std::memcpy(word.data() + 8, &r[last], 2);
    return textAt(word, 0, word.size());
}

// The line row of a detail-line record; `taxZeroed` are the line table's floating-point and
// currency fields after `fKake`, which a tax line keeps at 0.
FieldValues decodeDosLine(std::span<const char> r, const std::vector<std::string>& taxZeroed) {
    FieldValues line;
    const int kind = byteAt(r, 0);
    const int code = replacedCode(littleInt16At(r, 1));
    line["fGyoKu"] = std::int64_t{kind};
    line["fHinCD"] = std::to_string(code);
    line["fMei"] = textAt(r, 23, kind == kDosCommentKind ? 64 : 40);
    const auto cur = [&line](const char* name, Money m) { line[name] = m.toReal(); };
    const auto curText = [&line](const char* name, Money m) { line[name] = text::floatToStr(m.toReal()); };

    if (code == kDosHeadingCode || code == kDosCommentCode) {
        for (const char* name : {"fMSu", "fGSu", "fMTan", "fMGen", "fKin"}) {
            line[name] = std::string("0");
        }
    } else {
        const int category = littleInt16At(r, 3);
        line["fHinsyu"] = std::int64_t{category};
        line["fHinban"] = textAt(r, 11, 12);
        // A comment line's name runs over the quantity, unit, factor and price slots.
        const bool longName = kind == kDosCommentKind;
        if (kind == kDosTaxKind || kind == kDosSubtotalKind) {
            line["fMSu"] = std::to_string(littleInt16At(r, 63));
            line["fGSu"] = std::to_string(littleInt16At(r, 65));
        } else if (!longName) {
            curText("fMSu", mbfSingleAt(r, 63, "fMSu"));
            curText("fGSu", mbfSingleAt(r, 67, "fGSu"));
        }
        if (!longName) {
            line["fTani"] = textAt(r, 71, 4);
            cur("fKake", mbfSingleAt(r, 75, "fKake"));
        }
        Money kin;
        if (kind == kDosWordKind) {
            line["fTanStr"] = dosWordAt(r, 79, 119);
            line["fKinStr"] = dosWordAt(r, 95, 121);
        } else {
            if (!longName) {
                curText("fMTan", mbfDoubleAt(r, 79, "fMTan"));
            }
            curText("fMGen", mbfDoubleAt(r, 95, "fMGen"));
            kin = mbfDoubleAt(r, 119, "fKin");
            curText("fKin", kin);
        }
        cur("fMasTan", mbfDoubleAt(r, 87, "fMasTan"));
        cur("fMasGen", mbfDoubleAt(r, 103, "fMasGen"));
        const Money kake1 = mbfSingleAt(r, 111, "fMKake1");
        cur("fMKake1", kake1);
        cur("fMKake2", mbfSingleAt(r, 115, "fMKake2"));
        const Money gen = mbfDoubleAt(r, 128, "fGen");
        cur("fGen", gen);
        if (category > 0 && category < kDosMaterialCategoryEnd && kind != kDosWordKind) {
            cur("fZai", kin);  // the whole line counts as material
            cur("fZGen", gen);
        }
        std::array<Money, kDosLineAmounts.size()> a;
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] = mbfDoubleAt(r, 136 + 8 * i, kDosLineAmounts[i]);
            cur(kDosLineAmounts[i], a[i]);
        }
        if (code < kDosFirstItemCode || kind == kDosSubtotalKind) {
            // What the labour factor, labour, expenses and the first two extra columns leave;
            // the third extra column (fEKei2, fEGen2) is not taken off.
            cur("fZai", derived("fZai", [&] { return kin - kake1 - a[0] - a[2] - a[4] - a[6]; }));
            cur("fZGen", derived("fZGen", [&] { return gen - a[1] - a[3] - a[5] - a[7]; }));
        }
        line["fBikou"] = textAt(r, 216, 30);
        line["fRitsu1"] = std::int64_t{littleInt16At(r, 246)};
        line["fRitsu2"] = std::int64_t{littleInt16At(r, 248)};
        line["fKake1"] = std::int64_t{static_cast<std::int8_t>(r[252])};
    }
    line["fSHin"] = std::int64_t{code};
    if (kind == kDosTaxKind) {
        for (const std::string& name : taxZeroed) {
            line[name] = 0.0;
        }
    }
    if (kind == kDosSubtotalKind) {
        line["fMasTan"] = 0.0;
        line["fMasGen"] = 0.0;
    }
    for (const char* name : {"fMSu", "fGSu", "fMTan", "fMGen", "fKin"}) {
        line.try_emplace(name, std::string("0"));
    }
    return line;
}

std::vector<std::string> fieldsZeroedOnTaxLines(db::Table& lines) {
    std::vector<std::string> names;
    bool after = false;
    for (int i = 0; i < lines.fieldCount(); ++i) {
        db::Field f = lines.field(i);
        if (after && (f.type() == db::FieldType::Float || f.type() == db::FieldType::Money)) {
            names.push_back(f.name());
        }
        after = after || f.name() == "fKake";
    }
    return names;
}

// a / b to the nearest ten-thousandth, a tie to the even digit, taken exactly (b not 0).
Money dosQuotient(Money a, Money b) {
    __int128 n = static_cast<__int128>(a.ticks()) * Money::kScale;
    __int128 d = b.ticks();
    if (d < 0) {
        n = -n;
        d = -d;
    }
    __int128 q = n / d;
    const __int128 rest = n % d;
    const __int128 twice = 2 * (rest < 0 ? -rest : rest);
    if (twice > d || (twice == d && q % 2 != 0)) {
        q += n < 0 ? -1 : 1;
    }
    if (q > std::numeric_limits<std::int64_t>::max() || q < std::numeric_limits<std::int64_t>::min()) {
        throw core::MoneyRangeError("金額の範囲を超えています。");
    }
    return Money::fromTicks(static_cast<std::int64_t>(q));
}

Money moneyOfField(const db::Field& f) {
    if (f.category() == db::FieldCategory::Text) {
        return Money::fromReal(text::parseFloat(f.asString()).value_or(0));
    }
    return Money::fromReal(f.asFloat());
}

// Each item's totals from the line that links it into its parent (its code is the item number):
// the line's amounts per unit of its quantity.
void deriveDosItemTotals(const WorkTables& tables, std::string_view key, int amountRounding,
                         int costQtyMode) {
    db::Table items(tables.session, tables.database, std::string(core::tablefile::M8KBN));
    items.open();
    items.setRange({db::Value(key)}, {db::Value(key)});
    db::Table links(tables.session, tables.database, std::string(core::tablefile::M8MEISAI), "MeiIX2");
    links.open();

    struct Share {
        const char* total;
        const char* amount;
    };
    static constexpr Share kEstimateSide[] = {
        {"fTKin", "fKin"},   {"fTZai", "fZai"},     {"fTRou", "fRoumu"},   {"fTKei", "fKeihi"},
        {"fTEKei", "fEKei"}, {"fTEKei1", "fEKei1"}, {"fTEKei2", "fEKei2"}, {"fTZei", "fMKake1"}};
    static constexpr Share kCostSide[] = {{"fTGen", "fGen"},    {"fTZGen", "fZGen"}, {"fTRGen", "fRGen"},
                                          {"fTKGen", "fKGen"},  {"fTEGen", "fEGen"}, {"fTEGen1", "fEGen1"},
                                          {"fTEGen2", "fEGen2"}};
    for (items.first(); !items.eof(); items.next()) {
        const int kouNo = items.field("fKouNo").asInteger();
        items.edit();
        if (links.findKey({db::Value(key), db::Value(std::to_string(kouNo))})) {
            try {
                const auto share = [&](const Share& s, Money q, int mode, int digits) {
                    items.field(s.total).setFloat(
                        core::RoundAmount(mode, digits, dosQuotient(moneyOfField(links.field(s.amount)), q)));
                };
                const Money qty = moneyOfField(links.field("fMSu"));
                if (qty.ticks() != 0) {
                    for (const Share& s : kEstimateSide) {
                        share(s, qty, amountRounding, 0);
                    }
                    share({"fTKake1", "fMasTan"}, qty, 1, 3);
                }
                const Money costQty = costQtyMode == 1 ? moneyOfField(links.field("fGSu")) : qty;
                if (costQty.ticks() != 0) {
                    for (const Share& s : kCostSide) {
                        share(s, costQty, amountRounding, 0);
                    }
                    share({"fTKake2", "fMasGen"}, costQty, 1, 3);
                }
            } catch (const core::MoneyRangeError&) {
                throw Mi6FormatError("ファイルの工事項目 " + std::to_string(kouNo) +
                                     " の集計が金額の範囲を超えています");
            }
        }
        ZeroNullNumbers(items);
        items.post();
    }
}

}  // namespace

int ReadDosEstimateFile(const std::string& path, const WorkTables& tables, std::string_view key,
                        const ReadOptions& options) {
    RecordFileReader in(path, kDosRecordSize);
    if (in.recordCount() == 0 && in.trailingBytes() == 0) {
        if (options.warn) {
            options.warn(kNotOurFileMessage);
        }
        return 1;
    }
    // A file cut inside its header holds no estimate to open, asked or not.
    if (in.recordCount() < 3) {
        throw DamagedFileError({path, {std::string(kCutShortMessage), std::string(kNoHeaderMessage)}});
    }
    const int amountRounding = options.amountRounding.value_or(core::AmountRounding);
    const int costQtyMode = options.costQtyMode.value_or(core::CostQtyMode);
    // Items come before their lines; the opening adds a missing root item.
    DamageSurvey survey(path, {.rootWritten = false, .linesBeforeItems = false, .oldUnlinkedParent = 999});
    // Told once the estimate is read: a file refused later has nothing to note, and a caller that
    // shows a note in a box shows it with no transaction open.
    std::vector<std::string> notes;
    const std::function<void(std::string)> keepNote = [&notes](std::string text) {
        notes.push_back(std::move(text));
    };
    db::Transaction transaction(tables.session.database(tables.database));
    {
        Mi6RowLoader rows(tables, std::string(key), true);
        FieldValues h;
        DosRecord r;
        for (std::size_t number = 1; number <= 3; ++number) {
            in.next(r.data());
            try {
                switch (number) {
                    case 1:
                        decodeDosCover(r, h);
                        break;
                    case 2:
                        decodeDosTerms(r, h);
                        break;
                    default:
                        decodeDosTotals(r, h);
                        break;
                }
            } catch (const RecordValueError& e) {
                throw DamagedFileError({path, {RecordFormatError(number, e.what()).what()}});
            }
        }
        survey.cover(1);
        westernDate(h, 1, "作成日", keepNote);
        westernDate(h, 2, "見積日", keepNote);
        h["fPass"] = path;
        rows.appendHeader(h);
        ZeroNullNumbers(rows.headerTable());

        const std::vector<std::string> taxZeroed = fieldsZeroedOnTaxLines(rows.lineTable());
        int itemNo = 0;
        int lineNo = 1;
        for (std::size_t number = 4; in.next(r.data()); ++number) {
            try {
                const int mark = byteAt(r, 0);
                if (number == 4 || mark >= kDosItemMark) {
                    FieldValues item = decodeDosItem(r);
                    itemNo = static_cast<int>(std::get<std::int64_t>(item.at("fKouNo")));
                    lineNo = 1;
                    const auto parent = item.find("fOKouNo");
                    const int parentNo =
                        parent == item.end() ? 0 : static_cast<int>(std::get<std::int64_t>(parent->second));
                    if (survey.tree().item(itemNo, parentNo)) {
                        rows.appendItems({item});
                    } else {
                        survey.add(RepeatedRecordFinding(number, ItemWhat(itemNo)));
                    }
                    continue;
                }
                // Zero bytes throughout are no line the program wrote (a line has at least its
                // code or name), and a kind the estimate has no meaning for is no line of it.
                if (std::all_of(r.begin(), r.end(), [](char c) { return c == 0; })) {
                    survey.add(EmptyRecordFinding(number));
                    continue;
                }
                if (!isLineKind(mark)) {
                    survey.unknownKind(number, mark);
                    continue;
                }
                FieldValues line = decodeDosLine(r, taxZeroed);
                line["fKouNo"] = std::int64_t{itemNo};
                line["fGyoNo"] = std::int64_t{lineNo};
                if (rows.appendLine(line)) {
                    survey.tree().line(itemNo, static_cast<int>(std::get<std::int64_t>(line.at("fSHin"))));
                } else {
                    survey.add(RepeatedRecordFinding(number, LineWhat(itemNo, lineNo)));
                }
                ++lineNo;
            } catch (const RecordValueError& e) {
                throw DamagedFileError({path, {RecordFormatError(number, e.what()).what()}});
            }
        }
        rows.finish();
    }
    settleDamage(survey.finish(in.trailingBytes(), false), options, true);
    try {
        deriveDosItemTotals(tables, key, amountRounding, costQtyMode);
    } catch (const Mi6FormatError& e) {
        throw DamagedFileError({path, {e.what()}});
    }
    transaction.commit();
    if (options.note) {
        for (std::string& text : notes) {
            options.note(std::move(text));
        }
    }
    return 0;
}

}  // namespace docfiles
