// The estimate window's 範囲処理 commands: the range sort, the bulk conversions of prices,
// quantities and labour factors, and the supplier bulk entry. The dialogs change the lines; the
// window hands them the range and redisplays the item.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <algorithm>

#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "estimate/pricedialogs.h"
#include "estimate/tfredhat.h"
#include "estimate/tfrmkin.h"
#include "estimate/tfrmkinh.h"
#include "estimate/tfrmmis.h"
#include "estimate/tfrmsort1.h"
#include "estimate/tfrmtan.h"
#include "platform/db/table.h"
#include "platform/ui/application.h"
#include "platform/ui/hourglass.h"

namespace estimate {

// Runs the commands that work on a run of detail lines, and turns the rows marked in the grid into
// a first and last line number. The handlers mostly just open a modal dialog on the window, some
// of them posting the line being typed first so that the dialog works on stored values.
// RunRangeCommand() is the frame for a change: it posts, takes the undo snapshot, runs the body
// and shows the item again however the body ends.
std::optional<std::pair<int, int>> TFrmMis::MarkedRange(bool exactlyTwo) {
    const std::vector<db::Bookmark> marks = DBGrd1->SelectedRows();
    if (marks.empty() || (exactlyTwo && marks.size() != 2)) {
        return std::nullopt;
    }
    std::vector<int> lines;
    {
        // Reading the numbers means jumping from mark to mark; the controls stay quiet meanwhile,
        // and the row that was current is restored afterwards.
        db::ControlsDisabled quiet(TblMei);
        const db::Bookmark here = TblMei.bookmark();
        for (const db::Bookmark& mark : marks) {
            // A mark whose row no longer exists is skipped; if none is left there is no range.
            if (TblMei.bookmarkValid(mark)) {
                TblMei.gotoBookmark(mark);
                lines.push_back(TblMei.field("fGyoNo").asInteger());
            }
        }
        if (!here.isNull() && TblMei.bookmarkValid(here)) {
            TblMei.gotoBookmark(here);
        }
    }
    if (lines.empty()) {
        return std::nullopt;
    }
    const auto [low, high] = std::minmax_element(lines.begin(), lines.end());
    return std::pair{*low, *high};
}

// The undo snapshot is taken after the post and before the body, so undo returns to a state that
// includes the line just typed.
void TFrmMis::RunRangeCommand(const std::function<void()>& body, bool recovery) {
    if (LineEditing()) {
        TblMei.post();
    }
    const int item = shownItem();
    const int line = TblMei.isEmpty() ? 0 : TblMei.field("fGyoNo").asInteger();
    ui::HourGlass hourGlass;
    writeUndoSnapshot();
    struct Reshow {
        TFrmMis& w;
        int item;
        int line;
        // A destructor does this so that the item is shown again even when the body throws.
        // Nothing may escape from it, since a second exception during unwinding would end the
        // program.
        ~Reshow() {
            try {
                w.DBGrd1->clearSelection();
                w.TblKen.refresh();
                w.ShowKouItem(item);
                // The remembered line may be gone after the command; the first line is taken
                // instead.
                if (!w.TblMei.locate("fGyoNo", db::Value(line)) && !w.TblMei.isEmpty()) {
                    w.TblMei.first();
                }
                w.reselectItemNode(item, true);
            } catch (...) {
                // The error that ended the command is the one the user sees.
                ui::logSecondaryError("estimate window: item not shown again after a range command");
            }
        }
    } reshow{*this, item, line};
    body();
    // Reached only if the body succeeded. The recovery file is written before the item is
    // redisplayed, because reshow is destroyed when the function returns.
    FModified = true;
    if (recovery) {
        WriteRecovery();
    }
}

void TFrmMis::SMnSort1Click() {
    if (LineEditing()) {
        TblMei.post();
    }
    const std::optional<std::pair<int, int>> marked = MarkedRange(false);
    // Without marked rows both preset numbers are 0.
    const auto range =
        AskRange(this, TblMei.recordCount(), marked ? marked->first : 0, marked ? marked->second : 0);
    if (!range) {
        return;
    }
    TFrmSort1 dialog(*this);
    dialog.LStrGyo->setText(QString::number(range->first));
    dialog.LEndGyo->setText(QString::number(range->second));
    dialog.exec();
}

void TFrmMis::MnTanHenClick(QObject* sender) {
    const bool cost = sender != nullptr && sender->objectName() == "MnGenHen";
    // This dialog takes true for prices, the reverse of TFrmTan3 below, which takes the cost flag
    // itself.
    TFrmTan1 dialog(*this, !cost);
    dialog.exec();
}

void TFrmMis::MnSuHenClick() {
    TFrmTan2 dialog(*this);
    dialog.exec();
}

void TFrmMis::MnMSuHenClick(QObject* sender) {
    const bool cost = sender != nullptr && sender->objectName() == "MnGSuHen";
    TFrmTan3 dialog(*this, cost);
    dialog.exec();
}

void TFrmMis::MnKakeHenClick() {
    TFrmTan4 dialog(*this);
    dialog.exec();
}

void TFrmMis::MnEdHatClick() {
    if (core::FrmDbm == nullptr) {
        return;
    }
    TFrEdHat dialog(*this, core::FrmDbm->TblHat);
    dialog.exec();
}

void TFrmMis::K6Click() {
    if (LineEditing()) {
        TblMei.post();
    }
    // A missing data module is passed on as a null pointer here, where the supplier entry and
    // MnKinClick() return instead.
    db::Table* settings = core::FrmDbm != nullptr ? &core::FrmDbm->TblDrv : nullptr;
    TFrmKinH dialog(TblKen, settings, this);
    dialog.exec();
}

void TFrmMis::MnKinClick() {
    if (core::FrmDbm == nullptr) {
        return;
    }
    if (LineEditing()) {
        TblMei.post();
    }
    TFrmKin dialog(*this);
    // The item is loaded after the post above, so that the stored lines include the one just
    // typed.
    dialog.Init(key(), shownItem());
    dialog.exec();
}

}  // namespace estimate
