#!/bin/sh
# The ACL report benchmark: servers of N databases (default 100 and 1000), all
# recorded by korvante, every tenth ACL changed afterwards; talvorin-aclreport
# writes JSON, both CSV tables and the page from each, best of 3 runs. The
# baseline, timed in the same run on the same files: nsfinspect list, which
# opens every database for its title and replica ID. The time per database
# should stay flat as N grows (a report costs in proportion to the databases).
# Usage: bench/aclreport/run.sh BUILD_DIRECTORY [N ...]
set -eu
build=$(cd "$1" && pwd)
shift
sizes=${*:-100 1000}
here=$(cd "$(dirname "$0")" && pwd)
stage="$build/stage"
cmake --install "$build" --prefix "$stage" >/dev/null
export LD_LIBRARY_PATH="$stage/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export PATH="$stage/bin:$PATH"
unset NOTES_INI
root=$(mktemp -d "${TMPDIR:-/tmp}/aclreport-bench.XXXXXX")
trap 'rm -rf "$root"' EXIT

now() { date +%s.%N; }
best() {  # best of 3 runs of the command, in seconds
  b=""
  for i in 1 2 3; do
    s=$(now); "$@" >/dev/null; e=$(now)
    t=$(echo "$e - $s" | bc -l)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}

printf '%8s %12s %12s %12s %10s %12s %12s\n' databases 'report s' 'ms/db' 'list s' 'ratio' 'page bytes' 'json bytes'
for n in $sizes; do
  data="$root/srv$n"
  talvorin-setup --organization Acme --server Srv1 --user "Ann Lee" "$data" >/dev/null
  export NOTES_DATA="$data" HOME="$data"
  (cd "$data" && regina "$stage/share/talvorin/acldemo.rexx" >/dev/null && regina "$here/make_server.rexx" "$n" &&
   korvante ACLDEMO 9000 >/dev/null && regina "$here/change_acls.rexx" >/dev/null)
  out="$root/out$n"
  mkdir -p "$out"
  report=$(best talvorin-aclreport --json "$out/r.json" --csv "$out/r.csv" --definitions-csv "$out/d.csv" --html "$out/r.html")
  list=$(best nsfinspect list --recursive)
  printf '%8d %12.3f %12.3f %12.3f %10.2f %12d %12d\n' "$n" "$report" "$(echo "$report * 1000 / $n" | bc -l)" "$list" \
    "$(echo "$report / $list" | bc -l)" "$(stat -c %s "$out/r.html")" "$(stat -c %s "$out/r.json")"
  jq -c .summary "$out/r.json"
done
