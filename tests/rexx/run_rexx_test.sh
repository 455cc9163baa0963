#!/bin/sh
# Runs one end-to-end REXX test: a fresh data directory, the staged package on
# the library path and PATH, the shared checking routines on REGINA_MACROS.
# Usage: run_rexx_test.sh STAGE_PREFIX SCRIPT
# TALVORIN_REGINA_PRELOAD, when set, is preloaded into regina alone (the
# sanitizer runtime of a sanitized build, docs/robustness.md).
set -eu
stage=$(cd "$1" && pwd)
script=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
here=$(cd "$(dirname "$0")" && pwd)
data=$(mktemp -d "${TMPDIR:-/tmp}/talvorin-test.XXXXXX")
trap 'rm -rf "$data"' EXIT
export NOTES_DATA="$data"
export HOME="$data"
unset NOTES_INI
export LD_LIBRARY_PATH="$stage/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export PATH="$stage/bin:$PATH"
export REGINA_MACROS="$here/lib"
cd "$data"
if [ -n "${TALVORIN_REGINA_PRELOAD:-}" ]; then
  env LD_PRELOAD="$TALVORIN_REGINA_PRELOAD" regina "$script"
else
  regina "$script"
fi
