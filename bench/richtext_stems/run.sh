#!/bin/sh
# Rich-text stems benchmark: Stem2RichText and RichText2Stem of a body of
# 10,000 paragraphs in mixed fonts through REXX, the relay and the worker
# (elements per second), and the relay round trips each call makes (counted
# in-process by richtext_stem_requests over the same requests). Baseline in
# the same run: a REXX loop that only sets the same stem's variables.
# Usage: bench/richtext_stems/run.sh [BUILD_DIR] [PARAGRAPHS]
# BENCH_STAGE=DIR runs the REXX side against an install already in DIR instead
# of the build's stage (to compare two builds in one run).
set -eu
build=$(cd "${1:-build}" && pwd)
paragraphs=${2:-10000}
here=$(cd "$(dirname "$0")" && pwd)
stage=${BENCH_STAGE:-"$build/stage"}
[ -n "${BENCH_STAGE:-}" ] || cmake --install "$build" --prefix "$stage" >/dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
chain=$(cd "$data" && NOTES_DATA="$data" HOME="$data" LD_LIBRARY_PATH="$stage/lib" PATH="$stage/bin:$PATH" \
        regina "$here/stem_bench.rexx" "$paragraphs")
loop=$(cd "$data" && regina "$here/stem_loop.rexx" "$paragraphs")
set -- $chain
awk -v n="$1" -v bytes="$2" -v build="$3" -v take="$4" -v loop="$loop" 'BEGIN {
  printf "elements:               %d (stream of %d bytes)\n", n, bytes;
  printf "Stem2RichText:          %8.0f elements/s (%.3f s)\n", n / build, build;
  printf "RichText2Stem:          %8.0f elements/s (%.3f s)\n", n / take, take;
  printf "REXX loop setting them: %8.0f elements/s (%.3f s), baseline\n", n / loop, loop;
}'
(cd "$data" && NOTES_DATA="$data" HOME="$data" "$build/bench/richtext_stem_requests" "$paragraphs")
