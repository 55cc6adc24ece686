#!/bin/sh
# SPDX-License-Identifier: MIT
# lptsim.exe's messages in the user's Windows display language when LANGUAGE
# does not name one. Wine takes the display language from the Unix locale it
# starts in, so each case starts it in one; a locale this machine lacks is left
# out (Wine would fall back to English), and with none at all the test is skipped.
# Usage: check-display-language.sh PREFIX LPTSIM_EXE
set -u
prefix=$1 lptsim=$2
display=$prefix.session/display
[ -s "$display" ] || { echo "no Wine session: run the wine_session_start test first" >&2; exit 1; }
available=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z')
failures=0 checked=0
for case in "es_ES.UTF-8|orden desconocida 'bogus'" "en_US.UTF-8|unknown command 'bogus'" \
            "fr_FR.UTF-8|orden desconocida 'bogus'" "C.UTF-8|unknown command 'bogus'"; do
    locale=${case%%|*} says=${case#*|}
    want=$(echo "$locale" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
    if ! echo "$available" | grep -qx "$want"; then
        echo "skipped: no locale $locale on this machine"
        continue
    fi
    said=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$locale" WINEPREFIX="$prefix" \
           WINEARCH=win32 WINEDEBUG=-all DISPLAY=":$(cat "$display")" wine "$lptsim" bogus 2>&1)
    checked=$((checked + 1))
    case $said in
    *"$says"*) echo "$locale: $said" ;;
    *) echo "FAILED: $locale: expected \"$says\", got: $said"; failures=$((failures + 1)) ;;
    esac
done
[ "$checked" -gt 0 ] || exit 77
[ "$failures" -eq 0 ]
