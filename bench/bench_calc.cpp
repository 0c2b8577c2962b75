// RoundAmount (with the conversion of a computed real to the money form) against the same
// conversion and rounding in bare integer arithmetic, and the cell-expression evaluator against a
// bare strtod of the same numbers, each over a million inputs and measured in the same run.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/ratioreporter.h"
#include "core/expression.h"
#include "core/rounding.h"

namespace {

const std::size_t kInputs = bench::Count<std::size_t>(1000000, 1000);

// Products of a quantity (three decimals) and a unit price (one decimal), as line amounts are.
const std::vector<double>& amounts() {
    static const std::vector<double> values = [] {
        std::mt19937 random(110);
        std::uniform_int_distribution<int> quantity(1, 250000);
        std::uniform_int_distribution<int> price(1, 5000000);
        std::vector<double> v;
        v.reserve(kInputs);
        for (std::size_t i = 0; i < kInputs; ++i) {
            v.push_back((quantity(random) / 1000.0) * (price(random) / 10.0) * (i % 2 ? 1 : -1));
        }
        return v;
    }();
    return values;
}

// Cell expressions as typed: a few numbers, the four operators, some groups.
const std::vector<std::string>& expressions() {
    static const std::vector<std::string> texts = [] {
        std::mt19937 random(111);
        std::uniform_int_distribution<int> number(1, 99999);
        std::uniform_int_distribution<int> shape(0, 3);
        // Appends a number of up to six characters ("123.45", "7.0900").
        auto n = [&](std::string& out) { out.append(std::to_string(number(random) / 100.0), 0, 6); };
        std::vector<std::string> v;
        v.reserve(kInputs);
        for (std::size_t i = 0; i < kInputs; ++i) {
            std::string t;
            switch (shape(random)) {
                case 0:
                    n(t), t += '*', n(t);
                    break;
                case 1:
                    t += '(', n(t), t += '+', n(t), t += ")*", n(t);
                    break;
                case 2:
                    n(t), t += '-', n(t), t += '/', n(t), t += '+', n(t);
                    break;
                default:
                    t += "((", n(t), t += '+', n(t), t += ")*", n(t), t += '-', n(t), t += ")/", n(t);
                    break;
            }
            v.push_back(std::move(t));
        }
        return v;
    }();
    return texts;
}

void BM_Round_RoundAmount(benchmark::State& state) {
    const auto& in = amounts();
    bench::stamp(state);
    for (auto _ : state) {
        double sum = 0;
        for (double x : in) {
            sum += core::RoundAmount(1, 0, x);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// The same work bare: the real to ten-thousandths (half away from zero), then the magnitude
// rounded to units half up, the sign put back.
void BM_Round_llround(benchmark::State& state) {
    const auto& in = amounts();
    bench::stamp(state);
    for (auto _ : state) {
        double sum = 0;
        for (double x : in) {
            const long long ticks = std::llround(x * 10000);
            const unsigned long long magnitude = ticks < 0 ? 0 - static_cast<unsigned long long>(ticks)
                                                           : static_cast<unsigned long long>(ticks);
            const unsigned long long units = (magnitude + 5000) / 10000;
            sum += ticks < 0 ? -static_cast<double>(units) : static_cast<double>(units);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_Eval_EvalExpression(benchmark::State& state) {
    const auto& in = expressions();
    bench::stamp(state);
    for (auto _ : state) {
        double sum = 0;
        for (const auto& text : in) {
            sum += core::EvalExpression(text);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// Only reads the numbers of each text with strtod, skipping the operators and parentheses.
void BM_Eval_strtod(benchmark::State& state) {
    const auto& in = expressions();
    bench::stamp(state);
    for (auto _ : state) {
        double sum = 0;
        for (const auto& text : in) {
            const char* p = text.c_str();
            while (*p != '\0') {
                if ((*p >= '0' && *p <= '9') || *p == '.') {
                    char* end = nullptr;
                    sum += std::strtod(p, &end);
                    p = end;
                } else {
                    ++p;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

BENCHMARK(BM_Round_RoundAmount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Round_llround)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Eval_EvalExpression)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Eval_strtod)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(&argc, argv)) {
        return 1;
    }
    std::printf("inputs: %zu amounts, %zu expressions\n", amounts().size(), expressions().size());
    std::printf(
        "floors: rounding converts to ten-thousandths with llround and rounds the magnitude in integers; "
        "expressions read their numbers with strtod, skipping operators and parentheses\n");
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("rounding", "BM_Round_RoundAmount", "BM_Round_llround",
                        " (time over the same work in a bare loop)");
    reporter.printRatio("expressions", "BM_Eval_EvalExpression", "BM_Eval_strtod",
                        " (time over the same work in a bare loop)");
    benchmark::Shutdown();
    return reporter.exitCode();
}
