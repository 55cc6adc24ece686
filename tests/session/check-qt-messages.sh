#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a Qt program of lptpanel's says on stderr about its desktop session: one
# line and status 1 when the display named does not answer, and Qt's own
# messages as printable text, whatever a folder's name holds.
# Usage: check-qt-messages.sh PROGRAM NAME
# Prints one line per check and closes with "N passed, M failed".
set -uo pipefail
program=$1 name=$2
export LANGUAGE=en
# shellcheck source=../checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A display number nothing serves, far above those that tests' own X servers take.
number=$((7000 + $$ % 1000))
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number + 1))
done
status=0
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$number" XDG_RUNTIME_DIR="$work" \
    timeout 120 "$program" >/dev/null 2>"$work/unanswered" || status=$?
sed 's/^/# /' "$work/unanswered"
check "a display that does not answer ends it with status 1 ($status)" test "$status" -eq 1
one_line_says_so() {
    [ "$(wc -l <"$work/unanswered")" -eq 1 ] &&
        grep -q "^$name: cannot open its window: the graphical desktop does not answer (.*:$number)" \
            "$work/unanswered"
}
check "and with one line that says so" one_line_says_so

# Qt names the runtime folder when it finds it open to others.
folder="$work/run"$'\033[31mred\nnext\u202e'
mkdir -m 777 "$folder"
env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$folder" "$program" >/dev/null 2>"$work/qt" &
running=$!
# It keeps running: wait for the message (or its end), then end it.
until=$((SECONDS + 120))
until grep -q QStandardPaths "$work/qt" || ! kill -0 "$running" 2>/dev/null ||
    [ "$SECONDS" -ge "$until" ]; do
    sleep 0.1
done
kill "$running" 2>/dev/null || true
wait "$running" || true
sed 's/^/# /' "$work/qt" | cat -v
check "Qt's own messages reach stderr" grep -q 'QStandardPaths' "$work/qt"
no_raw_controls() {
    ! LC_ALL=C grep -q $'\033' "$work/qt" && ! grep -q $'\u202e' "$work/qt" &&
        [ "$(grep -c QStandardPaths "$work/qt")" -eq 1 ] && ! grep -q '^next' "$work/qt"
}
check "with no control character of a folder's name" no_raw_controls
check "which is shown escaped instead" grep -qF 'run\x1B[31mred\nnext\u202E' "$work/qt"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
