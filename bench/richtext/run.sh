#!/bin/sh
# Rich-text benchmark: Text2RichText of 10 MB of generated prose, and
# RichText2ASCII of that value wrapped at 80, through REXX, the relay, the
# worker and the runtime, each against `fold -s -w 80` of the same plain text
# in the same run (every figure the best of RUNS runs).
# Usage: bench/richtext/run.sh [BUILD_DIR] [BYTES] [RUNS]   Goal: both ratios at most 3.
set -eu
build=$(cd "${1:-build}" && pwd)
bytes=${2:-10485760}
runs=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
stage="$build/stage"
cmake --install "$build" --prefix "$stage" >/dev/null 2>&1 || test -e "$stage/lib/libtalvorin.so"
data=$(mktemp -d "${TMPDIR:-/tmp}/richtext-bench.XXXXXX")
trap 'rm -rf "$data"' EXIT
python3 "$here/make_prose.py" "$data/prose.txt" "$bytes"

fold_best=1000000
i=0
while [ $i -lt "$runs" ]; do
  start=$(date +%s.%N)
  fold -s -w 80 "$data/prose.txt" >"$data/folded.txt"
  end=$(date +%s.%N)
  fold_best=$(awk -v a="$start" -v b="$end" -v best="$fold_best" 'BEGIN { t = b - a; print (t < best ? t : best) }')
  i=$((i + 1))
done

chain=$(cd "$data" && NOTES_DATA="$data" HOME="$data" LD_LIBRARY_PATH="$stage/lib" PATH="$stage/bin:$PATH" \
        regina "$here/richtext_bench.rexx" "$data/prose.txt" "$runs")
echo "$chain $fold_best" | awk '{
  printf "text:                        %d bytes of prose (rich-text value %d bytes)\n", $1, $4;
  printf "fold -s -w 80:               %8.3f s\n", $5;
  printf "Text2RichText:               %8.3f s   ratio %.2f (goal: at most 3) %s\n", $2, $2 / $5, ($2 / $5 <= 3 ? "goal met" : "goal missed");
  printf "RichText2ASCII at 80:        %8.3f s   ratio %.2f (goal: at most 3) %s\n", $3, $3 / $5, ($3 / $5 <= 3 ? "goal met" : "goal missed");
}'
