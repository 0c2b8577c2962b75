// The master list print dialog: range of codes, column count, A4 or B4, printer and paper, then
// print or preview one of the master lists. It stays open for any number of runs.
#pragma once

#include <QDialog>
#include <QPageSize>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "printing/printerpaperbox.h"
#include "printing/printrange.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QSpinBox;

namespace core {
class TFrmDbm;
}

namespace printing {

class TFrmPMsg2;

// What the dialog needs of the main window.
class MasterListDialogHost {
public:
    virtual ~MasterListDialogHost() = default;
    virtual PrintRangeSettings& PrtDlg1() = 0;
    // The printer set-up; true when confirmed.
    virtual bool PrinterSetup() = 0;
    virtual core::TFrmDbm& Dbm() = 0;
};

// One run of a list as the dialog asks for it.
struct MasterListRunRequest {
    int ListNo = 0;
    bool B4 = false;
    int First = 0;
    int Last = 0;
    int Columns = 1;
    bool Preview = false;
    PrintRangeSettings Range;  // pages and copies
    std::string Title;         // the print job's title
};

// Creates the list form, links it to the progress dialog, runs it and returns its tag (0 done,
// 1 cancelled, 4 print asked from the preview). Throws what the run throws.
int RunMasterListForm(const MasterListRunRequest& request, core::TFrmDbm& dbm, TFrmPMsg2& progress,
                      QWidget* owner);

class TFrmPg3 : public QDialog {
    Q_OBJECT

public:
    // Without a catalog the machine's printers, without a printer the program's current printer.
    explicit TFrmPg3(MasterListDialogHost& host, QWidget* parent = nullptr,
                     const print::PrinterCatalog* catalog = nullptr, QPrinter* printer = nullptr);
    ~TFrmPg3() override;

    std::int16_t ListNo = 5;
    int Tag = 0;

    QGroupBox* GroupBox3;
    QLabel* Label7;
    QLabel* LPrtName;
    QLabel* Label2;
    QComboBox* cPName;
    QGroupBox* GroupBox1;
    QLineEdit* Edit1;
    QLabel* Label1;
    QLineEdit* Edit2;
    QGroupBox* GroupBox2;
    QSpinBox* Edit3;    // the column count, 1-9 (0 is shown as typed and refused at the run)
    QSpinBox* UpDown1;  // the same spin box
    QGroupBox* RgPaper1;
    QButtonGroup* RgPaper1Items;  // 0 A4, 1 B4 landscape
    QPushButton* BtnPrt;
    QPushButton* Button2;
    QPushButton* BtnPre;
    QPushButton* BtnSet;

    // The list run; replaceable (tests). Unset: RunMasterListForm.
    std::function<int(const MasterListRunRequest& request, TFrmPMsg2& progress)> RunList;

    void FormCreate();
    void FormShow();
    // Digits, Backspace, Enter and Escape pass; anything else is refused with a beep. True when
    // the key is to be dropped.
    bool Edit1KeyPress(QChar key);
    void BtnPreClick(QPushButton* sender);
    void BtnSetClick();
    void ShowPrinterPapers();
    void cPNameChange(int index);

    // The opener's preparation for list `no`: caption, list number, and which of the column
    // count and the paper kind the list offers.
    void PrepareForList(int no);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Steps 3 to 12 of a run; the clean-up also when it throws.
    void RunWithProgress(const MasterListRunRequest& request);
    // The paper the chosen kind is drawn for (0 A4, 1 B4), where the printer has it.
    void ChooseFormPaper(int kind);

    MasterListDialogHost& host_;
    std::unique_ptr<PrinterPaperBox> paperBox_;
    // The printer's paper before a paper kind chose one; put back when the dialog goes, unless the
    // user chose a paper or printer since.
    std::optional<QPageSize> paperBeforeKind_;
    bool showHandlerAttached_ = true;
};

}  // namespace printing
