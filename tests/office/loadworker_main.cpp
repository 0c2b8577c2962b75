// office_load_worker <location> <worker> <operations> <seed> <result file> <progress file>
#include <cstdio>
#include <string>

#include "tests/office/loadworker.h"

// Turns six positional arguments into a plan and makes the run's result the process's exit code. A
// wrong argument count exits with 2, apart from the 0 or 1 that RunWorker returns.
int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: office_load_worker location worker operations seed result progress\n");
        return 2;
    }
    officeload::WorkerPlan plan;
    plan.location = argv[1];
    plan.worker = std::stoi(argv[2]);
    plan.operations = std::stoi(argv[3]);
    plan.seed = static_cast<unsigned>(std::stoul(argv[4]));
    plan.resultFile = argv[5];
    plan.progressFile = argv[6];
    return officeload::RunWorker(plan);
}
