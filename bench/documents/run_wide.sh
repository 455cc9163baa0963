#!/bin/sh
# Wide-document benchmark: one DocWrite NEW and two DocReads of a document of
# N text fields, for N = 2,500, 10,000 and 40,000 (or the sizes given), each in
# a fresh data directory. Cost per field should stay flat as N grows (linear
# work); "xK" is the time per field against the smallest size's. The first
# read also pays Regina's creation of the stem's variables, which grows with
# their number; the second read sets existing variables.
# Usage: bench/documents/run_wide.sh [BUILD_DIR] [N ...]
set -eu
build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
sizes=${*:-2500 10000 40000}
here=$(cd "$(dirname "$0")" && pwd)
stage="$build/stage"
cmake --install "$build" --prefix "$stage" >/dev/null
printf '%8s %9s %9s %9s   %-16s %-16s %-16s\n' fields write-s read-s again-s write/field read/field again/field
base_w= ; base_r= ; base_a=
for n in $sizes; do
  data=$(mktemp -d)
  line=$(cd "$data" && NOTES_DATA="$data" LD_LIBRARY_PATH="$stage/lib" PATH="$stage/bin:$PATH" \
         regina "$here/wide_doc_bench.rexx" "$n")
  rm -rf "$data"
  set -- $line
  if [ -z "$base_w" ]; then
    base_w=$(awk -v t="$2" -v n="$1" 'BEGIN{print t/n}')
    base_r=$(awk -v t="$3" -v n="$1" 'BEGIN{print t/n}')
    base_a=$(awk -v t="$4" -v n="$1" 'BEGIN{print t/n}')
  fi
  awk -v n="$1" -v w="$2" -v r="$3" -v a="$4" -v bw="$base_w" -v br="$base_r" -v ba="$base_a" '
    function per(t, b) { p = t / n; return sprintf("%6.1f us x%-5.1f", p * 1e6, (b > 0 ? p / b : 0)) }
    BEGIN { printf "%8d %9.3f %9.3f %9.3f   %s %s %s\n", n, w, r, a, per(w, bw), per(r, br), per(a, ba) }'
done
