// What the main window and its parts need of an open estimate window: the shell reaches the
// window only through this, as the export dialogs reach it through exports::ExportHost.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
enum class TableState;
}  // namespace db

namespace printing {
class PrintDialogHost;
}  // namespace printing

namespace estimate {

class MisDocument;
class MisMainWindow;
struct DetailEntryState;
struct MaterialSummary;

// A command of the window as the main window lists it.
struct WindowCommand {
    std::string name;     // the window's menu item (or button) that runs it: "K11", "MnTanHen"
    std::string caption;  // as that item shows it: "再計算(&R)"
    bool enabled = false;
};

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
    // The estimate's document with its table objects, for the parts that work on the tables
    // themselves (the guides, the exports, the picture dialog).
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
    // The cover's status panels 作成, 修正 and 印刷 from the header's dates; an empty date clears
    // its panel.
    virtual void showCoverDates() = 0;

    // --- the estimate, by what the main window asks of it ---
    virtual const std::string& caption() const = 0;
    // The caption, and the work name made afresh from it and the time now.
    virtual void setCaption(const std::string& caption) = 0;
    // The file the estimate was last opened from or saved to (the header's fPass); empty for none.
    virtual std::string filePath() = 0;
    // The damaged file the estimate was read from; empty for none.
    virtual const std::string& damagedFile() const = 0;
    virtual void setDamagedFile(const std::string& path) = 0;
    virtual void setModified(bool modified) = 0;
    // The header asks for a recalculation after the estimate is loaded (fKeiKu "1").
    virtual bool recalculatedOnOpen() = 0;
    // The header's tax mode (fZSyori), which decides the tax-included columns.
    virtual std::string taxMode() = 0;
    // The line table has the field `field`.
    virtual bool hasLineField(std::string_view field) = 0;
    // Whether a line is being typed: browsing, editing or inserting the line table.
    virtual db::TableState lineState() const = 0;
    // The header and the item table read again after their rows were changed underneath.
    virtual void rereadHeader() = 0;
    // Removes the estimate's rows from the work tables (a window whose opening failed).
    virtual void deleteRows() = 0;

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
    // The keys come back from a guide or dialog that gave a value or was left: see TFrmMis.
    virtual void TakeKeysBack() = 0;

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

    // --- the commands the main window's menus and tool buttons run ---
    // The window's commands, each named by the window's menu item (or button) that shows it, with
    // that item's caption and enabled state, in the order of the window's table.
    virtual std::vector<WindowCommand> commands() const = 0;
    // Runs command `name` as its item would, `sender` standing for what ran it (none: the command's
    // own item); false, having done nothing, when the window has no command of that name. The
    // command runs whether or not its item is enabled: the caller decides when it applies.
    virtual bool runCommand(std::string_view name, QObject* sender = nullptr) = 0;
};

// A new estimate window under a key no open window and no header row uses, as an MDI child of the
// main window, made the current one. `work` is the session of the work tables.
EstimateWindow* CreateEstimateWindow(MisMainWindow& main, db::Session& work, CoverMasters masters);
// The current estimate window (FrmMis); null when none is open.
EstimateWindow* CurrentEstimateWindow();
// The estimate window whose content `widget` is; null for any other widget.
EstimateWindow* EstimateWindowOf(QWidget* widget);

}  // namespace estimate
