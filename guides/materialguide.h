#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace db {
class Table;
}

// What the material guide decides without a window: which items a search accepts, the item
// category tree, which classes and codes a position names, the panel grid's counts, the widths
// line of its layout files, and what it asks of the windows around it.
namespace guides {

// --- search -------------------------------------------------------------------------------------

// The texts of the search panel as typed.
struct ItemSearch {
    std::string prefix;                   // Edit1: the item number begins with it
    std::array<std::string, 3> contains;  // Edit2 to Edit4: the item number contains each
    std::string name;                     // EdMei: the item name contains it
    std::string priceFrom;                // Edit5
    std::string priceTo;                  // Edit6
    bool empty() const;
};

// The record filter of a search. Item numbers are compared in upper case (ASCII letters only),
// names as typed. Construction parses the price boxes and throws std::runtime_error naming a box
// that holds no number, so that a bad box is reported once, before any list changes.
class ItemFilter {
public:
    explicit ItemFilter(const ItemSearch& search);
    bool accepts(std::string_view hinban, std::string_view mei, double tanka) const;
    // Reads fHinban, fMei and fTanka of the table object's current (candidate) row.
    bool operator()(db::Table& items) const;

private:
    std::string prefix_;
    std::vector<std::string> contains_;
    std::string name_;
    std::optional<double> low_;
    std::optional<double> high_;
};

// --- item categories ----------------------------------------------------------------------------

struct CategoryNode {
    int code = 0;
    std::string text;  // code, one blank, name
    std::vector<CategoryNode> children;
};

// The tree of the category rows (code, name) in the order given: a row whose code div 100 equals
// that of the row before becomes a child of the last top-level node; any other row, and every row
// below 100, becomes a top-level node.
std::vector<CategoryNode> BuildCategoryTree(const std::vector<std::pair<int, std::string>>& rows);

// The category code of a node's text: the digits before its first blank when that blank lies
// within the first five characters; nullopt otherwise.
std::optional<int> CategoryCodeOfNodeText(std::string_view text);

// A node's place: its top-level index and its child index (-1 for the top-level node itself).
struct TreePos {
    int top = -1;
    int child = -1;
    bool operator==(const TreePos&) const = default;
};
// The first node in tree order whose code is `code`; the first node when none is; {-1, -1} for
// an empty tree.
TreePos SelectCategory(const std::vector<CategoryNode>& tree, int code);

// The category an item is shown under: its own when not 0, else its class's.
inline int EffectiveCategory(int own, int classCategory) {
    return own != 0 ? own : classCategory;
}

// The rows (fCD, fMei) of the category table in its order, from the first row on. The caller keeps
// bound views quiet while the table object moves.
std::vector<std::pair<int, std::string>> ReadCategoryRows(db::Table& categories);

// The codes of the classes whose category (fHinsyu) is `category`, in the class table's order. The
// table object is opened for the walk and closed after it; its filter stays set to the category.
std::vector<int> ClassesOfCategory(db::Table& classes, int category);

// The category (fHinsyu) of class `cls`; nullopt when the class table has no such class. The table
// object is opened when closed and left on the class.
std::optional<int> CategoryOfClass(db::Table& classes, int cls);

// --- positions ----------------------------------------------------------------------------------

// What a code handed to the guide names: 0 the class list, 1 to 90 a class, anything else an item.
enum class GuideCode { ClassList, Class, Item };
GuideCode ClassifyGuideCode(int code);

// The item codes of class `cls` (both ends included); for no class (a negative one) a range that
// holds no item.
std::pair<int, int> ClassItemCodes(int cls);

// --- panel grid ---------------------------------------------------------------------------------

inline constexpr int kMinPanelColumns = 1;
inline constexpr int kMaxPanelColumns = 5;

// "＋" (step +1) and "－" (step -1): the next column count, wrapping from 5 to 1 and from 1 to 5.
int NextColumnCount(int count, int step);

// Rows of panels that fit: the client height div the text height when the client height exceeds
// 20, else 1.
int PanelRowCount(int clientHeight, int textHeight);

// --- layout files (work folder) -----------------------------------------------------------------

inline constexpr std::string_view kWidthsFile = "M8zaicol1.dat";
inline constexpr std::string_view kSplitColumnsFile = "M8zaicol2.dat";
inline constexpr std::string_view kCategoryColumnsFile = "M8zaicol3.dat";
inline constexpr std::string_view kClassColumnsFile = "M8zaicol4.dat";
inline constexpr std::string_view kItemColumnsFile = "M8zaicol5.dat";

// The widths line: exactly two comma-separated decimal numbers; nullopt for anything else.
std::optional<std::pair<int, int>> ParseWidths(std::string_view line);
std::string FormatWidths(int classGridWidth, int treeWidth);

// --- the windows around the guide ---------------------------------------------------------------

// The estimate window that a choice is written into: the main window points the guide at the
// current estimate window, and at nothing when none is open (a choice then goes nowhere).
class MaterialGuideTarget {
public:
    virtual ~MaterialGuideTarget() = default;
    // Whether the window's focused control is its detail grid DBGrd1 with the column fHinCD selected.
    virtual bool CodeCellFocused() = 0;
    // TFrmMis.FCodeMode (2: the code cell takes an item code).
    virtual void SetCodeMode(int mode) = 0;
    // Puts the detail table TblMei into edit state and sets the line's fHinCD to the code text; the
    // field's validation looks the item up and fills the line.
    virtual void WriteItemCode(const std::string& code) = 0;
    // TFrmMis.DBGrd1ColEnter.
    virtual void DBGrd1ColEnter() = 0;
    // Whether the window shows its detail page.
    virtual bool DetailPageShown() = 0;
};

// What the guide asks of the main window; unset, these do nothing.
class MaterialGuideMain {
public:
    virtual ~MaterialGuideMain() = default;
    // Gives the focus back to the main window (and so to the estimate window in it).
    virtual void FocusMainWindow() = 0;
    // Whether "ｶﾞｲﾄﾞ自動表示(&A)" is checked.
    virtual bool AutoGuide() = 0;
    // Checks or unchecks "材料ｶﾞｲﾄﾞ 表示(&Z)".
    virtual void SetGuideMenuChecked(bool checked) = 0;
    // TFrmMain.MnHinClick: the item master window; it refreshes the guide afterwards.
    virtual void MnHinClick() = 0;
};

}  // namespace guides
