/* The call contract seen from REXX: the result codes, the NotesInit gate and
   the lines of ZEPHLINK_LAST_ERROR for each family of outcome. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0

r = zephlink()
fails = fails + expect('no arguments', r, 100000)
fails = fails + lines('no arguments', '100000', 'Not enough parameters to the function')

r = zephlink('Foo')
fails = fails + lines('unknown name', '70002', 'Invalid function, function not found in table', 'FOO',,
                      'The previous entry is not a valid function name')

gate = 'Must use NOTESINIT before any other Notes API function.'
r = zephlink('RXVERSION', 'ver')
fails = fails + expect('gate result', r, 70000)
fails = fails + lines('gate', '70000', gate, 'Must use NotesInit before any other function')
fails = fails + expect('gate leaves variable', symbol('VER'), 'LIT')
r = zephlink('NOTESTERM')
fails = fails + lines('gate NOTESTERM', '70000', gate, 'Must use NotesInit before any other function')

r = zephlink(' notesinit ', 'Q')
fails = fails + expect('trimmed notesinit', r, 0)
fails = fails + lines('success keeps stem', '70000', gate, 'Must use NotesInit before any other function')

r = zephlink('NotesInit', 'quiet')
fails = fails + lines('init twice', '70001', 'Notes already initialized, recommend using NotesTerm and then NotesInit',,
                      'NOTES has already been Initialized', 'NOTESINIT',,
                      'Previous function terminated with a non-zero return code.')

r = zephlink('RxVersion', ' ver ')
fails = fails + expect('rxversion result', r, 0)
fails = fails + expect('rxversion value', ver, '1.2')
fails = fails + expect('rxversion leaves stem', zephlink_last_error.1, '70001')

r = zephlink('RXVERSION')
fails = fails + lines('too few arguments', '100000', 'Not enough parameters to the function', 'RXVERSION',,
                      'Previous function terminated with a non-zero return code.')

r = zephlink('RXVERSION', '1abc')
fails = fails + expect('bad variable name', r, 200001)
fails = fails + expect('bad variable text', zephlink_last_error.2,,
                       'Error setting a REXX variable name specified in parameter: 1')
r = zephlink('RXVERSION', copies('v', 251))
fails = fails + expect('variable name of 251', r, 200001)

r = zephlink('NOTESTERM')
fails = fails + expect('notesterm', r, 0)
r = zephlink('RXVERSION', 'ver')
fails = fails + expect('gate after notesterm', r, 70000)
r = zephlink('NOTESINIT', 'q')
fails = fails + expect('init in a new worker', r, 0)
r = zephlink('NOTESTERM')
fails = fails + expect('second notesterm', r, 0)

if fails > 0 then exit 1
say 'ok'
exit 0

/* lines label, line1, line2, ...: ZEPHLINK_LAST_ERROR holds exactly these lines. */
lines: procedure expose zephlink_last_error.
  label = arg(1)
  bad = expect(label 'line 0', zephlink_last_error.0, arg() - 1)
  do i = 2 to arg()
    j = i - 1
    bad = bad + expect(label 'line' i - 1, zephlink_last_error.j, arg(i))
  end
  return bad > 0
