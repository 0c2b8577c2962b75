#include "platform/ui/windowplacement.h"

#include <gtest/gtest.h>

namespace {

// A window put beside others: next to the first it fits beside, in the order right, left, below,
// above, within the screen and clear of every window to avoid.
TEST(WindowPlacement, BesideTheFirstWindowWhereItFitsClearOfAll) {
    const QRect screen(0, 0, 1600, 1000);
    const QRect estimate(0, 0, 1000, 700);
    struct Case {
        const char* what;
        QSize size;
        std::vector<QRect> avoid;
        std::optional<QRect> place;
    };
    const Case cases[] = {
        {"right, lower edges level", {400, 300}, {estimate}, QRect(1000, 400, 400, 300)},
        {"right, above the first guide",
         {400, 300},
         {estimate, QRect(1000, 400, 400, 300)},
         QRect(1000, 0, 400, 300)},
        {"too wide for the right: below", {700, 250}, {estimate}, QRect(0, 700, 700, 250)},
        {"left of a window on the right", {400, 300}, {QRect(600, 0, 1000, 700)}, QRect(200, 400, 400, 300)},
        {"no room anywhere", {700, 400}, {estimate}, std::nullopt},
        {"above a window at the bottom", {500, 300}, {QRect(0, 500, 1300, 500)}, QRect(0, 200, 500, 300)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::placeBeside(c.size, c.avoid, screen), c.place) << c.what;
    }
    // Too wide for the room beside it, it is narrowed to that room, not below the narrowest.
    EXPECT_EQ(ui::placeBeside({820, 470}, {estimate, QRect(1000, 0, 400, 200)}, screen, 300),
              QRect(1000, 230, 600, 470));
    EXPECT_EQ(ui::placeBeside({820, 470}, {estimate}, screen, 700), std::nullopt);
}

}  // namespace
