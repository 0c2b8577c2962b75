/*
 * Supplies fixed replies to the calls a detail-entry block makes on its window, so a test
 * overrides just the ones it cares about. Queries return constants and commands do nothing; no
 * fields are declared here, so a setter never changes what a later getter reports. A test that
 * needs the two to agree has to override both and keep the value itself.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "estimate/detailentryhost.h"

namespace testsupport {

// A window that answers every question of typing lines with nothing: no menu checked, no guide,
// every dialog cancelled. A test's host derives from it, keeps the window's entry state and
// answers or records the questions its block asks.
class QuietDetailEntryHost : public estimate::DetailEntryHost {
public:
    // Stays 0 even after ShowKouItem(3), since that call records nothing.
    int shownItem() override { return 0; }
    // The one yes/no query answered true: to the caller the detail page is showing.
    bool detailPageShown() override { return true; }
    int currentGridColumn() override { return 0; }
    QAction* windowAction(std::string_view) override { return nullptr; }
    QAction* mainAction(std::string_view) override { return nullptr; }
    bool toolBarEnabled(int) override { return false; }
    // Drops the value: after setToolBarEnabled(2, true), toolBarEnabled(2) still returns false.
    void setToolBarEnabled(int, bool) override {}
    void setUndoAvailable(bool) override {}
    db::Table* settingsTable() override { return nullptr; }
    void setBusy(bool) override {}

    bool tableFormInput() override { return false; }
    bool compositeView() override { return false; }
    bool compositeEditMode() override { return false; }
    bool autoMaster() override { return false; }

    // Boxes are accepted, not cancelled, whichever buttons the message offers; a test of a refusal
    // must override this.
    ui::Answer message(const ui::Message&) override { return ui::Answer::Ok; }
    void showInputGuide(int) override {}

    void setGridRowMode() override {}
    void repaintGrid() override {}
    void showLineCategory(int) override {}
    void DBGrd1ColEnter() override {}
    void focusCodeColumn() override {}

    void ShowKouItem(int) override {}
    void rebuildSelectedNode(int, bool) override {}
    bool selectChildNode(int) override { return false; }
    void writeRecoveryCopy() override {}

    void setCodeGuideKind(int) override {}
    void hideCodeGuide() override {}
    void focusCodeGuide(int) override {}
    void guideFollow(estimate::LineGuideKind, int) override {}

    void materialGuideShowCode(int) override {}
    bool materialGuideShowsClasses() override { return false; }
    void showMaterialGuide() override {}
    void hideMaterialGuide() override {}
    void focusMaterialGuide() override {}
    void clickMaterialGuideView() override {}
    // A value-initialised result, the same for every search text.
    estimate::GuideSearchResult materialGuideSearch(const std::string&) override { return {}; }
    void refreshMaterialGuide() override {}

    void propertyCategoryName(std::string_view) override {}
    std::optional<estimate::FactorChoice> chooseFactor(const core::LabourFactorRows&) override {
        return std::nullopt;
    }
    // Empty rather than 0.0, so a cancelled prompt stays distinct from an entered count of zero.
    std::optional<double> askSetCount() override { return std::nullopt; }
    std::optional<std::pair<int, int>> rangeDialog(int, int, int) override { return std::nullopt; }
    void showItemRegistration() override {}
    void openUrl(const std::string&) override {}

    int kakeKu() override { return 0; }
    void setDefaultKakeKu(int) override {}
    std::string sumStr() override { return {}; }

    // Removes no lines, so a test that checks the rows afterwards must override it.
    void DeleteSelectedLines(bool) override {}
    void MnSitaKaiClick() override {}
    void MnUeKaiClick() override {}
    void calcRangeLine(int, int, int) override {}
};

}  // namespace testsupport
