#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the README's screenshots of the window at 1x (screenshot.png) and at 2x
# (screenshot-2x.png): the built program on the virtual port under Xvfb, a pattern
# typed and written, one status reading shown. Needs xvfb, xdotool, x11-utils and
# imagemagick.
# Usage: tests/docs/take-screenshots.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(cd "$2" && pwd)
runtime=$(mktemp -d)
trap 'kill "${app:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
unset WAYLAND_DISPLAY

display=:$((90 + RANDOM % 900))
Xvfb "$display" -noreset -screen 0 1280x800x24 -nolisten tcp &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

shoot() { # scale file
    rm -f "$runtime/lptpanel-virtual-port"
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$1 LD_LIBRARY_PATH="$build/lib/lptpanel/virtual" \
        "$build/app/lptpanel" &
    app=$!
    local window=
    for _ in $(seq 100); do
        window=$(xdotool search --sync --onlyvisible --name '^Form1$' 2>/dev/null | head -1) && break
        sleep 0.1
    done
    "$build/bin/lptsim" status 01111000 >/dev/null
    # Focus starts on the write button; Tab moves it to the entry.
    xdotool windowfocus --sync "$window" key Tab type 10000001
    xdotool key alt+e
    sleep 0.5
    import -window "$window" "$out/$2"
    kill "$app"
    wait "$app" 2>/dev/null || true
}
shoot 1 screenshot.png
shoot 2 screenshot-2x.png
