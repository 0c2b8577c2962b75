/*
 * Turns the choices of a dialog built on shared export controls into a MaterialExport and hands it
 * to the text, HTML or workbook writer that the chosen kind selects. Construction fills the lists
 * from the material catalogues and then loads the stored settings over them. An export builds a
 * new job from the controls and the grid kept since opening, and the settings are stored once the
 * writer has returned.
 */
#include "export/tfrmexp3.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <optional>
#include <utility>

#include "core/tfrmdbm.h"
#include "estimate/misdocument.h"
#include "estimate/mismainwindow.h"
#include "export/fieldlistmodels.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

namespace exports {

namespace {

// The glass member lives as long as the object, so a writer holding it as a BusyCursor shows the
// wait cursor until it drops the pointer.
struct MaterialHourGlass : BusyCursor {
    ui::HourGlass glass;
};

}  // namespace

TFrmExp3::TFrmExp3(ExportHost& window, printing::MaterialGrid grid, QWidget* parent)
    : TFrmExp(window, ControlsOnly{}, parent), grid_(std::move(grid)) {
    FormCreate();
}

void TFrmExp3::FormCreate() {
    setObjectName("FrmExp3");
    setWindowTitle(QStringLiteral("材料集計表ﾃｷｽﾄ出力"));
    // The base dialog's mail routine exports detail-table fields by the line ids, which here name
    // summary columns; the button is not offered.
    BtnMail->hide();
    // Set before LoadSaveSettings(true) at the end, which has to find this dialog's own file.
    if (core::FrmDbm != nullptr) {
        FSettingsPath = (core::FrmDbm->WorkFolder() / "ExpZai50.dat").string();
    }
    lineCatalogue().setFields(MaterialLineCatalogue());
    lineList().setList(ChosenFieldList(MaterialLineCatalogue()));
    // RenumberRows takes no argument, so the matching page is put in front before each call. The
    // header page comes last and is in front when the settings load.
    PgCtrl1->setCurrentWidget(TabSheet2);
    RenumberRows();
    PgCtrl1->setCurrentWidget(TabSheet1);
    headerCatalogue().setFields(MaterialCoverCatalogue());
    headerList().setList(ChosenFieldList(MaterialCoverCatalogue()));
    RenumberRows();
    for (QTableView* grid : {InGrd1, InGrd2}) {
        grid->setCurrentIndex(grid->model()->index(0, 0));
    }
    for (QTableView* grid : {ExpGrd1, ExpGrd2}) {
        grid->setCurrentIndex(grid->model()->index(0, ChosenListModel::CaptionColumn));
    }
    // Comes last: the stored choices would otherwise be overwritten by the default lists filled
    // above.
    LoadSaveSettings(true);
}

void TFrmExp3::BtnOkClick() {
    estimate::SaveAsRequest request = window().document().ExportRequest(KindExtension(Kind()));
    request.filter = std::string(kSaveFilter);
    // Filter indexes count from 1 and kinds from 0, so kind 2, the web page, asks for filter 3.
    request.filterIndex = Kind() + 1;
    // The dialog completes a bare name with the kind's extension before it asks about replacing
    // an existing file, so the question is about the file that will be written.
    request.defaultExtension = std::string(KindExtension(Kind()).substr(1));
    const std::optional<std::string> chosen = window().mainWindow().chooseSaveAsName(request);
    if (!chosen) {
        return;
    }
    // The kind comes from the dialog's controls, so picking another filter while saving does not
    // change which writer runs.
    const std::string path = MaterialExportName(*chosen, Kind());
    switch (Kind()) {
        case 0:
        case 1:
            WriteText(path);
            break;
        case 2:
            WriteHtml(path);
            break;
        default:
            WriteExcel(path);
            break;
    }
    // Also reached when Written has reported a failure; an ExportError from MaterialJob skips it.
    LoadSaveSettings(false);
}

void TFrmExp3::WriteText(const std::string& path) {
    Written(exports::WriteText(MaterialJob(), path));
}

void TFrmExp3::WriteHtml(const std::string& path) {
    Written(exports::WriteHtml(MaterialJob(), path));
}

void TFrmExp3::WriteExcel(const std::string& path) {
    Written(exports::WriteExcel(MaterialJob(), path));
}

void TFrmExp3::Written(bool written) {
    if (!written) {
        ui::messageBox({"ファイルの出力に失敗しました。", {}, ui::MessageKind::Error, ui::Buttons::Ok, true});
    }
}

MaterialExport TFrmExp3::MaterialJob() {
    if (core::FrmDbm == nullptr) {
        throw ExportError("\r\nデータモジュールがありません");
    }
    ExportHost& w = window();
    MaterialExport job(core::FrmDbm->TblKen, w.document().key());
    job.kind = Kind();
    job.cover = CbHyousi->isChecked();
    job.coverList = headerList().list();
    job.lineList = lineList().list();
    job.coverTexts = CoverTextsOf(w.document().TblKen, [&w](int code) { return w.ownCompanyName(code); });
    // A copy, not a move: the dialog stays open and the next export needs the grid again.
    job.grid = grid_;
    for (int c = 0; c < printing::kMaterialGridColumns; ++c) {
        job.widths[static_cast<std::size_t>(c)] = w.materialColumnWidth(c);
    }
    job.itemHeading = w.materialItemHeading();
    // A factory, so the wait cursor appears when the writer calls it and not while the job is
    // being built.
    job.busy = [] { return std::make_unique<MaterialHourGlass>(); };
    return job;
}

}  // namespace exports
