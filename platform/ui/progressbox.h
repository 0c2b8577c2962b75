#pragma once

#include <QDialog>

#include "platform/ui/runprogress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

// The progress box of a long run: what the run does, how far it is (a count and a bar) and "中止".
// It appears once the run has taken showAfter, so a short run shows nothing and goes exactly as it
// would without it: no event is handled meanwhile. Once shown, the box alone takes input and the
// program's other windows repaint. 中止, Escape and closing the box all ask the run to stop; the
// run then ends at its next step.
class ProgressBox final : public QDialog, public RunProgress {
    Q_OBJECT

public:
    explicit ProgressBox(QWidget* parent = nullptr);

    QLabel* LWhat;
    QLabel* LCount;
    QProgressBar* Bar;
    QPushButton* BtnStop;

    void Begin(const std::string& what, const std::string& unit, std::size_t total) override;
    bool Advance(std::size_t done) override;
    void End() override;

    const ProgressCount& count() const { return count_; }

    // The environment variable ZOLT6_PROGRESS_SHOW_MS sets another default (tests use 0).
    std::chrono::milliseconds showAfter;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void stopClicked();
    void redraw();
    // Shows the box and handles what waits (its first paint).
    void appear();

    ProgressCount count_;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace ui
