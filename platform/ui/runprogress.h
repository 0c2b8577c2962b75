#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// What a long run tells the user while it goes, and the one answer it takes from them: stop. The
// run's logic talks to RunProgress only, so it needs no window; the desktop fills it with the
// progress box, tests with the box or a fake.
namespace ui {

class RunProgress {
public:
    virtual ~RunProgress() = default;
    // The run starts: what it does ("件名一覧表を作成しています"), the unit it counts ("ファイル",
    // "行", "ﾍﾟｰｼﾞ") and how many there are (0: not known beforehand).
    virtual void Begin(const std::string& what, const std::string& unit, std::size_t total) = 0;
    // `done` units are finished. False once the user asked the run to stop: it stops at once,
    // leaving its target as it was or naming the part done.
    virtual bool Advance(std::size_t done) = 0;
    // The run is over, however it ended.
    virtual void End() = 0;
};

// Unwinds a run the user stopped to where it began. Not a std::exception, so that no handler that
// reports failures mistakes it for one.
class RunStopped {
public:
    explicit RunStopped(std::size_t done) : done(done) {}
    std::size_t done;  // the units finished before the stop
};

// The state a progress display shows, without the display: the count, its text, the stop asked
// for and when the display is next due (it is redrawn at most every kRedrawInterval, so a run of
// many small units does not spend its time painting).
class ProgressCount {
public:
    static constexpr std::chrono::milliseconds kRedrawInterval{50};

    void begin(const std::string& what, const std::string& unit, std::size_t total);
    void advance(std::size_t done);
    void stop() { stopped_ = true; }

    const std::string& what() const { return what_; }
    std::size_t done() const { return done_; }
    std::size_t total() const { return total_; }
    bool stopped() const { return stopped_; }
    // "12 / 500 ファイル"; "12 ファイル" while the total is not known.
    std::string countText() const;
    // 0-100; -1 while the total is not known.
    int percent() const;
    // True for the first call after begin and then once kRedrawInterval has passed since the
    // last true.
    bool redrawDue(std::chrono::steady_clock::time_point now);

private:
    std::string what_;
    std::string unit_;
    std::size_t total_ = 0;
    std::size_t done_ = 0;
    bool stopped_ = false;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

// One run's steps on a progress that may be absent: Begin at making, End at leaving, however the
// run leaves.
class ProgressSteps {
public:
    ProgressSteps(RunProgress* progress, const std::string& what, const std::string& unit, std::size_t total);
    ~ProgressSteps();
    ProgressSteps(const ProgressSteps&) = delete;
    ProgressSteps& operator=(const ProgressSteps&) = delete;

    // One more unit is finished; throws RunStopped when the user stopped the run.
    void step();
    // As step, but answers false rather than throwing.
    bool tryStep();
    // The unit under way goes on: the display stays alive, and a stop asked for throws RunStopped
    // as step does. For a unit that takes long by itself.
    void tick();
    std::size_t done() const { return done_; }

private:
    RunProgress* progress_;
    std::size_t done_ = 0;
};

}  // namespace ui
