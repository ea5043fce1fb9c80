#!/bin/bash
# Ends the private PipeWire that scripts/pw-start.sh started in the folder given, by the pids
# it wrote to DIR/pids, last started first: SIGTERM, up to two seconds to end, then SIGKILL.
# Pids come round within minutes on these machines, so a pid is signalled only while its
# process is still one of that start's: its name is the one written beside it and its
# environment names DIR as its XDG_RUNTIME_DIR.
[ $# -ge 1 ] && [ -n "$1" ] && [ -d "$1" ] || exit 0
DIR="$(cd "$1" && pwd)" || exit 0
[ -f "$DIR/pids" ] || exit 0
named() { # name pid (bash's own reads: no process started, cheap on a loaded machine)
  local c want=$1
  [ "$1" = dbus ] && want=dbus-daemon
  [[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -gt 1 ] || return 1
  { read -r c <"/proc/$2/comm"; } 2>/dev/null && [ "$c" = "$want" ]
}
ours() { # name pid
  named "$1" "$2" || return 1
  { tr '\0' '\n' <"/proc/$2/environ"; } 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$DIR"
}
# Still on its way out: a process signalled a moment ago that is not yet a zombie (its
# environment is gone early in its exit, its name stays until it is reaped).
running() { # name pid
  local k v
  named "$1" "$2" || return 1
  while read -r k v; do
    [ "$k" = State: ] && { [ "${v:0:1}" != Z ] && [ "${v:0:1}" != X ]; return; }
  done 2>/dev/null <"/proc/$2/status"
  return 1
}
left=()
while read -r n p; do
  ours "$n" "$p" || continue
  kill -CONT "$p" 2>/dev/null
  kill -TERM "$p" 2>/dev/null
  left+=("$n $p")
done < <(tac "$DIR/pids")
for _ in $(seq 40); do
  [ "${#left[@]}" -eq 0 ] && break
  sleep 0.05
  still=()
  for l in "${left[@]}"; do
    running $l && still+=("$l")
  done
  left=("${still[@]}")
done
for l in "${left[@]}"; do
  ours $l && kill -KILL "${l#* }" 2>/dev/null
done
: >"$DIR/pids"
exit 0
