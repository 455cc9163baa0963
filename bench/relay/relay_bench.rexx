/* The relay benchmark's REXX side: round trips per second of RXVERSION
   through the relay, and of the in-process baseline INPROC.
   Usage: regina relay_bench.rexx [calls]   Prints: relay-rate inproc-rate */
parse arg calls .
if calls = '' then calls = 20000
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
call RxFuncAdd 'INPROC', 'BENCHINPROC', 'INPROC'
if zephlink('NOTESINIT', 'Q') <> 0 then exit 1
call zephlink 'RXVERSION', 'v'          /* warm up */
call time 'R'
do i = 1 to calls
  call zephlink 'RXVERSION', 'v'
end
relay = calls / max(time('E'), 0.000001)
call inproc 'v'
call time 'R'
do i = 1 to calls
  call inproc 'v'
end
inproc = calls / max(time('E'), 0.000001)
call zephlink 'NOTESTERM'
say format(relay, , 0) format(inproc, , 0)
