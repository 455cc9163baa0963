#!/bin/sh
# Runs the filter benchmark on the filter libraries of a build directory.
# Usage: bench/filters/run.sh [BUILD_DIRECTORY] [MEGABYTES] [REPEAT]
set -eu
build=${1:-build}
exec "$build/bench/filters/filters_bench" "$build/filters/html/htmlimp.so" "$build/filters/html/htmlexp.so" \
  "$build/filters/docx/docxexp.so" "${2:-5}" "${3:-5}"
