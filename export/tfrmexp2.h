// The purchase-order export dialog: a supplier's rows of the material summary as tab text, CSV or a web page.
#pragma once

#include <string>

#include "export/purchaseorder.h"
#include "export/tfrmexp.h"
#include "printing/materialreport.h"

namespace exports {

// "発注書ﾃｷｽﾄ出力": exports the rows of the estimate window's material summary as shown (narrowed
// to one supplier) with chosen header, own-company and total fields; the choices are kept in
// "ExpHat30.dat" of the work folder. Ids are print-item numbers.
class TFrmExp2 : public TFrmExp {
    Q_OBJECT

public:
    // `grid`: the material page as shown, titles in row 0.
    TFrmExp2(ExportHost& window, printing::MaterialGrid grid, QWidget* parent = nullptr);

    void FormCreate();
    // False, after saying so, when neither list holds a field.
    bool FieldsChosen();
    // "出力": asks for the file and writes it; closes with OK when written.
    void BtnOkClick() override;
    // "ﾒｰﾙ送信...": the purchase order as an attached file or as the text of the mail, always
    // handed to the mail program.
    void BtnMailClick() override;
    // Tab text or CSV, then the settings; kind 2 hands over to WriteHtmlFile.
    void WriteTextFile(const std::string& path) override;
    // The web page; closes the dialog with OK. The settings are the caller's.
    void WriteHtmlFile(const std::string& path) override;

    const printing::MaterialGrid& grid() const { return grid_; }

private:
    PurchaseOrderJob OrderJob();

    printing::MaterialGrid grid_;
};

}  // namespace exports
