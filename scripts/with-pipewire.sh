#!/bin/bash
# with-pipewire.sh DIR -- CMD [ARGS...]
# Runs CMD against a private PipeWire of its own in DIR (absolute or relative to the current
# folder): starts it with scripts/pw-start.sh, runs CMD with the variables it printed
# (XDG_RUNTIME_DIR, PULSE_SERVER, DBUS_SESSION_BUS_ADDRESS), always stops it with
# scripts/pw-stop.sh and exits with CMD's exit code (1 when the server did not start). A
# SIGTERM, SIGINT or SIGHUP is passed on to CMD. Should this script itself be killed (a test
# runner's timeout kills with SIGKILL), a watcher it leaves behind stops that server within
# a second. Each DIR serves one run at a time: give concurrent runs folders of their own.
set -u
HERE="$(cd "$(dirname "$0")" && pwd)"
if [ $# -lt 3 ] || [ -z "$1" ] || [ "$2" != -- ]; then
  echo "usage: $0 DIR -- CMD [ARGS...]" >&2
  exit 2
fi
mkdir -p -m 700 "$1" || exit 1
DIR="$(cd "$1" && pwd)" || exit 1
shift 2
vars="$("$HERE/pw-start.sh" "$DIR")" || { echo "$0: the private PipeWire in $DIR did not start" >&2; exit 1; }

child=""
stop() {
  trap - EXIT
  [ -z "$child" ] || kill -TERM "$child" 2>/dev/null
  "$HERE/pw-stop.sh" "$DIR"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The watcher: it outlives this script (it is nobody's child but init's) and stops this start's
# daemons once this script is gone, unless the pids are no longer this start's (stopped
# already, or another start in DIR since). This script is told apart from a process that
# took its pid later by its start time.
started() { local s; s="$(cat "/proc/$1/stat" 2>/dev/null)" && set -- ${s##*) } && echo "${20}"; }
me=$$
born="$(started $me)"
pids="$(cat "$DIR/pids")"
( (
  while [ "$(started $me)" = "$born" ]; do sleep 1; done
  [ "$(cat "$DIR/pids" 2>/dev/null)" = "$pids" ] && "$HERE/pw-stop.sh" "$DIR"
) </dev/null >/dev/null 2>&1 & )

eval "$vars"
"$@" &
child=$!
wait "$child"
rc=$?
child=""
exit "$rc"
