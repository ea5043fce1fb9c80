#!/bin/bash
# Runs a command again and again on a few cores kept busy, and counts how often it passed:
# a test that fails here and not on a quiet machine leans on the machine's timing.
#   tests/load.sh [-c CPUS] [-b BUSY] [-n RUNS] [-l LOGDIR] -- COMMAND [ARGS...]
#   -c  the cores the command and the busy loops share (taskset's list, default 0,1)
#   -b  busy loops started on them (default 8)
#   -n  runs (default 10)
#   -l  a folder for each run's output (run-N.log; default a fresh folder under /tmp)
# E.g. from a build folder:
#   ../tests/load.sh -n 10 -- env QT_QPA_PLATFORM=offscreen ctest -R '^tst_rxplay$' --output-on-failure
# The busy loops are this script's children, ended by their pids when it ends.
set -u
cpus=0,1 busy=8 runs=10 logs=
while getopts "c:b:n:l:" o; do
    case $o in
    c) cpus=$OPTARG ;;
    b) busy=$OPTARG ;;
    n) runs=$OPTARG ;;
    l) logs=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ "${1:-}" = "--" ] && shift
if [ $# -eq 0 ]; then
    echo "usage: $0 [-c CPUS] [-b BUSY] [-n RUNS] [-l LOGDIR] -- COMMAND [ARGS...]" >&2
    exit 2
fi
[ -n "$logs" ] || logs=$(mktemp -d /tmp/load.XXXXXX)
mkdir -p "$logs" || exit 1

pids=()
stop() {
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null
    done
    for p in "${pids[@]}"; do
        wait "$p" 2>/dev/null
    done
    pids=()
}
trap stop EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$busy"); do
    taskset -c "$cpus" sh -c 'while :; do :; done' &
    pids+=($!)
done

passed=0
for i in $(seq "$runs"); do
    start=$(date +%s)
    if taskset -c "$cpus" "$@" >"$logs/run-$i.log" 2>&1; then
        passed=$((passed + 1))
        echo "run $i: passed ($(($(date +%s) - start)) s)"
    else
        echo "run $i: FAILED ($(($(date +%s) - start)) s), $logs/run-$i.log"
        grep -E '^(FAIL!|QFATAL|QWARN)|Loc: |runtime error|ERROR: AddressSanitizer' "$logs/run-$i.log" | head -20 |
            sed 's/^/    /'
    fi
done
echo "$passed of $runs passed (cores $cpus, $busy busy loops); logs in $logs"
[ "$passed" -eq "$runs" ]
