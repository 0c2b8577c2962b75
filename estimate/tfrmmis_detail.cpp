// The estimate window's detail-line blocks bound to the window: each block declares what it needs
// of the window in its own host interface; one adapter here answers all of them from the window's
// fields, menus and the program's guides.
#include "estimate/tfrmmis_detail.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "core/guidance.h"
#include "core/linecode.h"
#include "core/setitems.h"
#include "core/settingsregistry.h"
#include "core/tfrmdbm.h"
#include "core/ui/formulahost.h"
#include "core/ui/tfrselkake.h"
#include "core/ui/tzegrid.h"
#include "estimate/codeentry.h"
#include "estimate/detailgrid.h"
#include "estimate/lineposting.h"
#include "estimate/linerules.h"
#include "estimate/pricedialogs.h"
#include "estimate/recalcengine.h"
#include "estimate/tfrmeied1.h"
#include "estimate/tfrmhen1.h"
#include "estimate/tfrmmis.h"
#include "estimate/tfrmsetsu.h"
#include "estimate/windowtotalshost.h"
#include "guides/tfrmgid.h"
#include "guides/tfrmgid2.h"
#include "platform/os/programs.h"
#include "platform/ui/windowactivation.h"

namespace estimate {
namespace {

constexpr int kRangeBar = 3;
constexpr int kPriceBar = 4;

class Entry : public DetailEntry,
              public LineRulesHost,
              public CodeEntryHost,
              public LinePostingHost,
              public DetailGridHost {
public:
    Entry(TFrmMis& w, core::TFrmDbm& dbm)
        : w_(w),
          dbm_(dbm),
          tables_(w.calcTables()),
          totalsHost_(&w),
          totals_(tables_, totalsHost_),
          engine_(w, tables_, totalsHost_),
          rules_(
              w, engine_, totals_,
              LineMasters{dbm.TblTan, dbm.TblKom, dbm.TblHat, dbm.TblHsy, dbm.TblFuk, dbm.TblHme, dbm.TblDrv},
              static_cast<LineRulesHost&>(*this)),
          code_(w, tables_, core::ItemMasterTablesOf(dbm), static_cast<CodeEntryHost&>(*this), totalsHost_),
          posting_(w, tables_, dbm.Session2, static_cast<LinePostingHost&>(*this), totalsHost_),
          grid_(w.DBGrd1, w.DsrMei, w, static_cast<DetailGridHost&>(*this)) {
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
        if (!line.active() || (line.isEmpty() && !w_.LineEditing())) {
            return;
        }
        LinePropertySources sources;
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
        FrMeiEd1 = &dialog;
        if (compositeEditMode()) {
            dialog.setWindowTitle(dialog.windowTitle() + QStringLiteral("　[複合単価編集ﾓｰﾄﾞ]"));
        }
        db::Table& categories = dbm_.TblHsy;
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
        if (!line.editing()) {
            line.edit();
        }
        w_.runDialog(dialog);
        FrMeiEd1 = nullptr;
    }

    // --- shared answers ---
    DetailEntryState& entryState() override { return w_.entryState(); }
    ui::Answer message(const ui::Message& box) override { return ui::messageBox(box); }
    int currentGridColumn() override { return w_.DBGrd1->currentIndex().column(); }
    bool tableFormInput() override { return w_.action("MnDEdit")->isChecked(); }
    bool compositeEditMode() override { return w_.action("MnFuEdit")->isChecked(); }

    // --- LineRulesHost ---
    void guideFollow(LineGuideKind kind, int code) override {
        guides::TFrmGid* guide = guides::FrmGid;
        if (guide == nullptr || !guide->isVisible() || guide->Kind != static_cast<std::int16_t>(kind)) {
            return;
        }
        guide->Qry1.Locate(kind == LineGuideKind::Categories ? "fCD" : "fCD", db::Value(code));
    }

    void propertyCategoryName(std::string_view name) override {
        if (FrMeiEd1 != nullptr) {
            FrMeiEd1->EdHsyMei->setText(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
        }
    }

    // --- CodeEntryHost ---
    int shownItem() override { return w_.shownItem(); }
    bool compositeView() override { return w_.action("MnFuk")->isChecked(); }
    void showInputGuide(int fieldNo) override { core::ShowInputGuide(fieldNo); }
    void guideShowCode(int code) override {
        if (guides::FrmGid2 != nullptr) {
            guides::FrmGid2->ShowCode(code);
        }
    }
    GuideSearchResult guideSearch(const std::string& text) override {
        GuideSearchResult result;
        guides::TFrmGid2* guide = guides::FrmGid2;
        if (guide == nullptr) {
            return result;
        }
        guide->Edit1->setText(QString::fromStdString(text));
        guide->Button1->click();
        db::Table& items = guide->TblGHin;
        if (guide->DsrGHin.DataSet() != &items || !items.active()) {
            return result;
        }
        result.count = items.recordCount();
        if (result.count > 0) {
            items.first();
            result.fHinban = items.field("fHinban").asString();
            result.fCD = static_cast<std::int32_t>(items.field("fCD").asInteger());
        }
        return result;
    }
    std::optional<FactorChoice> chooseFactor(const core::LabourFactorRows& rows) override {
        TFrSelKake dialog(&w_);
        dialog.LoadFactors(rows);
        if (w_.runDialog(dialog) != QDialog::Accepted || dialog.ChosenRow() == 0) {
            return std::nullopt;
        }
        FactorChoice choice;
        choice.row = dialog.ChosenRow();
        choice.value = dialog.ChosenValue().toReal();
        choice.name = dialog.ChosenName().toStdString();
        choice.makeDefault = dialog.CkDef->isChecked();
        return choice;
    }
    int kakeKu() override { return w_.mainWindow().labourFactorKind(); }
    void setDefaultKakeKu(int kind) override {
        core::SettingsRegistry().setKakeKu(kind);
        w_.mainWindow().setLabourFactorKind(kind);
    }
    std::string sumStr() override { return core::SettingsRegistry().SumStr(); }
    std::optional<double> askSetCount() override {
        QApplication::beep();
        TFrmSetSu dialog(&w_);
        if (w_.runDialog(dialog) != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.SetCount();
    }
    void ShowKouItem(int item) override { w_.ShowKouItem(item); }
    void gridToRowMode() override { w_.setGridEditing(false); }
    void repaintGrid() override { w_.DBGrd1->viewport()->update(); }

    // --- LinePostingHost ---
    int ShownItem() override { return w_.shownItem(); }
    bool MnAutoChecked() override { return w_.action("MnAuto")->isChecked(); }
    bool MnDEditChecked() override { return tableFormInput(); }
    void SetGridRowMode() override { grid_.setEditingMode(false); }
    // A new line is typed in editing mode from its code cell, however it was started: the grid's
    // own append after a link line has taken the window into its sub-item (in row mode) included.
    // Entering the code cell decides the code-entry mode of the new line, also when the cursor was
    // in that column already.
    void FocusCodeColumn() override {
        if (!w_.entryState().FGridEditing) {
            w_.entryState().FGridEditing = true;
            grid_.setEditingMode(true);
        }
        grid_.enterCodeColumn();
    }
    void ShowInputGuide(int fieldNo) override { core::ShowInputGuide(fieldNo); }
    void ShowLineCategory(int /*fHinsyu*/) override { w_.DBGrd1->viewport()->update(); }
    void RebuildSelectedNode(int /*kouNo*/, bool expand) override {
        w_.reselectItemNode(w_.shownItem(), expand);
    }
    bool SelectChildNode(int code) override {
        QTreeWidgetItem* node = w_.nodeOfItem(code);
        if (node == nullptr) {
            return false;
        }
        w_.Tree1->setCurrentItem(node);  // shows the item
        return true;
    }
    void WriteRecoveryCopy() override { w_.WriteRecovery(); }
    void RefreshMaterialGuide() override {
        if (guides::FrmGid2 != nullptr) {
            guides::FrmGid2->TblGHin.refresh();
        }
    }
    void SetBusy(bool on) override {
        if (on) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QApplication::restoreOverrideCursor();
        }
    }

    // --- DetailGridHost ---
    bool detailPageShown() override { return w_.PgcMis->currentWidget() == w_.Tbs2; }
    QAction* windowAction(std::string_view name) override { return w_.action(name); }
    QAction* mainAction(std::string_view name) override { return w_.mainWindow().mainAction(name); }
    // The range and price tool bars follow the grid; the special-line buttons are enabled one by
    // one.
    bool toolBarEnabled(int bar) override {
        return (bar == kRangeBar || bar == kPriceBar) && w_.mainWindow().toolBarEnabled(bar);
    }
    void setToolBarEnabled(int bar, bool on) override {
        if (bar == kRangeBar || bar == kPriceBar) {
            w_.mainWindow().setToolBarEnabled(bar, on);
        }
    }
    void setUndoAvailable(bool value) override { w_.mainWindow().setUndoAvailable(value); }
    db::Table* settingsTable() override { return dbm_.TblDrv.active() ? &dbm_.TblDrv : nullptr; }
    void setCodeGuideKind(int kind) override {
        if (guides::FrmGid != nullptr) {
            guides::FrmGid->EnterField(static_cast<std::int16_t>(kind));
        }
    }
    void hideCodeGuide() override {
        if (guides::FrmGid != nullptr) {
            guides::FrmGid->hide();
        }
    }
    void focusCodeGuide(int kind) override { w_.mainWindow().codeGuide(kind, true); }
    void showMaterialClasses() override { guideShowCode(0); }
    bool materialGuideShowsClasses() override {
        return guides::FrmGid2 != nullptr && guides::FrmGid2->ShowsClasses();
    }
    void showMaterialGuide() override {
        if (guides::FrmGid2 != nullptr && !guides::FrmGid2->isVisible()) {
            ui::showWithoutActivating(*guides::FrmGid2);
        }
    }
    void hideMaterialGuide() override {
        if (guides::FrmGid2 != nullptr) {
            guides::FrmGid2->hide();
        }
    }
    void focusMaterialGuide() override {
        guides::TFrmGid2* guide = guides::FrmGid2;
        if (guide == nullptr) {
            return;
        }
        guide->show();
        guide->activateWindow();
        if (QWidget* list = guide->ShownList()) {
            list->setFocus();
        }
    }
    void clickMaterialGuideView() override {
        if (guides::FrmGid2 != nullptr && guides::FrmGid2->SpChg != nullptr) {
            guides::FrmGid2->SpChg->click();
        }
    }
    void DeleteSelectedLines(bool confirm) override { w_.DeleteSelectedLines(confirm); }
    std::optional<std::pair<int, int>> rangeDialog(int maximum, int first, int last) override {
        return AskRange(&w_, maximum, first, last, "計算範囲",
                        [this](QDialog& d) { return w_.runDialog(d); });
    }
    void showItemRegistration() override {
        if (w_.TblMei.isEmpty()) {
            return;
        }
        if (w_.LineEditing()) {
            w_.TblMei.post();
        }
        TFrmHen1 dialog(w_.TblMei, dbm_.TblHsy, dbm_.TblHme, core::ItemMasterTablesOf(dbm_), &w_);
        dialog.afterRegistration = [] {
            if (guides::FrmGid2 != nullptr && guides::FrmGid2->TblGHin.active()) {
                guides::FrmGid2->TblGHin.refresh();
            }
        };
        w_.runDialog(dialog);
    }
    void MnSitaKaiClick() override { w_.MnSitaKaiClick(); }
    void MnUeKaiClick() override { w_.MnUeKaiClick(); }
    void calcRangeLine(int kind, int first, int last) override {
        db::Table& line = w_.TblMei;
        const int own = static_cast<int>(line.field("fGyoNo").asInteger());
        if (kind == core::linekind::kTax) {
            totals_.CalcTaxLine(w_.key(), w_.shownItem(), own, first, last, line);
        } else if (kind == core::linekind::kSubtotal) {
            totals_.CalcSubtotalLine(w_.key(), w_.shownItem(), own, first, last, line);
        }
    }
    void openUrl(const std::string& url) override { os::openWithDesktop(url); }

private:
    TFrmMis& w_;
    core::TFrmDbm& dbm_;
    core::CalcTables tables_;
    WindowTotalsHost totalsHost_;
    core::ItemTotals totals_;
    RecalcEngine engine_;
    LineRules rules_;
    CodeEntry code_;
    LinePosting posting_;
    DetailGrid grid_;
};

}  // namespace

std::unique_ptr<DetailEntry> DetailEntry::Create(TFrmMis& window) {
    if (core::FrmDbm == nullptr) {
        return nullptr;
    }
    return std::make_unique<Entry>(window, *core::FrmDbm);
}

}  // namespace estimate
