// "品名項目の初期設定": chooses, orders and sizes the columns of the item master's grid.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/tablemodel.h"
#include "shell/columnchooser.h"
#include "shell/itemcolumns.h"

namespace shell {

// The item column dialog. The item master window creates it, calls ShowCurrentColumns with its
// grid, shows it modally and frees it; OK writes the layout file and then changes the grid.
class TFrmHIni : public ColumnChooserDialog {
    Q_OBJECT
public:
    // What the dialog needs of the item master window.
    struct ItemGridHost {
        // The grid's columns in grid order, hidden ones included.
        std::function<std::vector<ui::GridColumn>()> columns;
        // Replaces the grid's columns.
        std::function<void(std::vector<ui::GridColumn>)> setColumns;
        // The item master's folder (alias "ZOLTHIN6"), where "M8hincol.dat" is kept; empty for an
        // item master on a server, which keeps no files (the grid changes, nothing is written).
        std::filesystem::path itemMasterFolder;
    };

    explicit TFrmHIni(QWidget* parent = nullptr);
    ~TFrmHIni() override;

    void ShowCurrentColumns(ItemGridHost host);
    void SetDefaultWidths();

    // --- handlers (the chosen list's are the base's) ---
    void LSrc1Click();
    void BtnInClick();
    void BtnResClick();
    void BtnViewOkClick();

    ItemWidths Widths{};

protected:
    int catalogueIndexOf(const std::string& name) const override;
    int widthAt(int index) const override { return Widths[static_cast<std::size_t>(index)]; }
    void setWidthAt(int index, int width) override { Widths[static_cast<std::size_t>(index)] = width; }
    // The code column stays; every other entry may go, one outside the catalogue too.
    bool isFixedEntry(const std::string& name) const override;
    bool removable(int row, int /*index*/) const override;
    // Only the entries already chosen are grey.
    void redrawCatalogue() override;

private:
    ItemGridHost host_;
};

// The name of the item master grid's layout file in the item master's folder.
inline constexpr const char* kItemColumnFile = "M8hincol.dat";

// The item column dialog while it is open.
inline TFrmHIni* FrmHIni = nullptr;

}  // namespace shell
