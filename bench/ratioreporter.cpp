/*
 * Reduces repeated benchmark timings to single figures: medians, quantiles, and the ratio of two
 * benchmarks. A bench body calls stamp before its loop, the reporter turns that counter into a
 * sample's time of running, and pairedRatio matches samples by it. The remaining functions serve a
 * bench's main: its options, the smoke switch and the load line.
 */
#include "bench/ratioreporter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string_view>

namespace bench {

double median(std::vector<double> values) {
    if (values.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // For 1, 2, 4, 9 this is (2 + 4) / 2 = 3; for 1, 2, 9 it is index 3 / 2 = 1, so 2.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double pairedRatio(const std::vector<Sample>& ours, const std::vector<Sample>& base, int* pairs) {
    if (pairs != nullptr) {
        *pairs = 0;
    }
    const auto stamped = [](const std::vector<Sample>& samples) {
        std::vector<Sample> kept;
        std::copy_if(samples.begin(), samples.end(), std::back_inserter(kept),
                     [](const Sample& s) { return !std::isnan(s.stamp); });
        return kept;
    };
    const std::vector<Sample> a = stamped(ours);
    const std::vector<Sample> b = stamped(base);
    if (a.size() < 2 || b.size() < 2) {
        const auto times = [](const std::vector<Sample>& samples) {
            std::vector<double> kept;
            for (const Sample& s : samples) {
                kept.push_back(s.time);
            }
            return median(std::move(kept));
        };
        // The fallback takes both lists whole, unstamped repetitions included.
        const double top = times(ours);
        const double bottom = times(base);
        // NaN (no repetitions) fails the comparison too.
        if (!(bottom > 0) || std::isnan(top)) {
            return -1;
        }
        return top / bottom;
    }
    std::vector<double> ratios;
    for (const Sample& s : a) {
        // One base repetition may serve several of ours. For ours at 10 s and base at 7 s and 12
        // s, the distances 3 and 2 pick the one at 12 s.
        const auto nearest = std::min_element(b.begin(), b.end(), [&s](const Sample& x, const Sample& y) {
            return std::abs(x.stamp - s.stamp) < std::abs(y.stamp - s.stamp);
        });
        if (nearest->time > 0) {
            ratios.push_back(s.time / nearest->time);
        }
    }
    if (ratios.empty()) {
        return -1;
    }
    if (pairs != nullptr) {
        *pairs = static_cast<int>(ratios.size());
    }
    return median(std::move(ratios));
}

double quantile(std::vector<double> values, double q) {
    if (values.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    std::sort(values.begin(), values.end());
    // Adding 0.5 before truncating rounds to the nearest index: five values with q = 0.9 give 0.9
    // * 4 + 0.5 = 4.1, index 4.
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

int takeTurnsOption(std::vector<char*>& args, int fallback) {
    int rounds = fallback;
    // Starts past the program name, so `args` must not be empty. When the option is repeated, the
    // last one counts.
    for (auto it = args.begin() + 1; it != args.end();) {
        if (std::string_view(*it).starts_with("--turns=")) {
            rounds = std::atoi(*it + 8);
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    return rounds;
}

void stamp(benchmark::State& state) {
    state.counters[kStampCounter] =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool Smoke() {
    // The environment is read once, at the first call; even an empty value switches smoke on.
    static const bool smoke = std::getenv("ZOLT_BENCH_SMOKE") != nullptr;
    return smoke;
}

void printLoad(const char* when) {
    double load[3] = {-1, -1, -1};
    if (::getloadavg(load, 3) < 0) {
        std::printf("load %s: unknown\n", when);
    } else {
        std::printf("load %s: %.2f %.2f %.2f on %ld processors\n", when, load[0], load[1], load[2],
                    ::sysconf(_SC_NPROCESSORS_ONLN));
    }
}

bool initialize(int* argc, char** argv) {
    // Initialize takes the options it knows out of argv, so a bench's own options must be gone
    // before this call or they are reported as unrecognized.
    benchmark::Initialize(argc, argv);
    return !benchmark::ReportUnrecognizedArguments(*argc, argv);
}

}  // namespace bench
