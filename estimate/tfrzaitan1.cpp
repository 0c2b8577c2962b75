/*
 * Asks for a new unit price and cost price for one row of the material summary. The constructor
 * shows the old values as read-only text and starts the new ones from the same row. OK only closes
 * the dialog, so the caller reads NewPrice and NewCost after an accepted close, while the dialog
 * object still exists, and applies them itself.
 */
#include "estimate/tfrzaitan1.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/tsanumedit.h"
#include "estimate/materialsummary.h"
#include "platform/text/format.h"
#include "platform/ui/qtconvert.h"

namespace estimate {

namespace {

// Read-only and out of the Tab order, so the keyboard reaches only the new values and the buttons.
QLineEdit* shownText(const char* name, const std::string& text, QWidget* parent) {
    auto* e = new QLineEdit(ui::qs(text), parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// Ten integer digits and one decimal, no grouping.
TSaNumEdit* priceEdit(const char* name, double value, QWidget* parent) {
    auto* e = new TSaNumEdit(parent);
    e->setObjectName(name);
    e->setIntegerLength(10);
    e->setDecimalLength(1);
    e->setComma(false);
    // Negative prices may be typed.
    e->setMinus(true);
    e->SetText(ui::qs(text::floatToStr(value)));
    e->AdjustWidth();
    return e;
}

}  // namespace

TFrZaiTan1::TFrZaiTan1(const SummaryPriceRow& row, QWidget* owner) : QDialog(owner) {
    setObjectName("FrZaiTan1");
    setWindowTitle("材料集計 単価変更");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    EdCD1 = shownText("EdCD1", row.code, this);
    EdName1 = shownText("EdName1", row.name, this);
    EdOldTan = shownText("EdOldTan", row.price, this);
    EdOldGen = shownText("EdOldGen", row.cost, this);
    EdOldTan->setAlignment(Qt::AlignRight);
    EdOldGen->setAlignment(Qt::AlignRight);
    // The old boxes show the row's text as it stands, while the new ones go through a number and
    // back, so the two may be written differently for the same price.
    EdNewTan = priceEdit("EdNewTan", SummaryNumber(row.price), this);
    EdNewGen = priceEdit("EdNewGen", SummaryNumber(row.cost), this);
    grid->addWidget(new QLabel("ｺｰﾄﾞ", this), 0, 0);
    grid->addWidget(EdCD1, 0, 1);
    grid->addWidget(new QLabel("名称", this), 1, 0);
    grid->addWidget(EdName1, 1, 1, 1, 3);
    grid->addWidget(new QLabel("単価", this), 2, 0);
    grid->addWidget(EdOldTan, 2, 1);
    grid->addWidget(new QLabel("→", this), 2, 2);
    grid->addWidget(EdNewTan, 2, 3);
    grid->addWidget(new QLabel("原価", this), 3, 0);
    grid->addWidget(EdOldGen, 3, 1);
    grid->addWidget(new QLabel("→", this), 3, 2);
    grid->addWidget(EdNewGen, 3, 3);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton("ｷｬﾝｾﾙ", this);
    Button2->setObjectName("Button2");
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TFrZaiTan1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    if (owner != nullptr) {
        // Settles the size first, because the centring below uses the dialog's own rect().
        adjustSize();
        move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    }
    // The new price is what the user came to change, so typing can start there at once.
    EdNewTan->setFocus();
}

void TFrZaiTan1::Button1Click() {
    accept();
}

// Text that does not parse counts as 0, as an emptied box does. Clearing the box therefore means a
// price of 0, not the old price.
double TFrZaiTan1::NewPrice() const {
    return text::parseFloat(EdNewTan->GetText().toStdString()).value_or(0);
}

// Follows the same rule as NewPrice: an emptied box gives 0 and does not keep the old cost.
double TFrZaiTan1::NewCost() const {
    return text::parseFloat(EdNewGen->GetText().toStdString()).value_or(0);
}

}  // namespace estimate
