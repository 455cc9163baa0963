#!/bin/sh
# Runs every libFuzzer target of build-fuzz for SECONDS (default 600), all at
# once, each in a work directory under WORK (default /tmp/talvorin-fuzz): new
# inputs in WORK/NAME/corpus, crashing ones in WORK/NAME/artifacts. Build
# first: docs/robustness.md, section 3. Usage: tools/robustness/fuzz.sh [SECONDS] [WORK]
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-600}
work=${2:-/tmp/talvorin-fuzz}
failed=0
pids=""
for target in "$root"/build-fuzz/fuzz/fuzz_*; do
  name=$(basename "$target" | sed 's/^fuzz_//')
  "$root/tests/fuzz/run_fuzzer.sh" "$target" "$root/tests/fuzz/corpus/$name" "$seconds" "$work/$name" \
    >"$work.$name.out" 2>&1 &
  pids="$pids $!:$name"
done
for entry in $pids; do
  pid=${entry%%:*}
  name=${entry#*:}
  if wait "$pid"; then echo "$name: clean"; else echo "$name: FAILED (see $work.$name.out)"; failed=1; fi
  grep -E '^stat::number_of_executed_units' "$work.$name.out" | sed "s/^/  /"
done
exit $failed
