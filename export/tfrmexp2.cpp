/*
 * Adapts the estimate export dialog to purchase orders: text, CSV and web page only, with its own
 * catalogues, default lists and settings file. The base class's button connections reach the
 * handlers here through virtual calls. OK and mail both first check that a field is chosen, then
 * the writers build a job from the material grid held since construction. Storing the settings and
 * closing the dialog are shared between BtnOkClick and the writers, so a change to one of them
 * needs a look at the others.
 */
#include "export/tfrmexp2.h"

#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "core/tfrmdbm.h"
#include "estimate/misdocument.h"
#include "estimate/mismainwindow.h"
#include "export/estimateexport.h"
#include "export/fieldlistmodels.h"
#include "export/mailflows.h"
#include "export/tfrselmail.h"
#include "platform/ui/abort.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "printing/materialreport.h"

namespace exports {

namespace {

// Has no workbook entry, so kinds 0 to 2 still match filter entries 1 to 3.
constexpr std::string_view kOrderSaveFilter =
    "ﾃｷｽﾄ (ﾀﾌﾞ区切り) (*.txt)|*.txt|CSV (ｶﾝﾏ区切り) (*.csv)|*.csv|webﾍﾟｰｼﾞ (*.htm)|*.htm|全てのﾌｧｲﾙ "
    "(*.*)|*.*";

struct OrderHourGlass : BusyCursor {
    ui::HourGlass glass;
};

}  // namespace

// The controls-only base constructor leaves the lists empty for the FormCreate of this class.
TFrmExp2::TFrmExp2(ExportHost& window, printing::MaterialGrid grid, QWidget* parent)
    : TFrmExp(window, ControlsOnly{}, parent), grid_(std::move(grid)) {
    FormCreate();
}

void TFrmExp2::FormCreate() {
    setObjectName("FrmExp2");
    setWindowTitle(QStringLiteral("発注書ﾃｷｽﾄ出力"));
    resize(543, 344);
    // Must come before the settings are read: with three kinds left, a kind 3 passed to setKind
    // ends at 2.
    RemoveKind(3);
    if (core::FrmDbm != nullptr) {
        FSettingsPath = (core::FrmDbm->WorkFolder() / "ExpHat30.dat").string();
    }
    headerCatalogue().setFields(PurchaseOrderHeaderCatalogue());
    lineCatalogue().setFields(PurchaseOrderLineCatalogue());
    headerList().setList(ChosenFieldList(PurchaseOrderDefaultHeaderList()));
    lineList().setList(ChosenFieldList(PurchaseOrderDefaultLineList()));
    for (QTableView* grid : {InGrd1, InGrd2}) {
        grid->setCurrentIndex(grid->model()->index(0, 0));
        grid->setFixedWidth(110);  // a caption column of 90 and the scroll bar
    }
    for (QTableView* grid : {ExpGrd1, ExpGrd2}) {
        grid->setCurrentIndex(grid->model()->index(0, ChosenListModel::CaptionColumn));
    }
    LoadSaveSettings(true);
    BtnDel->setEnabled(!headerList().list().empty() || !lineList().list().empty());
}

// One field on either page is enough; only two empty lists are refused.
bool TFrmExp2::FieldsChosen() {
    if (headerList().list().fields().empty() && lineList().list().fields().empty()) {
        ui::messageBox(std::string(kNoOrderFieldMessage), ui::MessageKind::Warning);
        return false;
    }
    return true;
}

void TFrmExp2::BtnOkClick() {
    if (!FieldsChosen()) {
        return;
    }
    const std::string_view extension = KindExtension(Kind());
    estimate::SaveAsRequest request = window().document().ExportRequest(extension);
    // The orders of one estimate go to several suppliers: each file is proposed under its own.
    const std::string stem = request.fileName.substr(0, request.fileName.size() - extension.size());
    // Puts the supplier between stem and extension. The stem is cut by length, so the proposed
    // name must end in the extension: "A10.csv" less four characters gives "A10".
    request.fileName = printing::PurchaseOrderFileTitle(stem, grid_.SupplierText) + std::string(extension);
    request.filter = std::string(kOrderSaveFilter);
    request.filterIndex = Kind() + 1;
    const std::optional<std::string> chosen = window().mainWindow().chooseSaveAsName(request);
    if (!chosen) {
        return;
    }
    const std::string path = WithKindExtension(*chosen, Kind());
    FExportedPath = path;
    // WriteHtmlFile closes the dialog itself but does not store the settings, while WriteTextFile
    // stores them and leaves the closing to this method.
    if (Kind() == 2) {
        WriteHtmlFile(path);
        LoadSaveSettings(false);
    } else {
        WriteTextFile(path);
        accept();
    }
}

// Also serves kind 2 by passing it on, so the mail callback can call this one method for every
// kind.
void TFrmExp2::WriteTextFile(const std::string& name) {
    const std::string path = WithKindExtension(name, Kind());
    if (Kind() == 2) {
        WriteHtmlFile(path);
        return;
    }
    WritePurchaseOrderText(OrderJob(), path);
    LoadSaveSettings(false);
}

void TFrmExp2::WriteHtmlFile(const std::string& path) {
    WritePurchaseOrderHtml(OrderJob(), path);
    accept();
}

// Filled by position, like the base class's job; of the cover texts only the submission date is
// used.
PurchaseOrderJob TFrmExp2::OrderJob() {
    if (core::FrmDbm == nullptr) {
        throw ExportError("\r\nデータモジュールがありません");
    }
    core::TFrmDbm& dbm = *core::FrmDbm;
    ExportHost& w = window();
    return {
        {dbm.TblKen, dbm.TblHat, dbm.TblSya, dbm.TblHsy},
        grid_,
        w.document().key(),
        Kind(),
        headerList().list().fields(),
        lineList().list().fields(),
        CoverTextsOf(w.document().TblKen, [&w](int code) { return w.ownCompanyName(code); }).submissionDate,
        [] { return std::make_unique<OrderHourGlass>(); }};
}

void TFrmExp2::BtnMailClick() {
    if (!FieldsChosen()) {
        return;
    }
    TFrSelMail method(this);
    method.FAskSave = 0;
    if (window().runDialog(method) != QDialog::Accepted) {
        return;
    }
    estimate::MisMainWindow& main = window().mainWindow();
    const std::string subject = MailSubject();
    if (method.Method() == 1) {
        BtnOkClick();
        // BtnOkClick returns nothing, so the dialog's result tells whether a file was written;
        // after a cancelled save dialog no mail goes out.
        if (result() == QDialog::Accepted) {
            main.SendMapiMail({}, subject, 1, FExportedPath);
        }
        return;
    }
    const std::vector<std::string> body =
        MailBodyLines([this](const std::string& path) { WriteTextFile(path); });
    // The order travels as the mail's text, with an empty attachment name.
    main.SendMapiMail(body, subject, 0, {});
    accept();
}

}  // namespace exports
