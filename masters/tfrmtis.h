// The master dialog of the customers and their groups.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masters/customerrules.h"
#include "masters/masterwindow.h"
#include "platform/db/table.h"
#include "platform/ui/datasource.h"
#include "platform/ui/tablemodel.h"

class QLabel;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolButton;
class QWidget;
class TZEGrid;

namespace core {
class TFrmDbm;
}

namespace masters {

class DBNavigator;

// --- grid layout files ---------------------------------------------------------------------------

inline constexpr std::string_view kCustomerColumnsFile = "h1tiscol.dat";
inline constexpr std::string_view kGroupColumnsFile = "h1grpcol.dat";

// A column file: one CP932 line per column in column order, with the field name, title, width in
// pixels and alignment ("L", "R", "C" or empty for the default) separated by tabs. Reading gives
// nullopt for a missing file and for one that is not such a list (the grid keeps its columns);
// writing replaces the file whole, or throws std::runtime_error and leaves the old one.
std::optional<std::vector<ui::GridColumn>> LoadGridColumns(const std::filesystem::path& file);
void SaveGridColumns(const std::filesystem::path& file, const std::vector<ui::GridColumn>& columns);

// --- the dialog ----------------------------------------------------------------------------------

// "提出先設定": the customers "M8TIS.DB" as one list, or with "グループ表示" down, the groups
// "M8GRP.DB" above and the customers of the current group below. The view is remembered in the
// registry ("GrpFlg"), the two grids' columns in the work folder; "表示を初期状態に戻す" removes
// the column files. The dialog owns its two table objects; closing with a row typed and not posted
// asks about it first (MasterWindow).
class TFrmTis : public MasterWindow {
    Q_OBJECT

    db::Table tis_;
    db::Table grp_;

public:
    explicit TFrmTis(core::TFrmDbm& dbm, QWidget* parent = nullptr);
    ~TFrmTis() override;

    db::Table& TblTis;
    db::Table& TblGrp;
    ui::DataSource DsrTis;
    ui::DataSource DsrGrp;

    QWidget* Panel1 = nullptr;  // the buttons at the bottom
    QWidget* Panel2 = nullptr;  // the groups, shown in the group view
    QWidget* Panel3 = nullptr;  // the customers
    QSplitter* Splitter1 = nullptr;
    TZEGrid* DBGrd1 = nullptr;  // customers
    TZEGrid* DBGrd2 = nullptr;  // groups
    QToolButton* SpGrp1 = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QPushButton* Button1 = nullptr;  // "閉じる"
    QPushButton* Button2 = nullptr;  // "表示を初期状態に戻す"
    QStatusBar* StBar1 = nullptr;
    std::array<QLabel*, 2> Panels{};

    std::string PanelText(int panel) const;
    bool ResetDone() const { return reset_; }

    void FormCreate();
    void FormClose() override;
    void ApplyGroupView();
    void ShowRecordCount();
    void SpGrp1Click();
    void Button2Click();
    void DBGrd1ColEnter();
    void DBGrd2ColEnter();
    void DBGrd1Enter();
    void DBGrd2Enter();
    void DsrGrpDataChange();
    void TblTisBeforePost();
    // After post and after delete.
    void TblTisAfterPost();

    // The built-in columns of the two grids.
    static std::vector<ui::GridColumn> CustomerColumns();
    static std::vector<ui::GridColumn> GroupColumns();
    // The grid's columns as shown: in the order on screen, with the widths the user gave them.
    static std::vector<ui::GridColumn> ShownColumns(const TZEGrid& grid);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool RowTyped(db::Table& table) override;

private:
    std::filesystem::path workFile(std::string_view name) const;
    void showGuidance(TZEGrid* grid, db::Table& table, bool customers);
    void applyLink();
    void postPending(db::Table& table);

    std::filesystem::path workFolder_;
    bool reset_ = false;
    bool linked_ = false;
    // A new customer row holds only what the insert gave it (the default rate, the group): closing
    // drops it as it drops any untouched new row.
    bool untouchedInsert_ = false;
    std::optional<db::Value> linkValue_;
};

}  // namespace masters
