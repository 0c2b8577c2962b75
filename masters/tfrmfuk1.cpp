/*
 * Edits the composite price formulas in a grid and the two constants L and M through input boxes.
 * FormCreate opens both tables, hangs field rules and event handlers on the formula table, and
 * only then binds the grid and navigator to it. Edits in the grid pass through those handlers:
 * formula text is checked as it is set, required fields before a post, and the record count is
 * refreshed after a post or delete. The constants bypass the grid, since fFLSu1Click writes them
 * straight to the settings record and then updates the legend. The tables belong to the data
 * module, so FormClose runs both on destruction and when construction fails.
 */
#include "masters/tfrmfuk1.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <array>
#include <optional>

#include "core/tfrmdbm.h"
#include "core/ui/entrybox.h"
#include "core/ui/tzegrid.h"
#include "masters/dbnavigator.h"
#include "platform/text/format.h"
#include "platform/ui/datasource.h"
#include "platform/ui/messagebox.h"

namespace masters {

namespace {

struct FukColumn {
    const char* field;
    const char* title;
    int width;
};

// The order must match the Column enum, because the grid is addressed by index, as with colCD and
// FukGuidance. A missing row would leave null pointers that gridColumns then reads.
constexpr std::array<FukColumn, TFrmFuk1::kColumnCount> kFukColumns = {{
    {"fCD", "ｺｰﾄﾞ", 48},
    {"fMei", "名称", 150},
    {"fSiki1", "複合単価計算式", 260},
    {"fSiki2", "複合原価計算式", 260},
    {"fMaru1", "ﾏﾙﾒ桁", 48},
    {"fMaru2", "ﾏﾙﾒ桁", 48},
}};

// L and M are the 18th and 19th entries, which kRowL and kRowM rely on, counting from 1. An entry
// inserted before them requires changing both constants. Their empty texts are filled in by
// FormCreate.
std::vector<LegendRow> fukLegend() {
    return {
        {"A", "単価"},
        {"B", "原価"},
        {"V", "定価"},
        {"C", "歩掛１"},
        {"D", "歩掛２"},
        {"Q", "歩掛３"},
        {"R", "歩掛４"},
        {"S", "歩掛５"},
        {"T", "選択歩掛"},
        {"E", "労務単価 Ａ"},
        {"F", "労務単価 Ｂ"},
        {"G", "労務単価 Ｃ"},
        {"H", "労務単価 Ｄ"},
        {"I", "労務単価 Ｅ"},
        {"J", "雑材率１"},
        {"K", "雑材率２"},
        {"U", "補給率"},
        {"L", ""},
        {"M", ""},
    };
}

std::string fukFormulaLabel(const db::Field& field) {
    return field.name() == "fSiki2" ? "複合原価計算式" : "複合単価計算式";
}

}  // namespace

TFrmFuk1::TFrmFuk1(core::TFrmDbm& dbm, QWidget* parent)
    : FormulaDialog(QStringLiteral("複合単価計算式設定"), dbm.TblFuk, 20, kFukKeyLetters,
                    {"fSiki1", "fSiki2"}, parent),
      tblFuk_(dbm.TblFuk),
      tblDrv_(dbm.TblDrv) {
    DsrFuk = dataSource();
    fFLSu1 = new QPushButton(QStringLiteral("定数 Ｌ"), this);
    // The object name is also the settings field that fFLSu1Click reads and writes, so it cannot
    // be changed freely.
    fFLSu1->setObjectName(QStringLiteral("fFLSu1"));
    fFMSu1 = new QPushButton(QStringLiteral("定数 Ｍ"), this);
    fFMSu1->setObjectName(QStringLiteral("fFMSu1"));
    // Beside 閉じる, which stays last.
    const int closeAt = buttonRow()->indexOf(Button1);
    // Each insertion pushes 閉じる one place to the right: if it was at 2, L goes to 2, M to 3 and
    // 閉じる ends at 4.
    buttonRow()->insertWidget(closeAt, fFLSu1);
    buttonRow()->insertWidget(closeAt + 1, fFMSu1);

    connect(fFLSu1, &QPushButton::clicked, this, [this] { fFLSu1Click(fFLSu1); });
    connect(fFMSu1, &QPushButton::clicked, this, [this] { fFLSu1Click(fFMSu1); });
    connect(DBGrd1, &TZEGrid::ColEnter, this, &TFrmFuk1::DBGrd1ColEnter);
    // Enter is tried first; gridKeyPress sees only the keys that enterMovesOn leaves alone.
    DBGrd1->OnKeyPress = [this](QKeyEvent* event) { return enterMovesOn(event) || gridKeyPress(event); };

    try {
        FormCreate();
    } catch (...) {
        // No handler of this dialog may stay on the data module's table objects.
        FormClose();
        // The destructor does not run for an object whose constructor throws, hence the separate
        // FormClose before passing the exception on.
        throw;
    }
}

TFrmFuk1::~TFrmFuk1() {
    FormClose();
}

void TFrmFuk1::FormCreate() {
    tblFuk_.open();
    // The settings record stays open for the whole run; a test or a first start may find it shut.
    tblDrv_.open();
    // The rules are kept in a member because the beforePost handler reads them long after this
    // method has returned.
    rules_ = FukFieldRules();
    InstallFieldRules(tblFuk_, rules_);
    for (const char* field : {"fSiki1", "fSiki2"}) {
        tblFuk_.fieldEvents(field).onSetText = [this](db::Field f, std::string_view text) {
            TblFukfSiki1SetText(f, text);
        };
    }
    tblFuk_.beforePost = [this](db::Table& table) {
        // The selection moves to the code column before the check runs, so the user is already at
        // the empty cell if the record is refused.
        if (table.field("fCD").isNull()) {
            DBGrd1->setSelectedIndex(colCD);
        }
        CheckRequiredFields(table, rules_);
    };
    tblFuk_.afterPost = [this](db::Table&) { TblFukAfterPost(); };
    tblFuk_.afterDelete = [this](db::Table&) { TblFukAfterDelete(); };

    DsrFuk->setDataSet(&tblFuk_);
    DBGrd1->setColumns(gridColumns());
    DBGrd1->setDataSource(DsrFuk);
    DBNavigator1->setDataSource(DsrFuk);

    FillLegend(*StrGrd1, fukLegend());
    // The legend must be filled first, since the cells written here have to exist, and the
    // settings table must be open to read its fields.
    StrGrd1->item(kRowL, 1)->setText(QString::fromStdString(ConstantCaption(tblDrv_.field("fFLSu1"))));
    StrGrd1->item(kRowM, 1)->setText(QString::fromStdString(ConstantCaption(tblDrv_.field("fFMSu1"))));
    showRecordCount();
    // Shows the guidance for the first column without waiting for a ColEnter event.
    setGuidance(FukGuidance(0));
}

std::vector<ui::GridColumn> TFrmFuk1::gridColumns() const {
    std::vector<ui::GridColumn> columns;
    for (const FukColumn& c : kFukColumns) {
        ui::GridColumn column;
        column.FieldName = c.field;
        column.Title = c.title;
        column.Width = c.width;
        // Matches both formula columns, where the input method is switched off; the name column
        // keeps the default.
        if (std::string_view(c.field).starts_with("fSiki")) {
            column.Ime = ui::ImeMode::Disable;
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

void TFrmFuk1::DBGrd1ColEnter() {
    setGuidance(FukGuidance(DBGrd1->SelectedIndex()));
}

bool TFrmFuk1::enterMovesOn(const QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the numeric keypad carries the keypad modifier, which is therefore ignored. Enter
    // with Shift, Ctrl or Alt is not taken over.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    // Rows are typed column after column: Enter takes the cell as Tab does and goes on to the
    // next column (after the last one, to the next row).
    QWidget* target = DBGrd1->InplaceEditor() != nullptr ? static_cast<QWidget*>(DBGrd1->InplaceEditor())
                                                         : static_cast<QWidget*>(DBGrd1);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // An open cell editor gets the Tab, otherwise the grid does. sendEvent delivers it before
    // returning, so the event may live on the stack.
    QCoreApplication::sendEvent(target, &tab);
    return true;
}

void TFrmFuk1::TblFukfSiki1SetText(db::Field field, std::string_view text) {
    SetFormulaText(field, text, kFukCheckLetters, fukFormulaLabel(field));
}

void TFrmFuk1::TblFukAfterPost() {
    showRecordCount();
}

void TFrmFuk1::TblFukAfterDelete() {
    showRecordCount();
}

// Serves both constants, taking the prompt text, the settings field and the legend row from the
// button clicked.
void TFrmFuk1::fFLSu1Click(QPushButton* sender) {
    const std::string caption = sender->text().toStdString();
    const std::string field = sender->objectName().toStdString();
    const int row = sender == fFLSu1 ? kRowL : kRowM;
    // A refused value is asked for again with the text typed, which the box shows selected.
    std::string typed;
    for (;;) {
        const std::optional<std::string> answer =
            ui::inputBox(caption + "の入力", caption + "の値を入力してください", typed);
        // Cancelling and confirming an empty box both leave the stored constant unchanged, so a
        // value cannot be cleared here.
        if (!answer || answer->empty()) {
            DBGrd1->setFocus(Qt::OtherFocusReason);
            return;
        }
        const std::optional<double> value = text::parseFloat(*answer);
        if (!value) {
            ui::messageBox(
                core::NamingField("\r\n'" + *answer + "' は有効な浮動小数点数ではありません", caption) +
                    "\r\n数値で入力してください（小数も入力できます）。",
                ui::MessageKind::Error);
            typed = *answer;
            continue;
        }
        tblDrv_.edit();
        // If setting or posting fails, the edit is cancelled so that the shared settings record is
        // not left in edit state, and the exception passes on.
        try {
            tblDrv_.field(field).setFloat(*value);
            tblDrv_.post();
        } catch (...) {
            tblDrv_.cancel();
            throw;
        }
        // The caption is built from the field after the post, so the legend shows the record's
        // value and not the typed text.
        StrGrd1->item(row, 1)->setText(QString::fromStdString(ConstantCaption(tblDrv_.field(field))));
        DBGrd1->setFocus(Qt::OtherFocusReason);
        return;
    }
}

}  // namespace masters
