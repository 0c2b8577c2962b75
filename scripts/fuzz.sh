#!/usr/bin/env bash
# Builds the fuzz programs of fuzz/ with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# in a build folder of their own, and runs each for a while from the seeds the tests' builders make
# and the inputs kept before. An input that fails is written to fuzz/regressions/<entry>/, where the
# test suite (test_fuzz) replays it. Not part of make test or CI.
#   scripts/fuzz.sh [SECONDS per program, default 60] [build jobs] [entry ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-2}
shift $(( $# > 2 ? 2 : $# ))
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=/usr/bin/clang -DCMAKE_CXX_COMPILER=/usr/bin/clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLT_FUZZ=ON -DZOLT_SANITIZE=ON -DZOLT_LEAN_DEBUG=ON \
    -DZOLT_BUILD_TESTS=OFF -DZOLT_SMOKE_BENCH=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_all

seeds="$build/fuzz/seeds"
rm -rf "$seeds"
"$build/fuzz/fuzz_seeds" "$seeds"

entries=("$@")
if [ ${#entries[@]} -eq 0 ]; then
    for program in "$build"/fuzz/fuzz_*; do
        name=$(basename "$program")
        [ "$name" = fuzz_seeds ] || entries+=("${name#fuzz_}")
    done
fi

export ASAN_OPTIONS=intercept_tls_get_addr=0:detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
failed=0
summary=()
for entry in "${entries[@]}"; do
    corpus="$build/fuzz/corpus/$entry"
    kept="fuzz/regressions/$entry"
    mkdir -p "$corpus" "$kept"
    cp -n "$seeds/$entry"/* "$corpus"/ 2>/dev/null || true
    log="$build/fuzz/$entry.log"
    echo "== fuzz_$entry: $seconds s"
    status=0
    "$build/fuzz/fuzz_$entry" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$kept/" "$corpus" "$kept" >"$log" 2>&1 || status=$?
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo "?")
    if [ "$status" -ne 0 ]; then
        failed=1
        summary+=("fuzz_$entry: $runs runs, $cov edges, FAILED (see $log; input kept in $kept/)")
    else
        summary+=("fuzz_$entry: $runs runs, $cov edges, no finding")
    fi
done
echo
printf '%s\n' "${summary[@]}"
exit $failed
