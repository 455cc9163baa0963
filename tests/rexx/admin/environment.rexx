/* EnvironmentVariableGet and EnvironmentVariableSet through the whole chain:
   a variable not set returns 1 and sets nothing, values round-trip, removal,
   a refused name is reported, a NOTES.INI written by hand keeps its comments
   and order, and a second REXX process setting variables at the same time
   loses none of its writes nor ours. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
data = value('NOTES_DATA', , 'ENVIRONMENT')
ini = data'/notes.ini'

/* NOTES.INI as an editor leaves it, before the runtime starts. */
hand.1 = '[Notes]'
hand.2 = '; kept: a comment'
hand.3 = 'Directory='data
hand.4 = ''
hand.5 = '# another comment'
hand.6 = 'Beta=2'
hand.7 = 'Alpha=1'
hand.0 = 7
do i = 1 to hand.0
  call lineout ini, hand.i
end
call lineout ini

fails = fails + expect('init', zephlink('NotesInit', 'Q'), 0)

drop got
r = zephlink('EnvironmentVariableGet', 'NeverSet', 'got')
fails = fails + expect('not set returns 1', r, 1)
fails = fails + expect('not set leaves the variable', symbol('GOT'), 'LIT')
fails = fails + expect('not set text', zephlink_last_error.2, 'ENVIRONMENTVARIABLEGET')

fails = fails + expect('set', zephlink('EnvironmentVariableSet', 'Alpha', 'one'), 0)
fails = fails + expect('set new', zephlink('EnvironmentVariableSet', ' Gamma ', ' spaced value '), 0)
fails = fails + expect('remove', zephlink('EnvironmentVariableSet', 'Beta', ''), 0)
fails = fails + expect('get case-blind', zephlink('EnvironmentVariableGet', 'GAMMA', 'got'), 0)
fails = fails + expect('value kept as given', got, ' spaced value ')
fails = fails + expect('removed', zephlink('EnvironmentVariableGet', 'beta', 'got'), 1)
fails = fails + expect('the ID NotesInit named', zephlink('EnvironmentVariableGet', 'KeyFileName', 'got'), 0)
fails = fails + expect('KeyFileName', got, 'user.id')

/* The whole file: hand-made lines where they were, new ones at the end. */
want.1 = '[Notes]'
want.2 = '; kept: a comment'
want.3 = 'Directory='data
want.4 = ''
want.5 = '# another comment'
want.6 = 'Alpha=one'
want.7 = 'KeyFileName=user.id'
want.8 = 'Gamma= spaced value '
want.0 = 8
n = 0
do while lines(ini) > 0
  n = n + 1
  line = linein(ini)
  fails = fails + expect('notes.ini line' n, line, want.n)
end
call stream ini, 'c', 'close'
fails = fails + expect('notes.ini lines', n, want.0)

/* Refused names and values are reported, not lost in silence. */
fails = fails + expect('name with =', zephlink('EnvironmentVariableSet', 'a=b', 'v'), 1123)
fails = fails + expect('name with = text', zephlink_last_error.2, 'Notes rc=1123')
fails = fails + expect('comment name', zephlink('EnvironmentVariableSet', ';x', 'v'), 1123)
fails = fails + expect('value with line end', zephlink('EnvironmentVariableSet', 'V', 'a'||'0a'x||'b'), 1124)
fails = fails + expect('value too long', zephlink('EnvironmentVariableSet', 'V', copies('v', 1024)), 1124)
fails = fails + expect('longest value', zephlink('EnvironmentVariableSet', 'V', copies('v', 1023)), 0)
fails = fails + expect('longest value back', zephlink('EnvironmentVariableGet', 'V', 'got'), 0)
fails = fails + expect('longest value whole', length(got), 1023)
fails = fails + expect('get without name', zephlink('EnvironmentVariableGet', '', 'got'), 300001)
fails = fails + expect('set without name', zephlink('EnvironmentVariableSet', ' ', 'v'), 300001)
fails = fails + expect('set too few', zephlink('EnvironmentVariableSet', 'V'), 100000)
fails = fails + expect('get bad variable', zephlink('EnvironmentVariableGet', 'V', '1x'), 200002)

/* Another REXX process sets its own variables while we set ours. */
child = data'/writer.rexx'
call lineout child, "call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'"
call lineout child, "if zephlink('NotesInit', 'Q') <> 0 then exit 1"
call lineout child, "call lineout '"data"/writer.ready', 'ready'"
call lineout child, "call lineout '"data"/writer.ready'"
call lineout child, "do w = 1 to 6000 while stream('"data"/go', 'c', 'query exists') = ''"
call lineout child, "  call zephlink 'Sleep', 0.001"
call lineout child, "end"
call lineout child, "bad = 0"
call lineout child, "do i = 1 to 60"
call lineout child, "  if zephlink('EnvironmentVariableSet', 'Child'i, i) <> 0 then bad = bad + 1"
call lineout child, "end"
call lineout child, "call zephlink 'NotesTerm'"
call lineout child, "call lineout '"data"/writer.done', bad"
call lineout child, "call lineout '"data"/writer.done'"
call lineout child
address system 'regina' child '>' data'/writer.out 2>&1 &'
/* Both start writing together: the writer waits for our go. */
do wait = 1 to 6000 while stream(data'/writer.ready', 'c', 'query exists') = ''
  call zephlink 'Sleep', 0.01
end
call lineout data'/go', 'go'
call lineout data'/go'
do i = 1 to 60
  if zephlink('EnvironmentVariableSet', 'Parent'i, i) <> 0 then fails = fails + 1
end
/* Wait for the writer's end (a bounded number of short pauses). */
do wait = 1 to 6000 while stream(data'/writer.done', 'c', 'query exists') = ''
  call zephlink 'Sleep', 0.01
end
fails = fails + expect('writer finished', stream(data'/writer.done', 'c', 'query exists') <> '', 1)
fails = fails + expect('writer failures', linein(data'/writer.done'), 0)
call stream data'/writer.done', 'c', 'close'
lost = 0
do i = 1 to 60
  if zephlink('EnvironmentVariableGet', 'Parent'i, 'got') <> 0 | got <> i then lost = lost + 1
  if zephlink('EnvironmentVariableGet', 'Child'i, 'got') <> 0 | got <> i then lost = lost + 1
end
fails = fails + expect('writes lost', lost, 0)

fails = fails + expect('term', zephlink('NotesTerm'), 0)
if fails > 0 then exit 1
say 'ok'
exit 0
