#!/usr/bin/env bash
# End-to-end import benchmark: what a user waits for on a real display.
#
#   bench/import-e2e.sh [build-folder]          (default build-bench, a Release tree with
#                                                -DFENLOW_BENCH=ON; `make bench` makes it)
#   FENLOW_E2E_YEARS="1 10" bench/import-e2e.sh  the sizes to run (default "1"); 10 years takes
#                                                minutes and about 4 GB of disk
#   FENLOW_E2E_RUNS=3                            runs of each measurement (default 3)
#
# For each size, a central data set of 96 race days a year is generated once with
# tools/fenlow-gen and kept under <build>/bench-data (never in the repository). Then, on a virtual
# display (Xvfb with Qt's xcb platform: the offscreen platform would hide the painting), the
# driver bench/import_e2e_driver.cpp runs, each in its own process on a fresh program folder:
#   startup  the program's start-up with its import of RACE, DIFN and MING;
#   setup    a set-up import of every data kind through the import window;
#   raw      the least work on the same input, as bench_import's raw side (bench/RawImport.h):
#            read and cut every stored file, the day files written plainly, the rows the last
#            set-up run left inserted by prepared statements into fresh databases of the same
#            schema committing every 500, one sync.
# It prints seconds (min and median of the runs), CPU seconds, records and MB per second, peak
# memory, the ratios import / raw and raw / import, and, when both sizes ran, t(10 y) / t(1 y).
# scripts/run-bench.sh runs this only when FENLOW_E2E is set (its value: the sizes, e.g. "1 10").
set -euo pipefail
build=${1:-build-bench}
years=${FENLOW_E2E_YEARS:-1}
runs=${FENLOW_E2E_RUNS:-3}
driver="$build/bench/fenlow-import-e2e"
gen="$build/tools/fenlow-gen"
for tool in "$driver" "$gen"; do
  [ -x "$tool" ] || { echo "missing $tool: build $build with -DFENLOW_BENCH=ON" >&2; exit 1; }
done

# A display of our own unless one is given.
if [ -z "${DISPLAY:-}" ] && [ -z "${FENLOW_E2E_IN_XVFB:-}" ]; then
  export FENLOW_E2E_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb

data="$build/bench-data"
work="$build/bench-work"
mkdir -p "$data"

# One measurement: "<seconds> <cpu> <records> <bytes> <maxrss_kb>", or a failure.
measure() {
  local mode=$1 links=$2 from=$3 line
  line=$("$driver" "$mode" --links "$links" --work "$work" --from-year "$from" --rows "$work.rows" 2>"$work.log") || {
    echo "$mode failed: $line" >&2
    tail -5 "$work.log" >&2
    return 1
  }
  awk '{for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
        print v["seconds"], v["cpu"], v["records"], v["bytes"], v["maxrss_kb"]}' <<<"$line"
}

# min and median of numbers, one a line.
stats() { sort -g | awk '{a[NR] = $1} END {m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.2f %.2f\n", a[1], m}'; }

declare -A median
for y in $years; do
  set_dir="$data/central-${y}y"
  if [ ! -f "$set_dir/manifest.txt" ]; then
    echo "== generating $y year(s) of central racing into $set_dir"
    rm -rf "$set_dir"
    "$gen" --root "$set_dir" --central --no-live --no-variations --days $((96 * y)) --seed 13 >/dev/null ||
      { rm -rf "$set_dir"; exit 1; }
  fi
  races=("$set_dir"/jv/stored/RACE/*)
  first=$(basename "${races[0]}" | cut -c1-4)
  echo "== $y year(s): $(du -sm "$set_dir/jv/stored" | cut -f1) MB stored, set-up from $first"
  for mode in startup setup raw; do
    : >"$work.times"
    : >"$work.cpu"
    rss=0
    for r in $(seq "$runs"); do
      read -r s c n b k < <(measure "$mode" "$set_dir" "$first")
      # The raw side inserts the rows of the last set-up run.
      if [ "$mode" = setup ]; then rm -rf "$work.rows" && mv "$work/home/db" "$work.rows"; fi
      echo "$s" >>"$work.times"
      echo "$c" >>"$work.cpu"
      records=$n bytes=$b
      if [ "$k" -gt "$rss" ]; then rss=$k; fi
    done
    read -r tmin tmed < <(stats <"$work.times")
    read -r cmin cmed < <(stats <"$work.cpu")
    median[$y.$mode]=$tmed
    awk -v m="$mode" -v tmin="$tmin" -v tmed="$tmed" -v cmed="$cmed" -v n="$records" -v b="$bytes" -v k="$rss" 'BEGIN {
      printf "%-8s seconds min %.2f median %.2f  cpu median %.2f  %d records  %.0f records/s  %.1f MB  %.1f MB/s  peak %.0f MB\n",
        m, tmin, tmed, cmed, n, n / tmed, b / 1e6, b / 1e6 / tmed, k / 1024 }'
  done
  for mode in startup setup; do
    awk -v m="$mode" -v t="${median[$y.$mode]}" -v r="${median[$y.raw]}" \
      'BEGIN { printf "%-8s import / raw %.2f   raw / import %.2f   (medians)\n", m, t / r, r / t }'
  done
done
if [[ " $years " == *" 1 "* && " $years " == *" 10 "* ]]; then
  for mode in startup setup raw; do
    awk -v m="$mode" -v a="${median[10.$mode]}" -v b="${median[1.$mode]}" 'BEGIN { printf "%-8s t(10 y) / t(1 y) %.2f\n", m, a / b }'
  done
fi
rm -rf "$work" "$work.rows" "$work.log" "$work.times" "$work.cpu"
