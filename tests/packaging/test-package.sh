#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs lptpanel's Debian packages (lptport, then lptpanel and python3-lptport), starts the
# installed programs on the virtual port (offscreen, then on an X server of its
# own for the desktop's view of the window) and on the real port's library, then
# purges them.
#
# Installing system-wide is only done where it harms nothing:
#   - in a throwaway overlay of the whole system (unshare and overlayfs), which
#     vanishes with the test: the machine's own packages, a copy of lptpanel
#     installed there included, are never touched;
#   - else, when CI is set, on the CI machine itself, unless lptpanel is
#     installed there already.
# Otherwise the test says why and exits 77 (skipped). It needs root.
# Usage: test-package.sh PACKAGES_DIR   (the .deb files of dpkg-buildpackage)
#        test-package.sh --installed LPTPORT_DEB LPTPANEL_DEB PYTHON_DEB
#                                        (the install checks alone, where they may run)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# apt and dpkg wait this long for another apt to finish, instead of failing.
lock_wait=300
# A wait for the program's state only catches a hang: far more than a loaded machine needs.
hang_guard=120

# shellcheck source=../checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
apt() {
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$lock_wait -y -q "$@"
}

installed_checks() { # lptport deb, lptpanel deb, python3-lptport deb
    local headless=$1 window=$2 python=$3
    trap 'apt remove --purge python3-lptport lptpanel lptport >/dev/null 2>&1 || true' EXIT
    apt install --no-install-recommends "$headless" >/dev/null
    check "lptport alone needs no Qt" \
        sh -c '! apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
                   --no-breaks --no-replaces --no-enhances lptport | grep -qi qt'
    check "lptport alone gives a working lptport" \
        sh -c 'lptport --version | grep -q "^lptport (lptpanel) "'
    apt install --no-install-recommends "$window" "$python" >/dev/null
    for file in /usr/bin/lptpanel /usr/bin/lptsim /usr/bin/lptpanel-virtual /usr/bin/lptport \
        /usr/lib/lptpanel/libio.so /usr/lib/lptpanel/virtual/libio.so \
        /usr/share/applications/org.lptpanel.lptpanel.desktop \
        /usr/share/metainfo/org.lptpanel.lptpanel.metainfo.xml \
        /usr/share/icons/hicolor/scalable/apps/org.lptpanel.lptpanel.svg \
        /usr/share/doc/lptpanel/copyright /usr/share/doc/lptpanel/changelog.Debian.gz \
        /usr/share/doc/lptport/copyright /usr/share/doc/lptport/changelog.Debian.gz; do
        check "installs $file" test -e "$file"
    done

    local runtime program reads=0
    runtime=$(mktemp -d)
    (
        # lptsim's report is read in English; its Spanish is checked below.
        export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen LANGUAGE=en
        lptsim status 00110011 >/dev/null
        lptpanel-virtual >/dev/null 2>&1 &
        program=$!
        until=$((SECONDS + hang_guard))
        while [ "$SECONDS" -lt "$until" ]; do
            reads=$(lptsim | sed -n 's/^status read \([0-9]*\) times.*/\1/p')
            [ "$reads" -ge 3 ] && break
            sleep 0.1
        done
        kill "$program"
        wait "$program" 2>/dev/null || true
        echo "$reads" >"$runtime/reads"
        lptsim >"$runtime/registers"
        lptport write 0xA5 --virtual && lptport data --virtual >"$runtime/lptport"
        (cd / && /usr/bin/python3 -c 'import lptport; print(lptport.Port(virtual=True).library_file)') \
            >"$runtime/python" 2>&1 || true
    )
    reads=$(cat "$runtime/reads")
    check "the installed program polls the virtual port ($reads status reads)" test "$reads" -ge 3
    check "starting it wrote nothing to the data lines" grep -q '^data       0 ' "$runtime/registers"
    check "the installed lptport writes the virtual port and reads it back" \
        grep -qx '10100101 165' "$runtime/lptport"
    check "the installed Python module finds the installed virtual port's library" \
        sh -c 'grep -qx /usr/lib/lptpanel/virtual/libio.so "$1" || { cat "$1" >&2; exit 1; }' - "$runtime/python"

    # The real port's library is found beside the executable, whatever the machine has.
    loads_libio() { grep -qE 'calling init: /usr/(bin/\.\./)?lib/lptpanel/libio\.so$' "$runtime/loader.log"; }
    QT_QPA_PLATFORM=offscreen LD_DEBUG=libs lptpanel >/dev/null 2>"$runtime/loader.log" &
    program=$!
    until=$((SECONDS + hang_guard))
    until loads_libio || ! kill -0 "$program" 2>/dev/null || [ "$SECONDS" -ge "$until" ]; do
        sleep 0.1
    done
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    check "the installed program loads /usr/lib/lptpanel/libio.so" loads_libio

    local identity=0
    "$here/check-window-identity.sh" /usr >"$runtime/identity" 2>&1 || identity=$?
    sed 's/^/# /' "$runtime/identity"
    check "a desktop recognises the installed program's window" test "$identity" -eq 0
    rm -rf "$runtime"
    check "the installed messages speak Spanish where the locale asks for no language" \
        sh -c 'env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=C lptsim bogus 2>&1 | grep -q "orden desconocida"'
    check "lptpanel-virtual answers --version without a display" \
        sh -c 'env -u DISPLAY -u WAYLAND_DISPLAY LANGUAGE=en lptpanel-virtual --version | grep -q "^lptpanel (lptpanel) "'
    check "man finds the installed pages" \
        sh -c 'for page in lptpanel lptpanel-virtual lptsim lptport; do man -w "$page" >/dev/null || exit; done'
    check "man finds the installed pages in Spanish" \
        sh -c 'for page in lptpanel lptpanel-virtual lptboard lptsim lptport; do
                   man -L es -w "$page" | grep -q "^/usr/share/man/es/man1/$page\.1\.gz$" || exit
               done'

    apt remove --purge python3-lptport lptpanel lptport >/dev/null
    trap - EXIT
    check "removing the packages leaves nothing behind" \
        sh -c '! test -e /usr/bin/lptpanel && ! test -e /usr/lib/lptpanel && ! test -e /usr/bin/lptsim && ! test -e /usr/bin/lptport && ! test -e /usr/share/doc/lptpanel && ! test -e /usr/share/doc/lptport && ! test -e /usr/lib/python3/dist-packages/lptport'
}

if [ "${1:-}" = --installed ]; then
    installed_checks "$2" "$3" "$4"
    echo "# installed packages: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
fi

packages=$1
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing a package needs root"
    exit 77
fi

headless=$(ls "$packages"/lptport_*.deb)
window=$(ls "$packages"/lptpanel_*.deb)
python=$(ls "$packages"/python3-lptport_*.deb)
for deb in "$headless" "$window" "$python"; do
    dpkg-deb -f "$deb" Package Depends Recommends | sed 's/^/# /'
done
check "lptpanel depends on lptport of its own version" \
    sh -c "dpkg-deb -f '$window' Depends | grep -q 'lptport (= $(dpkg-deb -f "$window" Version))'"
check "lptpanel depends on Qt's widgets, platform plugins and SVG icon engine" \
    sh -c "dpkg-deb -f '$window' Depends | grep -q libqt6widgets6 &&
           dpkg-deb -f '$window' Depends | grep -q qt6-qpa-plugins &&
           dpkg-deb -f '$window' Depends | grep -q libqt6svg6"
check "lptpanel recommends Qt's Wayland plugin" \
    sh -c "dpkg-deb -f '$window' Recommends | grep -q qt6-wayland"
check "lptport depends on nothing of Qt" sh -c "! dpkg-deb -f '$headless' Depends | grep -qi qt"
check "python3-lptport depends on python3 and lptport, not on Qt" \
    sh -c "dpkg-deb -f '$python' Depends | grep -q python3 &&
           dpkg-deb -f '$python' Depends | grep -q 'lptport (>=' &&
           ! dpkg-deb -f '$python' Depends | grep -qi qt"

# Waits until no apt or dpkg of the machine holds its locks, so that the overlay
# starts from a finished state of the package database.
wait_for_dpkg() {
    for _ in $(seq $lock_wait); do
        lslocks -n -o PATH 2>/dev/null | grep -q '^/var/lib/dpkg/lock' || return 0
        sleep 1
    done
    return 1
}

# Runs the install checks on an overlay of /: every write lands in a tmpfs that
# lives only in this mount namespace. The checks and the package are copied in,
# as the folder they come from need not be on the root file system.
in_overlay() {
    unshare --mount --propagation private -- sh -c '
        set -e
        top=$1 headless=$2 window=$3 python=$4 here=$5
        mount -t tmpfs -o mode=0755 lptpanel-test "$top"
        mkdir "$top/upper" "$top/work" "$top/root"
        mount -t overlay overlay -o "lowerdir=/,upperdir=$top/upper,workdir=$top/work" "$top/root"
        mount --rbind /dev "$top/root/dev"
        mount -t proc proc "$top/root/proc"
        mount --rbind /sys "$top/root/sys"
        # As laid out in the source, so that the checks find what they source.
        mkdir -p "$top/root/run/lptpanel-test/packaging"
        cp "$here/../checks.sh" "$top/root/run/lptpanel-test/"
        cp "$headless" "$window" "$python" "$here/test-package.sh" "$here/check-window-identity.sh" \
            "$top/root/run/lptpanel-test/packaging/"
        exec chroot "$top/root" /run/lptpanel-test/packaging/test-package.sh --installed \
            "/run/lptpanel-test/packaging/$(basename "$headless")" \
            "/run/lptpanel-test/packaging/$(basename "$window")" \
            "/run/lptpanel-test/packaging/$(basename "$python")"
    ' sh "$1" "$headless" "$window" "$python" "$here"
}

summary() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/overlay"
if unshare --mount --propagation private -- sh -c \
    'mount -t tmpfs probe "$1" && mkdir "$1/u" "$1/w" "$1/r" &&
     mount -t overlay overlay -o "lowerdir=/,upperdir=$1/u,workdir=$1/w" "$1/r"' \
    sh "$scratch/overlay" 2>/dev/null; then
    echo "# installing in a throwaway overlay of this system; the system itself is left as it is"
    wait_for_dpkg || echo "# dpkg stayed busy for ${lock_wait}s; going on"
    check "the packages install, run and purge cleanly (in the overlay)" in_overlay "$scratch/overlay"
    summary
    exit
fi
if [ -z "${CI:-}" ]; then
    echo "skipped: no overlay of the system can be made here (unshare and overlayfs)," \
        "and outside CI the package is not installed system-wide"
    exit 77
fi
if dpkg-query -W -f='${Status}' lptpanel lptport 2>/dev/null | grep -q 'install ok installed'; then
    echo "skipped: lptpanel or lptport is installed on this machine already; leaving it alone"
    exit 77
fi
echo "# CI: installing on this machine itself (no overlay of the system can be made)"
rm -rf "$scratch"
trap - EXIT
installed_checks "$headless" "$window" "$python"
summary
