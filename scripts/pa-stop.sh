#!/bin/bash
XDG_RUNTIME_DIR="$1" pulseaudio -k >/dev/null 2>&1 || true
exit 0
