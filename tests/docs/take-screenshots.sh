#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the README's screenshots of the window at 1x (screenshot.png) and at 2x
# (screenshot-2x.png): the built program on the virtual port under Xvfb, a pattern
# typed and written, one status reading shown. Then the window beside the test
# board (lptboard.png), after a few seconds of changes that its timing strip
# shows. Needs xvfb, xdotool, x11-utils and imagemagick.
# Usage: tests/docs/take-screenshots.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(cd "$2" && pwd)
# The board shows its port's path: in a desktop session, a folder of the
# session's own, as a user's would be; else a scratch folder.
if [ -n "${XDG_RUNTIME_DIR:-}" ]; then
    runtime=$XDG_RUNTIME_DIR/lptpanel-screenshots
    mkdir -m 700 "$runtime"
else
    runtime=$(mktemp -d)
fi
trap 'kill ${app:-} ${board:-} "${xvfb:-}" 2>/dev/null || true; rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
unset WAYLAND_DISPLAY

display=:$((90 + RANDOM % 900))
Xvfb "$display" -noreset -screen 0 1280x800x24 -nolisten tcp &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# window NAME: the id of the visible window so named, once it is there.
window() {
    local id=
    for _ in $(seq 100); do
        id=$(xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1) && break
        sleep 0.1
    done
    echo "$id"
}

# start_lptpanel SCALE: the program on a fresh virtual port.
start_lptpanel() {
    rm -f "$runtime/lptpanel-virtual-port"
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$1 LD_LIBRARY_PATH="$build/lib/lptpanel/virtual" \
        "$build/app/lptpanel" &
    app=$!
    panel=$(window '^Form1$')
}

# write PATTERN: typed into the entry and written, as a user does.
write() {
    xdotool windowfocus --sync "$panel" key ctrl+a type "$1"
    xdotool key alt+e
}

stop() {
    kill "$@"
    wait "$@" 2>/dev/null || true
}

shoot() { # scale file
    start_lptpanel "$1"
    "$build/bin/lptsim" status 01111000 >/dev/null
    # Focus starts on the write button; Tab moves it to the entry.
    xdotool windowfocus --sync "$panel" key Tab
    write 10000001
    sleep 0.5
    import -window "$panel" "$out/$2"
    stop "$app"
}
shoot 1 screenshot.png
shoot 2 screenshot-2x.png

# The two windows side by side on white, as a desktop without a window manager
# would not frame them; the board in English, as the README is.
start_lptpanel 1
QT_QPA_PLATFORM=xcb LANGUAGE=en "$build/bin/lptboard" &
board=$!
lamps=$(window '^lptboard: ')
eval "$(xdotool getwindowgeometry --shell "$panel")"
panel_width=$WIDTH panel_height=$HEIGHT
eval "$(xdotool getwindowgeometry --shell "$lamps")"
board_width=$WIDTH board_height=$HEIGHT
gap=12
# Apart, so that neither hides the other from its screenshot.
xdotool windowmove --sync "$panel" 0 0
xdotool windowmove --sync "$lamps" $((panel_width + gap)) 0
# Nine seconds of a session, for the timing strip: writes, switches, a strobe.
xdotool windowfocus --sync "$panel" key Tab
sleep 1
write 00000011
sleep 2
"$build/bin/lptsim" clear ack >/dev/null
sleep 1.5
"$build/bin/lptport" pulse strobe --for 300ms --virtual
sleep 1.5
write 10000101
sleep 1
"$build/bin/lptsim" clear error >/dev/null
sleep 1.5
shots=$runtime/shots
mkdir "$shots"
import -window "$panel" "$shots/panel.png"
import -window "$lamps" "$shots/board.png"
convert -size "$((panel_width + gap + board_width))x$((panel_height > board_height ? panel_height : board_height))" \
    xc:white "$shots/panel.png" -geometry +0+0 -composite \
    "$shots/board.png" -geometry "+$((panel_width + gap))+0" -composite \
    -define png:exclude-chunks=date,time "$out/lptboard.png"
stop "$board" "$app"
