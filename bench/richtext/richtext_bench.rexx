/* The rich-text benchmark's REXX side: Text2RichText of a text file, then
   RichText2ASCII of the value wrapped at 80, each through ZEPHLINK, the relay,
   the worker and the runtime; every step the best of the given number of runs.
   Usage: regina richtext_bench.rexx FILE [RUNS]
   Prints: bytes, seconds of Text2RichText, seconds of RichText2ASCII, value bytes */
parse arg file runs .
if runs = '' then runs = 3
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
if zephlink('NOTESINIT', 'Q') <> 0 then exit 1
text = charin(file, 1, chars(file))
call stream file, 'c', 'close'
best.1 = 1e9; best.2 = 1e9
do r = 1 to runs
  drop rich plain
  call time 'R'
  if zephlink('Text2RichText', text, 'rich') <> 0 then exit 2
  best.1 = min(best.1, time('E'))
  call time 'R'
  if zephlink('RichText2ASCII', rich, 'plain', , 80) <> 0 then exit 3
  best.2 = min(best.2, time('E'))
end
call zephlink 'NOTESTERM'
say length(text) best.1 best.2 length(rich)
