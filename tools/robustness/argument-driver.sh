#!/bin/sh
# A long run of the argument driver over every operation: installs the build's
# stage, puts its bin on PATH and runs talvorin-argument-driver with the rest of
# the arguments (default: 1000 calls per operation, seed 1). See docs/robustness.md.
# Usage: tools/robustness/argument-driver.sh [BUILD_DIRECTORY] [driver options...]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=build-sanitized
case "${1:-}" in -*|"") ;; *) build=$1; shift ;; esac
build=$(cd "$root" && cd "$build" && pwd)
cmake --install "$build" --prefix "$build/stage" >/dev/null
export PATH="$build/stage/bin:$PATH"
export LD_LIBRARY_PATH="$build/stage/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export ASAN_OPTIONS="suppressions=$root/tests/sanitizer/asan.supp${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
[ $# -gt 0 ] || set -- --calls 1000 --seed 1
exec "$build/robustness/talvorin-argument-driver" "$@"
