#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the source package's autopkgtest (debian/tests) on its binary packages,
# with autopkgtest's null runner inside a throwaway overlay of this whole system
# (unshare and overlayfs): the runner installs the packages and the tests'
# dependencies there, and the overlay vanishes with the test. Needs root;
# otherwise, or where no overlay can be made, says why and exits 77 (skipped).
# Usage: autopkgtest.sh PACKAGES_DIR   (the .dsc and .deb files of dpkg-buildpackage)
set -euo pipefail
packages=$(cd "$1" && pwd)
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: the null runner installs the packages, which needs root"
    exit 77
fi
dsc=$(cd "$packages" && ls lptpanel_*.dsc)
debs=$(cd "$packages" && ls lptport_*.deb lptpanel_*.deb python3-lptport_*.deb)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if ! unshare --mount --propagation private -- sh -c \
    'mount -t tmpfs probe "$1" && mkdir "$1/u" "$1/w" "$1/r" &&
     mount -t overlay overlay -o "lowerdir=/,upperdir=$1/u,workdir=$1/w" "$1/r"' \
    sh "$scratch" 2>/dev/null; then
    echo "skipped: no overlay of the system can be made here (unshare and overlayfs)"
    exit 77
fi
rm -rf "$packages/autopkgtest"
# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount --propagation private -- sh -c '
    set -e
    top=$1 packages=$2 dsc=$3
    shift 3
    mount -t tmpfs -o mode=0755 lptpanel-autopkgtest "$top"
    mkdir "$top/upper" "$top/work" "$top/root"
    mount -t overlay overlay -o "lowerdir=/,upperdir=$top/upper,workdir=$top/work" "$top/root"
    mount --rbind /dev "$top/root/dev"
    mount -t proc proc "$top/root/proc"
    mount --rbind /sys "$top/root/sys"
    mkdir -p "$top/root/run/lptpanel-autopkgtest"
    mount --bind "$packages" "$top/root/run/lptpanel-autopkgtest"
    exec chroot "$top/root" sh -c "cd /run/lptpanel-autopkgtest && exec autopkgtest \
        --output-dir=autopkgtest --no-built-binaries $dsc $* -- null"
' sh "$scratch" "$packages" "$dsc" $debs
