#!/usr/bin/env bash
# Builds lptpanel's .deb, installs it, starts the installed program on the
# virtual port (offscreen platform) and on the real port's library, then
# removes the package. Needs root; exits 77 (skipped) otherwise.
# Usage: test-package.sh BUILD_DIR
set -euo pipefail
build=$1
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing a package needs root"
    exit 77
fi
if dpkg-query -W -f='${Status}' lptpanel 2>/dev/null | grep -q 'install ok installed'; then
    echo "skipped: lptpanel is installed on this machine already; leaving it alone"
    exit 77
fi

passed=0 failed=0
check() { # description, command...
    local what=$1
    shift
    if "$@"; then
        echo "ok - $what"
        passed=$((passed + 1))
    else
        echo "not ok - $what"
        failed=$((failed + 1))
    fi
}

out="$build/package"
rm -rf "$out"
(cd "$build" && cpack -B "$out" >/dev/null)
deb=$(ls "$out"/lptpanel_*.deb)
dpkg-deb -f "$deb" Depends | sed 's/^/# Depends: /'
check "the package depends on Qt's widgets and platform plugins" \
    sh -c "dpkg-deb -f '$deb' Depends | grep -q libqt6widgets6 && dpkg-deb -f '$deb' Depends | grep -q qt6-qpa-plugins"

trap 'apt-get remove --purge -y -q lptpanel >/dev/null 2>&1 || true' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" >/dev/null
for file in /usr/bin/lptpanel /usr/bin/lptsim /usr/bin/lptpanel-virtual \
    /usr/lib/lptpanel/libio.so /usr/lib/lptpanel/virtual/libio.so \
    /usr/share/applications/org.lptpanel.lptpanel.desktop \
    /usr/share/metainfo/org.lptpanel.lptpanel.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/org.lptpanel.lptpanel.svg; do
    check "installs $file" test -e "$file"
done

runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen
lptsim status 00110011 >/dev/null
lptpanel-virtual >/dev/null 2>&1 &
program=$!
reads=0
for _ in $(seq 100); do
    reads=$(lptsim | sed -n 's/^status read \([0-9]*\) times.*/\1/p')
    [ "$reads" -ge 3 ] && break
    sleep 0.1
done
kill "$program"
wait "$program" 2>/dev/null || true
check "the installed program polls the virtual port ($reads status reads)" test "$reads" -ge 3
check "starting it wrote nothing to the data lines" sh -c "lptsim | grep -q '^data       0 '"

# The real port's library is found beside the executable, whatever the machine has.
LD_DEBUG=libs timeout 3 lptpanel >/dev/null 2>"$runtime/loader.log" || true
check "the installed program loads /usr/lib/lptpanel/libio.so" \
    grep -qE 'calling init: /usr/(bin/\.\./)?lib/lptpanel/libio\.so$' "$runtime/loader.log"
rm -rf "$runtime"

DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q lptpanel >/dev/null
trap - EXIT
check "removing the package leaves nothing behind" \
    sh -c '! test -e /usr/bin/lptpanel && ! test -e /usr/lib/lptpanel && ! test -e /usr/bin/lptsim'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
