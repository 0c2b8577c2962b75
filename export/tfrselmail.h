// The mail-method dialog and the save confirmation of the mail flows.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "export/exporthost.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace exports {

class TFrmExp;

// "ﾒｰﾙ送信": the mail goes as text in the mail (0) or with an attached file (1).
class TFrSelMail : public QDialog {
    Q_OBJECT

public:
    explicit TFrSelMail(QWidget* parent = nullptr);

    QGroupBox* RbMail = nullptr;  // "送信方法"
    std::array<QRadioButton*, 2> RbMailItems{};
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

    // Nonzero when the Send command opened the dialog: an attachment is saved first, through the
    // save confirmation.
    std::int16_t FAskSave = 0;
    // The estimate window and the export dialog (in mail mode) the confirmation saves and mails
    // through; set by the Send command.
    ExportHost* FWindow = nullptr;
    TFrmExp* FExport = nullptr;

    int Method() const;
    void setMethod(int method);

    // OK: closes, or for an attachment with FAskSave first asks the save confirmation, staying
    // open when that was cancelled.
    void Button1Click();

private:
    QButtonGroup* group_ = nullptr;
};

// "ﾒｰﾙ送信確認": saves the estimate, then mails the saved file through the export dialog.
class TFrDummy : public QDialog {
    Q_OBJECT

public:
    TFrDummy(ExportHost& window, TFrmExp& exportDialog, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

    // "保存してから送信": saves the estimate when it is modified or has never been saved (a
    // cancelled Save As keeps the confirmation open and sends nothing), then mails it.
    void Button1Click();

private:
    ExportHost& window_;
    TFrmExp& export_;
};

}  // namespace exports
