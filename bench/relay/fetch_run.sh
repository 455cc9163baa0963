#!/bin/sh
# Runs the fetch benchmark: one relay call that fetches a REXX variable
# FETCHES times (default 700000), printing the cost of a fetch per run of
# STEP fetches (default 100000); with KIND "stem" the elements S.1 to
# S.FETCHES instead of one variable. The cost must not grow with the fetches
# made before it in the same call.
# Usage: bench/relay/fetch_run.sh [BUILD_DIR] [FETCHES] [STEP] [KIND]
set -eu
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
stage="$build/stage"
cmake --install "$build" --prefix "$stage" >/dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
cd "$data"
NOTES_DATA="$data" LD_LIBRARY_PATH="$stage/lib" PATH="$build/bench/relay/fetch-worker:$PATH" \
  regina "$here/fetch_bench.rexx" "${2:-700000}" "${3:-100000}" "${4:-}"
