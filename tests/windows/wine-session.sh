#!/bin/sh
# SPDX-License-Identifier: MIT
# Starts and stops the Wine session that the Windows tests run in: a private
# X server (Xvfb, on a display it picks itself), a private 32-bit prefix made
# on first use, and a wine server kept running between tests, their output
# away from the test runner (which would wait on it).
# Usage: wine-session.sh start|stop PREFIX
set -eu
action=$1
export WINEPREFIX=$2 WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
session=$WINEPREFIX.session
case "$action" in
start)
    if [ -e "$WINEPREFIX/system.reg" ] && ! grep -q '^#arch=win32' "$WINEPREFIX/system.reg"; then
        echo "$WINEPREFIX is not a 32-bit Wine prefix: remove it" >&2
        exit 1
    fi
    mkdir -p "$WINEPREFIX" "$session"
    # A session left by a run that was cut short goes first.
    if [ -s "$session/xvfb.pid" ]; then
        kill "$(cat "$session/xvfb.pid")" 2>/dev/null || true
    fi
    rm -f "$session/display"
    Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$session/display" \
        </dev/null >"$session/xvfb.log" 2>&1 &
    echo $! >"$session/xvfb.pid"
    # Only catches a hang: Xvfb starts within a second or two even on a busy machine.
    tries=1200
    until [ -s "$session/display" ] || [ "$tries" -eq 0 ]; do
        sleep 0.1
        tries=$((tries - 1))
    done
    [ -s "$session/display" ] || { echo "Xvfb did not start within 120 s: see $session/xvfb.log" >&2; exit 1; }
    export DISPLAY=":$(cat "$session/display")"
    # Every Wine program of the session, windows included, needs this display.
    wineserver -k 2>/dev/null || true
    wineserver -p600 </dev/null >/dev/null 2>&1
    # Each step's output is shown should it fail; it goes to a file, not the test runner.
    step() {
        "$@" </dev/null >"$session/step.log" 2>&1 || {
            status=$?
            cat "$session/step.log" >&2
            echo "$* failed with status $status" >&2
            exit 1
        }
    }
    if [ ! -e "$WINEPREFIX/system.reg" ]; then
        echo "making the 32-bit Wine prefix $WINEPREFIX"
        step wineboot -i
    fi
    # A crash ends the program with status 5 instead of opening winedbg's dialog.
    step wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
    # The rest of Wine's first start (its console host) happens here too, so
    # that no test's time pays for it.
    step wine cmd /c exit
    echo "wine session ready in $WINEPREFIX on display $DISPLAY"
    ;;
stop)
    wineserver -k 2>/dev/null || true
    if [ -s "$session/xvfb.pid" ]; then
        kill "$(cat "$session/xvfb.pid")" 2>/dev/null || true
    fi
    rm -f "$session/xvfb.pid" "$session/display"
    ;;
*)
    echo "usage: $0 start|stop PREFIX" >&2
    exit 2
    ;;
esac
