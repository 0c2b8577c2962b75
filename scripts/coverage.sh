#!/usr/bin/env bash
# The test suite's reach: builds the suite with gcc's --coverage in a build folder of its own (no
# sanitizers, no benchmarks), runs it, and prints line and branch coverage per folder (gcovr; the
# branches of exceptions the compiler adds are left out). Not part of make test or CI.
#   scripts/coverage.sh [build jobs] [test jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-2}
test_jobs=${2:-3}
build=build-coverage

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=OFF -DZOLT_LEAN_DEBUG=ON \
    -DZOLT_SMOKE_BENCH=OFF -DCMAKE_C_FLAGS=--coverage -DCMAKE_CXX_FLAGS=--coverage \
    -DCMAKE_EXE_LINKER_FLAGS=--coverage >/dev/null
cmake --build "$build" -j "$jobs"
find "$build" -name '*.gcda' -delete
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest -j "$test_jobs" --output-on-failure) || echo "coverage: some tests failed; the figures count what ran"
gcovr --root . --object-directory "$build" --exclude 'tests/' --exclude 'bench/' --exclude "$build/" \
    --exclude-throw-branches --exclude-unreachable-branches -j "$test_jobs" \
    --json-summary "$build/coverage.json" --txt "$build/coverage.txt" >/dev/null
python3 scripts/coverage_table.py "$build/coverage.json"
echo "per file: $build/coverage.txt"
