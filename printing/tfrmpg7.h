// The estimate list print dialog "件名一覧表　印刷": the layout files of the list in the layout
// folder, the current printer and its paper, and the print and preview commands for the files of
// the estimate-file list window.
#pragma once

#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "printing/layoutlistdialog.h"
#include "printing/printerpaperbox.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPrinter;
class QPushButton;

namespace core {
class TFrmDbm;
}

namespace printing {

class EstimateListView;
class TFrmQr7;

class TFrmPg7 : public LayoutListDialog {
    Q_OBJECT

public:
    // The run reads the list window and the data module's tables. Without a catalog the
    // machine's printers, without a printer the program's current printer.
    TFrmPg7(ListPrintHost& host, core::TFrmDbm& dbm, const EstimateListView& list, QWidget* parent = nullptr,
            const print::PrinterCatalog* catalog = nullptr, QPrinter* printer = nullptr);
    ~TFrmPg7() override;

    std::int16_t ReportKind = 6;
    int Tag = 0;

    QGroupBox* GroupBox1;
    QLabel* LPrtName;
    QComboBox* cPName;
    QPushButton* Button1;

    // Called with the report form of a run once the dialog has linked its progress dialog,
    // preview and warnings, before the layout is read (tests send the output elsewhere).
    std::function<void(TFrmQr7&)> PrepareReport;

    void FormCreate();
    void ListReportFiles();
    void ShowPrinterPapers();
    void cPNameChange(int index);
    void Button1Click();
    void FormClose();
    void BtnPreClick(QPushButton* sender);

protected:
    void done(int result) override;

private:
    void stepAside(bool aside);

    core::TFrmDbm& dbm_;
    const EstimateListView& list_;
    std::unique_ptr<PrinterPaperBox> paperBox_;
    std::optional<QPoint> asideAt_;  // where the frame was when the dialog stepped aside
};

}  // namespace printing
