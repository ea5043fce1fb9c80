#!/bin/bash
# Starts a private PulseAudio with two 8 kHz mono null sinks (vsink, the default, and
# vsink2) in the folder given.
set -u
DIR="$1"
export XDG_RUNTIME_DIR="$DIR"
mkdir -p -m 700 "$DIR"
pulseaudio -k >/dev/null 2>&1 || true
pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
  --load="module-native-protocol-unix auth-anonymous=1" \
  --load="module-null-sink sink_name=vsink format=s16le rate=8000 channels=1 sink_properties=device.description=VirtualSink" \
  --load="module-null-sink sink_name=vsink2 format=s16le rate=8000 channels=1 sink_properties=device.description=VirtualSink2" \
  --log-target=file:"$DIR/pulse.log" </dev/null >/dev/null 2>&1
export PULSE_SERVER="unix:$DIR/pulse/native"
for _ in $(seq 100); do
  if pactl info >/dev/null 2>&1; then
    pactl set-default-sink vsink && pactl set-default-source vsink.monitor && exit 0
  fi
  sleep 0.1
done
echo "PulseAudio did not start; see $DIR/pulse.log" >&2
exit 1
