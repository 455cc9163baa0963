#!/bin/sh
# Documents benchmark: DocWrite NEW + DocRead of 20-item documents through
# REXX, the relay, the worker and the runtime, against Python's sqlite3 storing
# and reading the same values, one transaction per document, in the same run.
# Also prints the relay round trips per call (the calls themselves and their
# variable requests, counted by bench/relay's pool counter).
# Usage: bench/documents/run.sh [BUILD_DIR] [DOCUMENTS]   Goal: ratio at most 1.5.
# BENCH_STAGE=DIR runs against an install already in DIR instead of the
# build's stage (to compare two builds in one run). Then the worker half
# (doc_worker_bench: the same calls in-process over an in-memory pool, the
# package and the runtime without the relay and REXX) of BUILD_DIR.
set -eu
build=$(cd "${1:-build}" && pwd)
count=${2:-2000}
here=$(cd "$(dirname "$0")" && pwd)
stage=${BENCH_STAGE:-"$build/stage"}
[ -n "${BENCH_STAGE:-}" ] || cmake --install "$build" --prefix "$stage" >/dev/null
counter="$build/bench/relay/libbenchpoolcount.so"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# Best of three runs of each side: the figures are rates, and a busy machine
# only ever makes them lower.
chain=0 baseline=0
for run in 1 2 3; do
  rm -rf "$data"/*
  c=$(cd "$data" && NOTES_DATA="$data" LD_LIBRARY_PATH="$stage/lib" PATH="$stage/bin:$PATH" \
      LD_PRELOAD="$counter" BENCH_POOL_COUNT_FILE="$data/pool-calls" regina "$here/doc_bench.rexx" "$count")
  pool=$(cat "$data/pool-calls")
  b=$(python3 "$here/sqlite_baseline.py" "$data" "$count")
  [ "$c" -gt "$chain" ] && chain=$c
  [ "$b" -gt "$baseline" ] && baseline=$b
done
# Calls: a DocWrite and a DocRead per document, and five more (init, create,
# open, close, term).
awk -v c="$chain" -v b="$baseline" -v n="$count" -v p="$pool" 'BEGIN {
  calls = 2 * n + 5;
  printf "documents:            %d (write + read each)\n", n;
  printf "whole chain:          %8.0f documents/s\n", c;
  printf "python sqlite3:       %8.0f documents/s\n", b;
  printf "round trips per call: %8.1f (variable requests: %d in %d calls)\n", (calls + p) / calls, p, calls;
  printf "ratio (time): %.2f (goal: at most 1.5) %s\n", b / c, (b / c <= 1.5 ? "goal met" : "goal missed");
}'
rm -rf "$data"/*
(cd "$data" && NOTES_DATA="$data" HOME="$data" "$build/bench/doc_worker_bench" "$count")
