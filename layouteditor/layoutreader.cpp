// The readers of the 225- and 207-byte layout files: page values and objects rebuilt from the
// records into a staging copy, which replaces the document's values only when the whole file was
// read.

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>

#include "layouteditor/itemcatalogue.h"
#include "layouteditor/layoutfiles.h"
#include "layouteditor/layoutpage.h"
#include "layouteditor/objectnames.h"
#include "layouteditor/objectsize.h"
#include "layouteditor/stagedread.h"
#include "layoutfile/layoutrules.h"
#include "layoutfile/objectattributes.h"
#include "layoutfile/recordvisitor.h"
#include "platform/text/cp932.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzeimageex.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeshapeex.h"

namespace layouteditor {

namespace {

using printables::RoundHalfAway;

// Pixel sizes of a band of the design page, for pulling pasted objects into it.
struct BandGeometry {
    // Height in which an object's top has to lie; on the detail band it is the height of a single
    // row.
    int usableHeight = 0;
    // Height of the whole band; on the detail band of report kinds 1 and 5 it is the row height
    // times the rows per page.
    int height = 0;
    // Paper width less the left and right margins.
    int width = 0;
};

// Rebuilds page values and objects from decoded records. VisitRecord calls one handler per record;
// the handlers fill the staging members, and commit hands them to the document. A file read takes
// page values and objects at the places the records name, while a paste takes objects only and
// moves them to the current layout.
class LayoutReader final : StagedLayoutRead, public DecodingRecordVisitor {
public:
    LayoutReader(ReadTarget& target, std::string fileName, bool headerOnly, bool paste, bool fromFile)
        : StagedLayoutRead(target, std::move(fileName)),
          headerOnly_(headerOnly),
          paste_(paste),
          fromFile_(fromFile) {
        // Rows 0 and 1 are written in full from the page header, but extraDesigns writes only the
        // rows that have a name. Without this clearing, a design of the former layout would
        // survive where the file has an empty slot.
        if (!paste_) {
            for (std::size_t r = 2; r < page_.LayoutTable.size(); ++r) {
                page_.LayoutTable[r] = {};
            }
        }
    }

    // The records are visited in file order, and that order matters: the header sets version_,
    // which decides how detail grid records are decoded, and a grid's frame sets grid_, which its
    // column and text records then fill.
    void read(const std::vector<std::string>& records) {
        // Clipboard and undo records carry no header and a paste ignores the page, so the header
        // is demanded only when a whole file is opened.
        if (fromFile_ && !paste_) {
            requireHeader(records, &decodePageHeader);
        }
        for (const std::string& bytes : records) {
            const Record r(bytes.data(), bytes.size());
            VisitRecord(r, *this);
        }
        // Pictures, grid partners and stacking order need the complete set of objects, so they
        // wait for the last record.
        loadPictures();
        if (!headerOnly_) {
            pairGrids();
            applyZOrder();
        }
    }

    // The record is passed on undecoded because its second byte selects the part and version_
    // selects the form of the frame.
    void onDetailGrid(Record r) override { detailGridRecord(r); }

    // Everything read goes into the document; nothing can fail from here on.
    void commit() {
        // The names of the added objects come back so that a paste can leave its objects selected.
        // They are appended, so names already in the selection stay there.
        const std::vector<std::string> names = commitStaged(paste_);
        if (paste_) {
            auto& selection = target_.state.Selection;
            selection.insert(selection.end(), names.begin(), names.end());
        }
    }

private:
    // ---- page records ----

    void header(const PageHeader& h) override {
        // The version is taken before the paste check below, because pasted detail grids are
        // decoded by it too.
        version_ = h.version;
        if (reportKindOf(h.reportKind) == 7) {
            throw LayoutRefused("互換性のないレポートファイルです。（拾い出し表）");
        }
        // Nothing below applies to a paste: the document keeps its own paper, margins and bands.
        if (paste_) {
            return;
        }
        sharedHeaderValues(h);
        page_.ePgWidth = MillimetreText(h.customWidth, true);
        page_.ePgHeigh = MillimetreText(h.customHeight, true);
        page_.eYohaku1 = MillimetreText(h.leftMargin, true);
        page_.eYohaku2 = MillimetreText(h.topMargin, true);
        page_.eYohaku3 = MillimetreText(h.rightMargin, true);
        page_.eYohaku4 = MillimetreText(h.bottomMargin, true);
        page_.cRuiKu = h.lastPageTotalOnly == 1;
        page_.CbGHead = h.titleBandUsed != 0;
        // The header record holds the first two designs; the other rows of the table come from
        // extraDesigns.
        for (std::size_t d = 0; d < 2; ++d) {
            LayoutRow& row = page_.LayoutTable[d];
            row[kHeaderColumn] = MillimetreText(h.headerHeight[d], false);
            row[kTitleColumn] = MillimetreText(h.titleHeight[d], false);
            row[kDetailColumn] = MillimetreText(h.detailHeight[d], false);
            row[kFooterColumn] = MillimetreText(h.footerHeight[d], false);
            row[kRowsColumn] = std::to_string(h.rowsPerPage[d]);
            row[kAutoColumn] = h.autoRows[d] != 0 ? "1" : "";
        }
        // A style above 3 is ignored, and the staged page keeps the value it had.
        if (h.dateStyle <= 3) {
            page_.rYMD1 = h.dateStyle;
        }
        // A zero byte means that no separator is stored. Any other byte is a CP932 character and
        // is converted to the editor's UTF-8 text.
        if (h.dateSeparator != 0) {
            page_.EdKugiri = text::fromSjis(std::string(1, h.dateSeparator));
        }
    }

    // A paste takes objects only: the page's texts and designs stay the document's.
    void textLines(RecordKind kind, const TextLines& t) override {
        if (paste_) {
            return;
        }
        textLinesOf(kind) = t.lines;
        // Only the estimate text record carries the repeat mark; taking it from another kind would
        // overwrite it with an empty text.
        if (kind == kEstimateTextRecord) {
            page_.eRepStr = t.repeatText;
        }
    }

    void extraDesigns(const ExtraDesigns& designs) override {
        if (paste_) {
            return;
        }
        // Slot j describes layout j + 3, which is row j + 2 of the table: the first slot fills row
        // 2. An unnamed slot leaves its row cleared. The values in the braces go by position, so
        // their order has to follow the columns of LayoutRow.
        for (std::size_t j = 0; j < designs.size(); ++j) {
            const ExtraDesign& d = designs[j];
            if (d.name.empty()) {
                continue;
            }
            page_.LayoutTable[j + 2] = {d.name,
                                        MillimetreText(d.headerHeight, false),
                                        MillimetreText(d.titleHeight, false),
                                        MillimetreText(d.detailHeight, false),
                                        MillimetreText(d.footerHeight, false),
                                        std::to_string(d.rowsPerPage),
                                        d.autoRows != 0 ? "1" : ""};
        }
    }

    // ---- object records ----

    // The band and layout an object of the record goes to; none for a slot outside the bands or
    // layouts.
    std::optional<std::pair<int, int>> place(int band, int layoutNo) const {
        if (!validBand(band) || !validDesign(layoutNo)) {
            return std::nullopt;
        }
        // A paste goes to the current layout and, when one is chosen, to the current band; with
        // CurrentBand 0 the object keeps the band of its record. The record's own band and layout
        // must be valid even when they are then replaced.
        if (paste_) {
            return std::pair{target_.state.CurrentBand != 0 ? target_.state.CurrentBand : band,
                             static_cast<int>(target_.state.CurrentLayout)};
        }
        return std::pair{band, layoutNo};
    }

    // Measures a band of the current layout in pixels. It reads the document's page and not the
    // staged one, so the result describes the page as it stands before commit.
    BandGeometry geometry(int band) const {
        const LayoutDocument& layout = target_.layout;
        // Layout numbers start at 1 and table rows at 0; the clamp keeps the index inside the
        // table when the current layout is out of range.
        const int layoutNo = std::clamp<int>(target_.state.CurrentLayout, 1, kLayoutCount);
        const LayoutRow& row = layout.Page.LayoutTable[static_cast<std::size_t>(layoutNo - 1)];
        const int column = band == kHeaderBand   ? kHeaderColumn
                           : band == kTitleBand  ? kTitleColumn
                           : band == kDetailBand ? kDetailColumn
                                                 : kFooterColumn;
        // The table holds millimetres as text. Text that is empty or not a number counts as 0
        // rather than ending the read.
        auto mm = [](const std::string& t) {
            try {
                return std::stold(t);
            } catch (const std::exception&) {
                return 0.0L;
            }
        };
        const int ppi = target_.ppi;
        BandGeometry g;
        // A title band that is switched off has no height, whatever its column says.
        const long double height =
            band == kTitleBand && !layout.Page.CbGHead ? 0 : mm(row[static_cast<std::size_t>(column)]);
        g.height = printables::MMToPixel(ppi, static_cast<float>(height));
        g.usableHeight = g.height;
        // Report kinds 1 and 5 repeat the detail row down the page: a row of 8 mm with 10 rows
        // gives a band of 80 mm, while usableHeight stays at 8 mm. For other kinds the two heights
        // are equal.
        if (band == kDetailBand && (reportKind_ == 1 || reportKind_ == 5)) {
            const long double rows = mm(row[kRowsColumn]);
            g.height = printables::MMToPixel(ppi, static_cast<float>(rows * height));
        }
        long double pageWidth = 0;
        // A paper size that PaperSize refuses counts as a width of 0, so the objects can still be
        // read.
        try {
            pageWidth = PaperSize(layout).first;
        } catch (const LayoutEditError&) {
            pageWidth = 0;
        }
        g.width = printables::MMToPixel(ppi, static_cast<float>(pageWidth)) -
                  printables::MMToPixel(ppi, static_cast<float>(mm(layout.Page.eYohaku1))) -
                  printables::MMToPixel(ppi, static_cast<float>(mm(layout.Page.eYohaku3)));
        return g;
    }

    // Stages a new object with the record's box in tenths of a millimetre. A pasted object is
    // first pulled into its band, and only then are the pixel bounds derived from the size; the
    // other way round they would show the old place. The stacking number is kept in zOrder_ until
    // every object exists.
    template <class T>
    T& add(const std::string& name, int band, const Box& box, int z) {
        T& o = staged_.Add<T>(name, band);
        SetObjectSize(o, box.left, box.top, box.width, box.height);
        if (paste_) {
            const BandGeometry g = geometry(band);
            PullIntoBand(o, g.usableHeight, g.width, target_.ppi);
        }
        BoundsFromSize(o, SizeFlags::All(), target_.ppi);
        zOrder_.push_back({band, z, name});
        return o;
    }

    // The other object handlers follow the same pattern: find the place, stage the object under a
    // free name that contains the layout number, then copy the look. A slot without a valid place
    // is dropped and the read goes on.
    void shape(const Shape& s) override {
        const auto at = place(s.band, s.layout);
        if (!at) {
            return;
        }
        auto& o = add<printables::TZEShapeEx>(freeName("SPrt", at->second), at->first, s.box, s.z);
        o.Page = static_cast<std::int16_t>(at->second);
        o.SetBrush({static_cast<print::Color>(s.brushColour), attributes::BrushFrom(s.brushStyle)});
        // A pen width above 5 is replaced by 0.
        o.SetPen({static_cast<print::Color>(s.penColour), s.penWidth > 5 ? 0 : s.penWidth,
                  attributes::PenFrom(s.penStyle)});
        o.SetShape(attributes::ShapeFrom(s.shape));
    }

    // Such a name is KPr, two characters and 293, eight in all: KPr12293 is skipped, KPr1293 is
    // read as an ordinary picture.
    void picture(const Picture& p) override {
        // The image item's marker and flattened image columns are copies for the printing program.
        if (p.name.size() == 8 && p.name.starts_with("KPr") && p.name.ends_with("293")) {
            return;
        }
        const auto at = place(p.band, p.layout);
        if (!at) {
            return;
        }
        auto& o = add<printables::TZEImageEx>(freeName("IPrt", at->second), at->first, p.box, p.z);
        loadPicture(o, p.name);
        o.SetAutoSize(p.autoSize != 0);
        o.SetStretch(p.stretch != 0);
    }

    // Only a bare file name is looked up among the layout's pictures. A name with a slash, a
    // backslash or two dots in a row, and an empty one, is kept on the object as it stands and
    // noted as missing, so saving the layout again does not lose it.
    void loadPicture(printables::TZEImageEx& o, const std::string& stored) {
        const bool plain =
            stored.find_first_of("/\\") == std::string::npos && stored.find("..") == std::string::npos;
        if (!plain || stored.empty()) {
            o.SetFileName(stored);
            notePictureMissing(stored);
            return;
        }
        namePicture(o, pictureFileName(stored));
    }

    // A text whose gridText byte is 1 makes no label; any other value does.
    void freeText(const FreeText& t) override {
        if (t.gridText == 1) {
            return;
        }
        const auto at = place(t.band, t.layout);
        if (!at) {
            return;
        }
        auto& o = add<printables::TZELabelEx>(freeName("LPrt", at->second), at->first, t.box, t.z);
        o.LayoutNo = static_cast<std::int16_t>(at->second);
        o.SetTransparent(true);
        // The flag is off while caption, alignment and font go in, and takes the record's value as
        // the last step.
        o.SetMAuto(false);
        o.SetCaption(t.text);
        o.SetAlignment(attributes::AlignmentFrom(t.alignment));
        o.SetFont(attributes::FontFrom(t.fontName, t.fontSize, t.fontStyle,
                                       static_cast<print::Color>(t.fontColour)));
        o.SetMAuto(t.autoSize != 0);
    }

    // Drops items with wrap value 2 or 3, with a number that ReadableItemNo rejects, or outside 0
    // to kLastItemNo. No error is raised, so the rest of the layout still loads.
    void printItem(const PrintItem& p) override {
        if (p.wrap == 2 || p.wrap == 3 || !ReadableItemNo(p.item) || p.item < 0 || p.item > kLastItemNo) {
            return;
        }
        const auto at = place(p.band, p.layout);
        if (!at) {
            return;
        }
        // The name is the item's identity: item 15 on layout 2 is KPrt215. A second label for the
        // same item on that layout is therefore dropped below, and itemPlaced builds the same name
        // to find the label. A change of the pattern must be made in both places.
        const std::string name = "KPrt" + std::to_string(at->second) + std::to_string(p.item);
        if (exists(name)) {
            return;
        }
        auto& o = add<printables::TZELabelEx>(name, at->first, p.box, p.z);
        o.LayoutNo = static_cast<std::int16_t>(at->second);
        o.SetTransparent(true);
        o.SetMAuto(false);
        o.WordWrap = p.wrap == 1;
        o.SetCaption(SampleItemText(p.item, sampleLayout()));
        o.SetAlignment(attributes::AlignmentFrom(p.alignment));
        o.SetFont(attributes::FontFrom(p.fontName, p.fontSize, p.fontStyle,
                                       static_cast<print::Color>(p.fontColour)));
        o.SetCornerColor(print::kRed);
        o.SetYen(p.yen != 0);
        o.SetKanma(p.thousands != 0);
        o.SetSpace(p.spacing);
        o.HsyCD = p.expenseCategory;
        o.SetMAuto(p.autoSize != 0);
    }

    // Sample texts follow the page values being read.
    const LayoutDocument& sampleLayout() {
        // In a paste the header and text records leave page_ alone, so the samples have to come
        // from the document that receives the objects. The page is copied anew on each call
        // because records read in between may have changed it.
        sample_.Page = paste_ ? target_.layout.Page : page_;
        sample_.ReportKind = paste_ ? target_.layout.ReportKind : reportKind_;
        return sample_;
    }

    // Scales a stored column border from the screen resolution to the target's. At one and a half
    // times the screen resolution, border 100 becomes 150; at the screen resolution the value
    // passes unchanged, without rounding.
    int screenBorder(std::int32_t at96) const {
        return target_.ppi == printables::kScreenPixelsPerInch
                   ? at96
                   : RoundHalfAway(static_cast<long double>(at96) * target_.ppi /
                                   printables::kScreenPixelsPerInch);
    }

    // Rows per page of the document's current layout, at least 1. An empty text, one that is no
    // number, or a 0 gives 1, so a grid never gets a row count below one from here.
    int rowsOfCurrent() const {
        const LayoutRow& row = target_.layout.Page.LayoutTable[static_cast<std::size_t>(
            std::clamp<int>(target_.state.CurrentLayout, 1, 7) - 1)];
        try {
            return std::max(1, std::stoi(row[kRowsColumn]));
        } catch (const std::exception&) {
            return 1;
        }
    }

    // A grid pasted onto the detail band fills it: Top 0, the band's height and the page's rows.
    void fillDetailBand(printables::DesignObject& o, int band) {
        if (!paste_ || band != kDetailBand) {
            return;
        }
        // The full band height counts here, not usableHeight, since the grid has to cover all rows
        // of the page.
        const BandGeometry g = geometry(band);
        const Box b = GetObjectSize(o);
        const int height =
            RoundHalfAway(static_cast<long double>(printables::PixelToMM(g.height, target_.ppi)) * 10);
        SetObjectSize(o, b.left, 0, b.width, height);
        BoundsFromSize(o, SizeFlags::All(), target_.ppi);
        if (auto* grid = dynamic_cast<printables::RuledGrid*>(&o)) {
            // The grid has as many rows as the band has; reports without repeated detail rows get
            // one.
            grid->SetRowCount(reportKind_ == 1 || reportKind_ == 5 ? rowsOfCurrent() : 1);
        }
    }

    void ruleGrid(const RuleGrid& g) override {
        const auto at = place(g.band, g.layout);
        if (!at) {
            return;
        }
        auto& o = add<printables::TZELineGridEx>(freeName("GPrt", at->second), at->first, g.box, g.z);
        o.LayoutNo = static_cast<std::int16_t>(at->second);
        attributes::SetGridLook(o, static_cast<print::Color>(g.penColour), g.pens, g.brushColour,
                                g.brushStyle);
        // The column count is set before the positions, because the loop below takes its limit
        // from ColCount.
        o.SetColCount(std::clamp<int>(g.colCount, 1, 20));
        o.SetRowCount(g.rowCount);
        fillDetailBand(o, at->first);
        // A grid of n columns has n - 1 inner borders: with 4 columns, borders 0 to 2 are set.
        // Surplus positions in the record are ignored.
        for (std::size_t k = 0; k < g.borders.size() && static_cast<int>(k) + 1 < o.ColCount(); ++k) {
            o.SetColPos(static_cast<int>(k), screenBorder(g.borders[k]));
        }
    }

    // A grid on the detail band of a report without detail rows per page keeps one row.
    void oneRowOnDetailBand(printables::DesignObject& o, int band, int storedRows) {
        if (paste_ || band != kDetailBand || reportKind_ == 1 || reportKind_ == 5) {
            return;
        }
        const Box b = GetObjectSize(o);
        // The stored height covers all stored rows, so one row gets its share: 300 tenths of a
        // millimetre over 10 rows leave 30. A stored count of 0 is treated as 1 to avoid a
        // division by zero.
        const int height = RoundHalfAway(static_cast<long double>(b.height) / std::max(storedRows, 1));
        SetObjectSize(o, b.left, b.top, b.width, height);
        BoundsFromSize(o, SizeFlags::All(), target_.ppi);
        if (auto* grid = dynamic_cast<printables::RuledGrid*>(&o)) {
            grid->SetRowCount(1);
        }
    }

    // A column carries an item a label of the layout already shows: the column is cleared.
    bool itemPlaced(int layoutNo, int item) const {
        return exists("KPrt" + std::to_string(layoutNo) + std::to_string(item));
    }

    // Fills one grid column from its stored form. clearItemZero is set for the columns that old
    // frames carry, where item 0 stands for a column to be cleared.
    template <class Grid>
    void setColumn(Grid& g, int c, const GridColumn& col, int layoutNo, bool clearItemZero) {
        // The stored width is in tenths. The cast to the grid's own width type comes before the
        // division, so with a floating type 125 gives 12.5 and not 12.
        g.SetColWidth(c, static_cast<decltype(g.GetColWidth(0))>(col.width) / 10);
        if (itemPlaced(layoutNo, col.item) || (clearItemZero && col.item == 0)) {
            g.ResetColumn(c);
            return;
        }
        g.SetColItemNo(c, col.item);
        // Item -1 marks a column without an item. Its text comes from a separate text record, so
        // no sample is put in.
        if (col.item != -1) {
            g.SetColText(c, SampleItemText(col.item, sampleLayout()));
        }
        // Values above 2 fall back to 0, here and for the vertical alignment below.
        g.SetColAlign(c, col.alignment <= 2 ? col.alignment : 0);
        if (print::Font* f = g.GetColFont(c)) {
            *f = attributes::FontFrom(col.fontName, col.fontSize, col.fontStyle,
                                      static_cast<print::Color>(col.fontColour));
        }
        g.SetColYen(c, col.yen != 0);
        g.SetColKanma(c, col.thousands != 0);
        g.SetColSpace(c, col.spacing);
        g.SetColLayout(c, col.verticalAlignment <= 2 ? col.verticalAlignment : 0);
        g.SetColHsyCD(c, col.expenseCategory);
    }

    // A detail grid is spread over several records: a frame, then its columns and the fixed texts
    // of its columns. The frame creates the grid, and the later parts apply to whichever grid
    // grid_ points to.
    void detailGridRecord(const Record& r) {
        const auto part = static_cast<std::uint8_t>(r.size() > 1 ? r[1] : 0);
        if (part == kGridFramePart) {
            detailGrid(decodeDetailGrid(r, version_));
        } else if (part == kGridColumnsPart) {
            // grid_ is null when the frame had no valid place; its columns and texts are then
            // skipped with it.
            if (grid_ != nullptr) {
                for (const GridColumn& col : decodeGridColumns(r)) {
                    // The index comes from the file and may lie outside the clamped column count.
                    if (col.index >= 0 && col.index < grid_->ColCount()) {
                        setColumn(*grid_, col.index, col, gridLayout_, false);
                        grid_->SetColWrap(col.index, col.wrap != 0);
                    }
                }
            }
        } else if (part == kGridTextPart) {
            // A text is accepted only for a column without an item, so the columns have to be read
            // before it; otherwise it would replace an item's sample.
            const GridText t = decodeGridText(r);
            if (grid_ != nullptr && t.column >= 0 && t.column < grid_->ColCount() &&
                grid_->GetColItemNo(t.column) == -1) {
                grid_->SetColText(t.column, t.text);
            }
        } else {
            return;
        }
        // A paste checks after every part, since its columns arrive after the frame. A file read
        // checks after the frame alone, which in versions below 200 already holds the columns.
        if (grid_ != nullptr && (paste_ || part == kGridFramePart)) {
            clearDuplicateItems();
        }
    }

    void detailGrid(const DetailGrid& d) {
        // The records of a grid come together: the one read before is complete.
        if (grid_ != nullptr) {
            // The items of the finished grid are noted only now, when the next frame arrives.
            // Noted earlier, they would make the grid a duplicate of itself and clear its own
            // columns.
            noteItems(gridLayout_, *grid_);
        }
        // Reset before the place is checked, so that the parts of a refused grid cannot land in
        // the grid before it.
        grid_ = nullptr;
        const GridFrame& f = d.frame;
        const auto at = place(f.band, f.layout);
        if (!at) {
            return;
        }
        const std::string name = freeName("MPrt", at->second);
        auto& o = add<printables::TZEMeisaiGridEx>(name, at->first, f.box, f.z);
        o.LayoutNo = static_cast<std::int16_t>(at->second);
        attributes::SetGridLook(o, static_cast<print::Color>(f.penColour), f.pens, f.brushColour,
                                f.brushStyle);
        o.SetColCount(std::clamp<int>(f.colCount, 1, 255));
        o.SetRowCount(f.rowCount);
        // A pasted grid does not take over the link number. In a file a negative number becomes 0,
        // which pairGrids treats as not linked.
        if (!paste_) {
            o.LinkNo = static_cast<std::uint16_t>(std::max<std::int16_t>(f.linkNo, 0));
        }
        o.Font = font_;
        // Before version 200 the frame record itself holds the columns; later files send them in
        // records of their own.
        if (version_ < 200) {
            for (const GridColumn& col : d.oldColumns) {
                if (col.index >= 0 && col.index < o.ColCount()) {
                    setColumn(o, col.index, col, at->second, true);
                }
            }
        }
        if (version_ >= 200 || paste_) {
            o.ColOffLeft = d.margins[0];
            o.ColOffTop = d.margins[1];
            o.ColOffRight = d.margins[2];
            o.ColOffBottom = d.margins[3];
        }
        oneRowOnDetailBand(o, at->first, f.rowCount);
        fillDetailBand(o, at->first);
        grid_ = &o;
        gridLayout_ = at->second;
    }

    // Another detail grid of the layout already prints an item: the grid being read drops it. The
    // items of the document's grids and of every grid read before this one are kept per layout, so
    // the check costs the grid's own columns however many grids the file holds.
    void clearDuplicateItems() {
        // The document's own grids are gathered once, at the first check, and filed by the layout
        // digit in their names.
        if (!seenTarget_) {
            seenTarget_ = true;
            for (const auto& item : target_.layout.Components()) {
                if (const auto* other = dynamic_cast<const printables::TZEMeisaiGridEx*>(item->Object.get());
                    other != nullptr && item->Name.starts_with("MPrt")) {
                    noteItems(LayoutDigitOf(item->Name), *other);
                }
            }
        }
        const std::set<int>& seen =
            itemsSeen_[static_cast<std::size_t>(std::clamp(gridLayout_, 0, kLayoutCount))];
        if (seen.empty()) {
            return;
        }
        for (int c = 0; c < grid_->ColCount(); ++c) {
            const int item = grid_->GetColItemNo(c);
            if (item != -1 && seen.contains(item)) {
                grid_->ResetColumn(c);
            }
        }
    }

    void noteItems(int layoutNo, const printables::TZEMeisaiGridEx& grid) {
        if (layoutNo < 0 || layoutNo > kLayoutCount) {
            return;
        }
        std::set<int>& seen = itemsSeen_[static_cast<std::size_t>(layoutNo)];
        for (int c = 0; c < grid.ColCount(); ++c) {
            if (const int item = grid.GetColItemNo(c); item != -1) {
                seen.insert(item);
            }
        }
    }

    // Only two column descriptions are stored, and they alternate across the grid.
    void takeOffGrid(const TakeOffGrid& t) override {
        const GridFrame& f = t.frame;
        const auto at = place(f.band, f.layout);
        if (!at) {
            return;
        }
        auto& o = add<printables::TZEHiroiGrid>(freeName("HPrt", at->second), at->first, f.box, f.z);
        o.LayoutNo = static_cast<std::int16_t>(at->second);
        attributes::SetGridLook(o, static_cast<print::Color>(f.penColour), f.pens, f.brushColour,
                                f.brushStyle);
        // At least two columns, so that each stored description has a place.
        o.SetColCount(std::clamp<int>(f.colCount, 2, 254));
        o.SetRowCount(f.rowCount);
        o.LinkNo = static_cast<std::uint16_t>(std::max<std::int16_t>(f.linkNo, 0));
        o.Font = font_;
        for (int k = 0; k < 2; ++k) {
            const GridColumn& col = t.columns[static_cast<std::size_t>(k)];
            // With 5 columns the first description goes to columns 0, 2 and 4 and the second to 1
            // and 3. The index stored in the description is not used.
            for (int j = k; j < o.ColCount(); j += 2) {
                setColumn(o, j, col, at->second, false);
            }
        }
        oneRowOnDetailBand(o, at->first, f.rowCount);
        fillDetailBand(o, at->first);
        // On a paste, add has already pulled the grid in; for a file it happens here, after the
        // height was cut to one row. PullIntoBand changes the size values only, so the pixel
        // bounds are derived again.
        if (!paste_) {
            const BandGeometry g = geometry(at->first);
            PullIntoBand(o, g.usableHeight, g.width, target_.ppi);
            BoundsFromSize(o, SizeFlags::All(), target_.ppi);
        }
    }

    // ---- after the last record ----

    // A detail-band owner (detail or take-off grid) and the header grid of the same layout and link
    // number on the page-header or detail-title band become partners.
    void pairGrids() {
        // Gives access to the link fields of both grid types, or two null pointers for any other
        // object.
        auto gridLink = [](printables::DesignObject* o) -> std::pair<std::uint16_t*, std::string*> {
            if (auto* m = dynamic_cast<printables::TZEMeisaiGridEx*>(o)) {
                return {&m->LinkNo, &m->LinkObject};
            }
            if (auto* h = dynamic_cast<printables::TZEHiroiGrid*>(o)) {
                return {&h->LinkNo, &h->LinkObject};
            }
            return {nullptr, nullptr};
        };
        const auto& items = staged_.Components();
        for (const auto& owner : items) {
            auto [ownerNo, ownerLink] = gridLink(owner->Object.get());
            // An owner needs a link number other than 0, no partner yet and a place on the detail
            // band.
            if (ownerNo == nullptr || *ownerNo == 0 || !ownerLink->empty() || owner->Band != kDetailBand) {
                continue;
            }
            for (const auto& header : items) {
                // The name test comes first for a reason: MPrt names are given to detail grids
                // only, so gridLink below returns valid pointers and they are used without a null
                // check.
                if (header.get() == owner.get() || !header->Name.starts_with("MPrt") ||
                    (header->Band != kHeaderBand && header->Band != kTitleBand) ||
                    LayoutDigitOf(header->Name) != LayoutDigitOf(owner->Name)) {
                    continue;
                }
                auto [headerNo, headerLink] = gridLink(header->Object.get());
                if (*headerNo == *ownerNo && headerLink->empty()) {
                    *ownerLink = header->Name;
                    *headerLink = owner->Name;
                    // The first matching header grid wins. Its link is now filled, so a later
                    // owner with the same number cannot take it as well.
                    break;
                }
            }
        }
    }

    // Leaves out the pairing and stacking steps after the records are read.
    bool headerOnly_;
    bool paste_;
    // A layout file opened has a header record; records of a clipboard or undo file have none.
    bool fromFile_;
    // A file without header record (clipboard, undo) has the current layouts.
    std::int16_t version_ = 500;
    // Scratch copy handed to SampleItemText; only its page and report kind are refreshed.
    LayoutDocument sample_;
    // Detail grid whose parts are being read, owned by staged_; null before the first frame and
    // after a refused one.
    printables::TZEMeisaiGridEx* grid_ = nullptr;
    // Items printed by the detail grids of each layout other than the one being read.
    std::array<std::set<int>, kLayoutCount + 1> itemsSeen_;
    // True once the items of the document's own grids are in itemsSeen_.
    bool seenTarget_ = false;
    // Layout of the grid in grid_; without a grid it has no meaning.
    int gridLayout_ = 1;
};

}  // namespace

// Moves an object that starts outside its band, or within its last 8 pixels, back to where it can
// be seen. It works on the size in tenths of a millimetre, so the caller has to run BoundsFromSize
// afterwards to move the pixel bounds too.
void PullIntoBand(printables::DesignObject& Control, int usableHeight, int bandWidth, int ppi) {
    Box b = GetObjectSize(Control);
    if (printables::MMToPixel(ppi, static_cast<float>(b.top / 10.0L)) > usableHeight - 8) {
        b.top = 0;
    }
    if (printables::MMToPixel(ppi, static_cast<float>(b.left / 10.0L)) > bandWidth - 8) {
        // The right edge is put on the band's right edge: in a band of 180 mm, an object 20 mm
        // wide gets left 1800 - 200 = 1600. An object wider than the band gets a negative left.
        b.left = static_cast<std::int16_t>(
            RoundHalfAway(static_cast<long double>(printables::PixelToMM(bandWidth, ppi)) * 10) - b.width);
    }
    SetObjectSize(Control, b.left, b.top, b.width, b.height);
}

namespace {

// Shared by the three entry points. Each call has a reader of its own, so no grid or item state
// passes from one read to the next.
void readRecords(ReadTarget target, const std::vector<std::string>& records, const std::string& fileName,
                 bool headerOnly, bool pasteMode, bool fromFile) {
    LayoutReader reader(target, fileName, headerOnly, pasteMode, fromFile);
    ReadStagedLayout(reader, records, fileName);
}

}  // namespace

// For records already in memory, such as the clipboard's; no header record is demanded.
void ReadLayoutRecords(ReadTarget target, const std::vector<std::string>& records,
                       const std::string& fileName, bool headerOnly, bool pasteMode) {
    readRecords(target, records, fileName, headerOnly, pasteMode, false);
}

// Reads a file of 225-byte records; a length that is no multiple of that is refused before any
// record is decoded.
void ReadLayoutFile(ReadTarget target, const std::string& fileName, bool headerOnly, bool pasteMode) {
    readRecords(target, readLayoutRecords(fileName, kFullRecordSize), fileName, headerOnly, pasteMode, true);
}

// Same as ReadLayoutFile but with 207-byte records. The caller chooses the size, not the
// extension, so a compact file may bear any name.
void ReadCompactLayoutFile(ReadTarget target, const std::string& fileName, bool headerOnly, bool pasteMode) {
    readRecords(target, readLayoutRecords(fileName, kCompactRecordSize), fileName, headerOnly, pasteMode,
                true);
}

}  // namespace layouteditor
