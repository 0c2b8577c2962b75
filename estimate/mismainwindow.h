#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docfiles/mi6record.h"
#include "estimate/misdocument.h"
#include "printing/printrange.h"

class QAction;
class QMdiArea;
class QMenu;
class QObject;
class QWidget;

// What the estimate window needs of the main window. The main window lives in the shell, which
// builds on the estimate window; it implements this interface and hands it to every estimate
// window it creates.
namespace estimate {

class EstimateWindow;

class MisMainWindow {
public:
    virtual ~MisMainWindow() = default;

    // The MDI area the estimate windows live in.
    virtual QMdiArea* mdiArea() = 0;
    // A tool button or menu item of the main window by its component name ("SpSave", "SpUekai",
    // "MnAutoG", "MnTree", ...); null when the main window has none of that name.
    virtual QAction* mainAction(std::string_view name) = 0;
    // Writes a panel (0-4) of the main window's status bar.
    virtual void setStatusPanel(int panel, const QString& text) = 0;
    // The active estimate window's menus, merged into the main window's menu bar; an empty list
    // when no estimate window is open.
    virtual void setDocumentMenus(const QList<QMenu*>& menus) = 0;

    // The main window's tool bars 3 (range), 4 (prices) and 5 (special lines) as a whole: a bar
    // counts as enabled when its first button is; setting it sets every button of the bar.
    virtual bool toolBarEnabled(int /*bar*/) const { return false; }
    virtual void setToolBarEnabled(int /*bar*/, bool /*on*/) {}

    // Program-wide state of the main window's unit.
    virtual bool undoAvailable() const = 0;
    virtual void setUndoAvailable(bool value) = 0;
    // The line clipboard holds copied or cut lines (shared by every estimate window).
    virtual bool pasteAvailable() const { return false; }
    virtual void setPasteAvailable(bool /*value*/) {}
    // Registry option "DEdit" (table-form input at start).
    virtual int dEdit() const { return 0; }
    // Registry option "IniFName" (what Save As proposes).
    virtual int iniFName() const { return 0; }
    // FTreeHidden: the item tree starts hidden.
    virtual bool treeHidden() const { return false; }
    // The folder the file dialogs start in.
    virtual std::string currentFolder() const { return {}; }
    // "RepDir" of the settings file (report layouts embedded on save).
    virtual std::string repDir() const { return {}; }
    // The folder of the recovery copies (core::BackupDir).
    virtual std::string backupDir() const { return {}; }

    // The save dialog SaveDlg1: the chosen path, or nothing when cancelled. Its Tag is the
    // save-cancelled flag.
    virtual std::optional<std::string> chooseSaveAsName(const SaveAsRequest& request) = 0;
    // A window's caption changed (Save As): the titles of the windows are looked at again.
    virtual void windowCaptionChanged() {}
    virtual void setSaveDialogTag(int /*tag*/) {}

    // Commands of the main window that the estimate window forwards.
    virtual void New1Click(QObject* /*sender*/) {}
    virtual void Open1Click(QObject* /*sender*/) {}
    virtual void Open2Click() {}
    virtual void Exit1Click(QObject* /*sender*/) {}
    virtual void DisableDocumentButtons() {}
    // TFrmMain.OpenAsCopy and TFrmMain.OpenCarryOver on an estimate file written for them.
    virtual void OpenAsCopy(const std::string& /*path*/, const std::string& /*title*/,
                            const std::string& /*prefix*/) {}
    virtual void OpenCarryOver(const std::string& /*path*/, const std::string& /*title*/, int /*option*/) {}
    // A new estimate window ("無題" and the next number, modified) holding a copy of the rows of
    // estimate `sourceKey` without its stored path; the rows of `sourceKey` stay.
    virtual void NewEstimateFromRows(const std::string& /*sourceKey*/) {}
    // TFrmMain.StoreGridLayout and TFrmMain.LoadGridLayout on the current estimate window.
    virtual void StoreGridLayout(int /*pattern*/) {}
    virtual void LoadGridLayout(int /*pattern*/) {}
    // The designed default columns of a display pattern, for a detail grid without columns of
    // its own that is written to an older file.
    virtual std::vector<docfiles::GridColumn> designedGridColumns(int /*pattern*/) const { return {}; }
    // TFrmMain.ImportGridPatternFile with the work folder's pattern file of display pattern
    // `pattern` (found without regard to case) for the current estimate window. A file that
    // cannot be read throws and leaves the stored rows as they were.
    virtual void ImportGridPatternOfKind(int /*pattern*/) {}
    // The column dialog (TFrmMIni) in view mode for display pattern `pattern` of the current estimate
    // window; `patternName` names a user pattern (empty for the others).
    virtual void ShowColumnDialog(int /*pattern*/, const std::string& /*patternName*/) {}
    // KakeKu: the labour-factor kind every new line takes (0: chosen per line); setting it also
    // updates the status bar.
    virtual int labourFactorKind() const { return 0; }
    virtual void setLabourFactorKind(int /*kind*/) {}
    // The code guide (TFrmGid): shown with list `kind` when `show`, else only switched when it is
    // visible; kind -1 hides it when automatic guides are on.
    virtual void codeGuide(int /*kind*/, bool /*show*/) {}
    // The printer set-up (TFrmMain.PrinterSetup) after the print dialog was set to every page and
    // one copy; true when confirmed. What is printed then goes to print::currentPrinter().
    virtual bool PrinterSetupAllPages() { return false; }
    // The printer set-up after the print dialog was reset to from-page 0, to-page 0 and all
    // pages (the copies kept); true when confirmed.
    virtual bool PrinterSetupFromStart() { return false; }
    // The estimate print dialog (TFrmPg1) on the current estimate window, shown modally and freed.
    // `kind` ('5' the purchase order) is set before it shows; without one it takes the kind of the
    // window's active page ('2' on the material page, else '1').
    virtual void ShowPrintDialog(std::optional<char> /*kind*/) {}
    // The print dialogs' page range and copies (PrtDlg1); null: the main window keeps none.
    virtual printing::PrintRangeSettings* printRange() { return nullptr; }
    // Both guides hidden (automatic guides on).
    virtual void hideGuides() {}
    // The material guide hidden (automatic guides on).
    virtual void hideMaterialGuide() {}
    // The estimate export dialog on `window`, in export mode with its saved choices, shown modally
    // and freed.
    virtual void ShowTextExport(EstimateWindow& /*window*/) {}
    // The fixed-layout spreadsheet export dialog (TFrExpExl) on `window`, shown modally and freed.
    virtual void ShowExcelExport(EstimateWindow& /*window*/) {}
    // The purchase-order export dialog on `window`'s material summary as shown, modally, then freed.
    virtual void ShowPurchaseOrderExport(EstimateWindow& /*window*/) {}
    // The Send command's dialogs on `window`: the mail method, then the save confirmation or the
    // export dialog in mail mode.
    virtual void ShowMailDialogs(EstimateWindow& /*window*/) {}

    // The mail routines of the main window. SendMapiMail hands `lines` as the body (`mode` 0) or
    // `attachment` as an attached file (`mode` 1) to the mail program; SendMailto opens a mailto:
    // link with the body lines. mailProgramPresent: a mail program can take an attachment.
    virtual bool mailProgramPresent() const { return false; }
    virtual void SendMapiMail(const std::vector<std::string>& /*lines*/, const std::string& /*subject*/,
                              std::int16_t /*mode*/, const std::string& /*attachment*/) {}
    virtual std::int16_t SendMailto(const std::vector<std::string>& /*lines*/,
                                    const std::string& /*subject*/) {
        return 0;
    }
    // The material-totals export dialog on `window`'s material summary, shown modally and freed.
    virtual void ShowMaterialExport(EstimateWindow& /*window*/) {}
};

}  // namespace estimate
