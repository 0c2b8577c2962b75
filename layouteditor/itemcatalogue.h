#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layouteditor/layoutdocument.h"

// The editor's catalogue of print items (印刷項目): the sample text that stands for each item on the
// design surface and in the editor's preview, the item lists of the chooser per report kind and band,
// and the classes of items that decide which options a label or column may take.
//
// The classes here are the editor's; the report engine keeps its own classes for the values it
// prints, which differ on purpose (106 is numeric there and not here).
namespace layouteditor {

inline constexpr int kLastItemNo = 333;

// The sample text of an item: empty for 164, 322 and numbers outside 0..333. Items 2, 7-9, 131,
// 299 and 302 depend on the page design and report kind of `layout`.
std::string SampleItemText(int ItemNo, const LayoutDocument& layout);

bool IsNumericItem(int ItemNo);  // "３桁区切り" and "￥ﾏｰｸ" offered; new labels right-aligned with separators
bool IsYenItem(int ItemNo);           // new labels get the yen mark
bool HasExpenseCategory(int ItemNo);  // 経費（品種ｺｰﾄﾞ） offered

// One data row of an item chooser (the title row is the dialog's): running number = index + 1.
struct ChooserRow {
    std::string Name;
    std::optional<int> ItemNo;  // none: the empty row of a chooser without items
    bool Placed = false;        // already on the current layout
    friend bool operator==(const ChooserRow&, const ChooserRow&) = default;
};
using ItemChooser = std::vector<ChooserRow>;

// Band code 0 takes every list of the kind (the print-item settings dialog); 1-4 the lists of that
// band. A chooser without items holds one empty row. Ends with MarkPlacedItems.
void FillItemChooser(ItemChooser& Grid, int ReportKind, int BandCode, const LayoutDocument& layout,
                     int CurrentLayout);
// The name an item chooser of the report kind gives the item: the first of the lists of band code
// `BandCode` naming it, else of all the kind's lists; "印刷項目 " and the number for an item no list
// of the kind names.
std::string ItemName(int ItemNo, int ReportKind, int BandCode = 0);
// Marks the rows of items placed on `CurrentLayout`: print-item labels "KPrt" + layout + item, and
// the item columns of the layout's detail grids (the first row of each item). Take-off grids are not
// looked at.
void MarkPlacedItems(ItemChooser& Grid, const LayoutDocument& layout, int CurrentLayout);

// The caption of a print-item label of the editor's preview, from its name: "KPr" + band digit +
// layout × 1000 + item, with "B" or "C" behind it for the companion labels. Characters 6-8 are the
// item number (a trailing "B" or "C" among them dropped). None for a name that is no print item.
std::optional<std::string> SampleCaption(std::string_view Name, const LayoutDocument& layout);
// Gives every print-item label of a preview form its sample caption through `setCaption`.
void SetSampleCaptions(
    const std::vector<std::string>& Names, const LayoutDocument& layout,
    const std::function<void(const std::string& name, const std::string& caption)>& setCaption);

}  // namespace layouteditor
