# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the installers' tests, with prefix set to the tests' Wine prefix:
# the tests' checks, and what an installed lptpanel must be and do, whichever
# installer put it there.

installed_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../checks.sh
. "$installed_here/../checks.sh"
run() { "$installed_here/wine-run.sh" "$prefix" "$@"; }
export DISPLAY=":$(cat "$prefix.session/display")"

# How long a wait for a state may last before the test calls it a hang: far
# more than Wine on a loaded two-core machine needs.
hang_guard=120

eventually() { # seconds, command...: polls until the command succeeds, for at most that long
    local seconds=$1 until=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$until" ] || { echo "waited $seconds s in vain for: $*" >&2; return 1; }
        sleep 0.1
    done
}

# The files of a folder, one a line, sorted, as paths relative to it.
files_in() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }
files_in_zip() { # zip, its top folder
    unzip -Z1 "$1" | sed -n "s|^$2/\(.*[^/]\)$|\1|p" | LC_ALL=C sort
}

# holds_the_zip FOLDER ZIP TOP [EXTRA...]: the folder holds the zip's files,
# byte for byte, and besides them only the extra files named.
holds_the_zip() {
    local folder=$1 zip=$2 top=$3
    shift 3
    local expected actual
    expected=$( (files_in_zip "$zip" "$top" && [ $# -eq 0 ] || printf '%s\n' "$@") | LC_ALL=C sort)
    actual=$(files_in "$folder")
    if [ "$expected" != "$actual" ]; then
        diff <(echo "$expected") <(echo "$actual") >&2 || true
        return 1
    fi
    local file
    while read -r file; do
        unzip -p "$zip" "$top/$file" | cmp -s - "$folder/$file" ||
            { echo "$file differs from the zip's" >&2; return 1; }
    done < <(files_in_zip "$zip" "$top")
}

# drives_installed_program WINDOWS_FOLDER: runs its virtual\lptpanel.exe on the
# virtual port with the X keyboard (write a byte, then Alt+S), watched with its
# virtual\lptsim.exe.
drives_installed_program() {
    local installed=$1
    lptsim() { run "$installed\\virtual\\lptsim.exe" "$@" | tr -d '\r'; }
    reads_counted() { lptsim | grep -Eq 'status read [1-9][0-9]* times'; }
    data_is() { lptsim | grep -q "^data *$1 "; }
    ended() { ! kill -0 "$program" 2>/dev/null; }

    lptsim reset >/dev/null
    run "$installed\\virtual\\lptpanel.exe" &
    program=$!
    check "the installed program polls the virtual port" eventually "$hang_guard" reads_counted
    local window
    window=$(timeout "$hang_guard" xdotool search --sync --name '^Form1$' | head -1 || true)
    check "its window is there" test -n "$window"
    if [ -n "$window" ]; then
        # Keys typed before the window has the focus are lost.
        check "its window takes the focus" timeout "$hang_guard" xdotool windowfocus --sync "$window"
        xdotool key Tab
        xdotool type --delay 20 11000001
        xdotool key alt+e
        check "a pattern typed and Alt+E land on the data lines" eventually "$hang_guard" data_is 193
        xdotool key alt+s
    fi
    if ! eventually "$hang_guard" ended; then
        kill "$program" 2>/dev/null || true
    fi
    local status=0
    wait "$program" || status=$?
    check "Alt+S ends the program with status 0" test "$status" -eq 0
    check "Alt+S writes 0" data_is 0
}

# drives_installed_lptport WINDOWS_FOLDER: its lptport.exe writes the virtual
# port and reads it back, as lptsim sees it.
drives_installed_lptport() {
    local installed=$1
    lptport() { run "$installed\\lptport.exe" "$@" | tr -d '\r'; }
    check "the installed lptport writes the virtual port" \
        test "$(lptport write 0xA5 --virtual; lptport data --virtual)" = "10100101 165"
    sees_it() { run "$installed\\virtual\\lptsim.exe" | tr -d '\r' | grep -q '^data *165 '; }
    check "lptsim sees what it wrote" sees_it
}
