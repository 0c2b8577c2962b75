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

// One repetition of a benchmark: its real time per iteration and when it ran (seconds on the steady
// clock, NaN when its body did not stamp it).
struct Sample {
    double time;
    double stamp;
};

// The middle value (the mean of the two middle ones for an even count); NaN when there are none.
double median(std::vector<double> values);

// ours / base over the repetitions of two benchmarks: the median over `ours` of each repetition's time
// over the time of the `base` repetition that ran nearest to it, so that a machine that changes speed
// mid-run sets a fast run against a slow one only where the change falls between the two. Only
// stamped repetitions pair, and only when both have two or more; otherwise (a single repetition, a
// body that does not stamp) the ratio of the medians. `pairs` gets the number of pairs (0 for the
// ratio of the medians). Negative when either is empty or the base's time is not positive.
double pairedRatio(const std::vector<Sample>& ours, const std::vector<Sample>& base, int* pairs = nullptr);

// Records in this repetition's counters when it ran, for pairing it with the floor's repetition that
// ran nearest to it. Called in a benchmark's body just before its timed loop.
void stamp(benchmark::State& state);

// The counter `stamp` writes; the reporter keeps it out of the table.
inline constexpr const char* kStampCounter = "stamp";

// Prints the usual table and keeps each benchmark's real time per iteration for the ratios: with
// --benchmark_repetitions the median of the repetitions (and --benchmark_enable_random_interleaving
// spreads a product's runs and its floor's over the same stretch of a busy machine), each ratio
// pairing repetitions that ran close together when the bodies stamp them.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown = runs;
        for (auto& run : shown) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const auto at = run.counters.find(kStampCounter);
                auto& all = samples_[run.benchmark_name()];
                all.push_back(
                    {run.GetAdjustedRealTime(), at == run.counters.end() ? std::nan("") : at->second.value});
                std::vector<double> each;
                for (const Sample& s : all) {
                    each.push_back(s.time);
                }
                times[run.benchmark_name()] = median(std::move(each));
            }
            failed_ = failed_ || run.error_occurred;
            // A clock reading is no figure to read in the table.
            run.counters.erase(kStampCounter);
        }
        ConsoleReporter::ReportRuns(shown);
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
    // ours / base (pairedRatio), or a negative number when either did not run.
    double ratio(const std::string& ours, const std::string& base, int* pairs = nullptr) const {
        const auto a = samples_.find(ours);
        const auto b = samples_.find(base);
        if (pairs != nullptr) {
            *pairs = 0;
        }
        if (a == samples_.end() || b == samples_.end()) {
            return -1;
        }
        return pairedRatio(a->second, b->second, pairs);
    }
    // "what: ours / base = r" when both ran.
    void printRatio(const std::string& what, const std::string& ours, const std::string& base,
                    const char* target = "") const {
        int pairs = 0;
        if (const double r = ratio(ours, base, &pairs); r >= 0) {
            const std::string paired = pairs > 0 ? " (" + std::to_string(pairs) + " pairs)" : "";
            std::printf("%s: %s / %s = %.2f%s%s\n", what.c_str(), ours.c_str(), base.c_str(), r,
                        paired.c_str(), target);
        }
    }
    // The factor by which `name` grows per tenfold size between two runs of `fromSize` and `toSize`
    // (their repetitions paired as in ratio), or a negative number when either did not run.
    double growth(const std::string& from, const std::string& to, double fromSize, double toSize) const {
        const double r = ratio(to, from);
        if (r <= 0 || toSize <= fromSize) {
            return -1;
        }
        return std::pow(r, 1.0 / std::log10(toSize / fromSize));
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
    std::map<std::string, std::vector<Sample>> samples_;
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

// The value nearest the quantile `q` (0 to 1) of `values`; NaN when there are none.
double quantile(std::vector<double> values, double q);

// The rounds asked for with --turns=N among a bench's arguments (0: none), taken out of them;
// `fallback` when not asked for.
int takeTurnsOption(std::vector<char*>& args, int fallback);

// Prints "load <when>: " and the machine's load averages (1, 5 and 15 minutes) and its processors:
// a ratio taken on a busy shared machine is read with its load.
void printLoad(const char* when);

// The start every bench's main shares: Google Benchmark's own options, then none left over.
bool initialize(int* argc, char** argv);

}  // namespace bench
