// The estimate print dialog "印刷": the ten layout slots of the current estimate, the printer and
// its papers, the print options, and the print, preview and image-file commands of a report kind.
#pragma once

#include <QDialog>
#include <QPoint>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printing/layoutslots.h"
#include "printing/printerpaperbox.h"
#include "printing/reportrun.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace db {
class Table;
}

namespace printing {

// What the dialog needs of the estimate window and the main window.
class PrintDialogHost {
public:
    virtual ~PrintDialogHost() = default;
    // The estimate window's header table (M8KENMEI), positioned on the estimate.
    virtual db::Table& HeaderTable() = 0;
    virtual bool MaterialPageActive() const = 0;
    virtual std::string WindowCaption() const = 0;
    // The third panel of the estimate window's status bar.
    virtual void ShowStatusPrintDate(const std::string& text) = 0;
    // The slot names of the installation defaults (settings record fPPat1-fPPat10).
    virtual std::vector<std::string> DefaultSlotNames() = 0;
    // The layout folder ("RepDir"), read anew each time.
    virtual std::string LayoutFolder() = 0;
    virtual PrintRangeSettings& PrtDlg1() = 0;
    // The printer set-up; true when confirmed.
    virtual bool PrinterSetup() = 0;
    // Prepares the tables, runs the kind's report form and returns its tag (0 done, 1 cancelled,
    // 4 print asked from the preview). Throws on failure.
    virtual int RunReport(const ReportRunRequest& request) = 0;
    // The supplier box's text of the material page ("code name"), which a purchase order is for;
    // empty where there is none.
    virtual std::string OrderSupplierText() const { return {}; }
    // Runs `write` on the header and leaves the estimate's changed mark as it was: for what the
    // dialog notes of a run (the date of the last print), which is no edit of the estimate.
    virtual void KeepChangedMark(const std::function<void()>& write) { write(); }
    // A line every page of the estimate's reports carries above its top margin; empty: none.
    virtual std::string PageNote() const { return {}; }
};

// "保存するﾚﾎﾟｰﾄﾌｧｲﾙを選択": which slots' layout files an estimate saved with layouts carries.
class TFrSelRep : public QDialog {
    Q_OBJECT

public:
    explicit TFrSelRep(QWidget* parent = nullptr);

    QListWidget* CkRep2;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
};

class TFrmPg1 : public QDialog {
    Q_OBJECT

public:
    explicit TFrmPg1(PrintDialogHost& host, QWidget* parent = nullptr);

    char ReportKind = '1';
    RepGrid RepGrd1;
    std::array<bool, SlotCount> RepSaveFlags{};
    int Tag = 0;

    QLabel* LPrtName;
    QComboBox* cPName;
    QListWidget* ListBox1;
    QLabel* LbKind;
    QLabel* LbKami;
    QPushButton* Button6;
    QPushButton* BtnDel;
    QPushButton* BtInit;
    QPushButton* Button2;
    QPushButton* Button1;
    QCheckBox* cbDefault;
    QCheckBox* cbOut;
    QCheckBox* CbDate;
    QCheckBox* CbGroup;
    QCheckBox* CbFPixel;
    QGroupBox* RbBukake1;
    QButtonGroup* RbBukake1Items;
    QCheckBox* CbFu1;
    QFrame* shFu1;
    QRadioButton* RbFu1;
    QRadioButton* RbFu2;
    QGroupBox* RgKou;
    QButtonGroup* RgKouItems;
    QPushButton* BtnPrt;
    QPushButton* BtnPre;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

    // Replaceable choosers (tests answer them): the layout file to register, the image file to
    // write, the colour of negative numbers. Empty results mean cancelled.
    std::function<std::string(const std::string& folder)> ChooseLayoutFile;
    std::function<std::string(const std::string& suggested)> ChooseImageFile;
    std::function<std::optional<unsigned>(unsigned current)> ChooseColour;
    // The save-flags sub-dialog; nullopt when cancelled.
    std::function<std::optional<std::array<bool, SlotCount>>(const std::vector<std::string>& lines,
                                                             const std::array<bool, SlotCount>& flags)>
        SelectSaveFlags;

    void FormCreate();
    void FormShow();
    void RefreshFileInfo();
    void ShowPrinterPapers();
    void ListBox1Click();
    void Button6Click();
    void BtnDelClick();
    void BtInitClick();
    void Button2Click();
    void Button1Click();
    void cPNameChange(int index);
    void cbOutClick();
    void CbFu1Click();
    void shFu1MouseUp();
    void BtnOkClick();
    void BtnPreClick(QPushButton* sender);

    int SelectedSlot() const;  // 1-10, 0 for none
    unsigned NegativeColour() const { return negativeColour_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void selectSlot(int slot);
    void setSlotLine(int slot, const std::string& name);
    // Stores the layout name of a slot (1-based) in the estimate header.
    void storeSlotName(int slot);
    // Stores the save ticks (and the names of the ticked slots) in the estimate header.
    void storeSaveFlags();
    void storeLastRun(int slot, bool printed);
    // Hides the dialog for a run or the printer set-up, and shows it again.
    void stepAside(bool aside);

    PrintDialogHost& host_;
    unsigned negativeColour_ = 0xFF0000;
    std::unique_ptr<PrinterPaperBox> paperBox_;
    bool showHandlerAttached_ = true;
    std::optional<QPoint> asideAt_;  // where the frame was when the dialog stepped aside
};

}  // namespace printing
