// The estimate browser: lists a folder's estimate files with their cover data, to open or delete.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/deferredexit.h"
#include "printing/tfrmqr7.h"
#include "shell/estimatelist.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace shell {

// The estimate-file browser: lists the estimate files (or the recovery copies) of a folder with
// their cover data, to sort, filter, search, delete and choose the files the main window opens.
// The list print reads it through printing::EstimateListView.
class TFrmHyo3 : public QDialog, public printing::EstimateListView {
    Q_OBJECT
public:
    struct Host {
        std::filesystem::path workFolder;  // M8HYO.dat and pathlog.dat
        std::string datDir;                // the settings file's estimate folder
        // The masters for the filter dialog and the status line; empty lists without a data module.
        std::function<MasterLists()> masters;
        // The list print dialog over this list; unset: the list cannot be printed.
        std::function<void(TFrmHyo3&)> printList;
    };

    TFrmHyo3(Host host, QWidget* owner);
    ~TFrmHyo3() override;

    // Set by the opener before RefreshList.
    std::string Folder;
    bool BackupMode = false;

    bool FilterOn = false;
    ListFilter Filter;  // FilterJyuKu ... FilterSyaCD and Extensions
    std::string NameSearch;

    void RefreshList();
    void ShowFilterStatus();
    // A click on header button SpBtn`column` (1-13).
    void SpBtnClick(int column);

    void BtnOpenClick();
    void BtnFldClick();
    void BtnSiboClick();
    void BtnAllClick();
    void BtnKenClick();
    void BtnDelClick();
    void btnPrtClick();
    void eFldNameExit();
    void CbSubClick();

    // What OK chose: the marked rows, else the current one (the recovery list: the current one).
    std::vector<std::filesystem::path> chosenFiles() const;
    const std::vector<ListRow>& rows() const { return rows_; }
    // Rows are counted from 0 here; the grid's title row is its header.
    void pressRow(int row, Qt::KeyboardModifiers modifiers);

    // printing::EstimateListView
    std::vector<printing::EstimateListRow> ListRows() const override;
    std::string FolderBoxText() const override;
    std::string ListFolder() const override;
    printing::EstimateListSelection ListSelection() const override;
    // Where the view record and the folder history are kept.
    std::filesystem::path viewRecordFile() const;
    std::filesystem::path pathLogFile() const;

    QTableWidget* StrGrd1 = nullptr;
    QComboBox* eFldName = nullptr;
    QComboBox* cbSort = nullptr;
    QCheckBox* CbSub = nullptr;
    QPushButton *BtnOpen = nullptr, *BtnFld = nullptr, *BtnSibo = nullptr, *BtnAll = nullptr,
                *BtnKen = nullptr, *BtnDel = nullptr, *btnPrt = nullptr, *BtnCancel = nullptr;
    QLabel* lStatus = nullptr;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void fillGrid();
    void paintMarks();
    void setFolder(const std::string& folder);

    Host host_;
    std::vector<ListRow> rows_;
    SortState sort_;
    MarkState marks_;
    std::vector<std::string> history_;
    ui::DeferredExit exits_;
};

// The browser while it is open (the list print reads it).
inline TFrmHyo3* FrmHyo3 = nullptr;

}  // namespace shell
