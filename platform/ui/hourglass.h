#pragma once

namespace ui {

// Shows the busy cursor over the whole application while it lives. Guards nest; each restores
// the cursor it found.
class HourGlass {
public:
    HourGlass();
    ~HourGlass();
    HourGlass(const HourGlass&) = delete;
    HourGlass& operator=(const HourGlass&) = delete;

private:
    bool active_ = false;
};

}  // namespace ui
