#!/usr/bin/env bash
# Starts the program on the demo installation in <build>/demo. Without a display it starts a
# virtual one.
set -euo pipefail
build=${1:-build}
home="$build/demo"
mkdir -p "$home"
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
# The demo's data: five weeks of synthetic racing whose live race day is today, with the index
# day files of its races in Data, made once. A demo made with the demo clock set is a whole racing
# day whose live records (odds, changes, results) are announced through the day, so that a run
# watched from the morning finds them as they come. The set-up then imports the stored data with
# the program's own import, makes the aggregation files (父の成績, 母父の成績) with its own
# aggregation and moves the from-times of fenloW.ini past what it imported, so that the first
# start only fetches what is new. demo-ready marks a finished set-up: a demo made by an older
# script has links but no mark, and its data (links, databases, index files, the two settings
# files) are made afresh; its platform.ini and practice accounts stay.
if [ ! -f "$home/demo-ready" ]; then
  if [ -d "$home/links" ]; then
    echo "Remaking the demo data of $home (made by an older version)."
    rm -rf "$home/links" "$home/db" "$home/Data" "$home/Sokuho" "$home/fenloW.ini" "$home/fenloWShukei.ini"
  fi
  for file in db/Course.txt Data/item.dat; do
    mkdir -p "$home/$(dirname "$file")"
    cp "$shipped/$file" "$home/$file"
  done
  echo "Making the demo data (a few seconds) ..."
  "$build/tools/fenlow-gen" --demo ${FENLOW_DEMO_CLOCK:+--racing-day} --root "$home/links" \
    --index-data "$home/Data" --today "$(date +%Y%m%d)" >/dev/null &&
    "$build/tools/fenlow-demo-setup" --home "$home" || {
    rm -rf "$home/links" "$home/db" "$home/fenloW.ini"
    exit 1
  }
  touch "$home/demo-ready"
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
