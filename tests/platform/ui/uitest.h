#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"

// Answers every message box with `answer` and keeps the boxes shown, for the life of the object.
class RecordedBoxes {
public:
    explicit RecordedBoxes(ui::Answer answer = ui::Answer::Ok) {
        boxAnswers_.emplace([this, answer](const ui::Message& m) {
            boxes.push_back(m);
            return answer;
        });
    }
    ~RecordedBoxes() { boxAnswers_.reset(); }
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;

    std::vector<ui::Message> boxes;

private:
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};
