#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Prints the usual table and keeps each benchmark's real time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // ours / base, or a negative number when either did not run.
    double ratio(const std::string& ours, const std::string& base) const {
        const auto a = times.find(ours);
        const auto b = times.find(base);
        if (a == times.end() || b == times.end() || b->second <= 0) {
            return -1;
        }
        return a->second / b->second;
    }
    std::map<std::string, double> times;
};

}  // namespace bench
