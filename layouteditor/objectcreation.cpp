/*
 * Creates design objects for the tools of the design window. Each creator picks a name, adds the
 * object to the layout, gives it its defaults, places it and finishes through selectCreated, which
 * derives the Size from the bounds and resets selection, undo records and focus rectangle. Bounds
 * therefore have to be settled before that call; the picture creator moves its object afterwards
 * and refreshes the rectangles itself. Grids are stretched over their band after placing, so only
 * left and width come from the user.
 */
#include "layouteditor/objectcreation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "layouteditor/designsurface.h"
#include "layouteditor/itemcatalogue.h"
#include "layouteditor/objectdialogs.h"
#include "layouteditor/objectnames.h"
#include "layouteditor/objectsize.h"
#include "layouteditor/picturefiles.h"
#include "printables/tzeimageex.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeshapeex.h"

namespace layouteditor {

namespace {

// A label placed by a click alone.
constexpr int kLabelWidth = 65;
constexpr int kLabelHeight = 17;

// The page's detail rows of the layout; 1 when the table holds no number.
int creationRows(const LayoutDocument& layout, int layoutNo) {
    // The table counts layouts from 0, and the clamp keeps a layout number out of range within its
    // rows.
    const std::string& text =
        layout.Page
            .LayoutTable[static_cast<std::size_t>(std::clamp(layoutNo, 1, kLayoutCount) - 1)][kRowsColumn];
    int rows = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), rows);
    // The whole text has to be a positive number: "12" gives 12, while "", "12a", " 12", "0" and a
    // value too large for an int give 1.
    return ec == std::errc() && end == text.data() + text.size() && rows > 0 ? rows : 1;
}

// Asked by both grid creators, so rule grids and detail grids get their rows for the same report
// kinds.
bool rowsPerPageKind(int reportKind) {
    return reportKind == 1 || reportKind == 5;
}

// The object at the release point in its own size, or in the rubber band.
void placeCreated(printables::DesignObject& o, const CreationPlace& place) {
    // A click leaves the object's current width and height, so a creator that wants a certain
    // click size must set it before this call.
    if (place.Rubber.Empty()) {
        o.SetBounds(place.Release.X, place.Release.Y, o.Width(), o.Height());
    } else {
        o.SetBounds(place.Rubber.Left, place.Rubber.Top, place.Rubber.Width, place.Rubber.Height);
    }
}

void selectCreated(EditorState& state, printables::DesignObject& o, const std::string& name, int resizeMode,
                   int ppi) {
    // Reads the bounds as they are now; a later change of the bounds would leave the Size behind.
    SizeFromBounds(o, SizeFlags::All(), ppi);
    state.Selection = {name};
    // The records belong to whatever was edited before and must not be applied to the new object.
    state.UndoRecords.clear();
    state.ResizeMode = static_cast<std::uint8_t>(resizeMode);
    state.SavedRect = state.FocusRect = BoundsOf(o);
    state.LayoutModified = true;
}

}  // namespace

bool CreationAllowedAt(CreationTool tool, int band, int y, const PageBands& bands) {
    // The two grid tools may start anywhere on the detail band because their grids run over all
    // its rows. For the others the line itself still counts as the first row: with RowLineTop 40 a
    // press at 40 is taken and one at 41 is not.
    if (band != kDetailBand || !bands.RowLineShown || tool == CreationTool::RuleGrid ||
        tool == CreationTool::DetailGrid) {
        return true;
    }
    return y <= bands.RowLineTop;
}

std::string CreateTextLabel(LayoutDocument& layout, EditorState& state, const CreationPlace& place, int ppi) {
    // Number and name are both asked before the label joins the layout, so neither lookup can meet
    // the new label.
    const int number = NextObjectNumber("LPrt", layout);
    const std::string name = NewObjectName("LPrt", state.CurrentLayout, layout);
    auto& label = layout.Add<printables::TZELabelEx>(name, place.Band);
    label.LayoutNo = state.CurrentLayout;
    label.SetFont(layout.DefaultFont);
    label.SetCaption("ﾍﾟｰｼﾞ" + std::to_string(state.CurrentLayout) + "ﾗﾍﾞﾙ" + std::to_string(number));
    label.SetBounds(0, 0, kLabelWidth, kLabelHeight);
    CreationPlace widened = place;
    // An empty rubber band stays empty, since widening it would turn a click into an 8 x 8 label.
    // A drawn one of 3 x 20 becomes 8 x 20, its left and top unchanged.
    if (!widened.Rubber.Empty()) {
        widened.Rubber.Width = std::max(widened.Rubber.Width, kKeepInside);
        widened.Rubber.Height = std::max(widened.Rubber.Height, kKeepInside);
    }
    placeCreated(label, widened);
    selectCreated(state, label, name, 0, ppi);
    return name;
}

std::string CreatePrintItemLabel(LayoutDocument& layout, EditorState& state, const CreationPlace& place,
                                 int itemNo, int ppi) {
    const std::string name = "KPrt" + std::to_string(state.CurrentLayout) + std::to_string(itemNo);
    // The name is made of layout and item, so item 144 on layout 2 is KPrt2144 and fits on that
    // layout once. The test comes before anything is changed, and the empty answer tells the
    // caller so.
    if (layout.Exists(name)) {
        return {};
    }
    auto& label = layout.Add<printables::TZELabelEx>(name, place.Band);
    label.LayoutNo = state.CurrentLayout;
    label.SetCornerColor(print::kRed);
    label.SetFont(layout.DefaultFont);
    label.SetCaption(SampleItemText(itemNo, layout));
    label.SetKanma(IsNumericItem(itemNo));
    label.SetYen(IsYenItem(itemNo));
    // Asks the label after its flag was set, so separators and right alignment go together; other
    // items keep the label's initial alignment.
    if (label.Kanma()) {
        label.SetAlignment(printables::TAlignment::taRightJustify);
    }
    label.SetBounds(0, 0, kLabelWidth, kLabelHeight);
    CreationPlace widened = place;
    if (!widened.Rubber.Empty()) {
        widened.Rubber.Width = std::max(widened.Rubber.Width, kKeepInside);
        widened.Rubber.Height = std::max(widened.Rubber.Height, kKeepInside);
    }
    placeCreated(label, widened);
    selectCreated(state, label, name, 0, ppi);
    return name;
}

std::string CreateShape(LayoutDocument& layout, EditorState& state, const CreationPlace& place, int ppi) {
    const std::string name = NewObjectName("SPrt", state.CurrentLayout, layout);
    auto& shape = layout.Add<printables::TZEShapeEx>(name, place.Band);
    shape.Page = state.CurrentLayout;
    // No minimum is applied here, unlike for labels: a thin rubber band gives a thin shape. A
    // click uses the size the shape was constructed with.
    placeCreated(shape, place);
    selectCreated(state, shape, name, 0, ppi);
    return name;
}

std::string CreatePicture(LayoutDocument& layout, EditorState& state, const CreationPlace& place,
                          const std::string& fileName, int ppi) {
    CheckPictureKind(fileName);
    const std::string name = NewObjectName("IPrt", state.CurrentLayout, layout);
    // Loaded before it is added: a file that is no picture leaves the layout as it was.
    auto picture = std::make_unique<printables::TZEImageEx>();
    picture->LoadFromFile(fileName);
    // Gives placeCreated the picture's own pixel size for a click; a rubber band replaces it.
    picture->SetBounds(0, 0, picture->PictureSize().width(), picture->PictureSize().height());
    // Ownership passes to the layout here and `picture` is empty afterwards, so the rest works on
    // the reference.
    auto& added = static_cast<printables::TZEImageEx&>(layout.Add(name, place.Band, std::move(picture)));
    placeCreated(added, place);
    // A picture larger than the paper inside its margins or its band is shown scaled down to fit,
    // its proportions kept, and moved inside.
    if (const std::optional<PlaceLimits> limits = PlaceLimitsOf(layout, name)) {
        // Turns the limits from millimetres into pixels and takes the tighter direction: 180 mm at
        // 96 pixels per inch are about 680 pixels, so a picture 1360 wide gets a scale of about
        // 0.5. The 1.0 keeps small pictures from growing, and the inner max avoids a division by
        // zero.
        const double scale = std::min({1.0, limits->Width * ppi / 25.4 / std::max(1, added.Width()),
                                       limits->BandHeight * ppi / 25.4 / std::max(1, added.Height())});
        if (scale < 1) {
            added.SetStretch(true);
            // Rounded down so the result stays within the limit, but at least one pixel in each
            // direction.
            added.SetBounds(added.Left(), added.Top(),
                            std::max(1, static_cast<int>(std::floor(added.Width() * scale))),
                            std::max(1, static_cast<int>(std::floor(added.Height() * scale))));
        }
    }
    selectCreated(state, added, name, 0, ppi);
    // Works from the stored Size, which selectCreated has just set, and may move the picture; the
    // rectangles are taken again below for that reason.
    BringOntoThePage(layout, {name});
    state.SavedRect = state.FocusRect = BoundsOf(added);
    return name;
}

std::string CreateRuleGrid(LayoutDocument& layout, EditorState& state, const CreationPlace& place,
                           const PageBands& bands, int ppi) {
    const std::string name = NewObjectName("GPrt", state.CurrentLayout, layout);
    auto& grid = layout.Add<printables::TZELineGridEx>(name, place.Band);
    grid.LayoutNo = state.CurrentLayout;
    placeCreated(grid, place);
    int mode = 0;
    // Placed first, then stretched: left and width stay the user's while top and height become the
    // band's. On other bands the grid stays where it was put, with its initial row count.
    if (place.Band == kDetailBand) {
        grid.SetBounds(grid.Left(), 0, grid.Width(), bands.Height[kDetailBand]);
        mode = 1;
        grid.SetRowCount(rowsPerPageKind(layout.ReportKind) ? creationRows(layout, state.CurrentLayout) : 1);
    }
    selectCreated(state, grid, name, mode, ppi);
    return name;
}

std::string CreateDetailGrid(LayoutDocument& layout, EditorState& state, const CreationPlace& place,
                             const PageBands& bands, int ppi) {
    const std::string name = NewObjectName("MPrt", state.CurrentLayout, layout);
    auto& grid = layout.Add<printables::TZEMeisaiGridEx>(name, place.Band);
    grid.LayoutNo = state.CurrentLayout;
    grid.SetRowCount(1);
    placeCreated(grid, place);
    int mode = 0;
    // The title and footer bands are filled as well, but with the single row set above; only the
    // detail band can get more.
    if (place.Band != kHeaderBand) {
        grid.SetBounds(grid.Left(), 0, grid.Width(), bands.Height[static_cast<std::size_t>(place.Band)]);
        mode = 1;
        if (place.Band == kDetailBand && rowsPerPageKind(layout.ReportKind)) {
            grid.SetRowCount(creationRows(layout, state.CurrentLayout));
        }
    }
    for (int c = 0; c < grid.ColCount(); ++c) {
        // A column without a font of its own answers null and is passed over.
        if (print::Font* font = grid.GetColFont(c)) {
            *font = layout.DefaultFont;
        }
    }
    selectCreated(state, grid, name, mode, ppi);
    return name;
}

}  // namespace layouteditor
