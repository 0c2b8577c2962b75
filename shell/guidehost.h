#pragma once

#include <string>
#include <string_view>

#include "guides/codeguide.h"
#include "guides/tfrmgid2.h"

namespace shell {

class TFrmMain;

// What the two guides ask of the program: the current estimate window (where a choice goes) and
// the main window (focus, automatic guides, the guide menu items). One per main window.
class GuideHost : public guides::CodeGuideTarget,
                  public guides::MaterialGuideTarget,
                  public guides::MaterialGuideMain {
public:
    explicit GuideHost(TFrmMain& main) : main_(main) {}

    // guides::CodeGuideTarget
    bool hasEstimate() override;
    std::string activeControlName() override;
    std::string selectedFieldName() override;
    db::Table& headerTable() override;
    db::Table& detailTable() override;
    void setControlText(std::string_view control, const std::string& text) override;
    void focusHeaderField(std::string_view field) override;
    void focusMainWindow() override;
    bool autoGuide() override;
    void codeGuideShown(bool visible) override;

    // guides::MaterialGuideTarget
    bool CodeCellFocused() override;
    void SetCodeMode(int mode) override;
    void WriteItemCode(const std::string& code) override;
    void DBGrd1ColEnter() override;
    bool DetailPageShown() override;

    // guides::MaterialGuideMain
    void FocusMainWindow() override { focusMainWindow(); }
    bool AutoGuide() override { return autoGuide(); }
    void SetGuideMenuChecked(bool checked) override;
    void MnHinClick() override;

private:
    TFrmMain& main_;
};

}  // namespace shell
