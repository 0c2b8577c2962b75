#!/usr/bin/env bash
# `cmake --install` of the build folder $1 into a temporary prefix lays out the programs, the
# shipped layouts, the menu entries (valid by desktop-file-validate), the icons in every size and
# the file types, which the desktop's database then knows by their extensions.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null

for program in ze80 zolrep zoldconv zolmigr zolmconv; do
    [[ -x "$prefix/bin/$program" ]] || fail "program $program not installed"
done
[[ -f "$prefix/share/zolt6/layouts/見積書A4.rp5" ]] || fail "the estimate layout is not in share/zolt6/layouts"

apps="$prefix/share/applications"
for entry in zolt6-ze80 zolt6-zolrep; do
    file="$apps/$entry.desktop"
    if [[ ! -f "$file" ]]; then
        fail "$entry.desktop not installed"
        continue
    fi
    desktop-file-validate "$file" || fail "$entry.desktop does not validate"
    exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$file")
    [[ -x "$prefix/bin/$exec_program" ]] || fail "$entry.desktop starts $exec_program, which is not installed"
    icon=$(sed -n 's/^Icon=//p' "$file")
    [[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ]] || fail "no scalable icon $icon"
    for size in 16 24 32 48 64 128 256; do
        png="$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png"
        # The width and height of a PNG are the big-endian words at bytes 16 and 20.
        dims=$(python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read(24)
print("%dx%d" % struct.unpack(">II", data[16:24]) if data[:8] == b"\x89PNG\r\n\x1a\n" else "none")' "$png" 2>/dev/null) || true
        [[ "$dims" == "${size}x${size}" ]] || fail "$png is not a ${size}x${size} PNG ($dims)"
    done
done
grep -qx 'Name\[ja\]=見積ｿﾞﾙﾃ6' "$apps/zolt6-ze80.desktop" || fail "ze80's menu entry has not its Japanese name"
grep -qx 'MimeType=application/x-zolt6-estimate;' "$apps/zolt6-ze80.desktop" || fail "ze80 does not open estimates"

[[ -f "$prefix/share/mime/packages/zolt6.xml" ]] || fail "no shared-mime-info file"
for ext in mi6 mi5 mi4 mi3 zlv zlt mv4; do
    grep -q "application/x-zolt6-estimate:\*\.$ext\$" "$prefix/share/mime/globs" ||
        fail "*.$ext is not known as an estimate after the installation"
done
for ext in rp5 rp4 rp2 mrp; do
    grep -q "application/x-zolt6-layout:\*\.$ext\$" "$prefix/share/mime/globs" ||
        fail "*.$ext is not known as a layout after the installation"
done

if [[ $failures -gt 0 ]]; then
    exit 1
fi
echo "installation laid out and valid"
