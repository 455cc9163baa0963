#!/bin/sh
# Wide-document benchmark: for a document of N text fields, one DocWrite NEW,
# two DocReads, one DocWrite UPDATE that replaces every field and one that
# deletes every field (last first), for N = 2,500, 10,000 and 40,000 (or the
# sizes given), each in a fresh data directory. Cost per field should stay
# flat as N grows (linear work); "xK" is the time per field against the
# smallest size's. The first read also pays Regina's creation of the stem's
# variables, which grows with their number; the second read sets existing
# variables. With REPEAT=R each size runs R times and each column shows its
# best time, which keeps other load on the machine out of the figures.
# Usage: [REPEAT=R] bench/documents/run_wide.sh [BUILD_DIR] [N ...]
set -eu
build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
sizes=${*:-2500 10000 40000}
repeat=${REPEAT:-1}
here=$(cd "$(dirname "$0")" && pwd)
stage="$build/stage"
cmake --install "$build" --prefix "$stage" >/dev/null
printf '%8s %8s %8s %8s %8s %8s   %-15s %-15s %-15s %-15s %-15s\n' fields write-s read-s again-s update-s delete-s \
  write/field read/field again/field update/field delete/field
base=
for n in $sizes; do
  line=
  run=0
  while [ "$run" -lt "$repeat" ]; do
    data=$(mktemp -d)
    this=$(cd "$data" && NOTES_DATA="$data" LD_LIBRARY_PATH="$stage/lib" PATH="$stage/bin:$PATH" \
           regina "$here/wide_doc_bench.rexx" "$n")
    rm -rf "$data"
    line=$(echo "$this" "$line" | awk '{ printf "%s", $1; for (i = 2; i <= 6; ++i)
             printf " %s", (NF > 6 && $(i + 6) < $i ? $(i + 6) : $i); print "" }')
    run=$((run + 1))
  done
  [ -z "$base" ] && base=$line
  echo "$line" "$base" | awk '
    function per(t, b, bn) { p = t / $1; q = b / bn; return sprintf("%6.1f us x%-5.1f", p * 1e6, (q > 0 ? p / q : 0)) }
    { printf "%8d %8.3f %8.3f %8.3f %8.3f %8.3f   %s %s %s %s %s\n", $1, $2, $3, $4, $5, $6,
        per($2, $8, $7), per($3, $9, $7), per($4, $10, $7), per($5, $11, $7), per($6, $12, $7) }'
done
