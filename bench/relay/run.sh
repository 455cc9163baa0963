#!/bin/sh
# Runs the relay benchmark against a build tree and reports the ratios.
# Usage: bench/relay/run.sh [BUILD_DIR] [CALLS]
# Goal: time per relay call <= time per in-process call + one raw round trip.
# Also prints the relay round trips per RXVERSION call (the call and its
# variable requests, counted by the pool counter, libbenchpoolcount.so).
# BENCH_STAGE=DIR runs against an install already in DIR instead of the
# build's stage (to compare two builds in one run).
set -eu
build=$(cd "${1:-build}" && pwd)
calls=${2:-20000}
here=$(cd "$(dirname "$0")" && pwd)
stage=${BENCH_STAGE:-"$build/stage"}
[ -n "${BENCH_STAGE:-}" ] || cmake --install "$build" --prefix "$stage" >/dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# Best of three runs of each: the figures are rates, and a busy machine only
# ever makes them lower.
pingpong=0 relay=0 inproc=0
for run in 1 2 3; do
  p=$("$build/bench/relay/relay_pingpong" 200000)
  set -- $(cd "$data" && NOTES_DATA="$data" LD_LIBRARY_PATH="$stage/lib:$build/bench/relay" \
           LD_PRELOAD="$build/bench/relay/libbenchpoolcount.so" BENCH_POOL_COUNT_FILE="$data/pool-calls" \
           PATH="$stage/bin:$PATH" regina "$here/relay_bench.rexx" "$calls")
  pool=$(cat "$data/pool-calls")
  [ "$p" -gt "$pingpong" ] && pingpong=$p
  [ "$1" -gt "$relay" ] && relay=$1
  [ "$2" -gt "$inproc" ] && inproc=$2
done
# Relay calls: warm-up, the timed ones, NOTESINIT and NOTESTERM; the pool
# count also holds the in-process calls' own sets (calls + 1 of them).
awk -v r="$relay" -v i="$inproc" -v p="$pingpong" -v pool="$pool" -v n="$calls" 'BEGIN {
  tr = 1e6 / r; ti = 1e6 / i; tp = 1e6 / p;
  budget = ti + tp;
  relayCalls = n + 3;
  printf "round trips per relay call: %.2f\n", (relayCalls + pool - (n + 1)) / relayCalls;
  printf "raw ping-pong:   %10.0f round trips/s  (%7.2f us each)\n", p, tp;
  printf "in-process call: %10.0f calls/s        (%7.2f us each)\n", i, ti;
  printf "relay RXVERSION: %10.0f calls/s        (%7.2f us each)\n", r, tr;
  printf "relay call = in-process + %.2f raw round trips (goal: at most 1)\n", (tr - ti) / tp;
  printf "relay / budget = %.2f (%s)\n", tr / budget, tr <= budget ? "goal met" : "goal missed";
}'
