/*
 * Lets the user choose a set in the upper grid and edit its member rows in the lower one. The
 * current set's code limits the member table to that set's rows, and linkedCode_ remembers which
 * set is applied. A new row takes a path through several events: its wanted place is noted before
 * the insert, it is posted at the end, and afterwards it is moved to that place. Events hand each
 * other their data through SetRowPos, OldMemberCode and postingNew_, so their order matters.
 * Refreshes that follow a table event are put off until that event is over.
 */
#include "masters/tfrmset1.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/linecode.h"
#include "core/schema.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "masters/dbnavigator.h"
#include "masters/fieldrules.h"
#include "masters/itemmaster.h"
#include "masters/tfrmhin.h"
#include "platform/text/format.h"
#include "platform/ui/abort.h"
#include "platform/ui/messagebox.h"

namespace masters {

// Two table objects are opened on the same item name table: one is the filtered list of sets, the
// other looks up member names. With a single object, each lookup would move the chosen set.
TFrmSet1::TFrmSet1(TFrmHin& owner)
    : MasterWindow(&owner),
      set1_(owner.TblHin.session(), owner.TblHin.databaseName(), std::string(core::tablefile::M8HINMEI)),
      set2_(owner.TblHin.session(), owner.TblHin.databaseName(), std::string(core::tablefile::M6HINSET)),
      names_(owner.TblHin.session(), owner.TblHin.databaseName(), std::string(core::tablefile::M8HINMEI)),
      TblSet1(set1_),
      TblSet2(set2_),
      owner_(owner) {
    FrmSet1 = this;
    setWindowTitle(QStringLiteral("ｾｯﾄ品番登録"));
    setModal(false);
    DsrSet1.setDataSet(&set1_);
    DsrSet2.setDataSet(&set2_);
    set1_.setFilter([](db::Table& t) { return t.field("fSetFlg").asString() == "1"; });

    InstallFieldRules(set2_, {{"fbai", "倍数"}});
    set2_.fieldEvents("fHinCD").onSetText = [this](db::Field f, std::string_view text) {
        TblSet2fHinCDSetText(f, text);
    };
    // A row being inserted has no number until it is posted, so the display is given the planned
    // position as well. A null number is passed on as absent and not as 0.
    set2_.fieldEvents("fGyo").onGetText = [this](db::Field f, std::string& text, bool) {
        const bool inserting = set2_.state() == db::TableState::Insert;
        const bool empty = set2_.isEmpty() && !inserting;
        const std::optional<int> gyo = f.isNull() ? std::nullopt : std::optional<int>(f.asInteger());
        text = std::to_string(ShownSetRowNumber(empty, inserting, gyo, SetRowPos));
    };
    set2_.beforeInsert = [this](db::Table&) { TblSet2BeforeInsert(); };
    set2_.beforeEdit = [this](db::Table&) { TblSet2BeforeEdit(); };
    set2_.beforePost = [this](db::Table&) { TblSet2BeforePost(); };
    set2_.afterPost = [this](db::Table&) { TblSet2AfterPost(); };
    set2_.afterCancel = [this](db::Table&) { TblSet2AfterCancel(); };
    set2_.beforeDelete = [this](db::Table&) { TblSet2BeforeDelete(); };
    set2_.afterDelete = [this](db::Table&) { TblSet2AfterDelete(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    Panel1 = new QSplitter(Qt::Vertical, this);
    DBGrd8 = new TZEGrid(Panel1);
    DBGrd8->setDataSource(&DsrSet1);
    DBGrd8->setColumns({{"fCD", "ｾｯﾄ品番", 60}, {"fMei", "名  称", 260}});
    DBGrd8->setEditingMode(false);
    DBGrd8->setReadOnly(true);
    // The set heads are only chosen: Tab goes on to the chosen set's rows.
    TZEGrid::TGridOptions headOptions = DBGrd8->Options();
    headOptions.erase(TZEGrid::dgTabs);
    DBGrd8->setOptions(headOptions);
    DBGrd7 = new TZEGrid(Panel1);
    DBGrd7->setDataSource(&DsrSet2);
    DBGrd7->setKeepsStoredRows(true);
    std::vector<ui::GridColumn> rows{
        {"fGyo", "行", 30}, {"fHinCD", "品ｺｰﾄﾞ", 60}, {"fMei2", "名  称", 220}, {"fbai", "倍数", 50}};
    rows[0].ReadOnly = true;
    rows[2].ReadOnly = true;
    for (ui::GridColumn& c : rows) {
        c.Ime = ui::ImeMode::Close;
    }
    DBGrd7->setColumns(std::move(rows));
    // Supplies the name column, which is looked up and not stored in the row. Another field, a
    // blank code or an unknown code gives an empty text.
    DBGrd7->Model()->CalculatedText = [this](db::Table& t, const std::string& field) -> std::string {
        if (!SameField(field, "fMei2") || !names_.active()) {
            return {};
        }
        const db::Field member = t.field("fHinCD");
        if (member.isNull() || !names_.findKey({member.asInteger()})) {
            return {};
        }
        return names_.field("fMei").asString();
    };
    // Decided anew on each key, so an earlier wish to append does not linger. With three rows,
    // Down on the third sets the flag and Up clears it. TblSet2BeforeInsert reads it.
    DBGrd7->OnKeyDown = [this](QKeyEvent* key) {
        // Down or Enter on the last row starts a row after it; so does Tab from the last cell of
        // a row being typed, wherever it stands.
        const QModelIndex current = DBGrd7->currentIndex();
        const bool lastRow = current.row() == DBGrd7->Model()->rowCount() - 1;
        const bool lastCell = current.column() == DBGrd7->Model()->columnCount() - 1;
        appendNext_ = (lastRow && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Tab ||
                                   key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) ||
                      (key->key() == Qt::Key_Tab && lastCell && set2_.editing());
        return false;
    };
    // A refused member code keeps the cursor in its cell: once the box is closed the code is
    // corrected there, and the next keys do not land in the name beside it.
    connect(DBGrd7, &TZEGrid::ColEnter, this, [this] {
        if (!refusedCell_) {
            return;
        }
        // If the code in row 2, column 1 was refused and Tab leads to column 2, the cursor goes
        // back to column 1. The mark is dropped when the refused cell itself is entered, when
        // another row is entered or when the editing has ended.
        const auto [row, column] = *refusedCell_;
        const QModelIndex current = DBGrd7->currentIndex();
        if (set2_.editing() && current.isValid() && current.row() == row && current.column() != column) {
            DBGrd7->setSelectedIndex(column);
            return;
        }
        refusedCell_.reset();
    });
    Panel1->addWidget(DBGrd8);
    Panel1->addWidget(DBGrd7);
    layout->addWidget(Panel1, 1);
    auto* bottom = new QHBoxLayout;
    DBNav2 = new DBNavigator(this);
    DBNav2->setDataSource(&DsrSet2);
    bottom->addWidget(DBNav2);
    bottom->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("閉じる"), this);
    Button1->setAutoDefault(false);
    bottom->addWidget(Button1);
    layout->addLayout(bottom);
    QWidget::setTabOrder(DBGrd8, DBGrd7);
    QWidget::setTabOrder(DBGrd7, Button1);
    resize(420, 460);

    connect(Button1, &QPushButton::clicked, this, &TFrmSet1::Button1Click);
    connect(&DsrSet1, &ui::DataSource::Notified, this, [this](db::Notify what, db::Field) {
        // A mere change of edit state does not choose another set.
        if (what != db::Notify::StateChanged) {
            applyLink();
        }
    });
    connect(&DsrSet2, &ui::DataSource::DataChange, this, [this](db::Field) {
        if (set2_.editing()) {
            DsrSet2UpdateData();
        }
    });
}

// The navigator and the grids hold pointers to data sources that are members and die before Qt
// deletes the child widgets. The navigator is therefore detached and the grids are deleted first,
// and only then are the tables closed.
TFrmSet1::~TFrmSet1() {
    DBNav2->setDataSource(nullptr);
    delete DBGrd7;
    delete DBGrd8;
    DBGrd7 = DBGrd8 = nullptr;
    set1_.close();
    set2_.close();
    // The shared pointer is cleared only if it still means this window and not a later one.
    if (FrmSet1 == this) {
        FrmSet1 = nullptr;
    }
}

// May be called again while the window is open. A given head takes precedence; without one, the
// item window's current item is used if it is itself a set. If neither applies, the position in
// the list is left alone.
void TFrmSet1::FormCreate(std::optional<std::int32_t> head) {
    if (!set1_.active()) {
        set1_.open();
        set1_.setFiltered(true);
    } else {
        // Open already: the set heads are read again, one may just have been made.
        if (set2_.editing()) {
            // The row being typed must be posted now, because the forced link at the end of this
            // method would cancel it.
            PostTypedRow(set2_);
        }
        set1_.refresh();
    }
    if (!set2_.active()) {
        set2_.open();
    }
    if (!names_.active()) {
        names_.open();
    }
    db::Table& item = owner_.TblHin;
    if (!head && item.active() && !item.isEmpty() && item.field("fSetFlg").asString() == "1") {
        head = static_cast<std::int32_t>(item.field("fCD").asInteger());
    }
    if (head) {
        set1_.locate("fCD", db::Value(*head));
    }
    // No set is 0, so -1 differs even from that and makes applyLink set the range again.
    linkedCode_ = -1;
    applyLink();
}

// Puts the cursor on the member code, in a new row if the set is empty and in the first row
// otherwise. With no set chosen, or a row already being typed, only the focus moves.
void TFrmSet1::EnterMemberCode() {
    DBGrd8->Model()->Refresh();
    DBGrd7->Model()->Refresh();
    DBGrd7->setFocus(Qt::OtherFocusReason);
    if (CurrentSetCode() == 0 || set2_.editing()) {
        return;
    }
    int column = 0;
    const auto& columns = DBGrd7->Columns();
    // Found by name, so the target does not depend on the order of the columns.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (SameField(columns[c].FieldName, "fHinCD")) {
            column = static_cast<int>(c);
        }
    }
    int row = 0;
    if (set2_.isEmpty()) {
        appendNext_ = true;
        DBGrd7->Model()->insertRow(true);
        row = DBGrd7->Model()->currentRow();
    } else {
        set2_.first();
    }
    DBGrd7->setCurrentIndex(DBGrd7->model()->index(row, column));
}

void TFrmSet1::Button1Click() {
    close();
}

// Returns 0 when there is no current set; the callers test for that value.
std::int32_t TFrmSet1::CurrentSetCode() {
    if (!set1_.active() || set1_.isEmpty()) {
        return 0;
    }
    return static_cast<std::int32_t>(set1_.field("fCD").asInteger());
}

void TFrmSet1::applyLink() {
    if (!set1_.active() || !set2_.active()) {
        return;
    }
    const std::int32_t code = CurrentSetCode();
    // This return also protects typing: a notice that leaves the same set current must not reach
    // the cancel below.
    if (code == linkedCode_) {
        return;
    }
    if (set2_.editing()) {
        set2_.cancel();
    }
    linkedCode_ = code;
    // Lower and upper limit are the same code, so only this set's rows remain.
    set2_.setRange({code}, {code});
    SetRowPos = 1;
}

void TFrmSet1::RefreshTables() {
    // Not from inside another table object's event: the lists read their rows afterwards.
    QTimer::singleShot(0, this, [this] {
        // Tested when the timer runs and not when it was started, since typing may have begun in
        // between. The refresh is then dropped, not repeated.
        if (!set1_.active() || set1_.editing() || set2_.editing()) {
            return;
        }
        set1_.refresh();
        linkedCode_ = -1;
        applyLink();
        set2_.refresh();
        DBGrd8->Model()->Refresh();
        DBGrd7->Model()->Refresh();
    });
}

// The set code is taken now and the search happens later, so the row is looked for in the set that
// was current at the call. Nothing moves if editing has begun by then.
void TFrmSet1::goToRow(int gyo) {
    const std::int32_t code = CurrentSetCode();
    QTimer::singleShot(0, this, [this, code, gyo] {
        if (set2_.active() && set2_.state() == db::TableState::Browse) {
            set2_.refresh();
            set2_.findKey({code, gyo});
            DBGrd7->Model()->Refresh();
        }
    });
}

// Stores a code only after two checks. Text that is no integer raises an error naming the allowed
// range; a code that may not be a member shows its reason and aborts. In both cases the field
// keeps its old value.
void TFrmSet1::TblSet2fHinCDSetText(db::Field field, std::string_view text) {
    const std::optional<int> code = text::parseInt(text::trimBlanks(text));
    if (!code) {
        throw std::runtime_error(
            "'" + std::string(text) + "' は有効な整数値ではありません。\r\n" +
            AllowedText({"fHinCD", "品ｺｰﾄﾞ", core::code::kFirstItem, core::code::kLastItem}, field));
    }
    if (const std::optional<std::string> refusal = SetMemberRefusal(owner_.itemTables(), text, *code)) {
        refusedCell_.reset();
        // The cell is marked only if it was being typed in, and before the throw, after which
        // nothing here would run.
        if (DBGrd7->EditorMode()) {
            refusedCell_.emplace(DBGrd7->currentIndex().row(), DBGrd7->currentIndex().column());
        }
        ui::messageBox(*refusal, ui::MessageKind::Warning);
        throw ui::Abort();
    }
    refusedCell_.reset();
    field.setInteger(*code);
}

// Notes where the new row belongs. In a set of three rows, inserting on row 2 gives 2 and
// appending gives 4. In an empty set there is no row number to read, and the result is 1.
void TFrmSet1::TblSet2BeforeInsert() {
    refusedCell_.reset();
    const int count = set2_.recordCount();
    if (count == 0 || appendNext_ || set2_.eof()) {
        SetRowPos = count + 1;
    } else {
        SetRowPos = set2_.field("fGyo").asInteger();
    }
    // The wish to append holds for one insert only.
    appendNext_ = false;
}

// The member code is kept from before the edit, because TblSet2AfterPost passes both the old and
// the new one on.
void TFrmSet1::TblSet2BeforeEdit() {
    OldMemberCode = static_cast<std::int32_t>(set2_.field("fHinCD").asInteger());
}

void TFrmSet1::TblSet2AfterCancel() {
    OldMemberCode = 0;
}

// Completes the row or stops the post by throwing. A blank member code is refused, while a blank
// multiplier becomes 1.
void TFrmSet1::TblSet2BeforePost() {
    const std::int32_t code = CurrentSetCode();
    if (code == 0) {
        ui::messageBox("ｾｯﾄ品番が設定されていません。ｾｯﾄ品番を設定してから子品番を登録してください。",
                       ui::MessageKind::Warning);
        throw ui::Abort();
    }
    if (set2_.field("fHinCD").isNull()) {
        throw std::runtime_error("品ｺｰﾄﾞ を入力してください。");
    }
    if (set2_.field("fbai").isNull()) {
        set2_.field("fbai").setInteger(1);
    }
    // Remembered here because the insert is over by the time TblSet2AfterPost needs to know.
    postingNew_ = set2_.state() == db::TableState::Insert;
    set2_.field("fCD").setInteger(code);
    if (postingNew_) {
        // Posted at the end first: the set never holds a gap or a number twice, and the row moves
        // to its place in one step afterwards.
        set2_.field("fGyo").setInteger(NextSetRowNumber(owner_.itemTables(), code));
    }
    // These two fields repeat the set and member codes. They are written outside the insert
    // branch, so an edited row keeps them in step too.
    set2_.field("foCD").setInteger(code);
    set2_.field("foHinCD").setValue(set2_.field("fHinCD").value());
}

void TFrmSet1::TblSet2AfterPost() {
    const std::int32_t code = CurrentSetCode();
    const int gyo = set2_.field("fGyo").asInteger();
    const auto member = static_cast<std::int32_t>(set2_.field("fHinCD").asInteger());
    const bool isNew = postingNew_;
    postingNew_ = false;
    // A new row has no former member, so 0 is passed in place of the old code.
    SetRowPosted(owner_.itemTables(), code, gyo, member, isNew ? 0 : OldMemberCode, isNew, SetRowPos);
    OldMemberCode = 0;
    owner_.RefreshItemGrid();
    // A row inserted at 2 in a set of three is posted as 4, so the cursor has to follow it to 2.
    // An appended row already stands at its place and needs no move.
    if (isNew && SetRowPos < gyo) {
        goToRow(SetRowPos);
    }
}

// Both values must be saved now, since the row can no longer be read after the deletion.
void TFrmSet1::TblSet2BeforeDelete() {
    SetRowPos = set2_.field("fGyo").asInteger();
    OldMemberCode = static_cast<std::int32_t>(set2_.field("fHinCD").asInteger());
}

void TFrmSet1::TblSet2AfterDelete() {
    const std::int32_t code = CurrentSetCode();
    SetRowDeleted(owner_.itemTables(), code, OldMemberCode);
    OldMemberCode = 0;
    owner_.RefreshItemGrid();
    // An emptied set starts again at 1; otherwise the cursor goes to the number the deleted row
    // had.
    if (set2_.isEmpty()) {
        SetRowPos = 1;
    } else {
        goToRow(SetRowPos);
    }
}

// Called for data changes while a member row is being edited; it resets the item window's FCanUndo
// to 0.
void TFrmSet1::DsrSet2UpdateData() {
    owner_.FCanUndo = 0;
}

}  // namespace masters
