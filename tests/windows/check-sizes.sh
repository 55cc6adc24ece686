#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when each file is at most its bound in bytes: what the Windows edition
# ships stays small, and a change that brings in libstdc++'s iostreams,
# locales or std::filesystem (about 900 KiB in a static build) shows here.
# Usage: check-sizes.sh FILE BOUND [FILE BOUND]...
set -eu
status=0
while [ "$#" -ge 2 ]; do
    size=$(stat -c %s "$1")
    if [ "$size" -gt "$2" ]; then
        echo "$1 is $size bytes, more than its bound of $2" >&2
        status=1
    else
        echo "$1: $size bytes, bound $2"
    fi
    shift 2
done
if [ "$#" -ne 0 ]; then
    echo "usage: $0 FILE BOUND [FILE BOUND]..." >&2
    exit 2
fi
exit "$status"
