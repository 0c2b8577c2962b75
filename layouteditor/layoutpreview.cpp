#include "layouteditor/layoutpreview.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

#include "layouteditor/gridcolumns.h"
#include "layouteditor/layoutfiles.h"
#include "platform/os/folders.h"
#include "printables/tzeprintablesize.h"

namespace layouteditor {

int RunLayoutPreview(const LayoutDocument& layout, const LayoutPreviewRequest& request) {
    // The report would refuse the item printed twice by the name of its printable; the user knows
    // the column by its caption.
    if (const std::string duplicates = DuplicateItemColumnsMessage(DuplicateItemColumns(layout));
        !duplicates.empty()) {
        throw LayoutEditError(duplicates);
    }
    // Each run has a folder of its own: two editors never read each other's file, and the shared
    // report folder is neither written nor left with a stray layout after a crash.
    QTemporaryDir folder(QString::fromStdString(os::runtimeFolder()) + QStringLiteral("preview-XXXXXX"));
    if (!folder.isValid()) {
        throw std::runtime_error("プレビュー用のフォルダを作成できません。\n" +
                                 folder.errorString().toStdString());
    }
    const std::string file = QDir(folder.path()).filePath(QString::fromLatin1(kPreviewFile)).toStdString();
    WriteCompactLayoutFile(layout, file);

    auto form = std::make_unique<TFrmQr2>();
    form->PreviewMode = request.Preview;
    form->QR0.ReportTitle = request.Title;
    form->QR0.PrinterSettings.FirstPage = 1;
    form->QR0.PrinterSettings.LastPage = 9999;
    form->QR0.PrinterSettings.Copies = request.Copies;
    form->SampleLayout = &layout;
    form->PictureFolder = request.PictureFolder;
    if (request.Prepare) {
        request.Prepare(*form, file);
    }
    form->LoadPreviewLayout(file, printables::kScreenPixelsPerInch);
    form->RunPages();
    return form->Tag;
}

}  // namespace layouteditor
