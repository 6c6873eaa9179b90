#!/usr/bin/env bash
# Starts the program on the demo installation in <build>/demo. Without a display it starts a
# virtual one.
set -euo pipefail
build=${1:-build}
home="$build/demo"
mkdir -p "$home"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" = "" ]; then
  exec xvfb-run -a "$build/core/fenlow" --home "$home"
fi
exec "$build/core/fenlow" --home "$home"
