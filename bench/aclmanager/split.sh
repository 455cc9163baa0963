#!/bin/sh
# Where a database's time goes in korvante's two runs: the ACL manager
# procedure, copied with every ZEPHLINK call timed (the clock read before and
# after the call, one line per call written to a file: about 6 us a call of
# its own, most of it counted between the calls), is run by regina on the
# benchmark's server (bench/aclmanager/run.sh): once to record every database,
# once more with nothing to change. Prints per run: each operation's calls
# and ms a database, the time between calls (the procedure itself) and the
# variable round trips (bench/relay's pool counter). PROCEDURE=FILE times
# another copy of the procedure (an earlier one, from git show).
# Usage: bench/aclmanager/split.sh BUILD_DIRECTORY [N]
set -eu
build=$(cd "$1" && pwd)
n=${2:-1000}
here=$(cd "$(dirname "$0")" && pwd)
procedure=${PROCEDURE:-$here/../../aclmanager/acl_manager.rexx}
stage="$build/stage"
counter="$build/bench/relay/libbenchpoolcount.so"
cmake --build "$build" --target benchpoolcount >/dev/null
cmake --install "$build" --prefix "$stage" >/dev/null
export LD_LIBRARY_PATH="$stage/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export PATH="$stage/bin:$PATH"
unset NOTES_INI
root=$(mktemp -d "${TMPDIR:-/tmp}/aclmanager-split.XXXXXX")
trap 'rm -rf "$root"' EXIT

# The timed copy: every "call zephlink" and "zephlink(" goes through TZ, which
# runs among its caller's variables (so the call sees them as before) and
# keeps the result.
sed -e 's/call zephlink /call TZ /g' -e 's/zephlink(/TZ(/g' "$procedure" >"$root/timed.rexx"
cat >>"$root/timed.rexx" <<'EOF'

TZ:
  tz_0 = time('L')
  select
    when arg() = 1 then call zephlink arg(1)
    when arg() = 2 then call zephlink arg(1), arg(2)
    when arg() = 3 then call zephlink arg(1), arg(2), arg(3)
    when arg() = 4 then call zephlink arg(1), arg(2), arg(3), arg(4)
    when arg() = 5 then call zephlink arg(1), arg(2), arg(3), arg(4), arg(5)
    when arg() = 6 then call zephlink arg(1), arg(2), arg(3), arg(4), arg(5), arg(6)
    when arg() = 7 then call zephlink arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7)
    when arg() = 8 then call zephlink arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7), arg(8)
    otherwise call zephlink arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7), arg(8), arg(9)
  end
  tz_r = result
  tz_1 = time('L')
  call lineout value('TZ_FILE', , 'ENVIRONMENT'), translate(arg(1)) tz_0 tz_1
  return tz_r
EOF

data="$root/srv"
talvorin-setup --organization Acme --server Srv1 --user "Ann Lee" "$data" >/dev/null
export NOTES_DATA="$data" HOME="$data"
cd "$data"
regina "$stage/share/talvorin/acldemo.rexx" >/dev/null
regina "$here/../aclreport/make_server.rexx" "$n"
for run in first second; do
  TZ_FILE="$root/$run.calls" BENCH_POOL_COUNT_FILE="$root/$run.pool" LD_PRELOAD="$counter" \
    regina "$root/timed.rexx" ACLDEMO 0 >"$root/$run.log"
  dbs=$(sed -n 's/^ACLMAN.1000 Found \([0-9]*\) databases on server$/\1/p' "$root/$run.log")
  echo "$run run, $dbs databases:"
  awk -v dbs="$dbs" -v pool="$(cat "$root/$run.pool")" '
    function seconds(t,  part) { split(t, part, ":"); return part[1] * 3600 + part[2] * 60 + part[3] }
    { start = seconds($2); end = seconds($3)
      time[$1] += end - start; calls[$1]++
      if (NR > 1) between += start - last
      last = end; if (NR == 1) first = start }
    END {
      printf "  %-24s %8s %10s %10s\n", "operation", "calls", "calls/db", "ms/db"
      for (op in time)
        printf "  %-24s %8d %10.2f %10.3f\n", op, calls[op], calls[op] / dbs, time[op] * 1000 / dbs | "sort -k4 -n -r"
      close("sort -k4 -n -r")
      printf "  %-24s %8s %10s %10.3f\n", "between calls", "", "", between * 1000 / dbs
      printf "  %-24s %8s %10s %10.3f\n", "in all", "", "", (last - first) * 1000 / dbs
      printf "  variable round trips a database besides the calls: %.1f\n", pool / dbs
    }' "$root/$run.calls"
done
