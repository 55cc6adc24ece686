#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# shellcheck source-path=SCRIPTDIR
# Installs the NSIS installer silently in the tests' Wine session, checks
# what it put where (the zip's files, the Start menu), drives the installed
# program on the virtual port with the X keyboard (write a byte, then Alt+S),
# and uninstalls again.
# Usage: test-installer.sh PREFIX INSTALLER ZIP
set -euo pipefail
prefix=$1 installer=$2 zip=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/installed.sh"

folder="$prefix/drive_c/Program Files/lptpanel"
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/lptpanel"
installed='C:\Program Files\lptpanel'
top=$(unzip -Z1 "$zip" | sed -n "1s|/.*||p")

# A clean Windows: no earlier installation, not even its registry entry.
run reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\lptpanel' /f \
    >/dev/null 2>&1 || true
rm -rf "$folder" "$menu"
check "the installer runs silently" run "$installer" /S
check "it installs the zip's files and its uninstaller" \
    holds_the_zip "$folder" "$zip" "$top" Uninstall.exe
for link in "lptpanel" "lptpanel on the virtual port" "lptsim watch (virtual port data lines)" \
    "Uninstall"; do
    check "its Start menu has \"$link\"" test -f "$menu/$link.lnk"
done
check "the uninstaller has the program's icon" "$here/check-icon.sh" "$folder/Uninstall.exe" 103
shows_icon() {
    run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\lptpanel' \
        /v DisplayIcon | grep -qF "$installed\lptpanel.exe"
}
check "Apps shows the program's icon" shows_icon

drives_installed_program "$installed"
drives_installed_lptport "$installed"

check "the uninstaller runs silently" run "$folder/Uninstall.exe" /S
# It runs from a copy of itself and returns at once.
gone() { [ ! -e "$folder/lptpanel.exe" ] && [ ! -e "$menu" ]; }
check "it removes the program and its Start menu entries" eventually "$hang_guard" gone

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
