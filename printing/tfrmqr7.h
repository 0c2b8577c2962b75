#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/amountrows.h"
#include "core/estimatereader.h"
#include "core/money.h"
#include "docfiles/filedamage.h"
#include "docfiles/mi6rows.h"
#include "docfiles/zeio6.h"
#include "platform/db/table.h"
#include "printing/headerlabels.h"
#include "printing/printrange.h"
#include "printing/tfrmqr0.h"

namespace core {
class EstimateRowsRemover;
class SettingsRecord;
class TFrmDbm;
}  // namespace core

// The estimate list (件名一覧表): one row per estimate file of the estimate-file list window, in
// the window's order, each file read into the work tables for its header items and amounts and
// removed again; the page header names the list's selection, the page footer counts the files and
// carries running totals.
namespace printing {

// One file of the list: its name as the list shows it (with extension) and its folder (ending in
// "/").
struct EstimateListRow {
    std::string FileName;
    std::string Folder;
};

// What the list is restricted to; 0 means "any".
struct EstimateListSelection {
    int FilterJyuKu = 0;
    int FilterMisKu = 0;
    std::int32_t FilterFrom = 0;  // yyyymmdd; 0: no date range
    std::int32_t FilterTo = 0;
    int FilterTeiCD = 0;
    int FilterTanCD = 0;
    int FilterSyaCD = 0;
    // The file kinds listed, as the list keeps them (".mi6.mi5...").
    std::string Extensions;
};

// The list window as the report reads it. Read only; the list must not change during a run.
class EstimateListView {
public:
    virtual ~EstimateListView() = default;
    // The files in the window's order.
    virtual std::vector<EstimateListRow> ListRows() const = 0;
    // The text of the folder box.
    virtual std::string FolderBoxText() const = 0;
    // The folder the list was made from, ending in "/".
    virtual std::string ListFolder() const = 0;
    virtual EstimateListSelection ListSelection() const = 0;
};

// Where a run reads. It opens table objects of its own there, so the data module's tables keep
// their state, index, range and row.
struct EstimateListTables {
    docfiles::WorkTables Work;  // where the files are read ("ZOLTINI6")
    core::CalcTables Calc;      // where the read rows are removed again
    core::TablePlace Tis;       // "M8TIS.DB"
    core::TablePlace Tnt;       // "M6TNT.DB"
    core::TablePlace Sya;       // "M8SYA.db"
    core::TablePlace Drv;       // "M8drv.DB", the settings record
};

// The data module's places for a run.
EstimateListTables EstimateListTablesOf(core::TFrmDbm& dbm);

// The key every listed file is read under, one at a time.
inline constexpr std::string_view kEstimateListKey = "zzz";

// True for the file kinds that take a row of the list (".zlv", ".zlt", ".mi3" to ".mi6", in any
// case).
bool IsListedEstimateFile(std::string_view fileName);

// The sub-folder item: the file's folder relative to the list's folder (both made canonical),
// ending in "/"; empty for a file in the list's folder itself. A folder outside the list's folder
// is given whole.
std::string ListSubfolderText(const std::string& folder, const std::string& listFolder);

// The amounts of one estimate as the list prints and totals them.
struct EstimateListAmounts {
    core::Money Estimate;  // 見積金額 of the totals
    core::Money Excluding;
    core::Money Tax;
    core::Money Including;
};
// The tax split by the header's tax mode: modes 1-3 as the estimate's totals; any other mode
// prints no totals and the stored tax.
EstimateListAmounts EstimateListAmountsOf(int mode, int rate, int hasu, core::Money kin, core::Money zei,
                                          core::Money souKin);

// "全て(...)", "V6(.mi6)" or "V1～V5(...)" for the listed file kinds.
std::string SelectedFilesText(std::string_view extensions);
// "Y/M/D～Y/M/D" of a date range, "全て" without a start.
std::string SelectedDatesText(std::int32_t from, std::int32_t to);

// The running totals, in this order.
enum EstimateListTotal {
    kTotEstimate,
    kTotGenka,
    kTotExcluding,
    kTotTax,
    kTotIncluding,
    kTotZai,
    kTotZGen,
    kTotRKin,
    kTotRGen,
    kTotKKin,
    kTotKGen,
    kTotTa0Kin,
    kTotTa0Gen,
    kTotTa1Kin,
    kTotTa1Gen,
    kTotTa2Kin,
    kTotTa2Gen,
    kTotZenSei,
    kTotNyukin,
    kEstimateListTotals
};

class TFrmQr7 : public TFrmQr0 {
public:
    // Runs FormCreate; the list and the tables must outlive the form.
    TFrmQr7(const EstimateListView& list, const EstimateListTables& tables);
    ~TFrmQr7() override;

    // The work tables the file of a row is read from, on the work tables' own table objects, so
    // the cursors of an open estimate window stay where they are.
    db::Table TblKen;  // "M8KENMEI.DB"
    db::Table TblMei;  // "M8MEISAI.DB"
    db::Table TblMem;  // "M6memo.db"

    // The row of the list printed next, from 1.
    int GridRow = 1;
    std::array<core::Money, kEstimateListTotals> RunningTotals{};
    // The date of items 039-042.
    std::function<double()> Today;
    // What of each file goes into the work tables: the header row and the memo, which are all its
    // row prints (the file is still read and judged whole), or, All, every row as an estimate
    // window opens it.
    docfiles::ReadRows FileRows = docfiles::ReadRows::HeaderAndMemo;
    // Where the run's warnings go. Unset: not shown.
    std::function<void(const std::string& text)> Warn;
    // The files of the list that could not be read in the last run (damaged, no estimate file,
    // unreadable), each named once with what is wrong; their rows are left blank, and at the end
    // of the run ShowDamagedFiles (else Warn with DamagedFilesMessage) names them.
    std::vector<std::string> DamagedFiles;
    std::function<void(const std::vector<std::string>& files)> ShowDamagedFiles;

    void FillSelectionLabels();
    // The whole report; Tag afterwards: 0 done, kRunCancelled, kPrintFromPreview. No row of the
    // list's key is left in the work tables, also after a cancel or an error.
    void PrintPages();

    // Tops in tenths of a millimetre from the page's top.
    void PrintPageHeader(long double y);
    void PrintDetailRow(long double y);
    // The labels of row GridRow, from the header row of its file on which `ken` stands.
    void FillDetailLabels(db::Table& ken);
    void PrintPageFooter(long double y);
    void FillRunningTotals();

private:
    void FormCreate();
    int PageKindIndex() const;
    // The design the current page draws in a band slot.
    int DesignFor(int slot) const;
    // Reads the file of the row, fills the row's labels and removes the file's rows again.
    void readRow(const EstimateListRow& row);
    // The detail labels blanked, then filled from the file of row GridRow (when there is one).
    void fillRow();
    // Fills the rows of the page about to be drawn, up to `rows` of them, one after another, and
    // keeps their detail captions for PrintDetailRow; GridRow is left where it was.
    void readPageRows(int rows);
    core::EstimateRowsRemover& listRows();  // the rows of the list's key
    std::string amountText(core::Money value) const;

    const EstimateListView& list_;
    EstimateListTables tables_;
    std::vector<EstimateListRow> rows_;
    std::string listFolder_;
    // The sub-folder text of the folder of the row printed last: the rows of one folder follow
    // each other, and making folders canonical asks the file system for every part of them.
    std::optional<std::pair<std::string, std::string>> lastSubfolder_;
    // The own companies, open while the pages run, and the settings record, open while the form
    // lives.
    db::Table sya_;
    db::Table drv_;
    std::unique_ptr<core::SettingsRecord> settings_;
    // Removes rows of the list's key that an earlier run left, before a run's first file (each
    // file's own rows go with its rolled-back transaction); made at the first removal.
    std::unique_ptr<core::EstimateRowsRemover> remover_;
    // The file readers' table objects, open from one file to the next while the form lives.
    docfiles::ReadTables readTables_;
    // What the rows' header labels keep from one file to the next, for one run of the pages.
    HeaderLabelRun labelRun_;
    // The header fields a row reads for its own items and totals, found once for each header
    // table the rows are read from.
    struct RowFields;
    std::unique_ptr<RowFields> rowFields_;
    // The captions readPageRows kept: the page's rows by GridRow, each with the captions of the
    // detail labels (the components at rowLabels_) in turn, and the next row to draw. A page's
    // files are all read before its rows are drawn: reading a file and drawing a row each go
    // faster when one does not push the other's data out of the processor's caches at every row.
    struct ReadRowCaptions {
        int gridRow = 0;
        std::vector<std::string> captions;
    };
    std::vector<int> rowLabels_;
    std::vector<ReadRowCaptions> pageRows_;
    std::size_t nextPageRow_ = 0;
};

// One run of the list as its print dialog asks it.
struct EstimateListRequest {
    std::string LayoutFile;
    int DesignDpi = 96;
    bool PreviewMode = false;
    bool UsePrinterPaper = false;
    PrintRangeSettings Range;
};

// A layout that cannot print the list: later pages without detail rows.
class EstimateListLayoutRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes the form, hands it to `prepare` (the output, the progress dialog, the warnings) before the
// layout is read, reads the layout, refuses one whose later pages take no rows, fills the
// selection and runs the page loop. Returns the form's tag. Throws the layout reader's, the file
// readers' and the output's errors and EstimateListLayoutRefused.
int RunEstimateList(const EstimateListRequest& request, const EstimateListView& list,
                    const EstimateListTables& tables, const std::function<void(TFrmQr7&)>& prepare);

// The heading of the message naming the damaged files of a run, and the whole message with the
// files below it.
inline constexpr std::string_view kDamagedFilesHeading =
    "\r\n次のﾌｧｲﾙは壊れているため、一覧表に内容を印刷していません。";
std::string DamagedFilesMessage(const std::vector<std::string>& files);

// The printer's job title of the list.
inline constexpr const char* kEstimateListTitle = "件名一覧表";

}  // namespace printing
