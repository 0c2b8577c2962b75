// The estimate document's host on its window: what saving, undo and closing ask of the estimate
// window and of the main window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "estimate/misdocument.h"

namespace estimate {

class MisMainWindow;
class TFrmMis;

// Owned by the window; the document's questions go to the message boxes, its save dialog, undo
// flag and folders to the main window, and what the window shows (its grid layout, totals check,
// caption, dates and typed text) to the window, which answers them in its own files.
class WindowDocumentHost final : public MisDocumentHost {
public:
    WindowDocumentHost(TFrmMis& window, MisMainWindow& main) : window_(window), main_(main) {}

    ui::Answer message(const ui::Message& box) override;
    std::optional<std::string> chooseSaveAsName(const SaveAsRequest& request) override;
    bool undoAvailable() const override;
    void setUndoAvailable(bool value) override;
    void setSaveDialogTag(int tag) override;
    int iniFName() const override;
    std::string currentFolder() const override;
    std::string repDir() const override;
    std::string backupDir() const override;
    docfiles::Mi6WindowState windowState() const override;
    std::vector<docfiles::GridColumn> liveGridColumns() const override;
    void SaveGridLayout() override;
    bool CheckTotals() override;
    void captionChanged() override;
    void datesChanged() override;
    bool commitTypedText() override;

private:
    TFrmMis& window_;
    MisMainWindow& main_;
};

}  // namespace estimate
