#pragma once

#include <string>

// One simulated workstation of the office load test: a process of its own that works on the
// customer master of one server location as the master dialogs and guides do, and writes what it
// did (the rows it expects, its conflicts, its post times) to a result file for the test to check.
namespace officeload {

struct WorkerPlan {
    std::string location;  // the server location
    int worker = 0;        // 0-based; its own customer codes are (worker + 1) * 1000000 + n
    int operations = 500;
    unsigned seed = 1;
    std::string resultFile;    // written at the end
    std::string progressFile;  // the count of operations done, rewritten every few operations
};

// Shared customer rows every workstation edits (their name counts the changes posted to them), and
// the codes several workstations try to add at once.
inline constexpr int kSharedRows = 8;
inline constexpr int kDuplicateCodeBase = 900000;
inline constexpr int kDuplicateCodes = 40;

// Runs the plan; returns the process's exit code (0 when the result file was written).
int RunWorker(const WorkerPlan& plan);

}  // namespace officeload
