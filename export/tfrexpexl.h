// The fixed-layout spreadsheet export: the layout, its options and the texts of the pages.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "export/excelexportoptions.h"
#include "export/excellayouts.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace exports {

// The save dialog's request (the main window's SaveDlg1).
struct ExcelFileRequest {
    std::string filter;  // "caption|*.ext"
    std::string defaultExtension;
    std::string fileName;
};

// What the dialog needs of the estimate window and the main window.
class ExcelExportHost {
public:
    virtual ~ExcelExportHost() = default;
    // The work folder (the alias "ZOLTINI6"), where "M7expexl.dat" lives.
    virtual std::filesystem::path workFolder() const = 0;
    // The main window's save dialog; nothing when cancelled.
    virtual std::optional<std::string> chooseFile(const ExcelFileRequest& request) = 0;
    virtual ExcelEstimateWindow estimateWindow() const = 0;
    virtual core::TFrmDbm* dataModule() const = 0;
};

inline constexpr std::string_view kExcelFilter = "ｴｸｾﾙﾌｧｲﾙ (*.xlsx)|*.xlsx";
inline constexpr std::string_view kExcelExtension = "xlsx";

// "エクセルファイル出力": created by the estimate window's command, loaded from M7expexl.dat,
// shown modally; OK asks for the workbook's name, stores the settings and runs the layout's writer.
class TFrExpExl : public QDialog {
    Q_OBJECT

public:
    TFrExpExl(ExcelExportHost& host, QWidget* owner);

    void FormCreate();
    void LoadSettings();
    void SaveSettings();
    void CbHyodaiChange();
    void BtOkClick();
    // Runs the writer of CbPaper's layout on `fileName` under a progress box; nothing without a
    // layout. False when the user stopped the run: no file is written (an existing one stays as it
    // was) and a message says so.
    bool WriteByLayout(const std::string& fileName);

    // The controls' state as the writers and the settings file see it.
    ExcelExportOptions options() const;
    void setOptions(const ExcelExportOptions& options);

    // Where WriteByLayout finds a layout's writer (tests put recorders here).
    std::function<ExcelWriterFn(ExcelWriter)> writerFor = excelWriter;

    QPushButton *BtOk = nullptr, *BtCancel = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr, *GroupBox4 = nullptr,
              *GroupBox10 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *LbHyodai = nullptr;
    QComboBox *CbPaper = nullptr, *CbHyodai = nullptr;
    QCheckBox *CbKeisen = nullptr, *CbPageBreak = nullptr, *CbSheet = nullptr, *CbSiki = nullptr,
              *CbSpeed1 = nullptr;
    QLineEdit *EdHyodai = nullptr, *EdMMoji1 = nullptr, *EdMMoji2 = nullptr, *EdMMoji3 = nullptr,
              *EdJiyo = nullptr, *EdKei = nullptr, *EdZenyo = nullptr;

    // "HinUBFlg" of the program's registry section "6.0", read at creation.
    bool FHinUBFlg = true;

private:
    ExcelExportHost& host_;
};

}  // namespace exports
