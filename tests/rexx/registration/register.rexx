/* RegNewCertifier, RegNewServer and RegNewWorkstation through the whole
   chain: an organization certifier (no certifier stem), a unit under it, a
   server and users with each registration option, the ID files and
   directory documents they make, the certifier stem's expiration (unset: two
   years from now), the mail systems, and the argument codes. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
data = value('NOTES_DATA', , 'ENVIRONMENT')
fails = fails + expect('init', zephlink('NotesInit', 'Q'), 0)
make = 'FREGCREATEIDFILENOW FREGCREATEADDRBOOKENTRY'

/* An organization certifier certifies itself: argument 1 is empty. */
fails = fails + expect('organization', zephlink('RegNewCertifier', '', 'KFM_IDFILE_TYPE_ORG', '', '', 'Acme', '',,
                       'root pass 1', 'acme.id', 'the root', '', '', make, 8), 0)
fails = fails + expect('organization id', idLine('acme.id', 'name'), 'O=Acme')
fails = fails + expect('organization never expires', idLine('acme.id', 'expires'), 'never')
fails = fails + expect('organization document', fieldOf('Certifier', 'O=Acme', 'MinPasswordLength'), 8)
fails = fails + expect('organization comment', fieldOf('Certifier', 'O=Acme', 'Comment'), 'the root')
fails = fails + expect('with country', zephlink('RegNewCertifier', '', 'KFM_IDFILE_TYPE_ORG', '', 'CH', 'Globex',,
                       '', '', 'globex.id', '', '', '', 'FREGCREATEIDFILENOW'), 0)
fails = fails + expect('with country id', idLine('globex.id', 'name'), 'O=Globex/C=CH')

/* A unit under the organization; S.2 not set: two years from now. */
acme.1 = 'acme.id'; acme.3 = 'root pass 1'
fails = fails + expect('unit', zephlink('RegNewCertifier', 'acme', 'KFM_IDFILE_TYPE_ORGUNIT', '', '', '', 'Sales',,
                       'unit pass 22', 'sales.id', '', '', '', make), 0)
fails = fails + expect('unit id', idLine('sales.id', 'name') '|' idLine('sales.id', 'certifier'),,
                       'OU=Sales/O=Acme | O=Acme')
fails = fails + expect('unit expires in two years', twoYearsFromNow(idLine('sales.id', 'expires')), 1)
fails = fails + expect('unit document issuer', fieldOf('Certifier', 'OU=Sales/O=Acme', 'IssuedBy'), 'O=Acme')

/* A server, and S.2 given: its certificate ends then. */
day = date('B', '20300615', 'S') + 1721426
acme.2 = reverse(x2c(d2x(0, 8))) || reverse(x2c(d2x(day, 8)))
fails = fails + expect('server', zephlink('RegNewServer', 'acme', 'KFM_IDFILE_TYPE_STD', '', 'Hub', 'AcmeNet',,
                       '', 'hub.id', 'Ann Lee/Sales/Acme', 'TCP', 'the hub', '', '', '', make), 0)
fails = fails + expect('server id', idLine('hub.id', 'name') '|' idLine('hub.id', 'expires'),,
                       'CN=Hub/O=Acme | 2030-06-15T00:00:00Z')
fails = fails + expect('server domain', fieldOf('Server', 'CN=Hub/O=Acme', 'Domain'), 'AcmeNet')
fails = fails + expect('server administrator', fieldOf('Server', 'CN=Hub/O=Acme', 'Administrator'),,
                       'CN=Ann Lee/OU=Sales/O=Acme')
fails = fails + expect('server key', length(fieldOf('Server', 'CN=Hub/O=Acme', 'PublicKey')), 44)
drop acme.2

/* Users under the unit, one registration option at a time. */
sales.1 = 'sales.id'; sales.3 = 'unit pass 22'; sales.4 = 'sales.log'
cases = 'ann|Ann|Lee|ann.id|MAILSYSTEM_NOTES||'make'|0|id doc;' ||,
  'bob|Bob|Ray|bob.id|MAILSYSTEM_NOTES||FREGCREATEIDFILENOW|0|id;' ||,
  'cy|Cy|Tam|cy.id|MAILSYSTEM_NONE||FREGCREATEADDRBOOKENTRY|0|doc;' ||,
  'di|Di|Fox|di.id|MAILSYSTEM_NOTES|mail/di.nsf|'make 'FREGCREATEMAILFILENOW|0|id doc mail;' ||,
  'ed|Ed|Kim|ed.id|MAILSYSTEM_CCMAIL|mail/ed.nsf|'make 'FREGCREATEMAILFILENOW|0|id doc;' ||,
  'flo|Flo|Bay|flo.id|MAILSYSTEM_VIMMAIL||'make 'FREGUSAREQUESTED FREGOKAYTOMODIFYID|0|id doc;' ||,
  'again|Ann|Lee|ann2.id|MAILSYSTEM_NOTES||'make'|1126|;' ||,
  'replace|Ann|Lee|ann3.id|MAILSYSTEM_NOTES||'make 'FREGOKAYTOMODIFYADDRBOOK|0|id doc;'
do while cases <> ''
  parse var cases label '|' first '|' last '|' file '|' mail '|' mailFile '|' options '|' code '|' made ';' cases
  rc = zephlink('RegNewWorkstation', 'sales', 'KFM_IDFILE_TYPE_STD', '', last, first, '', 'pass of' first,,
                file, '', mailFile, '', mail, 'user' label, '', '', options)
  fails = fails + expect(label, rc, code)
  name = 'CN='first last'/OU=Sales/O=Acme'
  fails = fails + expect(label 'id file', stream(data'/'file, 'c', 'query exists') <> '', wordpos('id', made) > 0)
  if wordpos('id', made) > 0 then
    fails = fails + expect(label 'id name', idLine(file, 'name'), name)
  if wordpos('doc', made) > 0 then
    fails = fails + expect(label 'document', fieldOf('Person', name, 'Comment'), 'user' label)
  if mailFile <> '' then
    fails = fails + expect(label 'mail file', stream(data'/'mailFile, 'c', 'query exists') <> '',,
                           wordpos('mail', made) > 0)
end
fails = fails + expect('no key without an ID', fieldOf('Person', 'CN=Cy Tam/OU=Sales/O=Acme', 'PublicKey'), '')
fails = fails + expect('ccmail passes 1', fieldOf('Person', 'CN=Ed Kim/OU=Sales/O=Acme', 'MailSystem'), 'cc:Mail')
fails = fails + expect('notes mail', fieldOf('Person', 'CN=Di Fox/OU=Sales/O=Acme', 'MailSystem'), 'Notes')
fails = fails + expect('replaced, one document', countOf('Person', 'CN=Ann Lee/OU=Sales/O=Acme'), 1)
fails = fails + expect('replaced document names the new ID',,
                       fieldOf('Person', 'CN=Ann Lee/OU=Sales/O=Acme', 'IDFile'), 'ann3.id')
fails = fails + expect('full name list', fieldOf('Person', 'CN=Ann Lee/OU=Sales/O=Acme', 'FullName', 2),,
                       'Ann Lee/Sales/Acme')
fails = fails + expect('mail file manager', zephlink('DatabaseOpen', 'mail/di.nsf', 'mdb'), 0)
fails = fails + expect('mail file acl', zephlink('DatabaseACLGet', mdb, 'roles', 'acl'), 0)
fails = fails + expect('mail file entries', acl.0 acl.1.1 acl.1.2 acl.2.1 acl.2.2,,
                       '2 -Default- ACL_LEVEL_NOACCESS CN=Di Fox/OU=Sales/O=Acme ACL_LEVEL_MANAGER')
call zephlink 'DatabaseClose', mdb
/* The log of the unit's context: one line a registration, no password. */
log = charin(data'/sales.log', 1, chars(data'/sales.log'))
call stream data'/sales.log', 'c', 'close'
fails = fails + expect('log lines', countStr('0a'x, log), 8)
fails = fails + expect('log line', word(log, 2) word(log, 3), 'user CN=Ann')
fails = fails + expect('log failure', pos('1126 The directory already holds', log) > 0, 1)
fails = fails + expect('log holds no password', pos('pass of', log) pos('unit pass', log), '0 0')

/* A flat user needs no certifier; a hierarchical one does (handle 0). */
fails = fails + expect('flat user', zephlink('RegNewWorkstation', '', 'KFM_IDFILE_TYPE_FLAT', '', 'Solo', '', '',,
                       '', 'solo.id', '', '', '', 'MAILSYSTEM_NONE', '', '', '', 'FREGCREATEIDFILENOW'), 0)
fails = fails + expect('flat user name', idLine('solo.id', 'name') '|' idLine('solo.id', 'certificates'), 'Solo | none')
fails = fails + expect('hierarchical user without certifier', zephlink('RegNewWorkstation', '',,
                       'KFM_IDFILE_TYPE_STD', '', 'Solo', '', '', '', 'solo2.id', '', '', '', 'MAILSYSTEM_NONE',,
                       '', '', '', 'FREGCREATEIDFILENOW'), 5901)
fails = fails + errorLines('its message', 'A hierarchical name needs a certifier stem.', 'Notes rc=5901')

/* Argument codes. */
t = 'KFM_IDFILE_TYPE_STD'
fails = fails + expect('server, 13 arguments', zephlink('RegNewServer', 'acme', t, '', 'X', '', '', 'x.id', '', '',,
                       '', '', '', ''), 100000)
fails = fails + expect('certifier, 11 arguments', zephlink('RegNewCertifier', '', t, '', '', '', '', '', '', '', '',,
                       ''), 100000)
fails = fails + expect('workstation, 15 arguments', zephlink('RegNewWorkstation', '', t, '', '', '', '', '', '', '',,
                       '', '', '', '', '', ''), 100000)
fails = fails + expect('unknown type', zephlink('RegNewServer', 'acme', 'KFM_IDFILE_TYPE_BIG', '', 'X', '', '',,
                       'x.id', '', '', '', '', '', '', 'FREGCREATEIDFILENOW'), 300002)
fails = fails + errorLines('unknown type', 'KFM_IDFILE_TYPE_BIG', 'Error getting KFM flags.')
fails = fails + expect('no type', zephlink('RegNewServer', 'acme', '', '', 'X', '', '', 'x.id', '', '', '', '', '',,
                       '', 'FREGCREATEIDFILENOW'), 300002)
fails = fails + expect('bad options, certifier', zephlink('RegNewCertifier', '', 'KFM_IDFILE_TYPE_ORG', '', '',,
                       'Z Corp', '', '', 'z.id', '', '', '', 'FREGNOTHING'), 300012)
fails = fails + errorLines('bad options, certifier', 'FREGNOTHING', 'Error getting User Registration flags.')
fails = fails + expect('no options, server', zephlink('RegNewServer', 'acme', t, '', 'X', '', '', 'x.id', '', '',,
                       '', '', '', '', ''), 300014)
fails = fails + expect('bad mail system', zephlink('RegNewWorkstation', 'sales', t, '', 'Z', '', '', '', 'z.id', '',,
                       '', '', 'MAILSYSTEM_POST', '', '', '', 'FREGCREATEIDFILENOW'), 300012)
fails = fails + errorLines('bad mail system', 'MAILSYSTEM_POST', 'Error getting Mail System flags.')
fails = fails + expect('bad options, workstation', zephlink('RegNewWorkstation', 'sales', t, '', 'Z', '', '', '',,
                       'z.id', '', '', '', 'MAILSYSTEM_NONE', '', '', '', 'NONE'), 300016)
fails = fails + expect('nothing made on refusal', stream(data'/x.id', 'c', 'query exists') ||,
                       stream(data'/z.id', 'c', 'query exists'), '')
drop nostem.
fails = fails + expect('stem without S.1', zephlink('RegNewServer', 'nostem', t, '', 'X', '', '', 'x.id', '', '',,
                       '', '', '', '', 'FREGCREATEIDFILENOW'), 300001)
fails = fails + errorLines('its text', 'nostem.1', 'REXX Variable is not set, default not allowed.',,
                           'Error getting Certificate ID File name.')
bad.1 = 'acme.id'; bad.2 = '123456789'; bad.3 = 'root pass 1'
fails = fails + expect('S.2 too long', zephlink('RegNewServer', 'bad', t, '', 'X', '', '', 'x.id', '', '', '', '',,
                       '', '', 'FREGCREATEIDFILENOW'), 300001)
fails = fails + errorLines('its text', 'Bad timedate value', 'REGNEWSERVER')
fails = fails + expect('reserved text', zephlink('RegNewServer', 'acme', t, '', 'X', '', '', 'x.id', '', '', '',,
                       'oops', '', '', 'FREGCREATEIDFILENOW'), 266)
fails = fails + expect('short password', zephlink('RegNewServer', 'acme', t, '', 'X', '', 'short', 'x.id', '', '',,
                       '', '', '', '', 'FREGCREATEIDFILENOW', 10), 5900)
fails = fails + errorLines('its message', 'The password is shorter than 10 characters.', 'Notes rc=5900',,
                           'Error text from Notes:The password is shorter than the minimum password length')
fails = fails + expect('other registration server', zephlink('RegNewServer', 'acme', t, 'Elsewhere', 'X', '', '',,
                       'x.id', '', '', '', '', '', '', 'FREGCREATEIDFILENOW'), 523)
fails = fails + expect('organization with a certifier', zephlink('RegNewCertifier', 'acme', 'KFM_IDFILE_TYPE_ORG',,
                       '', '', 'Sub', '', '', 'sub.id', '', '', '', 'FREGCREATEIDFILENOW'), 5902)
fails = fails + expect('unit without a certifier', zephlink('RegNewCertifier', '', 'KFM_IDFILE_TYPE_ORGUNIT', '',,
                       '', '', 'Mkt', '', 'mkt.id', '', '', '', 'FREGCREATEIDFILENOW'), 5901)
fails = fails + expect('nothing made on refusal', stream(data'/x.id', 'c', 'query exists'), '')

fails = fails + expect('term', zephlink('NotesTerm'), 0)
if fails > 0 then exit 1
say 'ok'
exit 0

/* The value of a line of an ID file ("name: ..."). */
idLine: procedure expose data
  parse arg file, field
  do while lines(data'/'file) > 0
    line = linein(data'/'file)
    if left(line, length(field) + 2) == field': ' then do
      call stream data'/'file, 'c', 'close'
      return substr(line, length(field) + 3)
    end
  end
  call stream data'/'file, 'c', 'close'
  return '(no' field')'

/* Whether an ID file time (GMT) lies two years after today. */
twoYearsFromNow: procedure
  parse arg yyyy '-' mm '-' dd 'T'
  days = date('B', yyyy || mm || dd, 'S') - date('B')
  return days >= 729 & days <= 732

/* The documents of form in the directory whose FullName (first entry) is name. */
directoryDocs: procedure expose found. doc.
  parse arg form, name
  if zephlink('DatabaseOpen', 'names.nsf', 'nab') <> 0 then return 0
  call zephlink 'DatabaseSearch', nab, 'found', 'SELECT Form = "'form'"'
  hits = 0
  do k = 1 to found.0
    drop r.
    call zephlink 'DocRead', nab, found.k, 'r'
    do i = 1 to r.2.0
      if r.2.i.1 \== 'FullName' then iterate
      full = r.2.i.3
      if symbol('r.2.'i'.3.1') == 'VAR' then full = r.2.i.3.1
      if full == name then do
        hits = hits + 1
        drop doc.
        do j = 1 to r.2.0
          n = r.2.j.1
          doc.n = r.2.j.3
          if symbol('r.2.'j'.3.0') == 'VAR' then do t = 0 to r.2.j.3.0
            doc.n.t = r.2.j.3.t
          end
        end
      end
    end
  end
  call zephlink 'DatabaseClose', nab
  return hits

countOf: procedure
  parse arg form, name
  return directoryDocs(form, name)

/* A field of the one such document ("" when it has none); entry: of a list. */
fieldOf: procedure
  parse arg form, name, field, entry
  if directoryDocs(form, name) <> 1 then return '(' || directoryDocs(form, name) 'documents)'
  if entry <> '' then return value('doc.field.entry')
  if symbol('doc.field') \== 'VAR' then return ''
  if symbol('doc.field.1') == 'VAR' then return doc.field.1
  return doc.field

/* errorLines label, line1, ...: ZEPHLINK_LAST_ERROR holds these lines, one
   after the other. */
errorLines: procedure expose zephlink_last_error.
  label = arg(1)
  do at = 1 to zephlink_last_error.0
    if zephlink_last_error.at == arg(2) then leave
  end
  bad = 0
  do i = 2 to arg()
    j = at + i - 2
    bad = bad + expect(label 'line' i - 1, value('zephlink_last_error.'j), arg(i))
  end
  return bad > 0
