/*
 * Dialogs that work out a unit price or cost: a prompt for a line range, four calculators built on
 * PriceCalcDialog, and a choice that makes a composite price. A calculator is first loaded with
 * its sums or line values; after that each change of a list or box runs through its change
 * handlers, which keep the rounded result in shown_ next to the text on screen. OK closes a
 * calculator only when there is a result, and otherwise refuseEntry names the faulty box. Nothing
 * here writes to a table; results stay in the dialog for the caller to collect.
 */
#include "estimate/pricedialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/formulas.h"
#include "core/money.h"
#include "core/ui/entrybox.h"
#include "estimate/numberkeyfilter.h"
#include "platform/db/table.h"
#include "platform/text/format.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

namespace estimate {

namespace {

// TFrmKei1 leaves stored lines numbered above this out when it counts how far a range may reach.
constexpr int kLastPricedLineNo = 999;

std::string entryText(const QLineEdit* edit) {
    return edit->text().toStdString();
}

QPushButton* priceButton(const char* caption, QWidget* parent) {
    return new QPushButton(QString::fromUtf8(caption), parent);
}

QLabel* priceLabel(const char* caption, QWidget* parent) {
    return new QLabel(QString::fromUtf8(caption), parent);
}

void centreOnOwner(QDialog* dialog, QWidget* parent) {
    if (parent != nullptr) {
        // The size must be settled first, since the dialog's own centre is subtracted. With the
        // owner's centre at (500, 400) a dialog of 200 × 100 moves to (401, 351), as QRect::center
        // rounds down.
        dialog->adjustSize();
        const QWidget* owner = parent->window();
        dialog->move(owner->mapToGlobal(owner->rect().center()) - dialog->rect().center());
    }
}

// A number text of the calculators; throws the conversion error the window reports.
double numberOrThrow(std::string_view entry) {
    if (const std::optional<double> v = text::parseFloat(entry)) {
        return *v;
    }
    throw std::invalid_argument(NotANumberMessage(entry));
}

// Runs a change handler of a calculator: a conversion error is reported as the window reports
// every error, and the result keeps its last value.
template <typename F>
void reportedChange(F&& body) {
    // Qt does not support an exception leaving a slot, so it has to end here. Whatever the body
    // had set before the throw stays set.
    try {
        body();
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
    }
}

}  // namespace

// --- TFrmHani1 ---

TFrmHani1::TFrmHani1(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("範囲入力"));
    setModal(true);
    Label1 = priceLabel("計算範囲", this);
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    for (QLineEdit* e : {Edit1, Edit2}) {
        e->setFixedWidth(48);
        e->setAlignment(Qt::AlignRight);
    }
    Button1 = priceButton("OK", this);
    Button1->setDefault(true);
    Button2 = priceButton("ｷｬﾝｾﾙ", this);
    auto* row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addWidget(Edit1);
    row->addWidget(priceLabel("～", this));
    row->addWidget(Edit2);
    row->addWidget(priceLabel("行", this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // The layout dictates the size, so the user cannot resize the dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Wide enough for the caption to show in full.
    setMinimumWidth(260);
    connect(Button1, &QPushButton::clicked, this, &TFrmHani1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after the layout is built, because centring needs the final size.
    centreOnOwner(this, parent);
    core::KeysOnOpen(Edit1);
}

void TFrmHani1::Button1Click() {
    const std::string first = entryText(Edit1);
    const std::string last = entryText(Edit2);
    const RangeInput input = CheckRange(first, last, maxRow_);
    // On a refusal the dialog stays open, so accept() is reached only with range_ freshly set.
    if (!input.range) {
        // The keys go back to the start unless it holds a line the range can begin with.
        const std::optional<int> a = text::parseInt(first);
        // With maxRow_ 20, a first line of 0 or 25 sends the keys to Edit1; 8 to 3 sends them to
        // Edit2, because 8 by itself could begin a range.
        QLineEdit* fault = !a || *a == 0 || *a > maxRow_ ? Edit1 : Edit2;
        ui::Message refusal = input.refusal;
        // Only the message about an unreadable number gets the label's name added. The other
        // refusals already say which rule about lines was broken.
        if (!a || !text::parseInt(last)) {
            refusal.text = core::NamingField(refusal.text, Label1->text().toStdString());
        }
        ui::messageBox(refusal);
        core::GiveKeys(fault);
        return;
    }
    range_ = *input.range;
    accept();
}

std::optional<std::pair<int, int>> AskRange(QWidget* parent, int maximum, int first, int last,
                                            const char* label, const std::function<int(QDialog&)>& run) {
    TFrmHani1 dialog(parent);
    // Has to be set before the dialog runs, since Button1Click checks the bounds against it.
    dialog.SetMaxRow(maximum);
    dialog.Label1->setText(QString::fromUtf8(label));
    // A bound of 0 or less leaves its box empty; TFrmKei1 opens the dialog that way.
    if (first > 0) {
        dialog.Edit1->setText(QString::number(first));
    }
    if (last > 0) {
        dialog.Edit2->setText(QString::number(last));
    }
    // `run` takes the place of exec() when given and must return the same dialog codes. Anything
    // but Accepted counts as cancelled.
    if ((run ? run(dialog) : dialog.exec()) != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Range();
}

// --- the calculators' common part ---

PriceCalcDialog::PriceCalcDialog(int fHasu, QWidget* parent) : QDialog(parent), fHasu_(fHasu) {
    setModal(true);
    // The buttons are made here but placed by finishLayout, which the derived constructors call
    // once their rows exist.
    ok_ = priceButton("OK", this);
    ok_->setDefault(true);
    cancel_ = priceButton("ｷｬﾝｾﾙ", this);
    // TFrmKei3 cuts this connection and puts its own handler on OK.
    connect(ok_, &QPushButton::clicked, this, &PriceCalcDialog::okClicked);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// To be called once, after the rows are complete: it installs the dialog's own layout and then
// centres by the resulting size.
void PriceCalcDialog::finishLayout(QLayout* rows) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rows);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    centreOnOwner(this, parentWidget());
}

void PriceCalcDialog::showResult(QLabel* target, const char* format, std::optional<double> result) {
    // shown_ and the label are set together so that OK hands out the result on display. The value
    // is rounded before it is kept, and no result clears both, after which OK refuses.
    shown_ = result ? std::optional<double>(RoundResult(fHasu_, *result)) : std::nullopt;
    target->setText(shown_ ? ui::qs(text::formatFloat(format, *shown_)) : QString());
}

void PriceCalcDialog::entryChanged(const QLineEdit* entry, QLabel* target, const char* format,
                                   const std::function<double(double)>& result) {
    const EntryValue v = ReadEntry(entryText(entry));
    // While "-5" is being typed, the "-" alone changes nothing and the result is recomputed when
    // the 5 arrives.
    if (v.kind == EntryValue::Minus) {
        return;
    }
    if (v.kind == EntryValue::Empty) {
        showResult(target, format, std::nullopt);
        return;
    }
    // A text that is no number throws before showResult runs, so the label and shown_ keep their
    // values and reportedChange shows the message.
    showResult(target, format, result(numberOrThrow(entryText(entry))));
}

void PriceCalcDialog::okClicked() {
    if (!shown_) {
        refuseEntry();
        return;
    }
    accept();
}

namespace {

// isVisibleTo asks whether the box would show inside its window, so the answer does not depend on
// the window being on screen yet. Read-only boxes and those without focus, such as the sum box of
// TFrmKei2, drop out.
bool takesKeys(const QLineEdit* e) {
    return e->isEnabled() && !e->isReadOnly() && e->focusPolicy() != Qt::NoFocus &&
           e->isVisibleTo(e->window());
}

}  // namespace

void PriceCalcDialog::refuseEntry() {
    const Entry* fault = nullptr;
    for (const Entry& e : entries_) {
        // The order given to setEntries decides which box is blamed when several are wrong.
        if (!text::parseFloat(entryText(e.edit))) {
            fault = &e;
            break;
        }
    }
    const std::string text = "\r\n数値入力の誤り";
    // Every entry can be a number and still give no result, for example when the product in
    // TFrmKei3 is beyond the money form. Then there is no single box to name.
    if (fault == nullptr) {
        ui::messageBox(text, ui::MessageKind::Warning);
        return;
    }
    // A faulty box that takes no keys, such as the read-only Edit1 of TFrmKei3, is still named in
    // the message, but no box is passed along.
    core::RefuseEntry(takesKeys(fault->edit) ? fault->edit : nullptr, core::NamingField(text, fault->name()));
}

void PriceCalcDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The keys start in the first box to type into, not in a list before it: digits typed at once
    // are the entry, and Enter is OK on them.
    for (const Entry& e : entries_) {
        // In TFrmKei3 this lands on Edit2 when Edit1 is read-only, and on Edit1 when Prepare has
        // opened it for an amount.
        if (takesKeys(e.edit)) {
            core::GiveKeys(e.edit);
            break;
        }
    }
}

// --- TFrmKei1 ---

TFrmKei1::TFrmKei1(int fHasu, QWidget* parent) : PriceCalcDialog(fHasu, parent) {
    setWindowTitle(QStringLiteral("単価・原価計算（範囲×％）"));
    LStrGyo = new QLabel(this);
    LEndGyo = new QLabel(this);
    Combo1 = new QComboBox(this);
    // The position in the list indexes sums_, so the items must stay in the order RangeSums fills.
    for (const char* caption : kRangeSumCaptions) {
        Combo1->addItem(QString::fromUtf8(caption));
    }
    LSu = new QLabel(this);
    LSu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LSu->setMinimumWidth(110);
    LSiki = priceLabel("％＝", this);
    Edit3 = new QLineEdit(this);
    Edit3->setMaxLength(5);
    Edit3->setFixedWidth(60);
    // The filter belongs to Edit3 and is freed with it, so no pointer is kept. It lets a second
    // "." through; a text like "1.2.3" is then reported by Edit3Change.
    new NumberKeyFilter(Edit3, true, true, false);
    LKin = new QLabel(this);
    LKin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LKin->setMinimumWidth(110);
    Button3 = priceButton("範囲変更", this);
    // Keeps the Tab key on the list and the entry; the button gets the focus only by a click.
    Button3->setFocusPolicy(Qt::ClickFocus);

    auto* grid = new QGridLayout;
    auto* range = new QHBoxLayout;
    range->addWidget(priceLabel("計算範囲", this));
    range->addWidget(LStrGyo);
    range->addWidget(priceLabel("～", this));
    range->addWidget(LEndGyo);
    range->addWidget(priceLabel("行", this));
    range->addStretch();
    range->addWidget(Button3);
    grid->addLayout(range, 0, 0, 1, 5);
    grid->addWidget(Combo1, 1, 0);
    grid->addWidget(LSu, 1, 1);
    grid->addWidget(priceLabel("×", this), 1, 2);
    grid->addWidget(Edit3, 1, 3);
    grid->addWidget(LSiki, 1, 4);
    grid->addWidget(LKin, 2, 1);
    finishLayout(grid);

    // The name is given as a function because it changes with the list: LSiki shows whether the
    // entry is a percentage or a factor at that moment.
    setEntries(
        {{Edit3, [this] { return std::string(LSiki->text() == QStringLiteral("％＝") ? "％" : "乗数"); }}});
    // Connected after the list is filled, since adding the first item already changes the index
    // and would run the handler during construction.
    connect(Combo1, &QComboBox::currentIndexChanged, this,
            [this] { reportedChange([this] { Combo1Change(); }); });
    connect(Edit3, &QLineEdit::textChanged, this, [this] { reportedChange([this] { Edit3Change(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { reportedChange([this] { Button3Click(); }); });
}

void TFrmKei1::OpenItemLines(const core::CalcTables& tables, const std::string& misNo, int kouNo,
                             db::Table* typing) {
    // Only notes where the lines are; nothing is read until SumRange. The dialog does not own
    // `typing`, which must stay alive as long as sums can be taken.
    tables_.emplace(tables);
    misNo_ = misNo;
    kouNo_ = kouNo;
    typing_ = typing;
}

void TFrmKei1::SumRange() {
    if (!tables_) {
        return;
    }
    // The two labels are the only place the range is kept, so they must be filled before this
    // runs.
    const int first = LStrGyo->text().toInt();
    const int last = LEndGyo->text().toInt();
    sums_ = RangeSums(ReadItemLines(*tables_, misNo_, kouNo_, typing_), first, last);
    // Called directly, because the list keeps its position when the range changes and sends no
    // signal.
    Combo1Change();
}

void TFrmKei1::Combo1Change() {
    // A list without a selection reports -1, which would be no valid index into sums_.
    const int entry = std::max(0, Combo1->currentIndex());
    LSu->setText(ui::qs(text::formatFloat("#,##0.####", sums_[static_cast<std::size_t>(entry)])));
    LSiki->setText(RangeSumIsPercent(entry) ? QStringLiteral("％＝") : QStringLiteral("＝"));
    // The sum and perhaps the sign have changed while the text of Edit3 has not, so the result
    // must be recomputed here.
    Edit3Change();
}

void TFrmKei1::Edit3Change() {
    const int entry = std::max(0, Combo1->currentIndex());
    const double sum = sums_[static_cast<std::size_t>(entry)];
    // With a percentage entry, 12 on a sum of 50000 gives 6000; with a factor entry, 12 on a sum
    // of 40 gives 480.
    entryChanged(Edit3, LKin, "#,##0.####",
                 [&](double value) { return RangeSumIsPercent(entry) ? value * sum / 100 : value * sum; });
}

void TFrmKei1::Button3Click() {
    if (!tables_) {
        return;
    }
    int count = 0;
    // The number of stored lines serves as the highest line a range may name: twelve lines allow 1
    // to 12. The typing table is left out, so a line still being inserted does not raise the
    // limit.
    for (const PriceLine& l : ReadItemLines(*tables_, misNo_, kouNo_)) {
        count += l.fGyoNo >= 1 && l.fGyoNo <= kLastPricedLineNo ? 1 : 0;
    }
    const auto range = AskRange(this, count, 0, 0);
    // Cancelling keeps the old range, sums and result.
    if (!range) {
        return;
    }
    LStrGyo->setText(QString::number(range->first));
    LEndGyo->setText(QString::number(range->second));
    SumRange();
}

// --- TFrmKei2 ---

TFrmKei2::TFrmKei2(int fHasu, const std::string& bunMei1, const std::string& bunMei2, QWidget* parent)
    : PriceCalcDialog(fHasu, parent) {
    setWindowTitle(QStringLiteral("単価・原価計算（合計×％）"));
    Combo1 = new QComboBox(this);
    for (const std::string& caption : ItemSumCaptions(bunMei1, bunMei2)) {
        Combo1->addItem(ui::qs(caption));
    }
    Edit1 = new QLineEdit(this);
    // The box only displays the sum. It is kept out of the Tab order and is not among the entries,
    // so refuseEntry cannot blame it.
    Edit1->setReadOnly(true);
    Edit1->setFocusPolicy(Qt::NoFocus);
    Edit1->setAlignment(Qt::AlignRight);
    Edit3 = new QLineEdit(this);
    Edit3->setMaxLength(5);
    Edit3->setFixedWidth(60);
    new NumberKeyFilter(Edit3, true, true, false);
    LKin = new QLabel(this);
    LKin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LKin->setMinimumWidth(110);
    auto* grid = new QGridLayout;
    grid->addWidget(Combo1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(priceLabel("×", this), 0, 2);
    grid->addWidget(Edit3, 0, 3);
    grid->addWidget(priceLabel("％＝", this), 0, 4);
    grid->addWidget(LKin, 1, 1);
    finishLayout(grid);
    setEntries({{Edit3, [] { return std::string("％"); }}});
    connect(Combo1, &QComboBox::currentIndexChanged, this,
            [this] { reportedChange([this] { Combo1Change(); }); });
    connect(Edit3, &QLineEdit::textChanged, this, [this] { reportedChange([this] { Edit3Change(); }); });
}

void TFrmKei2::SumItem(const core::CalcTables& tables, const std::string& misNo, int kouNo, int currentLine) {
    // No typing table is needed: the current line is skipped by its number, so what is typed in it
    // cannot change the sums.
    sums_ = ItemSums(ReadItemLines(tables, misNo, kouNo), currentLine);
    Combo1Change();
}

void TFrmKei2::Combo1Change() {
    const int entry = std::max(0, Combo1->currentIndex());
    Edit1->setText(ui::qs(text::formatFloat("#,##0.###", sums_[static_cast<std::size_t>(entry)])));
    Edit3Change();
}

void TFrmKei2::Edit3Change() {
    const double sum = sums_[static_cast<std::size_t>(std::max(0, Combo1->currentIndex()))];
    // Every entry of this list is taken as a percentage, unlike in TFrmKei1: 5 on a sum of 300000
    // gives 15000.
    entryChanged(Edit3, LKin, "#,##0.###", [&](double value) { return value * sum / 100; });
}

// --- TFrmRoum1 ---

TFrmRoum1::TFrmRoum1(int fHasu, QWidget* parent) : PriceCalcDialog(fHasu, parent) {
    setWindowTitle(QStringLiteral("労務費 計算"));
    Combo1 = new QComboBox(this);
    for (const char* caption : kLabourSumCaptions) {
        Combo1->addItem(QString::fromUtf8(caption));
    }
    Combo2 = new QComboBox(this);
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    // Both boxes stay open to typing. A pick from the list beside a box overwrites what was typed
    // there, and a typed number holds until the next pick.
    for (QLineEdit* e : {Edit1, Edit2}) {
        e->setAlignment(Qt::AlignRight);
        new NumberKeyFilter(e, true, true, false);
    }
    LKin = new QLabel(this);
    LKin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LKin->setMinimumWidth(110);
    auto* grid = new QGridLayout;
    grid->addWidget(priceLabel("歩掛計", this), 0, 0);
    grid->addWidget(Combo1, 0, 1);
    grid->addWidget(Edit1, 0, 2);
    grid->addWidget(priceLabel("労務単価", this), 1, 0);
    grid->addWidget(Combo2, 1, 1);
    grid->addWidget(Edit2, 1, 2);
    grid->addWidget(priceLabel("労務費", this), 2, 0);
    grid->addWidget(LKin, 2, 2);
    finishLayout(grid);
    setEntries(
        {{Edit1, [] { return std::string("歩掛計"); }}, {Edit2, [] { return std::string("労務単価"); }}});
    connect(Combo1, &QComboBox::currentIndexChanged, this,
            [this] { reportedChange([this] { Combo1Change(); }); });
    connect(Combo2, &QComboBox::currentIndexChanged, this,
            [this] { reportedChange([this] { Combo2Change(); }); });
    // The list handlers write into these boxes too, so a pick reaches EditChange through the same
    // signal as a typed key.
    for (QLineEdit* e : {Edit1, Edit2}) {
        connect(e, &QLineEdit::textChanged, this, [this] { reportedChange([this] { EditChange(); }); });
    }
}

void TFrmRoum1::LoadItem(const std::array<double, 5>& labourPrices, const core::CalcTables& tables,
                         const std::string& misNo, int kouNo, db::Table* typing) {
    prices_ = labourPrices;
    // The line being typed is counted with its values on screen, as no line is left out of the
    // labour totals by number.
    sums_ = LabourSums(ReadItemLines(tables, misNo, kouNo, typing));
    {
        // Clearing and refilling the list moves its index, which would run Combo2Change on a
        // half-filled list. The block ends the silence before the handlers are called below.
        const QSignalBlocker quiet(Combo2);
        Combo2->clear();
        for (const std::string& caption : LabourPriceCaptions(prices_)) {
            Combo2->addItem(ui::qs(caption));
        }
        Combo2->setCurrentIndex(0);
    }
    // Both calls are needed: Combo1 has not moved and the signals of Combo2 were held back. On a
    // first load Edit2 is still empty after the first call, so the product appears with the
    // second.
    Combo1Change();
    Combo2Change();
}

void TFrmRoum1::Combo1Change() {
    // Four decimals match the rounding of LabourSums, so the product computed from this text uses
    // the full total.
    Edit1->setText(ui::qs(
        text::formatFloat("0.0000", sums_[static_cast<std::size_t>(std::max(0, Combo1->currentIndex()))])));
}

void TFrmRoum1::Combo2Change() {
    Edit2->setText(
        ui::qs(text::floatToStr(prices_[static_cast<std::size_t>(std::max(0, Combo2->currentIndex()))])));
}

void TFrmRoum1::EditChange() {
    const EntryValue a = ReadEntry(entryText(Edit1));
    const EntryValue b = ReadEntry(entryText(Edit2));
    // Empty is tested before "-": an empty box clears the result even if the other holds "-". With
    // both filled, a lone "-" leaves the result as it was.
    if (a.kind == EntryValue::Empty || b.kind == EntryValue::Empty) {
        showResult(LKin, "#,##0.####", std::nullopt);
        return;
    }
    if (a.kind == EntryValue::Minus || b.kind == EntryValue::Minus) {
        return;
    }
    // A total of 12.5 at a price of 5000 shows as 62,500.
    showResult(LKin, "#,##0.####", numberOrThrow(entryText(Edit1)) * numberOrThrow(entryText(Edit2)));
}

double TFrmRoum1::LabourPrice() const {
    // Taken from the box rather than the list, so a price typed by hand counts. A text that is no
    // number gives 0, and the way through Money brings the price to the precision money is kept
    // in.
    return core::Money::fromReal(text::parseFloat(entryText(Edit2)).value_or(0)).toReal();
}

// --- TFrmKei3 ---

TFrmKei3::TFrmKei3(int fHasu, QWidget* parent) : PriceCalcDialog(fHasu, parent) {
    LTitle = new QLabel(this);
    Combo1 = new QComboBox(this);
    for (const char* caption : {"歩掛１", "歩掛２", "歩掛３", "歩掛４", "歩掛５"}) {
        Combo1->addItem(QString::fromUtf8(caption));
    }
    // Prepare swaps it with LTitle when a labour factor is the base.
    Combo1->hide();
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    for (QLineEdit* e : {Edit1, Edit2}) {
        e->setMaxLength(12);
        e->setAlignment(Qt::AlignRight);
        // Unlike the filters of the other calculators, this one refuses a second "." at the key.
        new NumberKeyFilter(e, true, true, true);
    }
    // The base normally comes from the line; Prepare opens the box again when an amount is to be
    // typed.
    Edit1->setReadOnly(true);
    Edit1->setFocusPolicy(Qt::NoFocus);
    Label1 = priceLabel("％＝", this);
    Edit3 = new QLineEdit(this);
    Edit3->setReadOnly(true);
    Edit3->setFocusPolicy(Qt::NoFocus);
    Edit3->setAlignment(Qt::AlignRight);
    auto* row = new QHBoxLayout;
    row->addWidget(LTitle);
    row->addWidget(Combo1);
    row->addWidget(Edit1);
    row->addWidget(priceLabel("×", this));
    row->addWidget(Edit2);
    row->addWidget(Label1);
    row->addWidget(Edit3);
    finishLayout(row);
    // The base is named after whatever stands before it: the title without its padding blanks, or
    // the chosen factor when the title is hidden.
    setEntries(
        {{Edit1,
          [this] {
              return LTitle->isVisibleTo(this) ? LTitle->text().remove(' ').toStdString()
                                               : Combo1->currentText().toStdString();
          }},
         {Edit2, [this] { return std::string(Label1->text() == QStringLiteral("％＝") ? "％" : "乗数"); }}});
    // OK checks the entries themselves rather than the result shown.
    QObject::disconnect(ok_, nullptr, this, nullptr);
    // With the inherited connection still in place, one click would run both handlers.
    connect(ok_, &QPushButton::clicked, this, &TFrmKei3::BtnOkClick);
    connect(Combo1, &QComboBox::currentIndexChanged, this, &TFrmKei3::Combo1Change);
    for (QLineEdit* e : {Edit1, Edit2}) {
        // Connected without reportedChange, since EditChange answers a bad number with a beep and
        // catches the money range error itself.
        connect(e, &QLineEdit::textChanged, this, &TFrmKei3::EditChange);
    }
}

void TFrmKei3::Prepare(const QObject* sender, db::Table& line) {
    // The object name of the sender selects the base value. With no sender or another name, no
    // title or base is set and only the percent sign below is written.
    const QString name = sender != nullptr ? sender->objectName() : QString();
    const auto fieldText = [&line](const char* field) { return ui::qs(line.field(field).asString()); };
    // This text is more than a caption: compute reads it to decide whether to divide by 100. The
    // factor case alone changes it.
    Label1->setText(QStringLiteral("％＝"));
    if (name == "MnKinP") {
        setWindowTitle(QStringLiteral("単価・原価計算（金額×％）"));
        LTitle->setText(QStringLiteral("金  額"));
        Edit1->setReadOnly(false);
        Edit1->setFocusPolicy(Qt::StrongFocus);
        Edit1->clear();
    } else if (name == "MnTanP") {
        setWindowTitle(QStringLiteral("単価・原価計算（単価×％）"));
        LTitle->setText(QStringLiteral("単  価"));
        Edit1->setText(fieldText("fMTan"));
    } else if (name == "MnGenP") {
        setWindowTitle(QStringLiteral("単価・原価計算（原価×％）"));
        LTitle->setText(QStringLiteral("原  価"));
        Edit1->setText(fieldText("fMGen"));
    } else if (name == "MnTeiP") {
        setWindowTitle(QStringLiteral("単価・原価計算（定価×％）"));
        LTitle->setText(QStringLiteral("定  価"));
        // Passing through Money shows the list price in the precision amounts are kept in.
        Edit1->setText(
            ui::qs(text::floatToStr(core::Money::fromReal(line.field("fTeiTan").asFloat()).toReal())));
    } else if (name == "MnKakeP") {
        setWindowTitle(QStringLiteral("単価・原価計算（歩掛×）"));
        LTitle->hide();
        Combo1->show();
        Label1->setText(QStringLiteral("＝"));
        for (int i = 0; i < 5; ++i) {
            const db::Field f = line.field("fMKake" + std::to_string(i + 1));
            // An empty field is kept apart from a stored 0: Combo1Change puts a 0 into Edit1 but
            // skips an empty factor.
            factors_[static_cast<std::size_t>(i)] = f.isNull() ? std::nullopt : std::optional(f.asFloat());
        }
        Combo1->setCurrentIndex(0);
        // On a first opening the list already stands at 0, so setCurrentIndex sends no signal and
        // the first factor must be fetched by hand.
        Combo1Change();
    }
}

void TFrmKei3::Combo1Change() {
    const int i = Combo1->currentIndex();
    if (i >= 0 && i < 5 && factors_[static_cast<std::size_t>(i)]) {
        Edit1->setText(ui::qs(text::floatToStr(*factors_[static_cast<std::size_t>(i)])));
    }
}

std::optional<double> TFrmKei3::compute(bool beepOnError) {
    const std::optional<double> a = text::parseFloat(entryText(Edit1));
    const std::optional<double> b = text::parseFloat(entryText(Edit2));
    if (!a || !b) {
        // Typing asks for the beep; OK does not, because refuseEntry then reports the fault in a
        // message.
        if (beepOnError) {
            QApplication::beep();
        }
        return std::nullopt;
    }
    // 1500 at 80 with the percent sign gives 1200; a factor of 0.25 times 40 gives 10.
    const double product = Label1->text() == QStringLiteral("％＝") ? *a * *b / 100 : *a * *b;
    return RoundResult(fHasu_, product);
}

void TFrmKei3::EditChange() {
    // The displayed text and shown_ are cleared together, so an emptied box leaves no old result
    // behind.
    if (Edit1->text().isEmpty() || Edit2->text().isEmpty()) {
        Edit3->clear();
        shown_.reset();
        return;
    }
    // The start of a negative number: it waits for the digits without a beep.
    if (Edit2->text() == QStringLiteral("-")) {
        return;
    }
    try {
        // If a text does not parse, the earlier result stays both in Edit3 and in shown_, which is
        // why BtnOkClick does not rely on it.
        if (const std::optional<double> result = compute(true)) {
            shown_ = result;
            Edit3->setText(ui::qs(text::formatFloat("#,##0.###", *result)));
        }
    } catch (const core::MoneyRangeError&) {
        // A product beyond the money form is no result: it is refused as a mistyped number is.
        QApplication::beep();
    }
}

void TFrmKei3::BtnOkClick() {
    std::optional<double> result;
    try {
        // Computed afresh from the two texts, so a result left from an earlier entry cannot be
        // accepted in place of the present one.
        result = compute(false);
    } catch (const core::MoneyRangeError&) {
        result.reset();  // refused below like any entry that gives no number
    }
    if (!result) {
        refuseEntry();
        return;
    }
    shown_ = result;
    accept();
}

// --- TFrChgFuku ---

TFrChgFuku::TFrChgFuku(Tables tables, bool unitPrice, core::FormulaHost& host, QWidget* parent)
    : QDialog(parent), tables_(tables), unitPrice_(unitPrice), host_(host) {
    setWindowTitle(QStringLiteral("複合単価に変更"));
    setModal(true);
    auto* group = new QGroupBox(QStringLiteral("単価"), this);
    group->setObjectName("RgTan");
    RgTanMaster = new QRadioButton(QStringLiteral("マスタ単価で複合値を計算"), group);
    RgTanEntered = new QRadioButton(QStringLiteral("入力単価で複合値を計算"), group);
    // Master prices are the default; Button1Click looks only at this button, as the two exclude
    // each other within the group.
    RgTanMaster->setChecked(true);
    auto* rows = new QVBoxLayout(group);
    rows->addWidget(RgTanMaster);
    rows->addWidget(RgTanEntered);
    Button1 = priceButton("OK", this);
    Button1->setDefault(true);
    Button2 = priceButton("ｷｬﾝｾﾙ", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // An error thrown while the formula is worked out is shown as a message and leaves the dialog
    // open for another choice.
    connect(Button1, &QPushButton::clicked, this, [this] { reportedChange([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    centreOnOwner(this, parent);
}

void TFrChgFuku::Button1Click() {
    const CompositeResult r =
        CompositePriceOfLine(tables_.line, tables_.header, tables_.categories, tables_.formulas,
                             tables_.settings, unitPrice_, RgTanMaster->isChecked(), host_);
    // A missing category or formula cannot be mended in this dialog, so after the message it
    // closes as cancelled instead of waiting for another entry as the calculators do.
    if (!r.price) {
        ui::messageBox("\r\n" + r.refusal, ui::MessageKind::Warning);
        reject();
        return;
    }
    // The price is only kept here; the line itself is not changed by this dialog.
    result_ = *r.price;
    accept();
}

}  // namespace estimate
