#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the packages a second time as another machine would (build-packages.sh
# --varied: build path, user, umask, locale, time zone, jobs, time, no tests) and
# checks that every binary package, the -dbgsym ones included, is the same file
# as in the first build. SOURCE_DATE_EPOCH comes from debian/changelog in both,
# as dpkg-buildpackage sets it. A difference is shown by diffoscope.
# Usage: build-twice.sh SOURCE_DIR FIRST_PACKAGES_DIR SECOND_OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$1 first=$2 second=$3
# shellcheck source=../checks.sh
. "$here/../checks.sh"
"$here/build-packages.sh" "$source" "$second" --varied | sed 's/^/# /'
for deb in "$first"/*.deb; do
    name=$(basename "$deb")
    if cmp -s "$deb" "$second/$name"; then
        check "$name is the same in both builds ($(sha256sum <"$deb" | cut -c1-16))" true
    else
        diffoscope --text - --max-report-size 60000 "$deb" "$second/$name" 2>&1 | sed 's/^/# /' | head -n 200 || true
        check "$name is the same in both builds" false
    fi
done
check "the second build made the same packages" \
    test "$(cd "$first" && ls ./*.deb)" = "$(cd "$second" && ls ./*.deb)"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
