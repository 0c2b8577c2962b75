#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/ui/messagebox.h"
#include "tests/support/focuswatch.h"

namespace testsupport {

// Answers the boxes of a test in place of the dialogs, for as long as it lives, and puts back the
// answers that stood before. Every box it answers (message, input and save-file questions alike)
// is first checked: one asked while a focus change or a paint is being delivered fails the
// running test, since the real modal box would run there and see the widgets of that change go
// while it is open. Tests answer boxes only through this, so no box escapes the check.
class AnsweredBoxes {
public:
    // Every message box answered Ok (Yes where Yes is the only button), nothing recorded.
    AnsweredBoxes() : AnsweredBoxes(okToAll) {}

    explicit AnsweredBoxes(ui::MessagePresenter answer) {
        previousMessage_ = ui::setMessagePresenter([answer = std::move(answer)](const ui::Message& m) {
            expectOutsideFocusOrPaint(m.text);
            return answer(m);
        });
    }

    AnsweredBoxes(ui::MessagePresenter answer, ui::InputPresenter input) : AnsweredBoxes(std::move(answer)) {
        answerInputs(std::move(input));
    }

    ~AnsweredBoxes() {
        if (previousSaveFile_) {
            ui::setSaveFilePresenter(std::move(*previousSaveFile_));
        }
        if (previousInput_) {
            ui::setInputPresenter(std::move(*previousInput_));
        }
        ui::setMessagePresenter(std::move(previousMessage_));
    }

    AnsweredBoxes(const AnsweredBoxes&) = delete;
    AnsweredBoxes& operator=(const AnsweredBoxes&) = delete;

    // Answers the one-line text prompts too (checked the same way).
    void answerInputs(ui::InputPresenter input) {
        auto previous = ui::setInputPresenter([input = std::move(input)](const ui::InputRequest& r) {
            expectOutsideFocusOrPaint(r.caption + " " + r.prompt);
            return input(r);
        });
        if (!previousInput_) {
            previousInput_ = std::move(previous);
        }
    }

    // Answers the question where a file is to be saved too (checked the same way).
    void answerSaveFiles(ui::SaveFilePresenter saveFile) {
        auto previous =
            ui::setSaveFilePresenter([saveFile = std::move(saveFile)](const ui::SaveFileRequest& r) {
                expectOutsideFocusOrPaint(r.caption);
                return saveFile(r);
            });
        if (!previousSaveFile_) {
            previousSaveFile_ = std::move(previous);
        }
    }

    static ui::Answer okToAll(const ui::Message& m) {
        return m.buttons == ui::Buttons::Yes ? ui::Answer::Yes : ui::Answer::Ok;
    }

private:
    ui::MessagePresenter previousMessage_;
    std::optional<ui::InputPresenter> previousInput_;
    std::optional<ui::SaveFilePresenter> previousSaveFile_;
};

}  // namespace testsupport
