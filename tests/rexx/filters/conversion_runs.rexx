/* File2RichText and RichText2File through the conversion runs, with the test
   filters of tests/support/filters (talvtestimp, talvtestexp, talvtestnoentry
   in the stage's filter folder): the filter found in NOTES.INI by extension
   (any letter case, two dots, kind 0 or 2, options of the entry) or given
   explicitly (with and without options, "_" for "$", a path); the variable
   forms; the result codes and texts of every failure (no filter, a library
   that is missing, not a library or without the entry point, a filter that
   returns non-zero, crashes or hangs past FilterTimeLimit, a worker program
   that cannot be started); no temporary file is left, and a failed export
   keeps the old file. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
data = directory()
/* The relay worker is a copy of talvohst, so that the last case can take it away. */
stage = value('LD_LIBRARY_PATH', , 'ENVIRONMENT')
parse var stage stage ':' .
stage = left(stage, length(stage) - length('/lib'))
address system 'mkdir wbin && cp' stage'/bin/talvohst wbin/'
call value 'PATH', data'/wbin:'value('PATH', , 'ENVIRONMENT'), 'ENVIRONMENT'

call zephlink 'NotesInit', 'Q'
call zephlink 'EnvironmentVariableSet', 'EDITIMP1', 'Records,0,_TALVTESTIMP,,.REC,.RC2,'
call zephlink 'EnvironmentVariableSet', 'EDITIMP2', 'Tagged records,0,_TALVTESTIMP,  tagged  ,.TAG,'
call zephlink 'EnvironmentVariableSet', 'EDITIMP3', 'No comma after,0,_TALVTESTIMP,,.NCA'
call zephlink 'EnvironmentVariableSet', 'EDITEXP1', 'Records,0,_TALVTESTIMP,,.REC,'
call zephlink 'EnvironmentVariableSet', 'EDITEXP2', 'Records,2,_TALVTESTEXP,,.REC,.TAG,'
call zephlink 'EnvironmentVariableSet', 'FilterTimeLimit', '3'
call zephlink 'EnvironmentVariableSet', 'FilterProbe', 'the runtime runs'

/* Two text records, the second of odd length with its pad byte. */
recs = textRecord('Hello') || textRecord('UTF-8: ' || 'C3A9E282AC'x)
PABREF1 = '83040100'x
do f = 1 to 4
  call writeFile word('in.rec IN2.Rec two.dots.rc2 x.tag', f), recs
end
call writeFile 'x.none', recs
call writeFile 'x.nca', recs
call writeFile 'notalib.so', 'just text'

/* Import: lookup and explicit forms. file | library | options | form | wanted value */
cases = 'in.rec|||1|'c2x(PABREF1 || recs),
        'IN2.Rec|||1|'c2x(PABREF1 || recs),
        'two.dots.rc2|||1|'c2x(PABREF1 || recs),
        'x.tag|||1|'c2x(PABREF1 || textRecord('options=tagged') || recs),
        'x.none|_TALVTESTIMP||1|'c2x(PABREF1 || recs),
        'x.none|$TALVTESTIMP|opt|1|'c2x(PABREF1 || textRecord('options=opt') || recs),
        'x.none|'stage'/lib/talvorin/filters/talvtestimp.so||1|'c2x(PABREF1 || recs)
do i = 1 to words(cases)
  parse value word(cases, i) with file '|' library '|' options '|' form '|' wanted
  drop v.
  v = 'untouched'
  r = zephlink('File2RichText', file, 'v', library, options, form)
  fails = fails + expect('import' i file, r c2x(v), '0' wanted)
end
/* Options with blanks reach the filter whole. */
r = zephlink('File2RichText', 'x.none', 'v', '$TALVTESTIMP', 'a b', 1)
fails = fails + expect('options with a blank', r c2x(v), '0' c2x(PABREF1 || textRecord('options=a b') || recs))
r = zephlink('File2RichText', 'x.none', 'v', '_TALVTESTIMP', 'ini FilterProbe', 1)
fails = fails + expect('the filter calls the runtime', r c2x(v), '0' c2x(PABREF1 || textRecord('the runtime runs')))
/* Options without a library are not used: the entry's (none) hold. */
r = zephlink('File2RichText', 'in.rec', 'v', '', 'ignored', 1)
fails = fails + expect('options alone', r c2x(v), '0' c2x(PABREF1 || recs))

/* Variable forms: absent or any other value is the list form. */
do form = 1 to 3
  drop l.
  r = zephlink('File2RichText', 'in.rec', 'l', , , word('. 0 2', form))
  fails = fails + expect('list form' form, r l.0 c2x(l.1), '0 1' c2x(PABREF1 || recs))
end

/* Import failures: result, texts (lines 2...), variable untouched. */
NOTFOUND = 'Error, could not find a matching reference in NOTES.INI'
call checkImport 'no filter', 'x.none', '', '', 300001, 'x.none|Could not find a conversion DLL in the INI file that matched the file.|'NOTFOUND
call checkImport 'no comma after extension', 'x.nca', '', '', 300001, 'x.nca|Could not find a conversion DLL in the INI file that matched the file.|'NOTFOUND
call checkImport 'missing library', 'in.rec', '_NOSUCH', '', 2, '$NOSUCH|Error locating conversion DLL.|Error durring conversion'
call checkImport 'not a library', 'in.rec', './notalib.so', '', 11, './notalib.so|Error locating conversion DLL.|Error durring conversion'
call checkImport 'no entry point', 'in.rec', '_TALVTESTNOENTRY', '', 127, '$TALVTESTNOENTRY|Error finding conversion DLL entry point.|Error durring conversion'
call checkImport 'filter fails', 'in.rec', '_TALVTESTIMP', 'fail 7', 7, '$TALVTESTIMP|in.rec|*|fail 7|Conversion routine returned a non-zero return code.|Error durring conversion'
call checkImport 'status above a byte', 'in.rec', '_TALVTESTIMP', 'fail 300', 300, '$TALVTESTIMP|in.rec|*|fail 300|Conversion routine returned a non-zero return code.|Error durring conversion'
call checkImport 'written then failed', 'in.rec', '_TALVTESTIMP', 'partial 5', 5, '$TALVTESTIMP|in.rec|*|partial 5|Conversion routine returned a non-zero return code.|Error durring conversion'
call checkImport 'filter crashes', 'in.rec', '_TALVTESTIMP', 'crash', 139, 'Error durring conversion|Conversion run ended by signal 11'
call checkImport 'filter hangs', 'in.rec', '_TALVTESTIMP', 'hang', 640, 'Error durring conversion|Conversion run stopped after its time limit of 3 seconds'
call checkImport 'no such file', 'missing.rec', '', '', 2, '$TALVTESTIMP|missing.rec|*|Conversion routine returned a non-zero return code.|Error durring conversion'
fails = fails + expect('no file name', zephlink('File2RichText', '', 'v'), 300001)
fails = fails + expect('no variable', zephlink('File2RichText', 'in.rec', ''), 300002)
fails = fails + expect('no variable text', zephlink_last_error.3, 'Variable name is too long or is NULL')
fails = fails + expect('two strings', zephlink('File2RichText', 'in.rec'), 100000)

/* Export: by extension (kind 2 only), explicit, options; the file's mode. */
old = 'an older and longer file'
call writeFile 'out.rec', old
fails = fails + expect('export found', zephlink('RichText2File', recs, 'out.rec'), 0)
fails = fails + expect('export bytes', c2x(readFile('out.rec')), c2x(recs))
fails = fails + expect('export to OUT2.REC', zephlink('RichText2File', recs, 'OUT2.REC'), 0)
fails = fails + expect('export explicit', zephlink('RichText2File', recs, 'x.out', '_TALVTESTEXP', 'opt'), 0)
fails = fails + expect('export options', c2x(readFile('x.out')), c2x('options=opt' || '0a'x || recs))
address system 'stat -c %a x.out' with output stem mode.
fails = fails + expect('new file mode', mode.1, '644')
/* A new file's mode follows the program's umask, which the worker shares:
   another program, started under umask 027, exports the same records. */
call writeFile 'masked.rexx', "call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'; call zephlink 'NOTESINIT', 'Q';" ,
  "say zephlink('RichText2File', charin('out.rec', 1, chars('out.rec')), 'masked.out', '_TALVTESTEXP')"
address system 'umask 027 && regina' data'/masked.rexx' with output stem masked.
fails = fails + expect('export under umask 027', masked.1, 0)
address system 'stat -c %a masked.out' with output stem mode.
fails = fails + expect('new file mode under umask 027', mode.1, '640')
address system 'chmod 600 out.rec'
fails = fails + expect('export again', zephlink('RichText2File', recs, 'out.rec', '_TALVTESTEXP'), 0)
address system 'stat -c %a out.rec' with output stem mode.
fails = fails + expect('replaced file keeps its mode', mode.1, '600')

/* Export failures: the old file stays as it was. */
call checkExport 'no export filter', 'keep.none', '', '', 300001, 'keep.none|Could not find a conversion DLL in the INI file that matched the file.|'NOTFOUND
call checkExport 'missing library', 'keep.rec', '_NOSUCH', '', 2, '$NOSUCH|Error locating conversion DLL.|Error durring conversion'
call checkExport 'no entry point', 'keep.rec', '_TALVTESTNOENTRY', '', 127, '$TALVTESTNOENTRY|Error finding conversion DLL entry point.|Error durring conversion'
call checkExport 'filter fails', 'keep.rec', '_TALVTESTEXP', 'fail 9', 9, '$TALVTESTEXP|*|*|fail 9|Conversion routine returned a non-zero return code.|Error durring conversion'
call checkExport 'written then failed', 'keep.rec', '_TALVTESTEXP', 'partial 4', 4, '$TALVTESTEXP|*|*|partial 4|Conversion routine returned a non-zero return code.|Error durring conversion'
call checkExport 'filter crashes', 'keep.rec', '_TALVTESTEXP', 'crash', 139, 'Error durring conversion|Conversion run ended by signal 11'
call checkExport 'filter hangs', 'keep.rec', '_TALVTESTEXP', 'hang', 640, 'Error durring conversion|Conversion run stopped after its time limit of 3 seconds'
fails = fails + expect('no value', zephlink('RichText2File', '', 'keep.rec', '_TALVTESTEXP'), 300001)
fails = fails + expect('no value text', zephlink_last_error.3, 'Value to convert is NULL')
fails = fails + expect('file name of 101', zephlink('RichText2File', recs, copies('a', 97)'.rec'), 300002)
fails = fails + expect('no such folder', zephlink('RichText2File', recs, 'no/such/x.rec'), 300002)
fails = fails + expect('two strings', zephlink('RichText2File', recs), 100000)

/* talvohst's own command lines: a wrong mode or too few values end with 1. */
call trace 'O'
do c = 1 to 4
  line = translate(word('STARTUP_a_b Import2RT Import2RT_x_a Bogus_a_b_c', c), ' ', '_')
  address system 'talvohst' line '>/dev/null' with output stem ignored.
  fails = fails + expect('command line' c, rc, 1)
end
address system 'talvohst ExportRT2File NOSUCH' data'/nothing' data'/x.out' with output stem ignored.
fails = fails + expect('a run by hand: the load status', rc, 2)
call trace 'N'

/* A conversion run whose runtime cannot start (its NOTES.INI cannot be made). */
call value 'NOTES_INI', '/proc/none/notes.ini', 'ENVIRONMENT'
call checkImport 'no runtime in the run', 'in.rec', '_TALVTESTIMP', '', 2, 'Unable to start the Notes runtime for the conversion|Error durring conversion'

/* A worker program that cannot be started: the start status. */
address system 'rm wbin/talvohst'
r = zephlink('File2RichText', 'in.rec', 'v', , , 1)
fails = fails + expect('import without worker program', r zephlink_last_error.2, '2 Error durring conversion')
call writeFile 'keep.rec', old
r = zephlink('RichText2File', recs, 'keep.rec')
fails = fails + expect('export without worker program', r readFile('keep.rec'), '2' old)
call noTemporaryFiles 'the end'

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* One SIG_CD_TEXT record in the default font, padded to an even length. */
textRecord: procedure
  parse arg text
  n = 8 + length(text)
  record = '85FF'x || reverse(d2c(n, 2)) || '0100000A'x || text
  if n // 2 then record = record || '00'x
  return record

writeFile: procedure
  parse arg name, bytes
  call stream name, 'c', 'open write replace'
  call charout name, bytes
  call stream name, 'c', 'close'
  return

readFile: procedure
  parse arg name
  bytes = charin(name, 1, chars(name))
  call stream name, 'c', 'close'
  return bytes

/* The error texts from line 2 on, joined by "|"; "*" in wanted matches any line. */
checkTexts: procedure expose zephlink_last_error. fails
  parse arg what, wanted
  got = ''
  do t = 2 to zephlink_last_error.0
    line = zephlink_last_error.t
    if line == 'FILE2RICHTEXT' | line == 'RICHTEXT2FILE' then leave
    if left(line, 15) == 'Bad Parameter: ' then iterate
    parse var wanted want '|' rest
    if want == '*' then line = '*'
    wanted = rest
    got = got || '|' || line
  end
  return expect(what 'texts', substr(got, 2), arg(2))

checkImport: procedure expose fails recs data zephlink_last_error.
  parse arg what, file, library, options, code, texts
  v = 'untouched'
  r = zephlink('File2RichText', file, 'v', library, options, 1)
  fails = fails + expect(what, r v, code 'untouched')
  fails = fails + checkTexts(what, texts)
  call noTemporaryFiles what
  return

checkExport: procedure expose fails recs data zephlink_last_error. old
  parse arg what, file, library, options, code, texts
  call writeFile file, old
  r = zephlink('RichText2File', recs, file, library, options)
  fails = fails + expect('export' what, r readFile(file), code old)
  fails = fails + checkTexts('export' what, texts)
  call noTemporaryFiles 'export' what
  return

/* Nothing in the data directory's temporary folder, no file beside an output. */
noTemporaryFiles: procedure expose fails data
  parse arg what
  address system 'ls -A' data'/tmp; ls -A' data '| grep "^\." ; true' with output stem left.
  found = ''
  do l = 1 to left.0; found = found left.l; end
  fails = fails + expect(what 'leaves no temporary file', strip(found), '')
  return
