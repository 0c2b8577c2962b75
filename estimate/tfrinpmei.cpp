/*
 * Keeps the mapping from line fields to file columns in its controls and gathers them into one
 * LineImportSettings whenever they are checked, saved or used. Opening the dialog fills the field
 * table and then loads the remembered settings into it; choosing a file only stores the path and
 * previews its head. The import button fills blank range boxes, checks the settings, saves them
 * and then imports, and a failure at one step stops the rest. Table rows follow the order of
 * ImportFields, and the position array is indexed by the same row.
 */
#include "estimate/tfrinpmei.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "masters/itemtextcontrols.h"
#include "platform/settings/safefile.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

namespace estimate {
namespace {

// InpColField is hidden and carries the field's name from ImportFields; the user sees the label
// and edits the position.
enum InpColumn { InpColName = 0, InpColPos = 1, InpColField = 2 };

// The position editor passes only the keys InGrd1KeyPress allows.
class InpPositionKeys : public QObject {
public:
    using QObject::QObject;

protected:
    // A refused key is swallowed by returning true, so the editor does not receive it; other
    // events go on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            !TFrInpMei::InGrd1KeyPress(static_cast<QKeyEvent*>(event)->text())) {
            QApplication::beep();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Puts the key filter on the editor of a position cell. The filter is the editor's child, so both
// are deleted together, and each new editor gets a new filter.
class InpPositionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor != nullptr) {
            editor->installEventFilter(new InpPositionKeys(editor));
        }
        return editor;
    }
};

// The validator lets only the digits 0 to 9 in and also accepts an empty box; setMaxLength bounds
// their number, so with 5 the largest entry is 99999.
QLineEdit* inpDigitBox(QWidget* parent, const char* name, int digits) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(digits);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
    return e;
}

// The first bytes of a file, at most `count`; nullopt when it cannot be read.
std::optional<std::string> inpReadHead(const std::string& path, std::size_t count) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes(count, '\0');
    // A short file ends the read early, which is no error here: with a count of 1024 and a file of
    // 300 bytes, gcount is 300 and the buffer is cut to that.
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace

TFrInpMei::TFrInpMei(db::Session& work, std::string workFolder, std::string key, int item, int kakeKu,
                     QWidget* parent)
    : QDialog(parent),
      work_(work),
      workFolder_(std::move(workFolder)),
      key_(std::move(key)),
      item_(item),
      kakeKu_(kakeKu) {
    setWindowTitle(QStringLiteral("見積明細テキスト入力"));
    InGrd1 = new QTableWidget(this);
    InGrd1->setObjectName("InGrd1");
    InGrd1->setColumnCount(3);
    InGrd1->setHorizontalHeaderLabels({QStringLiteral("項目名"), QStringLiteral("位置"), QString()});
    InGrd1->setColumnHidden(InpColField, true);
    InGrd1->setColumnWidth(InpColPos, 40);
    InGrd1->verticalHeader()->hide();
    // A view does not own its delegate, so the table is also given as the parent that deletes it.
    InGrd1->setItemDelegateForColumn(InpColPos, new InpPositionDelegate(InGrd1));

    EdStart = inpDigitBox(this, "EdStart", 5);
    EdEnd = inpDigitBox(this, "EdEnd", 5);
    auto* kind = new QGroupBox(QStringLiteral("CSVファイルの種類"), this);
    // Radio buttons with the same parent exclude each other, so Settings can tell the kind from
    // RgKind1 alone.
    RgKind0 = new QRadioButton(QStringLiteral("”…”で囲まれた項目を含む"), kind);
    RgKind1 = new QRadioButton(QStringLiteral("カンマだけで区切る"), kind);
    RgKind0->setChecked(true);
    auto* kindLayout = new QVBoxLayout(kind);
    kindLayout->addWidget(RgKind0);
    kindLayout->addWidget(RgKind1);
    auto* defaults = new QGroupBox(QStringLiteral("品名コード設定"), this);
    EdHinCD = inpDigitBox(defaults, "EdHinCD", 5);
    EdHsyCD = inpDigitBox(defaults, "EdHsyCD", 4);
    auto* defaultsLayout = new QGridLayout(defaults);
    defaultsLayout->addWidget(new QLabel(QStringLiteral("品ｺｰﾄﾞ"), defaults), 0, 0);
    defaultsLayout->addWidget(EdHinCD, 0, 1);
    defaultsLayout->addWidget(new QLabel(QStringLiteral("品種"), defaults), 1, 0);
    defaultsLayout->addWidget(EdHsyCD, 1, 1);
    defaultsLayout->addWidget(
        new QLabel(QStringLiteral("(入力項目設定で省略又は無効な\nｺｰﾄﾞが読み込まれた場合に使用)"), defaults),
        2, 0, 1, 2);
    BtFile1 = new QPushButton(QStringLiteral("ﾌｧｲﾙを開く"), this);
    LFName = new QLabel(this);
    LFName->setObjectName("LFName");
    LSum = new QLabel(this);
    LSum->setObjectName("LSum");
    ListBox1 = new QListWidget(this);
    Button1 = new QPushButton(QStringLiteral("入力"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);

    auto* range = new QGridLayout;
    range->addWidget(EdStart, 0, 0);
    range->addWidget(new QLabel(QStringLiteral("行から"), this), 0, 1);
    range->addWidget(EdEnd, 0, 2);
    range->addWidget(new QLabel(QStringLiteral("行まで"), this), 0, 3);
    range->addWidget(
        new QLabel(QStringLiteral("(最後まで読み込む場合は終了行を\n空白又は999を入力してください。）"),
                   this),
        1, 0, 1, 4);
    auto* file = new QGridLayout;
    file->addWidget(BtFile1, 0, 0);
    file->addWidget(new QLabel(QStringLiteral("入力ﾌｧｲﾙ："), this), 1, 0);
    file->addWidget(LFName, 1, 1);
    file->addWidget(new QLabel(QStringLiteral("情報："), this), 2, 0);
    file->addWidget(LSum, 2, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(range);
    right->addWidget(kind);
    right->addWidget(defaults);
    right->addLayout(file);
    right->addWidget(ListBox1, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(InGrd1);
    body->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    resize(720, 560);

    connect(BtFile1, &QPushButton::clicked, this, &TFrInpMei::BtFile1Click);
    connect(Button1, &QPushButton::clicked, this, &TFrInpMei::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because loading the settings writes into the controls made above.
    FormCreate();
}

// Builds one row per import field and then loads the remembered positions, which needs the rows to
// be there. The position cell gets an item even while it is empty, because Settings and
// LoadSettings use that item without testing for null.
void TFrInpMei::FormCreate() {
    const std::vector<ImportField>& fields = ImportFields();
    InGrd1->setRowCount(static_cast<int>(fields.size()));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int r = static_cast<int>(i);
        QString label = QString::fromUtf8(fields[i].label);
        label.remove(u' ').remove(u'　');
        auto* name = new QTableWidgetItem(label);
        name->setFlags(Qt::ItemIsEnabled);
        InGrd1->setItem(r, InpColName, name);
        InGrd1->setItem(r, InpColPos, new QTableWidgetItem());
        InGrd1->setItem(r, InpColField, new QTableWidgetItem(QString::fromUtf8(fields[i].name)));
    }
    InGrd1->resizeColumnToContents(InpColName);
    LoadSettings();
}

bool TFrInpMei::InGrd1KeyPress(const QString& typed) {
    if (typed.isEmpty()) {
        return true;  // keys without a character: arrows, Delete
    }
    // Only a single character can pass, and the digits are the ASCII ones: "7" is let through,
    // while the full-width "７", "-" and "a" are not.
    const QChar c = typed.at(0);
    return typed.size() == 1 &&
           ((c >= u'0' && c <= u'9') || c == u'\b' || c == u'\t' || c == u'\r' || c == u'\x1b');
}

// Reads the controls as text without judging them; Button1Click passes the result to
// CheckLineImport for that. The loop stops at the shorter of table and array, so positions without
// a row keep their default value.
LineImportSettings TFrInpMei::Settings() const {
    LineImportSettings s;
    for (int r = 0; r < InGrd1->rowCount() && r < static_cast<int>(s.positions.size()); ++r) {
        s.positions[static_cast<std::size_t>(r)] = ui::str(InGrd1->item(r, InpColPos)->text());
    }
    s.start = ui::str(EdStart->text());
    s.end = ui::str(EdEnd->text());
    s.kind = RgKind1->isChecked() ? 1 : 0;
    s.hinCD = ui::str(EdHinCD->text());
    s.hsyCD = ui::str(EdHsyCD->text());
    return s;
}

// Without stored bytes, or when reading them fails, this returns early and the controls keep what
// they hold, which after construction is empty boxes and RgKind0 checked.
void TFrInpMei::LoadSettings() {
    std::optional<std::string> bytes;
    try {
        bytes = settings::readWholeFile(workFolder_ + std::string(kLineImportSettingsFile));
    } catch (const std::exception& e) {
        // An unreadable file gives the defaults; the import writes it anew.
        ui::logSecondaryError(std::string("meiload.dat not read: ") + e.what());
    }
    if (!bytes) {
        return;
    }
    const LineImportSettings s = ParseLineImportSettings(*bytes);
    for (int r = 0; r < InGrd1->rowCount() && r < static_cast<int>(s.positions.size()); ++r) {
        InGrd1->item(r, InpColPos)->setText(ui::qs(s.positions[static_cast<std::size_t>(r)]));
    }
    EdStart->setText(ui::qs(s.start));
    EdEnd->setText(ui::qs(s.end));
    (s.kind == 1 ? RgKind1 : RgKind0)->setChecked(true);
    EdHinCD->setText(ui::qs(s.hinCD));
    EdHsyCD->setText(ui::qs(s.hsyCD));
}

// Errors pass on to the caller; Button1Click shows them and does not import.
void TFrInpMei::SaveSettings() {
    settings::replaceFile(workFolder_ + std::string(kLineImportSettingsFile),
                          FormatLineImportSettings(Settings()));
}

void TFrInpMei::BtFile1Click() {
    const std::optional<std::string> chosen =
        chooseFile ? chooseFile()
                   : masters::ChooseItemTextFile(this, false, "CSVファイル(*.csv)|*.csv", 0, "");
    if (!chosen) {
        return;
    }
    path_ = *chosen;
    LFName->setText(ui::qs(path_));
    // The old preview goes first, so that a file without records is not shown beside the lines of
    // the one before.
    ListBox1->clear();
    LSum->clear();
    // The preview uses only the start of the file, at most 1024 bytes; ImportLines reads it whole.
    // A file that cannot be opened is previewed as an empty string.
    const std::optional<std::string> head = inpReadHead(path_, 1024);
    const CsvPreview preview = PreviewCsv(head.value_or(std::string()));
    if (preview.empty) {
        ui::messageBox({"ﾚｺｰﾄﾞが１件も存在しません", {}, ui::MessageKind::Warning, ui::Buttons::Yes, true});
        return;
    }
    for (const std::string& line : preview.lines) {
        ListBox1->addItem(ui::qs(line));
    }
    LSum->setText(QStringLiteral("項目数 ") + QString::number(preview.fieldCount));
}

// The defaults are written into the boxes and not only into the settings, so they are checked,
// saved and seen by the user like typed values.
void TFrInpMei::Button1Click() {
    if (EdStart->text().isEmpty()) {
        EdStart->setText(QStringLiteral("1"));
    }
    if (EdEnd->text().isEmpty()) {
        EdEnd->setText(QString::number(kLastImportLine));
    }
    const std::string refusal = CheckLineImport(Settings());
    if (!refusal.empty()) {
        ui::messageBox({refusal, {}, ui::MessageKind::Error, ui::Buttons::Ok, true});
        return;
    }
    try {
        // Saved before the import, so the mapping is remembered even when the import fails; if
        // saving fails, nothing is imported.
        SaveSettings();
    } catch (const std::exception& e) {
        ui::messageBox({"\r\n" + std::string(e.what()), {}, ui::MessageKind::Error, ui::Buttons::Ok, true});
        return;
    }
    if (ImportLines()) {
        accept();
    }
}

// Returns true when the dialog may close, which includes an import that reached the line limit and
// only warns. Each failure shows its message and returns false, leaving the dialog open for
// another try.
bool TFrInpMei::ImportLines() {
    std::optional<std::string> bytes;
    try {
        // With no file chosen yet, bytes stays empty and the message for a file not found is
        // shown.
        bytes = path_.empty() ? std::nullopt : settings::readWholeFile(path_);
    } catch (const std::exception& e) {
        ui::messageBox({"\r\n" + std::string(e.what()), {}, ui::MessageKind::Error, ui::Buttons::Ok, true});
        return false;
    }
    if (!bytes) {
        ui::messageBox({"\r\nファイルが見つかりません。\r\n" + path_,
                        {},
                        ui::MessageKind::Error,
                        ui::Buttons::Ok,
                        true});
        return false;
    }
    LineImportResult result;
    try {
        // Lives only inside the try block, so it has ended before the catch shows its message.
        ui::HourGlass hourGlass;
        // The namespace is needed: unqualified, ImportLines would find this member function.
        result = estimate::ImportLines(work_, LineImportRequestOf(Settings(), key_, item_, kakeKu_), *bytes);
    } catch (const std::exception& e) {
        ui::messageBox({e.what(), {}, ui::MessageKind::Error, ui::Buttons::Ok, true});
        return false;
    }
    if (result.lineLimit) {
        ui::messageBox({"\r\n行番号が超えました。全てのデータを変換できませんでした。",
                        {},
                        ui::MessageKind::Warning,
                        ui::Buttons::Ok,
                        true});
    }
    return true;
}

}  // namespace estimate
