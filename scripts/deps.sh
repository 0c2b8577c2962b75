#!/usr/bin/env bash
# Installs the Debian packages the suite builds and runs with. Idempotent:
# nothing is fetched when everything is already present.
#   scripts/deps.sh [fuzz] [coverage]
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config mold clang-format python3
    qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev qt6-translations-l10n
    libsqlite3-dev libpq-dev postgresql libxlsxwriter-dev python3-openpyxl
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-ipafont-gothic fonts-ipafont-mincho fonts-noto-cjk xdg-utils
    poppler-utils
)
# Extra groups named on the command line, for the targets that need them alone: `fuzz` (clang and
# its libFuzzer, for make fuzz) and `coverage` (gcovr, for make coverage).
for group in "$@"; do
    case "$group" in
        fuzz) packages+=(clang libclang-rt-14-dev) ;;
        coverage) packages+=(gcovr) ;;
        *) echo "deps.sh: no group $group" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "deps.sh: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
