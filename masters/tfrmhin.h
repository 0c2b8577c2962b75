// The item master window: items, classes, categories and set items of the current item master.
#pragma once

#include <QColor>
#include <QImage>
#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "masters/itemmaster.h"
#include "masters/itemrows.h"
#include "masters/masterwindow.h"
#include "platform/db/location.h"
#include "platform/db/table.h"
#include "platform/ui/datasource.h"

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QShowEvent;
class QStatusBar;
class QTabWidget;
class QToolButton;
class TZEGrid;

namespace core {
class TFrmDbm;
}

namespace masters {

class DBNavigator;
class TFrmSet1;

// The window's pages, in page order.
enum class ItemMasterPage { Items, Classes, Categories, Folders };

// "品名管理": the current item master's items by class, its classes, the shared item categories and
// the list of item-master folders, each on a page of its own with one navigator rebound per page.
class TFrmHin : public MasterWindow {
    Q_OBJECT

    core::TFrmDbm& dbm_;
    // First, so that they outlive the data sources and controls bound to them.
    db::Table hin_;
    db::Table hin2_;
    db::Table hme_;
    db::Table hsy_;
    db::Table fuku_;
    db::Table hik_;
    db::Table fukuLookup_;  // the formula names of the category grid, without moving TblFuku

public:
    explicit TFrmHin(core::TFrmDbm& dbm, QWidget* parent = nullptr);
    ~TFrmHin() override;

    db::Table& TblHin;   // items, ranged to the class filter; carries the row events
    db::Table& TblHin2;  // the same items unranged, without events
    db::Table& TblHme;   // classes
    db::Table& TblHsy;   // categories
    db::Table& TblFuku;  // composite unit-price formulas, read only
    db::Table& TblHik;   // item-master folders
    ui::DataSource DsrHin;
    ui::DataSource DsrHme;
    ui::DataSource DsrHinCD;  // the category list beside the classes
    ui::DataSource DsrHsy;
    ui::DataSource DsrFuku;
    ui::DataSource DsrHik;

    QTabWidget* PgcHin = nullptr;
    QWidget* Tbs1 = nullptr;
    QWidget* Tbs2 = nullptr;
    QWidget* Tbs3 = nullptr;
    QWidget* Tbs4 = nullptr;
    TZEGrid* DBGrd5 = nullptr;  // items
    TZEGrid* DBGrd3 = nullptr;  // classes
    TZEGrid* DBGrd4 = nullptr;  // category list beside the classes
    TZEGrid* DBGrd1 = nullptr;  // categories
    TZEGrid* DBGrd2 = nullptr;  // formula list below the categories
    TZEGrid* DBGrd6 = nullptr;  // item-master folders
    DBNavigator* DBNav1 = nullptr;
    QPushButton* Button1 = nullptr;  // "閉じる"
    QStatusBar* StBar1 = nullptr;
    std::array<QLabel*, 2> Panels{};

    QWidget* Panel2 = nullptr;  // the items page's tool bar
    QToolButton *SpGyoSel = nullptr, *SpHani = nullptr, *SpCut = nullptr, *SpCopy = nullptr,
                *SpPaste = nullptr, *SpAll = nullptr, *SpCdAdd = nullptr, *SpClear = nullptr,
                *SpTan1 = nullptr, *SpTan2 = nullptr, *SpTan3 = nullptr, *SpKake1 = nullptr, *SpRpl = nullptr,
                *SpSet = nullptr, *SpPic = nullptr, *SpAuto = nullptr, *SpReset = nullptr,
                *SpColEdit = nullptr;
    QComboBox* Combo1 = nullptr;     // class filter
    QComboBox* Combo2 = nullptr;     // item-master choice
    QPushButton* Button4 = nullptr;  // "品ｺｰﾄﾞ又は品番入力"
    QPushButton* BtBackUp = nullptr;
    QLabel* LHik = nullptr;             // the item master in use, on the folder page
    QPushButton* Button3 = nullptr;     // "ﾊﾟｽ参照..."
    QPushButton* Button5 = nullptr;     // "品名ﾏｽﾀ ｺﾋﾟｰ"
    QPushButton* BtnCre = nullptr;      // "新規作成"
    QPushButton* BtnSrvPath = nullptr;  // "ｻｰﾊﾞｰ...": the row's location as a server address
    QPushButton* BtnCreSrv = nullptr;   // "新規作成 (ｻｰﾊﾞｰ)...": a new item master on a server

    // The item grid's context menu.
    QMenu* PopMn1 = nullptr;
    QAction *MnGyoSel = nullptr, *MnHani = nullptr, *MnAll = nullptr, *MnCut = nullptr, *MnCopy = nullptr,
            *MnPaste = nullptr, *Delete1 = nullptr, *Undo1 = nullptr;

    // The picture panel of the current item.
    QWidget* PnImage = nullptr;
    QLabel* Image1 = nullptr;
    QToolButton *SpGFile = nullptr, *SpGCopy = nullptr, *SpGPaste = nullptr, *SpGDsp = nullptr,
                *SpGOk = nullptr, *SpGCancel = nullptr, *SpGDel = nullptr;

    bool FLayoutReset = false;
    std::int16_t FCanUndo = 0;
    std::int16_t FImageSource = 0;
    // Shows a picture at its real size (実寸大); empty: the picture dialog as a viewer. Tests
    // replace it so that no modal dialog opens.
    std::function<void(const QImage& picture, const std::string& caption)> RealSizeViewer;

    // --- handlers ---
    void FormCreate();
    void FormClose() override;
    void PgcHinChange();
    // Shows `page` as the opener does, then runs the page activation.
    void ShowPage(ItemMasterPage page);
    // Work before leaving page `from`; throws (the page stays) when a pending row cannot be posted.
    void PgcHinChanging(int from);
    // The next (1) or previous (-1) page, from the keyboard; the keys go to its grid.
    void StepPage(int step);
    // The cell being typed into on the shown page goes into its row, before the page is left.
    void TakeOpenCell();
    void ShowRecordCount();
    void FillClassCombo();
    void Combo1Change();
    void Button4Click();
    void SpAutoClick();
    // The text colour of an item row: its colour mark while "ｵｰﾄﾏｽﾀ表示" is down.
    std::optional<QColor> DBGrd5DrawColumnCell(db::Table& item) const;
    void SpResetClick();
    // ｾｯﾄ品番: the set dialog, opened modeless once.
    void SpSet2Click();
    // Opens the set dialog (or brings it up) on the set head `head`, or on the current item when
    // that is a set head. With `takeKeys` it becomes the active window; without, the keys stay
    // where they are being typed and the dialog waits beside, its member code ready.
    void ShowSetDialog(std::optional<std::int32_t> head, bool takeKeys);
    void DBGrd5ColEnter();
    void DBGrd3ColEnter();
    void DBGrd1ColEnter();
    void DBGrd6ColEnter();
    bool DBGrd5KeyDown(QKeyEvent* key);
    bool DBGrd5KeyPress(QKeyEvent* key);
    // The picker of the unit or the category column (`field`).
    void DBGrd5EditButtonClick(const std::string& field);
    void DBGrd4DblClick();
    void DBGrd2DblClick();

    void TblHinfCDValidate(db::Field field);
    void TblHinBeforePost();
    void TblHinBeforeInsert();
    void TblHinBeforeEdit();
    void TblHinAfterPost();
    void TblHinAfterDelete();
    // The set column's text: "ｾｯﾄ" for a set head, "子品番" for a member when `display`; the stored
    // flag for the editor, so that "1" typed over "1" stays "1".
    void TblHinfSetFlgGetText(db::Field field, std::string& text, bool display);
    void TblHinfSetFlgSetText(db::Field field, std::string_view text);
    // The category typed into an item: a code the category master has not is refused with a
    // message (0 and empty stay: the item has no category of its own).
    void TblHinfHinsyuSetText(db::Field field, std::string_view text);
    void TblHmeBeforeEdit();
    void TblHmeBeforePost();
    void TblHmeAfterPost();
    void TblHmeBeforeDelete();
    void DsrHmeStateChange();
    void TblHsyfFTanCDSetText(db::Field field, std::string_view text);

    // --- item rows ---
    void SpGyoSelClick();
    void MnGyoSelClick();
    void PopMn1Popup();
    void SpHaniClick();
    // Selects the rows of the grid with start ≤ code ≤ end.
    void SelectCodeRange(int start, int end);
    void SpAllClick();
    // Cut (`cut`) or copy of the selected rows; outside row-select mode the cell editor's command.
    void SpCutClick(bool cut);
    void Delete1Click();
    void SpPasteClick();
    // The paste of "複写設定" once its target is accepted.
    void PasteRows(std::int32_t target, PasteFields fields, ui::RunProgress* progress = nullptr);
    void Undo1Click();
    // The codes of the selected rows, in row order.
    std::vector<std::int32_t> SelectedCodes();
    // The set rows of an item for the undo (k 1 its set, 2 its memberships).
    std::vector<TSetRow> SaveSetRowsForUndo(int k, std::uint8_t marker, std::int32_t code);
    // Replays the set-row undo file and writes its inverse.
    void UndoSetRows();
    std::filesystem::path WorkFolder() const { return workFolder(); }

    // --- bulk commands ---
    void SpCdAddClick();
    void SpClearClick();
    // 単価変更, 原価変更, 定価変更: `target` 0, 1 or 2.
    void SpTan1Click(int target);
    void SpKake1Click();
    void SpRplClick();

    // --- item-master folders ---
    void Combo2Change();
    // Re-points `alias` of Session2 at `place` and reopens the window's item tables; false (after
    // the message, the alias back where it was) when they cannot be opened there.
    bool PointItemMasterAlias(std::string_view alias, const db::Location& place);
    void ShowCurrentMaster();
    void Button3Click();
    void TblHikBeforeDelete();
    void TblHikAfterPost();
    void BtnCreClick();
    void BtnSrvPathClick();
    void BtnCreSrvClick();
    // Creates an item master in the folder or at the address, asking first when one is there;
    // true when it was created. The folder dialog's part of "新規作成" is BtnCreClick's.
    bool CreateMasterIn(const db::Location& place);
    // The code a new row of the item-master list gets: one past the highest.
    int NextMasterCode();
    // Adds the item master made at `address` to the list (unless a row names it already) and says so.
    // `note` ends the closing message.
    void ListNewMaster(const db::Location& address, const std::string& note = {});
    void EmptyCurrentMaster();
    void Button5Click();
    void BtBackUpClick();
    // The clock of the backup folder's name; the current local time unless a test sets it.
    std::function<std::tm()> Clock;
    // The location of the item master in use; empty when none is chosen.
    db::Location CurrentMasterFolder();

    // --- pictures ---
    void SpPicClick();
    void ShowItemImage();
    void DsrHinDataChange();
    void SpGFileClick();
    // The file chosen in "画像読み込み": shown and held until "登録" or "ｷｬﾝｾﾙ".
    void LoadImageFile(const std::filesystem::path& file);
    void SpGPasteClick();
    void SpGCopyClick();
    void SpGDspClick();
    void SpGOkClick();
    void SpGCancelClick();
    void SpGDelClick();
    void StoreImageFromFile();
    void StoreImageFromPicture();
    const QImage& ShownPicture() const { return shownPicture_; }

    // The status bar's panel text.
    std::string PanelText(int panel) const;
    // The set dialog while it is open.
    TFrmSet1* SetDialog() const;
    ItemMasterTables itemTables() const;
    // The item grid's rows are read again (after set rows changed the flags of other items).
    void RefreshItemGrid();

    // The set dialog closes first, with its own question about a row typed there; the window stays
    // open while it does.
    void done(int result) override;

    // 表示設定: the item column dialog belongs to the main window's library, above this one, so the
    // main window hands it in; without it the button stays disabled.
    void SetColumnDialog(std::function<void(TFrmHin&)> dialog);
    void SpColEditClick();
    // The item master's folder, where the item grid's layout file is kept.
    std::filesystem::path itemFolder() const;

protected:
    void showEvent(QShowEvent* event) override;
    // The set dialog is this window's own: it stays in front of it when this window is activated,
    // as after it opened beside without the keys.
    void changeEvent(QEvent* event) override;

private:
    std::filesystem::path workFolder() const;
    void openTables();
    void showGuidance(TZEGrid* grid, std::string (*guidance)(std::string_view));
    void fillFolderChoice();
    bool classExists(int code);
    bool categoryExists(int code);

    void buildImagePanel();
    void buildFolderPage(QWidget* page);
    void reopenItemTables();
    void switchToFirstMaster();
    void buildRowMenu();
    void setPictureButtons(bool copy, bool paste, bool realSize, bool del);
    void showPicture(const QImage& picture);
    void afterRowCommand();
    // The range preset of the range commands from the selection; false outside row-select mode
    // (which is then switched on).
    bool presetRange(int& start, int& end);
    // The rows the selection commands work on; empty when there are none.
    std::vector<std::int32_t> rowsForCommand();

    QImage shownPicture_;
    bool pictureBusy_ = false;
    std::string loadedBytes_;  // the JPEG file's bytes as loaded, stored by "登録"
    CodeLimits limits_;
    bool allClasses_ = true;
    // The item grid's cell whose typed code was refused (row, column): while its row is typed,
    // a cursor moved to another column of it is sent back there.
    std::optional<std::pair<int, int>> refusedCell_;
    int currentPage_ = 0;
    bool openFailed_ = false;
    std::unique_ptr<TFrmSet1> set1_;
    std::function<void(TFrmHin&)> columnDialog_;
};

// The page the window opens on for the menu item chosen: with no item master registered, the items
// and classes pages give way to the folder list after a warning.
ItemMasterPage StartPageFor(core::TFrmDbm& dbm, ItemMasterPage requested);
inline constexpr std::string_view kNoItemMasterWarning =
    "品名ﾏｽﾀが品名管理ﾌｧｲﾙに登録されていません。使用する品名ﾏｽﾀを品名管理ﾌｧｲﾙ に登録してください。";
// Creates the window on `page`, shows it modally and frees it.
void RunItemMasterWindow(core::TFrmDbm& dbm, ItemMasterPage page, QWidget* parent,
                         std::function<void(TFrmHin&)> columnDialog = {});

// The material guide around a switch of the item master: it belongs to the main window's library,
// so the main window fills these; unset, nothing is done to it.
struct MaterialGuideHooks {
    std::function<void()> closeTables;
    // Reopens the guide's class table, shows the master's name and refreshes its view.
    std::function<void(const std::string& masterName)> reopenTables;
};
inline MaterialGuideHooks GuideHooks;

// The open item master window (nullptr when none).
inline TFrmHin* FrmHin = nullptr;

// The item row's code and set flag when its edit or delete began (0 and empty for a new row), and
// the class row's code when its edit began.
inline std::int32_t OldItemCode = 0;
inline std::string OldSetFlag;
inline int OldClassCode = 0;

}  // namespace masters
