/*
 * Prints an estimate as a chain of sections, filling label captions from the database tables first
 * and then drawing the bands that hold them. PrintPages drives the run: NextSection picks an item,
 * narrows Tables.Mei to its lines and counts them, and each page then gets a header, its rows and
 * a footer. Tables.Mei and lineNo_ advance together, and lineNo_ tells both where a section ends
 * and which page is its last. FillLineLabels also adds up the totals shown by the footer and the
 * brought-forward row, so each row must be filled once, before its footer.
 */
#include "printing/tfrmqr1.h"

#include <QByteArray>
#include <QImage>
#include <stdexcept>
#include <string>

#include "core/amountrows.h"
#include "core/linecode.h"
#include "core/settingsrecord.h"
#include "platform/db/table.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "printables/tzeprintablesize.h"
#include "printing/estimatereport.h"
#include "printing/layoutslots.h"
#include "printing/numberitems.h"
#include "printing/zeqrio.h"

namespace printing {

namespace {

using core::Money;
using printables::RoundHalfAway;

constexpr int kItemNameItem = 26;
constexpr int kPictureItem = 293;

bool kindIn(int kind, std::initializer_list<int> kinds) {
    for (int k : kinds) {
        if (k == kind) {
            return true;
        }
    }
    return false;
}

// The page designs of a page kind for the four band slots.
struct KindDesigns {
    int header;
    int column;
    int detail;
    int footer;
};

// A page kind need not use designs of its own number: DesignMap gives, slot by slot, the design
// whose labels and band heights apply. Kind 2 can take its header from design 1 and its rows from
// design 2.
KindDesigns designsOf(const ReportLayoutState& s, int p) {
    return {s.DesignMap[kPageHeaderSlot][p], s.DesignMap[kColumnHeaderSlot][p], s.DesignMap[kDetailSlot][p],
            s.DesignMap[kPageFooterSlot][p]};
}

}  // namespace

TFrmQr1::TFrmQr1(const EstimateReportTables& tables) : EstimateReportForm(tables) {
    FormCreate();
}

void TFrmQr1::FormCreate() {
    SelectPrintHeader();
}

int TFrmQr1::CurrentPageKind() const {
    return PageKindOfPage(PageNo <= 1, PageKind);
}

int TFrmQr1::CurrentItem() {
    return Tables.Kbn.field("fKouNo").asInteger();
}

// With ReportOptions[4] set, the format holds only an optional digit, so a zero comes out empty;
// otherwise a zero prints as 0.
std::string TFrmQr1::AmountFormat(bool footer) const {
    const bool zeroBlank = ReportOptions[4] != 0;
    if (zeroBlank) {
        return "#";
    }
    return footer ? "#0" : "0";
}

// A label the layout lacks is passed over, so callers may set an item without checking that the
// design has it. The prefix joins band and design: a detail row of design 2 looks under 22.
void TFrmQr1::SetDetail(int d, int item, const std::string& text, const char* suffix) {
    if (auto* label = Find<printables::TZEQRLabel>(ItemLabelName(20 + d, item) + suffix)) {
        label->SetCaption(text);
    }
}

void TFrmQr1::SetFooter(int f, int item, const std::string& text) {
    if (auto* label = Find<printables::TZEQRLabel>(ItemLabelName(30 + f, item))) {
        label->SetCaption(text);
    }
}

// ---- Sections ----

void TFrmQr1::SetItemNameLabels(int kouNo) {
    db::Table& mei = Tables.Mei;
    if (!linkNamesRead_) {
        // One walk over the estimate's lines instead of a look-up per section.
        linkNamesRead_ = true;
        // The estimate number alone as key spans the lines of all its items. This replaces
        // whatever range the shared table had, so the caller has to set the section's range again
        // afterwards.
        mei.setRange({Tables.MisNo}, {Tables.MisNo});
        for (mei.first(); !mei.eof(); mei.next()) {
            const std::optional<int> code = core::ReadCode(mei.field("fHinCD"));
            if (code && core::IsLinkCode(*code)) {
                // The link code is the number of the item it leads to, which is why the map is
                // searched by kouNo. When several lines link to one item, try_emplace keeps the
                // first name.
                linkNames_.try_emplace(*code, mei.field("fMei").asString());
            }
        }
        mei.cancelRange();
    }
    const auto it = linkNames_.find(kouNo);
    if (it == linkNames_.end()) {
        return;
    }
    for (int band = 1; band <= 3; ++band) {
        for (int design = 1; design <= kPageDesigns; ++design) {
            if (auto* label = Find<printables::TZEQRLabel>(ItemLabelName(band * 10 + design, 35))) {
                label->SetCaption(it->second);
            }
        }
    }
}

bool TFrmQr1::NextSection() {
    PageAmountTotal = {};
    RunningAmountTotal = {};
    PageListTotal = {};
    RunningListTotal = {};
    RowOnPage = 0;
    BroughtForwardPending = false;
    // The cover takes no item: the item table stays where it is, and once PrintPages has cleared
    // the flag, the next call prepares that same item.
    if (FirstPageWithoutRows) {
        return true;
    }
    db::Table& kbn = Tables.Kbn;
    db::Table& mei = Tables.Mei;
    mei.cancelRange();
    mei.setIndexName("");
    // A current item of 0, the whole estimate, is exempt from the skipping, so it gets a page even
    // when it has no lines.
    if (!kbn.eof() && CurrentItem() != 0) {
        // Items without lines print nothing.
        while (!kbn.eof()) {
            const int kouNo = CurrentItem();
            mei.setRange({Tables.MisNo, kouNo}, {Tables.MisNo, kouNo});
            if (!mei.isEmpty()) {
                break;
            }
            kbn.next();
        }
    }
    if (kbn.eof()) {
        return false;
    }
    const int kouNo = CurrentItem();
    PageKind = SectionPageKind(kouNo, PageNo <= 1, kbn.field("fLayout").asInteger());
    if (PageKind < 1 || PageKind > kPageDesigns) {
        // A design number the layouts do not have: the later pages' design.
        PageKind = 2;
    }
    DetailRowHeight = BandHeights[kDetailSlot][DesignMap[kDetailSlot][PageKind]];
    if (kouNo > 0) {
        SetItemNameLabels(kouNo);
    }
    // The range is set again because SetItemNameLabels may have walked the whole estimate and
    // dropped it. The count must come from this range, as lineNo_ is measured against it.
    mei.setRange({Tables.MisNo, kouNo}, {Tables.MisNo, kouNo});
    lineCount_ = mei.recordCount();
    if (lineCount_ == 0 && kouNo > 0) {
        return false;
    }
    mei.first();
    SelectPrintHeader();
    return true;
}

// Leaves Tables.Prh on the record that the page header and footer read later. The item's own
// number wins when the table has it; otherwise a default code is worked out from the item, its
// first line and the settings. That second way moves Tables.Mei to the first line, so a call in
// the middle of a section would make its rows start over.
void TFrmQr1::SelectPrintHeader() {
    PrintHeaderFound = false;
    db::Table& kbn = Tables.Kbn;
    db::Table& prh = Tables.Prh;
    if (kbn.eof() || !prh.active()) {
        return;
    }
    const int pNo = kbn.field("fPNo").asInteger();
    if (pNo != 0 && prh.findKey({pNo})) {
        PrintHeaderFound = true;
        return;
    }
    db::Table& mei = Tables.Mei;
    std::optional<int> firstCode;
    if (mei.active() && !mei.isEmpty()) {
        mei.first();
        // A line whose code is no number counts as an ordinary line.
        firstCode = core::ReadCode(mei.field("fHinCD")).value_or(core::code::kFirstItem);
    }
    const int code = DefaultPrintHeaderCode(CurrentItem(), firstCode, Tables.Settings.fYusen() == 1);
    PrintHeaderFound = prh.findKey({code});
}

// ---- The page loop ----

void TFrmQr1::PrintPages() {
    BeginRun();
    SectionPageNo = 1;
    PageNo = 1;
    LastItemName = "?";
    const long double top = RoundHalfAway(QR0.Page.TopMargin);
    bool stopped = false;
    while (!stopped && Tag == 0 && NextSection()) {
        if (CancelCheck() || PastPrintRange()) {
            break;
        }
        if (PageNo > 1) {
            StartNextPage();
        }
        PrintPageHeader(top);
        if (FirstPageWithoutRows) {
            // The cover: no rows and no footer; the first section starts on the next page.
            DrawPageLineGrids();
            DrawPageDetailGrids();
            FirstPageWithoutRows = false;
            DrawPageLabels();
            // The cover goes round the loop without EndPage or a step in the item table, so both
            // page numbers are raised here.
            ++SectionPageNo;
            ++PageNo;
            continue;
        }
        const int kouNo = CurrentItem();
        int p = CurrentPageKind();
        int m = DetailRows[p];
        BroughtForwardPending = false;
        lineNo_ = 1;
        RowOnPage = 1;
        while (Tag != kRunCancelled) {
            // Item 0 without lines passes this test once, while lineNo_ is 1, and prints a page of
            // blank rows. Those rows raise lineNo_, so the next pass ends the section.
            if ((kouNo != 0 || lineNo_ != 1) && lineCount_ < lineNo_) {
                break;
            }
            // RowOnPage stands one above the rows printed, so it passes m after a full page: 10
            // rows leave it at 11. On the section's first pass it is 1, and the header printed
            // above the loop serves that page.
            if (RowOnPage > m) {
                if (PastPrintRange()) {
                    stopped = true;
                    break;
                }
                StartNextPage();
                PrintPageHeader(top);
            }
            p = CurrentPageKind();
            m = DetailRows[p];
            if (m <= 0) {
                // A page that takes no line would never end the section.
                throw std::runtime_error("ﾍﾟｰｼﾞﾃﾞｻﾞｲﾝ" + std::to_string(p) +
                                         "の明細行数が 0 のため印刷できません");
            }
            long double y = top + BandHeights[kPageHeaderSlot][p] + BandHeights[kColumnHeaderSlot][p];
            RowOnPage = 1;
            for (int row = 0; row < m; ++row) {
                if (CancelCheck()) {
                    break;
                }
                PrintDetailRow(y);
                ++RowOnPage;
                // A brought-forward row takes up a row but no line, so neither the table nor
                // lineNo_ moves. With 10 rows on each page and 25 lines, the pages take 10, 9 and
                // 6 lines. Blank rows still raise lineNo_ but leave the table alone.
                if (!BroughtForwardPending) {
                    if (lineNo_ <= lineCount_) {
                        Tables.Mei.next();
                    }
                    ++lineNo_;
                }
                BroughtForwardPending = false;
                y += DetailRowHeight;
            }
            if (Tag == kRunCancelled) {
                break;
            }
            PrintPageFooter(y);
            // Set only after the footer, so that the first row of the section's next page shows
            // the carried totals. If the section ends here, NextSection clears the flag before
            // another one starts.
            if (!HeaderTexts[2].empty()) {
                BroughtForwardPending = true;
            }
            EndPage();
            if (PageKind == 1 || PageKind == 2) {
                DetailRowHeight = BandHeights[kDetailSlot][2];
            }
            // Whatever kind the whole estimate opened with, PageKind is 2 once its first page is
            // done.
            if (kouNo == 0) {
                PageKind = 2;
            }
        }
        if (!stopped && Tag != kRunCancelled) {
            Tables.Kbn.next();
        }
    }
    EndRun();
}

// ---- Bands ----

void TFrmQr1::PrintPageHeader(long double y) {
    // The page totals restart with each header, while the running totals last for the section.
    // Resetting LastItemName makes a page's first item name print in full even if it repeats the
    // one above the page break.
    PageAmountTotal = {};
    PageListTotal = {};
    LastItemName = "?";
    const int p = CurrentPageKind();
    const KindDesigns ds = designsOf(*this, p);
    db::Table& prh = Tables.Prh;
    // Reads the record on which SelectPrintHeader left the table. Without a record, heading()
    // gives empty texts and the column headings below turn into spaces.
    const bool onHeader = prh.active() && !prh.eof() && !prh.isEmpty();
    auto heading = [&](const char* field) { return onHeader ? prh.field(field).asString() : std::string(); };

    // The title on page 1 is not touched here; the title mode takes effect from page 2.
    if (PageNo > 1) {
        if (auto* title = Find<printables::TZEQRLabel>(ItemLabelName(10 + ds.header, 0))) {
            switch (TitleMode) {
                case '1':
                    title->SetCaption(TitleText);
                    break;
                case '2':
                    title->SetCaption(Tables.Ken.field("fHyodai").asString());
                    break;
                case '3':
                    title->SetCaption(heading("fHyoM"));
                    break;
                default:
                    break;
            }
        }
    }
    // The number may be placed in the header, row or footer band, so item 2 is set in all three
    // and in each design. Without a number text the captions stay as they are.
    if (const std::optional<std::string> number = PageNumberText(*this, SectionPageNo)) {
        for (int band = 1; band <= 3; ++band) {
            for (int design = 1; design <= kPageDesigns; ++design) {
                if (auto* label = Find<printables::TZEQRLabel>(ItemLabelName(band * 10 + design, 2))) {
                    label->SetCaption(*number);
                }
            }
        }
    }
    // Pairs a print item with the print header field that holds its heading. Each heading is tried
    // on the page header and on the column header, since a layout may place it in either band.
    static constexpr std::pair<int, const char*> kHeadings[] = {
        {133, "fGyoM"},   {134, "fHBanM"}, {135, "fHinM"},    {136, "fSuM"},     {137, "fTaniM"},
        {138, "fTanM"},   {139, "fKinM"},  {140, "fBiM"},     {294, "fImgM"},    {308, "fYMDM"},
        {314, "fKaMeiM"}, {315, "fURLM"},  {316, "fExpCD1M"}, {317, "fExpCD2M"}, {318, "fBi2M"},
        {181, "fHin2M"},  {324, "fHin3M"}, {331, "fTeiTanM"}, {332, "fTeiKinM"},
    };
    for (const auto& [item, field] : kHeadings) {
        const std::string text = heading(field);
        for (const int prefix : {10 + ds.header, 40 + ds.column}) {
            if (auto* label = Find<printables::TZEQRLabel>(ItemLabelName(prefix, item))) {
                label->SetCaption(text.empty() ? std::string(" ") : text);
            }
        }
    }

    if (PageCanvas == nullptr) {
        return;
    }
    const int bandsHeight =
        BandHeights[kPageHeaderSlot][ds.header] + BandHeights[kColumnHeaderSlot][ds.column];
    const int clipTop = TenthMmToPixelY(DpiY, y) - PageOffsetY;
    // The top edge is raised by RuleOverhang so that rules lying on the band's upper border are
    // not cut; the bottom edge is the end of the column header.
    const print::Rect clip{TenthMmToPixelX(DpiX, QR0.Page.LeftMargin - 10) - PageOffsetX,
                           clipTop - RuleOverhang(DpiY), PageWidth,
                           clipTop + TenthMmToPixelY(DpiY, bandsHeight)};
    if (Tag == kRunCancelled) {
        return;
    }
    PageCanvas->setClipRect(clip);
    FillGridBackgrounds(1, ds.header, y);
    PrintBand(QRBand1, 1, y, ds.header);
    long double columnTop = y;
    // Both bands are drawn from the page's top, not from their own upper edge. When the kind has
    // no column header design of its own, the band is shifted by the difference between the two
    // page header heights: margin 100, this page's header 300 and the other design's 500 give 100
    // + 300 - 500 = -100.
    if (PageNo > 1 && OwnDesignFlags[kColumnHeaderSlot][p] == 0) {
        columnTop = RoundHalfAway(QR0.Page.TopMargin + BandHeights[kPageHeaderSlot][p] -
                                  BandHeights[kPageHeaderSlot][ds.column]);
    }
    PrintBand(QRBand1, 4, columnTop, ds.column);
    if (PageCanvas != nullptr) {
        PageCanvas->setClipRect(std::nullopt);
    }
    // Painted once for the page and before its first row, as later painting would cover the rows.
    // The clip has to be lifted by now because it ends at the column header.
    FillGridBackgrounds(2, ds.detail, y);
}

// The labels are filled before the check for a canvas, so the totals grow even when nothing is
// drawn. BroughtForwardPending still describes this row, because PrintPages clears it only after
// the call.
void TFrmQr1::PrintDetailRow(long double y) {
    FillLineLabels();
    if (Tag == kRunCancelled || PageCanvas == nullptr) {
        return;
    }
    PageCanvas->setBrush({print::kWhite, print::BrushStyle::Solid});
    // Blank and brought-forward rows show no line's numbers.
    const bool broughtForward = BroughtForwardPending && !HeaderTexts[2].empty();
    DetailLines = LinesDone() || broughtForward ? nullptr : &Tables.Mei;
    PrintDetailBand(QRBand2, 2, y, designsOf(*this, CurrentPageKind()).detail);
}

void TFrmQr1::FillItemName(int d) {
    TComponent* component = FindComponent(ItemLabelName(20 + d, kItemNameItem));
    auto* name = component != nullptr ? component->As<printables::TZEQRLabel>() : nullptr;
    if (name == nullptr) {
        return;
    }
    // A repeat mark sets the label to left alignment, which would stay for the following rows; the
    // designed alignment is therefore restored from the component's Tag each time.
    name->SetAlignment(DesignedAlignment(component->Tag));
    auto* name2 = Find<printables::TZEQRLabel>(ItemLabelName(20 + d, 150));
    auto* name3 = Find<printables::TZEQRLabel>(ItemLabelName(20 + d, 323));
    const ItemNameParts parts =
        SplitItemName(Tables.Mei.field("fMei").asString(), name2 != nullptr, name3 != nullptr, HinUBFlg);
    if (name3 != nullptr && !parts.name3.empty()) {
        name3->SetCaption(parts.name3);
    }
    if (name2 != nullptr && !parts.name2.empty()) {
        name2->SetCaption(parts.name2);
    }
    std::string caption = parts.name;
    // Only the first part of the split name is compared. With grouping on, the rows A, A, B print
    // A, RepString, B.
    if (GroupItemNames) {
        if (caption != LastItemName) {
            LastItemName = caption;
        } else {
            caption = RepString;
            name->SetAlignment(printables::TAlignment::taLeftJustify);
        }
    } else {
        LastItemName = "?";
    }
    name->SetCaption(caption);
}

void TFrmQr1::FillPicture(int d) {
    // For detail design 2 the names are IPr22293 for the image and KPr22293 for the label whose
    // size and alignment frame it. Without both, the design shows no picture.
    const std::string digits = std::to_string(20 + d) + "293";
    auto* image = Find<TQRImage>("IPr" + digits);
    auto* box = Find<printables::TZEQRLabel>("KPr" + digits);
    if (image == nullptr || box == nullptr) {
        return;
    }
    const std::string bytes = Tables.Mei.field("fImage").asBlob();
    // A picture that does not decode is left out; the line prints without it.
    LinePictures::Picture* picture = LinePictureCache.Find(bytes);
    if (picture == nullptr) {
        return;
    }
    const printables::TZEPrintableSize& b = box->Size();
    const long double boxW = b.Width();
    const long double boxH = b.Height();
    const long double pw = picture->own.width();
    const long double ph = picture->own.height();
    long double width = 0;
    long double height = 0;
    // Fits the picture into the box and keeps its proportions. A box of 400 by 200 and a picture
    // of 800 by 600 would need a height of 300 at full width, so the height becomes 200 and the
    // width 200 / 600 * 800, rounded to 267.
    if (boxH >= boxW / pw * ph) {
        width = boxW;
        height = RoundHalfAway(boxW / pw * ph);
    } else {
        height = boxH;
        width = RoundHalfAway(boxH / ph * pw);
    }
    long double left = image->Size().Left;
    switch (box->Alignment()) {
        case printables::TAlignment::taRightJustify:
            left = b.Left() + boxW - width;
            break;
        case printables::TAlignment::taCenter:
            // The cast makes this an integer division: a spare width of 133 moves the picture by
            // 66.
            left = b.Left() + static_cast<long long>(boxW - width) / 2;
            break;
        default:
            break;
    }
    image->Picture = LinePictureCache.Image(*picture, bytes, LinePicturePixels(*this, width, height));
    image->SetSize({height, left, image->Size().Top, width});
}

void TFrmQr1::FillLineLabels() {
    const int d = designsOf(*this, CurrentPageKind()).detail;
    // Labels keep their captions between rows, so whatever this line does not set would show the
    // previous line's value. QRBand2 holds the footer's items too; the prefix 2 in the name
    // confines the clearing to detail items, in all designs.
    for (const TComponent* c : QRBand2.Children()) {
        const std::string& n = c->Name();
        if (n.size() >= 4 && n.compare(0, 4, "KPr2") == 0) {
            if (auto* label = c->As<printables::TZEQRLabel>()) {
                label->SetCaption(" ");
            }
        } else if (n.size() >= 8 && n.compare(0, 4, "IPr2") == 0 && n.compare(5, 3, "293") == 0) {
            if (auto* image = c->As<TQRImage>()) {
                image->Picture = QImage();
            }
        }
    }
    if (LinesDone()) {
        return;
    }
    const std::string fmt = AmountFormat(false);
    // No line has been added on this page yet, so the running totals are those up to the end of
    // the previous page. Returning here leaves the current line for the next row.
    if (!HeaderTexts[2].empty() && BroughtForwardPending) {
        SetDetail(d, 26, HeaderTexts[2]);
        SetDetail(d, 30, text::formatFloat(fmt, RunningAmountTotal.toReal()));
        SetDetail(d, 326, text::formatFloat(fmt, RunningListTotal.toReal()));
        return;
    }

    db::Table& mei = Tables.Mei;
    const int prefix = 20 + d;
    const int kind = mei.field("fGyoKu").asInteger();
    const bool comment = kind == core::linekind::kComment;
    // A comment line may still carry figures: quantity and prices print if its quantity is not
    // zero, and amounts print if they are not zero themselves.
    const bool commentWithoutQuantity = comment && AmountOf(mei, "fMSu") == Money{};
    const int taxMode = text::parseInt(Tables.Ken.field("fZSyori").asString()).value_or(0);

    auto date = [&](const std::string& format) {
        const db::Field f = mei.field("fDate");
        return f.isNull() ? std::string(" ") : text::formatDateTime(format, f.asFloat());
    };
    SetDetail(d, 299, date(DateFormat));
    SetDetail(d, 24, mei.field("fGyoNo").asString());
    SetDetail(d, 25, mei.field("fHinban").asString());
    FillItemName(d);
    if (kindIn(kind, {0, 1, 2, 3, 6, 7}) && !commentWithoutQuantity) {
        FormatQuantityItem(*this, mei, prefix, 27, DecimalAlign, ReportOptions[1] != 0,
                           ReportOptions[2] != 0);
    }
    if (kindIn(kind, {0, 1, 2, 3, 6, 7})) {
        SetDetail(d, 28, mei.field("fTani").asString());
    }
    if (kindIn(kind, {0, 1, 2, 3, 6}) && !commentWithoutQuantity) {
        for (const int item : {29, 325}) {
            FormatPriceItem(*this, mei, prefix, item, DecimalAlign, taxMode, ReportOptions[1] != 0,
                            ReportOptions[0], ReportOptions[3] != 0);
        }
    }
    // Tax mode 3 takes the amount from fSouKin, and that same value goes into the totals below.
    const Money amount = AmountOf(mei, taxMode == 3 ? "fSouKin" : "fKin");
    const Money listAmount = AmountOf(mei, "fTeiKin");
    if (kindIn(kind, {0, 1, 2, 3, 4, 5, 6, 11})) {
        SetDetail(d, 30, comment && amount == Money{} ? " " : text::formatFloat(fmt, amount.toReal()));
        SetDetail(d, 326,
                  comment && listAmount == Money{} ? " " : text::formatFloat(fmt, listAmount.toReal()));
    }
    SetDetail(d, 31, mei.field("fBikou").asString());
    // The words go to separate labels with the suffix C, apart from the numeric labels of items 29
    // and 30.
    if (kind == core::linekind::kPriceWord) {
        SetDetail(d, 29, mei.field("fTanStr").asString(), "C");
        SetDetail(d, 30, mei.field("fKinStr").asString(), "C");
    }
    // Checking for the label first saves a key search on each row when the design does not show
    // this item. If the search finds nothing, the label keeps the space set above.
    if (Find<printables::TZEQRLabel>(ItemLabelName(prefix, 143)) != nullptr && Tables.Hat.active()) {
        const db::Field hatCD = mei.field("fHatCD");
        if (!hatCD.isNull() && Tables.Hat.findKey({hatCD.asInteger()})) {
            SetDetail(d, 143, Tables.Hat.field("fMei").asString());
        }
    }
    SetDetail(d, 76, text::formatFloat(AmountFormat(true), mei.field("fRitsu1").asInteger()));
    SetDetail(d, 78, text::formatFloat(AmountFormat(true), mei.field("fRitsu2").asInteger()));
    FillPicture(d);
    SetDetail(d, 302, date(YearFormat));
    SetDetail(d, 303, date("mm"));
    SetDetail(d, 304, date("dd"));
    SetDetail(d, 313, mei.field("fBikou2").asString());
    SetDetail(d, 290, mei.field("fKake1").asString());
    SetDetail(d, 291, mei.field("fKaMei0").asString());
    SetDetail(d, 306, mei.field("fURL").asString());
    SetDetail(d, 177, mei.field("fExpCD1").asString());
    SetDetail(d, 301, mei.field("fExpCD2").asString());

    // Kinds 5, 6 and 11 print an amount above but are left out of the totals. A line of kind 1
    // with 1000 followed by one of kind 5 with 1000 adds 1000, not 2000.
    if (kindIn(kind, {0, 1, 2, 3, 4})) {
        PageAmountTotal += amount;
        RunningAmountTotal += amount;
        PageListTotal += listAmount;
        RunningListTotal += listAmount;
    }
}

void TFrmQr1::PrintPageFooter(long double y) {
    FillFooterLabels();
    const int f = designsOf(*this, CurrentPageKind()).footer;
    if (PageCanvas == nullptr || Tag == kRunCancelled) {
        return;
    }
    // The clip reaches from the end of the rows down to the page's lower edge, so the footer's own
    // height is not needed.
    const print::Rect clip{TenthMmToPixelX(DpiX, QR0.Page.LeftMargin - 5) - PageOffsetX,
                           TenthMmToPixelY(DpiY, y) - PageOffsetY - RuleOverhang(DpiY), PageWidth,
                           PageHeight};
    PageCanvas->setClipRect(clip);
    PageCanvas->setBrush({print::kWhite, print::BrushStyle::Solid});
    FillGridBackgrounds(3, f, y);
    PrintBand(QRBand2, 3, y, f);
    if (PageCanvas != nullptr) {
        PageCanvas->setClipRect(std::nullopt);
    }
}

void TFrmQr1::FillFooterLabels() {
    if (ReportKind != 1) {
        return;
    }
    const int f = designsOf(*this, CurrentPageKind()).footer;
    const bool last = LastPageOfSection();
    const std::string fmt = AmountFormat(true);
    db::Table& prh = Tables.Prh;
    const bool onHeader = PrintHeaderFound && prh.active() && !prh.eof();
    const std::string moji1 = onHeader ? prh.field("fMoji1").asString() : std::string();
    const std::string moji2 = onHeader ? prh.field("fMoji2").asString() : std::string();
    const std::string carry = FooterCarryText(*this, last, PrintHeaderFound, moji1, moji2);
    SetFooter(f, 32, carry.empty() ? std::string(" ") : carry);
    const bool running = RunningTotalsOnPage(*this, last);
    // Page totals of 1000, 2000 and 500 give running totals of 1000, 3000 and 3500. Item 34 shows
    // the page's own total, item 33 the running one where the settings allow it, and item 141 the
    // 3500 on the last page alone. Items 328 to 330 do the same for list prices.
    SetFooter(f, 33, running ? text::formatFloat(fmt, RunningAmountTotal.toReal()) : " ");
    SetFooter(f, 34, text::formatFloat(fmt, PageAmountTotal.toReal()));
    SetFooter(f, 141, last ? text::formatFloat(fmt, RunningAmountTotal.toReal()) : " ");
    SetFooter(f, 328, running ? text::formatFloat(fmt, RunningListTotal.toReal()) : " ");
    SetFooter(f, 329, text::formatFloat(fmt, PageListTotal.toReal()));
    SetFooter(f, 330, last ? text::formatFloat(fmt, RunningListTotal.toReal()) : " ");
}

}  // namespace printing
