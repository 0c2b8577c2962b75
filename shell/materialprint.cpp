/*
 * Turns an estimate window's material summary into the grid the reports print, and answers their
 * header questions from it. MaterialGridOf puts the titles in row 0 and the summary rows after
 * them; MaterialGridSummary relies on that layout when it reads the last row.
 */
#include "shell/materialprint.h"

#include <QComboBox>
#include <optional>

#include "estimate/materialsummary.h"
#include "estimate/tfrmmis.h"
#include "platform/text/format.h"
#include "platform/ui/qtconvert.h"

namespace shell {

printing::MaterialGrid MaterialGridOf(const estimate::TFrmMis& window, db::Table* suppliers) {
    // The title loop and the row insert both need the two column counts to agree.
    static_assert(printing::kMaterialGridColumns == estimate::kSummaryColumnCount);
    printing::MaterialGrid grid;
    const estimate::MaterialSummary& summary = window.materialSummary();
    grid.Rows.reserve(summary.rows.size() + 1);
    printing::MaterialGridRow titles;
    for (std::size_t c = 0; c < titles.size(); ++c) {
        titles[c] = estimate::kSummaryTitles[c];
    }
    grid.Rows.push_back(titles);
    grid.Rows.insert(grid.Rows.end(), summary.rows.begin(), summary.rows.end());
    grid.SupplierText = ui::str(window.CbHat->currentText());
    grid.Suppliers = suppliers;
    return grid;
}

MaterialGridSummary::MaterialGridSummary(const printing::MaterialGrid& grid, const estimate::TFrmMis& window)
    : grid_(grid) {
    for (const std::string& item : window.FMatItems) {
        // Items that do not parse as a number are left out.
        if (const std::optional<int> number = text::parseInt(item)) {
            items_.push_back(*number);
        }
    }
}

std::string MaterialGridSummary::LastRowText(int Column) const {
    // A single row is just the titles, so there is no total to return; an out-of-range column also
    // gives an empty text.
    if (grid_.Rows.size() < 2 || Column < 0 || Column >= printing::kMaterialGridColumns) {
        return {};
    }
    return grid_.Rows.back()[static_cast<std::size_t>(Column)];
}

}  // namespace shell
