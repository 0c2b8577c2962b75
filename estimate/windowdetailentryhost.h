/*
 * Declares the host through which line entry reaches the estimate window and the rest of the
 * program without knowing their classes. The entry code calls the DetailEntryHost interface, and
 * this class passes the calls on to the objects it refers to. It keeps hardly any state of its
 * own: three references from construction and the grid pointer set later.
 */
#pragma once

#include "estimate/detailentryhost.h"

namespace core {
class ItemTotals;
class TFrmDbm;
}  // namespace core

namespace estimate {

class DetailGrid;
class TFrmMis;

// The estimate window's answers to what typing lines asks: its fields, menus and grid, the main
// window's tool bars and the program's guides and dialogs. The grid block is itself built on this
// host, so it is handed over once it exists (attachGrid); until then nothing asks for it.
class WindowDetailEntryHost final : public DetailEntryHost {
public:
    // The three arguments are kept as references, so window, data module and totals must outlive
    // the host.
    WindowDetailEntryHost(TFrmMis& window, core::TFrmDbm& dbm, core::ItemTotals& totals);
    // Stores the address without taking ownership, so the grid must live as long as the host may
    // be asked to use it.
    void attachGrid(DetailGrid& grid) { grid_ = &grid; }

    DetailEntryState& entryState() override;
    int shownItem() override;
    bool detailPageShown() override;
    int currentGridColumn() override;
    QAction* windowAction(std::string_view name) override;
    QAction* mainAction(std::string_view name) override;
    bool toolBarEnabled(int bar) override;
    void setToolBarEnabled(int bar, bool on) override;
    void setUndoAvailable(bool value) override;
    // Null while the settings table is closed.
    db::Table* settingsTable() override;
    void setBusy(bool on) override;

    bool tableFormInput() override;
    bool compositeView() override;
    bool compositeEditMode() override;
    bool autoMaster() override;

    ui::Answer message(const ui::Message& box) override;
    void showInputGuide(int fieldNo) override;

    void setGridRowMode() override;
    void repaintGrid() override;
    void showLineCategory(int fHinsyu) override;
    void DBGrd1ColEnter() override;
    void focusCodeColumn() override;

    void ShowKouItem(int kouNo) override;
    // kouNo has no influence; the item shown in the window decides.
    void rebuildSelectedNode(int kouNo, bool expand) override;
    bool selectChildNode(int code) override;
    void writeRecoveryCopy() override;

    void setCodeGuideKind(int kind) override;
    void hideCodeGuide() override;
    void focusCodeGuide(int kind) override;
    void guideFollow(LineGuideKind kind, int code) override;

    void materialGuideShowCode(int code) override;
    bool materialGuideShowsClasses() override;
    void showMaterialGuide() override;
    void hideMaterialGuide() override;
    void focusMaterialGuide() override;
    void clickMaterialGuideView() override;
    // Not a silent query: it overwrites the guide's search box and moves its cursor.
    GuideSearchResult materialGuideSearch(const std::string& text) override;
    void refreshMaterialGuide() override;

    void propertyCategoryName(std::string_view name) override;
    // Empty when the dialog is cancelled or accepted without a chosen row.
    std::optional<FactorChoice> chooseFactor(const core::LabourFactorRows& rows) override;
    std::optional<double> askSetCount() override;
    std::optional<std::pair<int, int>> rangeDialog(int maximum, int first, int last) override;
    void showItemRegistration() override;
    void openUrl(const std::string& url) override;

    int kakeKu() override;
    void setDefaultKakeKu(int kind) override;
    std::string sumStr() override;

    void DeleteSelectedLines(bool confirm) override;
    void MnSitaKaiClick() override;
    void MnUeKaiClick() override;
    // Acts on the current line of the window's line table and ignores kinds other than tax and
    // subtotal.
    void calcRangeLine(int kind, int first, int last) override;

private:
    TFrmMis& w_;
    core::TFrmDbm& dbm_;
    core::ItemTotals& totals_;
    // Null until attachGrid; DBGrd1ColEnter and focusCodeColumn return at once while it is.
    DetailGrid* grid_ = nullptr;
};

}  // namespace estimate
