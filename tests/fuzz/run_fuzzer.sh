#!/bin/sh
# Runs one libFuzzer target for SECONDS on its corpus: new inputs go to a work
# directory (the corpus in the source tree is only read), a crash leaves its
# input beside the work directory and fails the run.
# Usage: run_fuzzer.sh TARGET CORPUS SECONDS [WORK_DIRECTORY]
set -eu
target=$1
corpus=$2
seconds=$3
work=${4:-$(mktemp -d "${TMPDIR:-/tmp}/talvorin-fuzz-work.XXXXXX")}
mkdir -p "$work/corpus" "$work/artifacts"
"$target" "$work/corpus" "$corpus" -max_total_time="$seconds" -max_len=65536 -timeout=30 -rss_limit_mb=4096 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 2>"$work/log" || {
  tail -60 "$work/log"
  echo "fuzz target $(basename "$target") failed; inputs in $work/artifacts"
  exit 1
}
grep -E '^stat::number_of_executed_units|^stat::new_units_added|^stat::peak_rss_mb' "$work/log" || true
[ -n "${4:-}" ] || rm -rf "$work"
