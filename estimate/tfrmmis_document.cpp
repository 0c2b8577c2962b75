// The estimate window's document: the tax columns the cover asks for, saving and
// the grid layout kept with the estimate, undo, duplication and the carry-over.
#include "estimate/tfrmmis.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "core/guidance.h"
#include "core/itemtree.h"
#include "core/linecode.h"
#include "core/settingsrecord.h"
#include "core/settingsregistry.h"
#include "core/tfrmdbm.h"
#include "core/ui/formulahost.h"
#include "core/ui/tzegrid.h"
#include "docfiles/gridrows.h"
#include "estimate/coveredit.h"
#include "estimate/coverpage.h"
#include "estimate/coverrules.h"
#include "estimate/detailentry.h"
#include "estimate/fieldlabels.h"
#include "estimate/gridpatterns.h"
#include "estimate/virtualkey.h"
#include "estimate/windowtotalshost.h"
#include "masters/tfrmjmei.h"
#include "platform/db/database.h"
#include "platform/os/folders.h"
#include "platform/text/format.h"
#include "platform/ui/application.h"
#include "platform/ui/datasource.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "platform/ui/tablemodel.h"

namespace estimate {

namespace {

// Right alignment is tested before centre and whatever is left counts as 0, so the result is 1, 2
// or 0. The vertical flags play no part: AlignHCenter | AlignVCenter gives 2. shownLayoutRows puts
// the number into the stored layout row.
int titleAlignNumber(Qt::Alignment a) {
    if (a & Qt::AlignRight) {
        return 1;
    }
    return (a & Qt::AlignHCenter) ? 2 : 0;
}

}  // namespace

// --- the cover's changes beyond its page ---

CoverSheet& TFrmMis::cover() {
    return Tbs1->cover();
}

bool TFrmMis::coverShown() const {
    return PgcMis->currentWidget() == Tbs1;
}

void TFrmMis::offerPatternMenu(bool offered) {
    MnMeiPat->setEnabled(offered);
}

// Moves just the check mark. QAction::setChecked does not emit triggered, the signal MnPat0Click
// is connected to, so no layout is stored or loaded here.
void TFrmMis::checkStandardPattern() {
    action("MnPat0")->setChecked(true);
}

// Works on a copy of the grid's columns: mode "3" inserts the two tax columns, any other mode
// takes both out. The tax-included total is brought up to date in either case, even when the
// columns are not written back.
void TFrmMis::showTaxColumns(std::string_view newMode) {
    std::vector<ui::GridColumn> columns = gridModel_->columns();
    const auto find = [&](const char* field) {
        return std::find_if(columns.begin(), columns.end(),
                            [&](const ui::GridColumn& c) { return c.FieldName == field; });
    };
    if (newMode == "3") {
        const auto insertAfter = [&](const char* after, const char* field, bool readOnly) {
            // A column already shown is left where it is, so a second call with "3" adds no
            // duplicate.
            if (find(field) != columns.end()) {
                return;
            }
            ui::GridColumn c;
            c.FieldName = field;
            c.Title = LineTableFieldLabel(field, costGroupNames_[0], costGroupNames_[1]);
            c.ReadOnly = readOnly;
            c.TitleAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
            c.Ime = ui::ImeMode::Close;
            // The new column goes directly behind its anchor, or to the end when the anchor is not
            // shown. Columns fMTan, fKin become fMTan, fSouTan, fKin, fSouKin.
            auto pos = find(after);
            columns.insert(pos == columns.end() ? columns.end() : pos + 1, c);
        };
        insertAfter("fMTan", "fSouTan", false);
        insertAfter("fKin", "fSouKin", true);
    } else {
        std::erase_if(columns, [](const ui::GridColumn& c) {
            return c.FieldName == "fSouTan" || c.FieldName == "fSouKin";
        });
    }
    // Without columns of its own the grid is left alone and the edited copy is dropped.
    if (gridModel_->hasOwnColumns()) {
        DBGrd1->setColumns(std::move(columns));
    }
    ShowTaxIncludedTotal(text::parseInt(newMode).value_or(0));
}

// --- what saving reads of the window ---

ui::Answer TFrmMis::message(const ui::Message& box) {
    return ui::messageBox(box);
}
std::string TFrmMis::repDir() const {
    return main_.repDir();
}

docfiles::Mi6WindowState TFrmMis::windowState() const {
    docfiles::Mi6WindowState state;
    // isVisibleTo asks whether the tree would show if the splitter did. Plain isVisible would
    // report the tree as hidden whenever the window itself is not on screen.
    state.treeHidden = !Tree1->isVisibleTo(Splitter1);
    state.displayPattern = GridPatternNo();
    return state;
}

// Widths come from the grid, the other properties from the model. The section counter advances
// once per model column, so both sides must keep the same column order.
std::vector<docfiles::LayoutRow> TFrmMis::shownLayoutRows() const {
    std::vector<docfiles::LayoutRow> rows;
    int section = 0;
    for (const ui::GridColumn& c : gridModel_->columns()) {
        rows.push_back({c.FieldName, DBGrd1->columnWidth(section++), c.ReadOnly,
                        ui::numberOfColour(c.FontColor), ui::numberOfColour(c.Color),
                        titleAlignNumber(c.TitleAlignment)});
    }
    return rows;
}

std::vector<docfiles::GridColumn> TFrmMis::liveGridColumns() const {
    if (!gridModel_->hasOwnColumns()) {
        return {};
    }
    return FileGridColumns(GridPatternNo(), shownLayoutRows());
}

// The first match decides: composite edit gives 4, then a header whose fPHyo is "2" gives 2, then
// the checked pattern item n gives 10 + n, otherwise 1. With MnPat3 checked and neither earlier
// case true the result is 13. Saving and loading a layout both go by this number.
std::int16_t TFrmMis::GridPatternNo() const {
    if (action("MnFuEdit")->isChecked()) {
        return 4;
    }
    auto& header = const_cast<db::Table&>(TblKen);
    if (header.active() && !header.isEmpty() && header.field("fPHyo").asString() == "2") {
        return 2;
    }
    for (int n = 5; n >= 1; --n) {
        if (action("MnPat" + std::to_string(n))->isChecked()) {
            return static_cast<std::int16_t>(10 + n);
        }
    }
    return 1;
}

// Files the shown layout under whatever GridPatternNo returns at this moment, so a caller that
// switches pattern or mode must call it before the check marks change. With no rows to store, the
// layout kept earlier stays untouched.
void TFrmMis::SaveGridLayout() {
    if (!gridModel_->hasOwnColumns()) {
        return;
    }
    const std::vector<docfiles::LayoutRow> rows = shownLayoutRows();
    if (rows.empty()) {
        return;
    }
    docfiles::StoreGridLayoutRows(workTables(), key(), GridPatternNo(), rows);
}

// True means a mismatch was found and reported, not that the totals agree; -1 from the search
// stands for "none".
bool TFrmMis::CheckTotals() {
    const int item = core::FindMismatchedItem(calcTables(), key());
    if (item == -1) {
        return false;
    }
    ui::messageBox(TotalsMismatchMessage(item), ui::MessageKind::Error);
    return true;
}

// --- commands ---

void TFrmMis::Save1Click() {
    ui::HourGlass hourGlass;
    Save1();
    DBGrd1->clearSelection();
}

void TFrmMis::SaveAs1Click() {
    SaveAs1();
}

void TFrmMis::Undo1Click() {
    // With no estimate snapshot to go back to, the command falls to the text field being typed in,
    // provided the cover is the page shown.
    if (!main_.undoAvailable()) {
        if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            e != nullptr && PgcMis->currentWidget() == Tbs1) {
            e->undo();
        }
        return;
    }
    ui::HourGlass hourGlass;
    int line = 1;
    if (PgcMis->currentWidget() == Tbs2 && !TblMei.isEmpty()) {
        // The line number is taken before Undo replaces the data, so the cursor can return to it
        // afterwards. An empty or zero number becomes 1.
        line = std::max(1, TblMei.field("fGyoNo").asInteger());
    }
    if (!Undo()) {
        return;
    }
    BuildTree();
    if (PgcMis->currentWidget() == Tbs2) {
        const int item = shownItem();
        treeChanging_ = true;
        // The undone state may no longer contain the item shown before; the first node of the tree
        // is selected then.
        selectNode(nodeOfItem(item) != nullptr ? nodeOfItem(item) : Tree1->topLevelItem(0));
        treeChanging_ = false;
        ShowKouItem(item);
        TblMei.locate("fGyoNo", db::Value(line));
    }
}

// The copy travels through a temporary .mi6 file: pending edits are posted first so that the file
// contains them, then the main window opens it under this estimate's caption.
void TFrmMis::MnCopy2Click() {
    PostPendingEdits();
    const std::string path = os::includeTrailingSeparator(os::runtimeFolder()) + "~=copy_" + key() + ".mi6";
    {
        ui::HourGlass hourGlass;
        db::ControlsDisabled quiet(TblMei);
        docfiles::Mi6WriteOptions options;
        options.window = windowState();
        docfiles::WriteMi6File(path, workTables(), key(), options);
    }
    struct Remove {
        std::string path;
        // Runs when the method is left, also when OpenAsCopy throws. The error_code overload keeps
        // a failed removal from throwing out of the destructor.
        ~Remove() {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    } remove{path};
    main_.OpenAsCopy(path, Caption, "コピー");
}

// Same route as MnCopy2Click, with the option handed on to the main window. The file exists just
// until OpenCarryOver returns.
void TFrmMis::CarryOver(int option) {
    PostPendingEdits();
    const std::string path = os::includeTrailingSeparator(os::runtimeFolder()) + "~=carry_" + key() + ".mi6";
    {
        ui::HourGlass hourGlass;
        docfiles::Mi6WriteOptions options;
        options.window = windowState();
        docfiles::WriteMi6File(path, workTables(), key(), options);
    }
    struct Remove {
        std::string path;
        ~Remove() {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    } remove{path};
    main_.OpenCarryOver(path, Caption, option);
}

// --- the window's part of the document's host ---

docfiles::Mi6WindowState WindowDocumentHost::windowState() const {
    return window_.windowState();
}

std::vector<docfiles::GridColumn> WindowDocumentHost::liveGridColumns() const {
    return window_.liveGridColumns();
}

void WindowDocumentHost::SaveGridLayout() {
    window_.SaveGridLayout();
}

bool WindowDocumentHost::CheckTotals() {
    return window_.CheckTotals();
}

void WindowDocumentHost::captionChanged() {
    window_.setWindowTitle(ui::qs(window_.Caption));
    if (window_.parentWidget() != nullptr) {
        window_.parentWidget()->setWindowTitle(ui::qs(window_.Caption));
    }
    main_.windowCaptionChanged();
}

void WindowDocumentHost::datesChanged() {
    window_.Tbs1->refreshStatusDates();
}

bool WindowDocumentHost::commitTypedText() {
    // commitCover returns a null pointer when nothing stands in the way, which is turned into true
    // here.
    return window_.commitCover() == nullptr;
}

}  // namespace estimate
