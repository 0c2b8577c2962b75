/*
 * Prints a list of estimate files, one detail row per file. Each file is read into the work
 * folder's tables under one fixed key, its header row fills the row's labels and adds to
 * RunningTotals, and the read is then rolled back. PrintPages drives this page by page:
 * readPageRows reads the page's files ahead and keeps their captions, PrintDetailRow puts the
 * captions back and draws them, and the footer prints the totals so far. A file that cannot be
 * read leaves a blank row and is collected in DamagedFiles, which is reported after the last page.
 * RunEstimateList sets the form up in the order the steps depend on.
 */
#include "printing/tfrmqr7.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "core/itemtree.h"
#include "core/rounding.h"
#include "core/schema.h"
#include "core/settingsrecord.h"
#include "core/taxtotals.h"
#include "core/tfrmdbm.h"
#include "docfiles/estimateformat.h"
#include "docfiles/filedamage.h"
#include "docfiles/recordfile.h"
#include "platform/db/database.h"
#include "platform/db/openforscope.h"
#include "platform/db/session.h"
#include "platform/os/filenames.h"
#include "platform/text/ascii.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "printables/tzeprintablesize.h"
#include "printing/estimatereport.h"
#include "printing/headerlabels.h"
#include "printing/layoutslots.h"
#include "printing/materialreport.h"
#include "printing/numberitems.h"
#include "printing/zeqrio.h"

namespace printing {

namespace {

using core::Money;
using printables::TZEQRLabel;

// The amount items of a row that print a header field as it stands, and the running total each
// adds to.
struct ListAmountItem {
    int item;
    const char* field;
    EstimateListTotal total;
};
// fGenka has to stay first, because FillDetailLabels takes the cost for the margin from index 0.
// The order of the other entries is free, as each carries its own item number and total.
constexpr ListAmountItem kListAmountItems[] = {
    {44, "fGenka", kTotGenka},   {54, "fZai", kTotZai},       {55, "fZGen", kTotZGen},
    {56, "fRKin", kTotRKin},     {57, "fRGen", kTotRGen},     {58, "fKKin", kTotKKin},
    {59, "fKGen", kTotKGen},     {64, "fTa0Kin", kTotTa0Kin}, {65, "fTa0Gen", kTotTa0Gen},
    {60, "fTa1Kin", kTotTa1Kin}, {61, "fTa1Gen", kTotTa1Gen}, {62, "fTa2Kin", kTotTa2Kin},
    {63, "fTa2Gen", kTotTa2Gen},
};

}  // namespace

// The header fields looked up by name once and reused for each file read through the same table
// object. `table` tells FillDetailLabels when another table object has come in and the fields must
// be looked up again.
struct TFrmQr7::RowFields {
    explicit RowFields(db::Table& ken)
        : table(&ken),
          pHyo(ken.field("fPHyo")),
          jyuKu(ken.field("fJyuKu")),
          zSyori(ken.field("fZSyori")),
          zRitsu(ken.field("fZRitsu")),
          zHasu(ken.field("fZHasu")),
          kin(ken.field("fKin")),
          zei(ken.field("fZei")),
          souKin(ken.field("fSouKin")),
          memo(ken.field("fMemo")),
          bikou(ken.field("fBikou")),
          zenSei(ken.field("fZenSei")),
          nyukin(ken.field("fNyukin")) {
        // Index i here is index i of kListAmountItems, and FillDetailLabels relies on that for
        // both the item and the total.
        for (std::size_t i = 0; i < amounts.size(); ++i) {
            amounts[i] = ken.field(kListAmountItems[i].field);
        }
    }
    const db::Table* table;
    db::Field pHyo, jyuKu, zSyori, zRitsu, zHasu, kin, zei, souKin, memo, bikou, zenSei, nyukin;
    std::array<db::Field, std::size(kListAmountItems)> amounts;
};

namespace {

// Items 111-122 of the footer, in the item order.
constexpr EstimateListTotal kFooterCostTotals[] = {kTotZai,    kTotZGen,   kTotRKin,   kTotRGen,
                                                   kTotKKin,   kTotKGen,   kTotTa1Kin, kTotTa1Gen,
                                                   kTotTa2Kin, kTotTa2Gen, kTotTa0Kin, kTotTa0Gen};

// A folder as the file system resolves it, ending in "/"; the text itself when it cannot be
// resolved.
std::string canonicalFolder(const std::string& folder) {
    // weakly_canonical resolves the part of the path that exists and only normalises the rest, so
    // a missing folder is no error by itself.
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::path(folder), ec);
    std::string s = ec ? folder : p.string();
    // The closing "/" makes a prefix comparison stop at a folder boundary.
    if (s.empty() || s.back() != '/') {
        s += '/';
    }
    return s;
}

// A table object of the list's own where `place` names, open.
std::unique_ptr<db::Table> openedAt(const core::TablePlace& place) {
    auto table = std::make_unique<db::Table>(*place.Session, place.Database, place.Table);
    table->open();
    return table;
}

// Gross margin in percent, "0.0;;#"; nothing without an amount before tax.
std::optional<std::string> marginText(Money excluding, Money genka) {
    // Guards the division below; callers then leave the label as it stands.
    if (excluding == Money{}) {
        return std::nullopt;
    }
    // With 1000 before tax and a cost of 700 this gives (1000 - 700) / 1000 * 100, printed as
    // 30.0.
    return text::formatFloat("0.0;;#", (excluding - genka).toReal() / excluding.toReal() * 100.0);
}

}  // namespace

// Passes on only the places of the customer, person, company and settings tables, so the list can
// open table objects of its own there.
EstimateListTables EstimateListTablesOf(core::TFrmDbm& dbm) {
    return EstimateListTables{docfiles::WorkTables{dbm.Session0, std::string(core::kAliasIni)},
                              core::CalcTablesOf(dbm),
                              core::TablePlace::Of(dbm.TblTis),
                              core::TablePlace::Of(dbm.TblTnt),
                              core::TablePlace::Of(dbm.TblSya),
                              core::TablePlace::Of(dbm.TblDrv)};
}

// Upper and lower case make no difference: "a.Mi6" is compared as ".MI6". The page loop and
// readPageRows both skip files by this test and must go on using the same one, or the captions
// read ahead would not match the rows drawn.
bool IsListedEstimateFile(std::string_view fileName) {
    const std::string ext = text::upperAscii(os::lowerExtension(fileName));
    return ext == ".ZLV" || ext == ".ZLT" || ext == ".MI3" || ext == ".MI4" || ext == ".MI5" || ext == ".MI6";
}

// For the list folder "/data/est", the folder "/data/est/2020" gives "2020/", the list folder
// itself gives an empty text, and a folder elsewhere gives its full path.
std::string ListSubfolderText(const std::string& folder, const std::string& listFolder) {
    const std::string own = canonicalFolder(folder);
    const std::string list = canonicalFolder(listFolder);
    if (own == list) {
        return {};
    }
    // Both texts end in "/", so "/data/est2/" does not pass for a subfolder of "/data/est/".
    if (own.starts_with(list)) {
        return own.substr(list.size());
    }
    return own;
}

// Mode 3 takes souKin as the estimate amount, the other modes take kin. When HeaderTaxTotals has
// no result, only the tax is passed on, and the amounts before and after tax keep their initial
// values.
EstimateListAmounts EstimateListAmountsOf(int mode, int rate, int hasu, Money kin, Money zei, Money souKin) {
    EstimateListAmounts a;
    a.Estimate = mode == 3 ? souKin : kin;
    if (const std::optional<core::TaxTotals> t = core::HeaderTaxTotals(mode, rate, hasu, kin, zei, souKin)) {
        a.Excluding = t->excluding;
        a.Tax = t->tax;
        a.Including = t->including;
    } else {
        a.Tax = zei;
    }
    return a;
}

// Looks for the lower-case extensions only. Naming both "mi5" and "mi6", or neither of them, gives
// the text for all files.
std::string SelectedFilesText(std::string_view extensions) {
    const bool mi6 = extensions.find("mi6") != std::string_view::npos;
    const bool mi5 = extensions.find("mi5") != std::string_view::npos;
    if (mi6 && !mi5) {
        return "V6(.mi6)";
    }
    if (mi5 && !mi6) {
        return "V1～V5(.zlt;.zlv;.mi3;.mi4;.mi5)";
    }
    return "全て(.zlt;.zlv;.mi3;.mi4;.mi5;.mi6)";
}

// A from of 0 means no date limit, whatever `to` holds.
std::string SelectedDatesText(std::int32_t from, std::int32_t to) {
    if (from == 0) {
        return "全て";
    }
    // Takes a date written as the number yyyymmdd: 20240305 gives 2024, then 202403 % 100 = 3,
    // then 5, so "2024/3/5" without leading zeros.
    const auto ymd = [](std::int32_t d) {
        return std::to_string(d / 10000) + "/" + std::to_string(d / 100 % 100) + "/" +
               std::to_string(d % 100);
    };
    return ymd(from) + "～" + ymd(to);
}

// The work tables are only named here; PrintPages opens the header and memo tables for the run.
TFrmQr7::TFrmQr7(const EstimateListView& list, const EstimateListTables& tables)
    : TblKen(tables.Work.session, tables.Work.database, std::string(core::tablefile::M8KENMEI)),
      TblMei(tables.Work.session, tables.Work.database, std::string(core::tablefile::M8MEISAI)),
      TblMem(tables.Work.session, tables.Work.database, std::string(core::tablefile::M6memo)),
      Today(&text::today),
      list_(list),
      tables_(tables),
      sya_(*tables.Sya.Session, tables.Sya.Database, tables.Sya.Table),
      drv_(*tables.Drv.Session, tables.Drv.Database, tables.Drv.Table) {
    ReportKind = 6;
    FormCreate();
}

// Defined here because RowFields is complete only in this source file, and destroying the pointer
// that owns it needs the complete type.
TFrmQr7::~TFrmQr7() = default;

// drv_ is left open, since settings_ is built on it and serves both the selection labels and the
// labels of each row.
void TFrmQr7::FormCreate() {
    drv_.open();
    settings_ = std::make_unique<core::SettingsRecord>(drv_);
}

// A kind outside 1 to kPageDesigns counts as 2, a later page. This also keeps the index into
// DetailRows within the known kinds.
int TFrmQr7::PageKindIndex() const {
    return PageKind >= 1 && PageKind <= kPageDesigns ? PageKind : 2;
}

int TFrmQr7::DesignFor(int slot) const {
    return TFrmQr0::DesignFor(slot, PageKindIndex());
}

// A non-zero option 4 chooses the format that leaves a zero amount blank; otherwise a zero prints
// as 0.
std::string TFrmQr7::amountText(Money value) const {
    return text::formatFloat(ReportOptions[4] != 0 ? "#" : "#0", value.toReal());
}

// Fills the labels of both page header designs before the first page, as the selection stays the
// same for the whole run. The layout must have been loaded, because the labels come from it.
void TFrmQr7::FillSelectionLabels() {
    const EstimateListSelection s = list_.ListSelection();
    // Read once, so both designs carry the same date even when the run starts around midnight.
    const double today = Today ? Today() : text::today();

    // The masters' names, each looked up once; unset when the code has no row.
    std::optional<std::string> customer;
    // Code 0 means that no filter is set, so the master table is not even opened. The same holds
    // for the person and the company below.
    if (s.FilterTeiCD != 0) {
        const auto tis = openedAt(tables_.Tis);
        if (tis->locate("fTeiCD", db::Value(s.FilterTeiCD))) {
            const std::string tei1 = tis->field("fTei1").asString();
            // The second name stands in when the first is empty.
            customer = tei1.empty() ? tis->field("fTei2").asString() : tei1;
        }
    }
    std::optional<std::string> person;
    if (s.FilterTanCD != 0) {
        const auto tnt = openedAt(tables_.Tnt);
        if (tnt->locate("fTanCD", db::Value(s.FilterTanCD))) {
            person = tnt->field("fTMei").asString();
        }
    }
    std::optional<std::string> company;
    if (s.FilterSyaCD != 0) {
        const auto sya = openedAt(tables_.Sya);
        if (sya->locate("fCD", db::Value(s.FilterSyaCD))) {
            company = sya->field("fMei1").asString();
        }
    }
    const char* const jyuKu[] = {"全て", "未定", "受注", "失注"};
    const char* const misKu[] = {"全て", "見積", "請求", "その他"};

    // The designs 1 and 2 have the label prefixes 11 and 12.
    for (int n = 1; n <= 2; ++n) {
        const auto set = [&](int item, const std::string& value) {
            if (auto* l = ItemLabel(10 + n, item)) {
                l->SetCaption(value);
            }
        };
        FillTodayLabels(*this, 10 + n, today);
        set(158, list_.FolderBoxText());
        // Index 0 is "all" here, so the states run from 1 to 3. A value outside the range leaves
        // the label as the layout has it.
        if (s.FilterJyuKu >= 0 && s.FilterJyuKu <= 3) {
            set(154, jyuKu[s.FilterJyuKu]);
        }
        if (s.FilterMisKu >= 0 && s.FilterMisKu <= 3) {
            set(155, misKu[s.FilterMisKu]);
        }
        // A filter code without a master row sets nothing, so the label keeps the layout's text
        // instead of claiming "all".
        if (s.FilterTeiCD == 0) {
            set(156, "全て");
        } else if (customer) {
            set(156, *customer);
        }
        if (s.FilterTanCD == 0) {
            set(157, "全て");
        } else if (person) {
            set(157, *person);
        }
        set(165, SelectedDatesText(s.FilterFrom, s.FilterTo));
        if (s.FilterSyaCD == 0) {
            set(292, "全て");
        } else if (company) {
            set(292, *company);
        }
        set(101, settings_->fBunMei(1));
        set(102, settings_->fBunMei(2));
        set(295, SelectedFilesText(s.Extensions));
    }
}

// Made on first use and then kept, since PrintPages may need it twice: to look for left-over rows
// and to remove them.
core::EstimateRowsRemover& TFrmQr7::listRows() {
    if (!remover_) {
        remover_ = std::make_unique<core::EstimateRowsRemover>(tables_.Calc, kEstimateListKey);
    }
    return *remover_;
}

// Runs the whole list. GridRow is the 1-based position in rows_, RowOnPage the row within the
// page, and PageKind is 1 for the first page and 2 from then on. A non-zero Tag ends both loops.
void TFrmQr7::PrintPages() {
    rows_ = list_.ListRows();
    listFolder_ = list_.ListFolder();
    lastSubfolder_.reset();
    labelRun_ = {};
    pageRows_.clear();
    GridRow = 1;
    RowOnPage = 1;
    PageKind = 1;
    // Every file's labels look its header, memo and company rows up: the tables stay open for the
    // run rather than being opened and closed again for each file.
    std::optional<db::OpenForScope> openKen;
    std::optional<db::OpenForScope> openMem;
    std::optional<db::OpenForScope> openSya;
    bool rowsLeft = false;
    {
        // The set-up's look-ups read the work folder's database in one snapshot, not in a read
        // of their own each.
        const db::ReadTransaction setUp(*readTables_.database(tables_.Work));
        // Rows an earlier run could not remove would clash with the first file's header.
        rowsLeft = listRows().Any();
        openKen.emplace(TblKen);
        openMem.emplace(TblMem);
        openSya.emplace(sya_);
    }
    // Removing rows writes to the work tables, so it waits until the read transaction above has
    // ended.
    if (rowsLeft) {
        listRows().Remove();
    }

    DamagedFiles.clear();
    BeginRun();
    const long double top = printables::RoundHalfAway(QR0.Page.TopMargin);
    const int lastRow = static_cast<int>(rows_.size());
    bool firstPage = true;
    while (GridRow <= lastRow && Tag == 0) {
        if (CancelCheck() || PastPrintRange()) {
            break;
        }
        // The page is started only when the loop has come round with files left, so no empty page
        // follows the last one.
        if (!firstPage) {
            StartNextPage();
        }
        firstPage = false;
        PrintPageHeader(top);
        // May be 0 on the first page: it then prints header and footer only, GridRow stays at 1,
        // and the files begin on page 2.
        const int rows = DetailRows[static_cast<std::size_t>(PageKindIndex())];
        const int h = DesignFor(kPageHeaderSlot);
        const int c = DesignFor(kColumnHeaderSlot);
        const int e = DesignFor(kDetailSlot);
        // The page's own detail design sets the rows' clip.
        DetailRowHeight = static_cast<std::int32_t>(BandHeight(kDetailSlot, e));
        long double y = top + BandHeight(kPageHeaderSlot, h) + BandHeight(kColumnHeaderSlot, c);
        RowOnPage = 1;
        // Has to follow the setting of GridRow for this page and precede the row loop, which draws
        // the captions kept here.
        readPageRows(rows);
        // Runs on past the last file so that the page is filled with blank rows: 45 files at 20
        // rows a page leave 5 files and 15 blank rows on page 3.
        while (RowOnPage <= rows && Tag == 0) {
            if (CancelCheck()) {
                break;
            }
            // The bound is tested first because GridRow may already be past the list. A file of
            // another kind moves GridRow on without using up a row of the page.
            if (GridRow <= lastRow &&
                !IsListedEstimateFile(rows_[static_cast<std::size_t>(GridRow - 1)].FileName)) {
                ++GridRow;
                continue;
            }
            PrintDetailRow(y);
            y += BandHeight(kDetailSlot, e);
            ++RowOnPage;
            ++GridRow;
        }
        // A cancelled page still gets its footer and its EndPage; the outer loop stops afterwards.
        PrintPageFooter(y);
        EndPage();
        const bool laterPage = PageKind != 1;
        PageKind = 2;
        if (rows <= 0 && laterPage) {
            // Later pages without rows would never move on; such layouts are refused before a run.
            break;
        }
    }
    pageRows_.clear();
    // Reported once for the whole run, so a bad file does not interrupt the printing.
    // ShowDamagedFiles takes precedence, and Warn gets the same list as a single text.
    if (!DamagedFiles.empty()) {
        if (ShowDamagedFiles) {
            ShowDamagedFiles(DamagedFiles);
        } else if (Warn) {
            Warn(DamagedFilesMessage(DamagedFiles));
        }
    }
    EndRun();
}

// Gives the heading, then each file on a line of its own. The line break comes before each name,
// so the text does not end in one.
std::string DamagedFilesMessage(const std::vector<std::string>& files) {
    std::string text(kDamagedFilesHeading);
    for (const std::string& f : files) {
        text += "\r\n" + f;
    }
    return text;
}

void TFrmQr7::PrintPageHeader(long double y) {
    const int h = DesignFor(kPageHeaderSlot);
    const int c = DesignFor(kColumnHeaderSlot);
    const int e = DesignFor(kDetailSlot);
    FillPageNumbers(*this);
    // The page numbers are filled in before this test, so a skipped page leaves out the drawing
    // alone.
    if (Tag != 0 || PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    PageCanvas->setBrush({print::kWhite, print::BrushStyle::Solid});
    DrawListHeader(*this, {h, c, e}, y, QR0.Page.LeftMargin, PageKind != 1);
}

// Fills the detail labels for the file at GridRow. It blanks the labels of all detail designs
// first, because FillDetailLabels sets only what the file has a value for, and a caption of the
// previous file would otherwise stay.
void TFrmQr7::fillRow() {
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent& component = Components(i);
        if (component.Name().starts_with("KPr2")) {
            if (auto* l = component.As<TZEQRLabel>()) {
                l->SetCaption(" ");
            }
        }
    }
    // Past the end of the list the labels just stay blank, which makes an empty row.
    if (GridRow >= 1 && GridRow <= static_cast<int>(rows_.size())) {
        if (Progress != nullptr) {
            Progress->ShowCount(static_cast<std::size_t>(GridRow), rows_.size(), "ﾌｧｲﾙ");
        }
        readRow(rows_[static_cast<std::size_t>(GridRow - 1)]);
    }
}

// Reads the page's files before any of them is drawn. Each file passes through the shared detail
// labels, so its captions are copied out before the next file overwrites them. The running totals
// therefore already include the whole page when its first row is drawn.
void TFrmQr7::readPageRows(int rows) {
    pageRows_.clear();
    nextPageRow_ = 0;
    rowLabels_.clear();
    // Keeps component indices, not pointers. The components must stay in place until the page's
    // rows are drawn, because captions[k] belongs to the label at rowLabels_[k].
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent& component = Components(i);
        if (component.Name().starts_with("KPr2") && component.As<TZEQRLabel>() != nullptr) {
            rowLabels_.push_back(i);
        }
    }
    // The rows the page loop draws: the listed files from GridRow on, the rest skipped as it
    // skips them.
    const int lastRow = static_cast<int>(rows_.size());
    const int first = GridRow;
    // `row` counts listed files only: with room for 2 rows and the files a.mi6, b.txt, c.mi6, it
    // reads the first and the third and stops.
    for (int row = 1; row <= rows && GridRow <= lastRow && Tag == 0; ++GridRow) {
        if (CancelCheck()) {
            break;
        }
        if (!IsListedEstimateFile(rows_[static_cast<std::size_t>(GridRow - 1)].FileName)) {
            continue;
        }
        fillRow();
        ReadRowCaptions& read = pageRows_.emplace_back();
        read.gridRow = GridRow;
        read.captions.reserve(rowLabels_.size());
        for (const int i : rowLabels_) {
            read.captions.push_back(Components(i).As<TZEQRLabel>()->Caption());
        }
        ++row;
    }
    // GridRow was moved because fillRow reads the file it points at; the page loop must start
    // again from the page's first file.
    GridRow = first;
}

void TFrmQr7::PrintDetailRow(long double y) {
    // The captions are used only when they belong to this very grid row. In other cases, such as
    // the blank rows after the last file, fillRow does the work. Reading a file again here would
    // add it to the running totals twice.
    if (nextPageRow_ < pageRows_.size() && pageRows_[nextPageRow_].gridRow == GridRow) {
        ReadRowCaptions& read = pageRows_[nextPageRow_++];
        for (std::size_t k = 0; k < rowLabels_.size(); ++k) {
            // Moves the text out, so a kept row can be shown once only; nextPageRow_ has already
            // gone on.
            Components(rowLabels_[k]).As<TZEQRLabel>()->SetCaption(std::move(read.captions[k]));
        }
    } else {
        fillRow();
    }
    // Placed after the labels are filled, so the files of a skipped page have still been read and
    // count in the totals.
    if (Tag != 0 || PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    const int e = DesignFor(kDetailSlot);
    PageCanvas->setBrush({print::kWhite, print::BrushStyle::Solid});
    const int rowTop = TenthMmToPixelY(DpiY, y) - PageOffsetY;
    // The clip reaches a little above the row and 2 pixels below it, which leaves room for lines
    // drawn on the row's edges while text that is too tall is cut off.
    PageCanvas->setClipRect(print::Rect{
        TenthMmToPixelX(DpiX, QR0.Page.LeftMargin) - PageOffsetX,
        rowTop - RuleOverhang(DpiY),
        PageWidth,
        rowTop + TenthMmToPixelY(DpiY, DetailRowHeight) + 2,
    });
    PrintBand(QRBand2, 2, y, e);
    // The clip is lifted again, or it would also cut whatever is drawn next on this canvas.
    if (PageCanvas != nullptr) {
        PageCanvas->setClipRect(std::nullopt);
    }
}

// Reads one file into the work tables, fills the row's labels from it and takes the rows away
// again. The labels must be filled before the rollback, while the file's rows can still be found.
void TFrmQr7::readRow(const EstimateListRow& row) {
    std::string folder = row.Folder;
    if (folder.size() > 3 && folder.back() != '/') {
        folder += '/';
    }
    const std::string path = folder + row.FileName;
    // A file that is no estimate file, or a damaged one, is no estimate to list with its figures:
    // its row stays blank and the file is named, once, when the list is done.
    std::string notOurs;
    docfiles::ReadOptions options;
    // A warning does not stop the read, so its text is kept and tested afterwards. Of several
    // warnings the last one remains.
    options.warn = [&notOurs](std::string_view text) { notOurs = text; };
    options.rows = FileRows;
    options.kept = &readTables_;
    options.callerRollsBack = true;
    // The rows of the file go again whatever happens to the row: rows left behind would clash
    // with the next file's header. One transaction holds the file's read and its labels'
    // look-ups and is rolled back, which takes the rows away without deleting them or writing
    // anything to the work folder.
    db::Transaction transaction(readTables_.database(tables_.Work));
    // Only the errors that concern the file itself are caught, and the list then goes on with the
    // next file. Other exceptions end the run.
    try {
        const int version = docfiles::ReadEstimateFile(path, tables_.Work, kEstimateListKey, options);
        // A file that drew a warning is named and adds nothing to the totals, even though the read
        // returned normally.
        if (!notOurs.empty()) {
            DamagedFiles.push_back(row.FileName + ": " + notOurs);
        } else if (version >= 100 || version == 60) {
            if (db::Table* read = readTables_.headerRow()) {
                // The read's own header table stands on the row it posted.
                FillDetailLabels(*read);
            } else {
                // The way through TblKen is taken when the read has not left a header table of its
                // own standing.
                db::OpenForScope openKen(TblKen);
                // The key is the header table's primary key: a seek, not a search.
                if (TblKen.findKey({db::Value(std::string(kEstimateListKey))})) {
                    FillDetailLabels(TblKen);
                }
            }
        }
    } catch (const docfiles::DamagedFileError& e) {
        DamagedFiles.push_back(row.FileName + ": " + e.damage().line());
    } catch (const docfiles::Mi6FormatError& e) {
        DamagedFiles.push_back(row.FileName + ": " + e.what());
    } catch (const docfiles::FileError& e) {
        DamagedFiles.push_back(row.FileName + ": " + e.what());
    }
    // Reached after a good read as well as after a caught error, so the key is free for the next
    // file in both cases.
    transaction.rollback();
}

// `ken` must stand on the header row of the file at GridRow. Call it once per file, as it also
// adds the file's amounts to RunningTotals; a file that could not be read never gets here and so
// counts in no amount.
void TFrmQr7::FillDetailLabels(db::Table& ken) {
    const int e = DesignFor(kDetailSlot);
    const int prefix = 20 + e;
    const auto set = [&](int item, const std::string& value) {
        if (auto* l = ItemLabel(prefix, item)) {
            l->SetCaption(value);
        }
    };
    // An amount's text is made only for a label that prints it.
    const auto setAmount = [&](int item, Money value) {
        if (auto* l = ItemLabel(prefix, item)) {
            l->SetCaption(amountText(value));
        }
    };
    const EstimateListRow& row = rows_[static_cast<std::size_t>(GridRow - 1)];
    const std::string misNo(kEstimateListKey);

    // Files of one job often differ only at the end of their names: a name too long for its
    // lines keeps its end.
    if (auto* l = ItemLabel(prefix, 161)) {
        l->SetKeepEnd(true);
    }
    set(161, row.FileName);
    // Working out the subfolder asks the file system, so the result is kept for as long as
    // consecutive rows name the same folder.
    if (!lastSubfolder_ || lastSubfolder_->first != row.Folder) {
        lastSubfolder_.emplace(row.Folder, ListSubfolderText(row.Folder, listFolder_));
    }
    if (!lastSubfolder_->second.empty()) {
        set(159, lastSubfolder_->second);
    }

    const bool zeroBlank = ReportOptions[4] != 0;
    // readRow has located the file's header row; the header filler reads it there, and also puts
    // the memo (144) in this band.
    // The memo the read stored, where the read left its table standing.
    db::Table* const memo = &ken == readTables_.headerRow() ? readTables_.memoRow() : nullptr;
    const HeaderLabelSources sources{ken,        TblMei,         memo != nullptr ? *memo : TblMem,
                                     sya_,       *settings_,     misNo,
                                     nullptr,    Today,          true,
                                     &labelRun_, memo != nullptr};
    FillHeaderLabels(*this, sources, ReportKind, zeroBlank, true, 2);

    // The header table can change from file to file between the read's own and TblKen, and fields
    // taken from one must not be used for the other.
    if (!rowFields_ || rowFields_->table != &ken) {
        rowFields_ = std::make_unique<RowFields>(ken);
    }
    const RowFields& f = *rowFields_;
    const int misKu = f.pHyo.asInteger();
    const char* const misKuText[] = {"見積", "請求", "その他"};
    // The codes start at 1 here; with any other value the label stays blank.
    if (misKu >= 1 && misKu <= 3) {
        set(163, misKuText[misKu - 1]);
    }
    const int jyuKu = f.jyuKu.asInteger();
    const char* const jyuKuText[] = {"未定", "受注", "失注"};
    if (jyuKu >= 1 && jyuKu <= 3) {
        set(162, jyuKuText[jyuKu - 1]);
    }

    // Derives the three tax amounts from the header's mode, rate and rounding, so the items 11 to
    // 13 and the margin below share one result.
    const EstimateListAmounts a =
        EstimateListAmountsOf(f.zSyori.asInteger(), f.zRitsu.asInteger(), f.zHasu.asInteger(),
                              AmountOf(f.kin), AmountOf(f.zei), AmountOf(f.souKin));
    setAmount(11, a.Excluding);
    setAmount(12, a.Tax);
    setAmount(13, a.Including);

    // Each amount field is read once, for its item and for its running total.
    std::array<Money, std::size(kListAmountItems)> amounts{};
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        amounts[i] = AmountOf(f.amounts[i]);
        setAmount(kListAmountItems[i].item, amounts[i]);
    }
    const Money genka = amounts[0];
    static_assert(kListAmountItems[0].total == kTotGenka);
    // Amount before tax less cost, the same two values the percentage in item 49 is made from.
    setAmount(53, a.Excluding - genka);
    if (auto* l = ItemLabel(prefix, 49)) {
        if (const std::optional<std::string> margin = marginText(a.Excluding, genka)) {
            l->SetCaption(*margin);
        }
    }
    for (const auto& [item, field] : {std::pair{23, &f.memo}, std::pair{18, &f.bikou}}) {
        if (auto* l = ItemLabel(prefix, item)) {
            l->SetCaption(field->asString());
        }
    }
    const Money zenSei = AmountOf(f.zenSei);
    const Money nyukin = AmountOf(f.nyukin);
    setAmount(296, zenSei);
    setAmount(297, nyukin);
    // With fZenSei 500, fNyukin 300 and 1100 including tax, item 307 prints 200 and item 298
    // prints 1300.
    setAmount(307, zenSei - nyukin);
    setAmount(298, a.Including + zenSei - nyukin);

    // Added whether or not the detail design has labels for them, so the footer does not depend on
    // which items the layout shows per row.
    RunningTotals[kTotEstimate] += a.Estimate;
    RunningTotals[kTotExcluding] += a.Excluding;
    RunningTotals[kTotTax] += a.Tax;
    RunningTotals[kTotIncluding] += a.Including;
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        RunningTotals[kListAmountItems[i].total] += amounts[i];
    }
    RunningTotals[kTotZenSei] += zenSei;
    RunningTotals[kTotNyukin] += nyukin;
}

void TFrmQr7::PrintPageFooter(long double y) {
    // The labels are filled on a skipped page too; only the drawing is left out.
    FillRunningTotals();
    if (!SkippingPage()) {
        DrawClippedBand(*this, QRBand2, 3, DesignFor(kPageFooterSlot), y, -1);
    }
}

// Prints the sums over the files read so far, so each footer carries the previous pages along.
// Item 160 is the length of the whole list and not a count of the rows printed.
void TFrmQr7::FillRunningTotals() {
    const int prefix = 30 + DesignFor(kPageFooterSlot);
    const auto set = [&](int item, const std::string& value) {
        if (auto* l = ItemLabel(prefix, item)) {
            l->SetCaption(value);
        }
    };
    const auto& t = RunningTotals;
    set(160, std::to_string(rows_.size()));
    set(103, amountText(t[kTotEstimate]));
    set(104, amountText(t[kTotGenka]));
    set(105, amountText(t[kTotExcluding] - t[kTotGenka]));
    // Worked out from the totals, not averaged over the rows: 1000 with cost 700 and 3000 with
    // cost 2700 give 600 / 4000 = 15.0, while the mean of 30.0 and 10.0 would be 20.0.
    if (const std::optional<std::string> margin = marginText(t[kTotExcluding], t[kTotGenka])) {
        set(106, *margin);
    }
    // The item number goes up with each entry, so the order of kFooterCostTotals decides which sum
    // lands in which of the items 111 to 122.
    int item = 111;
    for (const EstimateListTotal total : kFooterCostTotals) {
        set(item++, amountText(t[total]));
    }
    set(166, amountText(t[kTotExcluding]));
    set(167, amountText(t[kTotTax]));
    set(168, amountText(t[kTotIncluding]));
    set(309, amountText(t[kTotZenSei]));
    set(310, amountText(t[kTotNyukin]));
    set(311, amountText(t[kTotZenSei] - t[kTotNyukin]));
    set(312, amountText(t[kTotZenSei] - t[kTotNyukin] + t[kTotIncluding]));
}

// Makes a form for a single run and returns its Tag. `prepare` may be empty; it gets the form
// before the layout is loaded.
int RunEstimateList(const EstimateListRequest& request, const EstimateListView& list,
                    const EstimateListTables& tables, const std::function<void(TFrmQr7&)>& prepare) {
    TFrmQr7 form(list, tables);
    form.PreviewMode = request.PreviewMode;
    form.UsePrinterPaper = request.UsePrinterPaper;
    form.QR0.ReportTitle = kEstimateListTitle;
    form.SetPrintRange(request.Range);
    if (prepare) {
        prepare(form);
    }
    // A first page without rows is the list's cover; later pages must take rows.
    if (const auto refused = form.LoadRunLayout(request.LayoutFile, request.DesignDpi, {}, true)) {
        // Thrown before the page loop, so a refused layout prints no page.
        throw EstimateListLayoutRefused(*refused);
    }
    // Needs the labels of the loaded layout and has to precede the first page header.
    form.FillSelectionLabels();
    form.PrintPages();
    return form.Tag;
}

}  // namespace printing
