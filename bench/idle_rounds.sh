# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2154 # idle_rounds, idle_each and work are the sourcing script's
# Sourced by scripts/bench and scripts/bench-windows. Idle cost: the programs
# run at once, each stopped but for its turn. In every round each in turn goes
# on, settles and is measured for a short stretch, then stops again: what else
# the machine does drifts over minutes and reaches them alike, where a program
# measured after another was measured in other weather. On-CPU time of all the
# threads of the program's process.
#
# The sourcing script starts each program with idle_start, waits until it is
# at idle and stops it (SIGSTOP); it sets idle_rounds, idle_each (seconds) and
# work, the run's folder.

declare -A idle_pid idle_log

# Every program of the rounds runs on one core, the first the script may use:
# only one runs at a time, and one woken on whichever core is idle costs a
# stretch more or less as its cores change (bench/README.md, the method).
idle_core=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*\([0-9]*\).*/\1/p' /proc/self/status)

# PROGRAM in the background as NAME, on the rounds' core, its output in
# work/NAME.log; taskset keeps its pid, in idle_pid[NAME].
idle_start() { # name program [argument...]
    local name=$1
    shift
    idle_log[$name]=$work/$name.log
    taskset -c "$idle_core" "$@" >"${idle_log[$name]}" 2>&1 &
    idle_pid[$name]=$!
}

cpu_ns() { # pid
    local sum=0 task on_cpu
    for task in /proc/"$1"/task/*/schedstat; do
        { read -r on_cpu _ <"$task"; } 2>/dev/null && sum=$((sum + on_cpu))
    done
    echo "$sum"
}

stop_idle_programs() {
    local pid
    for pid in "${idle_pid[@]}"; do
        kill -CONT "$pid" 2>/dev/null && kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null || true
    done
    idle_pid=()
}

# A figure of nothing would read as cheap: a program that has ended fails the
# rounds, with its status and the last of what it said.
idle_program_ended() { # name pid when
    local status=0
    wait "$2" 2>/dev/null || status=$?
    echo "idle rounds: $1 (pid $2) ended $3, status $status" >&2
    if [ -s "${idle_log[$1]:-}" ]; then
        tail -n 20 "${idle_log[$1]}" | sed "s/^/$1: /" >&2
    fi
    exit 1
}

# "NAME cpu_ms_per_minute N" for each program in each round.
measure_idle_rounds() { # name...
    local count=$# round turn which pid before after from to
    local programs=("$@")
    for round in $(seq 0 $((idle_rounds - 1))); do
        for turn in $(seq 0 $((count - 1))); do # each round starts one program later
            which=${programs[$(((round + turn) % count))]}
            pid=${idle_pid[$which]}
            kill -CONT "$pid" 2>/dev/null || idle_program_ended "$which" "$pid" "before its turn"
            sleep 0.5 # the tick missed while stopped comes at once
            before=$(cpu_ns "$pid") from=$(date +%s%N)
            sleep "$idle_each"
            after=$(cpu_ns "$pid") to=$(date +%s%N)
            kill -STOP "$pid" 2>/dev/null || idle_program_ended "$which" "$pid" "while measured"
            awk -v w="$which" -v a="$before" -v b="$after" -v f="$from" -v t="$to" \
                'BEGIN { printf "%s cpu_ms_per_minute %.3f\n", w, (b - a) / 1e6 * 60e9 / (t - f) }'
        done
    done
}
