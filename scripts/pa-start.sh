#!/bin/bash
# Starts a private PulseAudio with two 8 kHz mono null sinks (vsink, the default, and
# vsink2) in the folder given (absolute or relative to the current one); a server already
# running in that folder is ended first, so that a lost or stuck one starts anew. A start
# that does not answer within ten seconds ends the daemon it started.
set -u
if [ $# -lt 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
if ! command -v pulseaudio >/dev/null; then
  echo "$0: PulseAudio's daemon is not installed (the package pulseaudio; scripts/setup installs it where" \
    "that removes nothing)" >&2
  exit 1
fi
mkdir -p -m 700 "$1" || exit 1
# The daemon changes to / : the folder is given to it by its absolute name.
DIR="$(cd "$1" && pwd)" || exit 1
export XDG_RUNTIME_DIR="$DIR"
pulseaudio -k >/dev/null 2>&1 || true
pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
  --load="module-native-protocol-unix auth-anonymous=1" \
  --load="module-null-sink sink_name=vsink format=s16le rate=8000 channels=1 sink_properties=device.description=VirtualSink" \
  --load="module-null-sink sink_name=vsink2 format=s16le rate=8000 channels=1 sink_properties=device.description=VirtualSink2" \
  --log-target=file:"$DIR/pulse.log" </dev/null >/dev/null 2>&1
export PULSE_SERVER="unix:$DIR/pulse/native"
for _ in $(seq 100); do
  if timeout 5 pactl info >/dev/null 2>&1; then
    timeout 5 pactl set-default-sink vsink && timeout 5 pactl set-default-source vsink.monitor && exit 0
    break
  fi
  sleep 0.1
done
echo "PulseAudio did not start; see $DIR/pulse.log" >&2
# Not left running half started: the daemon this start made, by its pid file, else by its socket.
pulseaudio -k >/dev/null 2>&1 || true
if [ -r "$DIR/pulse/pid" ]; then
  kill "$(cat "$DIR/pulse/pid")" 2>/dev/null || true
fi
exit 1
