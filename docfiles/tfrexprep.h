// Lists the report layouts embedded in the current estimate's stored file and writes the chosen ones out.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "docfiles/reportextract.h"
#include "docfiles/tfrmcvt1.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace docfiles {

// "レポートファイル展開": the estimate window creates it with the estimate's stored path `fPass`
// and the report folder ("RepDir"), shows it modally and destroys it.
class TFrExpRep : public QDialog {
    Q_OBJECT

public:
    TFrExpRep(std::string fPass, std::string repDir, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;  // "展開先フォルダ"
    QLineEdit* EdFld = nullptr;
    QPushButton* Button1 = nullptr;  // "参照..."
    QLabel* Label2 = nullptr;        // "レポートファイル"
    QLabel* LbNone = nullptr;        // why the list is empty, shown only then
    QListWidget* List1 = nullptr;
    QPushButton* BtOk = nullptr;      // "展開"
    QPushButton* BtSaveAs = nullptr;  // "名前を付けて保存"
    QPushButton* Button2 = nullptr;   // "ｷｬﾝｾﾙ"
    // The save dialog of 名前を付けて保存; replaceable so that the dialog runs without a person.
    SaveDialogRunner SaveDialog1 = runSaveDialog;

    void FormCreate();
    // Reads the embedded names of the stored file into List1; the report folder into EdFld.
    void LoadReportList();
    void ListEmbeddedReports();
    bool IsReportChecked(const std::string& name) const;
    void List1ClickCheck();
    void Button1Click();
    // Writes the checked files into the folder of EdFld; true when the dialog may close.
    bool ExtractReports();
    // Writes each checked file under a name chosen in the save dialog; true when the dialog may close.
    bool SaveReportsAs();
    // 展開 and 名前を付けて保存: the dialog closes once the files are written.
    void BtOkClick();
    void BtSaveAsClick();

private:
    std::string fPass_;
    std::string repDir_;
    std::vector<EmbeddedReport> reports_;
};

}  // namespace docfiles
