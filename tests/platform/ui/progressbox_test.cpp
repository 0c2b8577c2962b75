/*
 * Drives the count, the box and the step helper as a long run does: begin with a title, a unit and
 * a total, advance per item, end. runOn puts a ProgressSteps round a loop, and the pointer it is
 * given decides whether a box takes part. A stop reaches such a run as a ui::RunStopped exception,
 * while code that calls the box directly sees Advance return false. Timing is steered by made-up
 * time points, by showAfter, which is set before a run begins, or by real waits.
 */
#include "platform/ui/progressbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

using namespace std::chrono_literals;

TEST(ProgressCount, TellsTheCountWithOrWithoutATotal) {
    struct Case {
        std::size_t total, done;
        std::string text;
        int percent;
    };
    // A total of 0 means not known: the text drops the total and percent() gives -1, which differs
    // from the 0 of a run that has not advanced. Percentages are whole numbers: 12 of 500 is 2.4
    // and gives 2.
    for (const Case& c : {Case{500, 12, "12 / 500 ファイル", 2}, Case{0, 12, "12 ファイル", -1},
                          Case{3, 3, "3 / 3 ファイル", 100}, Case{4, 0, "0 / 4 ファイル", 0}}) {
        ui::ProgressCount count;
        count.begin("件名一覧表を作成しています", "ファイル", c.total);
        count.advance(c.done);
        EXPECT_EQ(count.countText(), c.text);
        EXPECT_EQ(count.percent(), c.percent);
    }
}

TEST(ProgressCount, RedrawsFirstThenOncePerInterval) {
    ui::ProgressCount count;
    count.begin("x", "行", 10);
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    EXPECT_TRUE(count.redrawDue(t0));
    EXPECT_FALSE(count.redrawDue(t0 + ui::ProgressCount::kRedrawInterval - 1ms));
    EXPECT_TRUE(count.redrawDue(t0 + ui::ProgressCount::kRedrawInterval));
    // A new run draws at once again.
    count.begin("y", "行", 10);
    // This is 1 ms after the last redraw, well inside the interval, so it is due only because
    // begin() forgot that redraw.
    EXPECT_TRUE(count.redrawDue(t0 + ui::ProgressCount::kRedrawInterval + 1ms));
}

// A fake run of `units` that counts on a box and stops when told, as the long runs do.
std::size_t runOn(ui::RunProgress* progress, std::size_t units,
                  const std::function<void(std::size_t)>& each) {
    ui::ProgressSteps steps(progress, "行を書いています", "行", units);
    for (std::size_t i = 0; i < units; ++i) {
        // The callback comes before the step, so at index i the box has been given i finished
        // units.
        each(i);
        steps.step();
    }
    return steps.done();
}

TEST(ProgressBox, AppearsCountsAndStopsOnItsButton) {
    ui::ProgressBox box;
    box.showAfter = {};
    std::vector<std::string> seen;
    try {
        runOn(&box, 100, [&](std::size_t i) {
            ASSERT_TRUE(box.isVisible());
            if (i == 3) {
                // Past the redraw interval the box shows the count it was given.
                QTest::qWait(static_cast<int>(ui::ProgressCount::kRedrawInterval.count()) + 5);
            }
            seen.push_back(box.LCount->text().toStdString());
            // The click lands while unit 5 is being handled. The step after it counts that unit
            // and throws, so RunStopped carries 6.
            if (i == 5) {
                EXPECT_EQ(box.BtnStop->text(), QStringLiteral("中止"));
                QTest::mouseClick(box.BtnStop, Qt::LeftButton);
            }
        });
        FAIL() << "the run went on after 中止";
    } catch (const ui::RunStopped& stopped) {
        EXPECT_EQ(stopped.done, 6U);
    }
    EXPECT_EQ(box.windowTitle(), QStringLiteral("行を書いています"));
    EXPECT_EQ(seen.front(), "0 / 100 行");
    // The wait at i == 3 outlasted the redraw interval, so the step after it redrew the label with
    // 4. Labels read in between may lag behind the count.
    EXPECT_EQ(seen.at(4), "4 / 100 行");
    EXPECT_FALSE(box.isVisible());
}

TEST(ProgressBox, EscapeAndClosingStopTooButLeaveTheBoxToTheRun) {
    for (const bool byEscape : {true, false}) {
        ui::ProgressBox box;
        box.showAfter = {};
        box.Begin("コピーしています", "ファイル", 0);
        EXPECT_TRUE(box.Advance(1));
        EXPECT_EQ(box.Bar->maximum(), 0);  // busy while the total is not known
        if (byEscape) {
            // Without a focused widget the key goes to the box itself.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box, Qt::Key_Escape);
        } else {
            box.close();
        }
        // Escape and closing merely ask for a stop. The box stays up until the run has seen
        // Advance return false and calls End.
        EXPECT_TRUE(box.isVisible()) << byEscape;
        EXPECT_FALSE(box.Advance(2)) << byEscape;
        EXPECT_FALSE(box.BtnStop->isEnabled());
        box.End();
        EXPECT_FALSE(box.isVisible());
    }
}

TEST(ProgressBox, AShortRunShowsNothing) {
    ui::ProgressBox box;
    box.showAfter = std::chrono::hours(1);
    runOn(&box, 5, [&](std::size_t) { EXPECT_FALSE(box.isVisible()); });
    EXPECT_FALSE(box.isVisible());
    // A run that takes longer shows the box once its time has passed.
    box.showAfter = std::chrono::milliseconds(300);
    runOn(&box, 5, [&](std::size_t i) {
        if (i == 2) {
            QTest::qWait(350);
        }
        // The wait at i == 2 comes before that unit's step, so that step shows the box and i == 3
        // is the first to see it.
        EXPECT_EQ(box.isVisible(), i >= 3) << i;
    });
}

TEST(ProgressSteps, WithoutABoxTheRunGoesToItsEnd) {
    EXPECT_EQ(runOn(nullptr, 7, [](std::size_t) {}), 7U);
}

}  // namespace
