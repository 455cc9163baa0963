#!/bin/sh
# Runs the relay benchmark against a build tree and reports the ratios.
# Usage: bench/relay/run.sh [BUILD_DIR] [CALLS]
# Goal: time per relay call <= time per in-process call + 1.5 x (the raw
# round trips a call needs: one for the call, one for its variable request).
set -eu
build=$(cd "${1:-build}" && pwd)
calls=${2:-20000}
here=$(cd "$(dirname "$0")" && pwd)
stage="$build/stage"
cmake --install "$build" --prefix "$stage" >/dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# Best of three runs of each: the figures are rates, and a busy machine only
# ever makes them lower.
pingpong=0 relay=0 inproc=0
for run in 1 2 3; do
  p=$("$build/bench/relay/relay_pingpong" 200000)
  set -- $(cd "$data" && NOTES_DATA="$data" LD_LIBRARY_PATH="$stage/lib:$build/bench/relay" \
           PATH="$stage/bin:$PATH" regina "$here/relay_bench.rexx" "$calls")
  [ "$p" -gt "$pingpong" ] && pingpong=$p
  [ "$1" -gt "$relay" ] && relay=$1
  [ "$2" -gt "$inproc" ] && inproc=$2
done
awk -v r="$relay" -v i="$inproc" -v p="$pingpong" 'BEGIN {
  tr = 1e6 / r; ti = 1e6 / i; tp = 1e6 / p;
  budget = ti + 1.5 * 2 * tp;
  printf "raw ping-pong:   %10.0f round trips/s  (%7.2f us each)\n", p, tp;
  printf "in-process call: %10.0f calls/s        (%7.2f us each)\n", i, ti;
  printf "relay RXVERSION: %10.0f calls/s        (%7.2f us each)\n", r, tr;
  printf "relay call = in-process + %.2f raw round trips (goal: at most 3.00 for 2 round trips x 1.5)\n", (tr - ti) / tp;
  printf "relay / budget = %.2f (%s)\n", tr / budget, tr <= budget ? "goal met" : "goal missed";
}'
