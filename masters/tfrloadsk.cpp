/*
 * Lets the user load a 積算資料 price file, with a choice of how full-width letters and digits in item
 * names are narrowed. The constructor adds its options, key boxes and buttons to the layouts of
 * PriceLoadForm, connects them and then calls FormCreate. BtAdd stays disabled until a file is
 * chosen. The import gets the name mode and the path of the overflow file from fillOptions, and
 * Button7 opens the file at that same path.
 */
#include "masters/tfrloadsk.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <filesystem>

#include "core/tfrmdbm.h"
#include "platform/db/location.h"
#include "platform/os/folders.h"
#include "platform/os/programs.h"
#include "platform/settings/safefile.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

namespace masters {

TFrLoadSK::TFrLoadSK(core::TFrmDbm& dbm, QWidget* parent)
    : PriceLoadForm(dbm, PricePublication::Sekisan, parent) {
    setObjectName(QStringLiteral("FrLoadSK"));
    setWindowTitle(QStringLiteral("積算資料単価ﾃﾞｰﾀ入力"));
    RgKind = radioGroup(this, QStringLiteral("品名の全角英数字を半角に変換"),
                        {QStringLiteral("変換する"), QStringLiteral("文字数がオーバーした場合変換する"),
                         QStringLiteral("変換しない")},
                        RgKindButtons);
    RgKind->setObjectName(QStringLiteral("RgKind"));
    options_->insertWidget(0, RgKind);
    conversion_->setTitle(QStringLiteral("新規追加用変換テーブル　分類２・表コード→分類コード"));

    auto* group = new QWidget(conversion_);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto box = [group](const char* name, int length) {
        auto* b = new QLineEdit(group);
        b->setObjectName(ui::qs(name));
        b->setMaxLength(length);
        // Room for the length in characters plus a margin: 2 gives 36 pixels, 4 gives 60 and 5
        // gives 72.
        b->setFixedWidth(length * 12 + 12);
        return b;
    };
    EdKB1S = box("EdKB1S", 4);
    EdKB2S = box("EdKB2S", 5);
    EdKB1E = box("EdKB1E", 4);
    EdKB2E = box("EdKB2E", 5);
    EdHmeS = box("EdHmeS", 2);
    EdHmeE = box("EdHmeE", 2);
    const auto label = [group](const char* text) { return new QLabel(ui::qs(text), group); };
    grid->addWidget(label("単価分類コード (分類２－表コード)"), 0, 0);
    int column = 1;
    for (QWidget* w : std::initializer_list<QWidget*>{EdKB1S, label("－"), EdKB2S, label("～"), EdKB1E,
                                                      label("－"), EdKB2E}) {
        grid->addWidget(w, 0, column++);
    }
    grid->addWidget(label("分類コード"), 1, 0);
    grid->addWidget(EdHmeS, 1, 1);
    grid->addWidget(label("～"), 1, 2);
    grid->addWidget(EdHmeE, 1, 3);
    grid->setColumnStretch(column, 1);
    rowBoxes_->addWidget(group);

    Button6 = new QPushButton(QStringLiteral("設定を保存"), this);
    Button6->setObjectName(QStringLiteral("Button6"));
    rowButtons_->addWidget(Button6);
    LbOver = new QLabel(this);
    LbOver->setObjectName(QStringLiteral("LbOver"));
    LbOver->setMinimumWidth(120);
    Button7 = new QPushButton(QStringLiteral("品名文字数ｵｰﾊﾞｰﾃﾞｰﾀ表示"), this);
    Button7->setObjectName(QStringLiteral("Button7"));
    results_->insertWidget(4, LbOver);
    results_->addWidget(Button7);
    // fileChosen enables the button, so it can't be pressed before a file has been picked.
    BtAdd->setEnabled(false);

    for (QLineEdit* b : {EdKB1S, EdKB1E}) {
        connect(b, &QLineEdit::editingFinished, this, [this, b] { EdKB1SExit(b); });
    }
    for (QLineEdit* b : {EdKB2S, EdKB2E}) {
        // textEdited fires for the user's typing but not for setText, so the correction doesn't
        // call itself. setText moves the cursor to the end; without the saved position, a letter
        // typed in the middle of a code would send the next one to the end.
        connect(b, &QLineEdit::textEdited, this, [b](const QString& typed) {
            if (typed != typed.toUpper()) {
                const int at = b->cursorPosition();
                b->setText(typed.toUpper());
                b->setCursorPosition(at);
            }
        });
    }
    connect(Button6, &QPushButton::clicked, this, &TFrLoadSK::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TFrLoadSK::Button7Click);
    FormCreate({QStringLiteral("No."), QStringLiteral("単価分類コード"), {}, QStringLiteral("分類コード")});
    StrGrd1->setColumnWidth(1, 180);
}

std::vector<QLineEdit*> TFrLoadSK::boxes() const {
    return {EdKB1S, EdKB2S, EdKB1E, EdKB2E, EdHmeS, EdHmeE};
}

bool TFrLoadSK::EdKB2SKeyPress(QLineEdit*, QChar c) const {
    // Lower-case letters pass because the textEdited handler turns them into capitals: a typed "a"
    // stays in the box as "A".
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool TFrLoadSK::boxTakes(QLineEdit* box, QChar c) const {
    if (box == EdKB2S || box == EdKB2E) {
        return EdKB2SKeyPress(box, c);
    }
    return c >= u'0' && c <= u'9';
}

void TFrLoadSK::EdKB1SExit(QLineEdit* box) {
    const std::string padded = PadClass2(ui::str(box->text()));
    if (padded != ui::str(box->text())) {
        // The padded text is written with the box's signals blocked, so listeners to its text
        // changes aren't called for it. 12 becomes 0012; a text that is already padded isn't
        // written again.
        const QSignalBlocker block(box);
        box->setText(ui::qs(padded));
    }
}

bool TFrLoadSK::TakeRowFromEdits(PriceRow& row) {
    return takeRowFromBoxes<SKBoxes>(row, &SKBadBox, &SKRowFromBoxes);
}

void TFrLoadSK::fillBoxes(const PriceRow& row) {
    showBoxes(SKBoxesFromRow(row));
}

void TFrLoadSK::fileChosen(const std::string&) {
    BtAdd->setEnabled(true);
}

std::string TFrLoadSK::overflowPath() const {
    // fillOptions and Button7Click both get the path here, so the file shown is the one the import
    // was told to use.
    const std::string folder = dbm_.WorkFolder().string();
    return os::includeTrailingSeparator(folder) + std::string(kSKOverflowFile);
}

void TFrLoadSK::fillOptions(PriceImportOptions& options) const {
    // checkedId is -1 when no button is checked, which the clamp turns into 0, the first choice.
    // The cast relies on HalfWidthMode having its values in the order of the captions.
    options.halfWidth = static_cast<HalfWidthMode>(std::clamp(RgKindButtons->checkedId(), 0, 2));
    options.overflowPath = overflowPath();
}

void TFrLoadSK::ImportFile() {
    runImport();
}

void TFrLoadSK::resetCounters() {
    PriceLoadForm::resetCounters();
    // Same caption as in showCounters but without a number, so a count from an earlier import
    // doesn't stay on screen.
    LbOver->setText(QStringLiteral("品名ｵｰﾊﾞｰ件数　"));
}

void TFrLoadSK::showCounters() {
    PriceLoadForm::showCounters();
    LbOver->setText(ui::qs("品名ｵｰﾊﾞｰ件数　" + std::to_string(counters().overflow)));
}

void TFrLoadSK::Button6Click() {
    // A failed save is caught and shown here, because Qt doesn't support exceptions that leave a
    // slot.
    try {
        LoadSaveTable(true);
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
    }
}

void TFrLoadSK::Button7Click() {
    const std::string path = overflowPath();
    if (!OpenFile(path)) {
        ui::messageBox(os::cannotShowFileMessage(path), ui::MessageKind::Warning);
    }
}

int TFrLoadSK::NewCodeForKey(const std::string& key) {
    return NewCodeThroughRows(PricePublication::Sekisan, rows(), TblHin, TblHme, key);
}

std::string TFrLoadSK::ConvertName(int mode, const std::string& name) {
    return masters::ConvertName(static_cast<HalfWidthMode>(std::clamp(mode, 0, 2)), name);
}

std::string TFrLoadSK::ToHalfWidth(const std::string& s) {
    return masters::ToHalfWidth(s);
}

}  // namespace masters
