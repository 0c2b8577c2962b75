/*
 * Collects a line range and a supplier code, then has the estimate window run the write. The combo
 * box is only a way to fill the code box: OK reads the code from the text alone, and a valid code
 * typed by hand moves the combo box to match. Blank range boxes are filled with the first and last
 * line when they are left. On OK the whole input is checked, and the dialog closes only once the
 * write has returned without an exception.
 */
#include "estimate/tfredhat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "estimate/bulkconvert.h"
#include "estimate/tfrmmis.h"
#include "platform/db/openforscope.h"
#include "platform/db/table.h"
#include "platform/text/format.h"
#include "platform/ui/deferredexit.h"
#include "platform/ui/messagebox.h"

namespace estimate {

// The supplier table is opened in the initializer list because the body already reads it to fill
// DbHat5; open_ then keeps it open for supplierExists.
TFrEdHat::TFrEdHat(TFrmMis& window, db::Table& suppliers)
    : QDialog(&window),
      window_(window),
      suppliers_(suppliers),
      open_(std::make_unique<db::OpenForScope>(suppliers)) {
    setObjectName("FrEdHat");
    setWindowTitle(QStringLiteral("発注先一括入力"));
    setModal(true);
    auto* rows = new QVBoxLayout(this);
    auto* settings = new QGroupBox(QStringLiteral("設定"), this);
    auto* grid = new QGridLayout(settings);
    grid->addWidget(new QLabel(QStringLiteral("入力範囲"), settings), 0, 0);
    auto* range = new QHBoxLayout;
    const auto lineEdit = [settings](const char* name) {
        auto* e = new QLineEdit(settings);
        e->setObjectName(name);
        e->setMaxLength(3);
        e->setFixedWidth(48);
        e->setAlignment(Qt::AlignRight);
        // Keeps an input method from composing here, so typed digits arrive directly as plain
        // characters.
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        return e;
    };
    Edit1 = lineEdit("Edit1");
    Edit2 = lineEdit("Edit2");
    range->addWidget(Edit1);
    range->addWidget(new QLabel(QStringLiteral("～"), settings));
    range->addWidget(Edit2);
    range->addWidget(new QLabel(QStringLiteral("行"), settings));
    range->addStretch();
    grid->addLayout(range, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("発注先"), settings), 1, 0);
    auto* supplier = new QHBoxLayout;
    EdHatCD = new QLineEdit(settings);
    EdHatCD->setObjectName("EdHatCD");
    EdHatCD->setFixedWidth(64);
    EdHatCD->setAttribute(Qt::WA_InputMethodEnabled, false);
    DbHat5 = new QComboBox(settings);
    DbHat5->setObjectName("DbHat5");
    DbHat5->setMinimumWidth(200);
    for (suppliers_.first(); !suppliers_.eof(); suppliers_.next()) {
        DbHat5->addItem(QString::fromStdString(suppliers_.field("fMei").asString()),
                        suppliers_.field("fCD").asInteger());
    }
    // Adding the first entry to an empty combo box selects it; -1 goes back to no choice, which
    // agrees with the empty code box.
    DbHat5->setCurrentIndex(-1);
    supplier->addWidget(EdHatCD);
    supplier->addWidget(DbHat5);
    grid->addLayout(supplier, 1, 1);
    rows->addWidget(settings);
    auto* options = new QGroupBox(QStringLiteral("ｵﾌﾟｼｮﾝ"), this);
    auto* optionRows = new QVBoxLayout(options);
    CbOpt1 = new QCheckBox(QStringLiteral("工事項目内も入力する"), options);
    CbOpt1->setObjectName("CbOpt1");
    optionRows->addWidget(CbOpt1);
    rows->addWidget(options);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Button2 = new QPushButton(QStringLiteral("OK"), this);
    Button2->setObjectName("Button2");
    Button2->setDefault(true);
    Button1 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Button1->setObjectName("Button1");
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    rows->addLayout(buttons);

    connect(Edit1, &QLineEdit::editingFinished, this, &TFrEdHat::Edit1Exit);
    connect(Edit2, &QLineEdit::editingFinished, this, &TFrEdHat::Edit2Exit);
    // activated comes from the user's choice only, so the setCurrentIndex in EdHatCDExit does not
    // run DbHat5Click and rewrite the typed code.
    connect(DbHat5, &QComboBox::activated, this, [this](int) { DbHat5Click(); });
    connect(Button2, &QPushButton::clicked, this, &TFrEdHat::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    // A code that is no supplier is said once the focus has left the box (OK checks it again).
    auto* codeExit = new ui::DeferredExit(EdHatCD, [this] { return EdHatCDExit(); });
    codeExit->skipFor(Button1);
}

// Defined here because the header only declares OpenForScope, and unique_ptr needs the complete
// type to delete it.
TFrEdHat::~TFrEdHat() = default;

void TFrEdHat::Edit1Exit() {
    if (Edit1->text().isEmpty()) {
        Edit1->setText("1");
    }
}

void TFrEdHat::Edit2Exit() {
    if (Edit2->text().isEmpty()) {
        // With 12 lines in the table, an empty box becomes "12".
        Edit2->setText(QString::number(window_.TblMei.recordCount()));
    }
}

void TFrEdHat::DbHat5Click() {
    if (DbHat5->currentIndex() >= 0) {
        EdHatCD->setText(QString::number(DbHat5->currentData().toInt()));
    }
}

bool TFrEdHat::supplierExists(int code) {
    return suppliers_.locate("fCD", db::Value(code));
}

// A blank box passes, so the user can move on before choosing a supplier. Text that is no number
// and a number the master lacks get the same message.
bool TFrEdHat::EdHatCDExit() {
    const std::string typed = EdHatCD->text().toStdString();
    if (typed.empty()) {
        return true;
    }
    const std::optional<int> code = text::parseInt(typed);
    if (!code || !supplierExists(*code)) {
        ui::messageBox({std::string(kSupplierMissingMessage), {}, ui::MessageKind::Error});
        EdHatCD->setFocus();
        return false;
    }
    // The combo box follows the typed code; findData returns -1 for a code outside its list, which
    // clears the choice.
    DbHat5->setCurrentIndex(DbHat5->findData(*code));
    return true;
}

void TFrEdHat::Button2Click() {
    const SupplierCheck check = CheckSupplierInput(
        Edit1->text().toStdString(), Edit2->text().toStdString(), EdHatCD->text().toStdString(),
        window_.TblMei.recordCount(), [this](int code) { return supplierExists(code); });
    if (!check.input) {
        // The check also names the box to return to: 1 is the first line, 2 the last line,
        // anything else the code.
        ui::messageBox(check.refusal);
        (check.focus == 1 ? Edit1 : check.focus == 2 ? Edit2 : EdHatCD)->setFocus();
        return;
    }
    const SupplierInput input = *check.input;
    const bool subItems = CbOpt1->isChecked();
    try {
        window_.RunRangeCommand(
            [&] {
                SetSupplierRange(window_.calcTables(), window_.key(), window_.shownItem(), input.last,
                                 input.first, input.code, subItems);
            },
            true);
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
        // The dialog stays open with its entries, so the user can change them or cancel.
        return;
    }
    accept();
}

}  // namespace estimate
