#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what the packages show and carry besides the programs: the NSIS
# installer's pages (from the script CPack generated: the licence page shows
# LICENSE, the languages are Spanish, the default, and English, the finish page
# offers to start lptpanel), and the zip's texts (CRLF read-me and licence, the
# wiring guide with its drawings inside).
# Usage: check-package-texts.sh PROJECT_NSI ZIP LICENSE
set -euo pipefail
nsi=$1 zip=$2 license=$3
# shellcheck source=../checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sed 's/$/\r/' "$license" >"$work/LICENSE.crlf"
license_page=$(sed -n 's/^ *!insertmacro MUI_PAGE_LICENSE "\(.*\)"\r\?$/\1/p' "$nsi")
echo "licence page: $license_page"
check "the licence page shows LICENSE, with CRLF line ends" \
    cmp "$work/LICENSE.crlf" "$license_page"
languages=$(sed -n 's/^ *!insertmacro MUI_LANGUAGE "\([^"]*\)".*/\1/p' "$nsi" | tr '\n' ' ')
echo "languages: $languages"
check "the installer speaks Spanish, its default, and English" test "$languages" = "Spanish English "
check "its finish page offers to start lptpanel" \
    grep -qxF '!define MUI_FINISHPAGE_RUN "$INSTDIR\.\lptpanel.exe"' "$nsi"

top=$(unzip -Z1 "$zip" | sed -n "1s|/.*||p")
unzip -q "$zip" "$top/README.txt" "$top/LICENSE.txt" "$top/wiring.html" -d "$work"
crlf_only() { ! grep -q $'[^\r]$\|^$' "$1"; }
check "the read-me has CRLF line ends" crlf_only "$work/$top/README.txt"
check "the zip's licence is LICENSE, with CRLF line ends" \
    cmp "$work/LICENSE.crlf" "$work/$top/LICENSE.txt"
check "the read-me says where io.dll goes" grep -q 'Where io.dll goes' "$work/$top/README.txt"
check "the read-me points to the wiring guide" grep -q 'wiring.html' "$work/$top/README.txt"
drawings=$(grep -o 'src="data:image/svg+xml;base64,' "$work/$top/wiring.html" | wc -l)
check "the wiring guide holds its five drawings" test "$drawings" -eq 5
check "the wiring guide links to no file beside it" \
    test -z "$(grep -Eo '(src|href)="[^"#][^":]*"' "$work/$top/wiring.html")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
