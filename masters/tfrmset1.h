// The set item dialog: the members of one set item and their quantities.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "masters/masterwindow.h"
#include "platform/db/table.h"
#include "platform/ui/datasource.h"

class QPushButton;
class QSplitter;
class TZEGrid;

namespace masters {

class DBNavigator;
class TFrmHin;

// "ｾｯﾄ品番登録": the set heads of the item master above, the member rows of the current head below.
// Modeless; owned by the item master window, which refreshes it after every change of items.
class TFrmSet1 : public MasterWindow {
    Q_OBJECT

    db::Table set1_;
    db::Table set2_;
    db::Table names_;  // the members' names, without moving the item window's cursors

public:
    explicit TFrmSet1(TFrmHin& owner);
    ~TFrmSet1() override;

    db::Table& TblSet1;  // the set heads
    db::Table& TblSet2;  // the rows of the current set
    ui::DataSource DsrSet1;
    ui::DataSource DsrSet2;
    TZEGrid* DBGrd8 = nullptr;
    TZEGrid* DBGrd7 = nullptr;
    QSplitter* Panel1 = nullptr;
    DBNavigator* DBNav2 = nullptr;
    QPushButton* Button1 = nullptr;  // "閉じる"

    // Where the row being inserted goes, and the member code of the row being edited or deleted.
    int SetRowPos = 1;
    std::int32_t OldMemberCode = 0;

    // Opens the lists on the set head `head`, else on the item window's current item when that is
    // a set head.
    void FormCreate(std::optional<std::int32_t> head = std::nullopt);
    // The keys go to the member code: of a new row when the set has none yet, else of its first
    // row. The rows are read first, so keys typed at once land there.
    void EnterMemberCode();
    void Button1Click();
    void TblSet2fHinCDSetText(db::Field field, std::string_view text);
    void TblSet2BeforeInsert();
    void TblSet2BeforeEdit();
    void TblSet2BeforePost();
    void TblSet2AfterPost();
    void TblSet2AfterCancel();
    void TblSet2BeforeDelete();
    void TblSet2AfterDelete();
    void DsrSet2UpdateData();

    // Reads both lists again (after the item window changed items or sets).
    void RefreshTables();
    // The current set head's code; 0 without one.
    std::int32_t CurrentSetCode();

private:
    void applyLink();
    void goToRow(int gyo);

    TFrmHin& owner_;
    bool postingNew_ = false;
    bool appendNext_ = false;
    std::int32_t linkedCode_ = -1;
    std::optional<std::pair<int, int>> refusedCell_;  // row and column of a refused member code
};

// The open set dialog (nullptr when none).
inline TFrmSet1* FrmSet1 = nullptr;

}  // namespace masters
