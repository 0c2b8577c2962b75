#pragma once

#include <optional>
#include <string>

#include "estimate/misdocument.h"
#include "platform/ui/messagebox.h"

namespace testsupport {

// A document host for tests that never look at it: every box answers OK, Save As is cancelled and
// there is no undo.
class QuietDocumentHost : public estimate::MisDocumentHost {
public:
    ui::Answer message(const ui::Message&) override { return ui::Answer::Ok; }
    std::optional<std::string> chooseSaveAsName(const estimate::SaveAsRequest&) override {
        return std::nullopt;
    }
    bool undoAvailable() const override { return false; }
    void setUndoAvailable(bool) override {}
};

}  // namespace testsupport
