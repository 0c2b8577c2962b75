#pragma once

#include <string>

#include "layouteditor/designpage.h"
#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeprintablesize.h"

// A grid on the detail band and its header grid above it, kept in line: the header takes its
// owner's place, width and column widths, and a column border dragged or a resize on either carries
// over to the other. The partner is looked up by name each time; a grid whose partner is gone counts
// as unlinked. Every grid that follows stores its geometry (StoreGeometry).
namespace layouteditor {

// A new detail grid on the detail-title band (the header band while that is hidden) as the header
// of `owner`: one row, the default font in every column, linked to the owner by the smallest link
// number no other grid carries, and the only selected object. CurrentBand goes back to the detail
// band. Returns the link number; the caller links the owner to the new grid (the selection's first).
int CreateHeaderGrid(LayoutDocument& layout, EditorState& state, const PageBands& bands,
                     const std::string& owner, int bandWidth, int ppi = printables::kScreenPixelsPerInch);

// The partner of a detail grid follows it: its left and width, one row on the header and title
// bands, the header band's bottom edge on the header band, and its column widths. A partner that is
// a take-off grid follows its header instead (SyncTakeoffGrid).
void SyncLinkedGrid(LayoutDocument& layout, EditorState& state, const PageBands& bands,
                    printables::TZEMeisaiGridEx& grid, int ppi = printables::kScreenPixelsPerInch);
// The take-off grid's header follows it: left, width and one column per pair of the pair's width.
void SyncTakeoffHeader(LayoutDocument& layout, EditorState& state, printables::TZEHiroiGrid& grid,
                       int ppi = printables::kScreenPixelsPerInch);
// The take-off grid of a header follows it, its columns rescaled to the new width; then the header
// follows the take-off grid.
void SyncTakeoffGrid(LayoutDocument& layout, EditorState& state, printables::TZEMeisaiGridEx& header,
                     int ppi = printables::kScreenPixelsPerInch);

// A detail grid's border after column `index` was dragged: its geometry stored, then a detail-grid
// partner takes that column's width (and the next one's, which a Shift drag changed too), and a
// take-off grid partner its second column kind, at least 8 pixels wide, its header following.
void LineMove(LayoutDocument& layout, EditorState& state, printables::TZEMeisaiGridEx& grid, int index,
              int ppi = printables::kScreenPixelsPerInch);
// A take-off grid's border was dragged: its geometry stored and a header off the detail band
// following.
void HiroiLineMove(LayoutDocument& layout, EditorState& state, printables::TZEHiroiGrid& grid,
                   int ppi = printables::kScreenPixelsPerInch);

}  // namespace layouteditor
