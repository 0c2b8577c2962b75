/*
 * Dialogs that change many rows of the item master at once: renumbering codes, clearing fields,
 * recalculating prices or factors, and replacing text. Each OK handler checks the input first,
 * then hands the tables, the work folder and the settings to a change function through
 * RunStoppable, and calls accept only when the run was finished. A refused entry or a stopped run
 * leaves the dialog open. The first two work on a code range entered in TFrmHani2, the others on
 * the list of codes given to their constructor.
 */
#include "masters/tfrmbulk.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/schema.h"
#include "core/ui/entrybox.h"
#include "platform/text/format.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progressbox.h"

namespace masters {

// Returns true when the change ran to its end and false when the user stopped it; other exceptions
// pass through to the caller. The box shown after a stop says that every row is as before, so a
// change passed in must undo its own work before RunStopped leaves it. The hourglass and the
// progress box live inside the try block and are gone before that message opens.
bool RunStoppable(QWidget* owner, const std::function<void(ui::RunProgress&)>& change,
                  const std::string& what) {
    try {
        const ui::HourGlass hourGlass;
        ui::ProgressBox progress(owner);
        change(progress);
    } catch (const ui::RunStopped&) {
        ui::messageBox("\r\n" + what + "を中止しました。どの行も元のままです。",
                       ui::MessageKind::Information);
        return false;
    }
    return true;
}

namespace {

// Makes both buttons, hands them back through the two references and connects the cancel button
// alone; the caller connects OK, since its handler decides when the dialog may close.
QHBoxLayout* okCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), dialog);
    // A button with autoDefault takes the Enter key while it has the focus; with it off, Enter
    // still goes to OK.
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}

void fillChoices(QComboBox* box, std::initializer_list<const char*> texts) {
    for (const char* t : texts) {
        box->addItem(QString::fromUtf8(t));
    }
}

}  // namespace

// --- 品名ｺｰﾄﾞ変更 ------------------------------------------------------------------------------------------

TFrmHani3::TFrmHani3(QWidget* parent, ItemMasterTables tables, std::filesystem::path workFolder)
    : TFrmHani2(parent), tables_(tables), workFolder_(std::move(workFolder)) {
    setWindowTitle(QStringLiteral("品名ｺｰﾄﾞ変更"));
    eNewHin = new DigitEdit(this);
    eNewHin->setMaxLength(5);
    eNewHin->setFixedWidth(80);
    cReNum = new QCheckBox(QStringLiteral("ｺｰﾄﾞを振り直す"), this);
    body()->addWidget(new QLabel(QStringLiteral("新ｺｰﾄﾞ"), this), 1, 0);
    body()->addWidget(eNewHin, 1, 1);
    body()->addWidget(cReNum, 2, 1, 1, 3);
    setTabOrder(eEndHin, eNewHin);
    setTabOrder(eNewHin, cReNum);
    setTabOrder(cReNum, Button1);
    setMinimumWidth(320);
}

void TFrmHani3::Button1Click() {
    if (!CheckRange()) {
        return;
    }
    setResult(0);  // the dialog stays open until the change is done
    // The check runs before the first write and gets the texts as typed, so it can judge an empty
    // or malformed code itself.
    const std::optional<CodeChangeRefusal> refusal =
        CheckCodeChange(tables_, eStrHin->text().toStdString(), eEndHin->text().toStdString(),
                        eNewHin->text().toStdString(), cReNum->isChecked());
    if (refusal) {
        // focus tells which box is at fault: 2 the new code, 1 the end code, any other value the
        // start code.
        QLineEdit* fault = refusal->focus == 2 ? eNewHin : refusal->focus == 1 ? eEndHin : eStrHin;
        core::RefuseEntry(fault, refusal->text,
                          refusal->warning ? ui::MessageKind::Warning : ui::MessageKind::Error);
        return;
    }
    const bool done = RunStoppable(this, [&](ui::RunProgress& progress) {
        // LastCode is assigned after ChangeItemCodes has returned, so a stopped run leaves its
        // earlier value. A new code that can't be parsed is passed as 0.
        LastCode = ChangeItemCodes(tables_, workFolder_, StartCode(), EndCode(),
                                   text::parseInt(eNewHin->text().toStdString()).value_or(0),
                                   cReNum->isChecked(), &progress)
                       .lastCode;
    });
    if (done) {
        accept();
    }
}

// --- ﾃﾞｰﾀ削除
// ------------------------------------------------------------------------------------------------

TFrmHani4::TFrmHani4(QWidget* parent, ItemMasterTables tables, std::filesystem::path workFolder)
    : TFrmHani2(parent), tables_(tables), workFolder_(std::move(workFolder)) {
    setWindowTitle(QStringLiteral("ﾃﾞｰﾀ削除"));
    auto* group = new QGroupBox(QStringLiteral("削除項目"), this);
    auto* grid = new QGridLayout(group);
    // The captions, the object names and the bits of ClearFields share one index, so a new field
    // must take the same place in each of them. Index 9 is 品種ｺｰﾄﾞ, CHinsyu and bit 9.
    static const char* const kCaptions[kClearFieldCount] = {
        "品名",   "単位",        "単価",         "原価", "歩掛１", "歩掛２", "歩掛３",
        "歩掛４", "歩掛５",      "品種ｺｰﾄﾞ",     "品番", "色",     "地域名", "URL",
        "画像",   "外部コード1", "外部コード２", "率1",  "率２",   "補給率", "定価"};
    static const char* const kNames[kClearFieldCount] = {
        "CMei",   "CTani",   "CTan",    "CGen",    "CKake1", "CKake2", "CKake3",
        "CKake4", "CKake5",  "CHinsyu", "CHinban", "CColor", "CTiiki", "CURL",
        "CImage", "CExpCD1", "CExpCD2", "CRi1",    "CRi2",   "CHokyu", "CTeika"};
    for (std::size_t i = 0; i < kClearFieldCount; ++i) {
        Boxes[i] = new QCheckBox(QString::fromUtf8(kCaptions[i]), group);
        Boxes[i]->setObjectName(QString::fromLatin1(kNames[i]));
        // Seven boxes to a column, filled downwards: index 9 goes to row 2 of column 1, both
        // counted from 0.
        grid->addWidget(Boxes[i], static_cast<int>(i % 7), static_cast<int>(i / 7));
    }
    body()->addWidget(group, 1, 0, 1, 5);
    QWidget* previous = eEndHin;
    for (QCheckBox* box : Boxes) {
        setTabOrder(previous, box);
        previous = box;
    }
    setTabOrder(previous, Button1);
}

ClearFields TFrmHani4::Fields() const {
    ClearFields fields;
    for (std::size_t i = 0; i < kClearFieldCount; ++i) {
        fields.set(i, Boxes[i]->isChecked());
    }
    return fields;
}

void TFrmHani4::Button1Click() {
    if (!CheckRange()) {
        return;
    }
    setResult(0);
    db::Table items(tables_.session, tables_.database, std::string(core::tablefile::M8HINMEI));
    items.open();
    // The start code has to be an existing item; the end code isn't looked up at this point.
    if (!items.findKey({StartCode()})) {
        ui::messageBox("\r\n開始品ｺｰﾄﾞが存在しません", ui::MessageKind::Error);
        eStrHin->setFocus();
        return;
    }
    // Closed before the run, so that this table object isn't open on the item master while
    // ClearItemData changes it.
    items.close();
    if (Fields().none()) {
        ui::messageBox("\r\n削除項目を選択してください", ui::MessageKind::Warning);
        return;
    }
    const bool done = RunStoppable(this, [&](ui::RunProgress& progress) {
        ClearItemData(tables_, workFolder_, StartCode(), EndCode(), Fields(), &progress);
    });
    if (done) {
        accept();
    }
}

// --- 単価一括変更
// --------------------------------------------------------------------------------------------

TFrmTan5::TFrmTan5(QWidget* parent, ItemMasterTables tables, std::filesystem::path workFolder,
                   std::vector<std::int32_t> codes)
    : QDialog(parent), tables_(tables), workFolder_(std::move(workFolder)), codes_(std::move(codes)) {
    setWindowTitle(QStringLiteral("単価一括変更"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("変更内容"), this);
    auto* box = new QVBoxLayout(group);
    formula_ = new QWidget(group);
    auto* row = new QHBoxLayout(formula_);
    row->setContentsMargins(0, 0, 0, 0);
    Label2 = new QLabel(QStringLiteral("単価＝"), formula_);
    cTan = new QComboBox(formula_);
    fillChoices(cTan, {"単価", "原価", "定価"});
    Edit1 = new DigitEdit(formula_, true);
    Edit1->setMaxLength(3);
    Edit1->setFixedWidth(50);
    row->addWidget(Label2);
    row->addWidget(cTan);
    row->addWidget(new QLabel(QStringLiteral("×"), formula_));
    row->addWidget(Edit1);
    row->addWidget(new QLabel(QStringLiteral("％"), formula_));
    row->addStretch(1);
    box->addWidget(formula_);
    auto* keta = new QHBoxLayout;
    keta->addWidget(new QLabel(QStringLiteral("有効桁"), group));
    cKeta = new QComboBox(group);
    fillChoices(cKeta, {"小数点第一位", "整数値", "10", "100", "1,000", "10,000", "100,000", "1,000,000",
                        "10,000,000"});
    keta->addWidget(cKeta);
    keta->addStretch(1);
    box->addLayout(keta);
    layout->addWidget(group);
    auto* rounding = new QGroupBox(QStringLiteral("端数処理"), this);
    auto* radios = new QHBoxLayout(rounding);
    auto* buttons = new QButtonGroup(this);
    const char* const kModes[3] = {"四捨五入", "切り捨て", "切り上げ"};
    for (std::size_t i = 0; i < rGrp1.size(); ++i) {
        rGrp1[i] = new QRadioButton(QString::fromUtf8(kModes[i]), rounding);
        buttons->addButton(rGrp1[i]);
        radios->addWidget(rGrp1[i]);
    }
    layout->addWidget(rounding);
    layout->addLayout(okCancelRow(this, Button1, Button2));
    // TFrmKake1 connects nothing of its own and relies on this connection for its OK button too.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // The keys start in the percentage, the one entry: the choices before it are mostly left as they are.
    core::KeysOnOpen(Edit1);
    FormCreate();
}

// Puts the choices on their first entries. TFrmKake1 calls it a second time after it has refilled
// the lists.
void TFrmTan5::FormCreate() {
    cTan->setCurrentIndex(0);
    cKeta->setCurrentIndex(0);
    rGrp1[0]->setChecked(true);
}

// Counts from 1 in the order of the radio buttons: 四捨五入 is 1, 切り捨て 2, 切り上げ 3. With none checked it
// falls back to 1.
int TFrmTan5::Mode() const {
    for (std::size_t i = 0; i < rGrp1.size(); ++i) {
        if (rGrp1[i]->isChecked()) {
            return static_cast<int>(i) + 1;
        }
    }
    return 1;
}

double TFrmTan5::RoundResult(double v) const {
    return masters::RoundResult(v, cKeta->currentIndex(), Mode());
}

// An empty result means stop: the entry was refused or the user didn't confirm. A result whose
// value is empty is something else, an empty percentage the user agreed to, and the callers pass
// that emptiness on to the change. Test the outer optional before reading value.
std::optional<Percentage> TFrmTan5::CheckedPercentage() {
    Percentage p = ParsePercentage(Edit1->text().toStdString());
    // An empty percentage sets every selected row to 0: asked first, never done in silence.
    if (!p.value && !p.refusal &&
        ui::messageBox(std::string(kEmptyPercentageQuestion), ui::MessageKind::Confirmation,
                       ui::Buttons::OkCancel) != ui::Answer::Ok) {
        core::GiveKeys(Edit1);
        return std::nullopt;
    }
    if (p.refusal) {
        core::RefuseEntry(Edit1, core::NamingField(*p.refusal, "％"), ui::MessageKind::Error);
        return std::nullopt;
    }
    return p;
}

void TFrmTan5::Button1Click() {
    const std::optional<Percentage> percent = CheckedPercentage();
    if (!percent) {
        return;
    }
    const QString label = Label2->text();
    // The caption in front of the formula decides which field is written: 単価＝ gives 0, 原価＝ gives
    // 1, any other text 2, the same numbering as the entries of cTan. Rewording Label2 therefore
    // changes the target. With 単価＝, 原価 and 80 the target is 0 and the source 1, so the price
    // becomes 80 percent of the cost before rounding.
    const int target = label == QStringLiteral("単価＝") ? 0 : label == QStringLiteral("原価＝") ? 1 : 2;
    const bool done = RunStoppable(this, [&](ui::RunProgress& progress) {
        ChangePrices(tables_, workFolder_, codes_, PriceField(target), PriceField(cTan->currentIndex()),
                     percent->value, cKeta->currentIndex(), Mode(), &progress);
    });
    if (done) {
        accept();
    }
}

// --- 歩掛１一括変更
// ------------------------------------------------------------------------------------------

TFrmKake1::TFrmKake1(QWidget* parent, ItemMasterTables tables, std::filesystem::path workFolder,
                     std::vector<std::int32_t> codes)
    : TFrmTan5(parent, tables, std::move(workFolder), std::move(codes)) {
    setWindowTitle(QStringLiteral("歩掛１一括変更"));
    CKake0 = new QComboBox(formula_);
    fillChoices(CKake0, {"歩掛１", "歩掛２", "歩掛３", "歩掛４", "歩掛５"});
    // The target list goes in front of the caption, so the row reads 歩掛１＝歩掛１×…％. The cast holds
    // because TFrmTan5 gave formula_ a QHBoxLayout; another layout type there would break it here.
    static_cast<QHBoxLayout*>(formula_->layout())->insertWidget(0, CKake0);
    Label2->setText(QStringLiteral("＝"));
    cTan->clear();
    fillChoices(cTan, {"歩掛１", "歩掛２", "歩掛３", "歩掛４", "歩掛５"});
    cKeta->clear();
    // The position in this list is what ChangeFactors gets, so the entries can't be reordered
    // freely: 0.01 is index 2 here, while index 2 of the price dialog's list is 10.
    fillChoices(cKeta, {"0.0001", "0.001", "0.01", "0.1", "整数値"});
    FormCreate();
    CKake0->setCurrentIndex(0);
}

void TFrmKake1::Button1Click() {
    const std::optional<Percentage> percent = CheckedPercentage();
    if (!percent) {
        return;
    }
    const bool done = RunStoppable(this, [&](ui::RunProgress& progress) {
        // Target and source are positions 0 to 4 in two lists with the same entries; 歩掛３ is 2 in
        // both. Picking the same factor twice scales it in place.
        ChangeFactors(tables_, workFolder_, codes_, CKake0->currentIndex(), cTan->currentIndex(),
                      percent->value, cKeta->currentIndex(), Mode(), &progress);
    });
    if (done) {
        accept();
    }
}

// --- 置換
// --------------------------------------------------------------------------------------------------------

TFrmRpl::TFrmRpl(QWidget* parent, ItemMasterTables tables, std::filesystem::path workFolder,
                 std::vector<std::int32_t> codes)
    : QDialog(parent), tables_(tables), workFolder_(std::move(workFolder)), codes_(std::move(codes)) {
    setWindowTitle(QStringLiteral("置換"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("置換する項目"), this);
    auto* boxes = new QHBoxLayout(group);
    cHinmei = new QCheckBox(QStringLiteral("品名"), group);
    cHinban = new QCheckBox(QStringLiteral("品番"), group);
    cTani = new QCheckBox(QStringLiteral("単位"), group);
    for (QCheckBox* b : {cHinmei, cHinban, cTani}) {
        b->setChecked(true);
        boxes->addWidget(b);
    }
    layout->addWidget(group);
    auto* grid = new QGridLayout;
    eOldMoji = new QLineEdit(this);
    eNewMoji = new QLineEdit(this);
    auto* oldLabel = new QLabel(QStringLiteral("置換前の文字列(&N)"), this);
    auto* newLabel = new QLabel(QStringLiteral("置換後の文字列(&P)"), this);
    oldLabel->setBuddy(eOldMoji);
    newLabel->setBuddy(eNewMoji);
    grid->addWidget(oldLabel, 0, 0);
    grid->addWidget(eOldMoji, 0, 1);
    grid->addWidget(newLabel, 1, 0);
    grid->addWidget(eNewMoji, 1, 1);
    layout->addLayout(grid);
    cMoji = new QCheckBox(QStringLiteral("大文字と小文字を区別する(&C)"), this);
    layout->addWidget(cMoji);
    layout->addLayout(okCancelRow(this, Button1, Button2));
    connect(Button1, &QPushButton::clicked, this, &TFrmRpl::Button1Click);
    resize(360, sizeHint().height());
}

// Each check returns before anything is changed. A replacement is required, so this dialog can't
// be used to delete a text, but blanks count as text because isEmpty doesn't trim.
void TFrmRpl::Button1Click() {
    if (!cHinmei->isChecked() && !cHinban->isChecked() && !cTani->isChecked()) {
        ui::messageBox("\r\n置換する項目を選択してください", ui::MessageKind::Warning);
        eOldMoji->setFocus();
        return;
    }
    if (eOldMoji->text().isEmpty()) {
        ui::messageBox("\r\n置換前の文字を入力してください", ui::MessageKind::Warning);
        eOldMoji->setFocus();
        return;
    }
    if (eNewMoji->text().isEmpty()) {
        ui::messageBox("\r\n置換後の文字を入力してください", ui::MessageKind::Warning);
        eNewMoji->setFocus();
        return;
    }
    ReplaceRequest request;
    request.name = cHinmei->isChecked();
    request.partNumber = cHinban->isChecked();
    request.unit = cTani->isChecked();
    request.search = eOldMoji->text().toStdString();
    request.replacement = eNewMoji->text().toStdString();
    request.caseSensitive = cMoji->isChecked();
    const bool done = RunStoppable(this, [&](ui::RunProgress& progress) {
        // codes_ was fixed when the dialog was made, so the run covers that list even if the
        // selection behind the dialog changes.
        ReplaceItemTexts(tables_, workFolder_, codes_, request, &progress);
    });
    if (done) {
        accept();
    }
}

}  // namespace masters
