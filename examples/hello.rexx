/* hello.rexx: the smallest complete TALVORIN program.
   Registers ZEPHLINK, starts a Notes session, asks for the package version,
   shows what a failing call leaves in ZEPHLINK_LAST_ERROR, ends the session. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'

rc = zephlink('NotesInit')
if rc <> 0 then do
  say 'NotesInit failed with' rc
  exit 1
end

call zephlink 'RxVersion', 'version'
say 'TALVORIN version' version

/* A variable name may not begin with a digit: this call fails on purpose. */
rc = zephlink('RxVersion', '1version')
say 'RxVersion with a bad variable name returned' rc
do i = 1 to zephlink_last_error.0
  say '  ZEPHLINK_LAST_ERROR.'i '=' zephlink_last_error.i
end

rc = zephlink('NotesTerm')
say 'NotesTerm returned' rc
exit 0
