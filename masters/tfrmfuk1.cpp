#include "masters/tfrmfuk1.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

#include "core/tfrmdbm.h"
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

constexpr std::array<FukColumn, TFrmFuk1::kColumnCount> kFukColumns = {{
    {"fCD", "ｺｰﾄﾞ", 48},
    {"fMei", "名称", 150},
    {"fSiki1", "複合単価計算式", 260},
    {"fSiki2", "複合原価計算式", 260},
    {"fMaru1", "ﾏﾙﾒ桁", 48},
    {"fMaru2", "ﾏﾙﾒ桁", 48},
}};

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
    : QDialog(parent), tblFuk_(dbm.TblFuk), tblDrv_(dbm.TblDrv) {
    setWindowTitle(QStringLiteral("複合単価計算式設定"));
    resize(900, 560);

    DsrFuk = new ui::DataSource(this);
    DBGrd1 = new TZEGrid(this);
    DBNavigator1 = new DBNavigator(this);
    Button1 = new QPushButton(QStringLiteral("閉じる"), this);
    fFLSu1 = new QPushButton(QStringLiteral("定数 Ｌ"), this);
    fFLSu1->setObjectName(QStringLiteral("fFLSu1"));
    fFMSu1 = new QPushButton(QStringLiteral("定数 Ｍ"), this);
    fFMSu1->setObjectName(QStringLiteral("fFMSu1"));
    StrGrd1 = CreateLegend(this, 20, [this] { StrGrd1Enter(); });
    StBar1 = new QStatusBar(this);
    StBar1->setSizeGripEnabled(false);
    panels_[0] = new QLabel(StBar1);
    panels_[1] = new QLabel(StBar1);
    StBar1->addWidget(panels_[0], 1);
    StBar1->addPermanentWidget(panels_[1]);

    auto* top = new QHBoxLayout;
    top->addWidget(DBNavigator1);
    top->addStretch(1);
    top->addWidget(fFLSu1);
    top->addWidget(fFMSu1);
    top->addWidget(Button1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(DBGrd1, 1);
    middle->addWidget(StrGrd1, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(StBar1);

    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(fFLSu1, &QPushButton::clicked, this, [this] { fFLSu1Click(fFLSu1); });
    connect(fFMSu1, &QPushButton::clicked, this, [this] { fFLSu1Click(fFMSu1); });
    connect(DBGrd1, &TZEGrid::ColEnter, this, &TFrmFuk1::DBGrd1ColEnter);
    DBGrd1->OnKeyDown = [this](QKeyEvent* event) { return DBGrd1KeyDown(event->key()); };
    DBGrd1->OnKeyPress = [this](QKeyEvent* event) {
        if (enterMovesOn(event)) {
            return true;
        }
        const QString text = event->text();
        return !text.isEmpty() && DBGrd1KeyPress(text.toUcs4().value(0));
    };

    try {
        FormCreate();
    } catch (...) {
        // No handler of this dialog may stay on the data module's table objects.
        FormClose();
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
    rules_ = FukFieldRules();
    InstallFieldRules(tblFuk_, rules_);
    for (const char* field : {"fSiki1", "fSiki2"}) {
        tblFuk_.fieldEvents(field).onSetText = [this](db::Field f, std::string_view text) {
            TblFukfSiki1SetText(f, text);
        };
    }
    tblFuk_.beforePost = [this](db::Table& table) {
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
    StrGrd1->item(kRowL, 1)->setText(QString::fromStdString(ConstantCaption(tblDrv_.field("fFLSu1"))));
    StrGrd1->item(kRowM, 1)->setText(QString::fromStdString(ConstantCaption(tblDrv_.field("fFMSu1"))));
    showRecordCount();
    panels_[0]->setText(QString::fromStdString(FukGuidance(0)));
}

void TFrmFuk1::FormClose() {
    if (closed_) {
        return;
    }
    closed_ = true;
    DBNavigator1->setDataSource(nullptr);
    DBGrd1->setDataSource(nullptr);
    DsrFuk->setDataSet(nullptr);
    tblFuk_.close();
    for (const FieldRule& rule : rules_) {
        tblFuk_.fieldEvents(rule.field).onValidate = nullptr;
    }
    for (const char* field : {"fSiki1", "fSiki2"}) {
        tblFuk_.fieldEvents(field) = db::FieldEvents{};
    }
    tblFuk_.beforePost = nullptr;
    tblFuk_.afterPost = nullptr;
    tblFuk_.afterDelete = nullptr;
}

void TFrmFuk1::done(int result) {
    if (!closed_ && tblFuk_.active()) {
        DBGrd1->setEditorMode(false);
        PostTypedRow(tblFuk_);
    }
    FormClose();
    QDialog::done(result);
}

QString TFrmFuk1::panelText(int panel) const {
    return panel >= 0 && panel < 2 ? panels_[static_cast<std::size_t>(panel)]->text() : QString();
}

std::vector<ui::GridColumn> TFrmFuk1::gridColumns() const {
    std::vector<ui::GridColumn> columns;
    for (const FukColumn& c : kFukColumns) {
        ui::GridColumn column;
        column.FieldName = c.field;
        column.Title = c.title;
        column.Width = c.width;
        if (std::string_view(c.field).starts_with("fSiki")) {
            column.Ime = ui::ImeMode::Disable;
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

void TFrmFuk1::DBGrd1ColEnter() {
    panels_[0]->setText(QString::fromStdString(FukGuidance(DBGrd1->SelectedIndex())));
}

bool TFrmFuk1::DBGrd1KeyDown(int key) {
    lastKey_ = key;
    return false;
}

bool TFrmFuk1::DBGrd1KeyPress(char32_t key) {
    return FormulaCellKeyRefused(DBGrd1->SelectedField(), key, kFukKeyLetters);
}

bool TFrmFuk1::enterMovesOn(const QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    // Rows are typed column after column: Enter takes the cell as Tab does and goes on to the
    // next column (after the last one, to the next row).
    QWidget* target = DBGrd1->InplaceEditor() != nullptr ? static_cast<QWidget*>(DBGrd1->InplaceEditor())
                                                         : static_cast<QWidget*>(DBGrd1);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &tab);
    return true;
}

void TFrmFuk1::StrGrd1Enter() {
    DBGrd1->setFocus(Qt::OtherFocusReason);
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

void TFrmFuk1::showRecordCount() {
    panels_[1]->setText(QString::fromStdString(RecordCountText(tblFuk_.recordCount())));
}

void TFrmFuk1::fFLSu1Click(QPushButton* sender) {
    const std::string caption = sender->text().toStdString();
    const std::string field = sender->objectName().toStdString();
    const int row = sender == fFLSu1 ? kRowL : kRowM;
    for (;;) {
        const std::optional<std::string> answer =
            ui::inputBox(caption + "の入力", caption + "の値を入力してください", "");
        if (!answer || answer->empty()) {
            DBGrd1->setFocus(Qt::OtherFocusReason);
            return;
        }
        const std::optional<double> value = text::parseFloat(*answer);
        if (!value) {
            ui::messageBox("\r\n'" + *answer + "' は有効な浮動小数点数ではありません",
                           ui::MessageKind::Error);
            continue;
        }
        tblDrv_.edit();
        try {
            tblDrv_.field(field).setFloat(*value);
            tblDrv_.post();
        } catch (...) {
            tblDrv_.cancel();
            throw;
        }
        StrGrd1->item(row, 1)->setText(QString::fromStdString(ConstantCaption(tblDrv_.field(field))));
        DBGrd1->setFocus(Qt::OtherFocusReason);
        return;
    }
}

}  // namespace masters
