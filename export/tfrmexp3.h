// The material-totals export dialog: the material summary as tab text, CSV, a web page or a workbook.
#pragma once

#include <string>

#include "export/materialexport.h"
#include "export/tfrmexp.h"
#include "printing/materialreport.h"

namespace exports {

// "材料集計表ﾃｷｽﾄ出力": the estimate export dialog with the summary's columns as its line
// catalogue, the cover fields as its header catalogue and its choices kept in "ExpZai50.dat" of the
// work folder. It writes `grid`, the material summary as the window shows it, taken when the
// dialog opens (the window cannot change under the modal dialog). It stays open after an export,
// so several files can be written before ｷｬﾝｾﾙ closes it.
//
//   TFrmExp3 dialog(host, estimate::MaterialGridOf(*window, nullptr));
//   dialog.exec();
class TFrmExp3 : public TFrmExp {
    Q_OBJECT

public:
    TFrmExp3(ExportHost& window, printing::MaterialGrid grid, QWidget* parent = nullptr);

    void FormCreate();
    // Asks for the file, writes it in the chosen kind and stores the settings. A missing estimate
    // header is told in a message and the settings are still stored; a cancelled save dialog
    // stores nothing.
    void BtnOkClick() override;

    void WriteText(const std::string& path);
    void WriteHtml(const std::string& path);
    void WriteExcel(const std::string& path);

    // The export as the writers take it, from the dialog's current choices.
    MaterialExport MaterialJob();

private:
    // Shows "ファイルの出力に失敗しました。" when a writer found no header row.
    void Written(bool written);

    printing::MaterialGrid grid_;
};

}  // namespace exports
