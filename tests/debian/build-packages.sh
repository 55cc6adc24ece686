#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds lptpanel's Debian source and binary packages as from a clean clone: the
# source tree's files (those git tracks or would, none it ignores) are copied,
# the upstream tarball is made from them less debian/, and dpkg-buildpackage
# builds in the copy. The log goes to OUT/build.log.
# Usage: build-packages.sh SOURCE_DIR OUT [--varied]
#   --varied  the build of a second, different machine, for the reproducibility
#             check: another build path, user (nobody), umask, locale, time zone
#             and number of jobs, and no tests (nocheck must not change the packages)
set -euo pipefail
source=$1 out=$2 varied=${3:-}
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
upstream=${version%-*}
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
parent=$out
if [ "$varied" = --varied ]; then
    parent=$out/a/much/longer/build/path
    mkdir -p "$parent"
fi
tree=$parent/lptpanel-$upstream
mkdir "$tree"
(cd "$source" && git ls-files -z --cached --others --exclude-standard | grep -zv '^debian/' |
    tar --null -T - -cf -) | tar -xf - -C "$tree"
# Names, owners and times fixed: the tarball depends on the files alone.
tar -C "$parent" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 \
    -cJf "$parent/lptpanel_$upstream.orig.tar.xz" "lptpanel-$upstream"
(cd "$source" && git ls-files -z --cached --others --exclude-standard -- debian |
    tar --null -T - -cf -) | tar -xf - -C "$tree"

jobs=$(nproc)
build=(dpkg-buildpackage -us -uc)
if [ "$varied" = --varied ]; then
    chown -R nobody:nogroup "$out"
    jobs=$((jobs > 1 ? jobs - 1 : 2))
    locale=C.UTF-8
    locale -a 2>/dev/null | grep -qi '^es_ES.utf8$' && locale=es_ES.UTF-8
    build=(setpriv --reuid=nobody --regid=nogroup --clear-groups
        env -u LANGUAGE LC_ALL="$locale" LANG="$locale" TZ=Pacific/Kiritimati
        DEB_BUILD_OPTIONS="nocheck parallel=$jobs" DEB_BUILD_PROFILES=nocheck
        sh -c 'umask 0002 && exec "$@"' sh "${build[@]}")
else
    build=(env DEB_BUILD_OPTIONS="parallel=$jobs" "${build[@]}")
fi
status=0
(cd "$tree" && "${build[@]}") >"$out/build.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    tail -n 80 "$out/build.log"
    echo "dpkg-buildpackage failed with status $status (log: $out/build.log)"
    exit 1
fi
# The packages where the other checks look for them, whatever the build path.
[ "$parent" = "$out" ] ||
    mv "$parent"/*.deb "$parent"/*.dsc "$parent"/*.tar.xz "$parent"/*.changes "$parent"/*.buildinfo "$out/"
grep -E '^[0-9]+% tests passed|tests passed, ' "$out/build.log" || true
ls "$out"
