/* korvante's command line, its identity, and the runs that end early: the
   default manager database and log level, the manager database's name
   completed to NAME.NSF, log levels as filters, a missing manager database,
   a server without ServerKeyFileName, and a definition document that lacks a
   field korvante needs. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
SRV = 'CN=Srv1/O=Acme:MANAGER'

/* No arguments: ACLDEMO.NSF, every message. */
fails = fails + expect('make plain', aclcase('make', 'plain'), '')
fails = fails + expect('plain db', aclcase('database', 'plain/db.nsf', '| -Default-:READER | 'SRV), '')
out = aclcase('run', 'plain')
fails = fails + expect('plain exit', word(out, 1), 0)
fails = fails + startLines('plain', out)
fails = fails + expect('plain manager used', aclcase('find', out, '1000 closing ACLDEMO.NSF') > 0, 1)
fails = fails + expect('plain recorded', aclcase('find', out, '4000 creating: DB.NSF') > 0, 1)
fails = fails + expect('plain KeyFileName back', iniValue('plain', 'KeyFileName'), 'user.id')
fails = fails + expect('plain ServerKeyFileName', iniValue('plain', 'ServerKeyFileName'), 'server.id')

/* The manager database's name: any extension (of the last path part) becomes .NSF. */
names = 'central.xyz central central.nsf CENTRAL sub.d/mgr sub.d/mgr.old'
files = 'central.nsf central.nsf central.nsf central.nsf sub.d/mgr.nsf sub.d/mgr.nsf'
opened = 'CENTRAL.NSF CENTRAL.NSF CENTRAL.NSF CENTRAL.NSF SUB.D/MGR.NSF SUB.D/MGR.NSF'
do n = 1 to words(names)
  dir = 'named'n
  fails = fails + expect(dir 'make', aclcase('make', dir, word(files, n)), '')
  out = aclcase('run', dir, word(names, n))
  label = 'name' word(names, n)
  fails = fails + expect(label 'found', aclcase('find', out, '8000 ACL Manager Database not found, please check commandline'), 0)
  fails = fails + expect(label 'closed', aclcase('find', out, '1000 closing' word(opened, n)) > 0, 1)
end

/* Log levels: only the messages of that number and above. */
fails = fails + expect('make levels', aclcase('make', 'levels'), '')
fails = fails + expect('levels db', aclcase('database', 'levels/db.nsf', '| -Default-:READER | 'SRV), '')
call aclcase 'define', 'levels/ACLDEMO.NSF', 'levels/db.nsf', 'Srv1', '| -Default-:EDITOR | 'SRV
call aclcase 'run', 'levels'                                          /* records ACLDEMO.NSF */
levels = '0 1100 2000 4000 8000 8600 11000'
do n = 1 to words(levels)
  call aclcase 'setacl', 'levels/db.nsf', '| -Default-:READER | 'SRV     /* a difference each run */
  level = word(levels, n)
  out = aclcase('run', 'levels', 'ACLDEMO' level)
  fails = fails + expect('level' level 'exit', word(out, 1), 0)
  shown = numbers(out)
  wanted = ''
  do w = 1 to words('1000 1100 4000 8000 9000')
    number = word('1000 1100 4000 8000 9000', w)
    if number >= level then wanted = wanted number
  end
  fails = fails + expect('level' level 'numbers', shown, strip(wanted))
end

/* No manager database: the 8000 line, and a clean end. */
fails = fails + expect('make missing', aclcase('make', 'missing', '-'), '')
out = aclcase('run', 'missing', 'nothere 0')
fails = fails + expect('missing exit', word(out, 1), 0)
fails = fails + startLines('missing', out)
fails = fails + expect('missing lines', logLines(out, 6),,
  '8000 ACL Manager Database not found, please check commandline~8000 terminating ACL manager (')
fails = fails + expect('missing count', countstr('0A'x, out), 7)

/* A manager database without its views: no definition can be looked up, so
   none is made either (run after run). */
fails = fails + expect('make noviews', aclcase('make', 'noviews', '-'), '')
fails = fails + expect('noviews manager', zephlink('DatabaseCreate', 'noviews/ACLDEMO.NSF'), 0)
fails = fails + expect('noviews db', aclcase('database', 'noviews/db.nsf', '| -Default-:READER | 'SRV), '')
do run = 1 to 2
  out = aclcase('run', 'noviews')
  fails = fails + expect('noviews exit' run, word(out, 1), 0)
  fails = fails + expect('noviews skips db' run, aclcase('find', out, '8500 definitions of DB.NSF not readable, skipping it') > 0, 1)
  fails = fails + expect('noviews skips manager' run, aclcase('find', out, '8500 definitions of ACLDEMO.NSF not readable, skipping it') > 0, 1)
  fails = fails + expect('noviews 2000' run, aclcase('count', out, 2000), 0)
  fails = fails + expect('noviews 4000' run, aclcase('count', out, 4000), 0)
  fails = fails + expect('noviews documents' run, aclcase('documents', 'noviews/ACLDEMO.NSF', ''), '')
end

/* A manager database without the view of entries by unique ID: definitions
   are found by a formula search instead, with the same outcome. */
fails = fails + expect('make older', aclcase('make', 'older'), '')
call zephlink 'DatabaseOpen', 'older/ACLDEMO.NSF', 'mgr'
fails = fails + expect('older view', zephlink('DatabaseSearch', mgr, 'view', '$TITLE = "$EntriesByUniqueId"', ,,
                                              'DOC_CLASS_VIEW'), 0)
fails = fails + expect('older view found', view.0, 1)
fails = fails + expect('older view deleted', zephlink('DocDelete', mgr, view.1), 0)
call zephlink 'DatabaseClose', mgr
fails = fails + expect('older db', aclcase('database', 'older/db.nsf', 'A | -Default-:READER | 'SRV), '')
call aclcase 'define', 'older/ACLDEMO.NSF', 'older/db.nsf', 'Srv1', '[A] | -Default-:EDITOR [A] | 'SRV, '0'
out = aclcase('run', 'older')
fails = fails + expect('older applied', aclcase('find', out, '9000 changed ACL in DB.NSF') > 0, 1)
fails = fails + expect('older new role', aclcase('find', out, '1000 new role') > 0, 1)
fails = fails + expect('older ACL', aclcase('acl', 'older/db.nsf'), 'A | -Default-:EDITOR A | 'SRV)
again = aclcase('run', 'older')
fails = fails + expect('older second 4000', aclcase('count', again, 4000), 0)
fails = fails + expect('older second 1100', aclcase('count', again, 1100), 0)

/* A data directory without ServerKeyFileName: the current ID is the server's. */
address system 'mkdir flat'
out = aclcase('run', 'flat')
address system 'id -un' with output stem login.
fails = fails + expect('flat exit', word(out, 1), 0)
fails = fails + expect('flat ID', aclcase('find', out, '8000 Using ID File:  user.id') > 0, 1)
fails = fails + expect('flat server', aclcase('find', out, '8000 on Server:  'login.1) > 0, 1)
fails = fails + expect('flat ServerKeyFileName', iniValue('flat', 'ServerKeyFileName'), 'user.id')
fails = fails + expect('flat no manager', aclcase('find', out, '8000 ACL Manager Database not found, please check commandline') > 0, 1)

/* A definition without a field korvante needs ends the run where it is met. */
fails = fails + expect('make broken', aclcase('make', 'broken'), '')
fails = fails + expect('broken a', aclcase('database', 'broken/a.nsf', '| -Default-:READER | 'SRV), '')
fails = fails + expect('broken b', aclcase('database', 'broken/b.nsf', '| -Default-:READER | 'SRV), '')
call aclcase 'define', 'broken/ACLDEMO.NSF', 'broken/a.nsf', 'Srv1', '| -Default-:READER | 'SRV
call zephlink 'DatabaseOpen', 'broken/ACLDEMO.NSF', 'mgr'
call zephlink 'DatabaseSearch', mgr, 'found', 'SELECT Form = "Database"'
call zephlink 'DocRead', mgr, found.1, 'doc'
do k = 1 to doc.2.0
  if doc.2.k.1 == 'Title' then doc.2.k.5 = 'DELETE'
end
fails = fails + expect('broken write', zephlink('DocWrite', mgr, 'doc', 'UPDATE'), 0)
call zephlink 'DatabaseClose', mgr
out = aclcase('run', 'broken')
fails = fails + expect('broken exit', word(out, 1), 1)
fails = fails + expect('broken field', aclcase('find', out, '11000 Did not find Title in Document') > 0, 1)
fails = fails + expect('broken shown line', pos('0A'x'Field not found  : Errorline: ', out) > 0, 1)
fails = fails + expect('broken stops', aclcase('find', out, '1000 opening B.NSF'), 0)
fails = fails + expect('broken no end line', countstr('terminating ACL manager', out), 0)
fails = fails + expect('broken KeyFileName', iniValue('broken', 'KeyFileName'), 'user.id')

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* The first lines of every run. */
startLines: procedure
  parse arg label, out
  return expect(label 'start', logLines(out, 1, 5),,
    '1000 registered Notes APIs rc: 0~8000 ACL MANAGER VERSION 1.03b (~1000 Current ID File:user.id',
    || '~8000 Using ID File:  server.id~8000 on Server:  Srv1')

/* logLines out, first [, last]: those lines, "~" between, without "ACLMAN.",
   the date and time of the version and end lines left out. */
logLines: procedure
  parse arg out, first, last
  parse var out . '0A'x out
  text = ''
  do n = 1 while out \== ''
    parse var out line '0A'x out
    if n < first | (last \== '' & n > last) then iterate
    if left(line, 7) == 'ACLMAN.' then line = substr(line, 8)
    parse var line start '(' .
    if pos('(', line) > 0 then line = start'('
    text = text'~'line
  end
  return substr(text, 2)

/* The message numbers of a run's lines, each once, in ascending order. */
numbers: procedure
  parse arg out
  parse var out . '0A'x out
  found = ''
  do while out \== ''
    parse var out 'ACLMAN.' number . '0A'x out
    if number \== '' & wordpos(number, found) = 0 then found = found number
  end
  sorted = ''
  do while words(found) > 0
    low = word(found, 1)
    do w = 2 to words(found)
      if word(found, w) < low then low = word(found, w)
    end
    sorted = sorted low
    found = delword(found, wordpos(low, found), 1)
  end
  return strip(sorted)
