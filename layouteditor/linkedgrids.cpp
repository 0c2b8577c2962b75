/*
 * Sets up a header grid for an owner grid and afterwards carries place, width and column widths
 * from whichever of the two changed to the other. The type of the partner found through LinkObject
 * picks the path: a detail grid is set directly, while a take-off grid is refitted first and then
 * hands its pair width back to the header. That way back ends in SyncTakeoffHeader, which calls no
 * other sync, so the two grids cannot drive each other in a loop. The grid passed in is the one
 * that leads, so its own bounds and columns must be final before the call.
 */
#include "layouteditor/linkedgrids.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "layouteditor/designsurface.h"
#include "layouteditor/objectnames.h"
#include "layouteditor/objectsize.h"

namespace layouteditor {

int CreateHeaderGrid(LayoutDocument& layout, EditorState& state, const PageBands& bands,
                     const std::string& owner, int bandWidth, int ppi) {
    // Link numbers pair the grids of a layout file; after a reopen only the numbers are left, so
    // every pair needs one of its own.
    std::set<int> taken;
    for (const auto& item : layout.Components()) {
        // The owner is about to get a new number, so the one it still carries does not block the
        // choice.
        if (item->Name == owner) {
            continue;
        }
        if (const auto* m = dynamic_cast<const printables::TZEMeisaiGridEx*>(item->Object.get())) {
            taken.insert(m->LinkNo);
        } else if (const auto* h = dynamic_cast<const printables::TZEHiroiGrid*>(item->Object.get())) {
            taken.insert(h->LinkNo);
        }
    }
    int linkNo = 1;
    // Takes the first gap: with 1, 2 and 4 in use the new pair gets 3. The bound keeps the number
    // within the 16 bits of LinkNo.
    while (taken.count(linkNo) != 0 && linkNo < std::numeric_limits<std::uint16_t>::max()) {
        ++linkNo;
    }

    const int band = bands.TitleShown ? kTitleBand : kHeaderBand;
    state.CurrentBand = band;
    const std::string name = NewObjectName("MPrt", state.CurrentLayout, layout);
    auto& grid = layout.Add<printables::TZEMeisaiGridEx>(name, band);
    grid.LayoutNo = state.CurrentLayout;
    grid.SetRowCount(1);
    grid.Font = layout.DefaultFont;
    for (int c = 0; c < grid.ColCount(); ++c) {
        if (print::Font* font = grid.GetColFont(c)) {
            *font = layout.DefaultFont;
        }
    }
    state.ResizeMode = 0;
    // On the title band the grid fills the band from top 0 and is cut to the band's width: 600
    // pixels on a band of 500 become 500. On the header band it keeps its own bounds and
    // ResizeMode 0.
    if (band != kHeaderBand) {
        grid.SetBounds(grid.Left(), 0, std::min(grid.Width(), std::max(bandWidth, 8)),
                       bands.Height[static_cast<std::size_t>(band)]);
        state.ResizeMode = 1;
    }
    // Comes after the last change of bounds, since the Size is derived from them.
    SizeFromBounds(grid, SizeFlags::All(), ppi);
    grid.LinkObject = owner;
    grid.LinkNo = static_cast<std::uint16_t>(linkNo);
    state.Selection = {name};
    state.SavedRect = state.FocusRect = BoundsOf(grid);
    state.CurrentBand = kDetailBand;
    return linkNo;
}

void SyncLinkedGrid(LayoutDocument& layout, EditorState& state, const PageBands& bands,
                    printables::TZEMeisaiGridEx& grid, int ppi) {
    printables::DesignObject* partner = layout.Find(grid.LinkObject);
    if (dynamic_cast<printables::TZEHiroiGrid*>(partner) != nullptr) {
        SyncTakeoffGrid(layout, state, grid, ppi);
        return;
    }
    auto* p = dynamic_cast<printables::TZEMeisaiGridEx*>(partner);
    // A grid linked to its own name would otherwise follow itself.
    if (p == nullptr || p == &grid) {
        return;
    }
    p->SetBounds(grid.Left(), p->Top(), grid.Width(), p->Height());
    const int band = layout.BandOf(grid.LinkObject);
    if (band == kHeaderBand || band == kTitleBand) {
        p->SetRowCount(1);
    }
    // The height is read again after the row count was set, so the bottom edge meets the band's: a
    // band of 100 and a grid of 20 give top 80.
    if (band == kHeaderBand) {
        p->SetBounds(p->Left(), bands.Height[kHeaderBand] - p->Height(), p->Width(), p->Height());
    }
    for (int c = 0; c < grid.ColCount() && c < p->ColCount(); ++c) {
        p->SetColWidth(c, grid.GetColWidth(c));
    }
    StoreGeometry(layout, state, *p, ppi);
}

void SyncTakeoffHeader(LayoutDocument& layout, EditorState& state, printables::TZEHiroiGrid& grid, int ppi) {
    auto* header = layout.Find<printables::TZEMeisaiGridEx>(grid.LinkObject);
    if (header == nullptr) {
        return;
    }
    header->SetBounds(grid.Left(), header->Top(), grid.Width(), header->Height());
    // The first two columns stand for every pair: widths 30 and 12 make each header column 42.
    const double pair = static_cast<double>(grid.GetColWidth(0) + grid.GetColWidth(1));
    for (int c = 0; c < grid.HColCount(); ++c) {
        header->SetColWidth(c, pair);
    }
    StoreGeometry(layout, state, *header, ppi);
}

void SyncTakeoffGrid(LayoutDocument& layout, EditorState& state, printables::TZEMeisaiGridEx& header,
                     int ppi) {
    auto* grid = layout.Find<printables::TZEHiroiGrid>(header.LinkObject);
    if (grid == nullptr) {
        return;
    }
    grid->SetBounds(header.Left(), grid->Top(), header.Width(), grid->Height());
    // The fitted columns may add up to another pair width than the header has, so the header is
    // synced once more below.
    grid->FitColumnsToWidth();
    StoreGeometry(layout, state, *grid, ppi);
    SyncTakeoffHeader(layout, state, *grid, ppi);
}

void LineMove(LayoutDocument& layout, EditorState& state, printables::TZEMeisaiGridEx& grid, int index,
              int ppi) {
    state.UndoRecords.resize(1);
    StoreGeometry(layout, state, grid, ppi);
    printables::DesignObject* partner = layout.Find(grid.LinkObject);
    // Link number 0 counts as unlinked, even when LinkObject names an existing grid.
    if (grid.LinkNo == 0 || partner == nullptr || partner == &grid) {
        return;
    }
    if (auto* p = dynamic_cast<printables::TZEMeisaiGridEx*>(partner)) {
        p->SetColWidth(index, grid.GetColWidth(index));
        if (index < p->ColCount() - 1) {
            p->SetColWidth(index + 1, grid.GetColWidth(index + 1));
        }
        // Stored after both columns, so the Size holds the width the partner ends with.
        StoreGeometry(layout, state, *p, ppi);
        p->Invalidate();
    } else if (auto* t = dynamic_cast<printables::TZEHiroiGrid*>(partner)) {
        // The first column keeps its width and the second takes the rest of the dragged header
        // column: 20 less 12 leaves 8. Rounding to four decimals drops the noise of the
        // subtraction.
        const long double first = t->GetColWidth(0);
        long double second =
            std::llround((static_cast<long double>(grid.GetColWidth(index)) - first) * 10000) / 10000.0L;
        second = std::max(second, static_cast<long double>(printables::PixelToMM(kKeepInside, ppi)));
        t->SetColWidth(1, second);
        StoreGeometry(layout, state, *t, ppi);
        t->Invalidate();
        // Gives every header column the pair width, so the dragged one also grows back when the
        // minimum above was applied.
        SyncTakeoffHeader(layout, state, *t, ppi);
    }
}

void HiroiLineMove(LayoutDocument& layout, EditorState& state, printables::TZEHiroiGrid& grid, int ppi) {
    StoreGeometry(layout, state, grid, ppi);
    const int band = layout.BandOf(grid.LinkObject);
    // A partner on the detail band, or one whose band is given as 0, is left alone.
    if (band != 0 && band != kDetailBand) {
        SyncTakeoffHeader(layout, state, grid, ppi);
    }
}

}  // namespace layouteditor
