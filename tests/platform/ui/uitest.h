#pragma once

#include <functional>
#include <vector>

#include "platform/ui/messagebox.h"

// Answers every message box with `answer` and keeps the boxes shown, for the life of the object.
class RecordedBoxes {
public:
    explicit RecordedBoxes(ui::Answer answer = ui::Answer::Ok) {
        previous_ = ui::setMessagePresenter([this, answer](const ui::Message& m) {
            boxes.push_back(m);
            return answer;
        });
    }
    ~RecordedBoxes() { ui::setMessagePresenter(std::move(previous_)); }
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;

    std::vector<ui::Message> boxes;

private:
    ui::MessagePresenter previous_;
};
