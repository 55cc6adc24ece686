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

case "$scenario" in
port)
    load_drivers
    ls /proc/sys/dev/parport/parport0/devices/ | sed 's/^/# registered device: /'
    # What udev does on a real system; devtmpfs leaves the node to root alone.
    chown root:lp /dev/parport0
    chmod 0660 /dev/parport0

    checks round-trip
    checks lifecycle

    checks as 1000 1000 - fails "permission denied" "group lp" "adduser outsider lp" "log out"
    checks as 1001 1001 7 write 0x33
    checks data-is 0x33

    hw_checks hold /tmp/holding &
    holder=$!
    hw_checks await /tmp/holding || echo "not ok - a second program claims the port"
    checks fails "port busy" "hw_checks (pid $holder)" "close that program"
    kill "$holder"
    ended_when_told "the holding hw_checks" "$holder"
    checks write 0x44
    checks data-is 0x44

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

    if [ -x /opt/lptpanel/bin/bench_port_calls ]; then
        # Raw and library in turns, each in a process of its own: the library
        # keeps its claim until its process ends.
        read -r rounds args </opt/lptpanel/bench-args
        for round in $(seq "$rounds"); do
            for variant in Raw Library; do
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
    checks fails "No parallel port" "not loaded" "sudo modprobe parport_pc ppdev" \
        "virtual port instead by starting 'lptpanel-virtual'"
    load_drivers
    checks fails "No parallel port" "found none" \
        "virtual port instead by starting 'lptpanel-virtual'"
    ;;
*)
    echo "not ok - unknown scenario '$scenario'"
    ;;
esac
echo "# guest done"
sync
poweroff -f
