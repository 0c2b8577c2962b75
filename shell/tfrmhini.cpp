/*
 * Lets the user pick, order and size grid columns by their catalogue names, on top of a shared
 * column chooser. The chosen list holds plain names, while the widths sit apart in Widths, indexed
 * by catalogue position and not by place in the list. ShowCurrentColumns loads both from a live
 * grid through the host's callbacks. BtnViewOkClick merges names, grid and widths back into
 * columns, writes them and hands them over. Either callback may be empty: the grid then counts as
 * having no columns, or is left alone.
 */
#include "shell/tfrmhini.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "core/ui/columnfile.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

namespace shell {

using ui::qs;

namespace {

std::vector<std::string> itemCatalogueNames() {
    std::vector<std::string> names;
    for (const ItemColumnEntry& e : ItemColumnCatalogue()) {
        names.emplace_back(e.displayName);
    }
    return names;
}

}  // namespace

TFrmHIni::TFrmHIni(QWidget* parent)
    : ColumnChooserDialog("FrmHIni", "品名項目", "新規作成時の品名項目", itemCatalogueNames(), parent) {
    setWindowTitle(qs("品名項目の初期設定"));
    // CbDef is shown as the other column dialog shows it; nothing reads it (the file is written at
    // every OK).
    connect(LSrc1, &QListWidget::itemClicked, this, [this] { LSrc1Click(); });
    connect(BtnIn, &QPushButton::clicked, this, &TFrmHIni::BtnInClick);
    connect(BtnRes, &QPushButton::clicked, this, &TFrmHIni::BtnResClick);
    connect(BtnViewOk, &QPushButton::clicked, this, &TFrmHIni::BtnViewOkClick);

    DropTarget = -1;
    SetDefaultWidths();
    FrmHIni = this;
}

TFrmHIni::~TFrmHIni() {
    // Another dialog may have taken the pointer since, so it is cleared only while it still points
    // here.
    if (FrmHIni == this) {
        FrmHIni = nullptr;
    }
}

void TFrmHIni::SetDefaultWidths() {
    Widths = DefaultItemWidths();
}

void TFrmHIni::ShowCurrentColumns(ItemGridHost host) {
    host_ = std::move(host);
    setWindowTitle(qs("表示中の品名項目設定"));
    Label2->setText(qs("表示する品名項目"));
    CbDef->setVisible(true);
    BtnViewOk->setVisible(true);
    std::vector<std::string> entries;
    for (const ui::GridColumn& c : host_.columns ? host_.columns() : std::vector<ui::GridColumn>{}) {
        if (!c.Visible) {
            continue;
        }
        // A column without a title goes by its field name. Half-width blanks are taken out before
        // the catalogue look-up. A name outside the catalogue is listed all the same, but has no
        // slot in Widths, so its width is not kept there.
        std::string name = WithoutHalfWidthBlanks(c.Title.empty() ? c.FieldName : c.Title);
        if (const int index = ItemCatalogueIndex(name); index >= 0) {
            Widths[static_cast<std::size_t>(index)] = c.Width;
        }
        entries.push_back(std::move(name));
    }
    setEntries(entries);
}

int TFrmHIni::catalogueIndexOf(const std::string& name) const {
    return ItemCatalogueIndex(name);
}

bool TFrmHIni::isFixedEntry(const std::string& name) const {
    return name == "コード";
}

bool TFrmHIni::removable(int row, int /*index*/) const {
    // The row is tested first, because item(-1) is null when no row is current.
    return row >= 0 && !isFixedEntry(ui::str(LDis1->item(row)->text()));
}

// Only the entries already chosen are grey; adding does not redraw (the list is redrawn when an
// entry is removed or the list is replaced), so an entry added stays black until then.
void TFrmHIni::redrawCatalogue() {
    const std::vector<std::string> entries = chosenEntries();
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    const QColor normal = palette().color(QPalette::Active, QPalette::Text);
    for (int i = 0; i < LSrc1->count(); ++i) {
        const bool used =
            std::find(entries.begin(), entries.end(), ui::str(LSrc1->item(i)->text())) != entries.end();
        LSrc1->item(i)->setForeground(used ? grey : normal);
    }
}

void TFrmHIni::LSrc1Click() {
    const QListWidgetItem* item = LSrc1->currentItem();
    const std::vector<std::string> entries = chosenEntries();
    BtnIn->setEnabled(item != nullptr &&
                      std::find(entries.begin(), entries.end(), ui::str(item->text())) == entries.end());
}

void TFrmHIni::BtnInClick() {
    const QListWidgetItem* item = LSrc1->currentItem();
    const std::vector<std::string> entries = chosenEntries();
    // The same test as in LSrc1Click, made again at the moment of adding: a name must not stand
    // twice in the chosen list, even if the button is still enabled from an earlier click.
    if (item == nullptr ||
        std::find(entries.begin(), entries.end(), ui::str(item->text())) != entries.end()) {
        return;
    }
    LDis1->addItem(item->text());
    BtnIn->setEnabled(false);
    updateMoveButtons();
}

void TFrmHIni::BtnResClick() {
    setEntries(itemCatalogueNames());
    SetDefaultWidths();
    eHaba->clear();
}

void TFrmHIni::BtnViewOkClick() {
    const std::vector<ui::GridColumn> grid = host_.columns ? host_.columns() : std::vector<ui::GridColumn>{};
    std::vector<ui::GridColumn> columns = MergeItemColumns(chosenEntries(), grid, Widths);
    // No columns at all counts as a failure, since the grid would be left empty. Here and after a
    // failed write the dialog stays open, as accept() is reached only at the end.
    if (columns.empty()) {
        ui::messageBox("\r\n品名項目の設定に失敗しました。", ui::MessageKind::Error);
        return;
    }
    // The file first: a layout that cannot be written leaves the grid as it was.
    try {
        if (!host_.itemMasterFolder.empty()) {
            core::WriteColumnFile(host_.itemMasterFolder / kItemColumnFile, columns, true);
        }
    } catch (const std::exception& e) {
        ui::messageBox(std::string("\r\n") + e.what(), ui::MessageKind::Error);
        return;
    }
    if (host_.setColumns) {
        // The columns are moved out only here, because the file is written from the same vector.
        host_.setColumns(std::move(columns));
    }
    accept();
}

}  // namespace shell
