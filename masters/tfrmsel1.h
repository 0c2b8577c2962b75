// The unit or category picker of the item master window.
#pragma once

#include <QDialog>
#include <string>

#include "platform/db/table.h"
#include "platform/ui/datasource.h"

class QPushButton;
class TZEGrid;

namespace masters {

class TFrmHin;

// "単位選択" / "品種選択": picks the unit or the category of the item master window's current item.
// Moving in the list writes the item's field at once; "ｷｬﾝｾﾙ" puts the old value back.
class TFrmSel1 : public QDialog {
    Q_OBJECT

    db::Table list_;

public:
    enum class Kind { Unit, Category };

    TFrmSel1(TFrmHin& owner, Kind kind);
    ~TFrmSel1() override;

    ui::DataSource DsrList;
    TZEGrid* DBLook1 = nullptr;
    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "ｷｬﾝｾﾙ"

    std::string FOldTani;
    int FOldHinsyu = 0;  // 0 for a blank category

    void FormCreate();
    void DBLook1DblClick();
    void Button2Click();
    void reject() override;
    // The list moved: its key goes into the item's field.
    void DBLook1Change();

    db::Table& list() { return list_; }

private:
    TFrmHin& owner_;
    Kind kind_;
    bool positioning_ = false;
};

}  // namespace masters
