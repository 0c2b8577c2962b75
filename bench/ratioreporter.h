#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Prints the usual table and keeps each benchmark's real time per iteration for the ratios: with
// --benchmark_repetitions the median of the repetitions (and --benchmark_enable_random_interleaving
// spreads a product's runs and its floor's over the same stretch of a busy machine).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                auto& all = samples_[run.benchmark_name()];
                all.push_back(run.GetAdjustedRealTime());
                std::vector<double> sorted = all;
                std::sort(sorted.begin(), sorted.end());
                const std::size_t n = sorted.size();
                times[run.benchmark_name()] = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
            }
        }
        for (const auto& run : runs) {
            failed_ = failed_ || run.error_occurred;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Whether a benchmark stopped with an error (SkipWithError): the program's exit status then
    // says so, for the smoke runs.
    bool failed() const { return failed_; }
    // The exit status of a bench's main.
    int exitCode() const {
        if (failed_) {
            std::fprintf(stderr, "a benchmark stopped with an error\n");
        }
        return failed_ ? 1 : 0;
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
    // "what: ours / base = r" when both ran.
    void printRatio(const std::string& what, const std::string& ours, const std::string& base,
                    const char* target = "") const {
        if (const double r = ratio(ours, base); r >= 0) {
            std::printf("%s: %s / %s = %.2f%s\n", what.c_str(), ours.c_str(), base.c_str(), r, target);
        }
    }
    // The factor by which `name` grows per tenfold size between two runs of `fromSize` and `toSize`,
    // or a negative number when either did not run.
    double growth(const std::string& from, const std::string& to, double fromSize, double toSize) const {
        const auto a = times.find(from);
        const auto b = times.find(to);
        if (a == times.end() || b == times.end() || a->second <= 0 || toSize <= fromSize) {
            return -1;
        }
        return std::pow(b->second / a->second, 1.0 / std::log10(toSize / fromSize));
    }
    // "<what> / floor:  N lines r ..." for `ours/N` over `floor/N` at each size, then the growth per
    // tenfold size between neighbouring sizes, the floor's in brackets.
    void printScaling(const char* what, const std::string& ours, const std::string& floor,
                      const std::vector<int>& sizes) const {
        const auto named = [](const std::string& bench, int size) {
            return bench + "/" + std::to_string(size);
        };
        std::printf("%s / floor:", what);
        for (int n : sizes) {
            if (const double r = ratio(named(ours, n), named(floor, n)); r >= 0) {
                std::printf("  %d lines %.2f", n, r);
            }
        }
        std::printf("\n%s growth per tenfold size (floor's in brackets):", what);
        for (std::size_t i = 1; i < sizes.size(); ++i) {
            const int from = sizes[i - 1], to = sizes[i];
            const double g = growth(named(ours, from), named(ours, to), from, to);
            const double f = growth(named(floor, from), named(floor, to), from, to);
            if (g > 0 && f > 0) {
                std::printf("  %d→%d %.1f (%.1f)", from, to, g, f);
            }
        }
        std::printf("\n");
    }
    std::map<std::string, double> times;

private:
    std::map<std::string, std::vector<double>> samples_;
    bool failed_ = false;
};

// A smoke run (ZOLT_BENCH_SMOKE set, as the test suite runs every bench): the smallest counts, so
// that a bench that no longer builds, runs or does its work fails in seconds. Not a timing.
bool Smoke();

// `full`, or `smoke` in a smoke run.
template <class T>
T Count(T full, T smoke) {
    return Smoke() ? smoke : full;
}

// The start every bench's main shares: Google Benchmark's own options, then none left over.
bool initialize(int* argc, char** argv);

}  // namespace bench
