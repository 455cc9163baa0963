#!/bin/sh
# Runs korvante in a server data directory and sends it a signal once its log
# holds a given text a given number of times (or once it has ended), then
# waits for korvante and for its worker to be gone. SIGNAL EDIT instead stops
# korvante there, runs the REXX program PROGRAM in the directory and lets
# korvante go on; what korvante had logged by then is in interrupted.before.
# Usage: definitions_interrupt.sh DIRECTORY SIGNAL COUNT TEXT [PROGRAM]
# Leaves korvante's output in DIRECTORY/interrupted.out and its exit code in
# DIRECTORY/interrupted.rc.
set -u
cd "$1" || exit 2
signal=$2
count=$3
text=$4

# A sanitized build preloads its runtime into regina and what it starts; only
# korvante and regina get it here (ps, among others, hangs under it).
preload=${LD_PRELOAD:-}
unset LD_PRELOAD
running() { [ -d "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }

: >interrupted.out
# A simple command, so that $! is korvante itself.
if [ -n "$preload" ]; then
  NOTES_DATA=$(pwd) LD_PRELOAD="$preload" korvante >interrupted.out 2>&1 &
else
  NOTES_DATA=$(pwd) korvante >interrupted.out 2>&1 &
fi
korvante=$!
# Bounded: about ten seconds, far beyond a run of korvante here.
tries=0
while running "$korvante" && [ "$(grep -c -F -- "$text" interrupted.out)" -lt "$count" ] && [ $tries -lt 5000 ]; do
  sleep 0.002
  tries=$((tries + 1))
done
workers=$(pgrep -P "$korvante")
if [ "$signal" = EDIT ]; then
  kill -STOP "$korvante"
  cp interrupted.out interrupted.before
  if [ -n "$preload" ]; then NOTES_DATA=$(pwd) LD_PRELOAD="$preload" regina "$5"; else NOTES_DATA=$(pwd) regina "$5"; fi
  kill -CONT "$korvante"
else
  kill "-$signal" "$korvante" 2>/dev/null
fi
wait "$korvante"
echo $? >interrupted.rc
# A worker whose korvante was killed ends by itself after the operation it is in.
for worker in $workers; do
  tries=0
  while running "$worker" && [ $tries -lt 1000 ]; do
    sleep 0.01
    tries=$((tries + 1))
  done
done
exit 0
