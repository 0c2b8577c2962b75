#pragma once

#include <functional>
#include <string>

#include "layouteditor/layoutdocument.h"
#include "layouteditor/tfrmqr2.h"

// The editor's preview and print of the layout being edited, without a window: the layout is
// written to the compact file the preview form reads, in a folder of the run's own, and the form
// renders it.
namespace layouteditor {

// The compact file of a run; its extension keeps the version of the file at 400.
inline constexpr char kPreviewFile[] = "prv001.rp4";

struct LayoutPreviewRequest {
    // True: the preview window; false: the printer.
    bool Preview = true;
    // The printer job's title.
    std::string Title;
    // Where the layout's pictures are looked up.
    std::string PictureFolder;
    int Copies = 1;
    // Called with the form before the file is read, and the preview file's path: the output hooks
    // (ShowPreview, MakePrinterSink, Printer) are set here.
    std::function<void(TFrmQr2& form, const std::string& previewFile)> Prepare;
};

// Writes `layout` to kPreviewFile in a new folder of its own under os::runtimeFolder(), reads it
// into a preview form and runs it for pages 1 to 9999. The folder and the file go whatever the
// outcome. Returns the form's Tag (printing::kPrintFromPreview: the user asked to print from the
// preview). Throws LayoutEditError naming the columns when a detail grid's item is printed twice on
// a band (DuplicateItemColumns), what writing, reading or the output throws, std::runtime_error when
// the folder cannot be made.
int RunLayoutPreview(const LayoutDocument& layout, const LayoutPreviewRequest& request);

}  // namespace layouteditor
