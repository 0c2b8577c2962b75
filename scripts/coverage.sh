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
# The build folder outlives the tree's shape: the object of a file since moved, or of a unity batch
# since regrouped, stays with its notes (.gcno) of an older source. gcovr would merge its functions
# with today's and stop on a line that moved, so only the notes of objects this build makes are read.
ninja -C "$build" -t targets all | sed -n 's/\.\(o\|gch\): .*//p' | sed "s|^|$build/|; s|$|.gcno|" |
    sort >"$build/notes.list"
find "$build" -name '*.gcno' | sort | comm -13 "$build/notes.list" - | xargs -r rm -f
find "$build" -name '*.gcda' -delete
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest -j "$test_jobs" --output-on-failure) || echo "coverage: some tests failed; the figures count what ran"
gcovr --root . --object-directory "$build" --exclude 'tests/' --exclude 'bench/' --exclude "$build/" \
    --exclude-throw-branches --exclude-unreachable-branches -j "$test_jobs" \
    --json-summary "$build/coverage.json" --txt "$build/coverage.txt" >/dev/null
python3 scripts/coverage_table.py "$build/coverage.json"
echo "per file: $build/coverage.txt"
