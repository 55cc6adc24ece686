#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the program's icon as Windows finds it: the exe's first icon group has
# the ID given (1 for the program, 103 for an NSIS installer) and holds every
# size Windows picks from, 16 to 48 px as bitmaps and 256 px as PNG.
# Usage: check-icon.sh EXE [GROUP_ID]
set -euo pipefail
exe=$1 group=${2:-1}
# shellcheck source=../checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

wrestool -l "$exe" | tee "$work/resources"
first_group=$(grep -m1 -- '--type=14 ' "$work/resources" || true)
check "the first icon group is ID $group" grep -q -- "--name=$group " <<<"$first_group"

wrestool -x --type=14 --name="$group" "$exe" >"$work/icon.ico"
icotool -l "$work/icon.ico" | tee "$work/images"
sizes=$(sed -E 's/.*--width=([0-9]+) --height=([0-9]+).*/\1x\2/' "$work/images" | tr '\n' ' ')
check "it holds 16, 24, 32, 48 and 256 px" test "$sizes" = "16x16 24x24 32x32 48x48 256x256 "

# Each image of a .ico: a 16-byte entry after the 6-byte header, its data's size
# and offset in its last 8 bytes; a width byte of 0 means 256 px.
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
count=$(od -An -tu2 -j4 -N2 "$work/icon.ico" | tr -d ' ')
for index in $(seq 0 $((count - 1))); do
    entry=$((6 + 16 * index))
    width=$(od -An -tu1 -j "$entry" -N1 "$work/icon.ico" | tr -d ' ')
    signature=$(od -An -c -j "$(u32 "$work/icon.ico" $((entry + 12)))" -N4 "$work/icon.ico" |
        tr -d ' ')
    if [ "$width" -eq 0 ]; then
        check "its 256 px image is a PNG" test "$signature" = '211PNG'
    else
        check "its $width px image is a bitmap" test "$signature" != '211PNG'
    fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
