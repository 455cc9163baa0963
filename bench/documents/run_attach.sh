#!/bin/sh
# Attachments benchmark: for a document of N small file attachments, one
# DocWrite NEW that attaches them, two DocReads, a sample of Attachment2File
# calls, one DocWrite UPDATE that replaces every attachment and one that
# detaches every attachment (last first), for N = 1,000, 4,000 and 16,000 (or
# the sizes given), each in a fresh data directory. Cost per attachment should
# stay flat as N grows (linear work); "xK" is the time per attachment against
# the smallest size's. An Attachment2File call opens and loads the whole
# document, so its cost per call grows with N: its column divides it by N as
# well (flat: a call costs in proportion to the document it opens). The
# first read also pays the interpreter's creation of the stem's variables,
# the second sets existing ones (as in run_wide.sh). With
# REPEAT=R each size runs R times and each column shows its best time.
# BENCH_STAGE=DIR runs the chain against an install already in DIR (to
# compare two builds in one run); then the worker half of BUILD_DIR.
# BENCH_TMP=DIR makes the data directories there (e.g. /dev/shm).
# Usage: [REPEAT=R] [BENCH_TMP=DIR] bench/documents/run_attach.sh [BUILD_DIR] [N ...]
set -eu
build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
sizes=${*:-1000 4000 16000}
repeat=${REPEAT:-1}
here=$(cd "$(dirname "$0")" && pwd)
stage=${BENCH_STAGE:-"$build/stage"}
[ -n "${BENCH_STAGE:-}" ] || cmake --install "$build" --prefix "$stage" >/dev/null
printf '%6s %8s %8s %8s %10s %9s %8s   %-15s %-15s %-15s %-17s %-15s %-15s\n' files attach-s read-s again-s \
  extract-ms replace-s detach-s attach/file read/file again/file extract/call/N replace/file detach/file
data=
trap 'rm -rf "$data"' EXIT
base=
for n in $sizes; do
  line=
  run=0
  while [ "$run" -lt "$repeat" ]; do
    data=$(mktemp -d -p "${BENCH_TMP:-${TMPDIR:-/tmp}}")
    this=$(cd "$data" && NOTES_DATA="$data" LD_LIBRARY_PATH="$stage/lib" PATH="$stage/bin:$PATH" \
           regina "$here/attach_bench.rexx" "$n")
    rm -rf "$data"
    line=$(echo "$this" "$line" | awk '{ printf "%s", $1; for (i = 2; i <= 7; ++i)
             printf " %s", (NF > 7 && $(i + 7) < $i ? $(i + 7) : $i); print "" }')
    run=$((run + 1))
  done
  [ -z "$base" ] && base=$line
  echo "$line" "$base" | awk '
    function per(t, b, bn) { p = t / $1; q = b / bn; return sprintf("%7.1f us x%-5.1f", p * 1e6, (q > 0 ? p / q : 0)) }
    function perN(t, b, bn) { p = t / $1; q = b / bn; return sprintf("%7.3f us x%-5.1f", p * 1e6, (q > 0 ? p / q : 0)) }
    { printf "%6d %8.3f %8.3f %8.3f %10.3f %9.3f %8.3f   %s %s %s %s %s %s\n", $1, $2, $3, $4, $5 * 1e3, $6, $7,
        per($2, $9, $8), per($3, $10, $8), per($4, $11, $8), perN($5, $12, $8), per($6, $13, $8), per($7, $14, $8) }'
done
# The worker half (attach_worker_bench: the same calls in-process over an
# in-memory pool, without the relay and the interpreter) of BUILD_DIR, and
# the note's save alone (a DocWrite UPDATE adding one field).
printf '%6s %8s %8s %10s %8s   %-15s %-15s %-15s\n' files attach-s read-s one-field-s detach-s \
  attach/file read/file detach/file
base=
for n in $sizes; do
  data=$(mktemp -d -p "${BENCH_TMP:-${TMPDIR:-/tmp}}")
  line=$(cd "$data" && NOTES_DATA="$data" HOME="$data" "$build/bench/attach_worker_bench" "$n")
  rm -rf "$data"
  [ -z "$base" ] && base=$line
  echo "$line" "$base" | awk '
    function per(t, b, bn) { p = t / $1; q = b / bn; return sprintf("%7.1f us x%-5.1f", p * 1e6, (q > 0 ? p / q : 0)) }
    { printf "%6d %8.3f %8.3f %10.3f %8.3f   %s %s %s\n", $1, $2, $3, $4, $5,
        per($2, $7, $6), per($3, $8, $6), per($5, $10, $6) }'
done
