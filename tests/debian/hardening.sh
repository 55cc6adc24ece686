#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# hardening-check on every ELF file of the binary packages (not the -dbgsym ones,
# which hold debug information only). Not control-flow protection: the code has it
# (debian/rules adds -fcf-protection), but Debian 12's C library start files
# (crti.o, Scrt1.o) are built without it, so the linker leaves it out of every
# program of the release, /usr/bin/ls too. Stack clash protection shows as
# "unknown" where no function has a stack frame large enough to need probes.
# Usage: hardening.sh PACKAGES_DIR
set -euo pipefail
# shellcheck source=../checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for deb in "$1"/*.deb; do
    case $deb in *-dbgsym_*) continue ;; esac
    name=$(basename "$deb" .deb)
    dpkg-deb -x "$deb" "$scratch/$name"
    while IFS= read -r -d '' file; do
        if head -c4 "$file" | grep -q $'^\x7fELF'; then
            report=$(hardening-check --nocfprotection "$file" 2>&1) && status=0 || status=$?
            sed 's/^/# /' <<<"$report"
            check "${file#"$scratch/$name"} ($name) is hardened" test "$status" -eq 0
        fi
    done < <(find "$scratch/$name" -type f -print0 | sort -z)
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
