#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Holds the source and binary packages to Debian's policy as lintian reads them:
# on the .changes, pedantic and informational tags included, no tag at all but
# those overridden (each override says why in its file), hardening tags included.
# Also checks that the changelog and the metainfo name the same version.
# Usage: lintian.sh PACKAGES_DIR SOURCE_DIR
set -euo pipefail
packages=$1 source=$2

# shellcheck source=../checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

changes=$(ls "$packages"/lptpanel_*.changes)
tags=$(mktemp)
trap 'rm -f "$tags"' EXIT
# Shown with the overrides and their reasons; lintian counts an overridden tag shown
# as one found, so the verdict is a run without them.
lintian --pedantic --display-info --show-overrides "$changes" 2>&1 |
    grep -v '^running with root privileges' | sed 's/^/# /' || true
status=0
lintian --pedantic --display-info --fail-on error,warning,info,pedantic \
    "$changes" >"$tags" 2>&1 || status=$?
check "lintian finds no error, warning, info or pedantic tag" test "$status" -eq 0
check "every tag it shows is overridden" sh -c "! grep -q '^[EWIPX]:' '$tags'"
check "lintian finds the binaries hardened" sh -c "! grep -q ' hardening-' '$tags'"

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
upstream=${version%-*}
check "the changelog's latest entry is version $version, a non-native one" test "$upstream" != "$version"
check "the metainfo's latest release is version $upstream" \
    grep -q "<release version=\"$upstream\"" "$source/packaging/org.lptpanel.lptpanel.metainfo.xml"
check "CMake's project version is $upstream" \
    grep -q "^project(lptpanel VERSION $upstream " "$source/CMakeLists.txt"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
