#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QListView>
#include <QPointer>
#include <QWidget>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// What the material guide decides without a window: which items a search accepts, the item
// category tree, the items of one category and their order, the panel grid's counts and the
// layout files of its grids.
namespace guides {

// --- search -------------------------------------------------------------------------------------

// The texts of the search panel as typed.
struct ItemSearch {
    std::string prefix;                   // Edit1: the item number begins with it
    std::array<std::string, 3> contains;  // Edit2 to Edit4: the item number contains each
    std::string name;                     // EdMei: the item name contains it
    std::string priceFrom;                // Edit5
    std::string priceTo;                  // Edit6
    bool empty() const;
};

// ASCII letters in upper case; every other byte as it is.
std::string upperAscii(std::string_view text);

// The record filter of a search. Item numbers are compared in upper case (ASCII letters only),
// names as typed. Construction parses the price boxes and throws std::runtime_error naming a box
// that holds no number, so that a bad box is reported once, before any list changes.
class ItemFilter {
public:
    explicit ItemFilter(const ItemSearch& search);
    bool accepts(std::string_view hinban, std::string_view mei, double tanka) const;
    // Reads fHinban, fMei and fTanka of the table object's current (candidate) row.
    bool operator()(db::Table& items) const;

private:
    std::string prefix_;
    std::vector<std::string> contains_;
    std::string name_;
    std::optional<double> low_;
    std::optional<double> high_;
};

// --- item categories ----------------------------------------------------------------------------

struct CategoryNode {
    int code = 0;
    std::string text;  // code, one blank, name
    std::vector<CategoryNode> children;
};

// The tree of the category rows (code, name) in the order given: a row whose code div 100 equals
// that of the row before becomes a child of the last top-level node; any other row, and every row
// below 100, becomes a top-level node.
std::vector<CategoryNode> BuildCategoryTree(const std::vector<std::pair<int, std::string>>& rows);

// The category code of a node's text: the digits before its first blank when that blank lies
// within the first five characters; nullopt otherwise.
std::optional<int> CategoryCodeOfNodeText(std::string_view text);

// A node's place: its top-level index and its child index (-1 for the top-level node itself).
struct TreePos {
    int top = -1;
    int child = -1;
    bool operator==(const TreePos&) const = default;
};
// The first node in tree order whose code is `code`; the first node when none is; {-1, -1} for
// an empty tree.
TreePos SelectCategory(const std::vector<CategoryNode>& tree, int code);

// The category an item is shown under: its own when not 0, else its class's.
inline int EffectiveCategory(int own, int classCategory) {
    return own != 0 ? own : classCategory;
}

// --- the items of one category ------------------------------------------------------------------

struct ItemRow {
    int fHinsyu = 0;
    int fCD = 0;
    std::string fHinban;
    std::string fMei;
    std::string fTani;
    double fTanka = 0;
    double fGenka = 0;
    std::array<double, 5> fKake{};
};

// Whether the item belongs to category N: its own category is N, or it has none (0) and its class
// (code div 1000) is one of the classes of category N.
bool InCategory(const ItemRow& item, int category, const std::vector<int>& classes);

// Orders the rows by one field (fCD, fHinsyu, fHinban, fMei, fTani, fTanka, fGenka, fKake1 ..
// fKake5); texts in CP932 byte order, ties by code. Returns false for another field name (the rows
// are left as they are).
bool SortItems(std::vector<ItemRow>& rows, std::string_view field);

// The query of the category view: the items of one category with their five labour factors, in
// code order until the user orders them by a column. Its rows are read once when it opens.
class ItemQuery : public QAbstractTableModel {
    Q_OBJECT

public:
    // `items`: a table object on the item table that the query walks (it may be closed).
    explicit ItemQuery(db::Table& items, QObject* parent = nullptr);

    // Reads the items of `category` (see InCategory); the first row becomes current.
    void Open(int category, std::vector<int> classes);
    void Close();
    // Reads the rows again with the same category and order, keeping the current item when it is
    // still there.
    void Refresh();
    bool Active() const { return active_; }
    int Category() const { return category_; }

    // Orders the rows by the field and keeps it for Refresh(); false for an unknown field.
    bool OrderBy(std::string_view field);
    const std::string& Order() const { return order_; }

    int RecordCount() const { return static_cast<int>(rows_.size()); }
    const std::vector<ItemRow>& Rows() const { return rows_; }
    // -1 when the query holds no rows.
    int Current() const { return current_; }
    void setCurrent(int row);
    // The current item's code; nullopt when there is none.
    std::optional<int> CurrentCode() const;
    // Goes to the item; false (position kept) when the query does not hold it.
    bool Locate(int code);

    // The columns shown (field name, title, width, alignment, visibility).
    const std::vector<ui::GridColumn>& Columns() const { return columns_; }
    void setColumns(std::vector<ui::GridColumn> columns);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void CurrentChanged(int row);

private:
    void read();

    db::Table& items_;
    std::vector<ItemRow> rows_;
    std::vector<ui::GridColumn> columns_;
    std::vector<int> classes_;
    std::string order_;
    int category_ = 0;
    int current_ = -1;
    bool active_ = false;
};

// --- panel grid ---------------------------------------------------------------------------------

inline constexpr int kMinPanelColumns = 1;
inline constexpr int kMaxPanelColumns = 5;

// "＋" (step +1) and "－" (step -1): the next column count, wrapping from 5 to 1 and from 1 to 5.
int NextColumnCount(int count, int step);

// Rows of panels that fit: the client height div the text height when the client height exceeds
// 20, else 1.
int PanelRowCount(int clientHeight, int textHeight);

// --- layout files (work folder) -----------------------------------------------------------------

inline constexpr std::string_view kWidthsFile = "M8zaicol1.dat";
inline constexpr std::string_view kSplitColumnsFile = "M8zaicol2.dat";
inline constexpr std::string_view kCategoryColumnsFile = "M8zaicol3.dat";
inline constexpr std::string_view kClassColumnsFile = "M8zaicol4.dat";
inline constexpr std::string_view kItemColumnsFile = "M8zaicol5.dat";

// The widths line: exactly two comma-separated decimal numbers; nullopt for anything else.
std::optional<std::pair<int, int>> ParseWidths(std::string_view line);
std::string FormatWidths(int classGridWidth, int treeWidth);

// A column file: one CP932 line per column, in column order, with the fields field name, title,
// width, alignment ("L", "R", "C" or empty for the default) and visibility ("1" or "0") separated
// by tabs. Reading gives nullopt for a missing file and for a file that is not such a list (the
// grid then keeps its columns); writing replaces the file whole. Throws std::runtime_error when
// the file cannot be written.
std::optional<std::vector<ui::GridColumn>> LoadColumns(const std::filesystem::path& file);
void SaveColumns(const std::filesystem::path& file, const std::vector<ui::GridColumn>& columns);

// --- the window ---------------------------------------------------------------------------------

// The estimate window that a choice is written into: the main window points the guide at the
// current estimate window, and at nothing when none is open (a choice then goes nowhere).
class MaterialGuideTarget {
public:
    virtual ~MaterialGuideTarget() = default;
    // Whether the window's focused control is its detail grid DBGrd1 with the column fHinCD selected.
    virtual bool CodeCellFocused() = 0;
    // TFrmMis.FCodeMode (2: the code cell takes an item code).
    virtual void SetCodeMode(int mode) = 0;
    // Puts the detail table TblMei into edit state and sets the line's fHinCD to the code text; the
    // field's validation looks the item up and fills the line.
    virtual void WriteItemCode(const std::string& code) = 0;
    // TFrmMis.DBGrd1ColEnter.
    virtual void DBGrd1ColEnter() = 0;
    // Whether the window shows its detail page.
    virtual bool DetailPageShown() = 0;
};

// What the guide asks of the main window; unset, these do nothing.
class MaterialGuideMain {
public:
    virtual ~MaterialGuideMain() = default;
    // Gives the focus back to the main window (and so to the estimate window in it).
    virtual void FocusMainWindow() = 0;
    // Whether "ｶﾞｲﾄﾞ自動表示(&A)" is checked.
    virtual bool AutoGuide() = 0;
    // Checks or unchecks "材料ｶﾞｲﾄﾞ 表示(&Z)".
    virtual void SetGuideMenuChecked(bool checked) = 0;
    // TFrmMain.MnHinClick: the item master window; it refreshes the guide afterwards.
    virtual void MnHinClick() = 0;
};

// A grid of panels over a data source, several panels to a row, one of them current: each panel
// shows a code right-aligned in a text box (DBText1) and, 8 pixels to its right, a name (DBText2).
// The current panel follows the table object's current row and moves it.
class PanelGrid : public QListView {
    Q_OBJECT

public:
    explicit PanelGrid(QWidget* parent = nullptr);
    ~PanelGrid() override;

    ui::DataSource* DataSource() const { return source_; }
    void setDataSource(ui::DataSource* source);
    ui::TableModel* Model() const { return model_.get(); }

    int ColCount() const { return colCount_; }
    void setColCount(int count);  // 1 to 5
    int RowCount() const { return rowCount_; }
    void setRowCount(int count);

    QColor Color() const { return color_; }
    void setColor(const QColor& color);
    // Texts of the current panel and of the others.
    QColor CurFontColor() const { return curFontColor_; }
    QColor FontColor() const { return fontColor_; }
    void setFontColors(const QColor& current, const QColor& other);
    // The code box's width; the name starts 8 pixels to its right.
    int CodeWidth() const { return codeWidth_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class MaterialPanelDelegate;
    void followCurrentRow(int row);
    void updatePanelSize();

    QPointer<ui::DataSource> source_;
    std::unique_ptr<ui::TableModel> model_;
    int colCount_ = 2;
    int rowCount_ = 1;
    int codeWidth_ = 48;
    QColor color_{0, 128, 128};
    QColor curFontColor_{Qt::yellow};
    QColor fontColor_{Qt::white};
};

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
