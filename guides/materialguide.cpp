/*
 * Holds the rules of the material guide apart from its window: matching items against a search,
 * arranging categories as a tree, sorting codes into classes and items, and sizing the grid.
 * ItemFilter prepares the search once and is then called for each record. Rows from
 * ReadCategoryRows go through BuildCategoryTree, whose node texts CategoryCodeOfNodeText can turn
 * back into codes.
 */
#include "guides/materialguide.h"

#include <algorithm>
#include <stdexcept>

#include "core/linecode.h"
#include "platform/db/table.h"
#include "platform/text/ascii.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace guides {

// --- search -------------------------------------------------------------------------------------

bool ItemSearch::empty() const {
    return prefix.empty() && contains[0].empty() && contains[1].empty() && contains[2].empty() &&
           name.empty() && priceFrom.empty() && priceTo.empty();
}

namespace {

// An empty box sets no bound. Full-width digits are narrowed before parsing, and text that is
// still no number throws with a message for the user.
std::optional<double> priceBox(const std::string& box) {
    if (box.empty()) {
        return std::nullopt;
    }
    const std::optional<double> value = text::parseFloat(text::toHalfWidthNumber(box));
    if (!value) {
        throw std::runtime_error(
            "'" + box +
            "' は有効な浮動小数点数ではありません\r\n数値で入力してください（小数も入力できます）。");
    }
    return value;
}

}  // namespace

// The prefix and the parts are put in upper case here because accepts does the same to the item
// number; the name keeps its case and is matched as typed. A bad price box makes the constructor
// throw.
ItemFilter::ItemFilter(const ItemSearch& search)
    : prefix_(text::upperAscii(search.prefix)),
      name_(search.name),
      low_(priceBox(search.priceFrom)),
      high_(priceBox(search.priceTo)) {
    for (const std::string& part : search.contains) {
        if (!part.empty()) {
            contains_.push_back(text::upperAscii(part));
        }
    }
    // Only an upper bound: from 0. Only a lower bound: no upper bound, so the search shows what
    // it says (the older reading, an upper bound of 0, lists nothing but items priced at most 0).
    if (high_ && !low_) {
        // An upper price of 500 alone therefore means 0 to 500, and negative prices drop out.
        low_ = 0.0;
    }
}

// All conditions set must hold, and both price bounds are inclusive.
bool ItemFilter::accepts(std::string_view hinban, std::string_view mei, double tanka) const {
    const std::string h = text::upperAscii(hinban);
    if (!prefix_.empty() && !std::string_view(h).starts_with(prefix_)) {
        return false;
    }
    // UTF-8 never matches inside a character, so a plain search is character-aware.
    if (!name_.empty() && mei.find(name_) == std::string_view::npos) {
        return false;
    }
    for (const std::string& part : contains_) {
        if (h.find(part) == std::string::npos) {
            return false;
        }
    }
    if (low_ && tanka < *low_) {
        return false;
    }
    if (high_ && tanka > *high_) {
        return false;
    }
    return true;
}

bool ItemFilter::operator()(db::Table& items) const {
    return accepts(items.field("fHinban").asString(), items.field("fMei").asString(),
                   items.field("fTanka").asFloat());
}

// --- item categories ----------------------------------------------------------------------------

std::vector<CategoryNode> BuildCategoryTree(const std::vector<std::pair<int, std::string>>& rows) {
    std::vector<CategoryNode> tree;
    std::optional<int> previousGroup;
    for (const auto& [code, name] : rows) {
        CategoryNode node{code, std::to_string(code) + " " + name, {}};
        const int group = code / 100;
        if (previousGroup && *previousGroup == group && group != 0 && !tree.empty()) {
            tree.back().children.push_back(std::move(node));
        } else {
            tree.push_back(std::move(node));
        }
        previousGroup = group;
    }
    return tree;
}

std::optional<int> CategoryCodeOfNodeText(std::string_view text) {
    // Characters, not bytes: the first five characters of the text.
    std::size_t pos = 0;
    // The space must be among the first five characters, so "110 x" gives 110, while a five-digit
    // code gives nothing.
    for (int ch = 0; ch < 5 && pos < text.size(); ++ch) {
        if (text[pos] == ' ') {
            const std::optional<int> code = text::parseInt(text.substr(0, pos));
            // The digit test also turns away a signed number such as "-5".
            if (pos == 0 || !code ||
                text.substr(0, pos).find_first_not_of("0123456789") != std::string_view::npos) {
                return std::nullopt;
            }
            return code;
        }
        const auto lead = static_cast<unsigned char>(text[pos]);
        // Steps over one UTF-8 character by its lead byte; a cut-off character may carry pos past
        // the end, which the loop condition catches.
        pos += lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    }
    return std::nullopt;
}

TreePos SelectCategory(const std::vector<CategoryNode>& tree, int code) {
    for (int top = 0; top < static_cast<int>(tree.size()); ++top) {
        if (tree[top].code == code) {
            return {top, -1};
        }
        const auto& children = tree[top].children;
        for (int child = 0; child < static_cast<int>(children.size()); ++child) {
            if (children[child].code == code) {
                return {top, child};
            }
        }
    }
    // An unknown code falls back to the first top node, and an empty tree to the default position.
    return tree.empty() ? TreePos{} : TreePos{0, -1};
}

// Expects an open table and leaves it at its end.
std::vector<std::pair<int, std::string>> ReadCategoryRows(db::Table& categories) {
    std::vector<std::pair<int, std::string>> rows;
    for (categories.first(); !categories.eof(); categories.next()) {
        rows.emplace_back(categories.field("fCD").asInteger(), categories.field("fMei").asString());
    }
    return rows;
}

std::vector<int> ClassesOfCategory(db::Table& classes, int category) {
    std::vector<int> codes;
    // Set before opening, so the loop meets only classes of this category.
    classes.setFilter([category](db::Table& t) { return t.field("fHinsyu").asInteger() == category; });
    classes.setFiltered(true);
    classes.open();
    for (classes.first(); !classes.eof(); classes.next()) {
        codes.push_back(classes.field("fCD").asInteger());
    }
    classes.close();
    return codes;
}

std::optional<int> CategoryOfClass(db::Table& classes, int cls) {
    classes.open();
    if (!classes.findKey({cls})) {
        return std::nullopt;
    }
    return classes.field("fHinsyu").asInteger();
}

// --- positions ----------------------------------------------------------------------------------

GuideCode ClassifyGuideCode(int code) {
    if (code == 0) {
        return GuideCode::ClassList;
    }
    // Negative codes and those from 91 up count as items.
    return code >= 1 && code <= 90 ? GuideCode::Class : GuideCode::Item;
}

std::pair<int, int> ClassItemCodes(int cls) {
    if (cls < 0) {
        return {-1, -1};
    }
    // Ranges of neighbouring classes meet without a gap: each ends one below the first code of the
    // next.
    return {cls * core::code::kClassSize, (cls + 1) * core::code::kClassSize - 1};
}

// --- panel grid ---------------------------------------------------------------------------------

int NextColumnCount(int count, int step) {
    // Wraps around at both ends: one step past the maximum gives the minimum, and the reverse.
    const int next = count + step;
    if (next > kMaxPanelColumns) {
        return kMinPanelColumns;
    }
    if (next < kMinPanelColumns) {
        return kMaxPanelColumns;
    }
    return next;
}

int PanelRowCount(int clientHeight, int textHeight) {
    // Also keeps a zero text height out of the division.
    if (clientHeight <= 20 || textHeight <= 0) {
        return 1;
    }
    return std::max(1, clientHeight / textHeight);
}

// --- layout files -------------------------------------------------------------------------------

std::optional<std::pair<int, int>> ParseWidths(std::string_view line) {
    // Line endings are stripped first, so "200,150\r\n" gives 200 and 150. Exactly one comma and
    // two non-negative integers are required.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos || line.find(',', comma + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<int> a = text::parseInt(line.substr(0, comma));
    const std::optional<int> b = text::parseInt(line.substr(comma + 1));
    if (!a || !b || *a < 0 || *b < 0) {
        return std::nullopt;
    }
    return std::pair{*a, *b};
}

// Writes no line ending; ParseWidths reads the result back.
std::string FormatWidths(int classGridWidth, int treeWidth) {
    return std::to_string(classGridWidth) + "," + std::to_string(treeWidth);
}

}  // namespace guides
