/*
 * Edits the look of one grid column through two modal dialogs, one for item columns and one for
 * text columns, built on a shared font group. Each dialog copies the column, loads its widgets
 * from it, and on OK gathers them into a ColumnDetail; the column itself is not written here.
 * Plain OK checks the typed width first and stays open on an error, while the apply-to-all button
 * skips that check and closes with its own result code. The helpers for length keys, colours and
 * widths also serve other dialogs.
 */
#include "layouteditor/tfrmcolk.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <QValidator>

#include "layouteditor/itemcatalogue.h"
#include "layouteditor/objectdialogs.h"
#include "layouteditor/pagedesigncheck.h"
#include "layouteditor/selectionfont.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"
#include "platform/ui/messagebox.h"
#include "printables/tzeprintablesize.h"

namespace layouteditor {

namespace {

// The picture item: its column is always laid out from the top.
constexpr std::int16_t kPictureItem = 293;

QString columnQs(const std::string& text) {
    return QString::fromStdString(text);
}

// Works as an event filter: returning true swallows the key before the edit sees it, returning
// false lets it through. It judges single keys and not the whole text, so "1.2.3" can be typed and
// must be caught when the value is parsed.
class LengthKeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Backspace:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
            case Qt::Key_Delete:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Home:
            case Qt::Key_End:
                // Return and Escape must get past the edit, or the dialog's default button and its
                // closing by keyboard would stop working while the edit has the focus.
                return false;
            default:
                break;
        }
        // Lets shortcuts such as Ctrl+C and Ctrl+V and the Alt mnemonics work. Text pasted this
        // way is not filtered.
        if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) {
            return false;
        }
        const QString text = key->text();
        // Tests the character produced and not the key code, so digits from the numeric keypad
        // pass as well. A minus sign does not, as lengths are not negative.
        if (text.size() == 1 &&
            (text[0] == QLatin1Char('.') || (text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')))) {
            return false;
        }
        QApplication::beep();
        return true;
    }
};

// Refuses a character the layout files cannot store (no CP932 form) as it is typed.
class ColumnTextValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        // Invalid makes the line edit undo the whole change, so one character that cannot be
        // stored refuses an entire pasted run.
        return text::firstUnencodable(input.toStdString()) ? Invalid : Acceptable;
    }
};

// One decimal loses detail: a width of 12.34 is shown as 12.3. TypedColumnWidth makes up for this
// by comparing the edit with the text first shown.
QString widthText(double width) {
    return columnQs(text::formatFloat("0.0", width));
}

// The stretch keeps the apply-to-all button at the left, away from OK and Cancel at the right.
void addButtonRow(QVBoxLayout* main, QPushButton* all, QPushButton* ok, QPushButton* cancel) {
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
}

// The caption is decoded as UTF-8 because it may be Japanese; object names are plain ASCII.
QPushButton* dialogButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

// A print colour holds red in the lowest byte, then green, then blue: 0xFF8000 is red 0, green
// 128, blue 255. Both conversions must keep this order or red and blue change places. Cancelling
// Qt's dialog yields an invalid QColor, which becomes an empty result.
std::optional<print::Color> ChooseColorDialog(print::Color current, QWidget* parent) {
    const print::Color c = print::resolveColor(current);
    const QColor chosen =
        QColorDialog::getColor(QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                      static_cast<int>((c >> 16) & 0xFF)),
                               parent);
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return static_cast<print::Color>(chosen.red()) | (static_cast<print::Color>(chosen.green()) << 8) |
           (static_cast<print::Color>(chosen.blue()) << 16);
}

std::vector<std::string> ColumnFontNames() {
    std::vector<std::string> installed;
    for (const QString& family : QFontDatabase::families()) {
        installed.push_back(family.toStdString());
    }
    return FontBoxNames(std::move(installed));
}

void InstallLengthKeyFilter(QLineEdit* edit) {
    // The edit is the filter's parent, so the filter is destroyed with it and needs no other
    // owner.
    edit->installEventFilter(new LengthKeyFilter(edit));
}

double TypedColumnWidth(const QLineEdit* edit, const QString& shown, double own) {
    const std::string typed = edit->text().toStdString();
    // An untouched text returns the exact width and not the rounded one shown: with 12.34 shown as
    // 12.3, pressing OK keeps 12.34. It also skips the check, so a column whose own width is out
    // of range can still have its other settings changed.
    if (edit->text() == shown) {
        return own;
    }
    const std::optional<double> mm = text::parseFloat(typed);
    // The width must come to at least one tenth after rounding: 0.04 gives 0 and is refused, 0.06
    // gives 1 and passes. The range test comes before the dereference, which needs a parsed value.
    if (typed.empty() || !ValidMillimetres(typed) || !mm ||
        printables::RoundHalfAway(static_cast<long double>(*mm) * 10) < 1) {
        throw LayoutEditError(RangeMessage("幅(mm)", "0.1", "3276.7"));
    }
    // Goes back as typed; the rounding above serves the check alone.
    return *mm;
}

FontGroup::FontGroup(QWidget* parent) : QGroupBox(QStringLiteral("フォント設定"), parent) {
    setObjectName(QStringLiteral("FontGroup"));
    auto* grid = new QGridLayout(this);
    CbFName = new QComboBox(this);
    CbFName->setObjectName(QStringLiteral("CbFName"));
    for (const std::string& name : ColumnFontNames()) {
        CbFName->addItem(columnQs(name));
    }
    CbFSize = new QComboBox(this);
    CbFSize->setObjectName(QStringLiteral("CbFSize"));
    for (const char* size : kColumnFontSizes) {
        CbFSize->addItem(QString::fromLatin1(size));
    }
    CbFStyle = new QComboBox(this);
    CbFStyle->setObjectName(QStringLiteral("CbFStyle"));
    // The position in this list is the style number: Load selects by FontStyleIndex and Store
    // writes the index back, so the order must not change.
    for (const char* style : {"標準", "斜体", "太字", "太字 斜体"}) {
        CbFStyle->addItem(QString::fromUtf8(style));
    }
    eSpace = new QSpinBox(this);
    eSpace->setObjectName(QStringLiteral("eSpace"));
    // The spin box clamps what it is given, so a loaded spacing of 150 would be shown, and later
    // stored, as 100.
    eSpace->setRange(-100, 100);
    btColor = new QPushButton(QStringLiteral("色..."), this);
    btColor->setObjectName(QStringLiteral("btColor"));
    grid->addWidget(new QLabel(QStringLiteral("フォント名"), this), 0, 0);
    grid->addWidget(CbFName, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("サイズ"), this), 1, 0);
    grid->addWidget(CbFSize, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("スタイル"), this), 1, 2);
    grid->addWidget(CbFStyle, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("幅（±）"), this), 2, 0);
    grid->addWidget(eSpace, 2, 1);
    grid->addWidget(btColor, 2, 3);
    connect(btColor, &QPushButton::clicked, this, &FontGroup::btColorClick);
}

// Must run before Store, which falls back on the font kept here. A name or size that is not in its
// list gives index -1 and a blank box: size 13 shows nothing, and Store still returns 13 unless
// another size is picked.
void FontGroup::Load(const print::Font& font, int space) {
    loaded_ = font;
    CbFName->setCurrentIndex(CbFName->findText(columnQs(font.name)));
    CbFSize->setCurrentIndex(CbFSize->findText(QString::number(font.size)));
    CbFStyle->setCurrentIndex(FontStyleIndex(font));
    eSpace->setValue(space);
    color_ = font.color;
}

void FontGroup::Store(ColumnDetail& detail) const {
    detail.FontName = CbFName->currentIndex() >= 0 ? CbFName->currentText().toStdString() : loaded_.name;
    detail.FontSize = CbFSize->currentIndex() >= 0 ? CbFSize->currentText().toInt() : loaded_.size;
    // A box without a selection has index -1, which is raised to 0, 標準.
    detail.FontStyle = std::max(CbFStyle->currentIndex(), 0);
    detail.FontColor = color_;
    detail.Space = static_cast<std::int16_t>(eSpace->value());
}

void FontGroup::btColorClick() {
    const std::optional<print::Color> chosen =
        ChooseColor ? ChooseColor(color_) : ChooseColorDialog(color_, this);
    if (chosen) {
        color_ = *chosen;
    }
}

// The column is copied, so the dialog does not depend on the caller's object while it is open.
// Widgets are built first, then loaded, and the click handlers are connected last.
TFrmColK::TFrmColK(const TMeisaiColumn& column, const std::string& name, QWidget* parent)
    : QDialog(parent), column_(column) {
    setObjectName(QStringLiteral("FrmColK"));
    setWindowTitle(QStringLiteral("列項目詳細情報") + QStringLiteral(" [") + columnQs(name) +
                   QStringLiteral("]"));
    auto* main = new QVBoxLayout(this);
    Font = new FontGroup(this);
    // These are shortcuts to widgets that belong to the font group, not further controls.
    CbFName = Font->CbFName;
    CbFSize = Font->CbFSize;
    CbFStyle = Font->CbFStyle;
    eSpace = Font->eSpace;
    btColor = Font->btColor;
    main->addWidget(Font);

    auto* row = new QHBoxLayout;
    rAlign = new RadioGroup(QStringLiteral("位置合せ（横）"), {"左寄せ", "右寄せ", "中揃え"}, this);
    rAlign->setObjectName(QStringLiteral("rAlign"));
    rLayout = new RadioGroup(QStringLiteral("位置合せ（縦）"), {"上", "中", "下"}, this);
    rLayout->setObjectName(QStringLiteral("rLayout"));
    MojiGroup = new QGroupBox(QStringLiteral("文字の設定"), this);
    auto* moji = new QVBoxLayout(MojiGroup);
    cYen = new QCheckBox(QStringLiteral("￥ﾏｰｸ"), MojiGroup);
    cYen->setObjectName(QStringLiteral("cYen"));
    cKanma = new QCheckBox(QStringLiteral("３桁区切り"), MojiGroup);
    cKanma->setObjectName(QStringLiteral("cKanma"));
    cWrap = new QCheckBox(QStringLiteral("右端で折返す"), MojiGroup);
    cWrap->setObjectName(QStringLiteral("cWrap"));
    moji->addWidget(cYen);
    moji->addWidget(cKanma);
    moji->addWidget(cWrap);
    row->addWidget(rAlign);
    row->addWidget(rLayout);
    row->addWidget(MojiGroup);
    main->addLayout(row);

    auto* lower = new QHBoxLayout;
    auto* widthBox = new QGroupBox(QStringLiteral("幅(mm)"), this);
    auto* widthLayout = new QHBoxLayout(widthBox);
    EdHaba = new QLineEdit(widthBox);
    EdHaba->setObjectName(QStringLiteral("EdHaba"));
    InstallLengthKeyFilter(EdHaba);
    widthLayout->addWidget(EdHaba);
    HsyGroup = new QGroupBox(QStringLiteral("経費（品種ｺｰﾄﾞ）"), this);
    HsyGroup->setObjectName(QStringLiteral("HsyGroup"));
    auto* hsyLayout = new QHBoxLayout(HsyGroup);
    edHsyCD = new QLineEdit(HsyGroup);
    edHsyCD->setObjectName(QStringLiteral("edHsyCD"));
    // Digits only: the code is a whole number.
    edHsyCD->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edHsyCD));
    hsyLayout->addWidget(edHsyCD);
    lower->addWidget(widthBox);
    lower->addWidget(HsyGroup);
    main->addLayout(lower);

    BtAll = dialogButton(this, "BtAll", "ﾌｫﾝﾄと縦位置を全ての項目に適用");
    BtOk = dialogButton(this, "BtOk", "OK");
    BtOk->setDefault(true);
    BtCancel = dialogButton(this, "BtCancel", "ｷｬﾝｾﾙ");
    addButtonRow(main, BtAll, BtOk, BtCancel);

    // Loading.
    Font->Load(column.Font, column.Space);
    // The button order is the stored number: 0 left, 1 right, 2 centre for the horizontal
    // position, and 0 top, 1 middle, 2 bottom for the vertical one.
    rAlign->SetItemIndex(column.Align);
    rLayout->SetItemIndex(column.Layout);
    cYen->setChecked(column.Yen);
    cKanma->setChecked(column.Kanma);
    cWrap->setChecked(column.Wrap);
    shownWidth_ = widthText(column.Width);
    EdHaba->setText(shownWidth_);
    // Comes after the general load so that it overrides the column's value: OK then stores 0 even
    // if the column held another position.
    if (column.ItemNo == kPictureItem) {
        rLayout->SetItemIndex(0);
        rLayout->setEnabled(false);
    }
    // Disabled boxes keep the state loaded above and BtOkClick still reads them, so flags that do
    // not apply to this item are carried through unchanged.
    const bool numeric = IsNumericItem(column.ItemNo);
    cYen->setEnabled(numeric);
    cKanma->setEnabled(numeric);
    cWrap->setEnabled(WrapOffered(column.ItemNo));
    const bool expense = HasExpenseCategory(column.ItemNo);
    HsyGroup->setEnabled(expense);
    // For other items the edit stays empty instead of showing a code that has no meaning there.
    if (expense) {
        edHsyCD->setText(QString::number(column.HsyCD));
    }

    // Buttons 1 and 2 are middle and bottom, the two positions that clash with wrapping; top needs
    // no handler.
    for (int i = 1; i <= 2; ++i) {
        connect(rLayout->Button(i), &QRadioButton::clicked, this, &TFrmColK::rLayoutClick);
    }
    // Qt sends clicked for user actions and not for setChecked, so unticking the box in
    // rLayoutClick does not start cWrapClick in turn.
    connect(cWrap, &QCheckBox::clicked, this, &TFrmColK::cWrapClick);
    connect(BtOk, &QPushButton::clicked, this, [this] { BtOkClick(false); });
    connect(BtAll, &QPushButton::clicked, this, [this] { BtOkClick(true); });
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// With cWrapClick this keeps one rule: a wrapped column is laid out from the top. The setting just
// clicked wins and the other one gives way, after a warning.
void TFrmColK::rLayoutClick() {
    if (rLayout->ItemIndex() > 0 && cWrap->isChecked()) {
        ui::messageBox("この設定を有効にするため、右端で折返すを無効にします。", ui::MessageKind::Warning);
        cWrap->setChecked(false);
    }
}

void TFrmColK::cWrapClick() {
    // Testing for anything but 0 also covers a group with no button chosen, which then gets top.
    if (cWrap->isChecked() && rLayout->ItemIndex() != 0) {
        ui::messageBox("この設定を有効にするため、位置合せ（縦）を上に変更します。",
                       ui::MessageKind::Warning);
        rLayout->SetItemIndex(0);
    }
}

// Both buttons end here. The result is built in a local record, so a failed check leaves the
// previous detail in place and the dialog open.
void TFrmColK::BtOkClick(bool all) {
    ColumnDetail detail;
    Font->Store(detail);
    // No selection is -1, which would turn into 255 in the unsigned byte; max makes it 0.
    detail.Align = static_cast<std::uint8_t>(std::max(rAlign->ItemIndex(), 0));
    detail.Layout = static_cast<std::uint8_t>(std::max(rLayout->ItemIndex(), 0));
    detail.Yen = cYen->isChecked();
    detail.Kanma = cKanma->isChecked();
    detail.Wrap = cWrap->isChecked();
    // Applying to all takes the column's own width and code, so whatever stands in those two edits
    // is neither used nor checked.
    detail.Width = column_.Width;
    detail.HsyCD = column_.HsyCD;
    if (!all) {
        // Checked before anything is handed back: the column stays as it was.
        try {
            detail.Width = TypedColumnWidth(EdHaba, shownWidth_, column_.Width);
            const std::string code = edHsyCD->text().toStdString();
            // The validator limits the edit to digits but not their number. This test has to come
            // before stoi and the 16-bit cast, since a value such as 40000 does not fit.
            if (!ValidCount(code)) {
                throw LayoutEditError(RangeMessage("経費（品種ｺｰﾄﾞ）", "0", "32767"));
            }
            // An empty code becomes 0 without calling stoi, which throws on empty text.
            detail.HsyCD = static_cast<std::int16_t>(code.empty() ? 0 : std::stoi(code));
        } catch (const LayoutEditError& e) {
            ui::messageBox(e.what(), ui::MessageKind::Error);
            return;
        }
    }
    detail_ = detail;
    // Both codes close the dialog; the caller tells them apart by the value, as kApplyToAll is 8
    // and Accepted is 1.
    done(all ? kApplyToAll : QDialog::Accepted);
}

// Like the item dialog but with a text edit in place of the number, wrap and expense settings.
// Having no wrap box, it puts no limit on the vertical position.
TFrmColK2::TFrmColK2(const TMeisaiColumn& column, const std::string& name, QWidget* parent)
    : QDialog(parent), column_(column) {
    setObjectName(QStringLiteral("FrmColK2"));
    setWindowTitle(QStringLiteral("列項目文字情報") + QStringLiteral(" [") + columnQs(name) +
                   QStringLiteral("]"));
    auto* main = new QVBoxLayout(this);
    Font = new FontGroup(this);
    CbFName = Font->CbFName;
    CbFSize = Font->CbFSize;
    CbFStyle = Font->CbFStyle;
    eSpace = Font->eSpace;
    btColor = Font->btColor;
    main->addWidget(Font);

    auto* row = new QHBoxLayout;
    rAlign = new RadioGroup(QStringLiteral("位置合せ（横）"), {"左寄せ", "右寄せ", "中揃え"}, this);
    rAlign->setObjectName(QStringLiteral("rAlign"));
    rLayout = new RadioGroup(QStringLiteral("位置合せ（縦）"), {"上", "中", "下"}, this);
    rLayout->setObjectName(QStringLiteral("rLayout"));
    auto* widthBox = new QGroupBox(QStringLiteral("幅(mm)"), this);
    auto* widthLayout = new QHBoxLayout(widthBox);
    EdHaba = new QLineEdit(widthBox);
    EdHaba->setObjectName(QStringLiteral("EdHaba"));
    InstallLengthKeyFilter(EdHaba);
    widthLayout->addWidget(EdHaba);
    row->addWidget(rAlign);
    row->addWidget(rLayout);
    row->addWidget(widthBox);
    main->addLayout(row);

    auto* mojiBox = new QGroupBox(QStringLiteral("文字入力"), this);
    auto* mojiLayout = new QHBoxLayout(mojiBox);
    edMoji = new QLineEdit(mojiBox);
    edMoji->setObjectName(QStringLiteral("edMoji"));
    // Refusing the character while typing spares BtOkClick a check of the text.
    edMoji->setValidator(new ColumnTextValidator(edMoji));
    mojiLayout->addWidget(edMoji);
    main->addWidget(mojiBox);

    BtAll = dialogButton(this, "BtAll", "ﾌｫﾝﾄと縦位置を全ての項目に適用");
    BtOk = dialogButton(this, "BtOk", "OK");
    BtOk->setDefault(true);
    BtCancel = dialogButton(this, "BtCancel", "ｷｬﾝｾﾙ");
    addButtonRow(main, BtAll, BtOk, BtCancel);

    Font->Load(column.Font, column.Space);
    rAlign->SetItemIndex(column.Align);
    rLayout->SetItemIndex(column.Layout);
    // Kept for TypedColumnWidth, which must compare against exactly the text placed in the edit.
    shownWidth_ = widthText(column.Width);
    EdHaba->setText(shownWidth_);
    edMoji->setText(columnQs(column.Text));

    connect(BtOk, &QPushButton::clicked, this, [this] { BtOkClick(false); });
    connect(BtAll, &QPushButton::clicked, this, [this] { BtOkClick(true); });
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmColK2::BtOkClick(bool all) {
    // Yen, Kanma, Wrap and HsyCD are not set here and keep the defaults of ColumnDetail.
    ColumnDetail detail;
    Font->Store(detail);
    detail.Align = static_cast<std::uint8_t>(std::max(rAlign->ItemIndex(), 0));
    detail.Layout = static_cast<std::uint8_t>(std::max(rLayout->ItemIndex(), 0));
    detail.Width = column_.Width;
    detail.Text = edMoji->text().toStdString();
    // The width is the one value here that can be refused, and applying to all keeps the column's
    // own.
    if (!all) {
        try {
            detail.Width = TypedColumnWidth(EdHaba, shownWidth_, column_.Width);
        } catch (const LayoutEditError& e) {
            ui::messageBox(e.what(), ui::MessageKind::Error);
            return;
        }
    }
    detail_ = detail;
    done(all ? kApplyToAll : QDialog::Accepted);
}

}  // namespace layouteditor
