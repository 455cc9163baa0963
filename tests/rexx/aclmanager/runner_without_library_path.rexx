/* The installed package is found without LD_LIBRARY_PATH: korvante loads
   it from its own installation, and a REXX program run by plain regina finds
   it through REGINA_ADDON_DIR naming the installation's lib directory (with
   the installation's bin off PATH too: the worker is found beside the
   library). */
fails = 0
address system 'command -v korvante' with output stem found.
bin = left(found.1, lastpos('/', found.1) - 1)
lib = left(bin, lastpos('/', bin))'lib'
clean = 'env -u LD_LIBRARY_PATH -u REGINA_ADDON_DIR PATH=/usr/bin:/bin'

address system clean found.1 'nothere 0' with output stem out.
fails = fails + expect('korvante exit', rc, 0)
fails = fails + expect('korvante registered', out.1, 'ACLMAN.1000 registered Notes APIs rc: 0')
fails = fails + expect('korvante ran', out.6, 'ACLMAN.8000 ACL Manager Database not found, please check commandline')

call lineout 'tiny.rexx', "call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'"
call lineout 'tiny.rexx', "say zephlink('NotesInit', 'QUIET') zephlink('RxVersion', 'v') zephlink('NotesTerm')"
call lineout 'tiny.rexx'
address system clean 'REGINA_ADDON_DIR='lib 'regina ./tiny.rexx' with output stem out.
fails = fails + expect('program exit', rc, 0)
fails = fails + expect('program calls', out.1, '0 0 0')

if fails > 0 then exit 1
say 'ok'
exit 0
