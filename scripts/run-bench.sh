#!/usr/bin/env bash
# Runs every benchmark of a build folder. Arguments after the folder go to each benchmark
# (e.g. --benchmark_min_time=0.01s for a quick check). The end-to-end import benchmark
# (bench/import-e2e.sh) takes minutes; it runs only when asked: FENLOW_E2E=1 for one year of
# data, FENLOW_E2E="1 10" for one and ten. At the end each speed goal is printed with its measured
# figure and ratio (scripts/bench-goals.py over the JSON files in <build>/bench-results); the race
# switch and the automatic run also run on a disk with slow syncs (bench/slow_fsync.cpp).
set -euo pipefail
build=${1:-build-bench}
shift || true
ran=0
# Each program's figures also go to a JSON file, from which the goals are printed at the end.
out="$build/bench-results"
mkdir -p "$out"
slow="$build/bench/libfenlow_slow_fsync.so"
run() {  # name, environment assignments..., then the program
  local name=$1
  shift
  echo "== $name"
  env "$@" --benchmark_out="$out/$name.json" --benchmark_out_format=json "${args[@]}"
  ran=$((ran + 1))
}
args=("$@")
for b in "$build"/bench/bench_*; do
  # The glob also matches the folders the build makes beside the programs (bench_*_autogen).
  [ -f "$b" ] && [ -x "$b" ] || continue
  name=$(basename "$b")
  # The automatic run's goal is set for a slow disk: every sync 20 ms.
  if [ "$name" != bench_autohandle_task ]; then run "$name" "$b"; fi
  if [ -f "$slow" ] && [ "$name" = bench_autohandle_task ]; then
    run "$name.fsync20ms" LD_PRELOAD="$slow" FENLOW_SLOW_FSYNC_MS=20 "$b"
  fi
  # The race switch's goal holds on a busy disk too: every sync 5 ms.
  if [ -f "$slow" ] && [ "$name" = bench_denma ]; then
    run "$name.fsync5ms" LD_PRELOAD="$slow" FENLOW_SLOW_FSYNC_MS=5 "$b"
  fi
done
if [ -n "${FENLOW_E2E:-}" ]; then
  echo "== import-e2e"
  FENLOW_E2E_YEARS="$FENLOW_E2E" "$(dirname "$0")/../bench/import-e2e.sh" "$build"
fi
python3 "$(dirname "$0")/bench-goals.py" "$out"
if [ "$ran" -eq 0 ]; then
  echo "no benchmark programs in $build/bench" >&2
  exit 1
fi
