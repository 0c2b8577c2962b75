#pragma once

#include <cstddef>
#include <string_view>

// What a report run tells the user while it draws, and the one question it asks them: the
// progress dialog of the print dialogs implements it, tests use a fake.
namespace printing {

class ReportProgress {
public:
    virtual ~ReportProgress() = default;
    // The page now being drawn (from 1).
    virtual void ShowPage(int PageNo) = 0;
    // How far a run over a list of things is: the `done`-th of `total` (files of a folder's list)
    // is being read.
    virtual void ShowCount(std::size_t done, std::size_t total, std::string_view unit) {
        static_cast<void>(done);
        static_cast<void>(total);
        static_cast<void>(unit);
    }
    // Takes the user's pending input on the progress dialog: true when it was Enter or Space (the
    // run is to be cancelled). Other input is handled; its cancel button cancels the run itself.
    virtual bool CancelKeyPressed() = 0;
    // The run is over and its preview is about to be shown: the dialog goes.
    virtual void Dismiss() = 0;
};

}  // namespace printing
