#!/usr/bin/env bash
# Installs the Debian packages the suite needs. Idempotent: nothing is fetched when everything is
# already present.
#   scripts/deps.sh run    what `make run` needs: the tools and libraries to build, and what the
#                          programs use when they run (the PostgreSQL client library, not the server)
#   scripts/deps.sh [test] that and what `make test` and CI need: the database server the tests
#                          start for themselves, the test frameworks, the tools that read outputs back,
#                          clang and its sanitizer runtimes (CI's compiler, and make fuzz's)
#   scripts/deps.sh [fuzz] [coverage]   the test set and the tools of make fuzz, make coverage
# As root it installs with apt-get, otherwise through sudo; without either it names the missing
# packages and the command to install them, and fails.
set -euo pipefail

run_packages=(
    build-essential cmake ninja-build ccache pkg-config mold python3
    qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev qt6-translations-l10n
    libsqlite3-dev libpq-dev libxlsxwriter-dev
    fonts-ipafont-gothic fonts-ipafont-mincho fonts-noto-cjk xdg-utils
)
test_packages=(
    postgresql clang-format python3-openpyxl
    clang libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    poppler-utils desktop-file-utils shared-mime-info
)

# "run" or "test" (the default) chooses the set; the extra groups named on the command line are for
# the targets that need them alone: `fuzz` (nothing beyond the test set, whose clang runtimes hold
# libFuzzer) and `coverage` (gcovr, for make coverage).
set_name=test
extra=()
for word in "$@"; do
    case "$word" in
        run | test) set_name=$word ;;
        fuzz) ;;
        coverage) extra+=(gcovr) ;;
        *) echo "deps.sh: no group $word" >&2; exit 2 ;;
    esac
done
packages=("${run_packages[@]}")
if [ "$set_name" = test ]; then
    packages+=("${test_packages[@]}")
fi
packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "deps.sh: these packages are missing: ${missing[*]}" >&2
        echo "deps.sh: neither root nor sudo here; ask an administrator to run, as root:" >&2
        echo "    apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    sudo_cmd=(sudo)
fi
echo "deps.sh: installing ${missing[*]}"
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
if ! "${apt[@]}" update -qq || ! "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "deps.sh: could not install ${missing[*]}; as root, run:" >&2
    echo "    apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
