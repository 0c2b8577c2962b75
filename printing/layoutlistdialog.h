// What the two list print dialogs have in common: the layout files of one report kind in the
// layout folder with the paper each was designed for, the paper and resolution options, and the
// print, cancel and preview buttons.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "printing/printrange.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace printing {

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

class LayoutListDialog : public QDialog {
    Q_OBJECT

public:
    // One per ListBox1 entry: "11" or "10" (the resolution option applies) and the paper text.
    std::vector<std::string> Attributes;

    QGroupBox* GroupBox2 = nullptr;
    QLabel* LbKami = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* BtnPrt = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* BtnPre = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QCheckBox* cbDefault = nullptr;
    QGroupBox* GrLGrid = nullptr;
    QCheckBox* CbFPixel = nullptr;

    void FormShow();
    // The chosen file's paper, and whether the resolution option applies to it.
    void ListBox1Click();

protected:
    explicit LayoutListDialog(ListPrintHost& host, QWidget* parent);

    // Creates the file list, the two options and the print, cancel and preview buttons, in this
    // order (which is the order of the focus chain), for the dialog to lay out.
    void createLayoutList();
    // The resolution option as the screen allows it: its other caption on a 120 dpi screen, off on
    // a screen of neither 96 nor 120 dpi.
    void FitResolutionOption();
    // Lists the layout files of `reportKind` in the layout folder, the first one chosen; with none
    // the print and preview buttons are off. Files that were passed over are named in a warning.
    void fillLayoutList(int reportKind);
    // The chosen layout file in the layout folder.
    std::string chosenLayoutFile() const;
    // The resolution the layouts were designed for: the screen's, or the other of 96 and 120 when
    // the option is on.
    int designDpi() const;

    void showEvent(QShowEvent* event) override;

    ListPrintHost& host_;
    // Off while the dialog steps aside for a run or the printer set-up.
    bool showHandlerAttached_ = true;
};

}  // namespace printing
