/*
 * Provides one shared base dialog and four bulk conversions built on it, for prices or costs, both
 * quantities, a single quantity and labour factors. The base constructor makes the common widgets;
 * each derived constructor then fills Combo1 and calls finishLayout to place them. A click on OK
 * goes through the virtual okClicked() to the derived Button2Click, which runs the base check
 * first and stops if FFailed is set. The checked range, rate and digit travel in the F fields to
 * convertLines, which runs the conversion inside the window's range command and closes the dialog
 * on success.
 */
#include "estimate/tfrmtan.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/rounding.h"
#include "core/tfrmdbm.h"
#include "estimate/bulkconvert.h"
#include "estimate/numberkeyfilter.h"
#include "estimate/tfrmmis.h"
#include "estimate/windowtotalshost.h"
#include "platform/db/openforscope.h"
#include "platform/ui/messagebox.h"

namespace estimate {

namespace {

// Makes a right-aligned entry with the input method off, so digits are typed directly. The width
// follows the length: the five-character rate gets 64 pixels, the line numbers and the digit 48.
QLineEdit* conversionEdit(const char* name, int maxLength, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    e->setFixedWidth(maxLength > 3 ? 64 : 48);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QLabel* conversionLabel(const char* name, const char* caption, QWidget* parent) {
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(name);
    return l;
}

void showRefusal(const ui::Message& refusal) {
    ui::messageBox(refusal);
}

// A rate or digit entry fixed by the choice, or open again.
void setFixed(QLineEdit* edit, bool fixed) {
    // Read-only alone would still let the entry take the focus, so the focus policy changes with
    // it. The grey base colour shows the user that the value is fixed.
    edit->setReadOnly(fixed);
    edit->setFocusPolicy(fixed ? Qt::NoFocus : Qt::StrongFocus);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, fixed ? QColor(Qt::lightGray) : QColor(Qt::white));
    edit->setPalette(p);
}

}  // namespace

// --- TFrmTan ---

TFrmTan::TFrmTan(TFrmMis& window, const QString& caption, bool rateTakesMinus)
    : QDialog(&window), window_(window) {
    setModal(true);
    setWindowTitle(caption);
    Label1 = conversionLabel("Label1", "計算範囲", this);
    Edit1 = conversionEdit("Edit1", 3, this);
    Label2 = conversionLabel("Label2", "～", this);
    Edit2 = conversionEdit("Edit2", 3, this);
    Label3 = conversionLabel("Label3", "行", this);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Label4 = conversionLabel("Label4", "×", this);
    Edit3 = conversionEdit("Edit3", 5, this);
    Edit3->setText("100");
    Label5 = conversionLabel("Label5", "％", this);
    Label6 = conversionLabel("Label6", "端数処理桁", this);
    Edit4 = conversionEdit("Edit4", 1, this);
    Button2 = new QPushButton(QStringLiteral("OK"), this);
    Button2->setObjectName("Button2");
    Button2->setDefault(true);
    Button1 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Button1->setObjectName("Button1");
    new NumberKeyFilter(Edit1, false, false, true);
    new NumberKeyFilter(Edit2, false, false, true);
    new NumberKeyFilter(Edit4, false, false, true);
    // Only the rate's filter depends on the dialog: TFrmTan4 passes false for rateTakesMinus, the
    // other three pass true.
    new NumberKeyFilter(Edit3, rateTakesMinus, true, true);
    // An entry left empty is filled when editing ends: the first line becomes 1, and the last line
    // below becomes the number of lines, such as 25 in an item of 25 lines.
    connect(Edit1, &QLineEdit::editingFinished, this, [this] {
        if (Edit1->text().isEmpty()) {
            Edit1->setText("1");
        }
    });
    connect(Edit2, &QLineEdit::editingFinished, this, [this] {
        if (Edit2->text().isEmpty()) {
            Edit2->setText(QString::number(window_.TblMei.recordCount()));
        }
    });
    // The lambda calls the virtual okClicked(), so the derived dialog's OK runs. Button2Click is
    // not virtual; connecting it here would run the base check alone and convert nothing.
    connect(Button2, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

// Runs inside the base constructor, while Combo1 is still empty; the derived constructors choose
// its entry after adding theirs. A range marked in the window is taken over as the first and last
// line. With no marked range both entries stay empty for now.
void TFrmTan::FormCreate() {
    Combo1->setCurrentIndex(0);
    if (const auto marked = window_.MarkedRange(true)) {
        Edit1->setText(QString::number(marked->first));
        Edit2->setText(QString::number(marked->second));
    }
}

// Must be called once, at the end of each derived constructor, because a widget accepts only one
// top-level layout. `extra` may be null when the dialog has no row of its own.
void TFrmTan::finishLayout(QWidget* extra) {
    auto* rows = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    auto* range = new QHBoxLayout;
    // The casts give the list a single element type; a braced list of mixed widget pointers would
    // not compile in this loop.
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Label3)}) {
        range->addWidget(w);
    }
    range->addStretch();
    grid->addLayout(range, 0, 1);
    auto* rate = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Label4),
                       static_cast<QWidget*>(Edit3), static_cast<QWidget*>(Label5)}) {
        rate->addWidget(w);
    }
    rate->addStretch();
    grid->addLayout(rate, 1, 0, 1, 2);
    grid->addWidget(Label6, 2, 0);
    grid->addWidget(Edit4, 2, 1, Qt::AlignLeft);
    rows->addLayout(grid);
    if (extra != nullptr) {
        rows->addWidget(extra);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    rows->addLayout(buttons);
}

void TFrmTan::Button2Click() {
    // Cleared on every attempt, so an earlier refusal does not block a corrected entry.
    FFailed = false;
    const ConversionCheck check = CheckConversionInput(
        Edit1->text().toStdString(), Edit2->text().toStdString(), Edit3->text().toStdString(),
        Edit4->text().toStdString(), window_.TblMei.recordCount());
    // On a refusal the F fields keep their earlier values, so a derived OK must test FFailed
    // before it uses them. The focus moves to the rate only when the check asks for it.
    if (!check.input) {
        FFailed = true;
        showRefusal(check.refusal);
        if (check.focusRate) {
            Edit3->setFocus();
        }
        return;
    }
    // The texts settled by the check are written back, so the entries show the range that is
    // really converted.
    Edit1->setText(QString::fromStdString(check.input->firstText));
    Edit2->setText(QString::fromStdString(check.input->lastText));
    FStartRow = check.input->first;
    FEndRow = check.input->last;
    FRate = check.input->rate;
    FDigits = check.input->digits;
}

// The callback receives a RangeConversion that exists only during the call and must not be kept.
// Callers capture their locals by reference, which works because the command runs before this
// method returns. On an exception accept() is skipped, so the user can change the entries and
// press OK again.
void TFrmTan::convertLines(const std::function<void(RangeConversion&, int item)>& convert) {
    try {
        window_.RunRangeCommand(
            [&] {
                WindowTotalsHost host(&window_);
                RangeConversion conversion(window_, window_.calcTables(), host);
                convert(conversion, window_.shownItem());
            },
            true);
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
        return;
    }
    accept();
}

// --- TFrmTan1 ---

TFrmTan1::TFrmTan1(TFrmMis& window, bool unitPrice)
    : TFrmTan(window, unitPrice ? QStringLiteral("単価一括変換") : QStringLiteral("原価一括変換"), true),
      unitPrice_(unitPrice) {
    setObjectName("FrmTan1");
    // The order matters: the index is cast straight to PriceSource, so moving or inserting an
    // entry here would change which source is used.
    Combo1->addItems({"単価", "原価", unitPrice ? "ﾏｽﾀｰ単価" : "ﾏｽﾀｰ原価", "複合値", "定価"});
    Combo1->setCurrentIndex(0);
    auto* group = new QGroupBox(QStringLiteral("複合値計算で使用する単価、原価、歩掛"), this);
    group->setObjectName("RgFuku");
    auto* column = new QVBoxLayout(group);
    auto* buttons = new QButtonGroup(group);
    const char* entries[] = {"ﾏｽﾀ値", "ﾏｽﾀ値または入力値（ﾏｽﾀ値が0なら入力値を使用）",
                             "入力値（見積書の入力値を使用）"};
    for (int i = 0; i < 3; ++i) {
        RgFukuItem[i] = new QRadioButton(QString::fromUtf8(entries[i]), group);
        buttons->addButton(RgFukuItem[i], i);
        column->addWidget(RgFukuItem[i]);
    }
    RgFukuItem[0]->setChecked(true);
    // Disabled at first because the dialog starts on the first entry, and these options count only
    // for the composite source.
    group->setEnabled(false);
    RgFuku = group;
    finishLayout(group);
    // Connected after Combo1 is filled and set, so building the dialog does not run Combo1Change
    // and the rate stays at 100.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1Change(); });
}

void TFrmTan1::Combo1Change() {
    const auto source = static_cast<PriceSource>(Combo1->currentIndex());
    RgFuku->setEnabled(source == PriceSource::Composite);
    // For a master price or composite source the user cannot choose the rate: it comes from
    // fTRitsu of TblKen, or is 100 when that field is null or empty.
    const bool fixed = source == PriceSource::MasterPrice || source == PriceSource::Composite;
    if (fixed) {
        const db::Field rate = window_.TblKen.field("fTRitsu");
        Edit3->setText(rate.isNull() || rate.asString().empty() ? QStringLiteral("100")
                                                                : QString::fromStdString(rate.asString()));
    }
    // The digit is cleared on every change of source, but the rate is replaced only for a fixed
    // one. After a fixed source with a rate of 80, going back to the first entry unlocks Edit3
    // with 80 still in it.
    Edit4->clear();
    setFixed(Edit3, fixed);
    setFixed(Edit4, fixed);
}

void TFrmTan1::Button2Click() {
    TFrmTan::Button2Click();
    if (FFailed) {
        return;
    }
    // The base check does not know which digits suit prices, so that test follows here, before any
    // line is touched.
    if (const auto refusal = CheckPriceDigit(FDigits)) {
        showRefusal(*refusal);
        Edit4->setFocus();
        return;
    }
    // The conversion needs the tables held by this object; without it the click ends here and the
    // dialog stays open.
    if (core::FrmDbm == nullptr) {
        return;
    }
    PriceConversion c;
    c.unitPrice = unitPrice_;
    c.source = static_cast<PriceSource>(Combo1->currentIndex());
    // The button's position is the mode, so the first option gives 0 and the third gives 2. It is
    // filled in for every source, also while the group is disabled.
    for (int i = 0; i < 3; ++i) {
        if (RgFukuItem[i]->isChecked()) {
            c.compositeMode = i;
        }
    }
    c.rate = FRate;
    c.digits = FDigits;
    core::TFrmDbm& dbm = *core::FrmDbm;
    convertLines([&](RangeConversion& conversion, int item) {
        // The three guards are named locals so that they last until the conversion has returned;
        // as unnamed temporaries they would end at once.
        const db::OpenForScope categories(dbm.TblHsy);
        const db::OpenForScope formulas(dbm.TblFuk);
        const db::OpenForScope settings(dbm.TblDrv);
        conversion.ConvertPrices(item, FStartRow, FEndRow, c, {dbm.TblHsy, dbm.TblFuk, dbm.TblDrv});
    });
}

// --- TFrmTan2 ---

TFrmTan2::TFrmTan2(TFrmMis& window) : TFrmTan(window, QStringLiteral("数量一括変換"), true) {
    setObjectName("FrmTan2");
    Label6->setText(QStringLiteral("小数点以下桁"));
    Combo1->addItem(QStringLiteral("数量"));
    Combo1->setCurrentIndex(0);
    // There is a single entry and nothing to choose, so the box is kept out of the focus order.
    Combo1->setFocusPolicy(Qt::NoFocus);
    finishLayout(nullptr);
}

void TFrmTan2::Button2Click() {
    TFrmTan::Button2Click();
    if (FFailed) {
        return;
    }
    if (const auto refusal = CheckQuantityDigit(FDigits)) {
        showRefusal(*refusal);
        Edit4->setFocus();
        return;
    }
    // With no digit given, the general number of quantity decimals applies.
    const int digits = FDigits.value_or(core::QtyDecimals);
    convertLines([&](RangeConversion& conversion, int item) {
        conversion.ConvertQuantities(item, FStartRow, FEndRow, FRate, digits);
    });
}

// --- TFrmTan3 ---

TFrmTan3::TFrmTan3(TFrmMis& window, bool toCost)
    : TFrmTan(window, toCost ? QStringLiteral("原価数量一括変換") : QStringLiteral("見積数量一括変換"), true),
      toCost_(toCost) {
    setObjectName("FrmTan3");
    Label6->setText(QStringLiteral("小数点以下桁"));
    Combo1->addItems({"見積数", "原価数"});
    // The source starts on the quantity that is also written, so an untouched choice scales that
    // quantity by the rate.
    Combo1->setCurrentIndex(toCost ? 1 : 0);
    finishLayout(nullptr);
}

void TFrmTan3::Button2Click() {
    TFrmTan::Button2Click();
    if (FFailed) {
        return;
    }
    if (const auto refusal = CheckQuantityDigit(FDigits)) {
        showRefusal(*refusal);
        Edit4->setFocus();
        return;
    }
    const int digits = FDigits.value_or(core::QtyDecimals);
    // Index 1 is "原価数". The source comes from Combo1 but the target is fixed by the constructor,
    // so with toCost_ false and this entry chosen, the cost quantity is read and the estimate
    // quantity written.
    const bool fromCost = Combo1->currentIndex() == 1;
    convertLines([&](RangeConversion& conversion, int item) {
        conversion.ConvertQuantity(item, FStartRow, FEndRow, fromCost, toCost_, FRate, digits);
    });
}

// --- TFrmTan4 ---

TFrmTan4::TFrmTan4(TFrmMis& window) : TFrmTan(window, QStringLiteral("歩掛一括変更"), false) {
    setObjectName("FrmTan4");
    // Label6 and Edit4 are hidden, not removed: finishLayout still places them and the base check
    // still reads Edit4's text.
    Label6->hide();
    Edit4->hide();
    Combo1->addItem(QStringLiteral("歩掛"));
    Combo1->setCurrentIndex(0);
    Combo2 = new QComboBox(this);
    Combo2->setObjectName("Combo2");
    Combo2->addItems({"四捨五入", "切り捨て", "切り上げ"});
    Combo2->setCurrentIndex(0);
    finishLayout(Combo2);
}

void TFrmTan4::Button2Click() {
    TFrmTan::Button2Click();
    if (FFailed) {
        return;
    }
    // The conversion counts its rounding modes from 1 in the order of the list: "四捨五入" gives 1,
    // "切り捨て" 2 and "切り上げ" 3.
    const int mode = Combo2->currentIndex() + 1;
    convertLines([&](RangeConversion& conversion, int item) {
        conversion.ConvertLabourFactors(item, FStartRow, FEndRow, FRate, mode);
    });
}

}  // namespace estimate
