/*
 * Builds a dialog that takes a target code and a set of checked fields, then runs the paste it was
 * given. The box at index i stands for field i from the checkbox grid through Fields() to the
 * paste action, so the tables in the constructor must keep one order. Button1Click refuses a bad
 * target, asks about overflow, and closes the dialog only after the paste has run through.
 */
#include "masters/tfrmhpt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/entrybox.h"
#include "masters/tfrmbulk.h"
#include "masters/tfrmhani2.h"
#include "platform/text/format.h"
#include "platform/ui/messagebox.h"

namespace masters {

TFrmHpt::TFrmHpt(QWidget* parent, std::filesystem::path workFolder, std::function<bool(int)> classExists,
                 PasteAction paste)
    : QDialog(parent),
      workFolder_(std::move(workFolder)),
      classExists_(std::move(classExists)),
      paste_(std::move(paste)) {
    setWindowTitle(QStringLiteral("複写設定"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("複写先品ｺｰﾄﾞ"), this));
    eStrHin = new DigitEdit(this);
    eStrHin->setMaxLength(5);
    eStrHin->setFixedWidth(80);
    top->addWidget(eStrHin);
    top->addStretch(1);
    layout->addLayout(top);
    auto* group = new QGroupBox(QStringLiteral("複写項目"), this);
    auto* grid = new QGridLayout(group);
    // Captions and object names are parallel tables in the order of PasteField: index 10 is "品番"
    // and "CHinban". An entry inserted in one table alone would make a box copy a different field
    // than its caption says.
    static const char* const kCaptions[kPasteFieldCount] = {
        "品名",   "単位",   "単価",     "原価", "歩掛１", "歩掛２",       "歩掛３",
        "歩掛４", "歩掛５", "品種ｺｰﾄﾞ", "品番", "地域名", "外部コード１", "外部コード２",
        "URL",    "画像",   "率１",     "率２", "補給率", "定価"};
    static const char* const kNames[kPasteFieldCount] = {"CMei",    "CTani",  "CTan",    "CGen",    "CKake1",
                                                         "CKake2",  "CKake3", "CKake4",  "CKake5",  "CHinsyu",
                                                         "CHinban", "CTiiki", "CExpCD1", "CExpCD2", "CURL",
                                                         "CImage",  "CRi1",   "CRi2",    "CHokyu",  "CTeika"};
    for (std::size_t i = 0; i < kPasteFieldCount; ++i) {
        Boxes[i] = new QCheckBox(QString::fromUtf8(kCaptions[i]), group);
        Boxes[i]->setObjectName(QString::fromLatin1(kNames[i]));
        Boxes[i]->setChecked(true);
        // Ten boxes to a column, filled downwards: index 9 lands in row 9 of column 0, index 10 in
        // row 0 of column 1.
        grid->addWidget(Boxes[i], static_cast<int>(i % 10), static_cast<int>(i / 10));
    }
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    // Without this the button would become the default while it has the focus; now Enter keeps
    // going to "OK".
    Button2->setAutoDefault(false);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TFrmHpt::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    core::KeysOnOpen(eStrHin);
}

// Bit i follows box i. With no box checked the set is empty, and Button1Click passes it on without
// objecting.
PasteFields TFrmHpt::Fields() const {
    PasteFields fields;
    for (std::size_t i = 0; i < kPasteFieldCount; ++i) {
        fields.set(i, Boxes[i]->isChecked());
    }
    return fields;
}

void TFrmHpt::Button1Click() {
    const std::string text = eStrHin->text().toStdString();
    if (const std::optional<std::string> refusal = PasteTargetRefusal(text, classExists_)) {
        // Text that is not a number is reported as an error naming the field; a number refused for
        // another reason gets the refusal text as a warning.
        const bool conversion = !text::parseInt(text);
        core::RefuseEntry(eStrHin, conversion ? core::NamingField(*refusal, "複写先品ｺｰﾄﾞ") : *refusal,
                          conversion ? ui::MessageKind::Error : ui::MessageKind::Warning);
        return;
    }
    // Dereferenced without a test, which relies on PasteTargetRefusal having refused whatever
    // parseInt cannot read.
    const std::int32_t target = *text::parseInt(text);
    if (const std::optional<std::string> question =
            PasteOverflowQuestion(target, ClipboardRowCount(workFolder_))) {
        // Any answer other than OK, closing the box included, returns to the dialog with nothing
        // pasted.
        if (ui::messageBox(*question, ui::MessageKind::Confirmation, ui::Buttons::OkCancel) !=
            ui::Answer::Ok) {
            return;
        }
    }
    const PasteFields fields = Fields();
    if (RunStoppable(
            this, [&](ui::RunProgress& progress) { paste_(target, fields, &progress); }, "貼り付け")) {
        accept();
    }
}

}  // namespace masters
