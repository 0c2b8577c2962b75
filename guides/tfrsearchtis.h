// The customer search of the code guide: name and phone texts that narrow the customer list.
#pragma once

#include <QDialog>

#include "guides/codeguide.h"

class QLineEdit;
class QPushButton;

namespace guides {

// "提出先　検索": the customer search of the code guide. Three texts: name line 1, name line 2
// and phone number 1. "検索(&K)" closes it accepted when at least one holds text, else as
// cancelled.
class TFrSearchTis : public QDialog {
    Q_OBJECT

public:
    explicit TFrSearchTis(QWidget* parent = nullptr);

    // The texts as typed.
    CustomerSearch texts() const;

    void Button1Click();

    QLineEdit* EdTei1 = nullptr;
    QLineEdit* EdTei2 = nullptr;
    QLineEdit* EdTel1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

}  // namespace guides
