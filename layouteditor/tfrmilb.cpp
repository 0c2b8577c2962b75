/*
 * Edits one text label: its text, its automatic sizing and its font. The font under edit lives in
 * the editor form's FontDlg1, which loading fills from the label, the font dialog changes and
 * applying reads, so an object must be loaded before the rest makes sense. Each edit by the user
 * is checked at once, and accepted_ holds the last good text to fall back on.
 */
#include "layouteditor/tfrmilb.h"

#include <QApplication>

#include "layouteditor/tform1.h"
#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "printables/tzelabelex.h"

namespace layouteditor {

TFrmILb::TFrmILb(TForm1& form) : TForm5(form) {
    setObjectName(QStringLiteral("FrmILb"));
    SetKindCaption(QStringLiteral("文字"));
    auto* group = new QGroupBox(QStringLiteral("文字の設定"));
    auto* column = new QVBoxLayout(group);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(new QLabel(QStringLiteral("文字")));
    edMoji = new QLineEdit;
    edMoji->setObjectName(QStringLiteral("edMoji"));
    edMoji->setMinimumWidth(220);
    textRow->addWidget(edMoji);
    column->addLayout(textRow);
    auto* row = new QHBoxLayout;
    cAuto = new QCheckBox(QStringLiteral("ｵｰﾄｻｲｽﾞ"));
    cAuto->setObjectName(QStringLiteral("cAuto"));
    BtFont = new QPushButton(QStringLiteral("ﾌｫﾝﾄ"));
    BtFont->setObjectName(QStringLiteral("BtFont"));
    row->addWidget(cAuto);
    row->addStretch(1);
    row->addWidget(BtFont);
    column->addLayout(row);
    column->addStretch(1);
    BodyRow->addWidget(group);
    connect(cAuto, &QCheckBox::clicked, this, &TFrmILb::cAutoClick);
    connect(BtFont, &QPushButton::clicked, this, &TFrmILb::BtFontClick);
    connect(edMoji, &QLineEdit::textEdited, this, &TFrmILb::edMojiEdited);
}

void TFrmILb::LoadObject() {
    const auto* label = dynamic_cast<const printables::TZELabelEx*>(Object());
    if (label == nullptr) {
        return;
    }
    Form1.FontDlg1 = label->Font();
    edMoji->setText(QString::fromStdString(label->Caption()));
    accepted_ = edMoji->text();
    cAuto->setChecked(label->MAuto());
    // setChecked does not raise clicked, so the width and height fields are brought in line by a
    // direct call.
    cAutoClick();
    showFontColour();
}

void TFrmILb::cAutoClick() {
    edWidth->setEnabled(!cAuto->isChecked());
    edHeight->setEnabled(!cAuto->isChecked());
}

void TFrmILb::BtFontClick() {
    if (Form1.ExecuteFontDlg1()) {
        showFontColour();
    }
}

void TFrmILb::showFontColour() {
    // The palette is copied and only its text colour replaced, which leaves the field's other
    // colours alone.
    QPalette palette = edMoji->palette();
    palette.setColor(
        QPalette::Text,
        ui::colourOfNumber(static_cast<std::int32_t>(print::resolveColor(Form1.FontDlg1.color))));
    edMoji->setPalette(palette);
}

// Connected to textEdited, which reports the user's edits but not setText, so putting the old text
// back does not call this again.
void TFrmILb::edMojiEdited(const QString& text) {
    // A character the layout files cannot hold is refused as it is typed.
    if (const auto bad = text::firstUnencodable(text.toStdString())) {
        // The cursor goes back by the number of characters added: a bad character typed between A
        // and B leaves the cursor at 2 and the length at 3 against 2, so it returns to 1. If a
        // selection was replaced by something shorter the difference is negative and the cursor
        // moves right, which is why it is also held to the accepted length.
        const int at =
            std::max(0, edMoji->cursorPosition() - static_cast<int>(text.size() - accepted_.size()));
        edMoji->setText(accepted_);
        edMoji->setCursorPosition(std::min(at, static_cast<int>(accepted_.size())));
        ui::messageBox("\r\n「" + *bad + "」は使えない文字です。", ui::MessageKind::Warning);
        return;
    }
    accepted_ = text;
}

QLineEdit* TFrmILb::EditOf(EditField field) const {
    return field == EditField::Text ? edMoji : TForm5::EditOf(field);
}

void TFrmILb::ApplyEdits() {
    TextLabelEdits edits;
    edits.Geometry = Geometry();
    edits.Text = edMoji->text().toStdString();
    edits.Auto = cAuto->isChecked();
    edits.Font = Form1.FontDlg1;
    ApplyTextLabel(Layout, State, ObjectName(), edits);
    // With automatic sizing the two size fields are locked against typing, so they are refilled
    // here from the edits as they stand after the call.
    if (edits.Auto) {
        edWidth->setText(QString::fromStdString(edits.Geometry.Width));
        edHeight->setText(QString::fromStdString(edits.Geometry.Height));
    }
}

}  // namespace layouteditor
