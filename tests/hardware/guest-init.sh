#!/bin/sh
# SPDX-License-Identifier: MIT
# /init of the test guest. The kernel command line's lptpanel.scenario picks
# what to check; results go to the second serial port, one line per check.
/bin/busybox --install -s /bin 2>/dev/null
export PATH=/bin:/opt/lptpanel/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /tmp
exec >/dev/ttyS1 2>&1

scenario=$(sed -n 's/.*lptpanel\.scenario=\([a-z-]*\).*/\1/p' /proc/cmdline)
# Runs hw_checks; a crash, a sanitizer's report or any other failure beside its
# own "not ok" lines fails too: its whole output is here already.
checks() {
    hw_checks "$@"
    status=$?
    [ "$status" -eq 0 ] || echo "not ok - hw_checks $* ends with status $status"
}
# A program run in the background, killed by the check: status 143 (SIGTERM), nothing else.
ended_when_told() { # name, pid
    wait "$2"
    status=$?
    [ "$status" -eq 143 ] || echo "not ok - $1 ends only when told: status $status"
}
load_drivers() {
    for module in parport parport_pc ppdev lp; do
        insmod "/modules/$module.ko" || echo "not ok - insmod $module"
    done
}

# ---- lptport on the emulated port: its own block, run as a user in group lp
# and as one outside it. /dev/port is the test's independent path to the
# registers. QEMU's port sets its status to BUSY, ACK, SELECT and ERROR
# (11011000) when INIT goes low, and clears BUSY when STROBE goes high.
lptport_checks() {
    lptport=/opt/lptpanel/bin/lptport
    [ -x "$lptport" ] || return 0
    expect() { # what, got, wanted
        if [ "$2" = "$3" ]; then echo "ok - lptport: $1"; else echo "not ok - lptport: $1: got '$2', wanted '$3'"; fi
    }
    register() { dd if=/dev/port bs=1 skip="$1" count=1 2>/dev/null | od -An -tu1 | tr -d ' '; }
    set_register() {
        # shellcheck disable=SC2059 # the format is the byte, in octal
        printf "\\$(printf %o "$2")" | dd of=/dev/port bs=1 seek="$1" count=1 conv=notrunc 2>/dev/null
    }
    as() { user=$1; shift; su "$user" -c "$*"; }

    as member "$lptport write 0x5A"
    expect "write as a member of group lp exits 0" "$?" 0
    expect "its byte is on the data register" "$(register 888)" 90
    expect "data reads it back" "$(as member "$lptport data")" "01011010 90"
    set_register 890 8
    set_register 890 12
    expect "read prints the status register" "$(as member "$lptport read")" "11011000 216"
    as member "$lptport wait busy high --timeout 200ms" 2>/dev/null
    expect "wait does not end while BUSY is low" "$?" 124
    as member "$lptport wait busy high --timeout 60s" &
    waiter=$!
    # Once it holds the port it is looking at BUSY.
    tries=0
    holds_port() {
        for fd in /proc/[0-9]*/fd/*; do
            [ "$(readlink "$fd" 2>/dev/null)" = /dev/parport0 ] && return 0
        done
        return 1
    }
    until holds_port || [ $tries -ge 500 ]; do
        usleep 20000
        tries=$((tries + 1))
    done
    holds_port || echo "not ok - lptport: wait holds the port"
    set_register 890 13
    wait "$waiter"
    expect "wait ends when the test sets BUSY high" "$?" 0
    as outsider "$lptport write 1" 2>/tmp/outsider
    expect "write outside group lp exits 1" "$?" 1
    expect "its message is one line" "$(wc -l </tmp/outsider)" 1
    grep -q "group lp" /tmp/outsider
    expect "its message names group lp" "$?" 0
    expect "the data register keeps its byte" "$(register 888)" 90
    # Started with stdout closed, lptport's line goes nowhere: had the device
    # taken descriptor 1, write() would send the text out through the port.
    as member "$lptport data >&-"
    expect "data with its stdout closed exits 0" "$?" 0
    expect "data with its stdout closed leaves the data register" "$(register 888)" 90

    # The control lines by level, the register shown as the kernel reads it back.
    set_register 890 12
    as member "$lptport clear strobe"
    expect "clear strobe sets the control register's bit 0 (pin 1 low)" \
        "$(($(register 890) & 15))" 13
    # Claiming the port gives a program a fresh port's control lines: the kernel's
    # parport restores them (INIT high, SELECT-IN low, STROBE and AUTOFEED high).
    expect "a new program's claim gives the control lines a fresh port's levels" \
        "$(as member "$lptport control")" "00001100 12"
    as member "$lptport clear strobe && $lptport wait busy high --timeout 60s"
    expect "QEMU's port answers the low STROBE with BUSY high" "$?" 0
    set_register 890 13
    as member "$lptport wait busy high --timeout 60s"
    expect "wait sees BUSY high while the test holds STROBE low" "$?" 0
    as member "$lptport set strobe --port 0"
    expect "set strobe clears bit 0 again, on port 0 by number" "$(($(register 890) & 15))" 12
    as member "$lptport toggle init select-in"
    expect "toggle turns INIT low and SELECT-IN high (bits 2 and 3 clear)" \
        "$(($(register 890) & 15))" 0
    set_register 890 12
    expect "data keeps its byte through the control writes" "$(register 888)" 90
    expect "lines by name" "$(as member "$lptport control --format names")" \
        "STROBE=1 AUTOFEED=1 INIT=1 SELECT-IN=0"
    # The data lines as inputs: QEMU's port (PCSPP,TRISTATE) then reads 0xFF, as
    # a port with nothing driving its lines does; outputs again afterwards.
    expect "data --input reads what drives the lines: nothing here" \
        "$(as member "$lptport data --input")" "11111111 255"
    expect "after it the data lines are outputs again, with their byte" \
        "$(as member "$lptport data")" "01011010 90"
    # Two programs on the port in turns: a watch, which reads the data lines
    # every 10 ms, sees what a write in between puts on them.
    as member "$lptport data --watch --every 10ms" >/tmp/watch.out 2>&1 &
    watcher=$!
    shows() { # line: waits for the watch's last line to be it, within the hang guard
        tries=0
        until [ "$(tail -1 /tmp/watch.out)" = "$1" ] || [ $tries -ge 3000 ]; do
            usleep 20000
            tries=$((tries + 1))
        done
        [ "$(tail -1 /tmp/watch.out)" = "$1" ]
    }
    shows "01011010 90"
    expect "the watch shows the data lines first" "$?" 0
    as member "$lptport write 0xA5"
    expect "a write while the watch holds the port takes its turn" "$?" 0
    shows "10100101 165"
    expect "the watch takes its turn back and sees the write" "$?" 0
    as member "$lptport write 0x5A && $lptport read" >/dev/null
    expect "write and read, each in turn, while the watch runs" "$?" 0
    shows "01011010 90"
    expect "the watch sees the last write" "$?" 0
    # The watch itself, not the su that started it (which would leave it running).
    kill $(pidof lptport)
    wait "$watcher"
    expect "the watch ends when told, having taken its turns" "$?" 0
    grep -v "^[01]\{8\} [0-9]*$" /tmp/watch.out | sed 's/^/# watch said: /'
    expect "the watch said nothing but its lines" "$(grep -vc "^[01]\{8\} [0-9]*$" /tmp/watch.out)" 0

    as member "$lptport read --port 1" 2>/tmp/port1
    expect "a port the kernel lacks is refused" "$?" 1
    grep -q "parallel port 1 (/dev/parport1)" /tmp/port1
    expect "its message names the port asked for" "$?" 0
    as member "$lptport trace --for 50ms" >/tmp/trace.vcd
    expect "trace records the real port" "$?" 0
    grep -q '^\$dumpvars$' /tmp/trace.vcd && tail -1 /tmp/trace.vcd | grep -q '^#[0-9][0-9]*$'
    expect "its trace holds every line's level and ends with its length" "$?" 0

    # A write as a process of its own, as root, against lptport doing nothing and
    # against outb (raw port instructions after iopl): figures, never checks.
    if [ -x /opt/lptpanel/bin/bench_lptport ]; then
        rounds=$(cat /opt/lptpanel/lptport-bench-rounds)
        if [ -x /opt/lptpanel/bin/outb ]; then
            set -- -- /opt/lptpanel/bin/outb 0x378 0xA5
            echo "# lptport bench: spawn_2 is outb 0x378 0xA5"
        else
            set --
            echo "# lptport bench: no outb on the host (Debian's ioport): without it"
        fi
        bench_lptport spawn "$rounds" "$lptport" --version -- "$lptport" write 0xA5 "$@" |
            sed 's/^/# lptport bench: /'
    fi
}
# ---- end of lptport's block

# ---- the Python module on the emulated port, as a member of group lp, when the
# guest has an interpreter.
python_checks() {
    [ -x /opt/lptpanel/python/python3 ] || return 0
    python="/opt/lptpanel/python/python3 -S -E"
    module=/opt/lptpanel/lib/python3/dist-packages
    su member -c "$python /opt/lptpanel/python/guest_python_checks.py $module"
    status=$?
    [ "$status" -eq 0 ] || echo "not ok - python: the checks end with status $status"
    # The module's figures on the real port: figures, never checks.
    su member -c "$python /opt/lptpanel/python/bench_python_module.py $module real \
        $(cat /opt/lptpanel/python/rounds)" | sed 's/^/# python bench: /'
    status=$?
    [ "$status" -eq 0 ] || echo "not ok - python: the figures end with status $status"
    value=$(dd if=/dev/port bs=1 skip=888 count=1 2>/dev/null | od -An -tu1 | tr -d ' ')
    if [ "$value" = 165 ]; then echo "ok - python: the byte is on the data register"; else
        echo "not ok - python: the byte is on the data register: $value, wanted 165"; fi
}
# ---- end of the Python block

case "$scenario" in
port)
    load_drivers
    ls /proc/sys/dev/parport/parport0/devices/ | sed 's/^/# registered device: /'
    sed "s/^/# port modes: /" /proc/sys/dev/parport/parport0/modes
    # What udev does on a real system; devtmpfs leaves the node to root alone.
    chown root:lp /dev/parport0
    chmod 0660 /dev/parport0

    checks round-trip
    checks lifecycle

    checks as 1000 1000 - fails "permission denied" "group lp" "adduser outsider lp" "log out"
    checks as 1001 1001 7 write 0x33
    checks data-is 0x33

    # A program that holds the port gives it back when another asks, and asks
    # for it again at its next call: both take turns while it lives.
    hw_checks hold /tmp/holding &
    holder=$!
    hw_checks await /tmp/holding || echo "not ok - the first program claims the port"
    checks write 0x44
    checks data-is 0x44
    checks turns 200
    checks stopped "$holder"
    checks write 0x66
    checks data-is 0x66
    kill "$holder"
    ended_when_told "the holding hw_checks" "$holder"

    # Another program takes the port between the library's look at it and its claim.
    hw_checks contend /tmp/claimed &
    contender=$!
    hw_checks race "$contender" /tmp/claimed
    status=$?
    # SIGALRM: its watchdog ended it, a call having waited for the other program.
    if [ "$status" -eq 142 ]; then
        echo "not ok - the claim race ends without a call left waiting"
    elif [ "$status" -ne 0 ]; then
        echo "not ok - hw_checks race ends with status $status"
    fi
    kill "$contender" 2>/dev/null
    ended_when_told "the contending hw_checks" "$contender"
    checks data-is 0x66

    lptport_checks
    python_checks

    if [ -x /opt/lptpanel/bin/bench_port_calls ]; then
        # Raw and library in turns, each in a process of its own: the library
        # keeps its claim until its process ends. Then the two ways of taking
        # turns, whose fresh claims enable the port's interrupt.
        read -r rounds args </opt/lptpanel/bench-args
        for round in $(seq "$rounds"); do
            for variant in Raw Library Turn; do
                # shellcheck disable=SC2086 # the arguments are words on purpose
                bench_port_calls --benchmark_filter="^$variant" $args >/tmp/bench.out 2>&1
                status=$?
                grep -E "^$variant" /tmp/bench.out | sed "s/^/# bench round $round: /"
                if [ "$status" -ne 0 ]; then
                    sed 's/^/# /' /tmp/bench.out
                    echo "not ok - bench_port_calls --benchmark_filter=^$variant ends with status $status"
                fi
            done
        done
    fi
    ;;
no-port)
    checks fails "No parallel port" "not loaded" "sudo modprobe parport_pc ppdev"
    # lptport's way on is its own option, not the window's edition.
    if [ -x /opt/lptpanel/bin/lptport ]; then
        /opt/lptpanel/bin/lptport read 2>/tmp/no-port.err
        status=$?
        if [ "$status" -eq 1 ] && grep -q "No parallel port.*add --virtual$" /tmp/no-port.err &&
            ! grep -q "lptpanel-virtual" /tmp/no-port.err; then
            echo "ok - lptport: no port, and --virtual is the way on"
        else
            echo "not ok - lptport: no port, and --virtual is the way on: status $status, said '$(cat /tmp/no-port.err)'"
        fi
    fi
    load_drivers
    checks fails "No parallel port" "found none" "firmware setup"
    ;;
*)
    echo "not ok - unknown scenario '$scenario'"
    ;;
esac
echo "# guest done"
sync
poweroff -f
