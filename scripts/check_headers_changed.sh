#!/usr/bin/env bash
# The header check on the sources and headers the commit changes (CI's part of `make
# check-headers`, which compiles every file and is run before an issue is closed). The commit is
# compared with its first parent: for a merge, everything the merged branch brings. A clone
# without a parent commit (the first commit, or a shallow clone) has nothing to compare with and
# skips the check. A third argument names a compiler to check with instead of the build's.
set -euo pipefail
build="${1:-build-test}"
jobs="${2:-$(nproc)}"
cxx=()
if [ -n "${3:-}" ]; then
    cxx=(--cxx "$3")
fi
cd "$(dirname "$0")/.."
if ! git rev-parse -q --verify HEAD~1 >/dev/null 2>&1; then
    echo "check_headers: no parent commit to compare with; skipped"
    exit 0
fi
mapfile -t changed < <(git diff --name-only --diff-filter=d HEAD~1 HEAD -- '*.cpp' '*.h')
if [ "${#changed[@]}" -eq 0 ]; then
    echo "check_headers: the commit changes no source or header"
    exit 0
fi
exec python3 scripts/check_headers.py "$build" -j "$jobs" "${cxx[@]}" "${changed[@]}"
