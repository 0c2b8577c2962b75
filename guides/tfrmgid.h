// The code guide: a tool window listing one small master at a time, to pick a code for the field edited.
#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "guides/codeguide.h"
#include "platform/db/table.h"

class QAction;
class QToolBar;
class TZEGrid;

namespace core {
class TFrmDbm;
class SettingsRegistry;
}  // namespace core
namespace ui {
class DataSource;
}

namespace guides {

class TFrmGid;

// The rows of the guide's list as a Qt model: one item per row, its three texts as roles.
class CodeGuideModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { CodeRole = Qt::UserRole + 1, NameRole, SecondRole };

    explicit CodeGuideModel(CodeGuideQuery& query, QObject* parent = nullptr);

    // The fields of DBText1, DBText2 and DBText3 (the third empty: none).
    void bind(std::string code, std::string name, std::string second);

    // Rows as the query holds them now.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    CodeGuideQuery& query_;
    std::string code_;
    std::string name_;
    std::string second_;
};

// The data-aware panel grid of the guide: a grid of panels, ColCount across and RowCount down,
// filled column by column and scrolled sideways (horizontal orientation). Each panel shows the
// code right-aligned with the name beside it and, for lists that have one, a second line under the
// name. The current panel is the query's current row.
class CodeGuidePanelGrid : public QListView {
    Q_OBJECT

public:
    CodeGuidePanelGrid(TFrmGid& form, CodeGuideQuery& query, QWidget* parent = nullptr);

    CodeGuideModel& guideModel() const { return *model_; }

    int ColCount() const { return colCount_; }
    void setColCount(int value);
    int RowCount() const { return rowCount_; }
    void setRowCount(int value);
    // The panel colour.
    QColor Color() const { return color_; }
    void setColor(const QColor& value);
    // Height of each of the three texts; the second line starts 2 pixels above the end of the
    // first.
    int TextHeight() const { return textHeight_; }
    void setTextHeight(int value);

    TFrmGid& form() const { return form_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void layoutPanels();
    void followQuery();

    TFrmGid& form_;
    CodeGuideQuery& query_;
    CodeGuideModel* model_ = nullptr;
    int colCount_ = 1;
    int rowCount_ = 1;
    int textHeight_ = 20;
    QColor color_;
    bool following_ = false;
};

// The code guide: a tool window listing one small master at a time as a grid of panels, from which
// the user picks a code or text for the field being edited in the current estimate window. One
// instance, FrmGid, owned by the main window and shared by every estimate window. It only reads
// the masters.
class TFrmGid : public QWidget {
    Q_OBJECT

public:
    // Tables are read through the data module's Session1 and the table names of its master table
    // objects. `owner` is the main window (null in tests). Kind is 0 and no list is loaded yet: the
    // creator calls ChangeKind (the customer list) once the guide is set up.
    explicit TFrmGid(core::TFrmDbm& dataModule, QWidget* owner = nullptr);
    ~TFrmGid() override;

    // Where choices go and whom the guide asks about the estimate window; null: nowhere.
    CodeGuideTarget* target() const { return target_; }
    void setTarget(CodeGuideTarget* target) { target_ = target; }

    // The list to show (0 to 9, CodeGuideKindNo); ChangeKind loads it.
    std::int16_t Kind = 0;
    // Text colours of the current panel and of the others.
    QColor CurFontColor{Qt::yellow};
    QColor FontColor{Qt::white};

    // Loads the list of Kind unless it is already shown.
    void ChangeKind();
    // Reads the list shown again, in its order and search, keeping the current code where it is
    // still listed: rows other workstations posted appear. Done each time the guide is shown, and
    // on F5.
    void ReadListAgain();
    // Writes the current row of the list into the active estimate window.
    void ApplyChoice();
    // The estimate window's pattern on entering a field: set Kind; when the guide is visible,
    // ChangeKind; otherwise, with "ｶﾞｲﾄﾞ自動表示(&A)" checked, ChangeKind and show the guide
    // without taking the focus. A kind below 0 is a field that takes no guide: the list stays
    // (a pick writes nothing there) and the title names no list, so it never names another field.
    void EnterField(std::int16_t kind);
    // Shows the window without activating it.
    void ShowNoActivate();
    // Recomputes the grid's row count for the window's height and the list.
    void FormResize();

    // The tool bar of the customer list.
    void BtSortCDClick();      // "ｺｰﾄﾞ順"
    void ToolButton2Click();   // "提出先上順"
    void ToolButton4Click();   // "提出先下順"
    void BtGrpClick();         // "グループ" pressed or released
    void ToolButton5Click();   // "検索"
    void DsrQry2DataChange();  // another group row

    // The key handling that the panel grid and the group grid share; true when the key was used.
    bool GridKeyDown(int key, const QString& text);
    // A double click on the panel grid.
    void GridDoubleClick();
    // The focus back to the main window.
    void GiveFocusBack();

    // The list (Qry1) and the group list (Qry2) with its data source.
    CodeGuideQuery Qry1;
    db::Table Qry2;
    ui::DataSource* DsrQry2 = nullptr;

    QWidget* Panel1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QAction* BtGrp = nullptr;
    QAction* BtSortCD = nullptr;
    QAction* ToolButton2 = nullptr;
    QAction* ToolButton4 = nullptr;
    QAction* ToolButton5 = nullptr;
    TZEGrid* DBGrid1 = nullptr;
    CodeGuidePanelGrid* DBCtrGrd1 = nullptr;

    // The grid's column count at creation.
    int initialColCount() const { return initialColCount_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openCustomers(CodeGuideSelect select);
    std::optional<db::Value> currentGroup();
    std::string customerTable() const;

    core::TFrmDbm& dbm_;
    CodeGuideTarget* target_ = nullptr;
    int initialColCount_ = 1;
    std::int16_t listKind_ = -1;  // the kind whose list Qry1 holds; -1: none loaded
    // While a field without a guide has the keys the lists are put away, under the bare title;
    // the group list comes back with the code list when it was shown.
    bool groupsPutAway_ = false;
    void putListsAway();
    void bringListsBack();
};

// The one code guide of the program (created and freed by the main window).
inline TFrmGid* FrmGid = nullptr;

// A font's height as the guide's sizes count it: negative, the pixel size (a size in points taken at
// 96 dots per inch). A text line of the guide is 8 − this high.
int guideFontHeight(const QFont& font);

// The stored look and place of the guide (registry section "6.0"), as the main window applies them
// when it creates the guide: the bounds "Gide1Rect" when stored, else the designed left edge with
// the bottom on `statusBarTop` (screen y of the main window's status bar); the colours
// "CodeFColor", "CodeBColor", "CodeFSColor"; the font "CodeFont" and "CodeFSize"; the texts sized
// to the font.
void LoadCodeGuideSettings(TFrmGid& guide, const core::SettingsRegistry& registry, int statusBarTop);
// Stores the guide's bounds as "Gide1Rect" (the main window does this when it closes).
void StoreCodeGuideBounds(const TFrmGid& guide, core::SettingsRegistry& registry);

}  // namespace guides
