#!/bin/bash
# The private PipeWire that kv_add_pipewire_test gives a test: its PulseAudio server answers
# on the socket in the test's own folder, and it has the two 8 kHz mono null sinks, vsink the
# default with vsink.monitor the default source, and no other sink.
set -u
fail() { echo "FAIL: $*" >&2; exit 1; }
info="$(timeout 5 pactl info)" || fail "pactl info does not answer on $PULSE_SERVER"
grep -q "^Server Name: PulseAudio (on PipeWire " <<<"$info" || fail "not PipeWire's server: $info"
grep -qxF "Server String: unix:$XDG_RUNTIME_DIR/pulse/native" <<<"$info" || fail "not the test's own server: $info"
grep -qx "Default Sink: vsink" <<<"$info" || fail "default sink: $info"
grep -qx "Default Source: vsink.monitor" <<<"$info" || fail "default source: $info"
sinks="$(timeout 5 pactl list short sinks | awk '{ print $2, $5, $6 }')" || fail "no list of sinks"
[ "$sinks" = "vsink 1ch 8000Hz
vsink2 1ch 8000Hz" ] || fail "sinks: $sinks"
echo "PASS: $(grep '^Server Name' <<<"$info") in $XDG_RUNTIME_DIR"
