#include "export/excelpages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/text/format.h"
#include "printing/layoutslots.h"

namespace exports {

namespace {

// Lines-used marks: before the first page of the first worksheet (no page head) and on a new
// worksheet (a page head follows).
constexpr int kNoHeadYet = 99;
constexpr int kNewSheet = 90;

// The spreadsheet's paper codes of the layouts.
constexpr int kA4PaperCode = 9;
constexpr int kB5PaperCode = 13;

// The run-time library's Trim: every character up to the blank at either end; an ideographic
// space is kept.
std::string_view trimControlsAndBlanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') {
        s.remove_suffix(1);
    }
    return s;
}

// The decimals a picture of "#" and "," with at most one "." shows at most; nullopt for any other
// picture (no "#", a "0", a literal, a section).
std::optional<int> plainPictureDecimals(std::string_view pattern) {
    int placeholders = 0;
    int decimals = 0;
    bool point = false;
    for (const char c : pattern) {
        if (c == '.' && !point) {
            point = true;
        } else if (c == '#') {
            ++placeholders;
            decimals += point ? 1 : 0;
        } else if (c != ',') {
            return std::nullopt;
        }
    }
    return placeholders > 0 ? std::optional<int>(decimals) : std::nullopt;
}

// ExcelNumberCellOf of `ticks` under a plain picture of `decimals` places, without the text: for
// fewer than 15 digits the shortest text of the ticks' value is the ticks themselves, so the text
// shown is the ticks rounded half away from zero to the places, trailing zeros dropped, and the
// number read back from it is that integer over a power of ten, both exact and divided once, which
// is the double the text reads as. A detail page has up to three such cells a line.
ExcelNumberCell numberCellOfTicks(std::int64_t ticks, int decimals) {
    constexpr std::int64_t kPowers[] = {1, 10, 100, 1000, 10000};
    const int places = std::min(decimals, 4);
    const std::int64_t unit = kPowers[4 - places];
    const std::int64_t magnitude = ticks < 0 ? -ticks : ticks;
    std::int64_t shown = magnitude / unit + (magnitude % unit * 2 >= unit ? 1 : 0);
    int shownDecimals = places;
    while (shownDecimals > 0 && shown % 10 == 0) {
        shown /= 10;
        --shownDecimals;
    }
    ExcelNumberCell cell;
    const double number = static_cast<double>(shown) / static_cast<double>(kPowers[shownDecimals]);
    cell.number = shown == 0 ? 0.0 : ticks < 0 ? -number : number;
    cell.format = "#,###";
    if (shownDecimals > 0) {
        cell.format += "." + std::string(static_cast<std::size_t>(shownDecimals), '0');
    }
    return cell;
}

}  // namespace

std::string ExcelNumberText(std::string_view pattern, double value) {
    return text::formatFloat(pattern, core::Money::fromReal(value).toReal());
}

ExcelNumberCell ExcelNumberCellOf(std::string_view pattern, double value) {
    constexpr std::int64_t kFifteenDigits = 1'000'000'000'000'000;
    // A value no tick count holds (not finite, or far beyond any amount) takes the text's way,
    // which shows it as it is rather than refusing it.
    constexpr double kFifteenDigitsInYen = 1e11;
    if (const std::optional<int> decimals = plainPictureDecimals(pattern);
        decimals && std::isfinite(value) && std::abs(value) < kFifteenDigitsInYen) {
        if (const std::int64_t ticks = core::Money::fromReal(value).ticks();
            ticks > -kFifteenDigits && ticks < kFifteenDigits) {
            return numberCellOfTicks(ticks, *decimals);
        }
    }
    const std::string shown = ExcelNumberText(pattern, value);
    std::string digits;
    std::size_t decimals = 0;
    bool fraction = false;
    for (const char c : shown) {
        if (c == ',') {
            continue;
        }
        if (c == '.') {
            fraction = true;
        } else if (fraction) {
            ++decimals;
        }
        digits += c;
    }
    ExcelNumberCell cell;
    cell.number = digits.empty() ? 0.0 : text::parseFloat(digits).value_or(0.0);
    cell.format = "#,###";
    if (decimals > 0) {
        cell.format += "." + std::string(decimals, '0');
    }
    return cell;
}

ExcelNumberCell DetailNumberCellOf(std::string_view pattern, std::string_view fieldText) {
    if (text::trimBlanks(fieldText).empty()) {
        return {};
    }
    const std::optional<double> value = text::parseFloat(fieldText);
    if (!value) {
        return {.number = std::nullopt, .format = {}, .text = std::string(fieldText)};
    }
    return ExcelNumberCellOf(pattern, *value);
}

void PutNumberCell(sheet::Worksheet& ws, int row, int col, const ExcelNumberCell& cell) {
    if (!cell.number) {
        ws.setText(row, col, cell.text);
        return;
    }
    ws.setNumber(row, col, *cell.number);
    ws.style(row, col).numberFormat = cell.format;
}

int FitPrintScale(const sheet::Worksheet& ws) {
    const sheet::PageSetup& page = ws.pageSetup();
    double width = 0;
    double length = 0;
    if (page.paper == kA4PaperCode) {
        width = 210;
        length = 297;
    } else if (page.paper == kB5PaperCode) {
        width = 182;
        length = 257;
    } else {
        return 0;
    }
    const double paperHeight =
        (page.orientation == sheet::Orientation::Landscape ? width : length) * 72 / 25.4;
    const double printable = paperHeight - page.topMargin.value_or(54) - page.bottomMargin.value_or(54);
    if (ws.cells().empty() || printable <= 0) {
        return 0;
    }
    const int lastRow = static_cast<int>(ws.cells().rbegin()->first >> 16);
    std::vector<int> starts = ws.rowBreaks();
    starts.push_back(1);
    starts.push_back(lastRow + 1);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    const auto heightOf = [&ws](int row) {
        const auto it = ws.rowHeights().find(row);
        return it != ws.rowHeights().end() ? it->second : ws.defaultRowHeight();
    };
    double tallest = 0;
    for (std::size_t p = 0; p + 1 < starts.size() && starts[p] <= lastRow; ++p) {
        double height = 0;
        for (int row = starts[p]; row < starts[p + 1] && row <= lastRow; ++row) {
            height += heightOf(row);
        }
        tallest = std::max(tallest, height);
    }
    if (tallest <= printable) {
        return 0;
    }
    return std::max(10, static_cast<int>(std::floor(100 * printable / tallest)));
}

core::Money CarryAmountOf(std::string_view fieldText) {
    const std::optional<double> value = text::parseFloat(fieldText);
    return value ? core::Money::fromReal(*value) : core::Money{};
}

bool BlankUnitPrice(bool siki, std::string_view quantityText, std::string_view unit) {
    if (!siki) {
        return false;
    }
    const std::optional<double> quantity = text::parseFloat(quantityText);
    return quantity && core::Money::fromReal(*quantity) == core::Money::fromTicks(core::Money::kScale) &&
           trimControlsAndBlanks(unit) == "式";
}

NameSpec NameSpecCells(const std::string& mei, int splitNameSpec, bool hinUBFlg) {
    if (splitNameSpec == 1) {
        const printing::ItemNameParts parts = printing::SplitItemName(mei, true, false, false);
        return {parts.name, parts.name2};
    }
    const std::size_t underscore = mei.find('_');
    if (hinUBFlg && underscore != std::string::npos) {
        // Split at the first "_" and joined with a blank: the "_" shows as the blank.
        std::string shown = mei;
        shown[underscore] = ' ';
        return {std::move(shown), {}};
    }
    return {mei, {}};
}

core::TaxTotals CoverAmountsOf(int zSyori, int zHasu, int zRitsu, double kin, double zei, double souKin) {
    return core::HeaderTaxTotals(zSyori, zRitsu, zHasu, core::Money::fromReal(kin),
                                 core::Money::fromReal(zei), core::Money::fromReal(souKin))
        .value_or(core::TaxTotals{});
}

PagePlanner::PagePlanner(PagePlanParams params)
    : params_(params),
      row_(params.firstHeadingRow),
      linesUsed_(params.coverOwnPage ? 0 : kNoHeadYet),
      capacity_(params.firstCapacity) {}

PlannedItem PagePlanner::planItem(int kouNo, const std::vector<core::Money>& carry) {
    PlannedItem item;
    if (params_.sheetPerItem && kouNo >= 1) {
        ++sheet_;
        item.newSheet = true;
        row_ = 2;
        linesUsed_ = kNewSheet;
    }
    item.sheet = sheet_;
    core::Money total;
    std::size_t next = 0;
    while (next < carry.size()) {
        PlannedPage page;
        page.sheet = sheet_;
        page.pageNumber = pageNumber_;
        if (linesUsed_ != kNoHeadYet) {
            if (params_.pageBreak) {
                page.pageNumberRow = row_ - 1;
            }
            page.titleRow = row_;
            page.itemNameRow = row_ + params_.itemNameGap;
            row_ = *page.itemNameRow + 1;
            capacity_ = params_.laterCapacity;
        }
        page.headingRow = row_++;
        linesUsed_ = 1;
        if (params_.carryIn && total != core::Money{}) {
            page.carryInRow = row_++;
            page.carryIn = total;
            ++linesUsed_;
        }
        while (next < carry.size() && linesUsed_ <= capacity_) {
            page.lines.emplace_back(next, row_++);
            total += carry[next];
            ++next;
            if (params_.pageBreak) {
                ++linesUsed_;
            }
        }
        if (params_.pageBreak) {
            row_ += capacity_ - linesUsed_ + 1;
        }
        page.footRow = row_;
        page.itemEnds = next == carry.size();
        page.footTotal = total;
        if (params_.pageBreak) {
            page.breakRow = page.footRow + 2;
            ++pageNumber_;
        }
        row_ = page.footRow + 3;
        item.pages.push_back(std::move(page));
    }
    return item;
}

std::vector<int> PlannedBreakCounts(const PagePlanParams& params,
                                    const std::vector<std::pair<int, std::size_t>>& lineCounts,
                                    bool coverBreak) {
    std::vector<int> counts(1, coverBreak ? 1 : 0);
    PagePlanner planner(params);
    for (const auto& [kouNo, lines] : lineCounts) {
        const PlannedItem item = planner.planItem(kouNo, std::vector<core::Money>(lines));
        counts.resize(std::max(counts.size(), item.sheet + 1));
        for (const PlannedPage& page : item.pages) {
            if (page.breakRow) {
                ++counts[page.sheet];
            }
        }
    }
    return counts;
}

}  // namespace exports
