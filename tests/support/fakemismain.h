#pragma once

#include <QAction>
#include <QList>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QSize>
#include <QString>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docfiles/mi6record.h"
#include "estimate/mismainwindow.h"

namespace testsupport {

// The main window as the estimate window sees it: an MDI area in a frame, the checkable tool
// buttons and menu items a test names (any other name has none, as in a main window without it),
// and a record of what the estimate windows set and asked.
class FakeMisMain : public estimate::MisMainWindow {
public:
    FakeMisMain(std::initializer_list<const char*> actionNames, QSize size) {
        frame.setCentralWidget(area);
        for (const char* name : actionNames) {
            auto* a = new QAction(name, &frame);
            a->setCheckable(true);
            actions[name] = a;
        }
        frame.resize(size);
    }

    QMdiArea* mdiArea() override { return area; }
    QAction* mainAction(std::string_view name) override {
        const auto it = actions.find(std::string(name));
        return it == actions.end() ? nullptr : it->second;
    }
    void setStatusPanel(int panel, const QString& text) override { panels[panel] = text; }
    void setDocumentMenus(const QList<QMenu*>& m) override { menus = m; }
    bool toolBarEnabled(int bar) const override {
        const auto it = bars.find(bar);
        return it != bars.end() && it->second;
    }
    void setToolBarEnabled(int bar, bool on) override { bars[bar] = on; }
    bool undoAvailable() const override { return undo; }
    void setUndoAvailable(bool value) override { undo = value; }
    bool pasteAvailable() const override { return paste; }
    void setPasteAvailable(bool value) override { paste = value; }
    std::optional<std::string> chooseSaveAsName(const estimate::SaveAsRequest&) override { return chosen; }
    void DisableDocumentButtons() override { ++disabled; }
    void ShowColumnDialog(int pattern, const std::string& name) override { columnDialog = {pattern, name}; }
    std::vector<docfiles::GridColumn> designedGridColumns(int pattern) const override {
        std::vector<docfiles::GridColumn> out = designed;
        for (docfiles::GridColumn& c : out) {
            c.pattern = pattern;
        }
        return out;
    }
    void NewEstimateFromRows(const std::string& sourceKey) override {
        if (newFromRows) {
            newFromRows(sourceKey);
        }
    }

    QMainWindow frame;
    QMdiArea* area = new QMdiArea;
    std::map<std::string, QAction*> actions;
    std::map<int, QString> panels;
    std::map<int, bool> bars;
    QList<QMenu*> menus;
    bool undo = false;
    bool paste = false;
    std::optional<std::string> chosen;  // what the save dialog answers; nothing: cancelled
    int disabled = 0;
    std::pair<int, std::string> columnDialog;
    std::function<void(const std::string&)> newFromRows;  // 新規見積書 of the amount setting
    std::vector<docfiles::GridColumn> designed;           // the designed columns of every pattern
};

}  // namespace testsupport
