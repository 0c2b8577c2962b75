/*
 * Brings objects that stand outside their page or band back in without disturbing the arrangement,
 * by shifting or shrinking whole blocks of objects together. PlanBringingIn only reads the
 * document and decides per block, BlockPlanText words that decision as a question to the user, and
 * ApplyBlockPlan carries it out. The planning counts in tenths of a millimetre, while the objects'
 * bounds and column positions are in pixels, so conversions happen at the point of applying. The
 * snapshot pair stands beside this: it stores the page and object geometry and puts both back.
 */
#include "layouteditor/blockfit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "layouteditor/itemcatalogue.h"
#include "layouteditor/objectdialogs.h"
#include "layouteditor/objectnames.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"
#include "printables/textprintable.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzeimageex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeprintablesize.h"

namespace layouteditor {

namespace {

constexpr int kPpi = printables::kScreenPixelsPerInch;

int tenths(double mm) {
    return printables::RoundHalfAway(static_cast<long double>(mm) * 10);
}

// An inch is 254 tenths of a millimetre, so kPpi pixels give 254.
int pixelTenths(int pixels) {
    return printables::RoundHalfAway(static_cast<long double>(pixels) * 254 / kPpi);
}

// The height in tenths of one line of the label's font: a text box lower than that cuts its text.
std::optional<int> lineTenths(const printables::DesignObject& object) {
    const auto* text = dynamic_cast<const printables::TextPrintable*>(&object);
    if (text == nullptr) {
        return std::nullopt;
    }
    // A point is 1/72 inch: 12 points give 12 * 254 / 72 = 42.3, rounded up to 43 tenths. A size
    // below 1 counts as 1 point.
    return static_cast<int>(std::ceil(std::max(text->Font().size, 1) * 254.0 / 72.0));
}

struct Extent {
    int From = 0;
    int To = 0;
};

// An object's extent along the axis.
Extent extentOf(const Box& b, bool vertical) {
    return vertical ? Extent{b.top, b.top + b.height} : Extent{b.left, b.left + b.width};
}

// An object that ends exactly on the limit is still inside. An object whose limits have RowsGrid
// set has no lower limit, so only a negative top puts it outside its band.
bool outsideAlong(const PlaceLimits& limits, const Box& b, bool vertical) {
    if (vertical) {
        return b.top < 0 || (!limits.RowsGrid && b.top + b.height > tenths(limits.BandHeight));
    }
    return b.left < 0 || b.left + b.width > tenths(limits.Width);
}

// Maps one edge, not a size. Because all edges of a block go through the same formula, edges that
// coincided before still coincide afterwards. When fitting, From lands on 0 and the far end of the
// block on Room.
int mapped(const BlockMove& move, int x) {
    if (!move.Fit) {
        return x + move.Shift;
    }
    return printables::RoundHalfAway(static_cast<long double>(x - move.From) * move.Factor);
}

// Decides how the block fits its room: false when it cannot.
bool planAxis(const LayoutDocument& layout, BlockMove& move) {
    Extent all{INT_MAX, INT_MIN};
    for (const std::string& name : move.Members) {
        const Extent e = extentOf(GetObjectSize(*layout.Find(name)), move.Vertical);
        all.From = std::min(all.From, e.From);
        all.To = std::max(all.To, e.To);
    }
    // From and Factor must be set before mapped() is called for the text check below, which tries
    // out the planned shrink.
    move.From = all.From;
    move.Extent = all.To - all.From;
    if (move.Extent <= move.Room) {
        // The block is no longer than its room, so moving it to the edge it crosses cannot push it
        // over the other one. With Room 1900, a block from -30 to 500 shifts by 30, and one from
        // 1500 to 1950 shifts by -50.
        move.Shift = all.From < 0 ? -all.From : all.To > move.Room ? move.Room - all.To : 0;
        return true;
    }
    move.Fit = true;
    // A block 2000 long in a room of 1900 gets the factor 0.95.
    move.Factor = static_cast<double>(move.Room) / move.Extent;
    if (move.Factor < kSmallestFit) {
        return false;
    }
    // A text keeps at least one line of its font (or the size it had, when that was smaller).
    for (const std::string& name : move.Members) {
        const printables::DesignObject& object = *layout.Find(name);
        const std::optional<int> line = lineTenths(object);
        if (!line) {
            continue;
        }
        const Extent e = extentOf(GetObjectSize(object), move.Vertical);
        // A 12 point text has a line of 43 tenths: a height of 60 shrunk by 0.7 becomes 42 and
        // refuses the whole block. A text only 40 high must keep its 40. The same test is applied
        // to widths when the block is a horizontal one.
        if (mapped(move, e.To) - mapped(move, e.From) < std::min(*line, e.To - e.From)) {
            return false;
        }
    }
    return true;
}

// Moves one object along the block's axis and leaves the other axis alone, so an object can take
// part in both a width move and a height move.
void moveAlong(printables::DesignObject& object, const BlockMove& move) {
    const Box before = GetObjectSize(object);
    Box after = before;
    const Extent e = extentOf(before, move.Vertical);
    const int from = mapped(move, e.From);
    // The size comes from the two mapped edges, not from scaling the old size, so rounding opens
    // no gaps between neighbours. It stays at least 1, even for a very thin object.
    const int size = std::max(1, mapped(move, e.To) - from);
    if (move.Vertical) {
        after.top = static_cast<std::int16_t>(from);
        after.height = static_cast<std::int16_t>(size);
    } else {
        after.left = static_cast<std::int16_t>(from);
        after.width = static_cast<std::int16_t>(size);
    }
    // Leaves an object that does not change entirely alone, so its pixel bounds are not rounded
    // anew.
    if (after == before) {
        return;
    }
    if (move.Fit && !move.Vertical) {
        // Columns keep their places over the block's other objects.
        if (auto* rules = dynamic_cast<printables::TZELineGridEx*>(&object)) {
            // A border is stored in pixels from the grid's own left edge, so it is turned into a
            // page position, mapped, and made relative to the new left edge. With From 0 and
            // factor 0.9, a border 200 tenths into a grid at 100 goes from 300 to 270; the grid
            // now starts at 90, which leaves 180. The last column has no border of its own here.
            for (int k = 0; k + 1 < rules->ColCount(); ++k) {
                const int border = mapped(move, before.left + pixelTenths(rules->GetColPos(k)));
                rules->SetColPos(k, printables::TenthsToPixel(border - after.left));
            }
        } else if (auto* detail = dynamic_cast<printables::TZEMeisaiGridEx*>(&object)) {
            // The ratio of the rounded widths is used, not Factor, so the columns together follow
            // the width the grid really gets. The lower bound of 1 avoids dividing by zero.
            const double ratio = static_cast<double>(after.width) / std::max<int>(before.width, 1);
            for (int k = 0; k < detail->ColCount(); ++k) {
                detail->SetColWidth(k, detail->GetColWidth(k) * ratio);
            }
        }
    }
    // The axis that does not move keeps its present pixel values; converting it from tenths again
    // could shift it by a pixel.
    const int left = move.Vertical ? object.Left() : printables::TenthsToPixel(after.left);
    const int width = move.Vertical ? object.Width() : printables::TenthsToPixel(after.width);
    const int top = move.Vertical ? printables::TenthsToPixel(after.top) : object.Top();
    const int height = move.Vertical ? printables::TenthsToPixel(after.height) : object.Height();
    object.SetBounds(left, top, width, height);
    if (auto* takeOff = dynamic_cast<printables::TZEHiroiGrid*>(&object);
        takeOff != nullptr && !move.Vertical) {
        // Comes after SetBounds because the columns are fitted to the width just set.
        takeOff->FitColumnsToWidth();
    }
    // Stores the exact tenths, which the rounded pixel bounds above could not give back.
    SetObjectSize(object, after.left, after.top, after.width, after.height);
}

const char* bandName(int band) {
    switch (band) {
        case kHeaderBand:
            return "ﾍｯﾀﾞｰ";
        case kTitleBand:
            return "明細ﾀｲﾄﾙ";
        case kDetailBand:
            return "明細";
        case kFooterBand:
            return "ﾌｯﾀｰ";
        default:
            return "";
    }
}

// The digit counts from 1 while the table counts from 0, and it is clamped so that a digit out of
// range cannot index past the table. A layout without a name is called by its digit.
std::string layoutName(const LayoutDocument& layout, int digit) {
    const std::string& name =
        layout.Page
            .LayoutTable[static_cast<std::size_t>(std::clamp(digit, 1, kLayoutCount) - 1)][kNameColumn];
    return name.empty() ? "レイアウト" + std::to_string(digit) : name;
}

// Lists at most eight objects and counts the rest: eleven names give eight descriptions and "ほか 3
// 個".
std::string namesLine(const LayoutDocument& layout, const std::vector<std::string>& names) {
    constexpr std::size_t kNamed = 8;
    std::string line;
    for (std::size_t i = 0; i < names.size() && i < kNamed; ++i) {
        line += (i == 0 ? "" : "、") + DescribeObject(layout, names[i]);
    }
    if (names.size() > kNamed) {
        line += " ほか " + std::to_string(names.size() - kNamed) + " 個";
    }
    return line;
}

// Drops the sign, since the caller states the direction in words: -125 gives "12.5 mm".
std::string millimetres(int t) {
    return text::formatFloat("0.#", std::abs(t) / 10.0) + " mm";
}

}  // namespace

BlockPlan PlanBringingIn(const LayoutDocument& layout, const std::vector<std::string>& off) {
    BlockPlan plan;
    // Blocks in the order their first object stands outside: each page layout's width, then
    // each band's height.
    std::map<std::pair<int, int>, BlockMove> blocks;
    // The map sorts by key, so the order in which the blocks were met is kept here separately.
    std::vector<std::pair<int, int>> order;
    const auto block = [&](int digit, int band, bool vertical, const PlaceLimits& limits) -> BlockMove& {
        // Band 0 in the key marks the width block of a layout, which spans all its bands; this
        // relies on no real band having the number 0.
        const std::pair<int, int> key{digit, vertical ? band : 0};
        auto [it, added] = blocks.try_emplace(key);
        if (added) {
            it->second.Layout = digit;
            it->second.Band = key.second;
            it->second.Vertical = vertical;
            // Room comes from the limits of the first object met outside; later objects of the
            // same block reuse it.
            it->second.Room = tenths(vertical ? limits.BandHeight : limits.Width);
            order.push_back(key);
        }
        // The reference stays valid while further blocks are added, because a std::map does not
        // move its elements.
        return it->second;
    };
    for (const std::string& name : off) {
        const printables::DesignObject* object = layout.Find(name);
        const std::optional<PlaceLimits> limits = PageChangeLimitsOf(layout, name);
        if (object == nullptr || !limits) {
            continue;
        }
        const Box b = GetObjectSize(*object);
        // An object beyond a corner is outside on both axes and enters two blocks, one for the
        // width and one for the height.
        for (const bool vertical : {false, true}) {
            if (outsideAlong(*limits, b, vertical)) {
                block(limits->Layout, layout.BandOf(name), vertical, *limits).Outside.push_back(name);
            }
        }
    }
    // Members also take in the objects that stand inside, since moving only the outside ones would
    // break the arrangement. A width block gathers its whole page layout, a height block only its
    // band.
    for (const auto& item : layout.Components()) {
        for (auto& [key, move] : blocks) {
            if (LayoutDigitOf(item->Name) != key.first || (move.Vertical && item->Band != move.Band)) {
                continue;
            }
            const std::optional<PlaceLimits> limits = PageChangeLimitsOf(layout, item->Name);
            // Objects with RowsGrid set have no lower limit, so they are neither measured nor
            // moved in a height block.
            if (limits && !(move.Vertical && limits->RowsGrid)) {
                move.Members.push_back(item->Name);
            }
        }
    }
    for (const auto& key : order) {
        BlockMove& move = blocks[key];
        if (planAxis(layout, move)) {
            plan.Moves.push_back(std::move(move));
            continue;
        }
        for (const std::string& name : move.Outside) {
            // An object can fail in both its width and its height block but is listed once. It may
            // also be listed here while its other axis is still moved.
            if (std::find(plan.Left.begin(), plan.Left.end(), name) == plan.Left.end()) {
                plan.Left.push_back(name);
            }
        }
    }
    return plan;
}

// To be applied once, to the layout the plan was made from: the moves hold fixed shifts and
// factors, and a second run would shift or shrink the objects again. Members that are no longer
// found are passed over.
void ApplyBlockPlan(LayoutDocument& layout, const BlockPlan& plan) {
    for (const BlockMove& move : plan.Moves) {
        for (const std::string& name : move.Members) {
            if (printables::DesignObject* object = layout.Find(name)) {
                moveAlong(*object, move);
            }
        }
    }
}

std::string DescribeObject(const LayoutDocument& layout, const std::string& name) {
    const printables::DesignObject* object = layout.Find(name);
    // Guarantees the four-character prefix and the character after it, so that the substr calls
    // below stay within the name.
    if (object == nullptr || name.size() < 5) {
        return name;
    }
    const std::string_view prefix = std::string_view(name).substr(0, 4);
    if (prefix == "KPrt") {
        // The item number starts at the sixth character: "KPrt112" gives item 12. A rest that is
        // no number falls back to the object's name.
        if (const std::optional<int> item = text::parseInt(std::string_view(name).substr(5))) {
            return ItemName(*item, layout.ReportKind);
        }
        return name;
    }
    if (prefix == "LPrt") {
        const auto* label = dynamic_cast<const printables::TextPrintable*>(object);
        std::string caption = label != nullptr ? label->Caption() : std::string();
        // Only the first line of a caption is shown; without a line break find_first_of gives npos
        // and the whole caption stays.
        caption = caption.substr(0, caption.find_first_of("\r\n"));
        // Over 36 bytes the caption is cut to fit 32 and gets an ellipsis; one of 33 to 36 bytes
        // stays whole, as cutting it would save next to nothing.
        if (caption.size() > 36) {
            caption = text::fitSjis(caption, 32) + "…";
        }
        return "「" + caption + "」";
    }
    if (prefix == "IPrt") {
        const auto* picture = dynamic_cast<const printables::TZEImageEx*>(object);
        const std::string file = picture != nullptr
                                     ? std::filesystem::path(picture->FileName()).filename().string()
                                     : std::string();
        return file.empty() ? "絵" : "絵 " + file;
    }
    if (prefix == "SPrt") {
        return "図形";
    }
    if (prefix == "GPrt") {
        return "罫線";
    }
    if (prefix == "MPrt") {
        return "明細ｸﾞﾘｯﾄﾞ";
    }
    if (prefix == "HPrt") {
        return "拾い出しｸﾞﾘｯﾄﾞ";
    }
    return name;
}

std::string BlockPlanText(const LayoutDocument& layout, const std::vector<std::string>& off,
                          const BlockPlan& plan) {
    // The objects outside, by page layout and band in the order met.
    std::vector<std::pair<std::pair<int, int>, std::vector<std::string>>> groups;
    for (const std::string& name : off) {
        const std::pair<int, int> key{LayoutDigitOf(name), layout.BandOf(name)};
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
        if (it == groups.end()) {
            groups.push_back({key, {}});
            // push_back may move the vector's storage, so the iterator is fetched again before it
            // is used.
            it = std::prev(groups.end());
        }
        it->second.push_back(name);
    }
    std::string body;
    for (const auto& [key, names] : groups) {
        body += "\r\n  " + layoutName(layout, key.first) + " " + bandName(key.second) + ": " +
                namesLine(layout, names);
    }
    if (!plan.Moves.empty()) {
        body += "\r\n\r\nはい で並びを保ったまま次のとおり移します:";
    }
    for (const BlockMove& move : plan.Moves) {
        std::string line = "\r\n  " + layoutName(layout, move.Layout);
        line += move.Vertical ? std::string(" ") + bandName(move.Band) + ": バンドのオブジェクト"
                              : ": 全オブジェクト";
        if (!move.Fit) {
            // The sign of Shift gives the direction: negative is up or left, positive down or
            // right.
            const char* way = move.Vertical ? (move.Shift < 0 ? "上" : "下") : (move.Shift < 0 ? "左" : "右");
            line += "をまとめて" + std::string(way) + "へ " + millimetres(move.Shift);
        } else {
            line += std::string("の") + (move.Vertical ? "位置と高さ" : "位置と幅") + "を " +
                    text::formatFloat("0.#", move.Factor * 100) + "% に縮めて" +
                    (move.Vertical ? "バンドの内側へ" : "余白の内側へ");
        }
        body += line;
    }
    // Without a single move there is nothing to offer, so the reason replaces the list of objects
    // left where they are; that list appears only beside moves that can be made.
    if (plan.Moves.empty()) {
        body +=
            "\r\n\r\n並びを保ったまま収めると文字がフォントより低くなるか半分より小さくなるため、移せません"
            "。";
    } else if (!plan.Left.empty()) {
        body += "\r\n\r\n収まらないためそのまま残るもの:\r\n  " + namesLine(layout, plan.Left);
    }
    return body;
}

// Keeps both the stored tenths and the pixel bounds of each object, because neither can be
// computed exactly from the other after rounding.
PageSnapshot TakePageSnapshot(const LayoutDocument& layout) {
    PageSnapshot snapshot;
    snapshot.Page = layout.Page;
    for (const auto& item : layout.Components()) {
        const printables::DesignObject& object = *item->Object;
        PageSnapshot::Placed placed{item->Name,
                                    GetObjectSize(object),
                                    object.Left(),
                                    object.Top(),
                                    object.Width(),
                                    object.Height(),
                                    {},
                                    {}};
        if (const auto* rules = dynamic_cast<const printables::TZELineGridEx*>(&object)) {
            // Saves one border fewer than there are columns, the same set that moveAlong()
            // changes.
            for (int k = 0; k + 1 < rules->ColCount(); ++k) {
                placed.Borders.push_back(rules->GetColPos(k));
            }
        } else if (const auto* detail = dynamic_cast<const printables::TZEMeisaiGridEx*>(&object)) {
            for (int k = 0; k < detail->ColCount(); ++k) {
                placed.ColumnWidths.push_back(detail->GetColWidth(k));
            }
        } else if (const auto* takeOff = dynamic_cast<const printables::TZEHiroiGrid*>(&object)) {
            // At most the first two columns of this grid are saved, fewer when it has fewer.
            for (int k = 0; k < std::min(takeOff->ColCount(), 2); ++k) {
                placed.ColumnWidths.push_back(takeOff->GetColWidth(k));
            }
        }
        snapshot.Objects.push_back(std::move(placed));
    }
    return snapshot;
}

// Goes by name: objects deleted since the snapshot are skipped, and objects added since keep their
// present geometry.
void RestorePageSnapshot(LayoutDocument& layout, const PageSnapshot& snapshot) {
    layout.Page = snapshot.Page;
    for (const PageSnapshot::Placed& placed : snapshot.Objects) {
        printables::DesignObject* object = layout.Find(placed.Name);
        if (object == nullptr) {
            continue;
        }
        if (auto* rules = dynamic_cast<printables::TZELineGridEx*>(object)) {
            for (std::size_t k = 0; k < placed.Borders.size(); ++k) {
                rules->SetColPos(static_cast<int>(k), placed.Borders[k]);
            }
        } else if (auto* detail = dynamic_cast<printables::TZEMeisaiGridEx*>(object)) {
            for (std::size_t k = 0; k < placed.ColumnWidths.size(); ++k) {
                detail->SetColWidth(static_cast<int>(k), static_cast<double>(placed.ColumnWidths[k]));
            }
        } else if (auto* takeOff = dynamic_cast<printables::TZEHiroiGrid*>(object)) {
            for (std::size_t k = 0; k < placed.ColumnWidths.size(); ++k) {
                takeOff->SetColWidth(static_cast<int>(k), placed.ColumnWidths[k]);
            }
        }
        object->SetBounds(placed.Left, placed.Top, placed.Width, placed.Height);
        // Comes last, as in moveAlong(), so that the exact tenths of the snapshot are what remains
        // stored.
        SetObjectSize(*object, placed.Size.left, placed.Size.top, placed.Size.width, placed.Size.height);
    }
}

}  // namespace layouteditor
