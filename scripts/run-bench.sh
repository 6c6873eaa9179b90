#!/usr/bin/env bash
# Runs every benchmark of a build folder. Arguments after the folder go to each benchmark
# (e.g. --benchmark_min_time=0.01s for a quick check). The end-to-end import benchmark
# (bench/import-e2e.sh) takes minutes; it runs only when asked: FENLOW_E2E=1 for one year of
# data, FENLOW_E2E="1 10" for one and ten.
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
if [ -n "${FENLOW_E2E:-}" ]; then
  echo "== import-e2e"
  FENLOW_E2E_YEARS="$FENLOW_E2E" "$(dirname "$0")/../bench/import-e2e.sh" "$build"
fi
if [ "$ran" -eq 0 ]; then
  echo "no benchmark programs in $build/bench" >&2
  exit 1
fi
