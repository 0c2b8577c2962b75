#pragma once

#include <string>

#include "layouteditor/designpage.h"
#include "layouteditor/designsurface.h"
#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "printables/tzeprintablesize.h"

// The creators behind the tool buttons of the design window, without any widget: each puts a new
// object of its class on a band of the layout shown, named prefix + layout + number, at the release
// point or in the rubber band, and makes it the only selected object with its Size from its bounds.
namespace layouteditor {

// The tools that create objects, as their buttons SpObj1-SpObj6.
enum class CreationTool { Text = 1, PrintItem, Shape, Picture, RuleGrid, DetailGrid };

// Where a release with a creation tool asks for an object.
struct CreationPlace {
    int Band = 0;
    SurfacePoint Release;  // band pixels
    SurfaceRect Rubber;    // the rubber band drawn; empty: none
};

// Whether a press at band pixel `y` of the band starts a creation with the tool: below the first
// detail row (while the row line shows) only the rule and detail grids are created.
bool CreationAllowedAt(CreationTool tool, int band, int y, const PageBands& bands);

// A label "LPrt": its text "ﾍﾟｰｼﾞ" + layout + "ﾗﾍﾞﾙ" + number and the default font; a rubber band
// narrower or lower than 8 px is widened to 8; without one it is 65 x 17 px at the release point.
// Answers the name.
std::string CreateTextLabel(LayoutDocument& layout, EditorState& state, const CreationPlace& place,
                            int ppi = printables::kScreenPixelsPerInch);
// The label "KPrt" + layout + item with the item's sample text, red corners, separators and the yen
// mark by the catalogue (right-aligned when numeric). Empty, creating nothing, when the item is
// placed on the layout already.
std::string CreatePrintItemLabel(LayoutDocument& layout, EditorState& state, const CreationPlace& place,
                                 int itemNo, int ppi = printables::kScreenPixelsPerInch);
std::string CreateShape(LayoutDocument& layout, EditorState& state, const CreationPlace& place,
                        int ppi = printables::kScreenPixelsPerInch);
// The picture of the file (the full path chosen). A file that is missing or no picture throws the
// loader's message and creates nothing. Without a rubber band it takes the picture's own size.
std::string CreatePicture(LayoutDocument& layout, EditorState& state, const CreationPlace& place,
                          const std::string& fileName, int ppi = printables::kScreenPixelsPerInch);
// On the detail band the rule grid fills the band (top 0, its height, horizontal moves only) with
// the page's rows for report kinds 1 and 5, one row otherwise.
std::string CreateRuleGrid(LayoutDocument& layout, EditorState& state, const CreationPlace& place,
                           const PageBands& bands, int ppi = printables::kScreenPixelsPerInch);
// One row, the default font in every column; off the header band it fills the band's height (top 0,
// horizontal moves only), on the detail band of report kinds 1 and 5 with the page's rows.
std::string CreateDetailGrid(LayoutDocument& layout, EditorState& state, const CreationPlace& place,
                             const PageBands& bands, int ppi = printables::kScreenPixelsPerInch);

}  // namespace layouteditor
