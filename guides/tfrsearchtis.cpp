/*
 * Builds the fixed-size customer search dialog and hands its three boxes out as one
 * CustomerSearch. The boxes are the only state: texts() reads them afresh on each call, and the
 * search button uses that same result to decide between accepting and rejecting.
 */
#include "guides/tfrsearchtis.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace guides {

namespace {

// Places a caption and its box at the same left edge, the caption above. The parent passed in owns
// both widgets, so nothing here deletes them.
QLineEdit* addBox(QWidget* parent, const char* name, const char* label, int left, int width, bool ime) {
    auto* caption = new QLabel(QString::fromUtf8(label), parent);
    caption->setGeometry(left, 8, width, 14);
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromUtf8(name));
    box->setGeometry(left, 24, width, 21);
    // The name lines take Japanese input; the phone number only digits.
    box->setAttribute(Qt::WA_InputMethodEnabled, ime);
    if (!ime) {
        box->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    }
    caption->setBuddy(box);
    return box;
}

}  // namespace

TFrSearchTis::TFrSearchTis(QWidget* parent) : QDialog(parent) {
    setObjectName("FrSearchTis");
    setWindowTitle(QString::fromUtf8("提出先　検索"));
    setFixedSize(394, 84);
    EdTei1 = addBox(this, "EdTei1", "提出先上", 8, 140, true);
    EdTei2 = addBox(this, "EdTei2", "提出先下", 154, 140, true);
    EdTel1 = addBox(this, "EdTel1", "電話１", 300, 86, false);
    Button1 = new QPushButton(QString::fromUtf8("検索(&K)"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(226, 54, 78, 24);
    // As the default button it also answers Enter pressed in one of the boxes.
    Button1->setDefault(true);
    Button2 = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ(&C)"), this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(308, 54, 78, 24);
    connect(Button1, &QPushButton::clicked, this, &TFrSearchTis::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

CustomerSearch TFrSearchTis::texts() const {
    // The order of the values must follow the members of CustomerSearch; the texts come out as
    // UTF-8.
    return {EdTei1->text().toStdString(), EdTei2->text().toStdString(), EdTel1->text().toStdString()};
}

void TFrSearchTis::Button1Click() {
    if (texts().empty()) {
        reject();
    } else {
        accept();
    }
}

}  // namespace guides
