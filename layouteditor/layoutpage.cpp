/*
 * Turns the page design texts of a LayoutDocument into checked numbers and back into text.
 * PageValuesOf does the main work: helpers parse each text and throw LayoutEditError on bad input,
 * then band heights are filled in from layout to layout, and automatic row counts are computed
 * last because they need the final heights. Nothing is cached, so each call reads the document
 * afresh. SetAutoRows alone writes to the document, and it swallows the error that PageValuesOf
 * lets through.
 */
#include "layouteditor/layoutpage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "layouteditor/objectnames.h"
#include "platform/text/cp932.h"
#include "printables/tzeprintablesize.h"

namespace layouteditor {

namespace {

// Strips spaces only; a tab stays and makes the number parsers reject the text.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string badValue(const std::string& field, const std::string& text) {
    return field + " の値「" + text + "」は正しくありません。";
}

// Millimetres of a dialog text; none for an empty text.
std::optional<long double> millimetres(const std::string& text, const std::string& field) {
    const std::string t = trimmed(text);
    if (t.empty()) {
        return std::nullopt;
    }
    double v = 0;
    // Fixed format takes no exponent and no leading plus sign. The end check rejects trailing
    // characters such as "10mm", and isfinite is needed because from_chars accepts "inf" and
    // "nan".
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) {
        throw LayoutEditError(badValue(field, text));
    }
    return static_cast<long double>(v);
}

std::int16_t fit16(long long v, const std::string& field, const std::string& text) {
    if (v < INT16_MIN || v > INT16_MAX) {
        throw LayoutEditError(badValue(field, text));
    }
    return static_cast<std::int16_t>(v);
}

// An empty text gives 0. "12.25" is 122.5 tenths and becomes 123 here, but 122 in tenthsHalfEven,
// so the two are not interchangeable.
std::int16_t tenthsHalfAway(const std::string& text, const std::string& field) {
    const auto mm = millimetres(text, field);
    if (!mm) {
        return 0;
    }
    const long double t = *mm * 10;
    // A coarse bound that keeps the rounding call within a small range; fit16 sets the real limit,
    // 3276.7 mm.
    if (std::fabs(t) > 40000) {
        throw LayoutEditError(badValue(field, text));
    }
    return fit16(printables::RoundHalfAway(t), field, text);
}

std::int16_t tenthsHalfEven(const std::string& text, const std::string& field) {
    const auto mm = millimetres(text, field);
    if (!mm) {
        return 0;
    }
    const long double t = *mm * 10;
    if (std::fabs(t) > 40000) {
        throw LayoutEditError(badValue(field, text));
    }
    return fit16(printables::RoundHalfEven(t), field, text);
}

// Whole numbers only: "3.5" is rejected, and the result is held to the 16-bit range although it is
// returned as int.
std::optional<int> integer(const std::string& text, const std::string& field) {
    const std::string t = trimmed(text);
    if (t.empty()) {
        return std::nullopt;
    }
    long long v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) {
        throw LayoutEditError(badValue(field, text));
    }
    return fit16(v, field, text);
}

// Indexed by LayoutColumn. The name column's entry is blank and the auto column has none, so
// rowField takes columns 1 to 5.
constexpr const char* kColumnNames[] = {"", "ﾍｯﾀﾞｰ", "明細ﾀｲﾄﾙ", "明細", "ﾌｯﾀｰ", "明細の行数"};

std::string rowField(int layoutNo, int column) {
    return "ﾚｲｱｳﾄ " + std::to_string(layoutNo) + " の" + kColumnNames[column];
}

}  // namespace

// Needed because band numbers and slots differ in order: detail is band 2 but slot 2 follows the
// title, which is band 4 and slot 1. Any unknown band counts as the footer.
int BandSlotOf(int band) {
    switch (band) {
        case kHeaderBand:
            return kHeaderSlot;
        case kTitleBand:
            return kTitleSlot;
        case kDetailBand:
            return kDetailSlot;
        default:
            return kFooterSlot;
    }
}

std::pair<long double, long double> PaperSize(const LayoutDocument& layout) {
    static constexpr std::array<std::pair<int, int>, 8> kMillimetres = {
        {{182, 257}, {210, 294}, {250, 354}, {297, 420}, {257, 182}, {294, 210}, {354, 250}, {420, 297}}};
    const PageDesign& p = layout.Page;
    if (p.cPgSize >= 0 && p.cPgSize < 8) {
        const auto [w, h] = kMillimetres[static_cast<std::size_t>(p.cPgSize)];
        return {w, h};
    }
    if (p.cPgSize == 8 || p.cPgSize == 9) {
        return {(p.cPgSize == 8 ? 10 : 15) * 25.4L, 11 * 25.4L};
    }
    // Reached for every index outside 0 to 9; an empty text counts as 0 mm.
    return {millimetres(p.ePgWidth, "ｶｽﾀﾑ用紙 横").value_or(0),
            millimetres(p.ePgHeigh, "ｶｽﾀﾑ用紙 縦").value_or(0)};
}

PageValues PageValuesOf(const LayoutDocument& layout) {
    const PageDesign& p = layout.Page;
    PageValues v;
    if (p.cPgSize < 0 || p.cPgSize > 10) {
        throw LayoutEditError(badValue("用紙", std::to_string(p.cPgSize)));
    }
    // The custom size is parsed even when a listed paper is chosen, so a bad text there still
    // throws.
    v.customWidth = tenthsHalfAway(p.ePgWidth, "ｶｽﾀﾑ用紙 横");
    v.customHeight = tenthsHalfAway(p.ePgHeigh, "ｶｽﾀﾑ用紙 縦");
    v.margins[0] = tenthsHalfAway(p.eYohaku1, "余白 左");
    v.margins[1] = tenthsHalfAway(p.eYohaku2, "余白 上");
    v.margins[2] = tenthsHalfEven(p.eYohaku3, "余白 右");
    v.margins[3] = tenthsHalfEven(p.eYohaku4, "余白 下");
    v.printStart = static_cast<std::int16_t>(integer(p.ePgSta, "ﾍﾟｰｼﾞ印刷 開始").value_or(0));
    v.firstNumber = static_cast<std::int16_t>(integer(p.ePgInt, "ﾍﾟｰｼﾞ印刷 初期値").value_or(0));
    if (!p.EdKugiri.empty()) {
        const std::string sjis = text::toSjis(p.EdKugiri);
        // The separator must be a single byte in Shift_JIS; a full-width "／" takes two and is
        // refused.
        if (sjis.size() != 1) {
            throw LayoutEditError(badValue("区切文字", p.EdKugiri));
        }
        v.dateSeparator = sjis[0];
    }
    std::tie(v.pageWidth, v.pageLength) = PaperSize(layout);

    for (const auto& item : layout.Components()) {
        const int d = LayoutDigitOf(item->Name);
        if (d >= 1 && d <= kLayoutCount) {
            v.used[static_cast<std::size_t>(d)][static_cast<std::size_t>(BandSlotOf(item->Band))] = true;
        }
    }
    std::array<std::array<std::int16_t, 4>, 8> own{};
    for (int d = 1; d <= kLayoutCount; ++d) {
        const LayoutRow& row = p.LayoutTable[static_cast<std::size_t>(d - 1)];
        // Layouts 1 and 2 are read even without a name because later layouts take heights from
        // them. Unnamed layouts 3 to 7 keep zeros and their texts go unchecked.
        if (d > 2 && row[kNameColumn].empty()) {
            continue;
        }
        for (int slot = 0; slot < 4; ++slot) {
            // Columns 1 to 4 follow the slot order, hence slot + 1.
            own[static_cast<std::size_t>(d)][static_cast<std::size_t>(slot)] =
                tenthsHalfAway(row[static_cast<std::size_t>(slot + 1)], rowField(d, slot + 1));
        }
        v.rows[static_cast<std::size_t>(d)] = integer(row[kRowsColumn], rowField(d, kRowsColumn)).value_or(0);
    }
    v.heights[1] = own[1];
    for (int d = 2; d <= kLayoutCount; ++d) {
        // Layout 2 must be resolved before 3 to 7, which copy its final heights. If neither layout
        // 2 nor 3 has detail objects, both end up with layout 1's detail height.
        const auto& from = v.heights[d == 2 ? 1 : 2];
        for (std::size_t s = 0; s < 4; ++s) {
            v.heights[static_cast<std::size_t>(d)][s] =
                v.used[static_cast<std::size_t>(d)][s] ? own[static_cast<std::size_t>(d)][s] : from[s];
        }
    }
    // The margins are taken again as typed, not from the rounded tenths, for the free-space sum
    // below.
    const long double top = millimetres(p.eYohaku2, "余白 上").value_or(0);
    const long double bottom = millimetres(p.eYohaku4, "余白 下").value_or(0);
    for (int d = 1; d <= kLayoutCount; ++d) {
        const LayoutRow& row = p.LayoutTable[static_cast<std::size_t>(d - 1)];
        if (row[kNameColumn].empty()) {
            continue;
        }
        auto& h = v.heights[static_cast<std::size_t>(d)];
        // Comes after the inheritance so that an inherited title height is cleared too, and before
        // the row count so that the space goes to detail rows.
        if (!p.CbGHead) {
            h[kTitleSlot] = 0;
            own[static_cast<std::size_t>(d)][kTitleSlot] = 0;
        }
        // A zero detail height would divide by zero; the typed row count stays instead.
        if (row[kAutoColumn] == "1" && h[kDetailSlot] != 0) {
            // Page length 294 mm, margins 10 and 10, and bands of 300, 100 and 200 tenths leave
            // 214 mm; detail rows of 80 tenths give 26.75, cut to 26. A negative remainder is
            // clamped to 0 rows.
            const long double free =
                v.pageLength - top - bottom - (h[kHeaderSlot] + h[kTitleSlot] + h[kFooterSlot]) / 10.0L;
            const long double rows = std::trunc(free / (h[kDetailSlot] / 10.0L));
            v.rows[static_cast<std::size_t>(d)] =
                static_cast<int>(std::clamp<long double>(rows, 0, INT16_MAX));
        }
    }
    v.ownHeights = own;
    return v;
}

// All or nothing: one text that PageValuesOf rejects leaves every layout's rows untouched. The
// condition in the loop matches the one there, so typed counts are not overwritten.
void SetAutoRows(LayoutDocument& layout) {
    PageValues v;
    try {
        v = PageValuesOf(layout);
    } catch (const LayoutEditError&) {
        return;
    }
    for (int d = 1; d <= kLayoutCount; ++d) {
        LayoutRow& row = layout.Page.LayoutTable[static_cast<std::size_t>(d - 1)];
        if (row[kAutoColumn] == "1" && !row[kNameColumn].empty() &&
            v.heights[static_cast<std::size_t>(d)][kDetailSlot] != 0) {
            row[kRowsColumn] = std::to_string(v.rows[static_cast<std::size_t>(d)]);
        }
    }
}

std::string MillimetreText(long double tenths, bool emptyZero) {
    const long long t = printables::RoundHalfAway(tenths);
    if (t == 0 && emptyZero) {
        return {};
    }
    const long long whole = t / 10;
    const long long tenth = std::llabs(t % 10);
    // -5 tenths has a whole part of 0, which would lose the sign, so "-" is added to give "-0.5";
    // -125 gets its sign from the whole part, -12.
    std::string text = (t < 0 && whole == 0 ? "-" : "") + std::to_string(whole);
    if (tenth != 0) {
        text += "." + std::to_string(tenth);
    }
    return text;
}

}  // namespace layouteditor
