#!/usr/bin/env bash
# Starts the estimating program from a build folder. The program folder is the folder of the
# executable (bin/), where the programs find ze80.ini.
set -euo pipefail
build_dir=${1:-build}
bin="$build_dir/bin"
exec "$bin/ze80" "${@:2}"
