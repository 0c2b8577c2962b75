#pragma once

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <algorithm>
#include <filesystem>

#include "platform/print/previewstore.h"

namespace testsupport {

// Draws the first `pages` pages of a preview (every page when negative) into a PDF file as the
// preview shows them, each on a sheet of its own size at the preview's resolution `dpi`: what the
// user checked on screen, for reading back with the same tools as the printed file.
inline void WritePreviewPdf(const print::PreviewStore& store, const std::filesystem::path& pdf, int dpi,
                            int pages = -1) {
    QPdfWriter writer(QString::fromStdString(pdf.string()));
    writer.setPageMargins({});
    writer.setResolution(dpi);
    QPainter painter;
    const int count = pages < 0 ? store.pageCount() : std::min(pages, store.pageCount());
    for (int n = 0; n < count; ++n) {
        const print::RecordedPage page = store.page(n);
        writer.setPageSize(
            QPageSize(QSizeF(page.size.width, page.size.height) * 25.4 / page.dpiX, QPageSize::Millimeter));
        if (n == 0) {
            painter.begin(&writer);
        } else {
            writer.newPage();
        }
        page.play(painter);
    }
}

}  // namespace testsupport
