#!/bin/bash
# Starts a private, headless PipeWire in the folder given (absolute or relative to the current
# one): a D-Bus session bus of its own, then pipewire, wireplumber and pipewire-pulse, and
# through pipewire-pulse two 8 kHz mono null sinks, vsink (the default) and vsink2, with
# vsink.monitor the default source, as scripts/pa-start.sh does on PulseAudio. A server
# already running in that folder is ended first. Every wait is bounded; a start that does not
# come up ends what it started and fails. On success it prints one line to eval for a client:
#   export XDG_RUNTIME_DIR=DIR PULSE_SERVER=unix:DIR/pulse/native DBUS_SESSION_BUS_ADDRESS=...
# The pids go to DIR/pids, one "name pid" a line, for scripts/pw-stop.sh DIR.
set -u
if [ $# -lt 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
HERE="$(cd "$(dirname "$0")" && pwd)"
for c in dbus-daemon pipewire wireplumber pipewire-pulse pactl; do
  command -v "$c" >/dev/null || {
    echo "$0: $c is not installed (scripts/setup installs pipewire, pipewire-pulse, wireplumber, dbus)" >&2
    exit 1
  }
done
mkdir -p -m 700 "$1" || exit 1
DIR="$(cd "$1" && pwd)" || exit 1
# A socket's name has room for 107 bytes.
if [ "${#DIR}" -gt 90 ]; then
  echo "$0: $DIR is too long a name for the server's sockets (at most 90 characters)" >&2
  exit 1
fi
"$HERE/pw-stop.sh" "$DIR"
rm -rf "$DIR/pulse" "$DIR/pipewire-0" "$DIR/pipewire-0.lock" "$DIR/bus" "$DIR/state"

# Nothing of the machine's, the user's or the caller's sound set-up: the daemons read their
# packaged configuration, keep their state below DIR and reach no display and no other server.
export XDG_RUNTIME_DIR="$DIR" XDG_CONFIG_HOME="$DIR/config" XDG_STATE_HOME="$DIR/state" HOME="$DIR/home"
unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR PULSE_SERVER PULSE_RUNTIME_PATH DISPLAY WAYLAND_DISPLAY \
  DBUS_SESSION_BUS_ADDRESS
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$HOME" || exit 1
: >"$DIR/pids" || exit 1

fail() {
  echo "$0: $*; see $DIR/*.log" >&2
  "$HERE/pw-stop.sh" "$DIR"
  exit 1
}
# until SECONDS CMD...: runs CMD every 0.1 s until it succeeds, for at most SECONDS.
until_ok() {
  local end=$(( $(date +%s%N) + $1 * 1000000000 )); shift
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s%N)" -lt "$end" ] || return 1
    sleep 0.1
  done
}
alive() { kill -0 "$1" 2>/dev/null; }
start() { # name cmd...
  local n=$1; shift
  "$@" </dev/null >"$DIR/$n.log" 2>&1 &
  echo "$n $!" >>"$DIR/pids"
  eval "pid_${n//-/_}=$!"
}

dbus-daemon --session --fork --nopidfile --address="unix:path=$DIR/bus" --print-pid=3 3>"$DIR/dbus.pid" \
  </dev/null >/dev/null 2>"$DIR/dbus.log" || fail "dbus-daemon did not start"
echo "dbus $(cat "$DIR/dbus.pid")" >>"$DIR/pids"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$DIR/bus"

start pipewire pipewire
until_ok 5 test -S "$DIR/pipewire-0" || fail "pipewire did not start"
start wireplumber wireplumber
# The session manager is up once it has made the "default" metadata that holds the defaults.
until_ok 5 sh -c 'pw-metadata -n default 2>/dev/null | grep -q "^Found"' || {
  alive "$pid_wireplumber" || fail "wireplumber ended"
}
start pipewire-pulse pipewire-pulse
export PULSE_SERVER="unix:$DIR/pulse/native"
until_ok 10 timeout 5 pactl info || fail "pipewire-pulse did not answer"
for s in vsink:VirtualSink vsink2:VirtualSink2; do
  timeout 5 pactl load-module module-null-sink sink_name="${s%%:*}" format=s16le rate=8000 channels=1 \
    sink_properties=device.description="${s#*:}" >/dev/null || fail "null sink ${s%%:*} did not load"
done
has_sinks() { [ "$(timeout 5 pactl list short sinks | awk '$2 == "vsink" || $2 == "vsink2"' | wc -l)" = 2 ]; }
until_ok 5 has_sinks || fail "the null sinks did not appear"
timeout 5 pactl set-default-sink vsink && timeout 5 pactl set-default-source vsink.monitor ||
  fail "the defaults could not be set"
defaults() {
  [ "$(timeout 5 pactl get-default-sink)" = vsink ] && [ "$(timeout 5 pactl get-default-source)" = vsink.monitor ]
}
until_ok 5 defaults || fail "the defaults did not take"
for n in pipewire wireplumber pipewire-pulse; do
  v="pid_${n//-/_}"
  alive "${!v}" || fail "$n ended"
done
printf 'export XDG_RUNTIME_DIR=%q PULSE_SERVER=%q DBUS_SESSION_BUS_ADDRESS=%q\n' \
  "$DIR" "unix:$DIR/pulse/native" "unix:path=$DIR/bus"
