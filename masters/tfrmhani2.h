// The code range dialog of the item master window, and the base of its code change and data delete dialogs.
#pragma once

#include <QDialog>
#include <QLineEdit>

class QGridLayout;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace masters {

// An edit that takes only digits (and the keys that move or end the entry); any other key beeps.
class DigitEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit DigitEdit(QWidget* parent = nullptr, bool allowMinus = false);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool allowMinus_;
};

// "範囲指定": a start and an end item code within the opener's class filter.
class TFrmHani2 : public QDialog {
    Q_OBJECT

public:
    explicit TFrmHani2(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;  // "品ｺｰﾄﾞ"
    DigitEdit* eStrHin = nullptr;
    DigitEdit* eEndHin = nullptr;
    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "ｷｬﾝｾﾙ"
    int FClassNo = 0;                // the opener's class filter; 0 = all

    // Checks the range; true (and the modal result OK) when it is accepted, else the refusal was
    // shown and the edit in question has the focus.
    bool CheckRange();
    // "OK": the range check; the derived dialogs do their work after it.
    virtual void Button1Click();

    int StartCode() const;
    int EndCode() const;

protected:
    // Rows below the range edits for the derived dialogs' controls.
    QGridLayout* body() const { return body_; }

private:
    QGridLayout* body_ = nullptr;
};

}  // namespace masters
