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
ALL="relay documents views storage scale richtext_stems richtext filters fulltext aclreport aclmanager"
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

bench_views() {
  out="$logs/views.txt"
  "$build/bench/views/views_bench" > "$out"
  row views "formula search, 100,000 documents (s)" "$(figure "$out" 'NSFSearch with the compiled formula')" \
      "$(figure "$out" 'ratio  ')" "<= 1.5 x one SQL query"
  row views "key lookup on an open view (us)" "$(figure "$out" 'NIFFindByKey + NIFReadEntries, open view')" \
      "$(figure "$out" 'ratio, open view')" "<= 2 x SQLite index"
  row views "view open after 100 changes (s)" "$(figure "$out" 'open after 100 documents changed')" - -
}

bench_storage() {
  out="$logs/storage.txt"
  "$build/bench/storage/storage_bench" > "$out"
  row storage "10,000 note writes (s)" "$(figure "$out" 'runtime API')" \
      "$(figure "$out" 'ratio to plain SQLite')" "<= 1.1 x plain SQLite"
  row storage "the same, to SQLite on the file's layout" "$(figure "$out" 'runtime API')" \
      "$(figure "$out" 'ratio to the file.s layout')" -
}

# How cost grows: 10,000 and 100,000 documents, 1,000 and 10,000 databases;
# SCALE_MILLION=1 adds 1,000,000 documents (about ten minutes more).
bench_scale() {
  out="$logs/scale.txt"
  : > "$out"
  sizes="10000 100000"
  [ "${SCALE_MILLION:-0}" = 1 ] && sizes="$sizes 1000000"
  for n in $sizes; do
    "$build/bench/scale/scale_bench" documents "$n" > "$logs/scale-$n.txt"
    cat "$logs/scale-$n.txt" >> "$out"
    f="$logs/scale-$n.txt"
    row scale "$n docs: write rate (doc/s)" "$(figure "$f" 'last 1,000 saves')" - "flat as N grows"
    row scale "$n docs: formula search (s)" "$(figure "$f" 'Amount > 900)')" - "proportional to N"
    row scale "$n docs: view open after 100 changes (ms)" "$(figure "$f" 'open after 100 changed')" - "flat"
    row scale "$n docs: key lookup (us)" "$(figure "$f" 'key lookup')" - "logarithmic"
    row scale "$n docs: full-text query (ms)" "$(figure "$f" 'every hit)')" - "proportional to hits"
    row scale "$n docs: compaction (s)" "$(figure "$f" 'compaction')" - "proportional to N"
    row scale "$n docs: peak memory (KB)" "$(figure "$f" 'compaction.*peak')" - "flat"
  done
  for m in 1000 10000; do
    "$build/bench/scale/scale_bench" databases "$m" > "$logs/scale-db$m.txt"
    cat "$logs/scale-db$m.txt" >> "$out"
    f="$logs/scale-db$m.txt"
    row scale "$m databases: DatabaseFind (us per db)" "$(figure "$f" 'per database')" - "flat"
    row scale "$m databases: peak memory (KB)" "$(figure "$f" 'per database.*peak')" - "flat"
  done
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

# korvante's recording run and its run with nothing to change, on servers of
# 1,000 and 10,000 databases (ACLMANAGER_SIZES to choose others).
bench_aclmanager() {
  out="$logs/aclmanager.txt"
  "$here/aclmanager/run.sh" "$build" ${ACLMANAGER_SIZES:-1000 10000} > "$out"
  for n in $(awk '$1 ~ /^[0-9]+$/ { print $1 }' "$out"); do
    row aclmanager "$n databases: first run (ms per db)" "$(awk -v n="$n" '$1 == n { print $3 }' "$out")" - "<= 5"
    row aclmanager "$n databases: second run (ms per db)" "$(awk -v n="$n" '$1 == n { print $6 }' "$out")" - "<= 2"
    row aclmanager "$n databases: peak memory, worker (MiB)" "$(awk -v n="$n" '$1 == n { print $9 }' "$out")" - "flat"
  done
}

for name in $selected; do
  printf 'running %s ...\n' "$name" >&2
  if ! "bench_$name"; then row "$name" "FAILED (see $logs/$name.txt)" - - -; fi
done

printf '%s cores, load %s\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-15s|%-46s|%14s|%8s|%s\n' benchmark figure value ratio goal
printf '%s\n' "---------------+----------------------------------------------+--------------+--------+----------------"
cat "$table"
