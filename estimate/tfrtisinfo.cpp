/*
 * Edits the customer's postal code, addresses and telephones directly in the header row. The
 * constructor binds five edits to their fields and loads them. Entering one passes its guidance to
 * showGuidance, and done commits the five edits whichever way the dialog closes, so there is no
 * way back to the earlier values.
 */
#include "estimate/tfrtisinfo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "estimate/coveredit.h"
#include "platform/db/table.h"
#include "platform/ui/datasource.h"
#include "platform/ui/qtconvert.h"

namespace estimate {

TFrTisInfo::TFrTisInfo(ui::DataSource* header, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("提出先　情報"));
    db::Table* row = header->DataSet();
    // The names are read once, so they do not follow a later change of the row.
    LbMei1 = new QLabel(ui::qs(row->field("fTei1").asString()), this);
    LbMei2 = new QLabel(ui::qs(row->field("fTei2").asString()), this);
    const auto field = [this, header](const char* name, const char* guidance, int maxLength, bool kana) {
        auto* e = new CoverEdit(header, name, this);
        e->setMaxLength(maxLength);
        // Addresses take Japanese input; the postal code and telephones only digits and signs.
        e->setAttribute(Qt::WA_InputMethodEnabled, kana);
        e->onEnter = [this, text = QString::fromUtf8(guidance)] {
            // Looked up at each entry, so the owner may set showGuidance after construction; left
            // unset, no guidance appears.
            if (showGuidance) {
                showGuidance(text);
            }
        };
        return e;
    };
    DbYubin = field("fTYubin", "郵便番号　入力（８文字以内）", 8, false);
    DbAdd1 = field("fTAdd1", "住所１　入力（３２文字以内）", 64, true);
    DbAdd2 = field("fTAdd2", "住所２　入力（３２文字以内）", 64, true);
    DbTel1 = field("fTTel1", "電話番号１　入力（１５文字以内）", 15, false);
    DbTel2 = field("fTTel2", "電話番号２　入力（１５文字以内）", 15, false);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);

    auto* grid = new QGridLayout;
    int r = 0;
    // Captures r by reference, so the order of the calls below is the order of the rows.
    const auto add = [&](const char* label, QWidget* w) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), r, 0);
        grid->addWidget(w, r++, 1);
    };
    add("提出先名", LbMei1);
    add("", LbMei2);
    add("郵便番号", DbYubin);
    add("住所１", DbAdd1);
    add("住所２", DbAdd2);
    add("電話１", DbTel1);
    add("電話２", DbTel2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TFrTisInfo::Button1Click);
    for (CoverEdit* e : {DbYubin, DbAdd1, DbAdd2, DbTel1, DbTel2}) {
        e->refresh();
    }
    resize(420, sizeHint().height());
    // Done after the resize, since rect() has to give the final size for the dialog to be centred.
    if (parent != nullptr) {
        move(parent->mapToGlobal(parent->rect().center()) - rect().center());
    }
}

void TFrTisInfo::Button1Click() {
    // Enter can trigger the default button without moving the focus out of an edit.
    Button1->setFocus();  // completes a pending entry
    accept();
}

// accept and reject both pass through here, so the commits come before the result is signalled.
void TFrTisInfo::done(int result) {
    // Closing by the title bar or Esc keeps what was typed, as OK does.
    for (CoverEdit* e : {DbYubin, DbAdd1, DbAdd2, DbTel1, DbTel2}) {
        e->commit();
    }
    QDialog::done(result);
}

}  // namespace estimate
