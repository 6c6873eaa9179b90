#!/usr/bin/env bash
# Starts the program on the demo installation in <build>/demo. Without a display it starts a
# virtual one.
set -euo pipefail
build=${1:-build}
home="$build/demo"
mkdir -p "$home"
# The demo's data links: a small synthetic data set whose live race day is today, made once.
# Its files are dated within the last week, so the start-up import finds them. A demo made with
# the demo clock set is a whole racing day whose live records (odds, changes, results) are
# announced through the day, so that a run watched from the morning finds them as they come.
if [ ! -d "$home/links" ]; then
  "$build/tools/fenlow-gen" --demo ${FENLOW_DEMO_CLOCK:+--racing-day} --root "$home/links" \
    --today "$(date +%Y%m%d)" || { rm -rf "$home/links"; exit 1; }
fi
# The files an installation ships (the course list, the index catalogue); the demo home keeps its
# own where it has them.
shipped="$(cd "$(dirname "$0")/.." && pwd)/data"
for file in db/Course.txt Data/item.dat; do
  if [ ! -e "$home/$file" ]; then
    mkdir -p "$home/$(dirname "$file")"
    cp "$shipped/$file" "$home/$file"
  fi
done
# The links' roots, relative to the program folder, and the network taken as there: the program
# starts only online, and the demo has no maker's server, so its version file counts as missing.
# A platform.ini of the user's is kept; one from before the network setting gets it added.
if [ ! -f "$home/platform.ini" ]; then
  printf '[JVLink]\r\nRoot=links/jv\r\n[NVLink]\r\nRoot=links/nv\r\n[Net]\r\nOnline=online\r\n' > "$home/platform.ini"
elif ! grep -q '^\[Net\]' "$home/platform.ini"; then
  printf '[Net]\r\nOnline=online\r\n' >> "$home/platform.ini"
fi
# A demo aid: FENLOW_DEMO_CLOCK=hh:mm starts the program's clock at that time of the demo day, so
# that an automatic run can be watched from the morning. The [Demo] section is always the file's
# last; it is written afresh on every start, and left out without the variable.
sed -i '/^\[Demo\]/,$d' "$home/platform.ini"
if [ -n "${FENLOW_DEMO_CLOCK:-}" ]; then
  printf '[Demo]\r\nClockStart=%s\r\n' "$FENLOW_DEMO_CLOCK" >> "$home/platform.ini"
fi
# The demo's stored files reach back further than the week the first start-up import looks
# back by default: a first start begins a month back, so that the horses and masters come in.
if [ ! -f "$home/fenloW.ini" ]; then
  from="$(date -d '30 days ago' +%Y%m%d)000000"
  printf '[CurrentInformation]\r\n' > "$home/fenloW.ini"
  for kind in TOKU RACE DIFN BLDN MING RACENV DIFNNV YSCHNV; do
    printf '%s=%s\r\n' "$kind" "$from" >> "$home/fenloW.ini"
  done
fi
# One practice account a channel, so that votes can be tried (the codes are the demo's, typed in
# IPAT認証コード設定; the service stores the secrets encrypted when it first reads them).
# The file holds secrets: it is made readable by the user only before anything is written to it.
if [ ! -f "$home/Betting/accounts.ini" ]; then
  mkdir -p "$home/Betting"
  (
    umask 077
    printf '[IPAT1]\r\nInetId=DEMO0001\r\nKanyushaNo=00000001\r\nPin=1234\r\nPars=5678\r\n[Rakuten1]\r\nId=demo\r\nPassword=demo\r\nPin=1234\r\n' \
      > "$home/Betting/accounts.ini"
  )
fi
chmod 600 "$home/Betting/accounts.ini"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" = "" ]; then
  exec xvfb-run -a "$build/fenlow" --home "$home"
fi
exec "$build/fenlow" --home "$home"
