// The estimate window's detail-line blocks bound to the window: the blocks that type a line ask
// the window through one host (windowdetailentryhost.h); the entry owns both and routes the
// window's handlers and commands to the block that does them.
#include "estimate/detailentry.h"

#include <QLabel>
#include <QLineEdit>

#include "core/setitems.h"
#include "core/tfrmdbm.h"
#include "estimate/codeentry.h"
#include "estimate/detailgrid.h"
#include "estimate/lineposting.h"
#include "estimate/linerules.h"
#include "estimate/recalcengine.h"
#include "estimate/tfrmeied1.h"
#include "estimate/tfrmmis.h"
#include "estimate/windowdetailentryhost.h"
#include "estimate/windowtotalshost.h"

namespace estimate {
namespace {

// Joins the blocks that handle typing, posting and showing a detail line into the one entry the
// window calls. Window events and commands come in through the DetailEntry methods and are passed
// to the grid, code or rules block. The blocks share one set of calculation tables and ask the
// window through a common host, while the line property dialog is put together here.
class Entry : public DetailEntry {
public:
    Entry(TFrmMis& w, core::TFrmDbm& dbm)
        : w_(w),
          dbm_(dbm),
          tables_(w.calcTables()),
          totalsHost_(&w),
          totals_(tables_, totalsHost_),
          engine_(w, tables_, totalsHost_),
          host_(w, dbm, totals_),
          rules_(
              w, engine_, totals_,
              LineMasters{dbm.TblTan, dbm.TblKom, dbm.TblHat, dbm.TblHsy, dbm.TblFuk, dbm.TblHme, dbm.TblDrv},
              host_),
          code_(w, tables_, core::ItemMasterTablesOf(dbm), host_, totalsHost_),
          posting_(w, tables_, dbm.Session2, host_, totalsHost_),
          grid_(w.DBGrd1, w.DsrMei, w, host_) {
        // The grid block takes the host in its constructor, so the host can learn of the grid only
        // now that both exist.
        host_.attachGrid(grid_);
        posting_.Attach();
    }

    // --- DetailEntry ---
    void DBGrd1ColEnter() override { grid_.DBGrd1ColEnter(); }
    void showGridGuidance() override { grid_.showGuidance(); }
    void DsrMeiStateChange() override { grid_.DsrMeiStateChange(); }
    void DsrMeiDataChange() override { grid_.DsrMeiDataChange(); }
    void MnDEditClick() override { grid_.MnDEditClick(); }
    void MnKakeClick() override { code_.MnKakeClick(); }
    void AssignCode(std::string_view code) override { code_.AssignCode(code); }
    void MnMEditClick() override {
        db::Table& line = w_.TblMei;
        // An empty table is still accepted while a line is being inserted, as that line is not yet
        // posted.
        if (!line.active() || (line.isEmpty() && !w_.LineEditing())) {
            return;
        }
        LinePropertySources sources;
        // Field names not tested here all reach FSikiText: fFSiki1 gives 1 and any other name
        // gives 2.
        sources.lookup = [this](std::string_view field) {
            if (field == "fHatMei") {
                return rules_.HatMeiText();
            }
            if (field == "fFTanCD") {
                return rules_.FTanCDText();
            }
            return rules_.FSikiText(field == "fFSiki1" ? 1 : 2);
        };
        sources.formulas = &dbm_.TblKis;
        sources.items.emplace(core::ItemMasterTablesOf(dbm_));
        TFrMeiEd1 dialog(w_.DsrMei, std::move(sources), &w_);
        // Points at a local dialog, so it is valid only while the dialog runs and is set back to
        // null afterwards.
        FrMeiEd1 = &dialog;
        if (host_.compositeEditMode()) {
            dialog.setWindowTitle(dialog.windowTitle() + QStringLiteral("　[複合単価編集ﾓｰﾄﾞ]"));
        }
        db::Table& categories = dbm_.TblHsy;
        // The table may be in use elsewhere, so it is closed again only if it was opened here.
        const bool wasOpen = categories.active();
        if (!wasOpen) {
            categories.open();
        }
        if (categories.findKey({db::Value(line.field("fHinsyu").asInteger())})) {
            dialog.EdHsyMei->setText(QString::fromStdString(categories.field("fMei").asString()));
        }
        if (!wasOpen) {
            categories.close();
        }
        dialog.EdKomMei->setText(w_.LKouName->text());
        // The line is put into edit before the dialog runs; one already in edit or insert keeps
        // its typed values.
        if (!line.editing()) {
            line.edit();
        }
        w_.runDialog(dialog);
        FrMeiEd1 = nullptr;
    }

private:
    TFrmMis& w_;
    core::TFrmDbm& dbm_;
    // Members are constructed in this order, whatever the initializer list says: the tables and
    // totals must come before the engine, host and blocks that take them.
    core::CalcTables tables_;
    WindowTotalsHost totalsHost_;
    core::ItemTotals totals_;
    RecalcEngine engine_;
    WindowDetailEntryHost host_;
    LineRules rules_;
    CodeEntry code_;
    LinePosting posting_;
    DetailGrid grid_;
};

}  // namespace

// Returns null without the master data module, so the window has to test its entry before each
// use.
std::unique_ptr<DetailEntry> DetailEntry::Create(TFrmMis& window) {
    if (core::FrmDbm == nullptr) {
        return nullptr;
    }
    return std::make_unique<Entry>(window, *core::FrmDbm);
}

}  // namespace estimate
