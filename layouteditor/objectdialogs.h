#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "layouteditor/objectsize.h"
#include "platform/print/canvas.h"
#include "printables/designobject.h"
#include "printables/tzeshapeex.h"

class QFont;

// What the property dialogs of the design objects do to the layout, without their windows: which
// controls they offer for an object, the checks of their edits and the changes of their OK with the
// one step of undo. Every Apply function checks all its edits before it changes anything: a refused
// edit leaves the object, the undo and the modified flag as they were.
namespace layouteditor {

// The edits a refusal names, so that the dialog can give the focus back to it.
enum class EditField { Top, Left, Width, Height, Space, HsyCD, Text };

class EditFieldError : public LayoutEditError {
public:
    EditFieldError(EditField field, const std::string& message) : LayoutEditError(message), Field(field) {}
    EditField Field;
};

// A length of the dialogs, "0.#" millimetres.
std::string MillimetreText(double mm);
// A Size value in 0.1 mm as the dialogs show it.
std::string TenthsText(int tenths);

// The four position and size edits as typed.
struct GeometryEdits {
    std::string Top;
    std::string Left;
    std::string Width;
    std::string Height;
};
struct Millimetres {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};
// The object's Size as the edits show it.
GeometryEdits GeometryEditsOf(const printables::DesignObject& object);
// The four edits read; an empty or non-numeric one, or one out of its range, throws
// EditFieldError naming it and the range: a position from -3276.7 to 3276.7 mm, a width or
// height from 0.1 (nothing smaller shows) to 3276.7 mm. `sizeFitted`: the object takes its own
// size, and the width and height edits are not read.
Millimetres CheckGeometryEdits(const GeometryEdits& edits, bool sizeFitted = false);

// Refuses a place or size of the object `name` that lies outside the page inside its margins or
// outside its band's height on its layout (grids on the detail band run over the rows and are held
// to the page's width and the band's top only), the place it already has too. The EditFieldError
// names the edit to put right (the size when it alone is too large or alone was changed, else the
// place) with the values it may take, then the page's size and the band's height.
// `sizeFitted`: the object takes its own size, only its place is checked.
void CheckPlaceOnPage(const LayoutDocument& layout, const std::string& name, const Millimetres& mm,
                      bool sizeFitted = false);

// What an object's place is held to: the page's width inside its margins and its band's height
// on its layout, in millimetres, and what the messages name.
struct PlaceLimits {
    double Width = 0;
    double BandHeight = 0;
    bool RowsGrid = false;  // a grid on the detail band runs over the rows: held to the width only
    int Layout = 1;
    std::string BandName;
    std::string Paper;  // "210 x 297 mm"
    int MarginLeft = 0;
    int MarginRight = 0;
};
// The limits of the object `name`; nullopt for no such object or page values that do not read.
std::optional<PlaceLimits> PlaceLimitsOf(const LayoutDocument& layout, const std::string& name);
// The limits a page change holds the object to: those of PlaceLimitsOf, with the grids of the
// detail and detail-title bands held to the width only, as they take their band's height.
std::optional<PlaceLimits> PageChangeLimitsOf(const LayoutDocument& layout, const std::string& name);
// The objects whose place lies outside their page-change limits (PageChangeLimitsOf), in
// component order.
std::vector<std::string> ObjectsOffThePage(const LayoutDocument& layout);
// `box` (tenths of a millimetre) moved inside the limits, made smaller only where it is larger than
// they are.
Box PlaceOnPage(const PlaceLimits& limits, Box box);
// The objects named moved inside their limits, their pixel bounds and Size alike.
void BringOntoThePage(LayoutDocument& layout, const std::vector<std::string>& names);

// "\r\n" + caption + " に " + low + " から " + high + " の数値を入力してください。"
std::string RangeMessage(std::string_view caption, std::string_view low, std::string_view high);
// The common OK of the dialogs: one undo record; the pixel bounds := MMToPixel of each value, the
// Size := RoundHalfAway(mm × 10); the layout is modified.
void ApplyObjectGeometry(EditorState& state, printables::DesignObject& object, const Millimetres& mm);
// Undo record `index` holds the object's Size in millimetres; the record's other contents and
// UndoKind stay.
void StoreUndoGeometry(EditorState& state, std::size_t index, const printables::DesignObject& object);

// The numbers of `cNo1`: of every object of the current layout with the same prefix as `name`, in
// component order, the rest of its name after the layout digit.
std::vector<std::string> SameKindNumbers(const LayoutDocument& layout, int currentLayout,
                                         std::string_view name);

// The font dialog's font from a Qt font: the stored name kept when the family is still the one
// that draws it, colour and character set as before.
print::Font FontFromQFont(const QFont& chosen, const print::Font& previous);
// The Qt font the font dialog starts with.
QFont QFontOf(const print::Font& font);

// ---- 文字 (text label "LPrt")
struct TextLabelEdits {
    GeometryEdits Geometry;
    std::string Text;
    bool Auto = false;
    print::Font Font;
};
// A character without a CP932 form throws EditFieldError(Text). With ｵｰﾄｻｲｽﾞ the label fits itself
// to the new text and font and Geometry's width and height become the fitted size. Undo kind 4:
// geometry, the text in UndoText, MAuto, font and alignment.
void ApplyTextLabel(LayoutDocument& layout, EditorState& state, const std::string& name,
                    TextLabelEdits& edits);

// ---- 図形 (shape "SPrt")
// Width items: 0 細線 (pen width 0), 1-3 widths 1-3. Style items: the pen styles solid to dash-dot-dot.
bool ShapeStyleEnabled(int widthItem);
// 無し, 有り and 色設定... only for 長方形 and 円.
bool ShapeFillEnabled(int kind);
struct ShapeEdits {
    GeometryEdits Geometry;
    int Kind = 0;
    int WidthItem = 1;
    int StyleItem = 0;
    bool Filled = true;
    print::Color BrushColour = print::kWhite;
};
// Undo kind 5. A line kind gets a clear brush whatever the fill says; widths 2 and 3 a solid pen.
void ApplyShape(LayoutDocument& layout, EditorState& state, const std::string& name, const ShapeEdits& edits);

// ---- 絵 (picture "IPrt")
struct PictureEdits {
    GeometryEdits Geometry;
    bool AutoSize = false;
    bool Stretch = false;
    std::string PendingFile;  // the file 読込み... loaded, empty when none
};
// Undo kind 6: geometry and the two flags; the previous file name goes into UndoText.
void ApplyPicture(LayoutDocument& layout, EditorState& state, const std::string& name,
                  const PictureEdits& edits);
// The picture file filter of 読込み....
inline constexpr char kPictureFilter[] =
    "画像 ﾌｧｲﾙ (*.bmp *.jpg)|*.bmp;*.jpg;*.BMP;*.JPG;*.Bmp;*.Jpg|JPEGﾌｧｲﾙ (*.jpg)|*.jpg;*.JPG;*.Jpg|"
    "BMPﾌｧｲﾙ (*.bmp)|*.bmp;*.BMP;*.Bmp";

// ---- 罫線 (rule grid "GPrt"; the detail and take-off grids share the loading)
struct RuleGridEnabling {
    bool Top = true;
    bool Height = true;
    bool Rows = true;
};
RuleGridEnabling RuleGridEditsEnabled(std::string_view name, int band);
// The six lines in the order of the preview's buttons.
enum GridLine : int { kLineTop, kLineLeft, kLineRight, kLineBottom, kLineHor, kLineVer, kGridLines };
using GridPens = std::array<print::Pen, kGridLines>;
GridPens GridPensOf(const printables::DesignObject& grid);
// Width items: 0 なし (a clear pen), 1 細線 (width 0), 2-4 widths 1-3.
print::Pen GridLinePen(int widthItem, int styleItem, print::Color colour);
int GridWidthItem(const print::Pen& pen);
// Widths 2 and 3 draw solid only.
bool GridStyleEnabled(int widthItem);
inline constexpr int kMaxGridCount = 100;
struct RuleGridEdits {
    GeometryEdits Geometry;
    GridPens Pens{};
    int ColCount = 1;
    int RowCount = 1;
    bool Filled = false;
    print::Color BrushColour = print::kWhite;
};
// The rule grid's OK: the common OK, the six pens, the counts and the fill. It records no undo of
// its own: the editor drops the undo after this dialog.
void ApplyRuleGrid(LayoutDocument& layout, EditorState& state, const std::string& name,
                   const RuleGridEdits& edits);

// ---- 印刷項目設定 (print-item labels "KPrt")
struct PrintItemEnabling {
    bool Yen = false;      // ￥ﾏｰｸ
    bool Kanma = false;    // ３桁区切り
    bool Wrap = false;     // 右端で折返す
    bool Auto = false;     // ｵｰﾄｻｲｽﾞ
    bool Expense = false;  // 経費（品種ｺｰﾄﾞ）
};
PrintItemEnabling PrintItemOptions(int itemNo);
// "KPrt" + layout digit + item number.
std::string PrintItemLabelName(int layoutNo, int itemNo);
struct PrintItemEdits {
    GeometryEdits Geometry;
    int Alignment = 0;  // 0 左寄せ, 1 右寄せ, 2 中揃え
    print::Font Font;
    bool Auto = false;
    bool Yen = false;
    bool Kanma = false;
    bool Wrap = false;
    std::string Space = "0";  // -100..100
    std::string HsyCD;        // empty: 0
};
// The label of `itemNo` on the current layout takes the edits and becomes the only selected object
// (undo kind 3: geometry, font, alignment and the number options). False, changing nothing, when the
// layout has no such label. The expense code is taken only by items that have one; with ｵｰﾄｻｲｽﾞ the
// label fits itself and Geometry's width and height become the fitted size.
bool ApplyPrintItemSettings(LayoutDocument& layout, EditorState& state, int itemNo, PrintItemEdits& edits);

}  // namespace layouteditor
