/*
 * Lets the user choose a detail line by its number and register it in the item master under a
 * code. showLine copies the current record of lines_ into the boxes; eGyoNoExit moves that record
 * when another number has been entered and shows it again. Button1Click checks both inputs,
 * registers the current line and closes the dialog. The position of lines_ is shared with the
 * caller, whose table it is: moving it changes what is shown, what is registered and where that
 * table stands afterwards.
 */
#include "estimate/tfrmhen1.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/linecode.h"
#include "estimate/itemregistration.h"
#include "platform/db/table.h"
#include "platform/text/format.h"
#include "platform/ui/deferredexit.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

namespace estimate {
namespace {

constexpr const char* kHen1Grey = "QLineEdit { background: #d4d0c8; }";

// A null field gives an empty text, and with `blankZero` a zero does too: a fHokyu of 0 shows
// blank, while a fTeiTan of 0 keeps its own text.
QString hen1NumberText(const db::Field& f, bool blankZero) {
    if (f.isNull() || (blankZero && f.asFloat() == 0)) {
        return {};
    }
    return ui::qs(f.asString());
}

}  // namespace

TFrmHen1::TFrmHen1(db::Table& lines, db::Table& categories, db::Table& classes, core::ItemMasterTables items,
                   QWidget* parent)
    : QDialog(parent), lines_(lines), categories_(categories), classes_(classes), items_(std::move(items)) {
    setWindowTitle(QStringLiteral("品登録"));
    setFixedSize(651, 323);

    // A `maxLength` of 0 sets no limit of its own. Boxes not meant for input take no focus, so Tab
    // walks only the two inputs and the buttons.
    const auto box = [this](const char* name, int maxLength, bool input) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        if (maxLength > 0) {
            e->setMaxLength(maxLength);
        }
        if (!input) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
            e->setStyleSheet(kHen1Grey);
        }
        return e;
    };
    eGyoNo = box("eGyoNo", 3, true);
    eHinCD = box("eHinCD", 5, true);
    for (QLineEdit* e : {eGyoNo, eHinCD}) {
        e->installEventFilter(this);
    }
    EdMei = box("EdMei", 0, false);
    EdTan = box("EdTan", 0, false);
    EdGen = box("EdGen", 0, false);
    EdTeiTan = box("EdTeiTan", 0, false);
    EdTani = box("EdTani", 0, false);
    EdHinban = box("EdHinban", 0, false);
    EdHsyCD = box("EdHsyCD", 0, false);
    EdHsyMei = box("EdHsyMei", 0, false);
    EdKake1 = box("EdKake1", 0, false);
    EdKake2 = box("EdKake2", 0, false);
    EdKake3 = box("EdKake3", 0, false);
    EdKake4 = box("EdKake4", 0, false);
    EdKake5 = box("EdKake5", 0, false);
    EdHokyu = box("EdHokyu", 0, false);
    EdRi1 = box("EdRi1", 0, false);
    EdRi2 = box("EdRi2", 0, false);
    EdExp1 = box("EdExp1", 0, false);
    EdExp2 = box("EdExp2", 0, false);
    EdURL = box("EdURL", 0, false);
    EdTiiki = box("EdTiiki", 0, false);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);

    auto* grid = new QGridLayout;
    // `c` counts pairs of label and box, two grid columns each: c = 1 puts the label in column 2
    // and the box in column 3. A span of 3 stretches a box from column 1 across the second pair.
    const auto row = [this, grid](int r, int c, const char* label, QWidget* w, int span = 1) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), r, c * 2);
        grid->addWidget(w, r, c * 2 + 1, 1, span);
    };
    row(0, 0, "品名ﾏｽﾀに登録する明細の行No.", eGyoNo);
    row(0, 1, "登録先の品名ﾏｽﾀのｺｰﾄﾞ", eHinCD);
    row(1, 0, "品名", EdMei, 3);
    auto* category = new QHBoxLayout;
    category->addWidget(EdHsyCD, 1);
    category->addWidget(EdHsyMei, 3);
    grid->addWidget(new QLabel(QStringLiteral("品種"), this), 2, 0);
    grid->addLayout(category, 2, 1, 1, 3);
    row(3, 0, "単価", EdTan);
    row(3, 1, "原価", EdGen);
    row(4, 0, "定価", EdTeiTan);
    row(4, 1, "単位", EdTani);
    row(5, 0, "品番", EdHinban, 3);
    auto* factors = new QHBoxLayout;
    QLineEdit* kake[] = {EdKake1, EdKake2, EdKake3, EdKake4, EdKake5};
    for (int k = 0; k < 5; ++k) {
        factors->addWidget(new QLabel(QString::number(k + 1), this));
        factors->addWidget(kake[k]);
    }
    grid->addWidget(new QLabel(QStringLiteral("歩掛"), this), 6, 0);
    grid->addLayout(factors, 6, 1, 1, 3);
    row(7, 0, "補給率", EdHokyu);
    auto* rates = new QHBoxLayout;
    rates->addWidget(new QLabel(QStringLiteral("率1"), this));
    rates->addWidget(EdRi1);
    rates->addWidget(new QLabel(QStringLiteral("率2"), this));
    rates->addWidget(EdRi2);
    grid->addLayout(rates, 7, 2, 1, 2);
    row(8, 0, "外部ｺｰﾄﾞ1", EdExp1);
    row(8, 1, "外部ｺｰﾄﾞ2", EdExp2);
    row(9, 0, "URL", EdURL);
    row(9, 1, "地域名", EdTiiki);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TFrmHen1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // The line moves, and a number refused is said, once the focus has left the box.
    auto* lineExit = new ui::DeferredExit(eGyoNo, [this] { return eGyoNoExit(); });
    lineExit->skipFor(Button2);
    showLine();
    if (const QScreen* screen = QApplication::primaryScreen()) {
        // With a free area of 1920 by 1040 at the origin this gives (959, 519) - (325, 161) =
        // (634, 358). It relies on setFixedSize above, which has already given rect() its final
        // size.
        move(screen->availableGeometry().center() - rect().center());
    }
}

// With the table closed or empty the boxes stay as they are. Otherwise eHinCD is overwritten as
// well, so a code typed there is lost when the line changes.
void TFrmHen1::showLine() {
    if (!lines_.active() || lines_.isEmpty()) {
        return;
    }
    eGyoNo->setText(ui::qs(lines_.field("fGyoNo").asString()));
    eHinCD->setText(ui::qs(lines_.field("fHinCD").asString()));
    EdMei->setText(ui::qs(lines_.field("fMei").asString()));
    EdHsyCD->setText(ui::qs(lines_.field("fHinsyu").asString()));
    QString categoryName;
    // The category table is opened for this one look-up if need be and then closed again.
    // categoryName starts empty, so an unknown category clears the name left by the line shown
    // before.
    const bool wasOpen = categories_.active();
    if (!wasOpen) {
        categories_.open();
    }
    if (categories_.findKey({db::Value(lines_.field("fHinsyu").asInteger())})) {
        categoryName = ui::qs(categories_.field("fMei").asString());
    }
    if (!wasOpen) {
        categories_.close();
    }
    EdHsyMei->setText(categoryName);
    EdTani->setText(ui::qs(lines_.field("fTani").asString()));
    EdHinban->setText(ui::qs(lines_.field("fHinban").asString()));
    EdTan->setText(ui::qs(lines_.field("fMTan").asString()));
    EdGen->setText(ui::qs(lines_.field("fMGen").asString()));
    EdTeiTan->setText(hen1NumberText(lines_.field("fTeiTan"), false));
    QLineEdit* kake[] = {EdKake1, EdKake2, EdKake3, EdKake4, EdKake5};
    for (int k = 0; k < 5; ++k) {
        kake[k]->setText(hen1NumberText(lines_.field("fMKake" + std::to_string(k + 1)), true));
    }
    EdHokyu->setText(hen1NumberText(lines_.field("fHokyu"), true));
    // The line's own factor takes the box of its kind: with fKake1 = 3 the third box shows fKake.
    // This must follow the loop, which would otherwise write fMKake3 over it. A kind outside 1 to
    // 5 leaves the five boxes alone.
    const int kind = lines_.field("fKake1").asInteger();
    if (kind >= 1 && kind <= 5) {
        kake[kind - 1]->setText(hen1NumberText(lines_.field("fKake"), true));
    }
    EdRi1->setText(hen1NumberText(lines_.field("fRitsu1"), false));
    EdRi2->setText(hen1NumberText(lines_.field("fRitsu2"), false));
    EdExp1->setText(ui::qs(lines_.field("fExpCD1").asString()));
    EdExp2->setText(ui::qs(lines_.field("fExpCD2").asString()));
    EdURL->setText(ui::qs(lines_.field("fURL").asString()));
    EdTiiki->setText(ui::qs(lines_.field("fTiiki").asString()));
}

void TFrmHen1::warn(const std::string& text, QLineEdit* focus, bool error) {
    ui::messageBox(
        {text, {}, error ? ui::MessageKind::Error : ui::MessageKind::Warning, ui::Buttons::Ok, true});
    // Set after the message has been answered, so that the user comes back to the box concerned.
    focus->setFocus();
}

// Lets the digits 0 to 9, the listed editing keys and keys without text, such as the arrows, into
// the two inputs; another key beeps and is swallowed. Only key presses are seen here, so
// eGyoNoExit still parses the text itself.
bool TFrmHen1::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == eGyoNo || watched == eHinCD) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString t = key->text();
        const int k = key->key();
        const bool control = k == Qt::Key_Backspace || k == Qt::Key_Return || k == Qt::Key_Enter ||
                             k == Qt::Key_Escape || k == Qt::Key_Tab || k == Qt::Key_Backtab || t.isEmpty();
        if (!control && !(t.size() == 1 && t[0] >= u'0' && t[0] <= u'9')) {
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TFrmHen1::eGyoNoExit() {
    if (!lines_.active() || lines_.isEmpty()) {
        return true;
    }
    const int count = lines_.recordCount();
    const std::optional<int> n = text::parseInt(eGyoNo->text().toStdString());
    const int current = lines_.field("fGyoNo").asInteger();
    // With 40 records, 0, 41 and an empty box are refused. The box returns to the current line's
    // number before the message appears, and the record does not move.
    if (!n || *n < 1 || *n > count) {
        QApplication::beep();
        eGyoNo->setText(QString::number(current));
        warn(LineNumberRange(count), eGyoNo);
        return false;
    }
    // An unchanged number ends here, before showLine, so a code typed in eHinCD survives a visit
    // to this box.
    if (*n == current || !lines_.locate("fGyoNo", db::Value(*n))) {
        return true;
    }
    showLine();
    // Tested after the move, so a refused line is already the current one and stays on show.
    if (!RegistrableLineCode(core::ReadCode(lines_.field("fHinCD")))) {
        warn(std::string(kNotAnItemLine), eGyoNo);
        return false;
    }
    return true;
}

void TFrmHen1::Button1Click() {
    try {
        const std::optional<RegistrationRefusal> refusal = CheckItemRegistration(
            eGyoNo->text().toStdString(), eHinCD->text().toStdString(), lines_, classes_);
        if (refusal) {
            warn(refusal->text, refusal->box == RegistrationBox::Line ? eGyoNo : eHinCD,
                 refusal->conversionError);
            return;
        }
        // The dereference relies on CheckItemRegistration having turned away a text that is no
        // number, so it must stay behind that check.
        const int code = *text::parseInt(eHinCD->text().toStdString());
        // The callback answers whether an existing item may be overwritten. A false result leaves
        // the dialog open with no further message, so another code can be tried.
        const bool written = RegisterLineAsItem(lines_, items_, code, [code] {
            return ui::messageBox(
                       {"品ｺｰﾄﾞ " + std::to_string(code) + " の品名ﾏｽﾀがすでに存在します。上書きしますか？",
                        {},
                        ui::MessageKind::Warning,
                        ui::Buttons::OkCancel,
                        true}) == ui::Answer::Ok;
        });
        if (!written) {
            return;
        }
        // Runs while the dialog is still open and only after a registration that succeeded. An
        // exception from it reaches the catch below too, which shows it and skips accept.
        if (afterRegistration) {
            afterRegistration();
        }
        accept();
    } catch (const std::exception& e) {
        ui::messageBox({"\r\n" + std::string(e.what()), {}, ui::MessageKind::Error, ui::Buttons::Ok, true});
    }
}

}  // namespace estimate
