/*
 * Turns the texts of the page design into pixel geometry and display texts, and writes a confirmed
 * page design back into the layout. Heights, margins and row counts are kept as text; decimalText
 * and integerText parse them on each use and throw LayoutEditError for a bad one. ApplyPageBands
 * turns a layout's table row into band heights, PageBands::Top stacks them, and MarkersOf and
 * FitGridsToBand place the ruler's markers and the grids to match. No widget is touched here:
 * results are returned or stored in the layout.
 */
#include "layouteditor/designpage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "layouteditor/itemcatalogue.h"
#include "layouteditor/layoutpage.h"
#include "layouteditor/objectnames.h"
#include "layouteditor/objectsize.h"
#include "printables/ruledgrid.h"
#include "printables/textprintable.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzemeisaigridex.h"

namespace layouteditor {

namespace {

std::string trimmedText(const std::string& text) {
    // Strips plain spaces only; a tab stays and makes the number parsers refuse the text. "  12 "
    // gives "12", and a text of nothing but spaces gives an empty one.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

[[noreturn]] void refuse(const std::string& field, const std::string& text) {
    throw LayoutEditError(field + " の値「" + text + "」は正しくありません。");
}

// Millimetres of a page design text; 0 for an empty one.
long double decimalText(const std::string& text, const std::string& field) {
    const std::string t = trimmedText(text);
    if (t.empty()) {
        return 0;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
    // The whole text must be consumed: "1e3" stops at the e, since the fixed format takes no
    // exponent, and is refused. from_chars also reads "inf" and "nan", which is why finiteness is
    // tested on its own.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v) || std::fabs(v) > 100000) {
        refuse(field, text);
    }
    return v;
}

// A row count or other whole number; 0 for an empty text.
int integerText(const std::string& text, const std::string& field) {
    const std::string t = trimmedText(text);
    if (t.empty()) {
        return 0;
    }
    int v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // "12.5" is refused because parsing stops at the point. The limits are those of a 16-bit
    // integer, though the value is returned as int.
    if (ec != std::errc() || end != t.data() + t.size() || v < -32768 || v > 32767) {
        refuse(field, text);
    }
    return v;
}

// Indexed by the column number of the layout table, so the order here must follow the column
// constants; the names end up in the error messages of refuse.
constexpr const char* kPageColumnNames[] = {"", "ﾍｯﾀﾞｰ", "明細ﾀｲﾄﾙ", "明細", "ﾌｯﾀｰ", "明細の行数"};

std::string columnField(int layoutNo, int column) {
    return "ﾚｲｱｳﾄ " + std::to_string(layoutNo) + " の" + kPageColumnNames[column];
}

const LayoutRow* rowOf(const LayoutDocument& layout, int layoutNo) {
    // Layout numbers count from 1 while the table counts from 0. Anything outside gives null,
    // which columnMM and pageRowsOf turn into 0 instead of an error.
    if (layoutNo < 1 || layoutNo > kLayoutCount) {
        return nullptr;
    }
    return &layout.Page.LayoutTable[static_cast<std::size_t>(layoutNo - 1)];
}

long double columnMM(const LayoutDocument& layout, int layoutNo, int column) {
    const LayoutRow* row = rowOf(layout, layoutNo);
    return row == nullptr
               ? 0
               : decimalText((*row)[static_cast<std::size_t>(column)], columnField(layoutNo, column));
}

int pageRowsOf(const LayoutDocument& layout, int layoutNo) {
    const LayoutRow* row = rowOf(layout, layoutNo);
    return row == nullptr ? 0 : integerText((*row)[kRowsColumn], columnField(layoutNo, kRowsColumn));
}

int surfacePixels(long double mm, int ppi) {
    return printables::MMToPixel(ppi, static_cast<float>(mm));
}

long double toFourPlaces(long double mm) {
    // Rounds to a ten-thousandth of a millimetre, halves away from zero, to remove the residue of
    // multiplying a row height: 3 rows of 8.33333 mm are 24.99999 mm and become 25.
    return static_cast<long double>(printables::RoundHalfAway(mm * 10000)) / 10000;
}

bool rowsDrawn(int reportKind) {
    return reportKind == 1 || reportKind == 5;
}

bool hasPrefix(std::string_view name, std::string_view prefix) {
    return name.substr(0, prefix.size()) == prefix;
}

// The item number of a print item's name: the characters from the sixth, up to eight of them; none
// when they are no number.
std::optional<int> itemNumberOf(std::string_view name) {
    if (name.size() <= 5) {
        return std::nullopt;
    }
    // "KPrt1299" gives 299 and "KPrt12" gives 2: the fifth character is not part of the number. Of
    // a longer name the first eight characters after it are read.
    const std::string_view digits = name.substr(5, 8);
    int v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return v;
}

template <class Grid>
void refreshDateColumns(Grid& grid, const LayoutDocument& layout) {
    for (int c = 0; c < grid.ColCount(); ++c) {
        const int item = grid.GetColItemNo(c);
        if (item == 299 || item == 302) {
            grid.SetColText(c, SampleItemText(item, layout));
        }
    }
}

}  // namespace

DesignPaper ApplyPaper(const LayoutDocument& layout, int currentLayout, int ppi) {
    const PageDesign& p = layout.Page;
    DesignPaper paper;
    if (p.cPgSize == 8 || p.cPgSize == 9) {
        // The two paper sizes given in inches are multiplied out directly, without a detour
        // through millimetres and its rounding: at 96 ppi the narrower one is 960 by 1056 pixels.
        paper.Width = ppi * (p.cPgSize == 8 ? 10 : 15);
        paper.Height = ppi * 11;
    } else {
        const auto [w, h] = PaperSize(layout);
        paper.Width = surfacePixels(w, ppi);
        paper.Height = surfacePixels(h, ppi);
    }
    paper.Landscape = p.cPgSize >= 4 && p.cPgSize <= 7;
    paper.Margins = {surfacePixels(decimalText(p.eYohaku1, "余白 左"), ppi),
                     surfacePixels(decimalText(p.eYohaku2, "余白 上"), ppi),
                     surfacePixels(decimalText(p.eYohaku3, "余白 右"), ppi),
                     surfacePixels(decimalText(p.eYohaku4, "余白 下"), ppi)};
    // The result is dropped on purpose: the call is made for the exception it throws when the
    // current layout's row count is no integer.
    pageRowsOf(layout, currentLayout);
    return paper;
}

int PageBands::Top(int band, int topMargin) const {
    int top = topMargin;
    // The stacking order differs from the order of the band numbers. With a top margin of 20, a
    // header of 100, a title of 30 and a detail band of 200, the footer starts at 350, or at 320
    // with the title hidden. A number that is none of the four bands gets the bottom of the stack.
    for (const int b : {kHeaderBand, kTitleBand, kDetailBand, kFooterBand}) {
        if (b == band) {
            return top;
        }
        const bool shown = (b != kTitleBand || TitleShown) && (b != kDetailBand || DetailShown);
        if (shown) {
            top += Height[static_cast<std::size_t>(b)];
        }
    }
    return top;
}

PageBands ApplyPageBands(const LayoutDocument& layout, int currentLayout, const PageBands& current, int ppi) {
    // Work is done on a copy, so a refused height throws without leaving the caller's bands half
    // changed. RowLineTop keeps its former value when no row line is shown.
    PageBands bands = current;
    const LayoutRow* row = rowOf(layout, currentLayout);
    if (row == nullptr || (*row)[kNameColumn].empty()) {
        return bands;
    }
    bands.Height[kHeaderBand] = surfacePixels(columnMM(layout, currentLayout, kHeaderColumn), ppi);
    bands.TitleShown = layout.Page.CbGHead;
    // A hidden title band gets height 0 and its text is not parsed, so a bad value there raises no
    // error until the band is shown.
    bands.Height[kTitleBand] =
        bands.TitleShown ? surfacePixels(columnMM(layout, currentLayout, kTitleColumn), ppi) : 0;
    const long double rowHeight = columnMM(layout, currentLayout, kDetailColumn);
    bands.Height[kDetailBand] = surfacePixels(rowHeight, ppi);
    bands.Height[kFooterBand] = surfacePixels(columnMM(layout, currentLayout, kFooterColumn), ppi);
    const int rows = pageRowsOf(layout, currentLayout);
    bands.DetailShown = rows != 0;
    bands.RowLineShown = bands.DetailShown && rowsDrawn(layout.ReportKind);
    if (bands.RowLineShown) {
        // The row line takes the one-row height before the next line replaces it with the whole
        // band's. That height comes from the millimetre total, not from pixels times rows, so
        // rounding does not add up: 8 mm at 96 ppi is about 30.2 pixels, and 20 rows of 30 make
        // 600, while 160 mm is about 604.7.
        bands.RowLineTop = bands.Height[kDetailBand];
        bands.Height[kDetailBand] = surfacePixels(toFourPlaces(rows * rowHeight), ppi);
    }
    return bands;
}

BandMarkers MarkersOf(const PageBands& bands, int topMargin) {
    BandMarkers m;
    // A hidden marker still gets a position: with the title band hidden S equals D, and with the
    // detail band hidden D equals F, because a hidden band adds no height.
    m.SShown = bands.TitleShown;
    m.DShown = bands.DetailShown;
    m.S = bands.Top(kTitleBand, topMargin);
    m.D = bands.Top(kDetailBand, topMargin);
    m.F = bands.Top(kFooterBand, topMargin);
    m.E = bands.Bottom(kFooterBand, topMargin);
    return m;
}

void FitGridsToBand(LayoutDocument& layout, int band, int ppi) {
    for (const std::string& name : layout.BandOrder(band)) {
        if (!hasPrefix(name, "GPrt") && !hasPrefix(name, "MPrt") && !hasPrefix(name, "HPrt")) {
            continue;
        }
        auto* grid = layout.Find<printables::RuledGrid>(name);
        if (grid == nullptr) {
            continue;
        }
        // The layout comes from the grid's own name, not from the layout on screen, so grids of
        // hidden layouts are fitted by their own row of the table too.
        const int p = LayoutDigitOf(name);
        long double h = 0;
        if (band == kDetailBand && rowsDrawn(layout.ReportKind)) {
            const int rows = pageRowsOf(layout, p);
            h = toFourPlaces(rows * columnMM(layout, p, kDetailColumn));
            grid->SetRowCount(rows);
        } else {
            const int column = band == kDetailBand  ? kDetailColumn
                               : band == kTitleBand ? kTitleColumn
                                                    : kFooterColumn;
            h = toFourPlaces(columnMM(layout, p, column));
        }
        grid->SetBounds(grid->Left(), grid->Top(), grid->Width(), surfacePixels(h, ppi));
        const Box size = GetObjectSize(*grid);
        // The height in tenths is taken from the millimetres, not read back from the rounded
        // pixels: 160 mm is stored as exactly 1600. Left, top and width go back as they were read.
        SetObjectSize(*grid, size.left, size.top, size.width, printables::RoundHalfAway(h * 10));
    }
}

void RefreshPageNumberSamples(LayoutDocument& layout) {
    for (const char* name : {"KPrt12", "KPrt22"}) {
        if (auto* label = layout.Find<printables::TextPrintable>(name)) {
            label->SetCaption(SampleItemText(2, layout));
        }
    }
}

bool DateSamplesChanged(const std::string& oldSeparator, int oldStyle, const std::string& newSeparator,
                        int newStyle) {
    // Style 2 is folded into 1 before comparing: going from 1 to 2 with the same separator changes
    // nothing, from 2 to 3 it does.
    const auto same = [](int style) { return style == 2 ? 1 : style; };
    return oldSeparator != newSeparator || same(oldStyle) != same(newStyle);
}

void RefreshDateSamples(LayoutDocument& layout) {
    for (const std::string& name : layout.BandOrder(kDetailBand)) {
        if (hasPrefix(name, "KPrt")) {
            const std::optional<int> item = itemNumberOf(name);
            auto* label = layout.Find<printables::TextPrintable>(name);
            if (item && (*item == 299 || *item == 302) && label != nullptr) {
                label->SetCaption(SampleItemText(*item, layout));
            }
        } else if (hasPrefix(name, "MPrt")) {
            if (auto* grid = layout.Find<printables::TZEMeisaiGridEx>(name)) {
                refreshDateColumns(*grid, layout);
            }
        }
    }
}

std::string ShowReportKind(const LayoutDocument& layout, int page) {
    static constexpr std::array<const char*, 8> kKinds = {
        "", "見積書 ", "材料集計表 ", "原価明細書 ", "品名ﾏｽﾀ ", "発注書 ", "件名一覧表 ", "材料拾い出し表 "};
    const int kind = layout.ReportKind;
    // A kind outside 1 to 7 gets no kind word. For an estimate whose page number lies outside the
    // table the text ends after the colon.
    std::string text = kind >= 1 && kind <= 7 ? kKinds[static_cast<std::size_t>(kind)] : "";
    text += "設計 ： ";
    if (kind == 1) {
        const LayoutRow* row = rowOf(layout, page);
        return row == nullptr ? text : text + (*row)[kNameColumn];
    }
    return text + std::to_string(page) + "ﾍﾟｰｼﾞ";
}

LayoutMenuItem UpdateLayoutMenu(const LayoutDocument& layout, int n) {
    const std::string digit = std::to_string(n);
    // Layouts 1 and 2 are enabled whatever their table rows say; from 3 on, a layout without a
    // name is shown as unused and disabled.
    if (n == 1) {
        return {"1. 1ﾍﾟｰｼﾞ(&1)", true};
    }
    if (n == 2) {
        return {"2. 2ﾍﾟｰｼﾞ以降(&2)", true};
    }
    const LayoutRow* row = rowOf(layout, n);
    if (row == nullptr || (*row)[kNameColumn].empty()) {
        return {digit + ". 未使用(&" + digit + ")", false};
    }
    return {digit + ". " + (*row)[kNameColumn] + "(&" + digit + ")", true};
}

std::vector<std::string> RebuildLayoutList(const PageDesign& page, int reportKind) {
    // An entry's position is its layout number less 1, the same count as LayoutRowEdits::Row, so
    // unused layouts keep their entry instead of being left out.
    std::vector<std::string> items = {"1. かがみ（１ページ目）", "2. 明細（２ページ目）"};
    if (reportKind == 1 || reportKind == 3) {
        for (int n = 3; n <= kLayoutCount; ++n) {
            const std::string& name = page.LayoutTable[static_cast<std::size_t>(n - 1)][kNameColumn];
            items.push_back(std::to_string(n) + ". " + (name.empty() ? std::string("未使用") : name));
        }
    }
    return items;
}

std::vector<std::string> ObjectsOfUnusedLayouts(const LayoutDocument& layout) {
    std::vector<std::string> names;
    for (const auto& item : layout.Components()) {
        const int d = LayoutDigitOf(item->Name);
        // The range test has to come before rowOf is dereferenced, as rowOf gives null for a
        // number outside the table. The names are collected rather than removed here, because
        // removal would change the list being walked.
        if (IsDesignObjectName(item->Name) && d >= 3 && d <= kLayoutCount &&
            (*rowOf(layout, d))[kNameColumn].empty()) {
            names.push_back(item->Name);
        }
    }
    return names;
}

void ConfirmPageDesign(LayoutDocument& layout, EditorState& state,
                       const std::optional<LayoutRowEdits>& edits) {
    // Set even when no edits are passed: confirming counts as a change in itself.
    state.LayoutModified = true;
    if (edits && edits->Row >= 0 && edits->Row < kLayoutCount) {
        LayoutRow& row = layout.Page.LayoutTable[static_cast<std::size_t>(edits->Row)];
        // A row without a name ignores the edits. The texts are stored unchecked; a bad number is
        // reported when ApplyPageBands or FitGridsToBand next parses it.
        if (!row[kNameColumn].empty()) {
            const auto zeroIfEmpty = [](const std::string& text) {
                return text.empty() ? std::string("0") : text;
            };
            row[kHeaderColumn] = zeroIfEmpty(edits->Header);
            row[kTitleColumn] = zeroIfEmpty(edits->Title);
            row[kDetailColumn] = zeroIfEmpty(edits->Detail);
            row[kFooterColumn] = zeroIfEmpty(edits->Footer);
            row[kRowsColumn] = zeroIfEmpty(edits->Rows);
            row[kAutoColumn] = edits->Auto ? "1" : "";
        }
    }
    // The names are copies, so they outlast the objects. Widgets hosting these objects must be
    // dropped before this call; ObjectsOfUnusedLayouts tells the caller beforehand which ones they
    // are.
    for (const std::string& name : ObjectsOfUnusedLayouts(layout)) {
        std::erase(state.Selection, name);
        layout.Remove(name);
    }
}

bool ShownOnLayout(const std::string& name, int layoutNo) {
    return LayoutDigitOf(name) == layoutNo;
}

}  // namespace layouteditor
