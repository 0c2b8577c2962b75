// The estimate window's display patterns, composite-price bulk edit mode, per-item print
// settings and printer set-up, and the line import command.
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <algorithm>
#include <cstdint>

#include "core/itemtree.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "docfiles/gridrows.h"
#include "estimate/detailgrid.h"
#include "estimate/fieldlabels.h"
#include "estimate/gridpatterns.h"
#include "estimate/tfrinpmei.h"
#include "estimate/tfrmlay.h"
#include "estimate/tfrmmis.h"
#include "masters/tfrmprh.h"
#include "platform/ui/tablemodel.h"

namespace estimate {

// Connects the pattern items, the composite edit mode and the print settings. Both print menus
// refresh their check marks in aboutToShow, so the marks follow the item shown at that moment.
void TFrmMis::createPatternCommands() {
    for (int n = 0; n <= 5; ++n) {
        QAction* item = action("MnPat" + std::to_string(n));
        connect(item, &QAction::triggered, this,
                [this, item] { runGuarded([this, item] { MnPat0Click(item); }); });
    }
    {
        // The handler toggles the mode itself, as the tool button's click does.
        QAction* mode = action("MnFuEdit");
        mode->setEnabled(true);
        connect(mode, &QAction::triggered, this, [this, mode] {
            // Qt has already flipped the check mark when triggered arrives. Flipping it back lets
            // MnFuEditClick do the one real change: off, on by Qt, off here, on in the handler.
            mode->setChecked(!mode->isChecked());
            runGuarded([this] { MnFuEditClick(); });
        });
    }

    // 工事項目内訳印刷設定 is a submenu of its own item.
    QAction* prtFlg = action("MnPrtFlg");
    auto* submenu = new QMenu(this);
    submenu->setObjectName("MnPrtFlgMenu");
    prtFlg->setMenu(submenu);
    prtFlg->setEnabled(true);
    const auto flagItem = [this](QMenu* menu, const char* name, const char* caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        a->setCheckable(true);
        return a;
    };
    QAction* yes = flagItem(submenu, "MnPrtYes", "印刷する(&Y)");
    QAction* no = flagItem(submenu, "MnPrtNo", "印刷しない(&N)");
    submenu->addSeparator();
    QAction* all = submenu->addAction("全て印刷する");
    all->setObjectName("A1");
    for (QAction* a : {yes, no}) {
        connect(a, &QAction::triggered, this, [this, a] { runGuarded([this, a] { MnPrtYesClick(a); }); });
    }
    connect(all, &QAction::triggered, this, [this] { runGuarded([this] { A1Click(); }); });
    connect(submenu, &QMenu::aboutToShow, this, [this] { runGuarded([this] { MnPrtFlgClick(); }); });

    QAction* yes2 = flagItem(PopMn3, "MnPrtYes2", "印刷する(&Y)");
    QAction* no2 = flagItem(PopMn3, "MnPrtNo2", "印刷しない(&N)");
    connect(yes2, &QAction::triggered, this, [this] { runGuarded([this] { MnPrtYes2Click(); }); });
    connect(no2, &QAction::triggered, this, [this] { runGuarded([this] { MnPrtNo2Click(); }); });
    connect(PopMn3, &QMenu::aboutToShow, this, [this] { runGuarded([this] { PopMn3Popup(); }); });
    // The tree's right-click opens PopMn3 (eventFilter).
}

// --- display patterns ---

void TFrmMis::MnPat0Click(QAction* sender) {
    // A result of 0 means the name belongs to no pattern; nothing has been changed yet at this
    // point.
    const int pattern = PatternOfMenuItem(sender->objectName().toStdString());
    if (pattern == 0) {
        return;
    }
    QAction* previous = nullptr;
    for (int n = 0; n <= 5; ++n) {
        QAction* item = action("MnPat" + std::to_string(n));
        // The sender is skipped because the click has already toggled it. If no other item is
        // checked, the sender was the current pattern and the click has just cleared it, so its
        // mark is put back.
        if (item != sender && item->isChecked()) {
            previous = item;
        }
    }
    if (previous == nullptr) {
        sender->setChecked(true);
        return;  // already the pattern shown
    }
    // The layout being left is stored under its own pattern.
    sender->setChecked(false);
    // GridPatternNo looks for the highest checked item, so the new one has to be unchecked here.
    // Going from MnPat2 to MnPat4 with both checked would store the old layout under 14 instead of
    // 12.
    SaveGridLayout();
    previous->setChecked(false);
    sender->setChecked(true);
    try {
        // A user pattern with no rows stored for this estimate is imported first, so that the load
        // below has something to read. This is the step whose failure the handler undoes.
        if (pattern >= kFirstUserPattern && ReadGridLayoutRowsOf(pattern).empty()) {
            main_.ImportGridPatternOfKind(pattern);
        }
    } catch (...) {
        // The layout shown stays, and so does the pattern it belongs to.
        sender->setChecked(false);
        previous->setChecked(true);
        throw;
    }
    // GridPatternNo is asked again instead of using pattern, because composite edit and the
    // header's fPHyo take precedence over the menu. The panel and the tax columns follow, as both
    // depend on the columns just loaded.
    main_.LoadGridLayout(GridPatternNo());
    ShowListPricePanel();
    addTaxIncludedColumns();
}

std::vector<docfiles::LayoutRow> TFrmMis::ReadGridLayoutRowsOf(int pattern) const {
    return docfiles::ReadGridLayoutRows(workTables(), key(), pattern);
}

void TFrmMis::addTaxIncludedColumns() {
    // "3" is the same mode for which showTaxColumns inserts these two columns.
    if (TblKen.field("fZSyori").asString() != "3") {
        return;
    }
    std::vector<ui::GridColumn> columns = DBGrd1->Columns();
    if (columns.empty()) {
        return;
    }
    // The widths the user dragged are the ones to keep.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        columns[i].Width = DBGrd1->columnWidth(static_cast<int>(i));
    }
    bool changed = false;
    const auto add = [&](const char* field, const char* anchor, bool readOnly) {
        std::vector<std::string> fields;
        for (const ui::GridColumn& c : columns) {
            fields.push_back(c.FieldName);
        }
        // Skips a column that is already shown, and one the line table has no field for.
        if (std::find(fields.begin(), fields.end(), field) != fields.end() || !TblMei.findField(field)) {
            return;
        }
        ui::GridColumn column;
        column.FieldName = field;
        column.Title = LineTableFieldLabel(field, costGroupNames_[0], costGroupNames_[1]);
        column.TitleAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
        column.Ime = ui::ImeMode::Close;
        column.ReadOnly = readOnly;
        // The position is worked out from the field list as it is now. The list is rebuilt on each
        // call because adding fSouTan may move fKin, the anchor of the second column.
        columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(TaxColumnPosition(fields, anchor)),
                       std::move(column));
        changed = true;
    };
    add("fSouTan", "fMTan", false);
    add("fSouKin", "fKin", true);
    // The grid's columns are set again only if one was added, so a layout that already holds both
    // is not touched.
    if (changed) {
        DBGrd1->setColumns(std::move(columns));
    }
}

void TFrmMis::ShowListPricePanel() {
    const auto& columns = DBGrd1->Columns();
    const bool listPrice = std::any_of(columns.begin(), columns.end(),
                                       [](const ui::GridColumn& c) { return c.FieldName == "fTeiKin"; });
    // The totals panel stays right of the list-price panel.
    PnTei->setVisible(listPrice);
}

// Switches composite edit on or off. The layout is saved first because GridPatternNo answers 4 as
// soon as the mode is checked; saved later, the normal layout would land under the composite
// pattern, and the reverse on leaving.
void TFrmMis::MnFuEditClick() {
    SaveGridLayout();
    QAction* mode = action("MnFuEdit");
    mode->setChecked(!mode->isChecked());
    const bool on = mode->isChecked();
    if (QAction* button = main_.mainAction("SpFuEdit")) {
        button->setChecked(on);
    }
    // The pattern menu is closed off while the mode is on, since GridPatternNo ignores the pattern
    // items then.
    MnMeiPat->setEnabled(!on);
    MnMeiPat->menuAction()->setEnabled(!on);
    if (on && core::FrmDbm != nullptr) {
        // The formulas exist only while the mode is on and the shared data module is present;
        // leaving the mode releases them.
        compositeFormulas_.emplace(core::FrmDbm->TblFuk);
    } else {
        compositeFormulas_.reset();
    }
    // The first time the mode is used in an estimate there is no layout stored for it, so one is
    // imported before loading.
    if (on && ReadGridLayoutRowsOf(kPatternCompositeEdit).empty()) {
        main_.ImportGridPatternOfKind(kPatternCompositeEdit);
    }
    main_.LoadGridLayout(GridPatternNo());
    RetitleColumns();
    ShowListPricePanel();
    if (action("MnDEdit")->isChecked()) {
        const auto& columns = DBGrd1->Columns();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // With direct edit on, the cursor is placed in the fHinCD column wherever the loaded
            // layout has it. A layout without that column leaves selection and focus alone.
            if (columns[i].FieldName == "fHinCD") {
                DBGrd1->setSelectedIndex(static_cast<int>(i));
                DBGrd1->setFocus();
                break;
            }
        }
    }
}

// --- per-item print settings ---

namespace {

// The window's item table on the row of `kouNo`; false when the item has no row.
bool LocateItemRow(db::Table& items, const std::string& key, int kouNo) {
    // A successful search also moves the table's cursor to the row. Callers rely on this: the
    // fields they read from TblKbn next belong to that item.
    return items.findKey({db::Value(key), db::Value(kouNo)});
}

}  // namespace

// fPrtFlg 0 means the item is printed, anything else that it is not. Without an item on the detail
// page both entries are disabled and unchecked. The order of the tests keeps the field from being
// read when no row was found.
void TFrmMis::MnPrtFlgClick() {
    const bool detail = PgcMis->currentWidget() == Tbs2;
    const int item = shownItem();
    const bool offered = detail && item > 0 && LocateItemRow(TblKbn, key(), item);
    const bool print = offered && TblKbn.field("fPrtFlg").asInteger() == 0;
    action("MnPrtYes")->setEnabled(offered);
    action("MnPrtNo")->setEnabled(offered);
    action("MnPrtYes")->setChecked(offered && print);
    action("MnPrtNo")->setChecked(offered && !print);
}

// Like MnPrtFlgClick but for the tree's menu, so it does not ask which page is shown. Both pairs
// of entries are set, which keeps the main menu's marks in step.
void TFrmMis::PopMn3Popup() {
    const int item = shownItem();
    const bool offered = item > 0 && LocateItemRow(TblKbn, key(), item);
    const bool print = offered && TblKbn.field("fPrtFlg").asInteger() == 0;
    for (const char* name : {"MnPrtYes", "MnPrtYes2"}) {
        action(name)->setEnabled(offered);
        action(name)->setChecked(offered && print);
    }
    for (const char* name : {"MnPrtNo", "MnPrtNo2"}) {
        action(name)->setEnabled(offered);
        action(name)->setChecked(offered && !print);
    }
}

// Stores the print flag of the shown item and sets the two marks as a pair. Any sender other than
// MnPrtNo counts as "print".
void TFrmMis::MnPrtYesClick(QAction* sender) {
    QAction* yes = action("MnPrtYes");
    QAction* no = action("MnPrtNo");
    // A checkable item has already toggled itself when its handler runs: "not checked yet" is the
    // state the other item still shows.
    const int flag = sender == no ? 1 : 0;
    const int item = shownItem();
    if (item <= 0 || !LocateItemRow(TblKbn, key(), item)) {
        return;
    }
    yes->setChecked(flag == 0);
    no->setChecked(flag == 1);
    // Compared after the marks are set: choosing the option already in force puts back the mark
    // the click removed, but writes nothing and does not mark the estimate as changed.
    if (TblKbn.field("fPrtFlg").asInteger() == flag) {
        return;
    }
    TblKbn.edit();
    TblKbn.field("fPrtFlg").setInteger(flag);
    TblKbn.post();
    // The flag goes to the table's row above and, through this call, to the item's own setting as
    // well. A1Click uses the same call with item 0.
    SetItemPrintFlag(item, flag);
    // Stored by a save: the estimate is changed.
    FModified = true;
    TblKbn.refresh();
    UpdateItemLabels();
}

void TFrmMis::MnPrtYes2Click() {
    MnPrtYesClick(action("MnPrtYes"));
}

// Hands over the main menu's action because MnPrtYesClick compares the sender with MnPrtNo.
// Passing MnPrtNo2 itself would be taken for "print".
void TFrmMis::MnPrtNo2Click() {
    MnPrtYesClick(action("MnPrtNo"));
}

// Item 0 addresses the whole estimate here and flag 0 means "print". The table is refreshed
// afterwards so that it shows the new flags.
void TFrmMis::A1Click() {
    SetItemPrintFlag(0, 0);
    FModified = true;
    TblKbn.refresh();
    if (shownItem() != 0) {
        UpdateItemLabels();
    }
}

// --- print header, layout and printer ---

void TFrmMis::MnHSetClick() {
    if (core::FrmDbm == nullptr || !LocateItemRow(TblKbn, key(), shownItem())) {
        return;
    }
    // Gives the dialog access to the window's item table through the interface it expects. The
    // adapter keeps a reference, and it is declared before the dialog so that it outlives it.
    struct Items : masters::PrintHeaderTarget {
        explicit Items(db::Table& t) : table(t) {}
        db::Table& ItemTable() override { return table; }
        db::Table& table;
    } items(TblKbn);
    const std::int64_t before = TblKbn.field("fPNo").asLargeInt();
    masters::TFrmPrh dialog(*core::FrmDbm, this);
    dialog.SetSelectionMode(items);
    if (runDialog(dialog) == QDialog::Accepted) {
        // The dialog may have moved the table's cursor, so the row is looked up again before
        // comparing. Accepting with the same fPNo does not mark the estimate as changed.
        if (LocateItemRow(TblKbn, key(), shownItem()) && TblKbn.field("fPNo").asLargeInt() != before) {
            FModified = true;
        }
        UpdateItemLabels();
    }
}

void TFrmMis::MnLayoutClick() {
    if (!LocateItemRow(TblKbn, key(), shownItem())) {
        return;
    }
    // Kept for the same comparison as in MnHSetClick: an accepted dialog that leaves fLayout as it
    // was does not count as a change.
    const std::int64_t before = TblKbn.field("fLayout").asLargeInt();
    TFrmLay dialog(TblKbn, LKouName->text(), this);
    if (runDialog(dialog) == QDialog::Accepted) {
        if (LocateItemRow(TblKbn, key(), shownItem()) && TblKbn.field("fLayout").asLargeInt() != before) {
            FModified = true;
        }
        UpdateItemLabels();
    }
}

void TFrmMis::Print1Click() {
    main_.PrinterSetupFromStart();
}

// --- line import ---

void TFrmMis::MnInpMeiClick() {
    const std::string folder = workTables().session.resolveFolder(core::kAliasIni);
    // The dialog gets the folder with a closing slash: "/data" becomes "/data/", "/data/" stays as
    // it is. An empty folder stays empty, since a lone slash would point to the root.
    TFrInpMei dialog(workTables().session, folder.empty() || folder.back() == '/' ? folder : folder + "/",
                     key(), shownItem(), main_.labourFactorKind(), this);
    // A chooser set on the window replaces the dialog's own. It must be in place before
    // BtFile1Click, which asks for the file.
    if (chooseImportFile) {
        dialog.chooseFile = chooseImportFile;
    }
    // The file is chosen first; a cancelled choice still shows the dialog.
    dialog.BtFile1Click();
    if (runDialog(dialog) == QDialog::Accepted) {
        // The imported lines are shown by loading the item again; the quantity columns are widened
        // after that, when the new figures are in the grid.
        ShowKouItem(shownItem());
        WidenQuantityColumns(*DBGrd1);
    }
}

}  // namespace estimate
