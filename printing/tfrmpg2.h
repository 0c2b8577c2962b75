// The item-master list print dialog "品名ﾏｽﾀ 印刷": the layout files of the list in the layout
// folder, a range of item codes, and the print and preview commands.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "printing/printrange.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace core {
class TFrmDbm;
}

namespace printing {

class TFrmQr4;

// What the list dialogs need of the main window.
class ListPrintHost {
public:
    virtual ~ListPrintHost() = default;
    // The layout folder ("RepDir"), read anew each time.
    virtual std::string LayoutFolder() = 0;
    virtual PrintRangeSettings& PrtDlg1() = 0;
    // The printer set-up; true when confirmed.
    virtual bool PrinterSetup() = 0;
};

class TFrmPg2 : public QDialog {
    Q_OBJECT

public:
    // The run reads the data module's item-master tables.
    TFrmPg2(ListPrintHost& host, core::TFrmDbm& dbm, QWidget* parent = nullptr);

    std::int16_t ReportKind = 4;
    int Tag = 0;
    // One per ListBox1 entry: "11" or "10" (the resolution option applies) and the paper text.
    std::vector<std::string> Attributes;

    QGroupBox* GroupBox1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QGroupBox* GroupBox2;
    QLabel* LbKami;
    QListWidget* ListBox1;
    QPushButton* BtnPrt;
    QPushButton* Button2;
    QPushButton* BtnPre;
    QPushButton* BtnSet;
    QGroupBox* GroupBox3;
    QCheckBox* cbDefault;
    QGroupBox* GrLGrid;
    QCheckBox* CbFPixel;

    // Called with the report form of a run once the dialog has linked its progress dialog and
    // preview, before the layout is read (tests send the output elsewhere).
    std::function<void(TFrmQr4&)> PrepareReport;

    void ListReportFiles();
    void FormCreate();
    void FormShow();
    void ListBox1Click();
    // True when the key passes into a code edit.
    bool Edit1KeyPress(int key, const QString& text);
    void BtnSetClick();
    void BtnPreClick(QPushButton* sender);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ListPrintHost& host_;
    core::TFrmDbm& dbm_;
    bool showHandlerAttached_ = true;
};

}  // namespace printing
