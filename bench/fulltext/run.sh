#!/bin/sh
# The whole full-text benchmark: the C half (FTIndex against raw FTS5 inserts,
# 20 queries through FTSearch against raw MATCH, the update after 100 changed
# documents), then the REXX half on the same files (the 20 queries through
# ZEPHLINK, relay and worker against raw MATCH again).
# Usage: bench/fulltext/run.sh BUILD_DIRECTORY [DOCUMENTS]   (default 10000)
set -eu
build=$(cd "$1" && pwd)
documents=${2:-10000}
here=$(cd "$(dirname "$0")" && pwd)
stage="$build/stage"
cmake --install "$build" --prefix "$stage" >/dev/null
data=$(mktemp -d "${TMPDIR:-/tmp}/fulltext-bench.XXXXXX")
trap 'rm -rf "$data"' EXIT
"$build/bench/fulltext/fulltext_bench" "$documents" --keep "$data"
export NOTES_DATA="$data"
export HOME="$data"
unset NOTES_INI
export LD_LIBRARY_PATH="$stage/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export PATH="$stage/bin:$build/bench/fulltext:$PATH"
cd "$data"
regina "$here/fulltext_bench.rexx"
