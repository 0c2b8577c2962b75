/*
 * Edits the columns of detail grids through a working copy, then writes them back and keeps the
 * linked header grid in step. LoadColumnLists copies a grid into the lists: Rows holds the order
 * shown, and a row's Index points to a slot in A for the grid's own column and in B for its
 * header's column. The editing methods change only these lists and the used marks of the source
 * items; WriteColumnsToGrid and BuildHeaderGrid carry the result into the layout. Take-off grids
 * are applied directly, without lists. The last functions find and report items placed twice on
 * one layout.
 */
#include "layouteditor/gridcolumns.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "layouteditor/linkedgrids.h"
#include "layouteditor/objectnames.h"
#include "layouteditor/objectsize.h"
#include "layouteditor/selectionfont.h"
#include "platform/text/format.h"

namespace layouteditor {

namespace {

// Each pair is a detail item and the item that prints its heading, for report kind 1; 24 gives
// 133, for example.
constexpr std::array<std::pair<int, int>, 19> kKind1Headings = {{
    {24, 133},  {25, 134},  {26, 135},  {27, 136},  {28, 137},  {29, 138},  {30, 139},
    {31, 140},  {150, 181}, {177, 316}, {291, 314}, {293, 294}, {299, 308}, {301, 317},
    {306, 315}, {313, 318}, {323, 324}, {325, 331}, {326, 332},
}};
// The same pairing for report kind 3. The count in the type must match the rows: a larger one
// would leave {0, 0} pairs, which item 0 would match.
constexpr std::array<std::pair<int, int>, 10> kKind3Headings = {{
    {206, 262},
    {208, 263},
    {210, 264},
    {212, 265},
    {214, 266},
    {216, 267},
    {218, 268},
    {220, 269},
    {222, 270},
    {224, 271},
}};

// The item a take-off grid's header columns print.
constexpr std::int16_t kTakeOffHeading = 273;

// Copies one grid column by value, so edits of the copy do not reach the grid. A column without a
// font keeps the default one of TMeisaiColumn.
TMeisaiColumn gridColumnOf(const printables::TZEMeisaiGridEx& grid, int c) {
    TMeisaiColumn column;
    column.ItemNo = grid.GetColItemNo(c);
    column.Space = grid.GetColSpace(c);
    column.HsyCD = grid.GetColHsyCD(c);
    if (const print::Font* font = grid.GetColFont(c)) {
        column.Font = *font;
    }
    column.Align = grid.GetColAlign(c);
    column.Layout = grid.GetColLayout(c);
    column.Kanma = grid.GetColKanma(c);
    column.Yen = grid.GetColYen(c);
    column.Wrap = grid.GetColWrap(c);
    column.Width = grid.GetColWidth(c);
    column.Text = grid.GetColText(c);
    return column;
}

// Writes back the fields gridColumnOf reads, so the two must change together: a field known to one
// alone would stay behind when ReorderLinkedColumns moves columns.
void setGridColumn(printables::TZEMeisaiGridEx& grid, int c, const TMeisaiColumn& column) {
    if (print::Font* font = grid.GetColFont(c)) {
        *font = column.Font;
    }
    grid.SetColAlign(c, column.Align);
    grid.SetColLayout(c, column.Layout);
    grid.SetColKanma(c, column.Kanma);
    grid.SetColYen(c, column.Yen);
    grid.SetColWrap(c, column.Wrap);
    grid.SetColSpace(c, column.Space);
    grid.SetColItemNo(c, column.ItemNo);
    grid.SetColText(c, column.Text);
    grid.SetColHsyCD(c, column.HsyCD);
    grid.SetColWidth(c, column.Width);
}

// Gives the band code for looking up chooser rows and item names; the header and detail-title
// bands share the default, 4.
int bandCodeOf(int band) {
    switch (band) {
        case kDetailBand:
            return 2;
        case kFooterBand:
            return 3;
        default:
            return 4;
    }
}

// A new header grid on the header band, because the detail title is hidden, sits on that band's
// bottom with the height of one detail row of the current layout.
void placeOnHeaderBand(const LayoutDocument& layout, const EditorState& state, const PageBands& bands,
                       printables::TZEMeisaiGridEx& header, int ppi) {
    if (bands.TitleShown) {
        return;
    }
    // Layouts count from 1 and table rows from 0, so layout 3 reads row 2. A height that is no
    // number counts as 0 mm and still gives one pixel.
    const auto row = static_cast<std::size_t>(std::clamp<int>(state.CurrentLayout, 1, kLayoutCount) - 1);
    const double mm = text::parseFloat(layout.Page.LayoutTable[row][kDetailColumn]).value_or(0.0);
    const int height = std::max(printables::MMToPixel(ppi, static_cast<float>(mm)), 1);
    // The top is the band height less the row height: a band of 100 pixels and a row of 20 put the
    // grid at 80. The stored size is then taken from these pixels.
    header.SetBounds(header.Left(), bands.Height[kHeaderBand] - height, header.Width(), height);
    SizeFromBounds(header, SizeFlags::All(), ppi);
}

// The header of `owner` (a detail or take-off grid on the detail band): the grid its link names, or
// a new one that the owner is linked to. Null when the link names no detail grid.
printables::TZEMeisaiGridEx* findOrCreateHeader(LayoutDocument& layout, EditorState& state,
                                                const PageBands& bands, const std::string& owner,
                                                std::string& ownerLink, std::uint16_t& ownerLinkNo,
                                                int bandWidth, int ppi, bool& created) {
    created = false;
    // An existing link is followed and not replaced, even when its name finds no detail grid.
    if (!ownerLink.empty()) {
        return layout.Find<printables::TZEMeisaiGridEx>(ownerLink);
    }
    const int linkNo = CreateHeaderGrid(layout, state, bands, owner, bandWidth, ppi);
    // The new grid's name is read from the front of the selection, so nothing may change the
    // selection after CreateHeaderGrid. ownerLink and ownerLinkNo refer to the owner's own fields,
    // so assigning them makes the link.
    const std::string name = state.Selection.front();
    auto* header = layout.Find<printables::TZEMeisaiGridEx>(name);
    ownerLink = name;
    ownerLinkNo = static_cast<std::uint16_t>(linkNo);
    placeOnHeaderBand(layout, state, bands, *header, ppi);
    created = true;
    return header;
}

// Whether a heading of the item is printed already on the grid's layout: by a print-item label, or
// by a column of a detail grid on the detail-title band other than `header`.
bool headingPrinted(const LayoutDocument& layout, const std::string& gridName, const std::string& header,
                    int currentLayout, int item) {
    // The fifth character of the grid name is taken as the layout digit: for a grid whose name
    // starts with MPrt2, item 133 looks for the label KPrt2133.
    const std::string digit = gridName.size() > 4 ? gridName.substr(4, 1) : std::string();
    if (layout.Exists("KPrt" + digit + std::to_string(item))) {
        return true;
    }
    for (const auto& component : layout.Components()) {
        const auto* other = dynamic_cast<const printables::TZEMeisaiGridEx*>(component->Object.get());
        // The header being filled is left out, or its own column would count as a second place for
        // the item.
        if (other == nullptr || component->Band != kTitleBand || component->Name == header ||
            !ShownOnLayout(component->Name, currentLayout)) {
            continue;
        }
        for (int c = 0; c < other->ColCount(); ++c) {
            if (other->GetColItemNo(c) == item) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Rounds to whole units, halves away from zero, so that widths can be summed and compared as
// integers without floating-point drift.
WidthUnits ToWidthUnits(double millimetres) {
    return std::llround(millimetres * static_cast<double>(kUnitsPerMM));
}

double FromWidthUnits(WidthUnits units) {
    return static_cast<double>(units) / static_cast<double>(kUnitsPerMM);
}

bool RightAlignedItem(int ItemNo) {
    return IsNumericItem(ItemNo) || ItemNo == 24 || ItemNo == 68 || ItemNo == 76 || ItemNo == 78 ||
           ItemNo == 142 || ItemNo == 333;
}

bool WrapOffered(int ItemNo) {
    return ItemNo == 26 || ItemNo == 31 || ItemNo == 150 || ItemNo == 306 || ItemNo == 313 || ItemNo == 323;
}

// Gives nothing for other report kinds and for items without a pair; BuildHeaderGrid then leaves
// the header's item alone. The lambda is generic because the two tables differ in length and so in
// type.
std::optional<int> HeadingItem(int ReportKind, int ItemNo) {
    auto find = [ItemNo](const auto& table) -> std::optional<int> {
        for (const auto& [detail, heading] : table) {
            if (detail == ItemNo) {
                return heading;
            }
        }
        return std::nullopt;
    };
    if (ReportKind == 1) {
        return find(kKind1Headings);
    }
    if (ReportKind == 3) {
        return find(kKind3Headings);
    }
    return std::nullopt;
}

// Bit 0 is italic and bit 1 bold, so both together give 3. TextUndo::FontStyle has bold in bit 0
// instead, so the two values must not be exchanged.
int FontStyleIndex(const print::Font& font) {
    return (font.italic ? 1 : 0) + (font.bold ? 2 : 0);
}

// A chooser row without an item number cannot be taken, and neither can an item some column
// already uses.
bool MeisaiColumnLists::SourceFree(int src) const {
    if (src < 0 || src >= static_cast<int>(Source.size())) {
        return false;
    }
    const ChooserRow& row = Source[static_cast<std::size_t>(src)];
    return row.ItemNo.has_value() && !row.Placed;
}

bool MeisaiColumnLists::HasName(int row) const {
    return row >= 0 && row < ColumnCount() && !Rows[static_cast<std::size_t>(row)].Name.empty();
}

// Goes from the shown row through Index to the slot in A. A bad row throws std::out_of_range, a
// negative one too, since the cast makes it huge.
TMeisaiColumn& MeisaiColumnLists::Column(int row) {
    return A.at(static_cast<std::size_t>(Rows.at(static_cast<std::size_t>(row)).Index));
}

const TMeisaiColumn& MeisaiColumnLists::Column(int row) const {
    return A.at(static_cast<std::size_t>(Rows.at(static_cast<std::size_t>(row)).Index));
}

// True while row r uses slot r, as after loading. Moving a column away breaks this; appending to
// freshly loaded lists does not, because the new slot then has the new row's number.
bool MeisaiColumnLists::InLoadedOrder() const {
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        if (Rows[r].Index != static_cast<int>(r)) {
            return false;
        }
    }
    return true;
}

int MeisaiColumnLists::SourceRowOf(std::int16_t itemNo) const {
    for (std::size_t i = 0; i < Source.size(); ++i) {
        if (Source[i].ItemNo == itemNo) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Negative numbers mark columns without a print item, so there is nothing to give back. An item
// missing from the source list is passed over as well.
void MeisaiColumnLists::clearUsed(std::int16_t itemNo) {
    if (itemNo < 0) {
        return;
    }
    if (const int i = SourceRowOf(itemNo); i >= 0) {
        Source[static_cast<std::size_t>(i)].Placed = false;
    }
}

// Deleted slots are used again before the lists grow, and A and B are filled together so that one
// index serves both. Growing can move the elements of A, so a reference from Column must be
// fetched after this call, not before it.
int MeisaiColumnLists::newSlot() {
    TMeisaiColumn fresh;
    fresh.Font = DefaultFont;
    for (std::size_t i = 0; i < A.size(); ++i) {
        if (A[i].Deleted()) {
            A[i] = fresh;
            B.at(i) = fresh;
            return static_cast<int>(i);
        }
    }
    A.push_back(fresh);
    B.push_back(fresh);
    return static_cast<int>(A.size() - 1);
}

// Expects src to have passed SourceFree, as the item number is read unchecked. Align is set only
// for right-aligned items, so it must hold the wanted default beforehand: Register sets 0 first,
// and AddRegister starts from a fresh slot.
void MeisaiColumnLists::takeItem(int row, int src) {
    ChooserRow& source = Source[static_cast<std::size_t>(src)];
    TMeisaiColumn& column = Column(row);
    Rows[static_cast<std::size_t>(row)].Name = source.Name;
    column.ItemNo = static_cast<std::int16_t>(*source.ItemNo);
    if (RightAlignedItem(column.ItemNo)) {
        column.Align = 1;
    }
    source.Placed = true;
}

// Replaces a column's item and resets its formatting but keeps its width. An item the row already
// holds is marked placed and therefore refused, not registered again.
bool MeisaiColumnLists::Register(int row, int src) {
    if (!SourceFree(src) || row < 0 || row >= ColumnCount()) {
        return false;
    }
    TMeisaiColumn& column = Column(row);
    // The old item is given back before takeItem overwrites its number, or it would stay marked as
    // used with no column holding it.
    if (HasName(row)) {
        clearUsed(column.ItemNo);
    }
    column.Font = DefaultFont;
    column.Align = 0;
    column.Layout = 0;
    column.Kanma = false;
    column.Yen = false;
    column.Wrap = false;
    column.Space = 0;
    column.HsyCD = 0;
    takeItem(row, src);
    return true;
}

std::optional<int> MeisaiColumnLists::AddRegister(int src) {
    // Tested before the column is added, so a refusal leaves no empty column behind.
    if (!SourceFree(src)) {
        return std::nullopt;
    }
    const int row = AddColumn();
    takeItem(row, src);
    return row;
}

// Turns the column into an empty text column that keeps its slot, width and font. Its item is
// given back first, while the number is still known.
void MeisaiColumnLists::MakeSpace(int row) {
    if (row < 0 || row >= ColumnCount()) {
        return;
    }
    TMeisaiColumn& column = Column(row);
    if (SourceShown) {
        clearUsed(column.ItemNo);
    }
    Rows[static_cast<std::size_t>(row)].Name.clear();
    column.ItemNo = kTextColumn;
    column.Text.clear();
}

void MeisaiColumnLists::InsertSpace(int row) {
    // A row equal to the column count appends; one beyond either end is drawn in to that end.
    row = std::clamp(row, 0, ColumnCount());
    const int slot = newSlot();
    Rows.insert(Rows.begin() + row, ColumnListRow{std::string(), slot});
}

bool MeisaiColumnLists::Delete(int row) {
    if (!CanDelete() || row < 0 || row >= ColumnCount()) {
        return false;
    }
    const auto slot = static_cast<std::size_t>(Rows[static_cast<std::size_t>(row)].Index);
    clearUsed(A.at(slot).ItemNo);
    // The slot is only marked, in A and B alike, so the Index of the other rows stays valid. With
    // indexes 0, 1, 2, deleting row 1 leaves 0, 2, and the next newSlot returns 1.
    A.at(slot).ItemNo = kDeletedColumn;
    B.at(slot).ItemNo = kDeletedColumn;
    Rows.erase(Rows.begin() + row);
    return true;
}

int MeisaiColumnLists::AddColumn() {
    const int slot = newSlot();
    Rows.push_back(ColumnListRow{std::string(), slot});
    return ColumnCount() - 1;
}

bool MeisaiColumnLists::RemoveLastColumn() {
    // Without columns the row is -1, which Delete refuses.
    return Delete(ColumnCount() - 1);
}

void MeisaiColumnLists::MoveRow(int from, int to) {
    if (from < 0 || from >= ColumnCount() || to < 0 || to >= ColumnCount() || from == to) {
        return;
    }
    // The target is the row's final place, because the erase comes before the insert: moving 0 to
    // 2 in a, b, c, d gives b, c, a, d. The slots stay put, so A and B need no change.
    ColumnListRow moved = std::move(Rows[static_cast<std::size_t>(from)]);
    Rows.erase(Rows.begin() + from);
    Rows.insert(Rows.begin() + to, std::move(moved));
}

// Each width is rounded before it is added. The sum runs over Rows, which leaves deleted slots
// out.
WidthUnits MeisaiColumnLists::TotalWidth() const {
    WidthUnits sum = 0;
    for (int r = 0; r < ColumnCount(); ++r) {
        sum += ToWidthUnits(Column(r).Width);
    }
    return sum;
}

// Only the last column takes up the difference: with 20, 30 and 50 mm, a typed total of 90 makes
// the last one 40. Shrinking stops at kLeastLastColumn, so the returned total can be larger than
// the typed one.
WidthUnits MeisaiColumnLists::ApplyTotalWidth(WidthUnits typed) {
    if (Rows.empty()) {
        return 0;
    }
    const WidthUnits d = typed - TotalWidth();
    TMeisaiColumn& last = Column(ColumnCount() - 1);
    WidthUnits width = ToWidthUnits(last.Width);
    if (d > 0) {
        width += d;
    } else if (d < 0) {
        width = width + d > kLeastLastColumn ? width + d : kLeastLastColumn;
    }
    last.Width = FromWidthUnits(width);
    return TotalWidth();
}

namespace {

// The style bits are those of FontStyleIndex. Underline and strike-out are switched off whatever
// the column had.
void applyFont(TMeisaiColumn& column, const ColumnDetail& detail) {
    column.Font.name = detail.FontName;
    column.Font.size = detail.FontSize;
    column.Font.color = detail.FontColor;
    column.Font.italic = (detail.FontStyle & 1) != 0;
    column.Font.bold = (detail.FontStyle & 2) != 0;
    column.Font.underline = false;
    column.Font.strikeOut = false;
    column.Space = detail.Space;
}

void applyWidth(TMeisaiColumn& column, double width) {
    // Compared in whole units, so a width that differs only below the rounding step leaves the
    // stored value as it was.
    if (ToWidthUnits(width) != ToWidthUnits(column.Width)) {
        column.Width = width;
    }
}

}  // namespace

void MeisaiColumnLists::ApplyColumnDetail(const ColumnDetail& detail, int row, bool all) {
    // For a single column both ends are the same row. Row -1 changes nothing, since the start is
    // raised to 0 while the end stays -1.
    const int first = all ? 0 : row;
    const int last = all ? ColumnCount() - 1 : row;
    for (int r = std::max(first, 0); r <= last && r < ColumnCount(); ++r) {
        TMeisaiColumn& column = Column(r);
        applyFont(column, detail);
        if (!all) {
            column.Align = detail.Align;
            column.Yen = detail.Yen;
            column.Kanma = detail.Kanma;
            column.Wrap = detail.Wrap;
            applyWidth(column, detail.Width);
            column.HsyCD = detail.HsyCD;
        }
        // A wrapping column takes layout 0. When all columns are changed, each one's own Wrap
        // decides, as it is not touched above.
        column.Layout = column.Wrap ? 0 : detail.Layout;
    }
}

// With all set, columns keep their items and texts and only font, spacing and layout spread.
// Otherwise the one column becomes a text column, and its text is also the name in the list.
void MeisaiColumnLists::ApplyColumnText(const ColumnDetail& detail, int row, bool all) {
    const int first = all ? 0 : row;
    const int last = all ? ColumnCount() - 1 : row;
    for (int r = std::max(first, 0); r <= last && r < ColumnCount(); ++r) {
        TMeisaiColumn& column = Column(r);
        applyFont(column, detail);
        if (!all) {
            // Given back before kTextColumn overwrites the number, so that another column can take
            // the item.
            clearUsed(column.ItemNo);
            column.Align = detail.Align;
            column.ItemNo = kTextColumn;
            column.Text = detail.Text;
            column.Kanma = false;
            column.Yen = false;
            column.HsyCD = 0;
            Rows[static_cast<std::size_t>(r)].Name = detail.Text;
            applyWidth(column, detail.Width);
        }
        column.Layout = detail.Layout;
    }
}

bool SourceListShown(int reportKind, int band) {
    return reportKind == 1 || (band != kHeaderBand && band != kTitleBand);
}

MeisaiColumnLists LoadColumnLists(const LayoutDocument& layout, const std::string& gridName,
                                  int currentLayout) {
    MeisaiColumnLists lists;
    lists.DefaultFont = layout.DefaultFont;
    const auto* grid = layout.Find<printables::TZEMeisaiGridEx>(gridName);
    // A name that finds no detail grid gives lists without rows, which ApplyDetailGrid ignores.
    if (grid == nullptr) {
        return lists;
    }
    const int band = layout.BandOf(gridName);
    lists.SourceShown = SourceListShown(layout.ReportKind, band);
    FillItemChooser(lists.Source, layout.ReportKind, bandCodeOf(band), layout, currentLayout);
    if ((band == kHeaderBand || band == kTitleBand) && grid->LinkNo != 0) {
        // A linked header's columns follow its detail grid: it takes no items of its own.
        for (ChooserRow& row : lists.Source) {
            row.Placed = row.ItemNo.has_value();
        }
    }

    const auto* header = band == kDetailBand && !grid->LinkObject.empty()
                             ? layout.Find<printables::TZEMeisaiGridEx>(grid->LinkObject)
                             : nullptr;
    // A grid linked to itself counts as having no header, so B does not mirror its own columns.
    if (header == grid) {
        header = nullptr;
    }
    for (int c = 0; c < grid->ColCount(); ++c) {
        const TMeisaiColumn column = gridColumnOf(*grid, c);
        // Row c starts with slot c. An item found in the source list lends its name and is marked
        // placed; one that is not found leaves the name empty.
        ColumnListRow row{std::string(), c};
        if (column.ItemNo == kTextColumn) {
            row.Name = column.Text;
        } else if (const int s = lists.SourceRowOf(column.ItemNo); s >= 0) {
            row.Name = lists.Source[static_cast<std::size_t>(s)].Name;
            lists.Source[static_cast<std::size_t>(s)].Placed = true;
        }
        lists.Rows.push_back(std::move(row));
        lists.A.push_back(column);
        if (header != nullptr && c < header->ColCount()) {
            lists.B.push_back(gridColumnOf(*header, c));
        } else {
            // Without a header column B still gets an entry, so that A and B stay equally long. It
            // takes over only font and width.
            TMeisaiColumn copy;
            copy.Font = column.Font;
            copy.Width = column.Width;
            lists.B.push_back(std::move(copy));
        }
    }
    return lists;
}

void WriteColumnsToGrid(const MeisaiColumnLists& lists, printables::TZEMeisaiGridEx& grid,
                        const LayoutDocument& layout) {
    // The count comes first so that the columns written exist. Row r goes to grid column r
    // whatever its slot, which closes the gaps deleted slots leave.
    grid.SetColCount(lists.ColumnCount());
    for (int r = 0; r < lists.ColumnCount(); ++r) {
        // A copy, so that the sample text reaches the grid but not the lists.
        TMeisaiColumn column = lists.Column(r);
        if (column.ItemNo != kTextColumn) {
            column.Text = SampleItemText(column.ItemNo, layout);
        }
        setGridColumn(grid, r, column);
    }
    grid.FitWidthToColumns();
}

// Fills the header from B's formatting and the headings of A's items, in the order of Rows. False
// means that the grid is missing, or that its link names itself or no detail grid.
bool BuildHeaderGrid(LayoutDocument& layout, EditorState& state, const PageBands& bands,
                     const std::string& gridName, const MeisaiColumnLists& lists, int bandWidth, int ppi) {
    auto* grid = layout.Find<printables::TZEMeisaiGridEx>(gridName);
    if (grid == nullptr) {
        return false;
    }
    bool created = false;
    printables::TZEMeisaiGridEx* header = findOrCreateHeader(layout, state, bands, gridName, grid->LinkObject,
                                                             grid->LinkNo, bandWidth, ppi, created);
    if (header == nullptr || header == grid) {
        return false;
    }
    // Read only now, because findOrCreateHeader may just have filled the link.
    const std::string headerName = grid->LinkObject;
    header->SetColCount(lists.ColumnCount());
    for (int c = 0; c < lists.ColumnCount(); ++c) {
        const auto i = static_cast<std::size_t>(lists.Rows[static_cast<std::size_t>(c)].Index);
        const TMeisaiColumn& b = lists.B.at(i);
        if (!b.Deleted()) {
            if (print::Font* font = header->GetColFont(c)) {
                *font = b.Font;
            }
            header->SetColAlign(c, b.Align);
            header->SetColLayout(c, b.Layout);
            header->SetColKanma(c, b.Kanma);
            header->SetColYen(c, b.Yen);
            header->SetColWrap(c, b.Wrap);
            header->SetColSpace(c, b.Space);
            if (b.ItemNo == kTextColumn) {
                header->SetColText(c, b.Text);
            }
        }
        const TMeisaiColumn& a = lists.A.at(i);
        // A text column has no heading item, so a header column that held an item is reset, while
        // one with its own text keeps it.
        if (a.ItemNo == kTextColumn) {
            if (header->GetColItemNo(c) != kTextColumn) {
                header->ResetColumn(c);
            }
            continue;
        }
        // For report kind 1, detail item 24 gives heading 133. An item without a pair leaves the
        // header's present item, which is still tested below.
        if (const std::optional<int> heading = HeadingItem(layout.ReportKind, a.ItemNo)) {
            header->SetColItemNo(c, static_cast<std::int16_t>(*heading));
            if (layout.ReportKind == 3) {
                header->SetColHsyCD(c, a.HsyCD);
            }
        }
        const int item = header->GetColItemNo(c);
        if (item < 0) {
            continue;
        }
        // A heading that already stands elsewhere on the layout is taken out here, or it would
        // appear twice.
        if (headingPrinted(layout, gridName, headerName, state.CurrentLayout, item)) {
            header->ResetColumn(c);
        } else {
            header->SetColText(c, SampleItemText(item, layout));
            // Only a new header is centred, and this comes after B's alignment was written above,
            // so it wins there; an existing header keeps B's.
            if (created) {
                header->SetColAlign(c, 2);
            }
        }
    }
    header->StyleChanged();
    return true;
}

bool BuildTakeOffHeader(LayoutDocument& layout, EditorState& state, const PageBands& bands,
                        const std::string& gridName, int bandWidth, int ppi) {
    auto* grid = layout.Find<printables::TZEHiroiGrid>(gridName);
    if (grid == nullptr) {
        return false;
    }
    bool created = false;
    printables::TZEMeisaiGridEx* header = findOrCreateHeader(layout, state, bands, gridName, grid->LinkObject,
                                                             grid->LinkNo, bandWidth, ppi, created);
    if (header == nullptr) {
        return false;
    }
    header->SetColCount(grid->HColCount());
    const std::string sample = SampleItemText(kTakeOffHeading, layout);
    // The header columns all print the same item. DuplicateItemColumns tells them apart by column
    // number, or they would count as duplicates of each other.
    for (int c = 0; c < header->ColCount(); ++c) {
        header->SetColItemNo(c, kTakeOffHeading);
        header->SetColText(c, sample);
        header->SetColAlign(c, 2);
    }
    return true;
}

bool ReorderLinkedColumns(LayoutDocument& layout, const std::string& headerName,
                          const std::vector<ColumnListRow>& rows) {
    const auto* header = layout.Find<printables::TZEMeisaiGridEx>(headerName);
    if (header == nullptr) {
        return false;
    }
    auto* detail = layout.Find<printables::TZEMeisaiGridEx>(header->LinkObject);
    if (detail == nullptr || detail == header || static_cast<int>(rows.size()) != detail->ColCount()) {
        return false;
    }
    // Each index must be in range and occur once, or one column would be written twice and another
    // lost. Nothing has been changed yet when this refuses.
    std::vector<bool> seen(rows.size(), false);
    for (const ColumnListRow& row : rows) {
        const auto i = static_cast<std::size_t>(row.Index);
        if (row.Index < 0 || i >= rows.size() || seen[i]) {
            return false;
        }
        seen[i] = true;
    }
    // The columns are copied out first, because writing in place would overwrite some still to be
    // read: indexes 2, 0, 1 put old column 2 first, then 0, then 1.
    std::vector<TMeisaiColumn> before;
    for (int c = 0; c < detail->ColCount(); ++c) {
        before.push_back(gridColumnOf(*detail, c));
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        setGridColumn(*detail, static_cast<int>(r), before[static_cast<std::size_t>(rows[r].Index)]);
    }
    detail->FitWidthToColumns();
    return true;
}

ColumnMargins MarginsOf(const printables::TZEMeisaiGridEx& grid) {
    return {grid.ColOffLeft, grid.ColOffTop, grid.ColOffRight, grid.ColOffBottom};
}

namespace {

// Converts millimetres to whole tenths, the unit the stored sizes are compared in: 12.5 gives 125.
int gridTenths(double mm) {
    return printables::RoundHalfAway(static_cast<long double>(mm) * 10);
}

void applyPensRowsFill(printables::RuledGrid& grid, const RuleGridEdits& edits) {
    grid.SetTopPen(edits.Pens[kLineTop]);
    grid.SetLeftPen(edits.Pens[kLineLeft]);
    grid.SetRightPen(edits.Pens[kLineRight]);
    grid.SetBottomPen(edits.Pens[kLineBottom]);
    grid.SetHorPen(edits.Pens[kLineHor]);
    grid.SetVerPen(edits.Pens[kLineVer]);
    // A row count out of range is drawn to the nearest limit, not refused.
    grid.SetRowCount(std::clamp(edits.RowCount, 1, kMaxGridCount));
    grid.SetBrush({edits.BrushColour, edits.Filled ? print::BrushStyle::Solid : print::BrushStyle::Clear});
}

// The lower limit is tested after rounding to tenths: 0.06 becomes 1 and passes, 0.04 becomes 0
// and is refused. The upper limit, 3276.7 mm, is 32767 tenths, the largest signed 16-bit value.
// The result itself is not rounded.
double checkedWidth(const std::string& typed, const char* caption) {
    const std::optional<double> mm = text::parseFloat(typed);
    if (!mm || !std::isfinite(*mm) || printables::RoundHalfAway(static_cast<long double>(*mm) * 10) < 1 ||
        *mm > 3276.7) {
        throw EditFieldError(EditField::Width, RangeMessage(caption, "0.1", "3276.7"));
    }
    return *mm;
}

}  // namespace

void ApplyDetailGrid(LayoutDocument& layout, EditorState& state, const std::string& name,
                     const DetailGridEdits& edits, const MeisaiColumnLists& lists, int ppi) {
    auto* grid = layout.Find<printables::TZEMeisaiGridEx>(name);
    if (grid == nullptr || lists.Rows.empty()) {
        return;
    }
    // Both checks run before the first change, so an exception from either leaves the grid as it
    // was.
    const Millimetres mm = CheckGeometryEdits(edits.Grid.Geometry);
    CheckPlaceOnPage(layout, name, mm);
    applyPensRowsFill(*grid, edits.Grid);
    WriteColumnsToGrid(lists, *grid, layout);
    grid->ColOffLeft = edits.Margins.Left;
    grid->ColOffTop = edits.Margins.Top;
    grid->ColOffRight = edits.Margins.Right;
    grid->ColOffBottom = edits.Margins.Bottom;
    printables::TZEPrintableSize size = grid->Size();
    // Compared in tenths, so an unchanged position keeps its stored value and pixels. size is a
    // working copy that reaches the grid only with SetSize below.
    if (const int left = gridTenths(mm.Left); left != size.Left()) {
        size.SetDimension(printables::TZEPrintableSize::kLeft, static_cast<std::int16_t>(left));
        grid->SetBounds(printables::MMToPixel(ppi, static_cast<float>(mm.Left)), grid->Top(), grid->Width(),
                        grid->Height());
    }
    const int band = layout.BandOf(name);
    // A typed height counts only on the header and footer bands; on the others it is passed over
    // here.
    if (const int height = gridTenths(mm.Height);
        (band == kHeaderBand || band == kFooterBand) && height != size.Height()) {
        size.SetDimension(printables::TZEPrintableSize::kHeight, static_cast<std::int16_t>(height));
        grid->SetBounds(grid->Left(), grid->Top(), grid->Width(),
                        printables::MMToPixel(ppi, static_cast<float>(mm.Height)));
    }
    grid->SetSize(size);
    state.UndoRecords.resize(1);
    StoreUndoGeometry(state, 0, *grid);
    SizeFromBounds(*grid, {false, false, true, false}, ppi);
    state.LayoutModified = true;
}

void SyncHeaderAfterDialog(LayoutDocument& layout, EditorState& state, const PageBands& bands,
                           const std::string& name, int ppi) {
    // The selection is reduced to this one grid before the sync runs, even when the name finds
    // neither kind of grid.
    state.Selection = {name};
    if (auto* grid = layout.Find<printables::TZEMeisaiGridEx>(name)) {
        SyncLinkedGrid(layout, state, bands, *grid, ppi);
    } else if (auto* takeOff = layout.Find<printables::TZEHiroiGrid>(name)) {
        SyncTakeoffHeader(layout, state, *takeOff, ppi);
    }
}

namespace {

// The link fields of a detail or take-off grid; null for any other object.
struct LinkFields {
    std::string* Object = nullptr;
    std::uint16_t* No = nullptr;
};
// A null object gives empty fields too, so callers can pass the result of Find straight in. The
// pointers lead into the object and hold only as long as it exists.
LinkFields linkOf(printables::DesignObject* object) {
    if (auto* m = dynamic_cast<printables::TZEMeisaiGridEx*>(object)) {
        return {&m->LinkObject, &m->LinkNo};
    }
    if (auto* h = dynamic_cast<printables::TZEHiroiGrid*>(object)) {
        return {&h->LinkObject, &h->LinkNo};
    }
    return {};
}

}  // namespace

void UnlinkHeader(LayoutDocument& layout, const std::string& name) {
    const LinkFields grid = linkOf(layout.Find(name));
    if (grid.Object == nullptr) {
        return;
    }
    // The header is found through the grid's link, so its side is cleared first; clearing the grid
    // first would lose the name. A grid linked to itself skips this step.
    if (const LinkFields header = linkOf(layout.Find(*grid.Object));
        header.Object != nullptr && *grid.Object != name) {
        header.Object->clear();
        *header.No = 0;
    }
    grid.Object->clear();
    *grid.No = 0;
}

// Unlike UnlinkHeader, this leaves the header its LinkObject and sets only its number to 0, which
// LoadColumnLists reads as not linked. The header's name is copied out before the grid's link is
// cleared, and is missing when no other grid was found.
std::optional<std::string> DetachHeader(LayoutDocument& layout, const std::string& name) {
    const LinkFields grid = linkOf(layout.Find(name));
    if (grid.Object == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> header;
    if (const LinkFields h = linkOf(layout.Find(*grid.Object)); h.Object != nullptr && *grid.Object != name) {
        *h.No = 0;
        header = *grid.Object;
    }
    grid.Object->clear();
    *grid.No = 0;
    return header;
}

void ApplyTakeOffGrid(LayoutDocument& layout, EditorState& state, const std::string& name,
                      const TakeOffGridEdits& edits, int ppi) {
    auto* grid = layout.Find<printables::TZEHiroiGrid>(name);
    if (grid == nullptr) {
        return;
    }
    // Geometry and both widths are checked before the undo records or the grid are touched, so a
    // refused field changes nothing.
    const Millimetres mm = CheckGeometryEdits(edits.Grid.Geometry);
    CheckPlaceOnPage(layout, name, mm);
    const double first = checkedWidth(edits.Width1, "幅(mm) 数量");
    const double second = checkedWidth(edits.Width2, "幅(mm) 倍数");
    state.UndoRecords.resize(1);
    RecordUndoGeometry(state, 0, *grid);

    // Columns come in pairs, so an odd count is cut to the even one below: 7 / 2 * 2 is 6. A count
    // of 1 gives 0, which the clamp raises to 2.
    grid->SetColCount(std::clamp(edits.Grid.ColCount / 2 * 2, 2, kMaxGridCount));
    applyPensRowsFill(*grid, edits.Grid);
    grid->SetBounds(printables::MMToPixel(ppi, static_cast<float>(mm.Left)),
                    printables::MMToPixel(ppi, static_cast<float>(mm.Top)),
                    printables::MMToPixel(ppi, static_cast<float>(mm.Width)),
                    printables::MMToPixel(ppi, static_cast<float>(mm.Height)));
    const ColumnDetail& d = edits.Columns;
    // Only columns 0 and 1 are set; TakeOffTotal reckons the others as repeats of this pair.
    for (int c = 0; c < 2; ++c) {
        if (print::Font* font = grid->GetColFont(c)) {
            font->name = d.FontName;
            font->size = d.FontSize;
            font->color = d.FontColor;
            font->italic = (d.FontStyle & 1) != 0;
            font->bold = (d.FontStyle & 2) != 0;
            font->underline = false;
            font->strikeOut = false;
        }
        grid->SetColSpace(c, d.Space);
        grid->SetColAlign(c, d.Align);
        grid->SetColYen(c, d.Yen);
        grid->SetColKanma(c, d.Kanma);
        grid->SetColLayout(c, d.Layout);
    }
    grid->SetColWidth(0, first);
    grid->SetColWidth(1, second);
    grid->StyleChanged();
    SizeFromBounds(*grid, SizeFlags::All(), ppi);
    state.LayoutModified = true;
}

// Half the column count is the number of pairs: 10 and 6 mm in 4 columns make 16 * 4 / 2 = 32 mm.
double TakeOffTotal(double first, double second, int colCount) {
    return (first + second) * colCount / 2.0;
}

// Keeps the ratio of the two widths: a total of 48 for 10 and 6 mm in 4 columns gives 15 and 9.
// Each is rounded to one decimal, so the new sum can miss the total slightly. A present total of
// zero or less has no ratio to keep and returns the widths unchanged.
std::pair<double, double> ScalePairWidths(double total, double first, double second, int colCount) {
    const double current = TakeOffTotal(first, second, colCount);
    if (current <= 0.0) {
        return {first, second};
    }
    auto oneDecimal = [](double v) { return text::parseFloat(text::formatFloat("0.#", v)).value_or(v); };
    return {oneDecimal(first * total / current), oneDecimal(second * total / current)};
}

std::vector<DuplicateItemColumn> DuplicateItemColumns(const LayoutDocument& layout) {
    // What a printed item is called in a layout file: band, layout, item, and the column of a take-off
    // header grid, which its own columns tell apart.
    using Key = std::tuple<int, int, int, int>;
    std::map<Key, int> seen;  // places met so far
    std::map<Key, bool> inGrid;
    std::vector<std::pair<Key, DuplicateItemColumn>> found;
    // An item is recorded at its second place only, so one met five times is still listed once.
    // Whether a grid takes part is gathered over all places, because its column may come after two
    // labels.
    const auto place = [&](int band, int layoutNo, int item, int column, bool grid) {
        const Key key{band, layoutNo, item, column};
        const int count = ++seen[key];
        inGrid[key] = inGrid[key] || grid;
        if (count == 2) {
            found.push_back({key, {layoutNo, ItemName(item, layout.ReportKind, bandCodeOf(band))}});
        }
    };
    for (const auto& component : layout.Components()) {
        const std::string& name = component->Name;
        const int layoutNo = LayoutDigitOf(name);
        // The item number starts at the sixth character: KPrt2133 is item 133. A label whose rest
        // is not wholly a number is passed over.
        if (name.starts_with("KPrt") && name.size() > 5) {
            int item = 0;
            const auto [end, ec] = std::from_chars(name.data() + 5, name.data() + name.size(), item);
            if (ec == std::errc() && end == name.data() + name.size()) {
                place(component->Band, layoutNo, item, 0, false);
            }
        } else if (const auto* grid =
                       dynamic_cast<const printables::TZEMeisaiGridEx*>(component->Object.get());
                   grid != nullptr && name.starts_with("MPrt")) {
            // Columns of a header linked to a name starting with H are numbered from 1. Other
            // grids and labels use 0, so the two do not match each other.
            const bool takeOffHeader = grid->LinkObject.starts_with("H");
            for (int c = 0; c < grid->ColCount(); ++c) {
                if (const int item = grid->GetColItemNo(c); item >= 0) {
                    place(component->Band, layoutNo, item, takeOffHeader ? c + 1 : 0, true);
                }
            }
        }
    }
    std::vector<DuplicateItemColumn> out;
    for (const auto& [key, duplicate] : found) {
        // Labels that only repeat one another are dropped; at least one place must be a grid
        // column.
        if (inGrid[key]) {
            out.push_back(duplicate);
        }
    }
    // A stable sort keeps the order in which items were met within each layout.
    std::stable_sort(out.begin(), out.end(), [](const DuplicateItemColumn& a, const DuplicateItemColumn& b) {
        return a.Layout < b.Layout;
    });
    return out;
}

std::string DuplicateItemColumnsMessage(const std::vector<DuplicateItemColumn>& duplicates) {
    // An empty text means that there is nothing to report.
    if (duplicates.empty()) {
        return {};
    }
    std::string text =
        "明細ｸﾞﾘｯﾄﾞの次の列は同じﾚｲｱｳﾄで重複しているため印刷できません。"
        "どちらかの列を削除してください。";
    for (const DuplicateItemColumn& d : duplicates) {
        text += "\r\n  ﾚｲｱｳﾄ " + std::to_string(d.Layout) + " : " + d.Caption;
    }
    return text;
}

}  // namespace layouteditor
