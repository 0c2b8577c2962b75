/*
 * Prints a range of the item master as a list in which every item class starts on a new page.
 * RunItemMasterList creates the form, loads the layout, sets the code range and calls PrintPages,
 * in that order. TblHin is the cursor that moves through the printed rows, TblHin0 a second one on
 * the same table used for counting, and TblHme gives the class name for the page. PrintPages fills
 * rows while the current row's class equals the page's class and pads the rest of the page. It
 * closes the tables when it ends, also on an exception, so a form prints once.
 */
#include "printing/tfrmqr4.h"

#include <cstddef>
#include <utility>

#include "core/amountrows.h"
#include "core/rounding.h"
#include "core/schema.h"
#include "core/settingsrecord.h"
#include "core/tfrmdbm.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "printables/tzeprintablesize.h"
#include "printing/estimatereport.h"
#include "printing/headerlabels.h"
#include "printing/itempicture.h"
#include "printing/layoutslots.h"
#include "printing/materialreport.h"
#include "printing/nothingtoprint.h"
#include "printing/numberitems.h"
#include "printing/reportprogress.h"
#include "printing/zeqrio.h"

namespace printing {

namespace {

using printables::TZEQRLabel;

// Stands in for the upper end when the requested last code is 0.
constexpr std::int32_t kLastItemCode = 99999;

// The labour factors 歩掛１-歩掛５ and the fields they print.
struct ItemListFactor {
    int item;
    const char* field;
};
constexpr ItemListFactor kItemListFactors[] = {
    {129, "fKake1"}, {130, "fKake2"}, {174, "fKake3"}, {175, "fKake4"}, {300, "fKake5"}};

// Texts printed as the item master holds them.
constexpr ItemListFactor kItemListTexts[] = {
    {306, "fURL"}, {305, "fTiiki"}, {177, "fExpCD1"}, {301, "fExpCD2"}};

// Reads the current row, so callers check for the end of the table first.
int itemClassOfRow(db::Table& items) {
    return ItemClassOf(items.field("fCD").asInteger());
}

}  // namespace

ItemListTables ItemListTablesOf(core::TFrmDbm& dbm) {
    std::optional<int> hikCD;
    if (dbm.TblDrv.active() && !dbm.TblDrv.isEmpty()) {
        hikCD = core::SettingsRecord(dbm.TblDrv).fHikCD();
    }
    return ItemListTables{dbm.Session2, std::string(core::kAliasHin), core::TablePlace::Of(dbm.TblHme),
                          core::TablePlace::Of(dbm.TblHik), hikCD};
}

TFrmQr4::TFrmQr4(const ItemListTables& tables)
    : TblHin(tables.ItemSession, tables.ItemDatabase, std::string(core::tablefile::M8HINMEI)),
      TblHin0(tables.ItemSession, tables.ItemDatabase, std::string(core::tablefile::M8HINMEI)),
      TblHme(*tables.Hme.Session, tables.Hme.Database, tables.Hme.Table),
      TblHik(*tables.Hik.Session, tables.Hik.Database, tables.Hik.Table),
      Today(&text::today),
      tables_(tables) {
    ReportKind = 4;
    FormCreate();
}

TFrmQr4::~TFrmQr4() {
    CloseTables();
}

void TFrmQr4::FormCreate() {
    TblHin.open();
    TblHin0.open();
    // Counted before SetCodeRange narrows this table, so it is the size of the whole master, the
    // second number in item 131.
    wholeCount_ = TblHin0.recordCount();
    if (TblHik.exists()) {
        TblHik.open();
        // The row is located once here and stays current for the whole run; FillPageLabels reads
        // the name from it.
        if (tables_.HikCD) {
            TblHik.locate("fCD", db::Value(*tables_.HikCD));
        }
    }
    if (TblHme.exists()) {
        TblHme.open();
    }
}

void TFrmQr4::CloseTables() {
    TblHin.close();
    TblHin0.close();
    TblHme.close();
    TblHik.close();
}

// An end code of 0 leaves the range open upwards, and the caller gets back the end really used:
// 1000 and 0 become 1000 to 99999.
void TFrmQr4::SetCodeRange(std::int32_t& from, std::int32_t& to) {
    if (to == 0) {
        to = kLastItemCode;
    }
    TblHin.setRange({db::Value(from)}, {db::Value(to)});
    TblHin.first();
    // With no item in the range the counting table is left as it was; PrintPages then finds TblHin
    // at its end and throws NothingToPrint.
    if (TblHin.eof()) {
        return;
    }
    TblHin0.setRange({db::Value(from)}, {db::Value(to)});
    countText_.reset();
}

// The first page uses PageKind, later ones kind 2; anything outside 1 to kPageDesigns also becomes
// 2, which keeps the result valid as an index.
int TFrmQr4::PageKindIndex() const {
    const int k = PageNo <= 1 ? PageKind : 2;
    return k >= 1 && k <= kPageDesigns ? k : 2;
}

int TFrmQr4::DesignFor(int slot) const {
    return TFrmQr0::DesignFor(slot, PageKindIndex());
}

void TFrmQr4::PrintPages() {
    struct Closer {
        TFrmQr4& form;
        ~Closer() { form.CloseTables(); }
    } closer{*this};

    TblHin.first();
    // Tested before BeginRun, so an empty list throws without a run having been started.
    if (TblHin.eof()) {
        throw NothingToPrint();
    }
    BeginRun();
    countText_.reset();
    PageKind = 1;
    int rowClass = TblHin.eof() ? 0 : itemClassOfRow(TblHin);
    const long double top = printables::RoundHalfAway(QR0.Page.TopMargin);
    bool firstPage = true;
    bool ended = false;
    // TblHin0 has the same range as TblHin but is never moved by the loop, which gives the
    // progress display a steady total.
    const auto rowsInRange = static_cast<std::size_t>(TblHin0.recordCount());
    std::size_t rowsDone = 0;
    while (!ended && !TblHin.eof() && Tag == 0) {
        if (CancelCheck() || PastPrintRange()) {
            break;
        }
        if (!firstPage) {
            StartNextPage();
        }
        firstPage = false;
        // pageClass stays fixed for all pages of this class, while rowClass follows the cursor;
        // their difference is what ends the class.
        const int pageClass = rowClass;
        // Must come before the header is printed, because the page labels read the class row found
        // here.
        classFound_ = TblHme.active() && TblHme.findKey({db::Value(pageClass)});
        PrintPageHeader(top);
        // Every class starts on a page of its own; a class longer than a page goes on over further
        // pages, each with the header.
        bool firstOfClass = true;
        // With 25 items in a class and 10 rows a page, the class takes three pages, the last with
        // five padded rows; the outer loop then opens the next class on a fourth page.
        while (!TblHin.eof() && rowClass == pageClass && Tag == 0) {
            if (!firstOfClass) {
                if (PastPrintRange()) {
                    ended = true;
                    break;
                }
                StartNextPage();
                PrintPageHeader(top);
            }
            firstOfClass = false;
            const int rows = DetailRows[static_cast<std::size_t>(PageKindIndex())];
            const int e = DesignFor(kDetailSlot);
            // The page's own detail design sets the rows' clip and the page-level grids.
            DetailRowHeight = static_cast<std::int32_t>(BandHeight(kDetailSlot, e));
            long double y = top + BandHeight(kPageHeaderSlot, DesignFor(kPageHeaderSlot)) +
                            BandHeight(kColumnHeaderSlot, DesignFor(kColumnHeaderSlot));
            for (RowOnPage = 1; RowOnPage <= rows && Tag == 0; ++RowOnPage) {
                if (CancelCheck()) {
                    break;
                }
                PrintDetailRow(y, rowClass, pageClass);
                // Once the class changes, the cursor waits on the first row of the next class
                // while the remaining rows of the page are padded.
                if (!TblHin.eof() && rowClass == pageClass) {
                    ++rowsDone;
                    if (Progress != nullptr) {
                        Progress->ShowCount(rowsDone, rowsInRange, "行");
                    }
                    TblHin.next();
                    // At the end of the table there is no row to read a class from; rowClass keeps
                    // its old value, and the loops stop on the end test instead.
                    if (!TblHin.eof()) {
                        rowClass = itemClassOfRow(TblHin);
                    }
                }
                y += BandHeight(kDetailSlot, e);
            }
            PrintPageFooter(y);
            EndPage();
            PageKind = 2;
            if (rows <= 0) {
                // A page without rows would never move on; such layouts are refused before a run.
                ended = true;
                break;
            }
        }
    }
    EndRun();
}

void TFrmQr4::PrintPageHeader(long double y) {
    const int h = DesignFor(kPageHeaderSlot);
    const int c = DesignFor(kColumnHeaderSlot);
    const int e = DesignFor(kDetailSlot);
    FillPageLabels(1, h);
    if (Tag != 0 || PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    DrawListHeader(*this, {h, c, e}, y, QR0.Page.LeftMargin - 10, PageNo > 1);
}

void TFrmQr4::PrintDetailRow(long double y, int rowClass, int pageClass) {
    ClearDetailRow(*this);
    const int e = DesignFor(kDetailSlot);
    // Set before the test for a data row, so padded rows carry a number too. It counts from 1 on
    // each page and is not a running number of the items.
    if (auto* number = ItemLabel(20 + e, 24)) {
        number->SetCaption(std::to_string(RowOnPage));
    }
    if (!TblHin.eof() && rowClass == pageClass) {
        FillDetailLabels(e);
    }
    if (Tag != 0 || PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    PageCanvas->setBrush({print::kWhite, print::BrushStyle::Solid});
    const int rowTop = TenthMmToPixelY(DpiY, y) - PageOffsetY;
    PageCanvas->setClipRect(print::Rect{
        TenthMmToPixelX(DpiX, QR0.Page.LeftMargin) - PageOffsetX,
        rowTop,
        PageWidth,
        TenthMmToPixelY(DpiY, y + DetailRowHeight) - PageOffsetY,
    });
    PrintBand(QRBand2, 2, y, e);
    if (PageCanvas != nullptr) {
        PageCanvas->setClipRect(std::nullopt);
    }
}

void TFrmQr4::fillName(int design) {
    const int prefix = 20 + design;
    auto* name = ItemLabel(prefix, 26);
    // A layout without the main name label prints none of the name's parts, even if it has labels
    // for the second and third.
    if (name == nullptr) {
        return;
    }
    auto* name2 = ItemLabel(prefix, 150);
    auto* name3 = ItemLabel(prefix, 323);
    const ItemNameParts parts =
        SplitItemName(TblHin.field("fMei").asString(), name2 != nullptr, name3 != nullptr, HinUBFlg);
    name->SetCaption(parts.name);
    if (name3 != nullptr && !parts.name3.empty()) {
        name3->SetCaption(parts.name3);
    }
    if (name2 != nullptr && !parts.name2.empty()) {
        name2->SetCaption(parts.name2);
    }
}

void TFrmQr4::FillDetailLabels(int design) {
    const int prefix = 20 + design;
    const auto set = [&](int item, const std::string& s) {
        if (auto* l = ItemLabel(prefix, item)) {
            l->SetCaption(s);
        }
    };
    const auto number = [&](const char* field) { return core::NumberOf(TblHin.field(field)); };

    set(25, TblHin.field("fHinban").asString());
    fillName(design);
    set(28, TblHin.field("fTani").asString());
    // Items 29, 46 and 325 take their prices from fTanka, fGenka and fTeika; FormatPriceLabel
    // picks the field by item number.
    FormatPriceLabel(prefix, 29);
    FormatPriceLabel(prefix, 46);
    set(67, TblHin.field("fHinsyu").asString());
    set(68, std::to_string(TblHin.field("fCD").asInteger()));
    // The format's last section applies to zero: a factor of 0.25 prints 0.2500, a factor of 0
    // prints nothing.
    for (const ItemListFactor& f : kItemListFactors) {
        set(f.item, text::formatFloat("0.0000;;#", number(f.field)));
    }
    set(76, text::formatFloat("#", TblHin.field("fRi1").asInteger()));
    set(78, text::formatFloat("#", TblHin.field("fRi2").asInteger()));
    const std::string setFlag = TblHin.field("fSetFlg").asString();
    if (setFlag == "1") {
        set(176, "ｾｯﾄ");
    } else if (setFlag == "2") {
        set(176, "子品番");
    }
    if (const db::Field image = TblHin.field("fImage"); !image.isNull()) {
        SetItemPicture(*this, prefix, image.asBlob());
    }
    for (const ItemListFactor& t : kItemListTexts) {
        set(t.item, TblHin.field(t.field).asString());
    }
    set(277, text::formatFloat("0.##;;#", number("fHokyu")));
    FormatPriceLabel(prefix, 325);
}

// Any item other than 29 and 46 reads fTeika, so a new price item needs its own case here.
void TFrmQr4::FormatPriceLabel(int prefix, int item) {
    const char* field = item == 29 ? "fTanka" : item == 46 ? "fGenka" : "fTeika";
    const core::Money value = AmountOf(TblHin, field);
    const bool blankZero = ReportOptions[3] != 0;
    // Returning early leaves the label as ClearDetailRow left it for this row.
    if (blankZero && value == core::Money{}) {
        return;
    }
    FormatNumberItem(*this, prefix, item, value, DecimalAlign, core::PriceDecimals, ReportOptions[1] != 0,
                     blankZero);
}

void TFrmQr4::PrintPageFooter(long double y) {
    const int f = DesignFor(kPageFooterSlot);
    FillPageLabels(3, f);
    if (Tag != 0 || PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    PageCanvas->setBrush({print::kWhite, print::BrushStyle::Solid});
    // The clip runs from the footer's top to the bottom of the page, so footer objects cannot
    // reach up into the rows.
    PageCanvas->setClipRect(print::Rect{
        TenthMmToPixelX(DpiX, QR0.Page.LeftMargin) - PageOffsetX,
        TenthMmToPixelY(DpiY, y) - PageOffsetY,
        PageWidth,
        PageHeight,
    });
    FillGridBackgrounds(3, f, y);
    PrintBand(QRBand2, 3, y, f);
    if (PageCanvas != nullptr) {
        PageCanvas->setClipRect(std::nullopt);
    }
}

// Serves the page header as band 1 and the footer as band 3, so either can show the same items;
// band 3 with design 2 gives the prefix 32.
void TFrmQr4::FillPageLabels(int band, int design) {
    const int prefix = 10 * band + design;
    const auto set = [&](int item, const std::string& s) {
        if (auto* l = ItemLabel(prefix, item)) {
            l->SetCaption(s);
        }
    };
    // The date comes from the replaceable Today function, with the system date as a fallback when
    // it is empty.
    FillTodayLabels(*this, prefix, Today ? Today() : text::today());
    if (const std::optional<std::string> page = PageNumberText(*this, SectionPageNo)) {
        set(2, *page);
    }
    if (tables_.HikCD) {
        set(98, std::to_string(*tables_.HikCD));
    }
    // A class without its row in the class table prints no name rather than another class's.
    set(127, classFound_ ? TblHme.field("fMei").asString() : std::string(" "));
    set(128, classFound_ ? TblHme.field("fHinsyu").asString() : std::string(" "));
    // Counted once per run and code range: a page count over the whole master on every page head
    // and foot cost more than the page itself.
    if (!countText_) {
        // For 120 items in the range out of 3500 this prints 120/3500. SetCodeRange and PrintPages
        // drop the stored text, so it is counted afresh after a change of range.
        countText_ = std::to_string(TblHin0.recordCount()) + "/" + std::to_string(wholeCount_);
    }
    set(131, *countText_);
    if (TblHik.active() && !TblHik.eof()) {
        set(132, TblHik.field("fMei").asString());
    }
}

int RunItemMasterList(const ItemListRequest& request, const ItemListTables& tables,
                      const std::function<void(TFrmQr4&)>& prepare) {
    TFrmQr4 form(tables);
    form.PreviewMode = request.PreviewMode;
    form.UsePrinterPaper = request.UsePrinterPaper;
    form.QR0.ReportTitle = kItemListTitle;
    form.SetPrintRange(request.Range);
    // The caller's hook runs after the output settings and before the layout is loaded, so it must
    // not rely on the layout's labels.
    if (prepare) {
        prepare(form);
    }
    // A refused layout throws before the first page; the form's destructor then closes the tables.
    if (const auto refused = form.LoadRunLayout(request.LayoutFile, request.DesignDpi, {}, false)) {
        throw ItemListLayoutRefused(*refused);
    }
    // Copies, because SetCodeRange may replace the end code and the request is constant.
    std::int32_t from = request.FromCode;
    std::int32_t to = request.ToCode;
    form.SetCodeRange(from, to);
    form.PrintPages();
    return form.Tag;
}

}  // namespace printing
