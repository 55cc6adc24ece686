#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that a desktop recognises lptpanel's window as its desktop entry's: starts
# the installed program on an X server of its own (Xvfb), reads the window's
# WM_CLASS and _NET_WM_ICON with xprop, and compares them with the entry's
# StartupWMClass and with the theme icon that the entry's Icon names.
# Usage: check-window-identity.sh PREFIX    (the program in PREFIX/bin, its data in PREFIX/share)
set -euo pipefail
prefix=$1
entry=$prefix/share/applications/org.lptpanel.lptpanel.desktop

# shellcheck source=../checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

# A key of the [Desktop Entry] group, not of an action.
entry_key() {
    sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$1"'=//p}' "$entry"
}
wm_class=$(entry_key StartupWMClass)
icon_name=$(entry_key Icon)
icon_file=$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg
check "the desktop entry names a window class ('$wm_class')" test -n "$wm_class"
check "the entry's icon $icon_name is installed in the hicolor theme" test -s "$icon_file"

scratch=$(mktemp -d)
server="" program=""
cleanup() {
    [ -n "$program" ] && kill "$program" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

# -displayfd picks a display that no other server on this machine uses.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$scratch/display" 2>"$scratch/xvfb.log" &
server=$!
# Waits are hang guards: far more than a loaded two-core machine needs.
hang_guard=120
until=$((SECONDS + hang_guard))
until grep -q '^[0-9]' "$scratch/display" 2>/dev/null || [ "$SECONDS" -ge "$until" ]; do
    sleep 0.1
done
DISPLAY=:$(head -n1 "$scratch/display")
export DISPLAY
[ "$DISPLAY" != : ] || {
    cat "$scratch/xvfb.log"
    echo "Bail out! Xvfb did not start"
    exit 1
}

# The virtual port, so that no real port is touched; the theme from PREFIX first.
mkdir -m 700 "$scratch/runtime"
XDG_RUNTIME_DIR=$scratch/runtime QT_QPA_PLATFORM=xcb \
    XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
    "$prefix/bin/lptpanel-virtual" >"$scratch/program.log" 2>&1 &
program=$!
window=$(timeout "$hang_guard" xdotool search --sync --limit 1 --pid "$program" --name '^Form1$' || true)
check "the program opens its window Form1" test -n "$window"
if [ -z "$window" ]; then
    cat "$scratch/program.log"
    echo "$passed passed, $failed failed"
    exit 1
fi

# WM_CLASS(STRING) = "instance", "class": a dock matches the class to StartupWMClass.
class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
echo "# $(xprop -id "$window" WM_CLASS)"
check "the window's WM_CLASS class '$class' is the entry's StartupWMClass" test "$class" = "$wm_class"

# _NET_WM_ICON holds images one after another: width, height, then ARGB pixels.
# Each solid fill colour of the theme icon must show, opaque, in the window's icon.
# Qt may set it just after the window appears.
until=$((SECONDS + hang_guard))
while [ "$SECONDS" -lt "$until" ]; do
    xprop -notype -id "$window" -f _NET_WM_ICON 32c ' = $0+\n' _NET_WM_ICON |
        sed -n 's/^_NET_WM_ICON = //p' | tr -d ' ' | tr ',' '\n' >"$scratch/icon"
    [ -s "$scratch/icon" ] && break
    sleep 0.1
done
awk '{ v[n++] = $1 }
     END {
         for (p = 0; p + 1 < n; p += 2 + v[p] * v[p + 1]) {
             printf "image %dx%d\n", v[p], v[p + 1] > "/dev/stderr"
             for (k = 0; k < v[p] * v[p + 1]; k++) {
                 c = v[p + 2 + k]
                 if (c >= 4278190080) printf "#%06x\n", c - 4278190080
             }
         }
     }' "$scratch/icon" 2>"$scratch/images" | sort -u >"$scratch/opaque-colours"
sed 's/^/# window icon: /' "$scratch/images"
check "the window has an icon (_NET_WM_ICON)" test -s "$scratch/images"
for colour in $(grep -o 'fill="#[0-9a-fA-F]\{6\}"' "$icon_file" | cut -d'"' -f2 | tr 'A-F' 'a-f' | sort -u); do
    check "the window's icon shows the theme icon's colour $colour" grep -qx "$colour" "$scratch/opaque-colours"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
