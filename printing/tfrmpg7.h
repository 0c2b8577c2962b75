// The estimate list print dialog "件名一覧表　印刷": the layout files of the list in the layout
// folder, the current printer and its paper, and the print and preview commands for the files of
// the estimate-file list window.
#pragma once

#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printing/printerpaperbox.h"
#include "printing/tfrmpg2.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPrinter;
class QPushButton;

namespace core {
class TFrmDbm;
}

namespace printing {

class EstimateListView;
class TFrmQr7;

class TFrmPg7 : public QDialog {
    Q_OBJECT

public:
    // The run reads the list window and the data module's tables. Without a catalog the
    // machine's printers, without a printer the program's current printer.
    TFrmPg7(ListPrintHost& host, core::TFrmDbm& dbm, const EstimateListView& list, QWidget* parent = nullptr,
            const print::PrinterCatalog* catalog = nullptr, QPrinter* printer = nullptr);
    ~TFrmPg7() override;

    std::int16_t ReportKind = 6;
    int Tag = 0;
    // One per ListBox1 entry: "11" or "10" (the resolution option applies) and the paper text.
    std::vector<std::string> Attributes;

    QGroupBox* GroupBox1;
    QLabel* LPrtName;
    QComboBox* cPName;
    QGroupBox* GroupBox2;
    QLabel* LbKami;
    QListWidget* ListBox1;
    QPushButton* BtnPrt;
    QPushButton* Button2;
    QPushButton* BtnPre;
    QPushButton* Button1;
    QGroupBox* GroupBox3;
    QCheckBox* cbDefault;
    QGroupBox* GrLGrid;
    QCheckBox* CbFPixel;

    // Called with the report form of a run once the dialog has linked its progress dialog,
    // preview and warnings, before the layout is read (tests send the output elsewhere).
    std::function<void(TFrmQr7&)> PrepareReport;

    void FormCreate();
    void ListReportFiles();
    void ShowPrinterPapers();
    void cPNameChange(int index);
    void FormShow();
    void ListBox1Click();
    void Button1Click();
    void FormClose();
    void BtnPreClick(QPushButton* sender);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void stepAside(bool aside);

    ListPrintHost& host_;
    core::TFrmDbm& dbm_;
    const EstimateListView& list_;
    std::unique_ptr<PrinterPaperBox> paperBox_;
    bool showHandlerAttached_ = true;
    std::optional<QPoint> asideAt_;  // where the frame was when the dialog stepped aside
};

}  // namespace printing
