// What the main window and its parts need of an open estimate window: the shell reaches the
// window only through this, as the export dialogs reach it through exports::ExportHost.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/amountrows.h"
#include "estimate/coversheet.h"
#include "printing/materialreport.h"

class QAction;
class QDialog;
class QObject;
class QTableWidget;
class QWidget;
class TZEGrid;

namespace db {
class Session;
class Table;
}  // namespace db

namespace printing {
class PrintDialogHost;
}  // namespace printing

namespace estimate {

class MisDocument;
class MisMainWindow;
struct DetailEntryState;
struct MaterialSummary;

class EstimateWindow {
public:
    virtual ~EstimateWindow() = default;

    // The window's pages (表紙, 明細, 材料集計).
    enum class Page { Cover, Detail, Material };

    // --- what it is ---
    // The estimate's key in the work tables (its component name).
    virtual const std::string& key() const = 0;
    // The MDI child's content, whose parent is the MDI frame; closing it closes the estimate.
    virtual QWidget* widget() = 0;
    // The estimate: its key, caption, work name, file (the header's fPass), modified flag, the
    // damaged file it was read from, its table objects and the removal of its rows.
    virtual MisDocument& document() = 0;
    virtual MisMainWindow& mainWindow() = 0;
    virtual core::CalcTables calcTables() const = 0;
    // The state of typing lines: the key hook's last key and error column, the guides' code mode.
    virtual DetailEntryState& entryState() = 0;
    // A menu item of the window by its component name; null when it has none.
    virtual QAction* action(std::string_view name) const = 0;
    // Shows `dialog` modally as the window shows its dialogs; its result.
    virtual int runDialog(QDialog& dialog) = 0;

    // --- showing an estimate (the main window's open and new routines) ---
    virtual void ShowDocument(const std::string& caption) = 0;
    virtual void FormActivate() = 0;
    virtual void FocusCover() = 0;
    virtual void ShowListPricePanel() = 0;
    virtual void ApplyEnvironmentSettings() = 0;
    virtual void BuildTree() = 0;
    virtual void ShowKouItem(int number) = 0;
    // Writes panel `panel` (0 作成, 1 修正, 2 印刷) of the cover's status bar.
    virtual void setCoverStatus(int panel, const std::string& text) = 0;

    // --- pages, tree and grids ---
    virtual Page shownPage() const = 0;
    // Switches the page as its tab would (the page switch's rules run).
    virtual void showPage(Page page) = 0;
    virtual void setDetailPageCaption(const std::string& caption) = 0;
    // The item tree is shown beside the detail grid.
    virtual bool treeShown() const = 0;
    // The item tree shown or hidden; hiding it on the detail page gives the keys to the grid.
    virtual void showTree(bool shown) = 0;
    // The detail grid (DBGrd1) and the material page's summary grid (StrGrd1).
    virtual TZEGrid& detailGrid() = 0;
    virtual QTableWidget* materialGrid() = 0;
    virtual std::int16_t GridPatternNo() const = 0;
    // The display label of a line field (the grid's column title); empty when it has none.
    virtual std::string FieldDisplayLabel(std::string_view field) const = 0;
    // The material guide's pick into the current line; false when the window takes no lines.
    virtual bool AssignItemCode(const std::string& code) = 0;

    // --- what the exports show ---
    virtual CoverSheet& cover() = 0;
    // The submission date as the cover's date edits show it ("令和 6年 5月 1日").
    virtual std::string shownSubmissionDate() const = 0;
    // The item the material page summarises, as its labels show it ("number name").
    virtual std::string materialItemHeading() const = 0;
    virtual const MaterialSummary& materialSummary() const = 0;
    // The material summary as the grid shows it, for the reports and exports; `suppliers` looks
    // the suppliers up (none: not looked up).
    virtual printing::MaterialGrid materialPrintGrid(db::Table* suppliers) const = 0;

    // --- printing ---
    // The print dialog's host on this window.
    virtual std::unique_ptr<printing::PrintDialogHost> printDialogHost() = 0;
    virtual void OpenPrintDialog(std::optional<char> kind) = 0;
    // The material page is shown with its purchase-order print enabled.
    virtual bool purchaseOrderPrintable() const = 0;
    // True, after its message, when a total differs from its lines.
    virtual bool CheckTotals() = 0;

    // --- the commands the main window's menus and buttons run ---
    virtual void K2Click(QAction* sender) = 0;
    virtual void K11Click(QObject* sender) = 0;
    virtual void BtnSyukeiClick() = 0;
    virtual void Save1Click() = 0;
    virtual void Send1Click() = 0;
    virtual void PrintSetup1Click() = 0;
    virtual void MnUeKaiClick() = 0;
    virtual void MnSitaKaiClick() = 0;
    virtual void MnYokoMaxClick() = 0;
    virtual void K6Click() = 0;
    virtual void MnKinClick() = 0;
    virtual void MnDEditClick() = 0;
    virtual void MnMEditClick() = 0;
    virtual void MnFukClick() = 0;
    virtual void MnFuEditClick() = 0;
    virtual void SMnSort1Click() = 0;
    virtual void MnTanHenClick(QObject* sender) = 0;
    virtual void MnSuHenClick() = 0;
    virtual void MnMSuHenClick(QObject* sender) = 0;
    virtual void MnKakeHenClick() = 0;
    virtual void MnZai1Click(QObject* sender) = 0;
    virtual void MnRoumClick() = 0;
    virtual void MnKeiClick() = 0;
    virtual void MnHaniPClick() = 0;
    virtual void MnKinPClick(QObject* sender) = 0;
    virtual void MnTMojiClick() = 0;
    virtual void MnSyouClick() = 0;
    virtual void MnZeiClick() = 0;
    virtual void MnRemClick() = 0;
    virtual void MnNyuClick() = 0;
    virtual void MnKakeClick() = 0;
};

// A new estimate window under a key no open window and no header row uses, as an MDI child of the
// main window, made the current one. `work` is the session of the work tables.
EstimateWindow* CreateEstimateWindow(MisMainWindow& main, db::Session& work, CoverMasters masters);
// The current estimate window (FrmMis); null when none is open.
EstimateWindow* CurrentEstimateWindow();
// The estimate window whose content `widget` is; null for any other widget.
EstimateWindow* EstimateWindowOf(QWidget* widget);

}  // namespace estimate
