/*
 * Prints a range of a database table as a ruled list, with a title and column headings on each
 * page. The constructor turns the form's layout into labels on three bands: title, heading and
 * row. SetListTable names the table and has to come before SetRange, which opens it and the
 * look-up tables and narrows it to the wanted codes. PrintList then walks the cursor, filling and
 * drawing one set of row labels again and again, and closes the tables at the end, so each
 * printing needs a new SetRange. Tag stops the run when it is not zero, and CurrentColumn tells
 * the drawing methods where a band goes.
 */
#include "printing/masterlist.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/tfrmdbm.h"
#include "platform/print/fonts.h"
#include "platform/print/printerpage.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "printables/tzeprintablesize.h"
#include "printing/nothingtoprint.h"
#include "printing/reportprogress.h"
#include "printing/zeqrio.h"

namespace printing {

namespace {

// JIS B4 in tenths of a millimetre, and what a printer's paper may fall short of it by.
constexpr double kB4LongSide = 3640;
constexpr double kB4ShortSide = 2570;
// With this allowance a sheet 3630 wide and 2560 high is still accepted as B4, while 3629 wide is
// refused in RunPages.
constexpr double kPaperTolerance = 10;

// Label places are whole tenths of a millimetre.
std::int16_t designTenths(int pixels) {
    // Rounding comes before the cast, because a bare cast would cut the fraction off and shift
    // labels by up to a tenth.
    return static_cast<std::int16_t>(printables::RoundHalfAway(DesignToTenths(pixels)));
}

}  // namespace

// A code without a name gives an empty string, so the row shows a blank in that place instead of
// stopping the list.
std::string RoundingName(int code) {
    switch (code) {
        case 1:
            return "四捨五入";
        case 2:
            return "切り捨て";
        case 3:
            return "切り上げ";
        default:
            return {};
    }
}

std::string RangeKindName(int code) {
    switch (code) {
        case 1:
            return "1.ｺｰﾄﾞ";
        case 2:
            return "2.材料";
        case 3:
            return "3.経費";
        default:
            return {};
    }
}

std::string RecalcName(int code) {
    switch (code) {
        case 1:
            return "1.再計算しない";
        case 2:
            return "2.再計算する";
        case 3:
            return "3.自動計算";
        default:
            return {};
    }
}

MasterListBase::MasterListBase(MasterListForm form, core::TFrmDbm& dbm, print::PrinterPage* printer)
    : Layout(listLayout(form)) {
    Printer = printer;
    QR0.Page.LeftMargin = Layout.leftMargin;
    QR0.Page.RightMargin = Layout.rightMargin;
    QR0.Page.TopMargin = Layout.topMargin;
    QR0.Page.BottomMargin = Layout.bottomMargin;
    QR0.Page.Width = Layout.designPageWidth;
    // The layout gives band heights in design pixels but margins in tenths of a millimetre. After
    // this conversion the two can be added directly, as RowFitsOn and RunPages do.
    QRBand0.Height = DesignToTenths(Layout.titleHeight);
    QRBand1.Height = DesignToTenths(Layout.headerHeight);
    QRBand2.Height = DesignToTenths(Layout.rowHeight);

    TitleLabel = &AddLabel(QRBand0, "LTitle", 8, 2, Layout.titleWidth, false, Layout.titleFit, true);
    // Width 0 goes with the fit flag here: the box takes its width from the caption, which is set
    // later by SetRange or DrawPageHeader.
    RangeLabel = &AddLabel(QRBand0, "LRange", Layout.noteX, 2, 0, false, true, false);
    DateLabel = &AddLabel(QRBand0, "LDate", Layout.dateX, 2, 0, false, true, false);
    PageLabel = &AddLabel(QRBand0, "LPage", Layout.pageX, 2, 0, false, true, false);
    int n = 0;
    for (const ListLabelDef& def : Layout.header) {
        auto& label =
            AddLabel(QRBand1, "LHead" + std::to_string(++n), def.x, def.y, def.w, def.right, def.fit, false);
        label.SetCaption(std::string(def.text));
        // The pair holds the address of the definition inside Layout.header, and rowLabels_ does
        // the same with Layout.rows. Neither list may be changed or reallocated while this object
        // lives, or DrawBand and FitRowLabels would read dangling pointers.
        headerLabels_.emplace_back(&def, &label);
    }
    n = 0;
    for (const ListLabelDef& def : Layout.rows) {
        auto& label =
            AddLabel(QRBand2, "LRow" + std::to_string(++n), def.x, def.y, def.w, def.right, def.fit, false);
        rowLabels_.emplace_back(&def, &label);
    }
}

MasterListBase::~MasterListBase() = default;

printables::TZEQRLabel& MasterListBase::AddLabel(TQRContainer& band, const std::string& name, int x, int y,
                                                 int w, bool right, bool fit, bool bold) {
    auto& label = Add<printables::TZEQRLabel>(name, &band);
    label.SetFont(
        {.name = std::string(kListFontName), .size = kListFontSize, .color = print::kBlack, .bold = bold});
    label.SetTransparent(true);
    // A fitted box is its text's width, and a value's box is one line high: breaking lines in them
    // could only hide the text's end, or show the tops of a second line below the box.
    label.SetWordWrap(!fit && &band != &QRBand2);
    label.SetAlignment(right ? printables::TAlignment::taRightJustify
                             : printables::TAlignment::taLeftJustify);
    label.SetMAuto(fit);
    printables::TZEPrintableSize size;
    size.SetDimension(printables::TZEPrintableSize::kLeft, designTenths(x));
    size.SetDimension(printables::TZEPrintableSize::kTop, designTenths(y));
    size.SetDimension(printables::TZEPrintableSize::kWidth, designTenths(w));
    size.SetDimension(printables::TZEPrintableSize::kHeight, designTenths(kFixedLabelHeight));
    label.SetSize(size);
    return label;
}

void MasterListBase::SetListTable(const core::TablePlace& place, std::string rangeField,
                                  std::string_view title, int topCode) {
    own_.push_back(std::make_unique<db::Table>(*place.Session, place.Database, place.Table));
    SetListTable(*own_.back(), std::move(rangeField), title, topCode);
}

// The returned reference stays valid when more tables are added, because own_ holds pointers and
// growing it moves those, not the tables.
db::Table& MasterListBase::ReadsAlso(const core::TablePlace& place) {
    own_.push_back(std::make_unique<db::Table>(*place.Session, place.Database, place.Table));
    ReadsAlso(*own_.back());
    return *own_.back();
}

// The table is only noted here; SetRange opens it and EndRange closes it. It is held by plain
// pointer, so a table passed in by the caller must outlive the printing.
void MasterListBase::ReadsAlso(db::Table& own) {
    lookUps_.push_back(&own);
}

// The table is borrowed, not owned. topCode is the highest code of the list: SetRange puts it in
// place of a last code of 0 and uses it to recognise a full range.
void MasterListBase::SetListTable(db::Table& own, std::string rangeField, std::string_view title,
                                  int topCode) {
    table_ = &own;
    rangeField_ = std::move(rangeField);
    topCode_ = topCode;
    TitleLabel->SetCaption(std::string(title));
}

// A null field gives an empty text, so it can be told from a stored zero. Floating-point values go
// through floatToStr, the others through the field's own string form.
std::string MasterListBase::FieldText(const db::Field& field) {
    if (field.isNull()) {
        return {};
    }
    if (field.category() == db::FieldCategory::Float) {
        return text::floatToStr(field.asFloat());
    }
    return field.asString();
}

std::string MasterListBase::FieldText(std::string_view name) {
    return FieldText(table_->field(name));
}

// Opens the tables, applies the range and writes the note for the title band. When no row falls in
// the range it returns quietly with the tables still open; the following PrintList closes them and
// throws NothingToPrint.
void MasterListBase::SetRange(int First, int& Last, int Columns) {
    if (Columns < 1 || Columns > 9) {
        throw MasterListError(std::string(kColumnCountMessage));
    }
    if (Last == 0) {
        // Last is a reference, so the caller sees the replaced value too. With a top code of 9999,
        // a call with 0 and 0 becomes 0 to 9999 and the note then says that all rows were chosen.
        Last = topCode_;
    }
    // Cleared before the tables are opened, so that if opening throws, a later PrintList does not
    // run on the result of an earlier range.
    hasRows_ = false;
    table_->open();
    for (db::Table* table : lookUps_) {
        table->open();
    }
    const int count = ApplyRange(First, Last);
    if (!RowsLeft()) {
        return;
    }
    hasRows_ = true;
    ColumnCount = Columns;
    std::string note = First == 0 && Last == topCode_
                           ? std::string("[範囲指定：全件")
                           : "[範囲指定：" + std::to_string(First) + " ～ " + std::to_string(Last);
    note += "  件数：" + std::to_string(count) + noteEnd_;
    RangeLabel->SetCaption(note);
}

int MasterListBase::ApplyRange(int first, int last) {
    db::Table& t = *table_;
    // The range is on the code, the first field of the primary index.
    t.setRange({db::Value(first)}, {db::Value(last)});
    t.first();
    // Counted after the range is set, since this figure serves both as the count in the note and
    // as the total for the progress display.
    rowsInRange_ = static_cast<std::size_t>(t.recordCount());
    rowsDone_ = 0;
    return static_cast<int>(rowsInRange_);
}

bool MasterListBase::RowsLeft() {
    // The active test comes first so that eof is not asked of a closed table. It also makes a
    // second PrintList without a new SetRange end in NothingToPrint, because EndRange has closed
    // the table.
    return table_->active() && !table_->eof();
}

void MasterListBase::PrintNextRow(int y) {
    // The row is drawn before the cursor moves, because the labels are filled from the table's
    // current record.
    DrawRow(y);
    table_->next();
    ++rowsDone_;
}

void MasterListBase::FillRow() {
    for (const auto& [def, label] : rowLabels_) {
        label->SetCaption(RowText(*def));
    }
}

std::string MasterListBase::RowText(const ListLabelDef& def) {
    db::Table& t = *table_;
    switch (def.value) {
        case ListValue::Field:
            return FieldText(def.text);
        case ListValue::ListCode:
            return FieldText(codeField_);
        case ListValue::ListName:
            return FieldText(nameField_);
        case ListValue::RoundingName: {
            const db::Field f = t.field("fHasu");
            return f.isNull() ? std::string() : RoundingName(f.asInteger());
        }
        case ListValue::RangeKindName: {
            const db::Field f = t.field("fSyuTai");
            return f.isNull() ? std::string() : RangeKindName(f.asInteger());
        }
        case ListValue::RecalcName: {
            const db::Field f = t.field("fKeiKu");
            return f.isNull() ? std::string() : RecalcName(f.asInteger());
        }
        case ListValue::FormulaName: {
            const db::Field f = t.field("fFTanCD");
            // locate moves the cursor of the look-up table, and the name is then read from the
            // record it stopped at. The look-up table must be open by now, which SetRange does for
            // tables registered through ReadsAlso.
            if (f.isNull() || formulas_ == nullptr || !formulas_->locate("fCD", db::Value(f.asInteger()))) {
                return {};
            }
            return FieldText(formulas_->field("fMei"));
        }
        case ListValue::GroupName: {
            const int group = t.field("fCD2").asInteger();
            if (group == 0 || groups_ == nullptr || !groups_->locate("fCD", db::Value(group))) {
                // A missing group gives one space, unlike the other cases, which give an empty
                // string. FitRowLabels therefore still measures this caption, as it passes over
                // empty ones only.
                return " ";
            }
            return FieldText(groups_->field("fMei"));
        }
        default:
            return {};
    }
}

void MasterListBase::EndRange() {
    // PrintList can get here before any table was named, so the pointer is tested.
    if (table_ != nullptr) {
        table_->close();
    }
    for (db::Table* table : lookUps_) {
        table->close();
    }
}

// Returns the caller's printer if one was given, else makes one and leaves it in holder. The
// reference is then only good while holder lives, so callers keep holder in scope for as long as
// they use the printer.
print::PrinterPage& MasterListBase::PrinterOfRun(std::unique_ptr<print::PrinterPage>& holder) {
    if (Printer != nullptr) {
        return *Printer;
    }
    holder = std::make_unique<print::QPrinterPage>();
    return *holder;
}

void MasterListBase::TurnPrinterLandscape() {
    std::unique_ptr<print::PrinterPage> holder;
    PrinterOfRun(holder).setLandscape();
    QR0.Page.Orientation = TPrinterOrientation::poLandscape;
}

// Tells whether at least one row fits under the headings, in tenths of a millimetre. The
// comparison is strict: with rows starting at 400, a row height of 60 and a bottom margin of 100,
// a sheet of 560 is refused and 561 accepted.
bool MasterListBase::RowFitsOn(double sheetHeightTenthMm) const {
    const long double rowsTop = Layout.topMargin + QRBand0.Height + QRBand1.Height;
    return rowsTop + QRBand2.Height < sheetHeightTenthMm - Layout.bottomMargin;
}

void MasterListBase::PrintList() {
    // Clears a stop left by an earlier run; otherwise the loops in RunPages would end before the
    // first row.
    Tag = 0;
    if (!hasRows_ || !RowsLeft()) {
        EndRange();
        throw NothingToPrint();
    }
    try {
        RunPages();
    } catch (...) {
        if (Running()) {
            // The output goes unfinished: a printer job is cancelled, a preview's pages dropped.
            const int tag = Tag;
            // EndRun sees the run as cancelled, and the old Tag is put back afterwards. A second
            // exception from EndRun is swallowed so that the caller gets the first one, which
            // tells the real cause.
            Tag = kRunCancelled;
            try {
                EndRun();
            } catch (...) {
            }
            Tag = tag;
        }
        EndRange();
        throw;
    }
    EndRange();
}

// Left edge of a column in device pixels, counted from 1. With a left margin of 100, columns of
// 500 and gaps of 50, column 3 starts at 100 + 2 × 550 = 1200. It needs ColumnWidth and ColumnGap,
// which RunPages sets before drawing.
int MasterListBase::ColumnX(int column) const {
    const int left = TenthMmToPixelX(DpiX, Layout.leftMargin);
    return Layout.b4 ? left : left + (column - 1) * (ColumnWidth + ColumnGap);
}

void MasterListBase::SetColumnClip(int column, int top) {
    const int x = ColumnX(column) - PageOffsetX;
    PageCanvas->setClipRect(print::Rect{x, top - PageOffsetY, x + ColumnWidth, BottomLimit - PageOffsetY});
}

// The line always runs from margin to margin. Within a column the clip set by SetColumnClip cuts
// it to that column's width, so the rules of rows and headings share this one method.
void MasterListBase::HorizontalRule(int y) {
    PageCanvas->line({TenthMmToPixelX(DpiX, Layout.leftMargin) - PageOffsetX, y - PageOffsetY},
                     {PageWidth - TenthMmToPixelX(DpiX, Layout.rightMargin) - PageOffsetX, y - PageOffsetY});
}

void MasterListBase::RunPages() {
    std::unique_ptr<print::PrinterPage> holder;
    print::PrinterPage& printer = PrinterOfRun(holder);
    // Each list sets the orientation its form is drawn for: the printer keeps whatever the last
    // run set, and a B4 list before must not turn the next A4 list.
    QR0.Page.Orientation = Layout.b4 ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
    if (Layout.b4) {
        printer.setLandscape();
    } else {
        printer.setPortrait();
    }
    const int columns = Layout.b4 ? 1 : ColumnCount;
    const print::SheetSize sheet = printer.sheet();
    if (Layout.b4 && (sheet.widthTenthMm < kB4LongSide - kPaperTolerance ||
                      sheet.heightTenthMm < kB4ShortSide - kPaperTolerance)) {
        // Its columns run to the right edge of B4: on a smaller sheet the last ones would be lost.
        throw MasterListError(std::string(kPaperSmallerThanB4Message));
    }
    // Gaps between columns are 50 tenths, the same figure as ColumnGap below. A sheet 2100 wide
    // with margins of 100 and three columns leaves 2100 - 200 - 100 = 1800, thus 600 for each
    // column.
    const double usable = sheet.widthTenthMm - Layout.leftMargin - Layout.rightMargin - (columns - 1) * 50.0;
    if (!RowFitsOn(sheet.heightTenthMm) || usable <= 0) {
        throw MasterListError(std::string(kPaperTooSmallMessage));
    }
    StartRun();
    BeginRun();

    // The column width is kept twice: columnTenths_ decides which labels fit and how far text is
    // condensed, independent of the device, while ColumnWidth in pixels places and clips the
    // columns.
    columnTenths_ = usable / columns;
    ColumnGap = TenthMmToPixelX(DpiX, 50);
    ColumnWidth = (PageWidth - TenthMmToPixelX(DpiX, Layout.leftMargin + Layout.rightMargin) -
                   (columns - 1) * ColumnGap) /
                  columns;
    RowHeight = TenthMmToPixelY(DpiY, QRBand2.Height);
    BottomLimit = PageHeight - TenthMmToPixelY(DpiY, Layout.bottomMargin);
    const int rowsTop = TenthMmToPixelY(DpiY, Layout.topMargin + QRBand0.Height + QRBand1.Height);
    // The sheet of the output may round differently from the printer's paper.
    if (rowsTop + RowHeight >= BottomLimit || ColumnWidth <= 0) {
        throw MasterListError(std::string(kPaperTooSmallMessage));
    }

    // The date and page number keep their distance from the right edge of the paper.
    long double shift = 0;
    if (!Layout.b4) {
        // Converts the page width to tenths of a millimetre: 3000 pixels at 300 dpi are 10 inches,
        // or 2540. Against a design width of 2100 the labels move right by 440. The cast keeps the
        // division from dropping the fraction.
        shift = static_cast<long double>(PageWidth) / DpiX * 254 - Layout.designPageWidth;
    }
    for (auto [label, x] : {std::pair{DateLabel, Layout.dateX}, std::pair{PageLabel, Layout.pageX}}) {
        printables::TZEPrintableSize size = label->Size();
        // The place is worked out from the layout, not from the label's present position, so
        // printing again does not add the shift twice.
        size.SetDimension(printables::TZEPrintableSize::kLeft,
                          static_cast<std::int16_t>(printables::RoundHalfAway(DesignToTenths(x) + shift)));
        label->SetSize(size);
    }

    while (RowsLeft() && Tag == 0) {
        if (CancelCheck() || PastPrintRange()) {
            break;
        }
        // PageNo is raised at the end of each pass, and the loop then asks for remaining rows
        // before coming here. A list that exactly fills its last page therefore gets no empty page
        // after it.
        if (PageNo > 1) {
            StartNextPage();
        }
        CurrentColumn = 1;
        // The title and the heading rules span the whole page, so no column's clip may be in
        // force.
        PageCanvas->setClipRect(std::nullopt);
        DrawPageHeader(TenthMmToPixelY(DpiY, Layout.topMargin));
        while (RowsLeft() && CurrentColumn <= columns && Tag == 0) {
            int y = rowsTop;
            if (!Layout.b4) {
                SetColumnClip(CurrentColumn, y);
            }
            // A row must end above BottomLimit. With rowsTop 400, RowHeight 60 and BottomLimit
            // 580, rows go at 400 and 460; one at 520 would end exactly on 580 and moves to the
            // next column.
            while (RowsLeft() && y + RowHeight < BottomLimit && Tag == 0) {
                if (CancelCheck()) {
                    break;
                }
                PrintNextRow(y);
                if (Progress != nullptr) {
                    Progress->ShowCount(rowsDone_, rowsInRange_, "行");
                }
                y += RowHeight;
            }
            if (Tag == kRunCancelled) {
                break;
            }
            CloseColumn(y);
            ++CurrentColumn;
        }
        if (Tag == kRunCancelled) {
            break;
        }
        PageCanvas->setClipRect(std::nullopt);
        ++PageNo;
    }
    EndRun();
}

void MasterListBase::DrawPageHeader(int Top) {
    DateLabel->SetCaption(text::formatDateTime("yyyy/mm/dd", Today ? Today() : text::today()));
    PageLabel->SetCaption("P." + std::to_string(PageNo));
    DrawBand(QRBand0, Top);
    if (PageCanvas == nullptr || SkippingPage() || Tag != 0) {
        return;
    }
    print::Canvas& canvas = *PageCanvas;
    canvas.setPen({.color = print::kBlack, .width = 1});
    ScalePrinterPen(*this, canvas, false);
    const int headerTop = TenthMmToPixelY(DpiY, Layout.topMargin + QRBand0.Height);
    HorizontalRule(headerTop);
    HorizontalRule(TenthMmToPixelY(DpiY, Layout.topMargin + QRBand0.Height + QRBand1.Height));
    if (Layout.b4) {
        DrawBand(QRBand1, headerTop);
        return;
    }
    for (int column = 1; column <= ColumnCount && Tag == 0; ++column) {
        // DrawBand takes its left edge from CurrentColumn, so it has to follow the loop for the
        // headings to repeat over each column. It goes back to 1 afterwards.
        CurrentColumn = column;
        SetColumnClip(column, headerTop);
        DrawBand(QRBand1, headerTop);
    }
    CurrentColumn = 1;
}

void MasterListBase::DrawBand(const TQRContainer& Band, int Y) {
    if (PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    const int x0 = ColumnX(CurrentColumn);
    // The title band has no definitions, so the width test below does not apply to it and its
    // labels may reach across all columns.
    const auto* defs = &Band == &QRBand1 ? &headerLabels_ : &Band == &QRBand2 ? &rowLabels_ : nullptr;
    for (const TComponent* c : Band.Children()) {
        if (Tag == kRunCancelled) {
            break;
        }
        const auto* label = c->As<printables::TZEQRLabel>();
        if (label == nullptr) {
            continue;
        }
        // A caption or a figure whose box reaches past a narrow column's end is left out rather
        // than drawn in part; a left-aligned value is fitted to the column instead (FitRowLabels).
        if (defs != nullptr) {
            const auto def = std::find_if(defs->begin(), defs->end(),
                                          [label](const auto& d) { return d.second == label; });
            if (def != defs->end() && !(def->first->fit && !def->first->right) &&
                DesignToTenths(def->first->x + def->first->w) > columnTenths_) {
                continue;
            }
        }
        DrawLabel(*this, *PageCanvas, *label, x0, Y, 1);
    }
}

// Condenses or cuts the left-aligned values of the current row to the room they have. It has to
// run after FillRow, whose captions it measures, and before the band is drawn. A cut caption does
// no lasting harm, since FillRow sets it anew for the next row.
void MasterListBase::FitRowLabels() {
    if (PageCanvas == nullptr) {
        return;
    }
    // Design pixels kept free before the next value of the line or the column's end.
    constexpr int kGap = 4;
    constexpr int kSameLine = 8;
    constexpr double kPointsPerTenth = 72.0 / 254.0;
    print::DesignWidths& widths = PageCanvas->designWidths();
    for (const auto& [def, label] : rowLabels_) {
        print::Font font = label->Font();
        // The labels are reused for each row, so the stretch starts from normal again; otherwise
        // one long value would leave all later ones in its place condensed.
        font.stretch = 100;
        if (!def->right && !label->Caption().empty()) {
            int next = 0;
            // Finds the nearest value to the right on the same line, with 0 meaning none. For a
            // value at x 100, y 2 and others at x 180, y 2 and x 150, y 20, the last is 18 lower
            // and ignored, so next is 180 and the room 180 - 100 - 4 = 76 design pixels.
            for (const auto& [other, ignored] : rowLabels_) {
                if (other != def && other->x > def->x && std::abs(other->y - def->y) < kSameLine &&
                    (next == 0 || other->x < next)) {
                    next = other->x;
                }
            }
            // A value longer than its place (its box, else up to its neighbour or, the last of its
            // line, to the column's end) is drawn condensed until it fits, as numbers are; what is
            // still too long then is cut after a whole character. Both are decided on the face's
            // own widths and the sheet's size, so the preview, the printer and a PDF file draw the
            // same characters the same width, and nothing runs past the column's rule.
            long double room = columnTenths_ - DesignToTenths(def->x + kGap);
            if (!def->fit) {
                room = std::min(room, DesignToTenths(def->w));
            } else if (next != 0) {
                room = std::min(room, DesignToTenths(next - def->x - kGap));
            }
            std::string text = label->Caption();
            // The text is measured in the form FormatNumberText gives it, and a cut is made on
            // that form as well.
            label->FormatNumberText(text);
            // A value that starts beyond the column's end would give a negative room; it is taken
            // as 0. Otherwise tenths become points, 254 to 72, so a room of 508 is 144 points.
            const double points = std::max(0.0, static_cast<double>(room) * kPointsPerTenth);
            font.stretch = widths.fittingStretch(font, text, 0, points);
            const std::size_t kept = widths.fittingLength(font, text, 0, points);
            if (kept < text.size()) {
                label->SetCaption(text.substr(0, kept));
            }
        }
        if (label->Font() != font) {
            label->SetFont(font);
        }
    }
}

void MasterListBase::DrawRow(int Y) {
    FillRow();
    FitRowLabels();
    DrawBand(QRBand2, Y);
    if (PageCanvas == nullptr || SkippingPage() || Tag != 0) {
        return;
    }
    // The row rules keep a one-pixel pen on every device; only the column's closing rule thickens.
    PageCanvas->setPen({.color = print::kBlack, .width = 1});
    // The rule lies on the lower edge of this row, which is also the top of the next one.
    HorizontalRule(Y + RowHeight);
}

// Draws the closing rule at the lower edge of the last row, over that row's thin rule. RunPages
// calls it while the column's clip is still set, so in a list of several columns the rule stays
// within its own.
void MasterListBase::CloseColumn(int Y) {
    if (PageCanvas == nullptr || SkippingPage() || Tag != 0) {
        return;
    }
    PageCanvas->setPen({.color = print::kBlack, .width = 1});
    ScalePrinterPen(*this, *PageCanvas, false);
    HorizontalRule(Y);
}

}  // namespace printing
