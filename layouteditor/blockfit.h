#pragma once

#include <memory>
#include <string>
#include <vector>

#include "layouteditor/layoutdocument.h"
#include "layouteditor/objectsize.h"

// Bringing objects that a change of the page (margins, paper, a band's height) leaves outside back
// onto it without breaking what they line up with: the objects are moved as blocks, their places
// relative to each other kept, or a block too large for the room is fitted by one common factor.
// Across the page's width a block is every object of the page layout, so that a column's heading,
// values and total stay over each other; down a band's height it is the band's objects.
namespace layouteditor {

// One block and what happens to it along one axis.
struct BlockMove {
    int Layout = 1;
    int Band = 0;  // 0: the whole page layout across its width; else the band, down its height
    bool Vertical = false;
    // Shift: every member moves by Shift tenths. Fit: the block's extent [From, From + Extent)
    // is mapped onto [0, Room) by Factor.
    bool Fit = false;
    int Shift = 0;
    int From = 0;
    int Extent = 0;
    int Room = 0;
    double Factor = 1.0;
    std::vector<std::string> Members;
    // Members lying outside the limits along this axis before the move.
    std::vector<std::string> Outside;
};

struct BlockPlan {
    std::vector<BlockMove> Moves;
    // Blocks that cannot be fitted (their texts would get lower than their fonts, or the block
    // would shrink below half its size): these objects are named and left where they are.
    std::vector<std::string> Left;
};

// The smallest common factor a block is fitted by.
inline constexpr double kSmallestFit = 0.5;

// The plan for the objects `off` (those a page change left outside their limits).
BlockPlan PlanBringingIn(const LayoutDocument& layout, const std::vector<std::string>& off);
// The moves of the plan applied: pixel bounds and Size alike, rule-grid borders and grid columns
// scaled with their grid.
void ApplyBlockPlan(LayoutDocument& layout, const BlockPlan& plan);

// What a user knows an object by: a print item by its item's name, a text by its caption, the
// other kinds by their kind (a picture with its file name).
std::string DescribeObject(const LayoutDocument& layout, const std::string& name);
// The question's body: the objects outside by page layout and band, what はい does to each block
// and what stays where it is. Lines separated by "\r\n", each indented.
std::string BlockPlanText(const LayoutDocument& layout, const std::vector<std::string>& off,
                          const BlockPlan& plan);

// The page values and every object's place, for one step of undo of a page change.
struct PageSnapshot {
    struct Placed {
        std::string Name;
        Box Size;
        int Left = 0;
        int Top = 0;
        int Width = 0;
        int Height = 0;
        std::vector<int> Borders;               // a rule grid's column borders, pixels
        std::vector<long double> ColumnWidths;  // a detail or take-off grid's columns, mm
        friend bool operator==(const Placed&, const Placed&) = default;
    };
    PageDesign Page;
    std::vector<Placed> Objects;
    friend bool operator==(const PageSnapshot&, const PageSnapshot&) = default;
};
PageSnapshot TakePageSnapshot(const LayoutDocument& layout);
// The page values and the places of the objects that still exist put back.
void RestorePageSnapshot(LayoutDocument& layout, const PageSnapshot& snapshot);

}  // namespace layouteditor
