#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that a program answers --help and --version on stdout with status 0, in
# the user's language (Spanish where the locale asks for none), without any
# display, and with Qt's own options before them for the Qt programs.
# Usage: check-information-options.sh VERSION NAME PROGRAM [QT_OPTION...]
set -euo pipefail
version=$1 name=$2 program=$3
shift 3
# shellcheck source=checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# No desktop at all: no display, no Wayland, no Qt platform chosen.
run() {
    local language=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 \
        ${language:+LANGUAGE=$language} "$program" "$@" >"$scratch/out" 2>"$scratch/err"
}
# The answer's first line starts with the words given, and nothing goes to stderr.
answers() {
    local language=$1 first=$2 status=0
    shift 2
    run "$language" "$@" || status=$?
    local line
    line=$(head -n 1 "$scratch/out")
    if [ "$status" -ne 0 ] || [ "${line#"$first"}" = "$line" ] || [ -s "$scratch/err" ]; then
        echo "# $name $*: status $status, first line '$line', expected '$first...'"
        sed 's/^/# stderr: /' "$scratch/err"
        return 1
    fi
}
check "$name --help, in English by the locale" answers en "Usage: $name" --help
check "$name --help, in Spanish where the locale asks for no language" \
    answers "" "Uso: $name" --help
check "$name --version names the program and its version" \
    answers en "$name (lptpanel) $version" --version
if [ $# -gt 0 ]; then
    check "$name $* --help: Qt's own options stand before it" \
        answers en "Usage: $name" "$@" --help
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
