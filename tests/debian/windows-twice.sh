#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows edition's shipped files twice, in two build folders of
# different paths, umasks, locales and time zones, one after the other, and checks that
# lptpanel.exe (both copies), the virtual port's io.dll, lptsim.exe, lptport.exe
# and the zip are the same files: no PE time stamp, no build path, the zip's
# times the source's date. A difference is shown by diffoscope.
# Usage: windows-twice.sh SOURCE_DIR OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$1 out=$2
# shellcheck source=../checks.sh
. "$here/../checks.sh"
rm -rf "$out"
first=$out/first second=$out/a/much/longer/build/path/second
build() { # folder, umask, locale, time zone
    mkdir -p "$1"
    (
        umask "$2"
        export LC_ALL=$3 TZ=$4
        cmake -S "$source" -B "$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-i686.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
            cmake --build "$1" &&
            cd "$1" && cpack -G ZIP
    ) >"$1.log" 2>&1 || {
        tail -n 40 "$1.log"
        return 1
    }
}
locale=C.UTF-8
locale -a 2>/dev/null | grep -qi '^es_ES.utf8$' && locale=es_ES.UTF-8
check "the first build succeeds" build "$first" 0022 C.UTF-8 UTC
check "the second build succeeds" build "$second" 0002 "$locale" Pacific/Kiritimati
for file in lptpanel.exe lptport.exe virtual/lptpanel.exe virtual/io.dll virtual/lptsim.exe \
    "$(cd "$first" && ls lptpanel-*-win32.zip)"; do
    if cmp -s "$first/$file" "$second/$file"; then
        check "$file is the same in both builds ($(sha256sum <"$first/$file" | cut -c1-16))" true
    else
        diffoscope --text - "$first/$file" "$second/$file" 2>&1 | head -n 100 | sed 's/^/# /' || true
        check "$file is the same in both builds" false
    fi
done
stamp=$(i686-w64-mingw32-objdump -p "$first/lptpanel.exe" | sed -n 's/^Time\/Date[[:space:]]*//p')
check "lptpanel.exe has no PE time stamp ($stamp)" test "$stamp" = "Thu Jan  1 00:00:00 1970"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
