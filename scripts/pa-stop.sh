#!/bin/bash
# Stops the private PulseAudio that scripts/pa-start.sh started in the folder given.
[ $# -ge 1 ] && [ -d "$1" ] || exit 0
XDG_RUNTIME_DIR="$(cd "$1" && pwd)" pulseaudio -k >/dev/null 2>&1 || true
exit 0
