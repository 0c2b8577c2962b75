#!/usr/bin/env bash
# Starts the estimating program from a build folder, as it runs installed: its first start makes the
# user's settings file ($XDG_CONFIG_HOME/zolt6/ze80.ini, else ~/.config/zolt6/ze80.ini) and data
# folders ($XDG_DATA_HOME/zolt6/, else ~/.local/share/zolt6/) with the starter rows and the report
# layouts the build made (bin/layouts/). A ze80.ini in bin/ (written there by an earlier version of
# this script, or by hand for a copy of its own) is used instead.
set -euo pipefail
build_dir=${1:-build}
exec "$build_dir/bin/ze80" "${@:2}"
