#!/bin/sh
# Every benchmark of bench/ in one run: builds what they need (a release
# build with the benchmarks, in BUILD_DIR, default build-bench), runs each
# benchmark's own script, keeps each one's whole output in LOG_DIR (default
# BUILD_DIR/bench-logs) and prints one table of the figures, their ratios to
# the baselines measured in the same run, and the goals, so that a regression
# shows in one look.
# Usage: bench/run-all.sh [BUILD_DIR] [BENCHMARK ...]   (default: all of them)
# One function per benchmark, bench_NAME: it runs the benchmark, writing its
# output to "$logs/NAME.txt", and reports its rows with
#   row BENCHMARK FIGURE VALUE RATIO GOAL
# (RATIO "-" when the figure has no baseline). A new benchmark adds its
# function and its name to ALL below.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build=${1:-"$source_dir/build-bench"}
[ $# -gt 0 ] && shift
ALL="relay documents richtext_stems richtext filters fulltext aclreport aclmanager"
selected=${*:-$ALL}
jobs=${JOBS:-4}

cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVORIN_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null
build=$(cd "$build" && pwd)
logs=${LOG_DIR:-"$build/bench-logs"}
mkdir -p "$logs"
table="$logs/table.txt"
: > "$table"

row() { printf '%-15s|%-46s|%14s|%8s|%s\n' "$1" "$2" "$3" "$4" "$5" >> "$table"; }

# The first number after a pattern on the first line that holds it.
figure() { sed -n "s/.*$2[^0-9-]*\(-\{0,1\}[0-9][0-9.]*\).*/\1/p" "$1" | head -n 1; }

bench_relay() {
  out="$logs/relay.txt"
  "$here/relay/run.sh" "$build" > "$out"
  row relay "RXVERSION (us per call)" "$(sed -n 's/^relay RXVERSION:.*(\( *[0-9.]*\) us each).*/\1/p' "$out" | tr -d ' ')" \
      "$(figure "$out" 'relay \/ budget = ')" "<= 1 (in-process + 1 raw round trip)"
  row relay "round trips per RXVERSION" "$(figure "$out" 'round trips per relay call:')" - "1"
}

bench_documents() {
  out="$logs/documents.txt"
  "$here/documents/run.sh" "$build" > "$out"
  row documents "DocWrite NEW + DocRead (documents/s)" "$(figure "$out" 'whole chain:')" \
      "$(figure "$out" 'ratio (time):')" "<= 1.5 x python sqlite3"
  row documents "round trips per call" "$(figure "$out" 'round trips per call:')" - "a handful"
}

bench_richtext_stems() {
  out="$logs/richtext_stems.txt"
  "$here/richtext_stems/run.sh" "$build" > "$out"
  row richtext_stems "Stem2RichText (elements/s)" "$(figure "$out" 'Stem2RichText:')" - -
  row richtext_stems "RichText2Stem (elements/s)" "$(figure "$out" 'RichText2Stem:')" - -
}

bench_richtext() {
  out="$logs/richtext.txt"
  "$here/richtext/run.sh" "$build" > "$out"
  row richtext "Text2RichText (s)" "$(figure "$out" 'Text2RichText:')" "$(figure "$out" 'Text2RichText:.*ratio')" "<= 3 x fold"
  row richtext "RichText2ASCII at 80 (s)" "$(figure "$out" 'RichText2ASCII at 80:')" \
      "$(figure "$out" 'RichText2ASCII at 80:.*ratio')" "<= 3 x fold"
}

bench_filters() {
  out="$logs/filters.txt"
  "$here/filters/run.sh" "$build" > "$out"
  row filters "HTML import (ms)" "$(figure "$out" 'HTML import filter (file to records)')" \
      "$(figure "$out" 'MB\/s  ')" "<= 3 x gumbo"
}

bench_fulltext() {
  out="$logs/fulltext.txt"
  "$here/fulltext/run.sh" "$build" > "$out"
  row fulltext "index build (ratio to raw FTS5)" "$(figure "$out" 'index build.*ratio')" \
      "$(figure "$out" 'index build.*ratio')" -
  row fulltext "20 queries (ratio to raw MATCH)" "$(figure "$out" '20 queries.*ratio')" \
      "$(figure "$out" '20 queries.*ratio')" -
}

bench_aclreport() {
  out="$logs/aclreport.txt"
  "$here/aclreport/run.sh" "$build" 1000 > "$out"
  row aclreport "report of 1000 databases (ms per database)" \
      "$(awk '$1 == 1000 { print $3 }' "$out")" "$(awk '$1 == 1000 { print $5 }' "$out")" "flat as N grows"
}

bench_aclmanager() {
  out="$logs/aclmanager.txt"
  "$here/aclmanager/run.sh" "$build" 1000 > "$out"
  row aclmanager "korvante over 1000 databases (see log)" "-" - "first <= 5 ms/db, second <= 2"
}

for name in $selected; do
  printf 'running %s ...\n' "$name" >&2
  if ! "bench_$name"; then row "$name" "FAILED (see $logs/$name.txt)" - - -; fi
done

printf '%s cores, load %s\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-15s|%-46s|%14s|%8s|%s\n' benchmark figure value ratio goal
printf '%s\n' "---------------+----------------------------------------------+--------------+--------+----------------"
cat "$table"
