#!/bin/sh
# The ACL manager benchmark: a server of N databases (default 1000; give
# 10000 too for the scale table) with an empty ACL manager database, each
# database with an ACL of 8 entries among 20 names and 3 roles (the ACL
# report benchmark's server). korvante runs twice: the first run records
# every database (a definition of 12 documents each), the second finds every
# ACL equal to its definition and changes nothing. Prints, per size: the
# seconds and ms per database of each run, the log lines of each, and the
# peak resident memory of korvante and of its worker (talvohst), in MiB.
# Goals: first run at most 5 ms per database, second run at most 2.
# Usage: bench/aclmanager/run.sh BUILD_DIRECTORY [N ...]
# KORVANTE=PROGRAM runs that korvante instead of the build's (an earlier one,
# kept to compare the procedure before and after on the same libraries: it
# finds them through the library path this script sets).
set -eu
build=$(cd "$1" && pwd)
shift
sizes=${*:-1000}
here=$(cd "$(dirname "$0")" && pwd)
stage="$build/stage"
cmake --install "$build" --prefix "$stage" >/dev/null
export LD_LIBRARY_PATH="$stage/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export PATH="$stage/bin:$PATH"
korvante=${KORVANTE:-$stage/bin/korvante}
unset NOTES_INI
root=$(mktemp -d "${TMPDIR:-/tmp}/aclmanager-bench.XXXXXX")
trap 'rm -rf "$root"' EXIT

now() { date +%s.%N; }

# run LOG: korvante ACLDEMO 9000 into LOG; prints "seconds korvante-KiB worker-KiB".
# The worker's peak (VmHWM) is sampled while it lives; korvante's comes from
# GNU time.
run() {
  s=$(now)
  /usr/bin/time -f '%M' -o "$root/time.out" "$korvante" ACLDEMO 0 >"$1" 2>/dev/null &
  timer=$!
  worker=0
  while kill -0 "$timer" 2>/dev/null; do
    for p in $(pgrep -x talvohst 2>/dev/null || true); do
      [ "$(readlink "/proc/$p/cwd" 2>/dev/null)" = "$data" ] || continue
      k=$(awk '/^VmHWM/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0)
      [ "${k:-0}" -gt "$worker" ] && worker=$k
    done
    sleep 0.1
  done
  wait "$timer"
  e=$(now)
  echo "$(echo "$e - $s" | bc -l) $(cat "$root/time.out") $worker"
}

printf '%9s %10s %10s %8s %10s %10s %8s %12s %11s\n' databases 'first s' 'ms/db' lines \
  'second s' 'ms/db' lines 'korvante MiB' 'worker MiB'
for n in $sizes; do
  data="$root/srv$n"
  talvorin-setup --organization Acme --server Srv1 --user "Ann Lee" "$data" >/dev/null
  export NOTES_DATA="$data" HOME="$data"
  cd "$data"
  regina "$stage/share/talvorin/acldemo.rexx" >/dev/null
  regina "$here/../aclreport/make_server.rexx" "$n"
  set -- $(run "$root/first.log")
  first=$1 kpeak=$2 wpeak=$3
  set -- $(run "$root/second.log")
  second=$1
  [ "$2" -gt "$kpeak" ] && kpeak=$2
  [ "$3" -gt "$wpeak" ] && wpeak=$3
  cd "$root"
  # Every database korvante lists (the manager database and names.nsf too).
  dbs=$(sed -n 's/^ACLMAN.1000 Found \([0-9]*\) databases on server$/\1/p' "$root/second.log")
  printf '%9d %10.2f %10.2f %8d %10.2f %10.2f %8d %12.1f %11.1f\n' "$dbs" \
    "$first" "$(echo "$first * 1000 / $dbs" | bc -l)" "$(wc -l <"$root/first.log")" \
    "$second" "$(echo "$second * 1000 / $dbs" | bc -l)" "$(wc -l <"$root/second.log")" \
    "$(echo "$kpeak / 1024" | bc -l)" "$(echo "$wpeak / 1024" | bc -l)"
  grep -c 'creating: ' "$root/first.log" | sed 's/^/  recorded in the first run: /'
  n2=$(grep -c -E '^ACLMAN\.(2000|4000|1100|8500|8600|9000) ' "$root/second.log" || true)
  echo "  change, skip or failure lines in the second run: $n2"
  rm -rf "$data"
done
