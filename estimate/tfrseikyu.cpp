/*
 * Shows an invoice's billing account, with two amounts edited straight in the header row, and asks
 * how a carry-over should treat the detail lines. While the billing dialog is open, it replaces
 * the text handlers of fZenSei and fNyukin; FormCreate saves the old ones with the opening
 * amounts, and FormClose puts the handlers back. Entries go into the row first, and UpdateTotals
 * then works out the billed and carried amounts from there. Setup must run after construction,
 * because it matches the radio buttons and the payment box to fNyuKu.
 */
#include "estimate/tfrseikyu.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <stdexcept>

#include "estimate/coveredit.h"
#include "platform/db/errors.h"
#include "platform/db/table.h"
#include "platform/text/format.h"
#include "platform/ui/datasource.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

namespace estimate {
namespace {

constexpr const char* kSeikyuResult = "QLineEdit { background: navy; color: white; }";

// Groups thousands and shows no decimals: 1234567 gives "1,234,567" and 0 gives "0".
QString seikyuAmountText(double value) {
    return ui::qs(text::formatFloat(",0", value));
}

// A typed amount that is no number is refused naming the box's caption: the user never sees the
// header's field names.
std::function<void(db::Field, std::string_view)> amountEntry(
    std::function<void(db::Field, std::string_view)> inner, std::string caption) {
    // The wrapped handler still decides how the text is stored; with none, setString takes it.
    // Only db::Error is reworded, other exceptions pass through unchanged.
    return [inner = std::move(inner), caption = std::move(caption)](db::Field f, std::string_view text) {
        try {
            if (inner) {
                inner(f, text);
            } else {
                f.setString(text);
            }
        } catch (const db::Error&) {
            throw std::runtime_error("'" + std::string(text) + "' は有効な数値ではありません (" + caption +
                                     ")");
        }
    };
}

// NoFocus keeps these computed boxes out of the Tab order, so focus moves among the controls the
// user can change.
QLineEdit* seikyuResultBox(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setAlignment(Qt::AlignRight);
    e->setStyleSheet(kSeikyuResult);
    return e;
}

}  // namespace

// The header source must already have a data set: the reference is bound once here and used until
// FormClose, so the table has to outlive the dialog.
TFrSeikyu::TFrSeikyu(ui::DataSource* header, db::Session& work, std::string key, QWidget* parent)
    : QDialog(parent), source_(header), header_(*header->DataSet()), work_(work), key_(std::move(key)) {
    setWindowTitle(QStringLiteral("請求書　詳細"));
    DbZenSei = new CoverEdit(source_, "fZenSei", this);
    DbNyukin = new CoverEdit(source_, "fNyukin", this);
    for (CoverEdit* e : {DbZenSei, DbNyukin}) {
        e->setAlignment(Qt::AlignRight);
        // Leaving either box recomputes the totals, so the result boxes follow an entry without
        // waiting for OK.
        e->onExit = [this] { UpdateTotals(); };
    }
    EdNyukin = seikyuResultBox(this, "EdNyukin");
    EdKuri = seikyuResultBox(this, "EdKuri");
    EdKin = seikyuResultBox(this, "EdKin");
    EdZei = seikyuResultBox(this, "EdZei");
    EdSei = seikyuResultBox(this, "EdSei");
    auto* group = new QGroupBox(QStringLiteral("入金入力区分"), this);
    RbKubun0 = new QRadioButton(QStringLiteral("明細行に入金行を入力する"), group);
    RbKubun1 = new QRadioButton(QStringLiteral("当月入金額を入力する"), group);
    auto* radios = new QVBoxLayout(group);
    radios->addWidget(RbKubun0);
    radios->addWidget(RbKubun1);
    auto* kubun = new QButtonGroup(this);
    kubun->addButton(RbKubun0, 0);
    kubun->addButton(RbKubun1, 1);
    RbKubun0->setChecked(true);
    Button2 = new QPushButton(QStringLiteral("OK"), this);
    Button2->setDefault(true);
    Button1 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);

    auto* grid = new QGridLayout;
    // The alternative widget shares the cell of w. The payment row uses this: showPaymentBox
    // leaves one of its two boxes visible, in the same place.
    const auto row = [this, grid](int r, const char* label, QWidget* w, QWidget* alternative = nullptr) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), r, 0);
        grid->addWidget(w, r, 1);
        if (alternative != nullptr) {
            grid->addWidget(alternative, r, 1);
        }
    };
    row(0, "前月請求額", DbZenSei);
    row(1, "当月入金額", DbNyukin, EdNyukin);
    row(2, "前月繰越額", EdKuri);
    row(3, "当月売上額", EdKin);
    row(4, "消費税", EdZei);
    row(5, "当月請求額", EdSei);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(kubun, &QButtonGroup::idClicked, this, &TFrSeikyu::RbKubunClick);
    connect(Button2, &QPushButton::clicked, this, &TFrSeikyu::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    // Needs the boxes created above, because it fills them.
    FormCreate();
    setMinimumWidth(340);  // room for the caption
    if (parent != nullptr) {
        adjustSize();
        move(parent->mapToGlobal(parent->rect().center()) - rect().center());
    }
}

// Covers a dialog destroyed without passing through done: its handlers must not stay on the table,
// and unconfirmed amounts are taken back as on cancel.
TFrSeikyu::~TFrSeikyu() {
    if (!closed_) {
        FormClose(QDialog::Rejected);
    }
}

void TFrSeikyu::FormCreate() {
    // The opening amounts are what FormClose compares with and restores on cancel, so they are
    // read before anything can be typed.
    zenSei_ = header_.field("fZenSei").asFloat();
    nyukin_ = header_.field("fNyukin").asFloat();
    // The two amounts are shown grouped while the dialog is open.
    const auto grouped = [](db::Field f, std::string& out, bool display) {
        // The flag picks the grouped form for display and the plain number otherwise: 1234567
        // becomes "1,234,567" or "1234567". A null field gives empty text instead of 0.
        out = display ? text::formatFloat(",0", f.asFloat()) : text::floatToStr(f.asFloat());
        if (f.isNull()) {
            out.clear();
        }
    };
    zenSeiText_ = std::exchange(header_.fieldEvents("fZenSei").onGetText, grouped);
    nyukinText_ = std::exchange(header_.fieldEvents("fNyukin").onGetText, grouped);
    // The entry handlers are copied before being wrapped, since amountEntry calls them and
    // FormClose later needs the same ones again.
    zenSeiEntry_ = header_.fieldEvents("fZenSei").onSetText;
    nyukinEntry_ = header_.fieldEvents("fNyukin").onSetText;
    header_.fieldEvents("fZenSei").onSetText = amountEntry(zenSeiEntry_, "前月請求額");
    header_.fieldEvents("fNyukin").onSetText = amountEntry(nyukinEntry_, "当月入金額");
    // Sales and tax are taken once; UpdateTotals reuses amounts_, so they stay fixed while the
    // dialog is open.
    amounts_ = InvoiceSalesAndTax(header_);
    EdKin->setText(seikyuAmountText(amounts_.sales));
    EdZei->setText(seikyuAmountText(amounts_.tax));
    EdNyukin->setText(seikyuAmountText(nyukin_));
    DbZenSei->refresh();
    DbNyukin->refresh();
    UpdateTotals();
}

void TFrSeikyu::Setup() {
    // A mode other than 1 selects RbKubun0.
    const int mode = header_.field("fNyuKu").asInteger();
    {
        const QSignalBlocker block0(RbKubun0);
        const QSignalBlocker block1(RbKubun1);
        (mode == 1 ? RbKubun1 : RbKubun0)->setChecked(true);
    }
    showPaymentBox();
}

int TFrSeikyu::kubun() const {
    return RbKubun1->isChecked() ? 1 : 0;
}

void TFrSeikyu::showPaymentBox() {
    DbNyukin->setVisible(kubun() == 1);
    EdNyukin->setVisible(kubun() != 1);
}

// Reads the row and not the boxes, so typed text counts only once it has reached the field.
void TFrSeikyu::UpdateTotals() {
    const double zenSei = header_.field("fZenSei").asFloat();
    const double nyukin = header_.field("fNyukin").asFloat();
    EdSei->setText(seikyuAmountText(BilledAmount(zenSei, amounts_, nyukin)));
    EdKuri->setText(seikyuAmountText(CarriedAmount(zenSei, nyukin)));
}

void TFrSeikyu::RbKubunClick(int index) {
    if (index == 1) {
        // Mode 1 is refused while the estimate has a payment line, so that a payment is not
        // entered both there and in the header.
        if (HasPaymentLine(work_, key_)) {
            ui::messageBox({"明細に入金行が存在します。入金行を削除した後、入金区分を変更してください。",
                            {},
                            ui::MessageKind::Warning,
                            ui::Buttons::Ok,
                            true});
            DbZenSei->setFocus();
            // setChecked emits no idClicked, so this does not run the other branch and fNyukin
            // keeps its value.
            RbKubun0->setChecked(true);
        }
    } else if (source_->Edit()) {
        // The header payment is dropped at once, not on OK; nyukin_ still holds the opening value,
        // so cancel can bring it back.
        header_.field("fNyukin").setFloat(0);
        EdNyukin->setText(QStringLiteral("0"));
        UpdateTotals();
    }
    showPaymentBox();
}

void TFrSeikyu::Button2Click() {
    // Enter can press the default button while an edit box still has the focus, hence the focus
    // change. If either commit below fails, the dialog stays open.
    Button2->setFocus();  // completes a pending entry
    if (!DbZenSei->commit() || !DbNyukin->commit()) {
        return;
    }
    accept();
}

// accept and reject both end here, so the header is settled before QDialog::done hides the dialog
// and signals the result.
void TFrSeikyu::done(int result) {
    FormClose(result);
    QDialog::done(result);
}

// Runs once: closed_ stops the destructor from undoing an accepted dialog as if it had been
// cancelled.
void TFrSeikyu::FormClose(int result) {
    if (closed_) {
        return;
    }
    closed_ = true;
    // The handlers go back before the active check, because they sit on the table and must be
    // restored even when it has been closed.
    header_.fieldEvents("fZenSei").onGetText = zenSeiText_;
    header_.fieldEvents("fNyukin").onGetText = nyukinText_;
    header_.fieldEvents("fZenSei").onSetText = zenSeiEntry_;
    header_.fieldEvents("fNyukin").onSetText = nyukinEntry_;
    if (!header_.active()) {
        return;
    }
    if (result != QDialog::Accepted) {
        // Unchanged amounts are left alone, so a plain cancel does not ask the source for edit
        // mode.
        if (header_.field("fZenSei").asFloat() != zenSei_ || header_.field("fNyukin").asFloat() != nyukin_) {
            if (source_->Edit()) {
                header_.field("fZenSei").setFloat(zenSei_);
                header_.field("fNyukin").setFloat(nyukin_);
            }
        }
        return;
    }
    if (source_->Edit()) {
        // The payment mode is written on OK alone; until then it lives only in the radio buttons.
        header_.field("fNyuKu").setInteger(kubun());
    }
}

// Only collects the choice: nothing is carried over or deleted here, and the caller reads Option
// after an accepted close.
TFrKuri1::TFrKuri1(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("請求繰越処理"));
    auto* group = new QGroupBox(QStringLiteral("ｵﾌﾟｼｮﾝ"), this);
    RgOption0 = new QRadioButton(QStringLiteral("工事項目行、内訳明細行を全て削除する"), group);
    RgOption1 = new QRadioButton(QStringLiteral("工事項目行を残し、内訳明細行を削除する"), group);
    RgOption0->setChecked(true);
    auto* radios = new QVBoxLayout(group);
    radios->addWidget(RgOption0);
    radios->addWidget(RgOption1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ(&C)"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("請求金額を繰越し、明細行を削除して新しい見積書を作成します"), this));
    layout->addWidget(group);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    adjustSize();
    // Centres on the top-level window, even when the parent is a widget inside it.
    if (QWidget* main = parent != nullptr ? parent->window() : nullptr) {
        move(main->mapToGlobal(main->rect().center()) - rect().center());
    }
}

int TFrKuri1::Option() const {
    return RgOption1->isChecked() ? 1 : 0;
}

}  // namespace estimate
