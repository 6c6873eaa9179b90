#!/usr/bin/env bash
# Runs every benchmark of a build folder. Arguments after the folder go to each benchmark
# (e.g. --benchmark_min_time=0.01s for a quick check).
set -euo pipefail
build=${1:-build-bench}
shift || true
ran=0
for b in "$build"/bench/bench_*; do
  # The glob also matches the folders the build makes beside the programs (bench_*_autogen).
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
  ran=$((ran + 1))
done
if [ "$ran" -eq 0 ]; then
  echo "no benchmark programs in $build/bench" >&2
  exit 1
fi
