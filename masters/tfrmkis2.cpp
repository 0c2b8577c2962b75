#include "masters/tfrmkis2.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "masters/dbnavigator.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"
#include "platform/ui/abort.h"
#include "platform/ui/datasource.h"

namespace masters {

// --- formula texts ------------------------------------------------------------------------------

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isOneOf(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

// Whether `next` may follow `c` in a formula (c is a character the first rule let through).
bool pairAllowed(char c, char next) {
    switch (c) {
        case '(':
            return !isOneOf(next, ")*+./");
        case ')':
            return !isOneOf(next, "(.") && !isDigit(next) && !isUpper(next);
        case '*':
        case '/':
            return !isOneOf(next, ")*/");
        case '+':
        case '-':
            return !isOneOf(next, ")*+-./");
        case '.':
            return isDigit(next);
        default:
            if (isDigit(c)) {
                return next != '(' && !isUpper(next);
            }
            // a letter
            return !isOneOf(next, "(.") && !isDigit(next) && !isUpper(next);
    }
}

}  // namespace

bool FormulaHasError(std::string_view text, std::string_view letters) {
    if (text.empty()) {
        return true;
    }
    int depth = 0;
    for (char c : text) {
        if (!isOneOf(c, "()*+-./") && !isDigit(c) && !(isUpper(c) && isOneOf(c, letters))) {
            return true;
        }
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    }
    if (depth != 0) {
        return true;
    }
    if (isOneOf(text.front(), ")*+-./")) {
        return true;
    }
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (!pairAllowed(text[i], text[i + 1])) {
            return true;
        }
    }
    // Only the first "/0" counts; a later digit 1-9 anywhere makes the divisor non-zero to the
    // check (A/0.5, A/05), evaluation warns about what slips through (A/0+1).
    if (const std::size_t slash = text.find("/0"); slash != std::string_view::npos) {
        const std::string_view rest = text.substr(slash + 1);
        return rest.find_first_of("123456789") == std::string_view::npos;
    }
    return false;
}

bool FormulaKeyAccepted(char32_t key, std::string_view letters) {
    if (key == U'\b' || key == U'\t' || key == U'\r' || key == U'\n' || key == 0x1b) {
        return true;
    }
    if (key > 0x7f) {
        return false;
    }
    auto c = static_cast<char>(key);
    if (isOneOf(c, "()*+-./") || isDigit(c)) {
        return true;
    }
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    return isUpper(c) && isOneOf(c, letters);
}

bool FormulaCellKeyRefused(const std::string& field, char32_t key, std::string_view letters) {
    if ((field != "fSiki1" && field != "fSiki2") || FormulaKeyAccepted(key, letters)) {
        return false;
    }
    QApplication::beep();
    return true;
}

void SetFormulaText(db::Field field, std::string_view text, std::string_view letters,
                    const std::string& label) {
    if (text.empty()) {
        field.clear();
        return;
    }
    const std::string formula = text::upperAscii(text);
    if (FormulaHasError(formula, letters) ||
        text::sjisWidth(formula) > static_cast<std::size_t>(field.size())) {
        ui::messageBox("\r\n" + label + "入力の誤り", ui::MessageKind::Error);
        throw ui::Abort();
    }
    field.setString(formula);
}

// --- legend and status --------------------------------------------------------------------------

namespace {

constexpr int kLegendWidth = 190;
constexpr int kLegendHeight = 460;
constexpr int kLetterColumnWidth = 24;

// Runs the form's enter handler whenever the legend would take the focus.
class EnterForwarder : public QObject {
public:
    EnterForwarder(std::function<void()> onEnter, QObject* parent)
        : QObject(parent), onEnter_(std::move(onEnter)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && onEnter_) {
            onEnter_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onEnter_;
};

}  // namespace

QTableWidget* CreateLegend(QWidget* parent, int rows, std::function<void()> onEnter) {
    auto* grid = new QTableWidget(rows, 2, parent);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setFixedSize(kLegendWidth, kLegendHeight);
    grid->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 2px; }"));
    grid->installEventFilter(new EnterForwarder(std::move(onEnter), grid));
    return grid;
}

void FillLegend(QTableWidget& grid, const std::vector<LegendRow>& rows) {
    auto cell = [&grid](int row, int column, const std::string& text) {
        auto* item = new QTableWidgetItem(QString::fromStdString(text));
        item->setTextAlignment(column == 0 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        grid.setItem(row, column, item);
    };
    cell(0, 0, "");
    cell(0, 1, "計算式記号");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        cell(static_cast<int>(i) + 1, 0, rows[i].letter);
        cell(static_cast<int>(i) + 1, 1, rows[i].caption);
    }
    // Client size: the fixed size less the frame.
    const int frame = grid.frameWidth() * 2;
    const int clientHeight = grid.height() - frame;
    const int clientWidth = grid.width() - frame;
    const int rowHeight =
        static_cast<int>(std::lround(static_cast<double>(clientHeight) / grid.rowCount())) - 1;
    for (int r = 0; r < grid.rowCount(); ++r) {
        grid.setRowHeight(r, rowHeight);
    }
    grid.setColumnWidth(0, kLetterColumnWidth);
    grid.setColumnWidth(1, clientWidth);
}

// --- pick lists and ranges ----------------------------------------------------------------------

int PickListValue(std::string_view text, const std::array<std::string_view, 3>& list) {
    if (text.empty()) {
        return 1;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (text == list[i]) {
            return static_cast<int>(i) + 1;
        }
    }
    if (const std::optional<int> value = text::parseInt(text)) {
        return *value;
    }
    throw std::runtime_error("'" + std::string(text) + "' は有効な整数値ではありません");
}

std::string PickListText(const db::Field& field, const std::array<std::string_view, 3>& list) {
    if (field.isNull()) {
        return {};
    }
    const int value = field.asInteger();
    return value >= 1 && value <= 3 ? std::string(list[static_cast<std::size_t>(value - 1)]) : std::string();
}

std::optional<RangeFailure> CheckKisRanges(db::Table& tblKis) {
    if (tblKis.field("fSyuTai").asInteger() != 1) {
        return std::nullopt;
    }
    auto number = [&tblKis](const char* name) {
        const db::Field field = tblKis.field(name);
        return field.isNull() ? std::int64_t{0} : field.asLargeInt();
    };
    if (number("fHSyuE") < number("fHSyuS")) {
        return RangeFailure{"\r\n品種範囲の誤り", ui::MessageKind::Error, "fHSyuS"};
    }
    if (number("fHinE1") < number("fHinS1")) {
        return RangeFailure{"\r\n品番１範囲の誤り", ui::MessageKind::Error, "fHinS1"};
    }
    if (number("fHinE2") < number("fHinS2")) {
        return RangeFailure{"\r\n品番２範囲の誤り", ui::MessageKind::Error, "fHinS2"};
    }
    if (!tblKis.field("fHinE2").isNull() && tblKis.field("fHinS2").isNull()) {
        return RangeFailure{"\r\n開始品番２を入力してください", ui::MessageKind::Warning, "fHinS2"};
    }
    return std::nullopt;
}

std::string KisGuidance(int column) {
    static const std::array<const char*, TFrmKis2::kColumnCount> texts = {
        "品種ｺｰﾄﾞ番号(100-9999)入力",
        "品名ｺｰﾄﾞ番号(1001-90999)入力",
        "計算式名称 入力（全角７文字以内）",
        "計算範囲の設定: 1...ｺｰﾄﾞ範囲/ 2...材料/ 3...経費（労務費含む）",
        "計算対照範囲の 開始 品種ｺｰﾄﾞ番号 入力",
        "計算対照範囲の 終了 品種ｺｰﾄﾞ番号 入力",
        "計算対照範囲の 開始 品名ｺｰﾄﾞ番号 入力",
        "計算対照範囲の 終了 品名ｺｰﾄﾞ番号 入力",
        "計算対照範囲の 開始 品名ｺｰﾄﾞ番号 入力",
        "計算対照範囲の 終了 品名ｺｰﾄﾞ番号 入力",
        "単価計算式 入力（半角２６文字以内）",
        "単価 四捨五入桁 入力（整数値は「0」/ 未入力の時は初期設定に従う）",
        "原価 計算式 入力（半角２６文字以内）",
        "原価 四捨五入桁 入力（整数値は「0」/ 未入力の時は初期設定に従う）",
        "再計算時の処理 1...再計算しない/ 2...再計算する/ 3...自動計算",
    };
    return column >= 0 && column < TFrmKis2::kColumnCount ? texts[static_cast<std::size_t>(column)] : "";
}

// --- the dialog ---------------------------------------------------------------------------------

namespace {

struct KisColumn {
    const char* field;
    const char* title;
    int width;
};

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

// The range columns (開始品種 to 終了品番２) and the fields that kind 1 requires.
constexpr int kFirstRangeColumn = TFrmKis2::colHSyuS;
constexpr int kLastRangeColumn = TFrmKis2::colHinE2;
constexpr std::array<const char*, 4> kKind1Required = {"fHSyuS", "fHSyuE", "fHinS1", "fHinE1"};
constexpr std::array<const char*, 6> kRangeFields = {"fHSyuS", "fHSyuE", "fHinS1",
                                                     "fHinE1", "fHinS2", "fHinE2"};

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

TFrmKis2::TFrmKis2(core::TFrmDbm& dbm, QWidget* parent) : QDialog(parent), tblKis_(dbm.TblKis) {
    setWindowTitle(QStringLiteral("自動計算品番設定"));
    resize(900, 560);

    DsrKis = new ui::DataSource(this);
    DBGrd1 = new TZEGrid(this);
    DBNavigator1 = new DBNavigator(this);
    Button1 = new QPushButton(QStringLiteral("閉じる"), this);
    StrGrd1 = CreateLegend(this, 23, [this] { StrGrd1Enter(); });
    StBar1 = new QStatusBar(this);
    StBar1->setSizeGripEnabled(false);
    panels_[0] = new QLabel(StBar1);
    panels_[1] = new QLabel(StBar1);
    StBar1->addWidget(panels_[0], 1);
    StBar1->addPermanentWidget(panels_[1]);

    auto* top = new QHBoxLayout;
    top->addWidget(DBNavigator1);
    top->addStretch(1);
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
    connect(DBGrd1, &TZEGrid::ColEnter, this, &TFrmKis2::DBGrd1ColEnter);
    DBGrd1->OnKeyDown = [this](QKeyEvent* event) { return DBGrd1KeyDown(event->key()); };
    DBGrd1->OnKeyPress = [this](QKeyEvent* event) {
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

TFrmKis2::~TFrmKis2() {
    FormClose();
}

void TFrmKis2::FormCreate() {
    tblKis_.open();
    auto rule = [this](const char* field, int min, int max, bool isRequired = false) {
        rules_.push_back(
            {field, kKisColumns[static_cast<std::size_t>(columnOfField(field))].title, min, max, isRequired});
    };
    rule("fCD1", 100, 9999, true);
    rule("fCD2", 1001, 90999, true);
    rule("fSyuTai", 1, 3, true);
    rule("fHSyuS", 100, 9999);
    rule("fHSyuE", 100, 9999);
    for (const char* field : {"fHinS1", "fHinE1", "fHinS2", "fHinE2"}) {
        rule(field, 1001, 90999);
    }
    rule("fMaru1", 0, 9);
    rule("fMaru2", 0, 9);
    rule("fKeiKu", 1, 3, true);
    InstallFieldRules(tblKis_, rules_);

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
    panels_[0]->setText(QString::fromStdString(KisGuidance(0)));
    DsrKisDataChange();
}

void TFrmKis2::FormClose() {
    if (closed_) {
        return;
    }
    closed_ = true;
    DBNavigator1->setDataSource(nullptr);
    DBGrd1->setDataSource(nullptr);
    DsrKis->setDataSet(nullptr);
    tblKis_.close();
    for (const FieldRule& rule : rules_) {
        tblKis_.fieldEvents(rule.field).onValidate = nullptr;
    }
    for (const char* field : {"fSiki1", "fSiki2", "fSyuTai", "fKeiKu"}) {
        tblKis_.fieldEvents(field) = db::FieldEvents{};
    }
    tblKis_.beforePost = nullptr;
    tblKis_.afterPost = nullptr;
    tblKis_.afterDelete = nullptr;
}

void TFrmKis2::done(int result) {
    if (!closed_ && tblKis_.active()) {
        DBGrd1->setEditorMode(false);
        PostTypedRow(tblKis_);
    }
    FormClose();
    QDialog::done(result);
}

QString TFrmKis2::panelText(int panel) const {
    return panel >= 0 && panel < 2 ? panels_[static_cast<std::size_t>(panel)]->text() : QString();
}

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

void TFrmKis2::DBGrd1ColEnter() {
    const int column = DBGrd1->SelectedIndex();
    panels_[0]->setText(QString::fromStdString(KisGuidance(column)));
    if (column < kFirstRangeColumn || column > kLastRangeColumn || !tblKis_.active()) {
        return;
    }
    const int kind = tblKis_.field("fSyuTai").asInteger();
    if (kind == 2 || kind == 3) {
        const int key = lastKey_ == Qt::Key_Left ? Qt::Key_Left : Qt::Key_Tab;
        QCoreApplication::postEvent(DBGrd1, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    }
}

bool TFrmKis2::DBGrd1KeyDown(int key) {
    lastKey_ = key;
    return false;
}

bool TFrmKis2::DBGrd1KeyPress(char32_t key) {
    return FormulaCellKeyRefused(DBGrd1->SelectedField(), key, kKisLetters);
}

void TFrmKis2::StrGrd1Enter() {
    DBGrd1->setFocus(Qt::OtherFocusReason);
}

void TFrmKis2::TblKisfSiki1SetText(db::Field field, std::string_view text) {
    SetFormulaText(field, text, kKisLetters, kisFormulaLabel(field));
}

void TFrmKis2::TblKisfSyuTaiGetText(db::Field field, std::string& text) {
    text = PickListText(field, kSyuTaiPickList);
}

void TFrmKis2::TblKisfSyuTaiSetText(db::Field field, std::string_view text) {
    field.setInteger(PickListValue(text, kSyuTaiPickList));
    const int kind = field.asInteger();
    if (kind == 1) {
        applyRangeRule(kind);
    } else if (kind == 2 || kind == 3) {
        applyRangeRule(kind);
        for (const char* name : kRangeFields) {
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

void TFrmKis2::applyRangeRule(int kind) {
    for (const char* name : kKind1Required) {
        setRequired(name, kind == 1);
    }
    setRangeReadOnly(kind == 2 || kind == 3);
}

void TFrmKis2::setRangeReadOnly(bool readOnly) {
    if (readOnly == rangeReadOnly_) {
        return;
    }
    rangeReadOnly_ = readOnly;
    // New columns reset the grid's model, which must not happen inside the edit or notification
    // that brought the change.
    QTimer::singleShot(0, this, [this] {
        if (!closed_) {
            DBGrd1->setColumns(gridColumns());
        }
    });
}

void TFrmKis2::DsrKisDataChange() {
    if (!tblKis_.active()) {
        return;
    }
    applyRangeRule(tblKis_.field("fSyuTai").asInteger());
}

void TFrmKis2::TblKisBeforePost() {
    auto refuse = [this](const std::string& field) { DBGrd1->setSelectedIndex(columnOfField(field)); };
    if (const std::optional<RangeFailure> failure = CheckKisRanges(tblKis_)) {
        ui::messageBox(failure->message, failure->kind);
        refuse(failure->field);
        throw ui::Abort();
    }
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

void TFrmKis2::showRecordCount() {
    panels_[1]->setText(QString::fromStdString(RecordCountText(tblKis_.recordCount())));
}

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
