// The writers of the 225- and 207-byte layout files: the document's page values and objects as
// records, built whole in memory and then written in one step.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>

#include "layouteditor/itemcatalogue.h"
#include "layouteditor/layoutfiles.h"
#include "layouteditor/layoutpage.h"
#include "layouteditor/objectnames.h"
#include "layouteditor/objectsize.h"
#include "layouteditor/objectwalk.h"
#include "layouteditor/pagefit.h"
#include "layouteditor/recordpacker.h"
#include "layoutfile/objectattributes.h"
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

// Rounds a length in tenths of a millimetre to the 16 bits a record holds, or throws
// LayoutEditError with `what` at the head of the message, so the user learns which value to
// reduce.
std::int16_t tenths16(long double tenths, const std::string& what) {
    const long double r = std::round(tenths);
    // The range test looks at the rounded value: 32767.4 becomes 32767 and passes, while 32767.5
    // rounds to 32768 and throws. The isfinite test is needed as well, because NaN compares false
    // with both limits and would reach the cast.
    if (!std::isfinite(tenths) || r < INT16_MIN || r > INT16_MAX) {
        throw LayoutEditError(what + " の値が大きすぎます。");
    }
    return static_cast<std::int16_t>(r);
}

// Unlike tenths16 this cuts an oversized value off silently: 40000 is stored as 32767. Use it
// where a slightly wrong box is acceptable, and tenths16 where the user has to be told.
std::int16_t clampTenths(long long v) {
    return static_cast<std::int16_t>(std::clamp<long long>(v, INT16_MIN, INT16_MAX));
}

// Builds the records of one file in out_, in file order. The fixed part (header, texts, extra
// designs) comes from the page values. The objects arrive partly through WalkStoredObjects, which
// calls back into the overrides such as shapes and printItems, and partly through this class's own
// passes over the objects named "MPrt" and "HPrt". An instance serves one call of records or
// selectionRecords, because both move out_ away.
class RecordWriter final : public StoredObjectWriter {
public:
    RecordWriter(const LayoutDocument& layout, bool full, std::int16_t version, int ppi)
        : layout_(layout),
          full_(full),
          version_(version),
          ppi_(ppi),
          size_(full ? kFullRecordSize : kCompactRecordSize),
          page_(PageValuesOf(layout)),
          zOrder_(layout) {}

    // With headerOnly the result stops after the page records, so no object is looked at and none
    // of the grid checks that can throw are run.
    std::vector<std::string> records(bool headerOnly) {
        header();
        texts();
        extraDesigns();
        if (!headerOnly) {
            objects();
        }
        return std::move(out_);
    }

    // The selected objects alone, without a header record, nothing flattened and no take-off grid.
    std::vector<std::string> selectionRecords(const std::vector<std::string>& selection) {
        // withPrefix reads this pointer too, so it has to stay set until detailGrids has run;
        // cleared earlier, the grids of the whole layout would be written. It points at the
        // caller's vector, hence the reset before returning.
        selection_ = &selection;
        WalkStoredObjects(layout_, selection_, *this);
        detailGrids();
        selection_ = nullptr;
        return std::move(out_);
    }

private:
    // A new record starts as size_ zero bytes, so whatever an encoder leaves unwritten is zero in
    // the file.
    std::string blank() const { return std::string(size_, '\0'); }
    // The view points into the string's own buffer. Encode first and move the string into out_
    // afterwards, as the callers here do; the view must not be used after that move.
    RecordOut view(std::string& r) const { return RecordOut(r.data(), r.size()); }

    int layoutOf(const std::string& name) const { return LayoutDigitOf(name); }
    // Layout 1's rows are kept as 0 when its detail band is 0 mm high: in the header and in its
    // grids alike, so that the file's records agree.
    int rowsOf(int layoutNo) const {
        // page_ is indexed by layout number, with layout 1 at index 1, so an out-of-range number
        // is pulled to 1 or 7 rather than read past the array.
        const auto d = static_cast<std::size_t>(std::clamp(layoutNo, 1, 7));
        return d == 1 && page_.ownHeights[1][kDetailSlot] == 0 ? 0 : page_.rows[d];
    }
    // Takes the height from page_.heights, while the header and rowsOf look at page_.ownHeights.
    // The two can differ where a layout borrows its detail band, and a grid has to follow the band
    // it really stands on.
    int detailOf(int layoutNo) const {
        return page_.heights[static_cast<std::size_t>(std::clamp(layoutNo, 1, 7))][kDetailSlot];
    }

    void header() {
        const PageDesign& p = layout_.Page;
        PageHeader h;
        h.version = version_;
        // Stored as a digit character: kind 3 becomes '3', and anything above 9 is held at '9' so
        // that the byte stays a digit.
        h.reportKind = static_cast<char>('0' + std::clamp<int>(layout_.ReportKind, 0, 9));
        h.paper = static_cast<std::int16_t>(p.cPgSize);
        h.customWidth = page_.customWidth;
        h.customHeight = page_.customHeight;
        h.leftMargin = page_.margins[0];
        h.topMargin = page_.margins[1];
        h.rightMargin = page_.margins[2];
        h.bottomMargin = page_.margins[3];
        // Each layout's own heights, also where it borrows a band: the band flags tell the readers
        // that print which apply, and the editor reads back what was set.
        for (std::size_t d = 0; d < 2; ++d) {
            h.headerHeight[d] = page_.ownHeights[d + 1][kHeaderSlot];
            h.titleHeight[d] = page_.ownHeights[d + 1][kTitleSlot];
            h.detailHeight[d] = page_.ownHeights[d + 1][kDetailSlot];
            h.footerHeight[d] = page_.ownHeights[d + 1][kFooterSlot];
            h.rowsPerPage[d] = static_cast<std::int16_t>(rowsOf(static_cast<int>(d) + 1));
            // LayoutTable counts from 0 while page_ counts from 1, so layout d + 1 is row d here
            // but index d + 1 in the height lines above.
            h.autoRows[d] = p.LayoutTable[d][kAutoColumn] == "1" ? 1 : 0;
        }
        h.titleBandUsed = p.CbGHead ? 1 : 0;
        h.printStartPage = page_.printStart;
        h.firstPageNumber = page_.firstNumber;
        h.pageNumberStyle = static_cast<std::int16_t>(p.Combo2);
        // The position of each value in this list is its place in the record. Reordering the list
        // changes the meaning of the stored bytes.
        h.options = {static_cast<std::uint8_t>(p.rSu1),
                     static_cast<std::uint8_t>(p.rSyou0),
                     static_cast<std::uint8_t>(p.cSyouSu ? 1 : 0),
                     static_cast<std::uint8_t>(p.rSu0),
                     static_cast<std::uint8_t>(p.rTan0),
                     static_cast<std::uint8_t>(p.rKin0)};
        h.headerTexts = {p.eJiyoM1, p.eJiyoM2, p.eZenM1};
        h.fontName = layout_.DefaultFont.name;
        h.fontSize = layout_.DefaultFont.size;
        // Also a digit character, held between '1' and '3', so a mode of 0 is written as '1'.
        h.titleMode = static_cast<char>('0' + std::clamp(p.TitleMode, 1, 3));
        h.titleText = p.eTitle2;
        h.lastPageTotalOnly = p.cRuiKu ? 1 : 0;
        // These flags cover layout 2 alone; the flags of layouts 3 to 7 go into the record built
        // by extraDesigns.
        for (std::size_t b = 0; b < 4; ++b) {
            h.design2HasObjects[b] = page_.used[2][b] ? 1 : 0;
        }
        h.dateStyle = static_cast<std::uint8_t>(p.rYMD1);
        h.dateSeparator = page_.dateSeparator;
        std::string r = blank();
        encodePageHeader(h, view(r));
        out_.push_back(std::move(r));
    }

    // The first text record is written for each report kind, the other two for kind 1 only. The
    // record type passed to encodeTextLines tells them apart, since all three share one encoding.
    void texts() {
        const PageDesign& p = layout_.Page;
        std::string r = blank();
        encodeTextLines(kEstimateTextRecord, {p.eMisM, p.eRepStr}, view(r));
        out_.push_back(std::move(r));
        if (layout_.ReportKind == 1) {
            r = blank();
            encodeTextLines(kInvoiceTextRecord, {p.eSeiM, {}}, view(r));
            out_.push_back(std::move(r));
            r = blank();
            encodeTextLines(kOtherTextRecord, {p.eTaM, {}}, view(r));
            out_.push_back(std::move(r));
        }
    }

    // Gathers layouts 3 to 7 into a single record and leaves that record out when none of them has
    // a name.
    void extraDesigns() {
        ExtraDesigns d{};
        bool any = false;
        for (std::size_t j = 0; j < 5; ++j) {
            const int layoutNo = static_cast<int>(j) + 3;
            // Three numberings meet here: for j = 0 the layout number is 3, its table row is
            // LayoutTable[2] and its page values are at index 3.
            const LayoutRow& row = layout_.Page.LayoutTable[static_cast<std::size_t>(layoutNo - 1)];
            // An empty name marks an unused layout. Its slot j keeps its initial values instead of
            // closing up, so the slot position still gives the layout number.
            if (row[kNameColumn].empty()) {
                continue;
            }
            any = true;
            const auto& h = page_.ownHeights[static_cast<std::size_t>(layoutNo)];
            d[j].name = row[kNameColumn];
            d[j].headerHeight = h[kHeaderSlot];
            d[j].titleHeight = h[kTitleSlot];
            d[j].detailHeight = h[kDetailSlot];
            d[j].footerHeight = h[kFooterSlot];
            // Taken straight from page_.rows, because the rule in rowsOf that turns rows into 0
            // applies to layout 1 alone.
            d[j].rowsPerPage = static_cast<std::int16_t>(page_.rows[static_cast<std::size_t>(layoutNo)]);
            d[j].autoRows = row[kAutoColumn] == "1" ? 1 : 0;
            for (std::size_t b = 0; b < 4; ++b) {
                d[j].hasObjects[b] = page_.used[static_cast<std::size_t>(layoutNo)][b] ? 1 : 0;
            }
        }
        if (any) {
            std::string r = blank();
            encodeExtraDesigns(d, view(r));
            out_.push_back(std::move(r));
        }
    }

    // Passing selection_ on lets the same grid code serve both a whole layout, where it is null,
    // and a selection.
    std::vector<const DesignItem*> withPrefix(std::string_view prefix) const {
        return ObjectsWithPrefix(layout_, prefix, selection_);
    }

    // Points to pixels at the writer's resolution: 12 points at 96 ppi are 12 × 96 / 72 = 16
    // pixels.
    int fontPixels(const print::Font& f) const {
        return RoundHalfAway(static_cast<long double>(f.size) * ppi_ / 72);
    }

    // Grids go into the file twice: first flattened into plain items, texts and pictures at their
    // printed positions, then, after the other objects, as grid records that keep the columns. A
    // change to how a column is stored usually has to be made in both the flattening and the grid
    // pass.
    void objects() {
        flattenDetailGrids();
        flattenTakeOffGrids();
        imageItems();
        WalkStoredObjects(layout_, selection_, *this);
        detailGrids();
        takeOffGrids();
    }

    // Turns each column of a detail grid into a box of its own. Print items are packed as they are
    // met, while texts and pictures are collected first and written after the loop, so that the
    // three kinds do not mix in the file.
    void flattenDetailGrids() {
        RecordPacker<PrintItem> items(
            out_, size_, kPrintItemSlots,
            [](std::span<const PrintItem> s, RecordOut r) { encodePrintItems(s, r); });
        std::vector<FreeText> texts;
        RecordPacker<Picture> images(out_, size_, kPictureSlots,
                                     [](std::span<const Picture> s, RecordOut r) { encodePictures(s, r); });
        std::vector<Picture> imageSlots;
        for (const DesignItem* item : withPrefix("MPrt")) {
            const auto* g = dynamic_cast<const printables::TZEMeisaiGridEx*>(item->Object.get());
            if (g == nullptr) {
                continue;
            }
            const Box box = GetObjectSize(*g);
            // A grid that reports no rows is treated as having one, which avoids a division by
            // zero. A box 200 tenths high with 3 rows gives a row height of 67.
            const int rows = std::max(g->RowCount(), 1);
            const int rowH = RoundHalfAway(static_cast<long double>(box.height) / rows);
            const int mL = g->ColOffLeft;
            const int mT = g->ColOffTop;
            const int mR = g->ColOffRight;
            const int mB = g->ColOffBottom;
            const int layoutNo = layoutOf(item->Name);
            const int z = zOrder_(item->Name);
            long long cum = 0;  // millimetres × 10000
            for (int c = 0; c < g->ColCount(); ++c) {
                // A column without a font of its own takes the grid's font.
                const print::Font font = g->GetColFont(c) != nullptr ? *g->GetColFont(c) : g->Font;
                // Each left edge is rounded from the running sum, not from widths already rounded,
                // so errors do not add up. Three columns of 12.34 mm give cum = 370200 and an
                // offset of 370 tenths; adding up 123 three times would give 369.
                const int left = box.left + RoundHalfAway(static_cast<long double>(cum) * 10 / 10000);
                const int width = RoundHalfAway(static_cast<long double>(g->GetColWidth(c)) * 10);
                const int h = ColumnTextTenths(font, ppi_, rowH);
                const int item293 = g->GetColItemNo(c);
                const int valign = g->GetColLayout(c);
                // Item number -1 means the column prints no item and may carry fixed text instead.
                // Below version 200, numbers from 293 upwards are left out. Item 293 passes this
                // test from version 200 on and then also gets a picture further down.
                if (item293 != -1 && (version_ >= 200 || item293 < 293)) {
                    PrintItem p;
                    p.band = static_cast<std::uint8_t>(item->Band);
                    p.layout = static_cast<std::uint8_t>(layoutNo);
                    const bool wraps = g->GetColWrap(c);
                    // A wrapping column gets the whole row less the top and bottom margins, any
                    // other the height of one line. For a line of 40 in a row of 80 with margins
                    // of 5, the offset y is 20 for alignment 1, 35 for alignment 2 and 5
                    // otherwise.
                    const int height = wraps ? rowH - mT - mB : h;
                    const int y = valign == 1   ? RoundHalfAway(static_cast<long double>(rowH - h) / 2)
                                  : valign == 2 ? rowH - mB - h
                                                : mT;
                    p.box = {clampTenths(left + mL), clampTenths(box.top + y), clampTenths(width - mL - mR),
                             clampTenths(height)};
                    p.item = static_cast<std::int16_t>(item293);
                    p.alignment = g->GetColAlign(c);
                    p.fontName = font.name;
                    p.fontSize = font.size;
                    p.fontStyle = attributes::FontStyleOf(font);
                    p.fontColour = static_cast<std::int32_t>(font.color);
                    p.z = z;
                    p.yen = g->GetColYen(c) ? 1 : 0;
                    p.thousands = g->GetColKanma(c) ? 1 : 0;
                    p.spacing = static_cast<std::int8_t>(g->GetColSpace(c));
                    // 2 and 3 are the values for items taken out of a grid; printItems writes 0 or
                    // 1 for items that stand alone. Wrapping is recorded as 3 in version 500 only,
                    // and in other versions a wrapping column is stored as 2.
                    p.wrap = wraps && version_ == 500 ? 3 : 2;
                    p.expenseCategory = g->GetColHsyCD(c);
                    // The column number counts from 1, because 0 stands for no link. It is filled
                    // in only when the grid's LinkObject starts with "H".
                    p.linkedColumn = g->LinkObject.starts_with("H") ? static_cast<std::int16_t>(c + 1) : 0;
                    p.verticalAlignment = static_cast<std::uint8_t>(valign);
                    items.add(p);
                }
                // A column with neither an item nor a text produces nothing, but it still takes up
                // its width in cum.
                if (item293 == -1 && !g->GetColText(c).empty()) {
                    FreeText t;
                    t.band = static_cast<std::uint8_t>(item->Band);
                    t.layout = static_cast<std::uint8_t>(layoutNo);
                    // Centred text keeps the full column width so that its middle is the column's
                    // middle even when the side margins differ. With left 100, width 200 and
                    // margins 5 and 15, the centred box is 100 wide-edge to 300, the others start
                    // at 105 and are 180 wide.
                    const bool centred = g->GetColAlign(c) == 2;
                    const int y = valign == 1
                                      ? RoundHalfAway(static_cast<long double>(rowH + mT - mB - h) / 2)
                                  : valign == 2 ? rowH - mB - h
                                                : mT;
                    t.box = {clampTenths(centred ? left : left + mL), clampTenths(box.top + y),
                             clampTenths(centred ? width : width - mL - mR), clampTenths(h)};
                    t.text = g->GetColText(c);
                    t.alignment = g->GetColAlign(c);
                    t.fontName = font.name;
                    t.fontSize = font.size;
                    t.fontStyle = attributes::FontStyleOf(font);
                    t.fontColour = static_cast<std::int32_t>(font.color);
                    // One more than the grid's own z, which the print items and pictures of the
                    // same grid use.
                    t.z = z + 1;
                    // From version 200 the same text is also stored with the grid by detailGrids.
                    // The flag sets this flattened copy apart from a text object, for which
                    // freeTexts leaves the field at its default.
                    t.gridText = version_ >= 200 ? 1 : 0;
                    texts.push_back(std::move(t));
                }
                if (item293 == 293 && version_ >= 200) {
                    Picture p;
                    p.band = static_cast<std::uint8_t>(item->Band);
                    p.layout = static_cast<std::uint8_t>(layoutNo);
                    p.box = {clampTenths(left + mL), clampTenths(box.top + mT), clampTenths(width - mL - mR),
                             clampTenths(rowH - mT - mB)};
                    // The name is made up from band and layout, so band 3 on layout 1 gives
                    // "KPr31293". imageItems builds its names in the same way.
                    p.name = "KPr" + std::to_string(item->Band) + std::to_string(layoutNo) + "293";
                    p.z = z;
                    imageSlots.push_back(std::move(p));
                }
                // Stands outside the branches on purpose: columns that were skipped must still
                // push the following ones to the right.
                cum += RoundHalfAway(static_cast<long double>(g->GetColWidth(c)) * 10000);
            }
        }
        // Flush before the texts are appended, so that items still waiting in the packer come
        // ahead of them in out_.
        items.flush();
        for (const FreeText& t : texts) {
            std::string r = blank();
            encodeFreeText(t, view(r));
            out_.push_back(std::move(r));
        }
        for (Picture& p : imageSlots) {
            images.add(std::move(p));
        }
        images.flush();
    }

    // A take-off grid defines two columns and repeats them across its width. Each repeated column
    // becomes one print item, placed by adding up widths in millimetres.
    void flattenTakeOffGrids() {
        RecordPacker<PrintItem> items(
            out_, size_, kPrintItemSlots,
            [](std::span<const PrintItem> s, RecordOut r) { encodePrintItems(s, r); });
        for (const DesignItem* item : withPrefix("HPrt")) {
            auto* g = dynamic_cast<printables::TZEHiroiGrid*>(item->Object.get());
            if (g == nullptr) {
                continue;
            }
            const Box box = GetObjectSize(*g);
            const int rowPx = g->Height() / std::max(g->RowCount(), 1);
            // The box is moved in by two pixels on the left and made four pixels narrower, which
            // leaves two pixels free on the right as well.
            const long double twoPx = printables::PixelToMM(2, ppi_);
            const long double fourPx = printables::PixelToMM(4, ppi_);
            const int valign = g->GetColLayout(0);
            long double cum = 0;
            for (int j = 0; j < g->ColCount(); ++j) {
                // Even columns use definition 0 and odd ones definition 1, for font, width, item
                // and the other column settings alike. The row alignment is read once, from
                // definition 0.
                const int k = j % 2;
                const print::Font font = g->GetColFont(k) != nullptr ? *g->GetColFont(k) : g->Font;
                const int fontPx = fontPixels(font);
                const int y = valign == 1 ? (fontPx + rowPx) / 2 : valign == 2 ? fontPx + rowPx : 2;
                const long double width = g->GetColWidth(k);
                PrintItem p;
                p.band = static_cast<std::uint8_t>(item->Band);
                p.layout = static_cast<std::uint8_t>(layoutOf(item->Name));
                p.box = {clampTenths(RoundHalfAway((twoPx + cum) * 10 + box.left)),
                         clampTenths(RoundHalfAway(
                             static_cast<long double>(printables::PixelToMM(y, ppi_)) * 10 + box.top)),
                         clampTenths(RoundHalfAway((width - fourPx) * 10)),
                         clampTenths(RoundHalfAway(
                             static_cast<long double>(printables::PixelToMM(fontPx + 2, ppi_)) * 10))};
                p.item = g->GetColItemNo(k);
                p.alignment = g->GetColAlign(k);
                p.fontName = font.name;
                p.fontSize = font.size;
                p.fontStyle = attributes::FontStyleOf(font);
                p.fontColour = static_cast<std::int32_t>(font.color);
                p.z = zOrder_(item->Name);
                p.yen = g->GetColYen(k) ? 1 : 0;
                p.thousands = g->GetColKanma(k) ? 1 : 0;
                p.spacing = static_cast<std::int8_t>(g->GetColSpace(k));
                p.wrap = 2;
                p.expenseCategory = g->GetColHsyCD(k);
                // On the detail band a pair of columns shares one number: j = 0 and 1 give 1, j =
                // 2 and 3 give 2. On other bands each column has its own, so the same four give 1,
                // 2, 3 and 4.
                p.linkedColumn = static_cast<std::int16_t>(item->Band == kDetailBand ? j / 2 + 1 : j + 1);
                p.verticalAlignment = static_cast<std::uint8_t>(valign);
                items.add(p);
                cum += width;
            }
        }
        items.flush();
    }

    // Looks the objects up by their full name, one per layout, for example "KPrt1293" for layout
    // 1. A layout without such an object is passed over.
    void imageItems() {
        RecordPacker<Picture> images(out_, size_, kPictureSlots,
                                     [](std::span<const Picture> s, RecordOut r) { encodePictures(s, r); });
        for (int d = 1; d <= kLayoutCount; ++d) {
            const std::string name = "KPrt" + std::to_string(d) + "293";
            const DesignItem* item = layout_.Item(name);
            if (item == nullptr) {
                continue;
            }
            Picture p;
            p.band = static_cast<std::uint8_t>(item->Band);
            p.layout = static_cast<std::uint8_t>(d);
            p.box = GetObjectSize(*item->Object);
            p.name = "KPr" + std::to_string(item->Band) + std::to_string(d) + "293";
            p.z = zOrder_(name);
            images.add(std::move(p));
        }
        images.flush();
    }

    // Called back by WalkStoredObjects with a group of objects. As in the other packing overrides,
    // the packer lives for this one call and must be flushed at its end, or the last shapes would
    // be missing from the file.
    void shapes(const Items& items) override {
        RecordPacker<Shape> packer(out_, size_, kShapeSlots,
                                   [](std::span<const Shape> s, RecordOut r) { encodeShapes(s, r); });
        for (const DesignItem* item : items) {
            const auto* o = dynamic_cast<const printables::TZEShapeEx*>(item->Object.get());
            if (o == nullptr) {
                continue;
            }
            Shape s;
            s.band = static_cast<std::uint8_t>(item->Band);
            s.layout = static_cast<std::uint8_t>(layoutOf(item->Name));
            s.box = GetObjectSize(*o);
            s.brushColour = static_cast<std::int32_t>(o->Brush().color);
            s.brushStyle = static_cast<std::uint8_t>(o->Brush().style);
            s.penColour = static_cast<std::int32_t>(o->Pen().color);
            s.penStyle = static_cast<std::uint8_t>(o->Pen().style);
            // The record has one byte for the width, so 300 is stored as 255 instead of wrapping
            // round to 44.
            s.penWidth = static_cast<std::uint8_t>(std::clamp(o->Pen().width, 0, 255));
            s.shape = o->Shape();
            s.z = zOrder_(item->Name);
            packer.add(s);
        }
        packer.flush();
    }

    void pictures(const Items& items) override {
        RecordPacker<Picture> packer(out_, size_, kPictureSlots,
                                     [](std::span<const Picture> s, RecordOut r) { encodePictures(s, r); });
        for (const DesignItem* item : items) {
            const auto* o = dynamic_cast<const printables::TZEImageEx*>(item->Object.get());
            if (o == nullptr) {
                continue;
            }
            Picture p;
            p.band = static_cast<std::uint8_t>(item->Band);
            p.layout = static_cast<std::uint8_t>(layoutOf(item->Name));
            p.box = GetObjectSize(*o);
            const std::string& file = o->FileName();
            const auto slash = file.find_last_of("/\\");
            // Only the file name is stored, without its folder, and both kinds of slash are
            // accepted as separators: "img\logo.bmp" becomes "logo.bmp".
            p.name = slash == std::string::npos ? file : file.substr(slash + 1);
            p.autoSize = o->AutoSize() ? 1 : 0;
            p.stretch = o->Stretch() ? 1 : 0;
            p.z = zOrder_(item->Name);
            packer.add(std::move(p));
        }
        packer.flush();
    }

    // Each text fills a record of its own, so there is no packer and nothing to flush.
    void freeTexts(const Items& items) override {
        for (const DesignItem* item : items) {
            const auto* o = dynamic_cast<const printables::TZELabelEx*>(item->Object.get());
            if (o == nullptr) {
                continue;
            }
            FreeText t;
            t.band = static_cast<std::uint8_t>(item->Band);
            t.layout = static_cast<std::uint8_t>(layoutOf(item->Name));
            t.box = GetObjectSize(*o);
            t.text = o->Caption();
            t.alignment = static_cast<std::uint8_t>(o->Alignment());
            t.fontName = o->Font().name;
            t.fontSize = o->Font().size;
            t.fontStyle = attributes::FontStyleOf(o->Font());
            t.fontColour = static_cast<std::int32_t>(o->Font().color);
            t.z = zOrder_(item->Name);
            t.autoSize = o->MAuto() ? 1 : 0;
            std::string r = blank();
            encodeFreeText(t, view(r));
            out_.push_back(std::move(r));
        }
    }

    // Decides whether a print item may go into this file version. The limits for versions 200 and
    // 400 hold for full-size records only: item 300 is dropped from a full file of version 200 but
    // kept in a compact one, and a full file of version 400 keeps it too.
    bool keepsItem(int itemNo) const {
        if (version_ < 200 && !OldFormatItemNo(itemNo)) {
            return false;
        }
        if (full_ && version_ == 200 && itemNo >= 296) {
            return false;
        }
        if (full_ && version_ == 400 && itemNo >= 313) {
            return false;
        }
        return true;
    }

    void printItems(const Items& items) override {
        RecordPacker<PrintItem> packer(
            out_, size_, kPrintItemSlots,
            [](std::span<const PrintItem> s, RecordOut r) { encodePrintItems(s, r); });
        for (const DesignItem* item : items) {
            const auto* o = dynamic_cast<const printables::TZELabelEx*>(item->Object.get());
            int itemNo = 0;
            // The item number starts at the sixth character, after a four-letter prefix and the
            // layout digit: "KPrt1105" gives 105. The min keeps substr from throwing on a shorter
            // name, which then yields no digits and fails the conversion below.
            const std::string_view digits =
                std::string_view(item->Name).substr(std::min<std::size_t>(5, item->Name.size()));
            // from_chars stops at the first character that is not a digit, so a suffix after the
            // number does no harm. A name with no number there, or one too large for an int,
            // leaves the object out.
            if (o == nullptr ||
                std::from_chars(digits.data(), digits.data() + digits.size(), itemNo).ec != std::errc() ||
                !keepsItem(itemNo)) {
                continue;
            }
            PrintItem p;
            p.band = static_cast<std::uint8_t>(item->Band);
            p.layout = static_cast<std::uint8_t>(layoutOf(item->Name));
            p.box = GetObjectSize(*o);
            p.item = static_cast<std::int16_t>(itemNo);
            p.alignment = static_cast<std::uint8_t>(o->Alignment());
            p.fontName = o->Font().name;
            p.fontSize = o->Font().size;
            p.fontStyle = attributes::FontStyleOf(o->Font());
            p.fontColour = static_cast<std::int32_t>(o->Font().color);
            p.z = zOrder_(item->Name);
            p.autoSize = o->MAuto() ? 1 : 0;
            p.yen = o->Yen() ? 1 : 0;
            p.thousands = o->Kanma() ? 1 : 0;
            p.spacing = static_cast<std::int8_t>(o->Space());
            p.wrap = o->WordWrap ? 1 : 0;
            p.expenseCategory = o->HsyCD;
            packer.add(std::move(p));
        }
        packer.flush();
    }

    // Rows and height of a grid on the detail band: the page's rows of its layout.
    std::uint8_t detailRows(int layoutNo) const {
        const int rows = rowsOf(layoutNo);
        // The check has to come before the narrowing to one byte at the end, which alone would
        // turn 300 rows into 44. When it fails the whole write is given up with a message naming
        // the layout.
        if (!GridHoldsRows(rows, detailOf(layoutNo))) {
            throw LayoutEditError(GridRowsMessage(layout_, std::clamp(layoutNo, 1, kLayoutCount), rows));
        }
        return static_cast<std::uint8_t>(rows);
    }
    // The grid covers all rows of the page: 20 rows of 80 tenths give 1600. A product beyond 16
    // bits throws through tenths16, since a height cut short would no longer agree with the stored
    // row count.
    std::int16_t detailHeight(int layoutNo) const {
        return tenths16(static_cast<long double>(rowsOf(layoutNo)) * detailOf(layoutNo),
                        "ﾚｲｱｳﾄ " + std::to_string(layoutNo) + " の明細の高さ（明細 × 行数）");
    }

    // Column borders are stored in pixels of the fixed screen resolution, whatever ppi the writer
    // was given. At 144 ppi a border at 150 is stored as 100.
    std::int32_t bordersAt96(int pixels) const {
        return ppi_ == printables::kScreenPixelsPerInch
                   ? pixels
                   : RoundHalfAway(static_cast<long double>(pixels) * printables::kScreenPixelsPerInch /
                                   ppi_);
    }

    void ruleGrids(const Items& items) override {
        RecordPacker<RuleGrid> packer(
            out_, size_, kRuleGridSlots,
            [](std::span<const RuleGrid> s, RecordOut r) { encodeRuleGrids(s, r); });
        for (const DesignItem* item : items) {
            const auto* o = dynamic_cast<const printables::TZELineGridEx*>(item->Object.get());
            if (o == nullptr) {
                continue;
            }
            RuleGrid g;
            g.band = static_cast<std::uint8_t>(item->Band);
            g.layout = static_cast<std::uint8_t>(layoutOf(item->Name));
            g.box = GetObjectSize(*o);
            g.brushColour = static_cast<std::int32_t>(o->Brush().color);
            g.brushStyle = static_cast<std::uint8_t>(o->Brush().style);
            g.penColour = static_cast<std::int32_t>(o->TopPen().color);
            g.pens = attributes::PensOf(*o);
            g.colCount = static_cast<std::uint8_t>(o->ColCount());
            g.rowCount = static_cast<std::uint8_t>(std::clamp(o->RowCount(), 0, 255));
            // On the detail band the page decides: row count and height of the object itself are
            // replaced, so that the grid agrees with the rows in the header.
            if (item->Band == kDetailBand) {
                g.rowCount = detailRows(g.layout);
                g.box.height = detailHeight(g.layout);
            }
            g.z = zOrder_(item->Name);
            // Stores the borders between columns, one fewer than there are columns: 4 columns give
            // the positions of 0, 1 and 2. Writing the test as k + 1 keeps a grid with no columns
            // from entering the loop.
            for (int k = 0; k + 1 < o->ColCount(); ++k) {
                g.borders.push_back(bordersAt96(o->GetColPos(k)));
            }
            packer.add(std::move(g));
        }
        packer.flush();
    }

    // Fills what both kinds of item grid have in common. Box and rows are parameters because the
    // caller may have replaced the grid's own values with the page's; linkNo is left for the
    // caller to set.
    GridFrame frameOf(const DesignItem& item, const printables::RuledGrid& g, Box box, int rows) const {
        GridFrame f;
        f.band = static_cast<std::uint8_t>(item.Band);
        f.layout = static_cast<std::uint8_t>(layoutOf(item.Name));
        f.box = box;
        f.brushColour = static_cast<std::int32_t>(g.Brush().color);
        f.brushStyle = static_cast<std::uint8_t>(g.Brush().style);
        f.penColour = static_cast<std::int32_t>(g.TopPen().color);
        f.pens = attributes::PensOf(g);
        f.colCount = static_cast<std::uint8_t>(std::clamp(g.ColCount(), 0, 255));
        f.rowCount = static_cast<std::uint8_t>(std::clamp(rows, 0, 255));
        f.z = static_cast<std::int16_t>(zOrder_(item.Name));
        return f;
    }

    // A template because it serves both grid classes, which offer the same column getters. The
    // item number is passed in rather than read here, so that detailGrids can hide numbers a
    // version does not allow. The wrap field is not set here.
    template <class Grid>
    GridColumn columnOf(Grid& g, int c, int itemNo) const {
        GridColumn col;
        col.index = static_cast<std::int16_t>(c);
        col.width = clampTenths(RoundHalfAway(static_cast<long double>(g.GetColWidth(c)) * 10));
        col.item = static_cast<std::int16_t>(itemNo);
        const print::Font font = g.GetColFont(c) != nullptr ? *g.GetColFont(c) : g.Font;
        col.fontName = font.name;
        col.fontSize = font.size;
        col.fontStyle = attributes::FontStyleOf(font);
        col.spacing = static_cast<std::int8_t>(g.GetColSpace(c));
        col.fontColour = static_cast<std::int32_t>(font.color);
        col.yen = g.GetColYen(c) ? 1 : 0;
        col.thousands = g.GetColKanma(c) ? 1 : 0;
        col.alignment = g.GetColAlign(c);
        col.verticalAlignment = g.GetColLayout(c);
        col.expenseCategory = g.GetColHsyCD(c);
        return col;
    }

    // Writes for each grid one grid record, then its column records, then its column texts.
    // Columns and texts carry a column index but no grid name, so they have to follow their own
    // grid directly.
    void detailGrids() {
        for (const DesignItem* item : withPrefix("MPrt")) {
            auto* g = dynamic_cast<printables::TZEMeisaiGridEx*>(item->Object.get());
            if (g == nullptr) {
                continue;
            }
            const int layoutNo = layoutOf(item->Name);
            Box box = GetObjectSize(*g);
            int rows = g->RowCount();
            if (item->Band == kDetailBand) {
                rows = detailRows(layoutNo);
                box.height = detailHeight(layoutNo);
            }
            // Replaces item numbers the version does not allow with -1 but keeps the column, so
            // that widths and indexes stay right. In a column record of version 200, item 294 is
            // kept and 297 becomes -1; below version 200 both become -1.
            auto itemOf = [&](int c, bool columnRecord) {
                int n = g->GetColItemNo(c);
                if (version_ < 200 && n >= 293) {
                    n = -1;
                }
                if (columnRecord && version_ < 400 && n >= 296) {
                    n = -1;
                }
                return n;
            };
            DetailGrid d;
            d.frame = frameOf(*item, *g, box, rows);
            d.frame.linkNo = static_cast<std::int16_t>(g->LinkNo);
            d.margins = {clampTenths(g->ColOffLeft), clampTenths(g->ColOffTop), clampTenths(g->ColOffRight),
                         clampTenths(g->ColOffBottom)};
            // Below version 200 the first three columns are stored inside the grid record and
            // column records begin at index 3. From version 200 on, column records hold all of
            // them. A grid of 2 old columns thus has no column record to fill.
            const int first = version_ < 200 ? 3 : 0;
            for (int c = 0; c < std::min(first, g->ColCount()); ++c) {
                d.oldColumns.push_back(columnOf(*g, c, itemOf(c, false)));
            }
            std::string r = blank();
            encodeDetailGrid(d, version_, view(r));
            out_.push_back(std::move(r));
            RecordPacker<GridColumn> columns(
                out_, size_, kGridColumnSlots,
                [](std::span<const GridColumn> s, RecordOut o) { encodeGridColumns(s, o); });
            for (int c = first; c < g->ColCount(); ++c) {
                GridColumn col = columnOf(*g, c, itemOf(c, true));
                col.wrap = g->GetColWrap(c) ? 1 : 0;
                columns.add(std::move(col));
            }
            // Must run for each grid before its texts and before the next grid's record, or
            // waiting columns would end up behind them.
            columns.flush();
            if (version_ >= 200) {
                for (int c = 0; c < g->ColCount(); ++c) {
                    // Asks the grid itself, not itemOf, so a column whose item was merely hidden
                    // for this version is not mistaken for a text column.
                    if (g->GetColItemNo(c) == -1 && !g->GetColText(c).empty()) {
                        r = blank();
                        encodeGridText({static_cast<std::int16_t>(c), g->GetColText(c)}, view(r));
                        out_.push_back(std::move(r));
                    }
                }
            }
        }
    }

    void takeOffGrids() {
        for (const DesignItem* item : withPrefix("HPrt")) {
            auto* g = dynamic_cast<printables::TZEHiroiGrid*>(item->Object.get());
            if (g == nullptr) {
                continue;
            }
            const int layoutNo = layoutOf(item->Name);
            Box box = GetObjectSize(*g);
            int rows = g->RowCount();
            // Here the page's rows replace the grid's own only if the layout has automatic rows
            // switched on, whereas detailGrids does so for each grid on the detail band. Otherwise
            // the grid keeps its own row count and height.
            if (item->Band == kDetailBand && layout_.Page.LayoutTable[static_cast<std::size_t>(
                                                 std::clamp(layoutNo, 1, 7) - 1)][kAutoColumn] == "1") {
                rows = detailRows(layoutNo);
                box.height = detailHeight(layoutNo);
            }
            TakeOffGrid t;
            t.frame = frameOf(*item, *g, box, rows);
            t.frame.linkNo = static_cast<std::int16_t>(g->LinkNo);
            // The two definitions are stored once; how often they repeat across the width is left
            // to colCount in the frame.
            for (int k = 0; k < 2; ++k) {
                t.columns[static_cast<std::size_t>(k)] = columnOf(*g, k, g->GetColItemNo(k));
            }
            std::string r = blank();
            encodeTakeOffGrid(t, view(r));
            out_.push_back(std::move(r));
        }
    }

    // Held by reference, so the document must outlive the writer and stay unchanged while it runs;
    // page_ and zOrder_ are worked out from it once, in the constructor.
    const LayoutDocument& layout_;
    bool full_;
    std::int16_t version_;
    int ppi_;
    std::size_t size_;
    PageValues page_;
    const LayoutDocument::ZOrderIndexes zOrder_;
    // Packers and direct pushes both append here, and the order of this vector is the order of the
    // records in the file.
    std::vector<std::string> out_;
    // Null means the whole layout; it is set only while selectionRecords runs.
    const std::vector<std::string>* selection_ = nullptr;
};

}  // namespace

// Compact files use version 100 where a full file would use 500, and the other versions carry over
// unchanged. As 100 lies below 200, such a file takes the old branches above: no grid items from
// 293 on, and three columns inside the grid record.
std::int16_t compactVersionFor(const std::string& fileName) {
    const std::int16_t v = versionFor(fileName);
    return v == 500 ? 100 : v;
}

// Returns the records without touching the disk. The temporary writer is used for this one call,
// which suits its giving its result away.
std::vector<std::string> LayoutFileRecords(const LayoutDocument& layout, bool full, std::int16_t version,
                                           bool headerOnly, int ppi) {
    return RecordWriter(layout, full, version, ppi).records(headerOnly);
}

// The records are complete before WriteLayoutRecords is called, so a LayoutEditError from a value
// that does not fit is thrown before writing starts.
void WriteLayoutFile(const LayoutDocument& layout, const std::string& fileName, bool headerOnly, int ppi) {
    WriteLayoutRecords(LayoutFileRecords(layout, true, versionFor(fileName), headerOnly, ppi), fileName);
}

std::vector<std::string> SelectionFileRecords(const LayoutDocument& layout,
                                              const std::vector<std::string>& selection, int ppi) {
    // Combines the compact record size with version 500, a pairing compactVersionFor does not
    // produce. A selection therefore keeps all item numbers and column texts.
    return RecordWriter(layout, false, 500, ppi).selectionRecords(selection);
}

void WriteSelectionFile(const LayoutDocument& layout, const std::vector<std::string>& selection,
                        const std::string& fileName, int ppi) {
    WriteLayoutRecords(SelectionFileRecords(layout, selection, ppi), fileName);
}

// Same steps as WriteLayoutFile, but with the shorter record and the version mapped by
// compactVersionFor.
void WriteCompactLayoutFile(const LayoutDocument& layout, const std::string& fileName, bool headerOnly,
                            int ppi) {
    WriteLayoutRecords(LayoutFileRecords(layout, false, compactVersionFor(fileName), headerOnly, ppi),
                       fileName);
}

}  // namespace layouteditor
