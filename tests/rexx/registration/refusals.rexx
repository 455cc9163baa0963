/* What registration and the IDs it makes refuse, through the whole chain: a
   wrong certifier password, an existing file as the new ID file (left as it
   is), a session started under an ID of another organization, an expired one
   or one edited by hand (name, keys, certificate); and where passwords never
   appear: the ID files, the directory, the
   log, NOTES.INI, the error texts, the processes' arguments. ID files and
   the log are mode 0600. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
data = value('NOTES_DATA', , 'ENVIRONMENT')
rootPass = 'Root-Secret 4711'
userPass = 'Ann pass phrase 9'
wrongPass = 'Wrong-Guess 0815'
make = 'FREGCREATEIDFILENOW FREGCREATEADDRBOOKENTRY'
t = 'KFM_IDFILE_TYPE_STD'
fails = fails + expect('init', zephlink('NotesInit', 'Q'), 0)
fails = fails + expect('organization', zephlink('RegNewCertifier', '', 'KFM_IDFILE_TYPE_ORG', '', '', 'Acme', '',,
                       rootPass, 'acme.id', '', '', '', make), 0)
acme.1 = 'acme.id'; acme.3 = rootPass; acme.4 = 'reg.log'
fails = fails + expect('server', zephlink('RegNewServer', 'acme', t, '', 'Hub', '', '', 'hub.id', '', '', '', '',,
                       '', '', make), 0)
fails = fails + expect('user', zephlink('RegNewWorkstation', 'acme', t, '', 'Lee', 'Ann', '', userPass, 'ann.id',,
                       '', '', '', 'MAILSYSTEM_NONE', '', '', '', make), 0)
address system 'env -u LD_PRELOAD ps -eo args' with output stem ps.  /* ps is not instrumented: no sanitizer preload */
shown = ''
do i = 1 to ps.0; shown = shown ps.i; end
fails = fails + expect('no password in any process argument', pos(rootPass, shown) pos(userPass, shown), '0 0')

/* A wrong certifier password builds no context. */
bad.1 = 'acme.id'; bad.3 = wrongPass
fails = fails + expect('wrong certifier password', zephlink('RegNewWorkstation', 'bad', t, '', 'Ray', 'Bob', '',,
                       '', 'bob.id', '', '', '', 'MAILSYSTEM_NONE', '', '', '', make), 300001)
texts = errorTexts()
fails = fails + expect('wrong password text', pos('Wrong password (passwords are case sensitive)', texts) > 0, 1)
fails = fails + expect('no password in the texts', pos(wrongPass, texts) pos(rootPass, texts), '0 0')
fails = fails + expect('nothing made', stream(data'/bob.id', 'c', 'query exists'), '')
bad.3 = ''
fails = fails + expect('no certifier password', zephlink('RegNewWorkstation', 'bad', t, '', 'Ray', 'Bob', '', '',,
                       'bob.id', '', '', '', 'MAILSYSTEM_NONE', '', '', '', make), 300001)
fails = fails + expect('a user ID certifies nothing', zephlink('RegNewWorkstation', 'ann', t, '', 'Ray', 'Bob',,
                       '', '', 'bob.id', '', '', '', 'MAILSYSTEM_NONE', '', '', '', make), 300001)
ann.1 = 'ann.id'; ann.3 = userPass
fails = fails + expect('a user ID certifies nothing', zephlink('RegNewWorkstation', 'ann', t, '', 'Ray', 'Bob',,
                       '', '', 'bob.id', '', '', '', 'MAILSYSTEM_NONE', '', '', '', make), 300001)
fails = fails + expect('its text', pos('not a certified organization or organizational unit certifier',,
                       errorTexts()) > 0, 1)

/* An existing file is never made the new ID file. */
files = 'ann.id notes.ini names.nsf'
do while files <> ''
  parse var files file files
  before = charin(data'/'file, 1, chars(data'/'file))
  call stream data'/'file, 'c', 'close'
  fails = fails + expect('over' file, zephlink('RegNewWorkstation', 'acme', t, '', 'Other', 'Al', '', '', file, '',,
                         '', '', 'MAILSYSTEM_NONE', '', '', '', make), 5891)
  fails = fails + expect('over' file 'message', zephlink_last_error.2, 'The ID file' file 'exists already; it is',
                         'left as it is.')
  after = charin(data'/'file, 1, chars(data'/'file))
  call stream data'/'file, 'c', 'close'
  fails = fails + expect(file 'unchanged', after == before, 1)
end
fails = fails + expect('no directory entry for the refused', zephlink('RegNewWorkstation', 'acme', t, '', 'Other',,
                       'Al', '', '', 'al.id', '', '', '', 'MAILSYSTEM_NONE', '', '', '', make), 0)

/* Another organization's user, and an expired one. */
fails = fails + expect('other organization', zephlink('RegNewCertifier', '', 'KFM_IDFILE_TYPE_ORG', '', '',,
                       'Globex', '', '', 'globex.id', '', '', '', 'FREGCREATEIDFILENOW'), 0)
globex.1 = 'globex.id'
fails = fails + expect('its user', zephlink('RegNewWorkstation', 'globex', t, '', 'Gus', '', '', '', 'gus.id', '',,
                       '', '', 'MAILSYSTEM_NONE', '', '', '', 'FREGCREATEIDFILENOW'), 0)
day = date('B', '20200101', 'S') + 1721426
acme.2 = reverse(x2c(d2x(0, 8))) || reverse(x2c(d2x(day, 8)))
fails = fails + expect('expired user', zephlink('RegNewWorkstation', 'acme', t, '', 'Old', '', '', '', 'old.id', '',,
                       '', '', 'MAILSYSTEM_NONE', '', '', '', 'FREGCREATEIDFILENOW'), 0)
drop acme.2
fails = fails + expect('term', zephlink('NotesTerm'), 0)

/* Sessions under those IDs, the server being Hub. */
cases = 'ann.id 0 CN=Ann Lee/O=Acme;gus.id 5898 The ID is certified by an organization this server does not trust;' ||,
        'old.id 5897 The ID''s certificate has expired;hub.id 0 CN=Hub/O=Acme'
do while cases <> ''
  parse var cases file code wanted ';' cases
  call writeIni 'KeyFileName='file, 'ServerKeyFileName=hub.id'
  rc = zephlink('NotesInit', 'Q')
  fails = fails + expect('session as' file, rc, code)
  if code = 0 then do
    call zephlink 'UserInfo', 'user'
    fails = fails + expect('session as' file 'user', user, wanted)
    call zephlink 'NotesTerm'
  end
  else do
    fails = fails + expect('session as' file 'status', pos('Notes rc='code, errorTexts()) > 0, 1)
    texts.code = wanted
  end
end
/* The texts of those statuses, from a session that runs. */
call writeIni 'KeyFileName=ann.id', 'ServerKeyFileName=hub.id'
fails = fails + expect('init again', zephlink('NotesInit', 'Q'), 0)
do code = 5897 to 5898
  fails = fails + expect('text of' code, zephlink('OSLoadString', code, 'text'), 0)
  fails = fails + expect('text of' code 'is', text, texts.code)
end
/* This server trusts no certifier of another organization either. */
fails = fails + expect('foreign certifier', zephlink('RegNewWorkstation', 'globex', t, '', 'Hal', '', '', '',,
                       'hal.id', '', '', '', 'MAILSYSTEM_NONE', '', '', '', 'FREGCREATEIDFILENOW'), 300001)
fails = fails + expect('foreign certifier status', pos('Notes rc=5898', errorTexts()) > 0, 1)
fails = fails + expect('own certifier', zephlink('RegNewWorkstation', 'acme', t, '', 'Hal', '', '', '', 'hal.id',,
                       '', '', '', 'MAILSYSTEM_NONE', '', '', '', 'FREGCREATEIDFILENOW'), 0)
fails = fails + expect('term', zephlink('NotesTerm'), 0)

/* IDs edited by hand, their check line made to fit again: refused by what
   the certificates say. */
fails = fails + expect('init for bob', zephlink('NotesInit', 'Q'), 0)
fails = fails + expect('bob', zephlink('RegNewWorkstation', 'acme', t, '', 'Ray', 'Bob', '', '', 'bob.id', '', '',,
                       '', 'MAILSYSTEM_NONE', '', '', '', 'FREGCREATEIDFILENOW'), 0)
fails = fails + expect('term', zephlink('NotesTerm'), 0)
call readId 'hub.id', 'hub.'
call readId 'bob.id', 'bob.'
edits = 'name changed|name|CN=Hub2/O=Acme;' ||,
        'key pair swapped|public_key|'bob.public_key'|private_key|'bob.private_key';' ||,
        'public key swapped|public_key|'bob.public_key';' ||,
        'certificate byte flipped|certificates|'flippedSignature(hub.certificates)';' ||,
        'certificate of another ID|certificates|'bob.certificates
do while edits <> ''
  parse var edits label '|' edit ';' edits
  call writeId 'edited.id', 'hub.', edit
  call writeIni 'KeyFileName=edited.id', 'ServerKeyFileName=hub.id'
  fails = fails + expect(label, zephlink('NotesInit', 'Q'), 5896)
end
call writeId 'edited.id', 'hub.', ''
fails = fails + expect('unedited copy', zephlink('NotesInit', 'Q'), 0)
fails = fails + expect('term', zephlink('NotesTerm'), 0)

/* Where the passwords never are. */
address system 'ls' data with output stem file.
do i = 1 to file.0
  bytes = charin(data'/'file.i, 1, chars(data'/'file.i))
  call stream data'/'file.i, 'c', 'close'
  do p = 1 to 2
    secret = rootPass
    if p = 2 then secret = userPass
    found = pos(translate(secret), translate(bytes)) + pos(c2x(secret), translate(bytes))
    fails = fails + expect(file.i 'holds no password' p, found, 0)
  end
  if right(file.i, 3) == '.id' | file.i == 'reg.log' then do
    address system 'stat -c %a' data'/'file.i with output stem mode.
    fails = fails + expect(file.i 'mode', mode.1, 600)
  end
end
fails = fails + expect('the log was written', stream(data'/reg.log', 'c', 'query exists') <> '', 1)

if fails > 0 then exit 1
say 'ok'
exit 0

/* NOTES.INI with these lines (and the data directory), written by hand. */
writeIni: procedure expose data
  ini = data'/notes.ini'
  call stream ini, 'c', 'open write replace'
  call lineout ini, '[Notes]'
  call lineout ini, 'Directory='data
  do i = 1 to arg(); call lineout ini, arg(i); end
  call stream ini, 'c', 'close'
  return

/* The fields of an ID file into stem.name ("-" in a name as "_"; stem.order:
   the names in order). */
readId: procedure expose data hub. bob.
  parse arg file, stem
  names = ''
  call value stem'!header', linein(data'/'file, 1)
  do while lines(data'/'file) > 0
    parse value linein(data'/'file) with name ': ' rest
    name = translate(name, '_', '-')
    call value stem || name, rest
    names = names name
  end
  call stream data'/'file, 'c', 'close'
  call value stem'!order', names
  return

/* Writes stem's ID with the edits (field|value|field|value...) and a check
   line that fits the edited text. */
writeId: procedure expose data hub. bob.
  parse arg file, stem, edits
  do while edits <> ''
    parse var edits name '|' newValue '|' edits
    call value 'NEW.'name, newValue
  end
  text = value(stem'!header') || '0a'x
  order = value(stem'!order')
  do w = 1 to words(order)
    name = word(order, w)
    if name == 'check' then iterate
    v = value(stem || name)
    if symbol('NEW.'name) == 'VAR' then v = value('NEW.'name)
    text = text || translate(name, '-', '_')': 'v || '0a'x
  end
  tmp = data'/edit.tmp'
  address system 'rm -f' tmp data'/'file
  call charout tmp, text
  call stream tmp, 'c', 'close'
  address system 'sha256sum' tmp with output stem sum.
  call charout data'/'file, text || 'check:' word(sum.1, 1) || '0a'x
  call stream data'/'file, 'c', 'close'
  address system 'chmod 600' data'/'file
  return

/* The chain with one hexadecimal digit of the first certificate's signature changed. */
flippedSignature: procedure expose data
  parse arg first rest
  tmp = data'/cert.tmp'
  address system 'echo' first '| base64 -d >' tmp
  cert = charin(tmp, 1, chars(tmp))
  call stream tmp, 'c', 'close'
  at = pos('signature: ', cert) + 11
  digit = substr(cert, at, 1)
  cert = overlay(translate(digit, '1032547698badcfe', '0123456789abcdef'), cert, at)
  address system 'rm -f' tmp
  call charout tmp, cert
  call stream tmp, 'c', 'close'
  address system 'base64 -w0' tmp with output stem encoded.
  return strip(encoded.1 rest)

errorTexts: procedure expose zephlink_last_error.
  texts = ''
  do i = 1 to zephlink_last_error.0; texts = texts || zephlink_last_error.i || '0a'x; end
  return texts
