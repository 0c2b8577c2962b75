// The main window: menus, tool bars and the estimate windows; opens, creates and closes estimates.
#pragma once

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/guidance.h"
#include "core/tfileoperation.h"
#include "estimate/mismainwindow.h"
#include "printing/printrange.h"
#include "shell/barinfo.h"
#include "shell/datamodulehost.h"
#include "shell/documentbuttons.h"
#include "shell/guidehost.h"
#include "shell/misdocumentwindow.h"

class QAction;
class QFileDialog;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace mail {
class MailTransport;
}
namespace estimate {
class EstimateWindow;
}
namespace docfiles {
struct WorkTables;
}
namespace printing {
class PrintDialogHost;
}

namespace shell {

class DocumentWindow;
class EstimateFileTypes;
class TFrmHyo3;

// Page range and copies that the printer set-up keeps for the print dialogs.
using PrintSettings = printing::PrintRangeSettings;

// The MDI main window of the estimating program. Its estimate windows (TFrmMis) reach it through
// estimate::MisMainWindow, and it reaches them through estimate::EstimateWindow.
class TFrmMain : public QMainWindow, public estimate::MisMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(const DataModuleHost& dataModule, QWidget* parent = nullptr);
    ~TFrmMain() override;

    // The current estimate window (FrmMis) as the key hook sees it; null while there is none.
    // Tests put their own document in its place.
    std::function<DocumentWindow*()> CurrentDocument;

    // The folder the open and save dialogs start in: "DatDir" of the settings file at start-up.
    void setCurrentFolder(std::string folder);

    // Main window services.
    void Exit1Click();
    void DisableDocumentButtons() override;
    // Once no estimate window is left: no document command offered, no grid guidance shown.
    void clearWithoutDocument();
    // Tool buttons that act on the current estimate window (nothing without an active one).
    void SpSaveClick();
    void SpUekaiClick();
    void SpSitaKaiClick();
    void SpHabaClick();
    void SpSaiClick();
    // 小計行, 消費税行, 注釈行, 入金行: only while the grid's code column is selected.
    void SpSumClick(QAction* sender);
    // "工事階層(&K)" and the button 工事階層: the current window's item tree on or off.
    void MnTreeClick(QAction* sender);
    // The code guide and the material guide: created when they do not exist yet (true), with their
    // stored place, colours and fonts; false when they exist or there is no data module.
    bool CreateCodeGuide();
    bool CreateMaterialGuide();
    // The step of the open and new routines: both guides created, a new one shown unless automatic
    // guides are on.
    void createGuides();
    // A guide just created without a stored place goes beside the estimate window it came with,
    // clear of the lines typed there, where the screen has room for it.
    void placeNewGuides(const QWidget& estimateFrame);
    // "ｺｰﾄﾞｶﾞｲﾄﾞ 表示(&G)", "材料ｶﾞｲﾄﾞ 表示(&Z)": close the guide when it is shown, else show it.
    void MIGide1Click();
    void MIGide2Click();
    // "ｶﾞｲﾄﾞ自動表示(&A)".
    void MnAutoGClick();
    void codeGuide(int kind, bool show) override;
    void hideGuides() override;
    void hideMaterialGuide() override;
    int labourFactorKind() const override;
    void setLabourFactorKind(int kind) override;
    // Stores the guides' places and frees them (the main window closes).
    void freeGuides();
    // The ﾏｽﾀ登録 menu: every item opens its master dialog (with a data module).
    void createMasterMenu();
    // 品名管理 and ﾏｽﾀ登録's 品種: the item master window (with a data module).
    void createItemMasterMenu();
    // The item master window on the page of `sender` (MnHin, MnHme, MnHik or MnHsy).
    void MnHinClick(QAction* sender);
    // After the item master was changed (its window, a text or price import): the code guide's
    // category list and the material guide read it again; `itemMasterBefore` is the settings
    // record's item master before the change.
    void ItemMasterChanged(int itemMasterBefore);
    // "備考(&B)" and "明細備考(&N)": the remark dialog for remarks or detail remarks.
    void K9Click(QAction* sender);
    // "品名ﾃｷｽﾄﾌｧｲﾙ出力(&O)..." and "品名ﾃｷｽﾄﾌｧｲﾙ入力(&I)...": the item text export and import,
    // the process's current folder kept across the file dialogs.
    void K14Click();
    void KI1Click();
    // "建設物価ﾌｧｲﾙ入力(&K)..." and "積算資材単価ﾌｧｲﾙ入力(&L)...": the price publication imports.
    void N15Click();
    void L1Click();
    // "初期設定(&I)...": the environment settings dialog.
    void Minit1Click();
    void ShowKakeKuStatus();
    void MnShowCapClick(QAction* sender);
    void MnStatusClick(QAction* sender);
    void SendMapiMail(const std::vector<std::string>& lines, const std::string& subject, std::int16_t mode,
                      const std::string& attachment) override;
    std::int16_t SendMailto(const std::vector<std::string>& lines, const std::string& subject) override;
    bool mailProgramPresent() const override;
    bool PrinterSetup();
    bool PrinterSetupAllPages() override;
    bool PrinterSetupFromStart() override;
    printing::PrintRangeSettings* printRange() override { return &PrtDlg1; }
    bool IsValidFileName(const std::string& name) const;
    void AppExceptionHook(QObject* sender, std::exception_ptr error);

    // Status bar panel texts (0-4).
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);

    // The tool-bar layout as the frame shows it now, and the one a restore applies.
    BarLayout barLayout() const;
    void applyBarLayout(const BarLayout& layout, bool withWidths);

    // The mail program used by the mail services (the desktop's by default).
    void setMailTransport(std::unique_ptr<mail::MailTransport> transport);

    // --- opening and creating estimates ---

    // "開く(&O)...": the open dialog, then OpenEstimateFile in mode 0.
    void Open1Click(QObject* sender = nullptr) override;
    // "一覧表で開く(&I)..." and 一覧で開く: the estimate-file browser over the current folder; the
    // files chosen there are opened in turn and the listed folder becomes the current folder.
    void Open2Click() override;
    // The browser over the current folder, or (backupMode) over the recovery copies.
    void OpenFromList(bool backupMode);
    // The file every open routine opens (OpenDialog1's file name).
    const std::string& openFileName() const { return openFileName_; }
    void setOpenFileName(std::string path);
    // Opens openFileName() in a new estimate window (modes: shell/openestimate.h). Returns the
    // window, or null when none was opened (already open, no reader, refused, other version, a
    // failed read; each has said why).
    estimate::EstimateWindow* OpenEstimateFile(std::int16_t mode);
    // "新規作成(&N)"; NewEstimate returns the new window (null after a failure that was shown).
    void New1Click(QObject* sender = nullptr) override;
    estimate::EstimateWindow* NewEstimate();
    void NewEstimateFromRows(const std::string& sourceKey) override;
    // A copy of an estimate written to `path`, captioned prefix + n + " ～ " + title. OpenCopy
    // returns the window, null when none was opened.
    void OpenAsCopy(const std::string& path, const std::string& title, const std::string& prefix) override;
    estimate::EstimateWindow* OpenCopy(const std::string& path, const std::string& title,
                                       const std::string& prefix);
    // The billing carry-over: a copy ("繰越"), its balance carried and its lines cleared by `option`.
    void OpenCarryOver(const std::string& path, const std::string& title, int option) override;
    // The program's arguments (without the program); argument 1 is opened at the first show.
    std::vector<std::string> CommandLine;
    // A later start's arguments, made in `folder`: the window comes to the front and opens the
    // estimate they name as the first start's arguments would, once no dialog is open.
    void OpenHandedOver(const std::string& folder, std::vector<std::string> arguments);

    // --- document buttons, the display commands and the save dialog ---

    // A tool button that calls the current estimate window's handler (shell/documentbuttons.h):
    // nothing without an active estimate window or outside the button's column or page.
    void DocumentButtonClick(QAction* button);
    // Runs the handler of a document button on the window with the sender given; tests put their
    // own in its place.
    std::function<void(estimate::EstimateWindow& window, const DocumentButton& entry, QObject* sender)>
        DocumentCommand;
    // "標準に戻す(&I)": designed tool-bar layout, captions off, guides as designed.
    void MnInitClick();
    // ｵｰﾄﾏｽﾀ: status panel 2 and the current estimate window's MnAuto follow the button.
    void SpAutoClick();
    void ArrangeAll1Click();
    void SearchforHelpOn1Click();
    void N16Click();
    void SaveDlg1Show();
    // The save dialog's file type changed to `filterIndex` (1-based).
    void SaveDlg1TypeChange(int filterIndex);
    QWidget* FSaveDlgWnd = nullptr;

    // --- the estimate reports of the 帳票 menu ---

    // The menu opens: 原価明細表 and 材料集計表 are enabled while the active window is the current
    // estimate (原価明細表 only with a print-dialog host), 発注書 only while that window shows its
    // material page with its 発注書印刷... enabled.
    void KR1Click();
    // "材料集計表(&Z)": the current estimate's material page shown (its summary run when it has
    // none), then its print button.
    void MnLstZaiClick();
    // "発注書(&L)": the print dialog for the purchase order.
    void MnLstHatClick();
    // "品名ﾏｽﾀ(&H)": the item-master list's print dialog with the list's layouts.
    void K3Click();
    // The estimate list print dialog over the estimate browser's list.
    void PrintEstimateList(TFrmHyo3& list);
    void ShowPrintDialog(std::optional<char> kind) override;
    // Takes ShowPrintDialog's place when set (tests); empty: the current estimate window's print
    // dialog opens.
    std::function<void(std::optional<char> kind)> PrintDialog;

    // --- the ﾂｰﾙ menu ---

    // The report layout editor; the three converters after the question and the main window's
    // close. A missing program is named before anything else happens.
    void N2Click();
    void K1Click();
    void A1Click();
    void F1Click();
    // Repairs and the copy of all masters; each requires that no estimate is open.
    void S1Click();
    void B1Click();
    void MnMIndex1Click();
    void C1Click();
    // Hidden: the raw work-table viewer on "M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB", "M8WKEN.DB",
    // "M7grid.DB"; eight columns of the material summary grid hidden.
    void KEN1Click();
    void KBN1Click();
    void MEI1Click();
    void WKen1Click();
    void GRD1Click();
    void N19Click();
    core::TFileOperation FileOperation1;

    // --- the 帳票 menu's estimate reports ---

    // The print dialog's host for an estimate window: its tables, layouts and report runs (the
    // estimate window's own host unless replaced). While unset the estimate reports of the menu
    // stay disabled.
    std::function<std::unique_ptr<printing::PrintDialogHost>(estimate::EstimateWindow& window)>
        PrintDialogHostFor;
    // "原価明細表(&G)": after the current estimate's totals check, the print dialog for the cost
    // details with its labour-factor option shown.
    void MnLstGenClick();
    // A master list entry of the 帳票 menu (MnList5 to MnList19): its list print dialog.
    void MnList9Click(QAction* item);

    // --- the detail grid's column layouts of the current estimate window ---

    void ImportGridPatternFile(const std::string& file, std::int16_t pattern);
    void ImportGridPatternOfKind(int pattern) override;
    void LoadGridLayout(int pattern) override;
    void StoreGridLayout(int pattern) override;
    // "明細表示設定(&V)...": the column dialog in view mode for the current estimate window.
    void ShowColumnDialog(int pattern, const std::string& patternName) override;
    void ShowTextExport(estimate::EstimateWindow& window) override;
    void ShowExcelExport(estimate::EstimateWindow& window) override;
    void ShowPurchaseOrderExport(estimate::EstimateWindow& window) override;
    void ShowMailDialogs(estimate::EstimateWindow& window) override;
    void ShowMaterialExport(estimate::EstimateWindow& window) override;

    // --- estimate::MisMainWindow ---
    QMdiArea* mdiArea() override { return MdiArea; }
    QAction* mainAction(std::string_view name) override;
    bool toolBarEnabled(int bar) const override;
    void setToolBarEnabled(int bar, bool on) override;
    void setStatusPanel(int panel, const QString& text) override { setPanelText(panel, text); }
    void setDocumentMenus(const QList<QMenu*>& menus) override;
    bool undoAvailable() const override;
    void setUndoAvailable(bool value) override;
    bool pasteAvailable() const override;
    void setPasteAvailable(bool value) override;
    int dEdit() const override;
    int iniFName() const override;
    bool treeHidden() const override;
    std::string currentFolder() const override { return currentFolder_; }
    std::string repDir() const override;
    std::vector<docfiles::GridColumn> designedGridColumns(int pattern) const override;
    std::string backupDir() const override;
    std::optional<std::string> chooseSaveAsName(const estimate::SaveAsRequest& request) override;
    void windowCaptionChanged() override { distinguishTitles(); }
    void setSaveDialogTag(int tag) override { saveDialogTag_ = tag; }
    int saveDialogTag() const { return saveDialogTag_; }
    void Exit1Click(QObject* sender) override;

    std::int16_t FFirstShow = 0;
    std::int16_t FTreeHidden = 0;
    std::int16_t FDisplayPattern = 0;
    PrintSettings PrtDlg1;

    QMdiArea* MdiArea = nullptr;
    QStatusBar* StBar1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDlg1 = nullptr;
    std::array<QToolBar*, kBandCount> ToolBars{};  // ToolBar1 ... ToolBar5

    // Menus.
    QMenu *MnFile = nullptr, *MnHinMenu = nullptr, *MnMaster = nullptr, *KR1 = nullptr, *MnShow = nullptr,
          *MnWindow = nullptr, *MnTool = nullptr, *MnHelp = nullptr, *MnShow1 = nullptr;
    // ﾌｧｲﾙ
    QAction *New1 = nullptr, *Open1 = nullptr, *Open2 = nullptr, *Exit1 = nullptr;
    // 品名管理
    QAction *MnHin = nullptr, *MnHme = nullptr, *MnHik = nullptr, *MnHsy = nullptr, *KI1 = nullptr,
            *K14 = nullptr, *N15 = nullptr, *L1 = nullptr;
    // ﾏｽﾀ登録
    QAction *K8 = nullptr, *K9 = nullptr, *K10 = nullptr, *K11 = nullptr, *K12 = nullptr, *K13 = nullptr,
            *K15 = nullptr, *K2 = nullptr, *KM1 = nullptr, *MnHsy2 = nullptr, *MnHat = nullptr,
            *MnSya = nullptr, *MnTaniKB = nullptr, *N18 = nullptr, *Minit1 = nullptr;
    // 帳票
    QAction *MnList9 = nullptr, *MnList6 = nullptr, *MnList7 = nullptr, *MnList8 = nullptr,
            *MnList5 = nullptr, *MnList10 = nullptr, *MnList11 = nullptr, *MnList12 = nullptr,
            *MnList14 = nullptr, *MnList16 = nullptr, *MnList17 = nullptr, *MnList19 = nullptr,
            *MnList13 = nullptr, *MnList15 = nullptr, *MnList18 = nullptr, *K3 = nullptr, *MnLstGen = nullptr,
            *MnLstZai = nullptr, *MnLstHat = nullptr;
    // 表示
    QAction *SBStnd = nullptr, *SBKai = nullptr, *SBHani = nullptr, *SBTan = nullptr, *SBToku = nullptr,
            *MnShowCap = nullptr, *MnStatus = nullptr, *MnTree = nullptr, *MnAutoG = nullptr,
            *MIGide1 = nullptr, *MIGide2 = nullptr, *MnImage = nullptr, *MnInit = nullptr;
    // ｳｲﾝﾄﾞｳ
    QAction *Cascade1 = nullptr, *Tile1 = nullptr, *ArrangeAll1 = nullptr;
    // ﾂｰﾙ
    QAction *N2 = nullptr, *K1 = nullptr, *A1 = nullptr, *F1 = nullptr, *S1 = nullptr, *B1 = nullptr,
            *MnMIndex1 = nullptr, *C1 = nullptr, *KEN1 = nullptr, *KBN1 = nullptr, *MEI1 = nullptr,
            *WKen1 = nullptr, *GRD1 = nullptr, *N19 = nullptr;
    // ﾍﾙﾌﾟ
    QAction *SearchforHelpOn1 = nullptr, *N16 = nullptr, *About1 = nullptr;

    // Tool buttons.
    QAction *SpBtn3 = nullptr, *SpBtn4 = nullptr, *SpHyo = nullptr, *SpSave = nullptr, *SpMail = nullptr,
            *SpPrt = nullptr;
    QAction *SpUekai = nullptr, *SpSitakai = nullptr, *SpHaba = nullptr, *SpTree = nullptr, *SpKin = nullptr,
            *SpKinSet = nullptr, *SpSai = nullptr, *SpDEdit = nullptr, *SpPEdit = nullptr, *SpFuku = nullptr,
            *SpFuEdit = nullptr, *SpAuto = nullptr;
    QAction *SpSort = nullptr, *SpTanHen = nullptr, *SpGenHen = nullptr, *SpSuHen = nullptr,
            *SpMSuHen = nullptr, *SpGSuHen = nullptr, *SpKakeHen = nullptr;
    QAction *SpBtn24 = nullptr, *SpBtn25 = nullptr, *SpBtn21 = nullptr, *SpBtn22 = nullptr,
            *SpBtn23 = nullptr, *SpKinP = nullptr, *SpTanP = nullptr, *SpGenP = nullptr, *SpTeiP = nullptr,
            *SpKakeP = nullptr, *SpTMoji = nullptr;
    QAction *SpSum = nullptr, *SpZei = nullptr, *SpRem = nullptr, *SpNyu = nullptr, *SBKake1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    // False when a document refused to close: the close is abandoned.
    bool FormClose();

    void createMenus();
    void createToolBars();
    void createStatusBar();
    QAction* addItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut = {});
    QAction* addButton(QToolBar* bar, const char* name, const char* caption, const char* hint = nullptr,
                       bool check = false);

    bool AppMessageHook(QObject* receiver, QEvent* event);
    void MnShowClick();
    // 明細の画像: the picture dialog on the current line of the current estimate.
    void MnImageClick();
    void SBStndClick(QAction* sender);
    void setCaptions(bool on);
    void fillWindowList();
    void About1Click();
    int toolBarNumber(const QToolBar* bar) const;

    docfiles::WorkTables workTables() const;
    estimate::CoverMasters coverMasters() const;
    void openCommandLine(const std::vector<std::string>& arguments);
    void cascadeOverMaximised();
    // Windows of two files of one name ("B-101.mi6", "B-101.mi3") show the file's extension in
    // their titles; every other window shows its caption.
    void distinguishTitles();
    // 重ねて表示: the windows cascaded, each within the area.
    void cascadeWindows();
    // Closes a window whose estimate was not opened, without a question, and removes its rows.
    void discardWindow(estimate::EstimateWindow* window);
    void showWindow(estimate::EstimateWindow* window);
    void setCaption(estimate::EstimateWindow* window, const std::string& caption);
    void checkDisplayPattern(estimate::EstimateWindow* window, int pattern);
    void createToolsMenu();
    void createReportMenu();
    // The master lists of the 帳票 menu, each opening the list print dialog.
    void createListMenu();
    void connectSaveDialog();
    void startToolProgram(std::string_view item);
    // True when an estimate window is open; then the repairs' warning has been shown.
    bool refuseWhileDocumentsOpen();
    void ShowRawTable(const std::string& table);

    DataModuleHost dataModule_;
    std::unique_ptr<mail::MailTransport> mail_;
    // The open dialog's file types (the dialog does not own its provider).
    std::unique_ptr<EstimateFileTypes> fileTypes_;
    // Guides created without a stored place, not yet put beside their estimate window.
    bool placeCodeGuide_ = false;
    bool placeMaterialGuide_ = false;
    // The line added to a failed mail's message: where its attachment lies, or where its body
    // was saved (the estimate folder, else the home folder).
    std::string mailKeptNote(const std::vector<std::string>& lines, const std::string& attachment) const;
    std::unique_ptr<GuideHost> guideHost_;
    std::array<QLabel*, 5> panels_{};
    std::vector<QAction*> windowListItems_;
    BarLayout layout_;  // the last layout applied or read; keeps the place of hidden bands
    std::string currentFolder_;
    bool captionsOn_ = false;
    std::string openFileName_;
    std::string commandLineStoredPath_;
    bool olderFileOpening_ = false;  // the tree-hidden flag is not the opened file's
    int saveDialogTag_ = 0;
    // The folder the last export was written to, where the next export's dialog opens.
    std::string exportFolder_;
    QList<QAction*> documentMenus_;
    MisDocumentWindow misDocument_;
    // The status-bar guidance and the file-operation boxes that were installed before this window.
    core::InputGuideHooks previousGuideHooks_;
    core::FileOpPrompter previousPrompter_;
};

// The main window, set by the program entry while the main window exists.
inline TFrmMain* FrmMain = nullptr;

}  // namespace shell
