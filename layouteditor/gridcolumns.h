#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layouteditor/designpage.h"
#include "layouteditor/editorstate.h"
#include "layouteditor/itemcatalogue.h"
#include "layouteditor/layoutdocument.h"
#include "layouteditor/objectdialogs.h"
#include "platform/print/canvas.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeprintablesize.h"

// The column lists the detail-grid dialog edits before anything reaches the grid, without any
// widget, and the steps of the two grid dialogs' OK that write them into the layout: the columns,
// the header grid of a detail or take-off grid and the column order of a header's detail grid.
namespace layouteditor {

inline constexpr std::int16_t kTextColumn = -1;     // a column printing a fixed text
inline constexpr std::int16_t kDeletedColumn = -2;  // a slot whose column was deleted in the dialog

// Widths in the dialog are summed in ten-thousandths of a millimetre, so a typed total and the sum
// of columns such as 33.3333 mm agree exactly.
using WidthUnits = std::int64_t;
inline constexpr WidthUnits kUnitsPerMM = 10000;
WidthUnits ToWidthUnits(double millimetres);
double FromWidthUnits(WidthUnits units);
// The width a new or inserted column takes, and the least the total-width edit leaves the last one.
inline constexpr double kNewColumnWidth = 20.0;
inline constexpr WidthUnits kLeastLastColumn = 2 * kUnitsPerMM;

// The editable copy of one detail-grid column.
struct TMeisaiColumn {
    std::int16_t ItemNo = kTextColumn;
    std::int16_t Space = 0;
    std::int16_t HsyCD = 0;
    print::Font Font;
    std::uint8_t Align = 0;   // 0 left, 1 right, 2 centre
    std::uint8_t Layout = 0;  // 0 top, 1 middle, 2 bottom
    bool Kanma = false;
    bool Yen = false;
    bool Wrap = false;
    double Width = kNewColumnWidth;  // millimetres
    std::string Text;
    bool Deleted() const { return ItemNo == kDeletedColumn; }
    friend bool operator==(const TMeisaiColumn&, const TMeisaiColumn&) = default;
};

// Items a column right-aligns when it takes them: the numeric ones and a few numbers and codes.
bool RightAlignedItem(int ItemNo);
// Items whose column may wrap at its right edge.
bool WrapOffered(int ItemNo);
// The heading item of a detail item for a header column of report kind 1 or 3; none when the item
// keeps its own (items outside the table and every item of other kinds).
std::optional<int> HeadingItem(int ReportKind, int ItemNo);

// One row of the dialog's column list: what it shows and the list slot it edits.
struct ColumnListRow {
    std::string Name;
    int Index = 0;
    friend bool operator==(const ColumnListRow&, const ColumnListRow&) = default;
};

// What the column detail dialogs hand back. Style: 0 標準, 1 斜体, 2 太字, 3 太字 斜体.
struct ColumnDetail {
    std::string FontName;
    int FontSize = 9;
    print::Color FontColor = print::kBlack;
    int FontStyle = 0;
    std::int16_t Space = 0;
    std::uint8_t Align = 0;
    std::uint8_t Layout = 0;
    bool Yen = false;
    bool Kanma = false;
    bool Wrap = false;
    double Width = kNewColumnWidth;
    std::int16_t HsyCD = 0;
    std::string Text;  // the text dialog's
};
// The style index of a font: 1 when italic + 2 when bold.
int FontStyleIndex(const print::Font& font);

// The detail-grid dialog's lists: list A the grid's own columns, list B its header grid's, both
// indexed like the grid's columns at opening; the column list (rows in the grid's new order, each
// naming a slot of both lists); the source list of print items with their used marks.
class MeisaiColumnLists {
public:
    std::vector<TMeisaiColumn> A;
    std::vector<TMeisaiColumn> B;
    std::vector<ColumnListRow> Rows;
    ItemChooser Source;
    bool SourceShown = true;
    // The font a column takes when it is given an item or created.
    print::Font DefaultFont;

    // The source row holds an item that no column uses yet.
    bool SourceFree(int src) const;
    bool CanDelete() const { return Rows.size() > 1; }
    bool HasName(int row) const;
    int ColumnCount() const { return static_cast<int>(Rows.size()); }
    TMeisaiColumn& Column(int row);
    const TMeisaiColumn& Column(int row) const;
    // Whether the rows still name slots 0, 1, 2 ... in order.
    bool InLoadedOrder() const;
    // The source row of an item; -1 for none.
    int SourceRowOf(std::int16_t itemNo) const;

    // 登録: the row's column takes the source item with a fresh font and flags; nothing when the
    // item is used or the rows are none.
    bool Register(int row, int src);
    // 追加登録: a new column at the end takes the source item; its row, or none when the item is used.
    std::optional<int> AddRegister(int src);
    // 空白: the row's column becomes an empty text column.
    void MakeSpace(int row);
    // 空白挿入: an empty text column of 20 mm before the row.
    void InsertSpace(int row);
    // 削除: the row's slot is deleted in both lists; nothing for the last column left.
    bool Delete(int row);
    // The column count: up appends an empty text column of 20 mm; down deletes the last row.
    int AddColumn();
    bool RemoveLastColumn();
    // A row dragged to a new place.
    void MoveRow(int from, int to);

    // Sum of the listed columns' widths.
    WidthUnits TotalWidth() const;
    // A typed total: the last listed column takes the difference, but stays wider than 2 mm.
    // Returns the total the edit shows afterwards.
    WidthUnits ApplyTotalWidth(WidthUnits typed);
    // The column detail dialog's result for the row, or (all) for every column: font, colour,
    // style and spacing; for the row alone also alignment, yen mark, separators, wrap, width and
    // code; the layout 上 for a wrapping column, else the chosen one.
    void ApplyColumnDetail(const ColumnDetail& detail, int row, bool all);
    // The text dialog's result: the font for the row or every column; the row alone becomes a text
    // column with the text, the alignment and the width; the layout for each.
    void ApplyColumnText(const ColumnDetail& detail, int row, bool all);

private:
    int newSlot();
    void clearUsed(std::int16_t itemNo);
    void takeItem(int row, int src);
};

// The lists of a detail grid as its dialog opens on it: the source list of its band (band codes 2
// detail, 4 header and detail title, 3 footer; every item used on a linked header), the rows by
// column and lists A and B (B the linked header grid's columns for a detail-band grid whose header
// exists, else copies of the grid's fonts and widths).
MeisaiColumnLists LoadColumnLists(const LayoutDocument& layout, const std::string& gridName,
                                  int currentLayout);
// Whether the dialog shows its source list for a grid: report kind 1, or a grid off the header and
// detail-title bands.
bool SourceListShown(int reportKind, int band);

// The detail grid's columns from the rows in their order; an item column takes its item's sample
// text. The grid's width follows the columns.
void WriteColumnsToGrid(const MeisaiColumnLists& lists, printables::TZEMeisaiGridEx& grid,
                        const LayoutDocument& layout);

// The header grid of a detail grid on the detail band, found by its link or made new, takes the
// column count and, per row, list B's font and flags and the heading of list A's item; a heading
// already printed by a label or another header grid of the layout is left empty. False, changing
// nothing, when the grid's link names no grid.
bool BuildHeaderGrid(LayoutDocument& layout, EditorState& state, const PageBands& bands,
                     const std::string& gridName, const MeisaiColumnLists& lists, int bandWidth,
                     int ppi = printables::kScreenPixelsPerInch);
// The header grid of a take-off grid, found or made new: one column per pair, each printing item
// 273 centred.
bool BuildTakeOffHeader(LayoutDocument& layout, EditorState& state, const PageBands& bands,
                        const std::string& gridName, int bandWidth,
                        int ppi = printables::kScreenPixelsPerInch);
// The detail grid a header names takes its columns in the order of the header dialog's rows, every
// property moving along. False when it is no detail grid or the rows are not a reordering of its
// columns.
bool ReorderLinkedColumns(LayoutDocument& layout, const std::string& headerName,
                          const std::vector<ColumnListRow>& rows);

// A detail grid's column margins, tenths of a millimetre.
struct ColumnMargins {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const ColumnMargins&, const ColumnMargins&) = default;
};
ColumnMargins MarginsOf(const printables::TZEMeisaiGridEx& grid);

// The detail-grid dialog's OK up to its header step. The position and size edits are checked
// first (EditFieldError, nothing changed); then the pens, rows and fill, the columns from the
// lists in row order, the margins; a changed left edit moves the grid, and on the header and footer
// bands the height edit sizes it; the top and width edits are not applied, the width following
// the columns. One undo record; the Size width follows.
struct DetailGridEdits {
    RuleGridEdits Grid;
    ColumnMargins Margins;
};
void ApplyDetailGrid(LayoutDocument& layout, EditorState& state, const std::string& name,
                     const DetailGridEdits& edits, const MeisaiColumnLists& lists,
                     int ppi = printables::kScreenPixelsPerInch);

// After a header step: the grid is the selection again and its header (or a take-off grid's)
// follows its left, width and column widths, its Size too.
void SyncHeaderAfterDialog(LayoutDocument& layout, EditorState& state, const PageBands& bands,
                           const std::string& name, int ppi = printables::kScreenPixelsPerInch);
// リンクを解除: the grid and its header (when it exists) lose their link numbers and links.
void UnlinkHeader(LayoutDocument& layout, const std::string& name);
// 削除する, up to the deletion: the header (when it exists) loses its link number, so that it goes
// without a question, and the grid its link. Returns the header's name when it exists.
std::optional<std::string> DetachHeader(LayoutDocument& layout, const std::string& name);

// The take-off grid dialog's OK up to its header step: the edits checked first (EditFieldError);
// then the column count (even), pens, rows and fill, the bounds from the four edits; columns 0
// and 1 take the font, colour, spacing, alignment, yen mark, separators and layout, every even
// column the first width and every odd one the second. One undo record of the old geometry; the
// Size follows.
struct TakeOffGridEdits {
    RuleGridEdits Grid;
    ColumnDetail Columns;  // font, colour, style, spacing, alignment, layout, yen, separators
    std::string Width1;    // 幅(mm) 数量
    std::string Width2;    // 幅(mm) 倍数
};
void ApplyTakeOffGrid(LayoutDocument& layout, EditorState& state, const std::string& name,
                      const TakeOffGridEdits& edits, int ppi = printables::kScreenPixelsPerInch);

// An item printed twice on one band of one layout, a detail-grid column at least once: a layout file
// names every printed item by its band, layout and item, so the report cannot be built from it.
struct DuplicateItemColumn {
    int Layout = 0;
    std::string Caption;  // the item's name in the band's item chooser
    friend bool operator==(const DuplicateItemColumn&, const DuplicateItemColumn&) = default;
};
// Each such item once, by layout and then in the order its second place is met.
std::vector<DuplicateItemColumn> DuplicateItemColumns(const LayoutDocument& layout);
// The user's sentence naming them; empty for none.
std::string DuplicateItemColumnsMessage(const std::vector<DuplicateItemColumn>& duplicates);

// The take-off grid dialog's total width: (first + second) × columns / 2.
double TakeOffTotal(double first, double second, int colCount);
// Both pair widths scaled so that the columns fill a typed total, each to one decimal.
std::pair<double, double> ScalePairWidths(double total, double first, double second, int colCount);

}  // namespace layouteditor
