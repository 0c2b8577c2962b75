/*
 * Shows a list of units or categories and copies the chosen row into the item window's current
 * record. The old value is remembered at opening, each move in the list writes the new one
 * straight away, and cancelling writes the old one back. Nothing is posted here, so the record
 * stays in edit state for its owner.
 */
#include "masters/tfrmsel1.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/schema.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "masters/tfrmhin.h"

namespace masters {

// The kind is fixed for the dialog's lifetime and selects the table, the columns and the item
// field that is written.
TFrmSel1::TFrmSel1(TFrmHin& owner, Kind kind)
    : QDialog(&owner),
      list_(owner.TblHsy.session(), std::string(core::kAliasTbl),
            std::string(kind == Kind::Unit ? core::tablefile::M6TANI : core::tablefile::M7HINCD)),
      owner_(owner),
      kind_(kind) {
    setWindowTitle(kind == Kind::Unit ? QStringLiteral("単位選択") : QStringLiteral("品種選択"));
    DsrList.setDataSet(&list_);
    auto* layout = new QVBoxLayout(this);
    DBLook1 = new TZEGrid(this);
    DBLook1->setDataSource(&DsrList);
    if (kind == Kind::Unit) {
        DBLook1->setColumns({{"fCode", "ｺｰﾄﾞ", 50}, {"fMei", "単位", 80}});
    } else {
        DBLook1->setColumns({{"fCD", "ｺｰﾄﾞ", 50}, {"fMei", "品種", 180}});
    }
    DBLook1->setEditingMode(false);
    DBLook1->setReadOnly(true);
    layout->addWidget(DBLook1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    resize(kind == Kind::Unit ? 220 : 320, 360);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &TFrmSel1::Button2Click);
    connect(DBLook1, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { DBLook1DblClick(); });
    // The list is placed on the item's present value before the row signal is connected, so
    // opening the dialog does not count as a choice.
    FormCreate();
    connect(DBLook1->Model(), &ui::TableModel::CurrentRowChanged, this, [this](int) { DBLook1Change(); });
}

// The list and its data source are members and would be destroyed before Qt deletes the child
// widgets, so the grid that uses them has to go first.
TFrmSel1::~TFrmSel1() {
    delete DBLook1;
    DBLook1 = nullptr;
}

void TFrmSel1::FormCreate() {
    FOldTani.clear();
    FOldHinsyu = 0;
    list_.open();
    db::Table& item = owner_.TblHin;
    // Guards a later call of FormCreate, when the row signal is already connected and the search
    // would otherwise write to the item.
    positioning_ = true;
    if (kind_ == Kind::Unit) {
        FOldTani = item.field("fTani").asString();
        if (!FOldTani.empty()) {
            list_.locate("fMei", db::Value(FOldTani));
        }
    } else {
        const db::Field category = item.field("fHinsyu");
        if (!category.isNull()) {
            FOldHinsyu = category.asInteger();
            list_.findKey({FOldHinsyu});
        }
    }
    positioning_ = false;
}

// A unit is stored as its text, a category as its code. If the item cannot be put into edit state,
// nothing is written.
void TFrmSel1::DBLook1Change() {
    if (positioning_ || !list_.active() || list_.isEmpty()) {
        return;
    }
    db::Table& item = owner_.TblHin;
    if (!owner_.DsrHin.Edit()) {
        return;
    }
    if (kind_ == Kind::Unit) {
        item.field("fTani").setString(list_.field("fMei").asString());
    } else {
        item.field("fHinsyu").setValue(list_.field("fCD").value());
    }
}

void TFrmSel1::DBLook1DblClick() {
    // A double click on the row that is already current causes no row change, so the value is
    // written explicitly.
    DBLook1Change();
    accept();
}

void TFrmSel1::Button2Click() {
    reject();
}

void TFrmSel1::reject() {
    // Esc and the close box cancel as "ｷｬﾝｾﾙ" does.
    db::Table& item = owner_.TblHin;
    // If the item is not being edited there is nothing to take back.
    if (item.active() && item.editing()) {
        if (kind_ == Kind::Unit) {
            item.field("fTani").setString(FOldTani);
        } else {
            item.field("fHinsyu").setInteger(FOldHinsyu);
        }
    }
    QDialog::reject();
}

}  // namespace masters
