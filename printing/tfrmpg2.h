// The item-master list print dialog "品名ﾏｽﾀ 印刷": the layout files of the list in the layout
// folder, a range of item codes, and the print and preview commands.
#pragma once

#include <cstdint>
#include <functional>

#include "printing/layoutlistdialog.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace core {
class TFrmDbm;
}

namespace printing {

class TFrmQr4;

class TFrmPg2 : public LayoutListDialog {
    Q_OBJECT

public:
    // The run reads the data module's item-master tables.
    TFrmPg2(ListPrintHost& host, core::TFrmDbm& dbm, QWidget* parent = nullptr);

    std::int16_t ReportKind = 4;
    int Tag = 0;

    QGroupBox* GroupBox1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* BtnSet;

    // Called with the report form of a run once the dialog has linked its progress dialog and
    // preview, before the layout is read (tests send the output elsewhere).
    std::function<void(TFrmQr4&)> PrepareReport;

    void ListReportFiles();
    void FormCreate();
    // True when the key passes into a code edit.
    bool Edit1KeyPress(int key, const QString& text);
    void BtnSetClick();
    void BtnPreClick(QPushButton* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    core::TFrmDbm& dbm_;
};

}  // namespace printing
