#include "bench/ratioreporter.h"

#include <cstdlib>

namespace bench {

bool Smoke() {
    static const bool smoke = std::getenv("ZOLT_BENCH_SMOKE") != nullptr;
    return smoke;
}

bool initialize(int* argc, char** argv) {
    benchmark::Initialize(argc, argv);
    return !benchmark::ReportUnrecognizedArguments(*argc, argv);
}

}  // namespace bench
