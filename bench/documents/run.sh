#!/bin/sh
# Documents benchmark: DocWrite NEW + DocRead of 20-item documents through
# REXX, the relay, the worker and the runtime, against Python's sqlite3 storing
# and reading the same values, one transaction per document, in the same run.
# Usage: bench/documents/run.sh [BUILD_DIR] [DOCUMENTS]   Goal: ratio at most 3.
set -eu
build=$(cd "${1:-build}" && pwd)
count=${2:-2000}
here=$(cd "$(dirname "$0")" && pwd)
stage="$build/stage"
cmake --install "$build" --prefix "$stage" >/dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
chain=$(cd "$data" && NOTES_DATA="$data" LD_LIBRARY_PATH="$stage/lib" PATH="$stage/bin:$PATH" \
        regina "$here/doc_bench.rexx" "$count")
baseline=$(python3 "$here/sqlite_baseline.py" "$data" "$count")
awk -v c="$chain" -v b="$baseline" -v n="$count" 'BEGIN {
  printf "documents:            %d (write + read each)\n", n;
  printf "whole chain:          %8.0f documents/s\n", c;
  printf "python sqlite3:       %8.0f documents/s\n", b;
  printf "ratio (time): %.2f (goal: at most 3) %s\n", b / c, (b / c <= 3 ? "goal met" : "goal missed");
}'
