// The estimate window: cover sheet, item tree and detail grid of one open estimate.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/amountrows.h"
#include "docfiles/gridrows.h"
#include "estimate/coverpage.h"
#include "estimate/coversheet.h"
#include "estimate/detailentrystate.h"
#include "estimate/estimatewindow.h"
#include "estimate/materialsummary.h"
#include "estimate/misdocument.h"
#include "estimate/mismainwindow.h"
#include "estimate/windowdocumenthost.h"
#include "platform/db/openforscope.h"

class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class QRect;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QFrame;
class TZEGrid;

namespace printing {
class PrintDialogHost;
}
namespace docfiles {
class TFrmCvt1;
}  // namespace docfiles

namespace ui {
class DataSource;
class TableModel;
}  // namespace ui

namespace estimate {

class CoverEdit;
class DetailEntry;

// The estimate window: the MDI child that holds one open estimate. Its component name is the
// estimate's key (fMisNo) in the work tables.
//
// Creation (the main window's open and new routines):
//   auto* w = TFrmMis::Create(main, work, masters);      // a fresh key, an MDI child, FrmMis
//   ... read or append the estimate's rows under w->key() ...
//   w->ShowDocument(caption);                           // position, caption, view, tree, activate
// The window deletes its rows when it is destroyed (closed).
class TFrmMis : public QWidget, public MisDocument, public EstimateWindow, private CoverPageHost {
    Q_OBJECT

public:
    // Creates the window under a key no open window and no header row uses ("FrmMis",
    // "FrmMis_1", ...), as an MDI child of the main window, and makes it FrmMis. `work` is the
    // session of the work tables (alias "ZOLTINI6"); `masters` the data module's master tables.
    static TFrmMis* Create(MisMainWindow& main, db::Session& work, CoverMasters masters);

    TFrmMis(MisMainWindow& main, db::Session& work, CoverMasters masters, std::string key,
            QWidget* parent = nullptr);
    ~TFrmMis() override;

    // The window behind an estimate window the shell holds; null for none.
    static TFrmMis* from(EstimateWindow* window);

    // --- EstimateWindow: what the shell reaches ---
    const std::string& key() const override { return MisDocument::key(); }
    QWidget* widget() override { return this; }
    MisDocument& document() override { return *this; }
    void showCoverDates() override { Tbs1->refreshStatusDates(true); }
    const std::string& caption() const override { return Caption; }
    void setCaption(const std::string& caption) override;
    std::string filePath() override { return TblKen.active() ? TblKen.field("fPass").asString() : ""; }
    const std::string& damagedFile() const override { return DamagedFile; }
    void setDamagedFile(const std::string& path) override { DamagedFile = path; }
    void setModified(bool modified) override { FModified = modified; }
    bool recalculatedOnOpen() override { return TblKen.field("fKeiKu").asString() == "1"; }
    std::string taxMode() override { return TblKen.field("fZSyori").asString(); }
    bool hasLineField(std::string_view field) override { return static_cast<bool>(TblMei.findField(field)); }
    db::TableState lineState() const override { return TblMei.state(); }
    void rereadHeader() override {
        TblKen.refresh();
        TblKbn.refresh();
    }
    void deleteRows() override { DeleteRows(); }
    Page shownPage() const override;
    void showPage(Page page) override;
    void setDetailPageCaption(const std::string& caption) override;
    bool treeShown() const override;
    void showTree(bool shown) override;
    TZEGrid& detailGrid() override { return *DBGrd1; }
    QTableWidget* materialGrid() override { return StrGrd1; }
    std::string shownSubmissionDate() const override;
    std::string materialItemHeading() const override;
    printing::MaterialGrid materialPrintGrid(db::Table* suppliers) const override;
    std::unique_ptr<printing::PrintDialogHost> printDialogHost() override;
    bool purchaseOrderPrintable() const override;
    std::vector<WindowCommand> commands() const override;
    bool runCommand(std::string_view name, QObject* sender = nullptr) override;

    // The steps after the rows are in place: header, items and lines positioned on the key, the
    // caption and FWorkName, RefreshView, the item tree, FormActivate; FModified cleared.
    void ShowDocument(const std::string& caption) override;

    // --- the window's events and routines ---
    void FormActivate() override;
    // Around the window's activation: the keys go back to the control of this window that had
    // them last, unless the activation put them into this window itself (a click).
    void keysBeforeActivation();
    void giveKeysBack();
    // After a guide's pick or a dialog's value went into the line being typed (or they were left
    // without one): the keys are in this window again, on the lines' page in the grid on that
    // line and cell, so the next key goes on as after typing the value there; on another page in
    // the control that had them. Done now and again once the activation the window system hands
    // back afterwards has moved them.
    void TakeKeysBack() override;
    // On the cover page: the status bar shows the guidance of the cover box with the keys, or
    // nothing.
    void showCoverGuidance();
    // The status bar shows the guidance of where the keys are on the page shown, also when they
    // came back from another window: a cover box's, the grid's, nothing on the material page.
    void showKeysGuidance();
    void RefreshView();
    // After the environment settings changed: the titles of the two named cost groups, the
    // grid's and the cover's fonts, the line-number column and the pattern menu captions.
    void ApplyEnvironmentSettings() override;
    void Save1Click();
    void SaveAs1Click();
    void Undo1Click();
    void MnCopy2Click();
    // 見積書変換: warns when an item number is above 199, then saves in another format.
    void N11Click();
    // ﾚﾎﾟｰﾄﾌｧｲﾙを展開: the layouts embedded in the stored file.
    void N15Click();
    // 見積書ﾃｷｽﾄ出力: pending edits posted; after the totals check, the main window's export dialog.
    void MnExpClick();
    // ｴｸｾﾙﾌｧｲﾙ出力: pending edits posted; the main window's spreadsheet export dialog.
    void N16Click();
    // 発注書ﾃｷｽﾄ出力: the purchase-order export of the material page's summary.
    void MnExp2Click();
    // 送信: mails the estimate, as its saved file or as text in the mail.
    void Send1Click();
    // Runs the conversion dialog N11Click shows in place of showing it modally (for running the
    // command without a person); empty: shown modally.
    std::function<void(docfiles::TFrmCvt1&)> showConvertDialog;
    // The carry-over with the option chosen (0 or 1) in the carry-over dialog.
    void CarryOver(int option);
    // 請求繰越処理: the carry-over dialog, then CarryOver with its option.
    void MnKuriClick();
    // 明細ﾌﾟﾛﾊﾟﾃｨ (also the grid's popup and the main window's 明細詳細): every field of the current
    // line in the property dialog.
    void MnMEditClick();
    // 請求項目 and 提出先　詳細 of the cover sheet.
    void BtSeiClick();
    void BtTisClick();
    // Runs the window's dialogs in place of showing them modally (for running the commands without
    // a person); empty: exec().
    std::function<int(QDialog&)> execDialog;
    int runDialog(QDialog& dialog) override;
    // AllowChange: false when text typed on the cover was refused (its rule has said why; the keys
    // are back in its box).
    bool PgcMisChanging();
    void PgcMisChange();
    // Writes what was typed into a box of the cover (left or still being typed); the box whose
    // text was refused, or none.
    CoverEdit* commitCover();
    void K2Click(QAction* sender);
    // The keys go to the cover's first field when the cover is shown and nothing of it has them
    // (a window just opened, the cover page chosen from the menu).
    void FocusCover() override;
    void K1Click();
    // "明細表示設定(&V)...": the main window's column dialog for the pattern shown.
    void K4Click();
    // "条件名変更(&J)...": the condition-name sets to choose the six captions from.
    void MnJyoClick();
    // 特殊行: the current line becomes a subtotal, consumption-tax, comment or payment line.
    void MnSyouClick();
    void MnZeiClick();
    void MnRemClick();
    void MnNyuClick();
    // 単価・原価処理: the submenu opening, and the commands that compute the selected unit-price
    // or cost cell of the current line. `sender` is the menu item (or the main window's tool
    // button passes the matching menu item); its name chooses the mode.
    void MnTanClick();
    void MnHaniPClick();
    void MnKeiClick();
    void MnRoumClick();
    void MnKinPClick(QObject* sender);
    void MnSelFukuClick();
    void MnZai1Click(QObject* sender);
    void MnTMojiClick();
    // 複合単価: the composite view switched, shown by SpFuku and the price column titles.
    void MnFukClick();
    // The titles of the unit-price and cost columns for the composite view.
    void RetitleColumns();
    // 明細表示切換: display pattern MnPat0..MnPat5 (`sender`), the layout left stored first.
    void MnPat0Click(QAction* sender);
    // 複合単価一括修正: the composite-price bulk edit mode switched, with its own layout.
    void MnFuEditClick();
    // The list-price total panel follows the grid's list-price amount column.
    void ShowListPricePanel() override;
    // 工事項目内訳印刷設定: the breakdown print flag of the item shown, from the menu and the tree's
    // popup; A1 (全て印刷する) clears every item's flag.
    void MnPrtFlgClick();
    void PopMn3Popup();
    void MnPrtYesClick(QAction* sender);
    void MnPrtYes2Click();
    void MnPrtNo2Click();
    void A1Click();
    // 明細ﾍｯﾀﾞ選択 and 明細ﾚｲｱｳﾄ選択: the print header and layout of the item shown.
    void MnHSetClick();
    void MnLayoutClick();
    // ﾌﾟﾘﾝﾀ設定: the main window's print dialog reset to every page, then its printer set-up.
    void Print1Click();
    // "印刷(&P)...": a line being typed posted, the totals check, then the print dialog for the report
    // of the page shown.
    void PrintSetup1Click();
    // The print dialog (TFrmPg1) on this estimate, run modally with the data module's tables; `kind`
    // is set before it shows ('3' with its labour-factor option), else the dialog takes the page's.
    // The process's current folder is kept across it.
    void OpenPrintDialog(std::optional<char> kind) override;
    // The print command and button are enabled while the page shown has a report to print.
    void UpdatePrintCommand();
    // 見積明細ﾃｷｽﾄ入力: the file choice, the import dialog, the item shown again after OK.
    void MnInpMeiClick();
    // Chooses the file of the line import in place of the file dialog (for running the command
    // without a person); empty: the import dialog's own file dialog.
    std::function<std::optional<std::string>()> chooseImportFile;
    // 範囲指定: marks the lines of a line-number range.
    void MnHani2Click();
    // 範囲処理: the range sort, the bulk conversions and the supplier bulk entry. `sender` is the
    // menu item (the main window's tool buttons pass the matching one); it decides the caption and
    // mode of the dialog.
    void SMnSort1Click();
    void MnTanHenClick(QObject* sender);
    void MnSuHenClick();
    void MnMSuHenClick(QObject* sender);
    void MnKakeHenClick();
    void MnEdHatClick();
    // "金額表示(&K)": the amount summary of the estimate.
    void K6Click();
    // "金額設定(&S)...": the amount setting for the item shown.
    void MnKinClick();
    // The frame of the range commands: the line being edited posted, hour-glass, undo snapshot 1,
    // `body` (which changes the lines of the item shown in one transaction of its own), then the
    // header and lines re-read, the item shown again with its tree node, the recovery copy
    // rewritten when `recovery`, the grid's marks cleared and the estimate marked modified. An
    // error in `body` passes on with the estimate as it was and the lines shown again.
    void RunRangeCommand(const std::function<void()>& body, bool recovery);
    // The lowest and highest line number of the marked rows; nothing without marks. With
    // `exactlyTwo`, only when exactly two rows are marked.
    std::optional<std::pair<int, int>> MarkedRange(bool exactlyTwo);
    // 表形式で入力 (also the main window's 入力切換).
    void MnDEditClick();
    // 歩掛切換 (also the main window's button).
    void MnKakeClick();
    // "再計算(&R)": recalculates the whole estimate. Only the window's own menu item as `sender`
    // asks for the options and uses the header's tax mode; every other caller gets tax mode 1 and
    // keeps composite prices. Leaves an undo snapshot of the state before.
    void K11Click(QObject* sender);
    void file1Click();
    // --- the Edit menu and the context menu PopMn2 ---
    // `sender` is the menu item that ran the command; the context menu's items act on the lines
    // of the detail page also when the grid does not have the focus.
    // `sender`: the item whose command decides the target (the Edit menu's by default).
    void Edit1Click(QObject* sender = nullptr);
    void PopMn2Popup();
    void Cut1Click(QObject* sender = nullptr);
    void Copy1Click(QObject* sender = nullptr);
    void Paste1Click(QObject* sender = nullptr);
    void Delete1Click(QObject* sender = nullptr);
    void SelectAll1Click(QObject* sender = nullptr);
    // 数量0の明細行を削除.
    void M1Click();
    // The marked lines (the current line when none is marked) to the line clipboard.
    void CopySelectedLines();
    // Deletes the marked lines (the current line when none is marked); `confirm` asks first.
    void DeleteSelectedLines(bool confirm);
    // Deletes the zero lines of item `kouNo` and of every item below it.
    void DeleteZeroLines(int kouNo, bool zeroQuantity, bool zeroPrice);
    // The numbers of the marked lines in line order; the current line when none is marked.
    std::vector<int> MarkedLines();
    void MnYokoMaxClick();
    void DsrKenStateChange();
    void ShowKouItem(int number) override;
    void UpdateItemLabels();
    void MnUeKaiClick();
    void MnSitaKaiClick();
    void ShowTaxIncludedTotal(int mode);
    std::int16_t GridPatternNo() const override;
    // Stores the live grid layout as the estimate's layout rows.
    void SaveGridLayout();
    bool CheckTotals() override;
    // Rebuilds the item tree from the work tables (root node and item nodes).
    void BuildTree() override;

    // --- the material page ---
    // 集計開始: the conditions dialog, then the summary by item.
    void BtnSyukeiClick();
    // 明  細, 品　種 and a supplier chosen in CbHat: the summary by item, or by category for
    // BtnHinsyu.
    void BtnMeisaiClick(QObject* sender);
    // CbHat: "指定無し" and the suppliers the estimate's lines carry.
    void FillSupplierList();
    // 単価変更... follows the row clicked (grid row `row`, 0 the first data row).
    void StrGrd1Click(int row);
    void StrGrd1DrawCell(QPainter& painter, const QRect& rect, int row, int column, bool focused);
    // 単価変更... / 材料集計単価変更: the row's unit price and cost price into the lines that carry
    // them, then a recalculation, as one transaction.
    void MnZaiTanClick();
    // ｸﾞﾗﾌ...: the cost breakdown chart.
    void Button1Click();
    // 印刷...: the print dialog, which takes the material summary from the active page.
    void BtnPrt1Click();
    // 発注書印刷...: the main window's 発注書 command, enabled for the click.
    void BtPrtHatClick();
    // 材料集計表ﾃｷｽﾄ出力 and ﾃｷｽﾄ出力...: the main window's material-totals export dialog, only
    // while the material page is shown.
    void MnExp3Click();
    // The last summary, as the grid shows it; read by the reports and exports.
    const MaterialSummary& materialSummary() const override { return matSummary_; }

    // --- the window's own fields ---
    // The state of typing lines, shared with the line blocks through their hosts.
    DetailEntryState& entryState() override { return entryState_; }
    const DetailEntryState& entryState() const { return entryState_; }
    std::uint8_t FMatHoursByCost = 0;
    std::uint8_t FMatMasterPrice = 0;
    std::vector<std::string> FMatItems;

    // --- components ---
    QTabWidget* PgcMis = nullptr;
    CoverPage* Tbs1 = nullptr;
    QWidget *Tbs2 = nullptr, *Tbs4 = nullptr;
    ui::DataSource *DsrKen = nullptr, *DsrMei = nullptr, *DsrMem = nullptr;
    // Detail page.
    QSplitter* Splitter1 = nullptr;
    QTreeWidget* Tree1 = nullptr;
    QFrame *Panel1 = nullptr, *PnSum = nullptr, *PnTei = nullptr, *BeSKin = nullptr;
    QLabel *LKouNo = nullptr, *LKouName = nullptr, *LMHead = nullptr, *LPNo = nullptr, *LGyo = nullptr,
           *LTitle1 = nullptr, *LKin = nullptr, *LGen = nullptr, *LSKin = nullptr, *LbSKin = nullptr,
           *LTKin = nullptr;
    TZEGrid* DBGrd1 = nullptr;
    // Material page: the summary's grid (its rows are materialSummary()'s), the supplier box and
    // the labels of scope and totals.
    QTableWidget* StrGrd1 = nullptr;
    QComboBox* CbHat = nullptr;
    QPushButton *BtnSyukei = nullptr, *BtnMeisai = nullptr, *BtnHinsyu = nullptr, *BtnPrt1 = nullptr,
                *Button1 = nullptr, *BtPrtHat = nullptr, *BtnTan1 = nullptr, *BtnTxt1 = nullptr;
    QLabel *LKouNo2 = nullptr, *LKouName2 = nullptr, *LKin2 = nullptr, *LGen2 = nullptr;
    // Menus.
    QMenu *file1 = nullptr, *Edit1 = nullptr, *K1 = nullptr, *MnMeiPat = nullptr, *PopMn2 = nullptr,
          *PopMn3 = nullptr;
    QAction* action(std::string_view name) const override;
    // The display label of a line field (the grid's column title); empty when the field has none
    // of its own.
    std::string FieldDisplayLabel(std::string_view field) const override;

    CoverSheet& cover() override;
    MisMainWindow& mainWindow() override { return main_; }
    // The detail page's line table is being edited or inserted.
    bool LineEditing() const;
    // The grid's options for table-form input (cell editing) or line selection.
    void setGridEditing(bool on);
    // The tree node of item `number` (the root for 0); null when the tree has none.
    QTreeWidgetItem* nodeOfItem(int number) const;
    // Rebuilds the tree and selects the node of item `number` again without showing it anew.
    void reselectItemNode(int number, bool expand);
    // The construction item shown (LKouNo).
    int shownItem() const;
    // The material guide's pick: the current line takes the item code through its lookup. False
    // when the window takes no lines (no data module).
    bool AssignItemCode(const std::string& code) override;
    // The work and master tables as the shared item routines take them.
    core::CalcTables calcTables() const override;
    // The caption of the open estimate window of `key`; the key itself when none has it.
    std::string estimateNameOf(std::string_view key) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class WindowDocumentHost;
    ui::Answer message(const ui::Message& box);
    std::string repDir() const;
    // The menu item or button command `name` of commands() is shown by; null when none.
    QObject* commandItem(std::string_view name) const;
    // The item tree's visibility and the display pattern, as a save stores them.
    docfiles::Mi6WindowState windowState() const;
    // The live grid's columns that show a field, in display order.
    std::vector<docfiles::GridColumn> liveGridColumns() const;
    // The detail grid's columns as layout rows: field, shown width, colours and title alignment.
    std::vector<docfiles::LayoutRow> shownLayoutRows() const;
    // CoverPageHost (entryState, key, mainWindow and runGuarded are the window's own).
    void markModified() override { FModified = true; }
    bool coverShown() const override;
    void showSubmitterDetails() override { BtTisClick(); }
    void showBillingItems() override { BtSeiClick(); }
    void offerPatternMenu(bool offered) override;
    void checkStandardPattern() override;
    int gridPatternNo() const override { return GridPatternNo(); }
    // The tax-included unit price and amount columns shown in tax mode "3" only, and the total.
    void showTaxColumns(std::string_view mode) override;
    void recalculate() override { K11Click(nullptr); }

    void FormCreate();
    void createPatternCommands();
    // The stored layout rows of display pattern `pattern` of this estimate.
    std::vector<docfiles::LayoutRow> ReadGridLayoutRowsOf(int pattern) const;
    // The node of `kouNo` (none for 0) and every item below it get breakdown print flag `flag`,
    // rows and node pictures.
    void SetItemPrintFlag(int kouNo, int flag);
    // In tax mode 3 the tax-included unit price and amount columns the layout lacks.
    void addTaxIncludedColumns();
    void specialLine(int code, bool needsLines);
    void createPriceMenu();
    // Connects the menu items of the command table to their commands.
    void connectCommands();
    // The selected grid column's field when it is the unit price or the cost; empty otherwise.
    std::string selectedPriceField();
    // A calculator's result written into the selected price cell of the current line.
    void writePriceResult(const std::string& field, double value);
    // False when the close was refused.
    bool FormClose();
    void FormDestroy();
    void createDetailPage();
    void createMaterialPage();
    void createMenus();
    void createEditCommands();
    // Which of the Edit menu's text or line commands a command from `sender` runs.
    enum class EditTarget { None, Text, Lines, GridEditor };
    EditTarget editTarget(QObject* sender) const;
    // The undo snapshot before a paste or a line deletion.
    void writeUndoSnapshot();
    // After the lines of the item shown changed: tables, labels, tree and recovery copy.
    void showChangedLines(int line);
    void applyDisplaySettings();
    void Tree1Change(QTreeWidgetItem* node);
    void selectNode(QTreeWidgetItem* node);
    bool isLastDocument() const;
    void runGuarded(const std::function<void()>& body) override;
    void rememberKeys(QWidget* now);

    MisMainWindow& main_;
    // The document's host. The document, a base, is handed it before it is built; it only keeps it
    // and asks it nothing until the window is built.
    WindowDocumentHost documentHost_;
    std::optional<CoverMasters> masters_;
    ui::TableModel* gridModel_ = nullptr;
    bool treeChanging_ = false;
    bool destroyed_ = false;
    // Typing lines (with a data module only).
    std::unique_ptr<DetailEntry> detail_;
    DetailEntryState entryState_;
    // The page the last switch showed: PgcMisChanging acts on the page being left.
    QWidget* pageShown_ = nullptr;
    // The control of this window that had the keys last (a cell editor's grid for the editor).
    QPointer<QWidget> keys_;
    QMetaObject::Connection keysWatch_;
    bool activating_ = false;
    bool giveKeysBack_ = false;
    // The names of the two extra cost groups from the settings record; empty when not named.
    std::array<std::string, 2> costGroupNames_;
    // The material summary the grid shows.
    MaterialSummary matSummary_;
    // The composite formulas stay open while the composite-price bulk edit mode is on.
    std::optional<db::OpenForScope> compositeFormulas_;
};

// The current estimate window; null when none is open.
inline TFrmMis* FrmMis = nullptr;

// The print dialog's host on `window`: its header, layout slots and report runs on the data
// module's tables.
std::unique_ptr<printing::PrintDialogHost> MakePrintDialogHost(TFrmMis& window);

}  // namespace estimate
