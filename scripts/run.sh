#!/usr/bin/env bash
# Starts the estimating program from a build folder. The program folder is the folder of the
# executable (bin/), where the programs find ze80.ini.
#
# On the first run (no ze80.ini there yet) this does the installer's part: it writes a ze80.ini
# whose folders lie under bin/data/, creates those folders and fills them with the starter rows
# (zolseed: units, item categories and classes, a settings record with the consumption tax) and
# copies the report layouts the build made (bin/layouts/) into the layout folder, each report kind
# taking the first empty slot of new estimates (the estimate slot 1).
# "AliasHin" hands the item-master folder over once at the program's first start, as an installer
# does. The settings file is put in place only once the folders are ready, so a failed first run
# is tried again next time; a folder that already holds tables is left as it is.
set -euo pipefail
build_dir=${1:-build}
bin="$build_dir/bin"
ini="$bin/ze80.ini"

if [[ ! -e "$ini" ]]; then
    data="$(cd "$bin" && pwd)/data"
    mkdir -p "$data/work" "$data/master" "$data/item" "$data/estimates" "$data/reports" "$data/itembackup"
    # The settings file is CP932 on disk; a folder name outside ASCII is converted.
    printf '[Path]\r\nAliasIni=%s\r\nAliasTbl=%s\r\nAliasHin=%s\r\nDatDir=%s\r\nRepDir=%s\r\nHbkDir=%s\r\n' \
        "$data/work/" "$data/master/" "$data/item/" "$data/estimates/" "$data/reports/" "$data/itembackup/" |
        iconv -f UTF-8 -t CP932 >"$ini.tmp"
    "$bin/zolseed" "$ini.tmp" "$bin/layouts"
    mv "$ini.tmp" "$ini"
    echo "wrote $ini (folders under $data)"
fi

exec "$bin/ze80" "${@:2}"
