#pragma once

#include <string>
#include <vector>

#include "printing/headerlabels.h"
#include "printing/materialreport.h"

namespace db {
class Table;
}
namespace estimate {
class TFrmMis;
}

namespace shell {

// What the material-summary and purchase-order reports print of an estimate window: the rows of
// its material grid under the grid's titles, the text of its supplier box, and `suppliers`, the
// supplier master the purchase order looks the supplier up in (may be null).
printing::MaterialGrid MaterialGridOf(const estimate::TFrmMis& window, db::Table* suppliers);

// The header items the two reports take from the summary (its last row's totals and the items it
// covers), read from a grid made by MaterialGridOf, which must outlive it, and the window's chosen
// items.
class MaterialGridSummary final : public printing::MaterialSummarySource {
public:
    MaterialGridSummary(const printing::MaterialGrid& grid, const estimate::TFrmMis& window);
    std::string LastRowText(int Column) const override;
    std::vector<int> FMatItems() const override { return items_; }

private:
    const printing::MaterialGrid& grid_;
    std::vector<int> items_;
};

}  // namespace shell
