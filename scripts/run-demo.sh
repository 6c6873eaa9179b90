#!/usr/bin/env bash
# Starts the program on the demo installation in <build>/demo. Without a display it starts a
# virtual one.
set -euo pipefail
build=${1:-build}
home="$build/demo"
mkdir -p "$home"
# The demo's data links: a small synthetic data set whose live race day is today, made once.
# Its files are dated within the last week, so the start-up import finds them.
if [ ! -d "$home/links" ]; then
  "$build/tools/fenlow-gen" --demo --root "$home/links" --today "$(date +%Y%m%d)" ||
    { rm -rf "$home/links"; exit 1; }
fi
# The links' roots, relative to the program folder, and the network taken as there: the program
# starts only online, and the demo has no maker's server, so its version file counts as missing.
# A platform.ini of the user's is kept; one from before the network setting gets it added.
if [ ! -f "$home/platform.ini" ]; then
  printf '[JVLink]\r\nRoot=links/jv\r\n[NVLink]\r\nRoot=links/nv\r\n[Net]\r\nOnline=online\r\n' > "$home/platform.ini"
elif ! grep -q '^\[Net\]' "$home/platform.ini"; then
  printf '[Net]\r\nOnline=online\r\n' >> "$home/platform.ini"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" = "" ]; then
  exec xvfb-run -a "$build/fenlow" --home "$home"
fi
exec "$build/fenlow" --home "$home"
