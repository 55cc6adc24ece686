#!/bin/sh
# SPDX-License-Identifier: MIT
# lptsim.exe's messages in the user's Windows display language when LANGUAGE
# does not name one. Wine takes the display language from the Unix locale it
# starts in, so each case starts it in one, made for the test alone with
# localedef in a folder of its own (LOCPATH), whatever this machine has generated.
# Usage: check-display-language.sh PREFIX LPTSIM_EXE
set -u
prefix=$1 lptsim=$2
display=$prefix.session/display
[ -s "$display" ] || { echo "no Wine session: run the wine_session_start test first" >&2; exit 1; }
locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
failures=0
for case in "es_ES.UTF-8|orden desconocida 'bogus'" "en_US.UTF-8|unknown command 'bogus'" \
            "fr_FR.UTF-8|orden desconocida 'bogus'" "C.UTF-8|unknown command 'bogus'"; do
    locale=${case%%|*} says=${case#*|}
    # C.UTF-8 is built into the C library.
    if [ "$locale" != C.UTF-8 ] &&
        ! localedef -i "${locale%%.*}" -f UTF-8 "$locales/$locale" >"$locales/error" 2>&1; then
        echo "FAILED: cannot make the locale $locale: $(cat "$locales/error")"
        failures=$((failures + 1))
        continue
    fi
    said=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$locale" LOCPATH="$locales" \
           WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all DISPLAY=":$(cat "$display")" \
           wine "$lptsim" bogus 2>&1)
    case $said in
    *"$says"*) echo "$locale: $said" ;;
    *) echo "FAILED: $locale: expected \"$says\", got: $said"; failures=$((failures + 1)) ;;
    esac
done
[ "$failures" -eq 0 ]
