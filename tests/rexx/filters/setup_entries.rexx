/* talvorin-setup lists the bundled filters in a new NOTES.INI (EDITIMP1 to 5,
   EDITEXP1 to 5), and a program using that directory finds the text filter
   by extension; an existing NOTES.INI gains the entries only with
   --add-filters, after its own, without repeating a listed library, and a
   second run adds nothing. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
here = directory()
address system 'talvorin-setup sd > /dev/null'
fails = fails + expect('setup', rc, 0)
wanted = 'EDITIMP1=Plain text (UTF-8),0,_TEXTIMP,,.TXT,',
         'EDITIMP2=HTML,0,_HTMLIMP,,.HTM,.HTML,',
         'EDITIMP3=Markdown,0,_MDIMP,,.MD,',
         'EDITIMP4=Rich Text Format,0,_RTFIMP,,.RTF,',
         'EDITIMP5=Word document,0,_DOCXIMP,,.DOCX,',
         'EDITIMP6=(none)',
         'EDITEXP1=Plain text (UTF-8),2,_TEXTEXP,,.TXT,',
         'EDITEXP5=Word document,2,_DOCXEXP,,.DOCX,',
         'EDITEXP6=(none)'
call checkEntries 'new', here'/sd', wanted

/* A program on that directory: the .TXT entries lead to the text filter. */
call value 'NOTES_DATA', here'/sd', 'ENVIRONMENT'
call zephlink 'NotesInit', 'Q'
call charout 'a.txt', 'one line' || '0a'x
call stream 'a.txt', 'c', 'close'
fails = fails + expect('import by the new entries', zephlink('File2RichText', 'a.txt', 'v', , , 1), 0)
fails = fails + expect('export by the new entries', zephlink('RichText2File', v, 'b.txt'), 0)
fails = fails + expect('text back', charin('b.txt', 1, 100), 'one line' || '0a'x)
call zephlink 'NotesTerm'

/* An existing NOTES.INI: setup leaves it alone; --add-filters adds after its own entries. */
address system 'mkdir ed'
old = '[Notes]' || '0a'x || 'EDITIMP1=Mine,0,_MINE,,.XYZ,' || '0a'x || 'EDITIMP2=Text,0,_textimp,,.TXT,' || '0a'x
call charout 'ed/notes.ini', old
call stream 'ed/notes.ini', 'c', 'close'
call trace 'O'  /* the refused setup's return code is no trace line */
address system 'talvorin-setup ed > /dev/null 2>&1'
fails = fails + expect('setup refuses', rc, 1)
fails = fails + expect('untouched', charin('ed/notes.ini', 1, 1000), old)
call stream 'ed/notes.ini', 'c', 'close'
do run = 1 to 2
  address system 'talvorin-setup --add-filters ed' with output stem said.
  fails = fails + expect('add run' run, rc said.1, 0 'Filter entries added:' word(9 0, run))
  call checkEntries 'added' run, here'/ed',,
    'EDITIMP1=Mine,0,_MINE,,.XYZ, EDITIMP2=Text,0,_textimp,,.TXT, EDITIMP3=HTML,0,_HTMLIMP,,.HTM,.HTML,',
    'EDITIMP6=Word document,0,_DOCXIMP,,.DOCX, EDITIMP7=(none) EDITEXP1=Plain text (UTF-8),2,_TEXTEXP,,.TXT,',
    'EDITEXP6=(none)'
end
address system 'talvorin-setup --add-filters nowhere 2>/dev/null'
fails = fails + expect('no NOTES.INI to add to', rc (stream('nowhere/notes.ini', 'c', 'query exists') == ''), '1 1')
if fails > 0 then exit 1
say 'ok'
exit 0

/* wanted: blank-separated NAME=value pairs, a value running up to the next " EDIT". */
checkEntries: procedure expose fails
  parse arg what, directory, wanted
  do while wanted \= ''
    parse var wanted name '=' value ' EDIT' +0 wanted
    fails = fails + expect(what name, iniValue(directory, strip(name)), value)
  end
  return
