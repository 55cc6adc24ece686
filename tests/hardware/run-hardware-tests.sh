#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Boots a small QEMU guest on Debian's own kernel, once with an emulated ISA
# parallel port at 0x378 and once without a port, and runs hw_checks there.
# Usage: run-hardware-tests.sh WORK_DIR HW_CHECKS LIBIO [BENCH]
# Prints one line per check, the guest's timings against their targets (figures,
# never checks), and closes with "N passed, M failed".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1 checks=$2 libio=$3 bench=${4:-}

for tool in qemu-system-x86_64 busybox cpio; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps test" >&2; exit 1; }
done

"$here/prepare-guest-kernel.sh" "$work/kernel"
kernel_dir="$work/kernel/current"

# The initramfs: busybox, the modules, the checks and every library they load.
root="$work/initramfs"
rm -rf "$root"
mkdir -p "$root"/{bin,etc,modules,proc,sys,dev,tmp,opt/lptpanel/bin,opt/lptpanel/lib/lptpanel}
cp "$(command -v busybox)" "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
cp "$here/guest-init.sh" "$root/init"
chmod 0755 "$root/init"
cp "$kernel_dir"/modules/*.ko "$root/modules/"
cp "$checks" "$root/opt/lptpanel/bin/hw_checks"
cp "$libio" "$root/opt/lptpanel/lib/lptpanel/libio.so"
if [ -n "$bench" ]; then
    # Briefly by default, so the benchmark cannot rot; scripts/bench asks for more.
    cp "$bench" "$root/opt/lptpanel/bin/bench_port_calls"
    # "ROUNDS ARGS...": one brief round by default, so that the benchmark cannot rot.
    echo "${LPTPANEL_BENCH_ROUNDS:-1} ${LPTPANEL_BENCH_ARGS:---benchmark_min_time=0.01}" \
        >"$root/opt/lptpanel/bench-args"
fi
# ---- lptport, when given, beside hw_checks, as installed beside lptpanel.
if [ -n "${LPTPANEL_GUEST_LPTPORT:-}" ]; then
    cp "$LPTPANEL_GUEST_LPTPORT" "$root/opt/lptpanel/bin/lptport"
    # Its process benchmark, briefly unless LPTPANEL_LPTPORT_BENCH_ROUNDS asks for more,
    # against Debian's outb (ioport) when the host has it.
    if [ -n "${LPTPANEL_GUEST_LPTPORT_BENCH:-}" ]; then
        cp "$LPTPANEL_GUEST_LPTPORT_BENCH" "$root/opt/lptpanel/bin/bench_lptport"
        echo "${LPTPANEL_LPTPORT_BENCH_ROUNDS:-3}" >"$root/opt/lptpanel/lptport-bench-rounds"
        if command -v outb >/dev/null; then
            cp "$(command -v outb)" "$root/opt/lptpanel/bin/outb"
        fi
    fi
fi
# ---- end of lptport's block
# ---- the Python module, with an interpreter and the standard modules it imports
# (found by importing it on the host), when LPTPANEL_GUEST_PYTHON names the
# interpreter and LPTPANEL_GUEST_PYTHON_MODULE the module's folder.
python_binaries=()
if [ -n "${LPTPANEL_GUEST_PYTHON:-}" ]; then
    python_root=$root/opt/lptpanel/python
    mkdir -p "$python_root" "$root/opt/lptpanel/lib/python3/dist-packages"
    cp -r "$LPTPANEL_GUEST_PYTHON_MODULE/lptport" "$root/opt/lptpanel/lib/python3/dist-packages/"
    cp "$here/guest_python_checks.py" "$here/../../bench/bench_python_module.py" "$python_root/"
    # One brief round unless scripts/bench's guest run asks for more.
    echo "${LPTPANEL_PYTHON_BENCH_ROUNDS:-1} 200" >"$python_root/rounds"
    # At its own path, where it finds its standard modules.
    interpreter=$(readlink -f "$LPTPANEL_GUEST_PYTHON")
    mkdir -p "$root$(dirname "$interpreter")"
    cp "$interpreter" "$root$interpreter"
    ln -s "$interpreter" "$python_root/python3"
    python_binaries+=("$root$interpreter")
    "$interpreter" -S -E -c '
import sys
sys.path.insert(0, sys.argv[1])
import lptport, lptport.parallel, statistics, ctypes, tempfile
for module in list(sys.modules.values()):
    file = getattr(module, "__file__", None)
    if file:
        print(file)
print(sys.prefix + "/lib/python%d.%d/os.py" % sys.version_info[:2])
' "$LPTPANEL_GUEST_PYTHON_MODULE" | grep -v "^$LPTPANEL_GUEST_PYTHON_MODULE" | sort -u |
        while read -r file; do
            mkdir -p "$root$(dirname "$file")"
            cp -L "$file" "$root$file"
            case $file in *.so) echo "$root$file" ;; esac
        done >"$work/python-extensions"
    mapfile -t extensions <"$work/python-extensions"
    python_binaries+=("${extensions[@]}")
fi
# ---- end of the Python block
for binary in "$root"/opt/lptpanel/bin/* "$root/opt/lptpanel/lib/lptpanel/libio.so" \
    "${python_binaries[@]}"; do
    for library in $(ldd "$binary" | grep -o '/[^ ]*' | grep -v "^$root"); do
        mkdir -p "$root$(dirname "$library")"
        cp -L "$library" "$root$library"
    done
done
printf 'root:x:0:0::/:/bin/sh\noutsider:x:1000:1000::/tmp:/bin/sh\nmember:x:1001:1001::/tmp:/bin/sh\n' >"$root/etc/passwd"
printf 'root:x:0:\nlp:x:7:member\noutsider:x:1000:\nmember:x:1001:\n' >"$root/etc/group"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.cpio.gz"

accel=tcg
if [ -w /dev/kvm ] && { [ -d /sys/module/kvm_intel ] || [ -d /sys/module/kvm_amd ]; }; then
    accel=kvm
fi

guest_hang_guard=1200
boot() { # scenario, parallel port option
    local scenario=$1 log="$work/$1.results" started
    started=$(date +%s%N)
    : >"$log"
    # Only catches a hang: a sanitizer build under TCG on a loaded two-core
    # machine takes a few minutes.
    timeout "$guest_hang_guard" qemu-system-x86_64 -accel "$accel" -m 1024 -smp 1 -nodefaults -no-reboot \
        -display none -monitor none \
        -kernel "$kernel_dir/vmlinux" -initrd "$work/initramfs.cpio.gz" \
        -append "console=ttyS0 quiet panic=-1 lptpanel.scenario=$scenario" \
        -serial "file:$work/$scenario.console" -serial "file:$log" \
        -parallel "$2" ||
        echo "not ok - the $scenario guest powers off within $guest_hang_guard s: QEMU's status $?" >>"$log"
    grep -q '^# guest done' "$log" || echo "not ok - the $scenario guest did not finish" >>"$log"
    sed "s/^/[$scenario] /" "$log"
    local took_ms=$((($(date +%s%N) - started) / 1000000))
    printf '# %s guest: %d.%03d s from start to power-off (%s)\n' "$scenario" \
        $((took_ms / 1000)) $((took_ms % 1000)) "$accel"
}

{
    boot port null
    boot no-port none
} | tee "$work/results.txt"

# Library cost over the raw ioctl, per benchmark over the rounds: the median,
# and the minimum, which emulator noise (it only ever adds time) disturbs least.
awk '/# bench round [0-9]+: (Raw|Library|Turn)[A-Za-z]+/ { name = $6; sub(/\/.*/, "", name); ns[name] = ns[name] " " $7 }
    function sorted(list, values,    n, i, j, swap) {
        n = split(list, values, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
            if (values[j] + 0 < values[i] + 0) { swap = values[i]; values[i] = values[j]; values[j] = swap }
        return n
    }
    function median(list,    values, n) {
        n = sorted(list, values)
        return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
    }
    function least(list,    values) { sorted(list, values); return values[1] }
    function ratio(label, library, raw) {
        if ((library in ns) && (raw in ns))
            printf "# %s: %.3f by medians (%s ns / %s ns), %.3f by minimums (%s ns / %s ns)\n", label,
                median(ns[library]) / median(ns[raw]), median(ns[library]), median(ns[raw]),
                least(ns[library]) / least(ns[raw]), least(ns[library]), least(ns[raw])
    }
    END {
        ratio("PortIn(889) / raw PPRSTATUS", "LibraryStatusRead", "RawStatusRead")
        ratio("PortOut(888) / raw PPWDATA", "LibraryDataWrite", "RawDataWrite")
        ratio("claim, PPRSTATUS, release / raw PPRSTATUS", "TurnRawStatusRead", "RawStatusRead")
        ratio("PortIn(889) of two programs in turns / raw PPRSTATUS", "TurnLibraryStatusRead",
            "RawStatusRead")
    }' "$work/results.txt"
# How long the calls that fail took: the slowest of each kind, against its target.
awk -F': ' '/\] # timed / { what = $1; sub(/.*# timed /, "", what); ms = $2 + 0
        if (!(what in slowest) || ms > slowest[what]) slowest[what] = ms; n[what]++ }
    END { for (what in slowest)
        printf "# figure: %s: slowest %d ms of %d, target <= 100 ms: %s\n", what, slowest[what],
            n[what], slowest[what] <= 100 ? "met" : "missed" }' \
    "$work/results.txt" | sort

passed=$(grep -c '\] ok - ' "$work/results.txt" || true)
failed=$(grep -c '\] not ok - ' "$work/results.txt" || true)
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
