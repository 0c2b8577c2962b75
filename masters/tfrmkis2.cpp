/*
 * Edits a table of calculation formulas in one grid, with handlers hung on a table object that
 * belongs to the data module. The range kind in the current row steers the rest: it decides which
 * range fields must be filled, whether the range columns can be typed in and whether the cursor
 * may stop there. Both a change of row and a newly typed kind lead to the same rule method. Before
 * a row posts, its ranges are checked first and its required fields second. Column rebuilds and
 * cursor jumps run from the event loop, after the grid event that asked for them has ended.
 */
#include "masters/tfrmkis2.h"

#include <QTimer>
#include <array>
#include <optional>

#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "masters/dbnavigator.h"
#include "platform/ui/abort.h"
#include "platform/ui/datasource.h"
#include "platform/ui/messagebox.h"

namespace masters {

namespace {

struct KisColumn {
    const char* field;
    const char* title;
    int width;
};

// The order must follow the Column enum, because positions in this array are compared with its
// values. Too many rows do not compile, but a missing one does and leaves null pointers at the
// end.
constexpr std::array<KisColumn, TFrmKis2::kColumnCount> kKisColumns = {{
    {"fCD1", "品 種", 48},
    {"fCD2", "品 番", 56},
    {"fMei", "名  称", 110},
    {"fSyuTai", "範 囲", 64},
    {"fHSyuS", "開始品種", 64},
    {"fHSyuE", "終了品種", 64},
    {"fHinS1", "開始品番１", 72},
    {"fHinE1", "終了品番１", 72},
    {"fHinS2", "開始品番２", 72},
    {"fHinE2", "終了品番２", 72},
    {"fSiki1", "単価計算式", 180},
    {"fMaru1", "桁", 28},
    {"fSiki2", "原価計算式", 180},
    {"fMaru2", "桁", 28},
    {"fKeiKu", "ｵｰﾄ", 100},
}};

// The range columns (開始品種 to 終了品番２).
constexpr int kFirstRangeColumn = TFrmKis2::colHSyuS;
// With the enum as it stands the range runs from 4 to 9, so its neighbours are column 3 (the range
// kind) and column 10 (the first formula).
constexpr int kLastRangeColumn = TFrmKis2::colHinE2;

const std::vector<LegendRow>& kisLegend() {
    static const std::vector<LegendRow> rows = {
        {"A", "マスター単価"},     {"B", "マスター原価"},     {"V", "マスター定価"},
        {"C", "マスター歩掛１"},   {"D", "マスター歩掛２"},   {"Q", "マスター歩掛３"},
        {"R", "マスター歩掛４"},   {"S", "マスター歩掛５"},   {"T", "選択歩掛"},
        {"E", "労務単価 Ａ"},      {"F", "労務単価 Ｂ"},      {"G", "労務単価 Ｃ"},
        {"H", "労務単価 Ｄ"},      {"I", "労務単価 Ｅ"},      {"J", "単 価 率"},
        {"-", "以下設定範囲内"},   {"K", "見積金額計"},       {"L", "見積原価計"},
        {"M", "歩掛計（見積数）"}, {"N", "歩掛計（原価数）"}, {"O", "数量計（見積数）"},
        {"P", "数量計（原価数）"},
    };
    return rows;
}

// The comparison is exact, so case matters: "fHinE2" gives 9, and a name that is no grid column
// gives -1.
int columnOfField(std::string_view field) {
    for (std::size_t i = 0; i < kKisColumns.size(); ++i) {
        if (field == kKisColumns[i].field) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string kisFormulaLabel(const db::Field& field) {
    return field.name() == "fSiki2" ? "原価計算式" : "単価計算式";
}

}  // namespace

// The data source pointer and the column signal are set up before FormCreate, which binds the
// source to the table and the grid.
TFrmKis2::TFrmKis2(core::TFrmDbm& dbm, QWidget* parent)
    : FormulaDialog(QStringLiteral("自動計算品番設定"), dbm.TblKis, 23, kKisLetters,
                    {"fSiki1", "fSiki2", "fSyuTai", "fKeiKu"}, parent),
      tblKis_(dbm.TblKis) {
    DsrKis = dataSource();
    connect(DBGrd1, &TZEGrid::ColEnter, this, &TFrmKis2::DBGrd1ColEnter);

    // C++ does not run the destructor of an object whose constructor throws, so the clean-up has
    // to be called here before the exception goes on.
    try {
        FormCreate();
    } catch (...) {
        // No handler of this dialog may stay on the data module's table objects.
        FormClose();
        throw;
    }
}

// The table's handlers capture this dialog while the table itself is only referenced, so they must
// be let go before the dialog is gone.
TFrmKis2::~TFrmKis2() {
    FormClose();
}

void TFrmKis2::FormCreate() {
    tblKis_.open();
    // Kept in a member and not in a local, because setRequired switches the flags as the range
    // kind changes and TblKisBeforePost reads them again.
    rules_ = KisFieldRules();
    InstallFieldRules(tblKis_, rules_);

    // Both formula fields share one handler, which tells them apart by the field it is given.
    for (const char* field : {"fSiki1", "fSiki2"}) {
        tblKis_.fieldEvents(field).onSetText = [this](db::Field f, std::string_view text) {
            TblKisfSiki1SetText(f, text);
        };
    }
    db::FieldEvents& syuTai = tblKis_.fieldEvents("fSyuTai");
    syuTai.onGetText = [this](db::Field f, std::string& text, bool) { TblKisfSyuTaiGetText(f, text); };
    syuTai.onSetText = [this](db::Field f, std::string_view text) { TblKisfSyuTaiSetText(f, text); };
    db::FieldEvents& keiKu = tblKis_.fieldEvents("fKeiKu");
    keiKu.onGetText = [this](db::Field f, std::string& text, bool) { TblKisfKeiKuGetText(f, text); };
    keiKu.onSetText = [this](db::Field f, std::string_view text) { TblKisfKeiKuSetText(f, text); };
    tblKis_.beforePost = [this](db::Table&) { TblKisBeforePost(); };
    tblKis_.afterPost = [this](db::Table&) { TblKisAfterPost(); };
    tblKis_.afterDelete = [this](db::Table&) { TblKisAfterDelete(); };

    DsrKis->setDataSet(&tblKis_);
    connect(DsrKis, &ui::DataSource::DataChange, this, [this](db::Field) { DsrKisDataChange(); });
    DBGrd1->setColumns(gridColumns());
    DBGrd1->setDataSource(DsrKis);
    DBNavigator1->setDataSource(DsrKis);

    FillLegend(*StrGrd1, kisLegend());
    showRecordCount();
    setGuidance(KisGuidance(0));
    // Applies the rule to the row that is current at opening, without waiting for a change notice.
    DsrKisDataChange();
}

// Builds the columns afresh from rangeReadOnly_. A change of that flag therefore reaches the grid
// only when the result is handed to setColumns again.
std::vector<ui::GridColumn> TFrmKis2::gridColumns() const {
    std::vector<ui::GridColumn> columns;
    for (std::size_t i = 0; i < kKisColumns.size(); ++i) {
        ui::GridColumn column;
        column.FieldName = kKisColumns[i].field;
        column.Title = kKisColumns[i].title;
        column.Width = kKisColumns[i].width;
        const int c = static_cast<int>(i);
        column.ReadOnly = rangeReadOnly_ && c >= kFirstRangeColumn && c <= kLastRangeColumn;
        if (c == colSiki1 || c == colSiki2) {
            column.Ime = ui::ImeMode::Disable;
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

// The guidance is set for whichever column is entered, even one that is left again at once. On a
// row of kind 2, Right from column 3 enters column 4 and goes on to 10, while Left from column 10
// enters 9 and goes on to 3. Any last key other than Left counts as moving right.
void TFrmKis2::DBGrd1ColEnter() {
    const int column = DBGrd1->SelectedIndex();
    setGuidance(KisGuidance(column));
    if (column < kFirstRangeColumn || column > kLastRangeColumn || !tblKis_.active()) {
        return;
    }
    const int kind = tblKis_.field("fSyuTai").asInteger();
    if (kind == 2 || kind == 3) {
        // Over the range columns to the column beside them, once the move into this one is over.
        // The column is named, not reached by keys: the grid's columns may be set afresh
        // meanwhile (the range kind just typed), which brings the cursor back here once more.
        const int target = lastKey() == Qt::Key_Left ? kFirstRangeColumn - 1 : kLastRangeColumn + 1;
        QTimer::singleShot(0, this, [this, target] {
            // The dialog or the table may have been closed between the request and this call.
            if (!closed() && tblKis_.active()) {
                DBGrd1->setSelectedIndex(target);
            }
        });
    }
}

void TFrmKis2::TblKisfSiki1SetText(db::Field field, std::string_view text) {
    SetFormulaText(field, text, kKisLetters, kisFormulaLabel(field));
}

void TFrmKis2::TblKisfSyuTaiGetText(db::Field field, std::string& text) {
    text = PickListText(field, kSyuTaiPickList);
}

// The value is stored first and the kind read back from the field. Kinds 2 and 3 have no ranges of
// their own, so the range fields are emptied and no old limits stay in the row. Kind 1 keeps what
// was typed.
void TFrmKis2::TblKisfSyuTaiSetText(db::Field field, std::string_view text) {
    field.setInteger(PickListValue(text, kSyuTaiPickList));
    const int kind = field.asInteger();
    if (kind == 1) {
        applyRangeRule(kind);
    } else if (kind == 2 || kind == 3) {
        applyRangeRule(kind);
        for (const char* name : kKisRangeFields) {
            tblKis_.field(name).clear();
        }
    }
}

void TFrmKis2::TblKisfKeiKuGetText(db::Field field, std::string& text) {
    text = PickListText(field, kKeiKuPickList);
}

void TFrmKis2::TblKisfKeiKuSetText(db::Field field, std::string_view text) {
    field.setInteger(PickListValue(text, kKeiKuPickList));
}

// Kind 1 makes its range fields required and leaves the columns open. Kinds 2 and 3 lift the
// requirement and lock the columns. Any other value gives neither. Calling it repeatedly with the
// same kind does no harm.
void TFrmKis2::applyRangeRule(int kind) {
    for (const char* name : kKisKind1Required) {
        setRequired(name, kind == 1);
    }
    setRangeReadOnly(kind == 2 || kind == 3);
}

void TFrmKis2::setRangeReadOnly(bool readOnly) {
    if (readOnly == rangeReadOnly_) {
        // Without this return each change notice would rebuild the columns.
        return;
    }
    // The flag changes at once and the columns later. If it flips twice before the timer runs,
    // gridColumns still reads the last value.
    rangeReadOnly_ = readOnly;
    // New columns reset the grid's model, which must not happen inside the edit or notification
    // that brought the change.
    QTimer::singleShot(0, this, [this] {
        if (!closed()) {
            // The cursor stays in the column the keys took it to (the reset would put it back at
            // the row's first cell).
            const int column = DBGrd1->SelectedIndex();
            DBGrd1->setColumns(gridColumns());
            if (column >= 0) {
                DBGrd1->setSelectedIndex(column);
            }
        }
    });
}

void TFrmKis2::DsrKisDataChange() {
    if (!tblKis_.active()) {
        return;
    }
    applyRangeRule(tblKis_.field("fSyuTai").asInteger());
}

// An exception thrown here stops the post. The cursor is moved before each throw, so the user
// comes back to the field concerned.
void TFrmKis2::TblKisBeforePost() {
    auto refuse = [this](const std::string& field) { DBGrd1->setSelectedIndex(columnOfField(field)); };
    if (const std::optional<RangeFailure> failure = CheckKisRanges(tblKis_)) {
        ui::messageBox(failure->message, failure->kind);
        refuse(failure->field);
        throw ui::Abort();
    }
    // This loop only places the cursor on the first empty required field; the check itself is the
    // call after it.
    for (const FieldRule& rule : rules_) {
        if (rule.required && tblKis_.field(rule.field).isNull()) {
            refuse(rule.field);
            break;
        }
    }
    CheckRequiredFields(tblKis_, rules_);
}

void TFrmKis2::TblKisAfterPost() {
    showRecordCount();
}

void TFrmKis2::TblKisAfterDelete() {
    showRecordCount();
}

// A field without a rule counts as not required.
bool TFrmKis2::required(std::string_view field) const {
    for (const FieldRule& rule : rules_) {
        if (rule.field == field) {
            return rule.required;
        }
    }
    return false;
}

void TFrmKis2::setRequired(std::string_view field, bool isRequired) {
    for (FieldRule& rule : rules_) {
        if (rule.field == field) {
            rule.required = isRequired;
        }
    }
}

}  // namespace masters
