// The material guide: a tool window listing the item master's items, to drop a code into the detail grid.
#pragma once

#include <QColor>
#include <QWidget>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "guides/itemquery.h"
#include "guides/materialguide.h"
#include "guides/materialpanel.h"
#include "guides/materialquery.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/ui/datasource.h"
#include "platform/ui/tablemodel.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TZEGrid;

namespace core {
class SettingsRegistry;
class TFrmDbm;
}  // namespace core

namespace guides {

// The columns of a layout file of the guide's grids: one CP932 line per column, in column order,
// with the fields field name, title, width, alignment ("L", "R", "C" or empty for the default) and
// visibility ("1" or "0") separated by tabs. Reading gives nullopt for a missing file and for a file
// that is not such a list (the grid then keeps its columns); writing replaces the file whole.
// Throws std::runtime_error when the file cannot be written.
std::optional<std::vector<ui::GridColumn>> LoadColumns(const std::filesystem::path& file);
void SaveColumns(const std::filesystem::path& file, const std::vector<ui::GridColumn>& columns);

// The material guide: the tool window from which the user picks an item of the current item
// master for the code cell of an estimate's detail grid.
class TFrmGid2 : public QWidget {
    Q_OBJECT

public:
    enum class View { Panel, Grid, Split, Category };

    // Item-master tables through `itemSession` (alias "ZOLTHIN6"), the category table through
    // `masterSession` ("ZOLTTBL6"); the layout files go to the folder of "ZOLTINI6".
    TFrmGid2(db::Session& itemSession, db::Session& masterSession, QWidget* parent = nullptr);
    // On the data module's Session2 and Session1.
    explicit TFrmGid2(core::TFrmDbm& dbm, QWidget* parent = nullptr);
    ~TFrmGid2() override;

    void setTarget(MaterialGuideTarget* target) { target_ = target; }
    MaterialGuideTarget* Target() const { return target_; }
    void setMainWindow(MaterialGuideMain* main) { main_ = main; }

    // Reads the lists shown again (classes, items, categories), each staying on its row where it
    // still is: rows other workstations posted appear. Done each time the guide is shown, and on F5.
    void ReadListsAgain();
    // Positions the guide: 0 the class list, 1 to 90 a class, anything else an item code.
    void ShowCode(int code);
    // Applies the current row: opens a class of the class list, or writes the current item's code
    // into the estimate window's code cell.
    void ApplyChoice();
    // Writes the layout files of the view shown.
    void SaveLayout();

    View CurrentView() const { return view_; }
    // The list of the view shown (DBCtrGrd2, HinGrd1, ZaiGrd1 or DbGrdHin1), for F1 in the code cell.
    QWidget* ShownList() const;
    // Whether the panel and table grids list the classes (DsrGHin shows TblHme5).
    bool ShowsClasses() const { return DsrGHin.DataSet() == &TblHme5; }

    // Fonts and colours of the panel grid (main window and environment settings).
    QColor CurFontColor() const;
    QColor FontColor() const;
    void setFontColors(const QColor& current, const QColor& other);
    void setPanelColor(const QColor& color);
    // The panel grid's font; both text boxes take it and the height 8 + its pixel height.
    void setPanelFont(const QFont& font);
    int ColCount() const;
    void setColCount(int count);
    // Caption: "材料 ｶﾞｲﾄﾞ [" + name + "]", or "材料 ｶﾞｲﾄﾞ" for an empty name.
    void setItemMasterName(std::string_view name);

    // The stored placement, colours, font and column count of section "6.0" ("Gide2Rect",
    // "ZaiFColor", "ZaiBColor", "ZaiFSColor", "ZaiFont", "ZaiFSize", "Gide2Col"). Without a stored
    // placement the window keeps its left edge and its bottom edge goes to `statusBarTop` (screen
    // coordinates) when given.
    void LoadStoredSettings(const core::SettingsRegistry& registry, std::optional<int> statusBarTop = {});
    // "Gide2Rect" and "Gide2Col", as the main window stores them at exit.
    void StoreSettings(core::SettingsRegistry& registry) const;

    // Item-master tables (read only), the category table and the queries.
    db::Table TblHme5;  // "M7himst.DB": the item classes
    db::Table TblGHin;  // "M8hinmei.DB": the items, primary index or "IX2"
    db::Table QryHin2;  // the items of TblHme5's current class
    db::Table QryHsy1;  // "M7HINCD.DB": the item categories
    db::Table QryHme1;  // the classes of one category (its filter set by ShowCategory)

private:
    db::Table hinScan_;  // walked by QryHin1
    db::Table hinKey_;   // item look-ups that leave the lists where they are
    db::Table hmeKey_;   // class look-ups likewise

public:
    ItemQuery QryHin1;  // the items of one category

    ui::DataSource DsrGHin;  // TblHme5 or TblGHin
    ui::DataSource DsrHme;   // TblHme5
    ui::DataSource DsrHin2;  // QryHin2

    QWidget* Panel3 = nullptr;  // tool bar
    QToolButton* SpBtn1 = nullptr;
    QToolButton* SpChg = nullptr;
    QToolButton* SpGrid = nullptr;
    QToolButton* SpView4 = nullptr;
    QToolButton* SpView5 = nullptr;
    QToolButton* SpBtn4 = nullptr;
    QToolButton* SpBtn5 = nullptr;
    QToolButton* SpBtn2 = nullptr;
    QToolButton* SpSortCD = nullptr;
    QToolButton* SpSortHin = nullptr;
    QToolButton* SpeedButton1 = nullptr;

    QWidget* Panel1 = nullptr;  // search panel
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* EdMei = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    QStackedWidget* Panel2 = nullptr;
    PanelGrid* DBCtrGrd2 = nullptr;
    TZEGrid* HinGrd1 = nullptr;
    QSplitter* PaGid4 = nullptr;
    TZEGrid* HmeGrd1 = nullptr;
    TZEGrid* ZaiGrd1 = nullptr;
    QSplitter* PaGid5 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QTableView* DbGrdHin1 = nullptr;

    // Handlers, by the names the other windows know them by.
    void Button1Click();
    void Button2Click();
    void SpBtn1Click();
    void SpBtn2Click();
    void SpBtn4Click();
    void SpBtn5Click();
    void SpChgClick(QToolButton* sender);
    void SpView4Click();
    void SpView5Click();
    void SpSortCDClick();
    void SpSortHinClick();
    void SpeedButton1Click();
    void ShowCategory(int category);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void FormResize();
    std::string workFolder() const;
    std::filesystem::path layoutFile(std::string_view name) const;
    void loadLayoutFiles();
    void SetGridView(int flag);
    void LoadGridColumns();
    std::vector<ui::GridColumn> defaultColumns(bool classes) const;
    void linkClassItems();
    void rangeToClass(int cls);
    void toCodeOrder();
    void setShowsItems();
    void setView(View view);
    void BuildCategoryTree();
    void SelectCategory(int category);
    void TreeView1Change(QTreeWidgetItem* node);
    void DbGrdHin1TitleClick(int section);
    void dropFilter();
    void setOrderButtons(bool enabled);
    void focusMain();
    bool listEmpty(QObject* list) const;
    std::optional<int> categoryOfClass(int cls);

    db::Session& itemSession_;
    MaterialGuideTarget* target_ = nullptr;
    MaterialGuideMain* main_ = nullptr;
    View view_ = View::Panel;
    int rangeClass_ = -1;  // the class TblGHin is ranged to; -1 for none
    int qryClass_ = -1;    // the class QryHin2 is ranged to
    int classGridWidth_ = 190;
    int treeWidth_ = 190;
    int textHeight_ = 16;  // height of the panels' text boxes
    std::vector<CategoryNode> tree_;
    QButtonGroup* viewButtons_ = nullptr;
    QButtonGroup* orderButtons_ = nullptr;
};

// The one material guide of the program; created by the main window.
inline TFrmGid2* FrmGid2 = nullptr;

}  // namespace guides
