#!/usr/bin/env bash
# Runs every benchmark of a build folder.
set -euo pipefail
build=${1:-build-bench}
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] && "$b"
done
