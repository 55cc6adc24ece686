#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# shellcheck source-path=SCRIPTDIR
# Installs the MSI silently with msiexec in the tests' Wine session, checks
# what it put where (the zip's files, the Start menu, the entry in Apps),
# drives the installed program on the virtual port, and removes it again;
# then installs it once more and a newer version over it, which must replace
# it, and removes that.
# Usage: test-msi.sh PREFIX MSI NEWER_MSI ZIP ICON
set -euo pipefail
prefix=$1 msi=$2 newer=$3 zip=$4 icon=$5
here=$(cd "$(dirname "$0")" && pwd)
. "$here/installed.sh"

folder="$prefix/drive_c/Program Files/lptpanel"
# The Start menu for all users, where Windows puts a per-machine MSI's entries;
# Wine's msiexec puts them in the user's own.
menus=("$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/lptpanel"
    "$prefix/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/lptpanel")
in_a_menu() { [ -f "${menus[0]}/$1.lnk" ] || [ -f "${menus[1]}/$1.lnk" ]; }
no_menu() { [ ! -e "${menus[0]}" ] && [ ! -e "${menus[1]}" ]; }
top=$(unzip -Z1 "$zip" | sed -n "1s|/.*||p")
windows_path() { echo "Z:${1//\//\\}"; }
msiexec() { run msiexec "$1" "$(windows_path "$2")" /qn; }
property() { msiinfo export "$1" Property | tr -d '\r' | sed -n "s/^$2\t//p"; }
uninstall_key() { echo "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1"; }
registered() { run reg query "$(uninstall_key "$1")" >/dev/null 2>&1; }
not_registered() { ! registered "$1"; }
shows_version() { run reg query "$(uninstall_key "$1")" /v DisplayVersion | grep -q "$2"; }
code=$(property "$msi" ProductCode) newer_code=$(property "$newer" ProductCode)
version=$(property "$msi" ProductVersion) newer_version=$(property "$newer" ProductVersion)
echo "$version: $code, $newer_version: $newer_code"

# A clean Windows: neither version installed.
msiexec /x "$newer" >/dev/null 2>&1 || true
msiexec /x "$msi" >/dev/null 2>&1 || true
rm -rf "$folder" "${menus[@]}"

check "msiexec /i /qn installs it" msiexec /i "$msi"
check "it installs the zip's files" holds_the_zip "$folder" "$zip" "$top"
for link in "lptpanel" "lptpanel on the virtual port" "lptsim watch (virtual port data lines)"; do
    check "its Start menu has \"$link\"" in_a_menu "$link"
done
check "it is in Apps as version $version" shows_version "$code" "$version"
# Windows shows the icon that ARPPRODUCTICON names in Apps; Wine's msiexec does not.
shows_icon() {
    local name
    name=$(property "$msi" ARPPRODUCTICON)
    [ -n "$name" ] && msiinfo extract "$msi" "Icon.$name" | cmp - "$icon"
}
check "Apps shows the program's icon" shows_icon
check "it installs for all users" test "$(property "$msi" ALLUSERS)" = 1
check "lptsim's entry opens it watching the data lines" \
    grep -qP '^lptsim_watch\t.*\t\[VIRTUALDIR\]lptsim\.exe\twatch\t' \
    <(msiinfo export "$msi" Shortcut | tr -d '\r')

drives_installed_program 'C:\Program Files\lptpanel'
drives_installed_lptport 'C:\Program Files\lptpanel'

removed() { [ ! -e "$folder" ] && no_menu && ! registered "$1"; }
check "msiexec /x /qn uninstalls it" msiexec /x "$msi"
check "it removes the program, its Start menu entries and its entry in Apps" \
    eventually "$hang_guard" removed "$code"
if [ -e "$folder" ]; then find "$folder" >&2; fi

check "the newer version has the same upgrade code and its own product code" \
    test "$(property "$msi" UpgradeCode)" = "$(property "$newer" UpgradeCode)" -a \
    "$code" != "$newer_code"
check "the older version installs again" msiexec /i "$msi"
check "the newer version installs over it" msiexec /i "$newer"
check "it replaces the older one in Apps" eventually "$hang_guard" not_registered "$code"
check "Apps shows version $newer_version" shows_version "$newer_code" "$newer_version"
check "the program is still there" holds_the_zip "$folder" "$zip" "$top"
check "msiexec /x /qn removes the newer version" msiexec /x "$newer"
check "nothing is left" eventually "$hang_guard" removed "$newer_code"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
