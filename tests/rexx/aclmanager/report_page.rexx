/* talvorin-aclreport's page of the demo server (aclmanager/demo.rexx, both
   runs of korvante done), after one database's ACL was changed and one
   database without a definition (its title holding markup) was added,
   loaded in headless Chromium: the rendered DOM holds every database with
   its standing and every ACL entry with its level as DatabaseACLGet gives
   it; the changed database is marked and lists its differences; the summary
   counts; the title is text, not markup; the inline script ran (its filter
   controls exist); and Chromium takes a screenshot of it. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
parse value value('PATH', , 'ENVIRONMENT') with stageBin ':'
stage = left(stageBin, lastpos('/', stageBin) - 1)
parse source . . me
demo = left(me, lastpos('/tests/', me))'aclmanager/demo.rexx'
address system 'regina' demo stage '>demo.out 2>&1'
fails = fails + expect('demo', rc, 0)

call zephlink 'NotesInit', 'Q'
call aclcase 'setacl', 'sales.nsf', '[Orders] [Reports] | -Default-:EDITOR | CN=Srv1/O=Acme:MANAGER |',
                                    'LocalDomainAdmins:MANAGER [Reports] | Sales Team:EDITOR NODELETE [Orders] [Reports]'
call zephlink 'DatabaseCreate', 'new/archive.nsf'
call zephlink 'DatabaseOpen', 'new/archive.nsf', 'db'
call zephlink 'DatabaseInfoSet', db, 'Archive <i>old</i> & "gone"'
call zephlink 'DatabaseClose', db

address system 'talvorin-aclreport --html report.html >tool.out 2>&1'
fails = fails + expect('tool', rc, 0)
home = directory()
/* The browser is not instrumented: no sanitizer preload. */
chromium = 'env -u LD_PRELOAD chromium --headless --no-sandbox --disable-gpu --user-data-dir='home'/chromium'
address system chromium '--dump-dom file://'home'/report.html >dom.html 2>chromium.err'
fails = fails + expect('chromium --dump-dom', rc, 0)
dom = charin('dom.html', 1, 10000000)
call stream 'dom.html', 'c', 'close'
fails = fails + expect('DOM read', length(dom) > 1000, 1)

standing.0 = ''
call zephlink 'DatabaseFind', '', 'files', 'FILE_DBANY FILE_RECURSE'
fails = fails + expect('databases', files.0 >= 5, 1)
do f = 1 to files.0
  path = files.f
  select
    when path == 'sales.nsf' then wanted = 'differs'
    when path == 'new/archive.nsf' then wanted = 'no-definition'
    otherwise wanted = 'in-line'
  end
  row = rowOf(path)
  fails = fails + expect(path 'row', row \== '', 1)
  fails = fails + expect(path 'standing', pos('data-status="'wanted'"', row) > 0, 1)
  call zephlink 'DatabaseOpen', path, 'db'
  call zephlink 'DatabaseACLGet', db, 'roles', 'acl'
  call zephlink 'DatabaseClose', db
  cells = 0
  do i = 1 to acl.0
    name = acl.i.1
    if name == '' then name = '-Default-'
    level = substr(acl.i.2, 11)
    fails = fails + expect(path name level, pos('data-entry="'name'" data-level="'level'"', row) > 0, 1)
    do s = 1 to 80
      if substr(acl.i.5, s, 1) \== '1' then iterate
      fails = fails + expect(path name 'role' roles.s, pos('['roles.s']', cellOf(row, name)) > 0, 1)
    end
  end
  fails = fails + expect(path 'cells', count(row, 'data-level="'), acl.0)
end
sales = rowOf('sales.nsf')
fails = fails + expect('differences listed', pos('<li data-kind="level">-Default-: level EDITOR, defined READER</li>', sales) > 0, 1)
fails = fails + expect('no difference where there is none', pos('<li data-kind="delete">', sales), 0)
fails = fails + expect('summary differs', pos('id="count-differs">1<', dom) > 0, 1)
fails = fails + expect('summary databases', pos('id="count-databases">'files.0'<', dom) > 0, 1)
fails = fails + expect('summary in line', pos('id="count-in-line">'files.0 - 2'<', dom) > 0, 1)
fails = fails + expect('summary without definition', pos('id="count-no-definition">1<', dom) > 0, 1)
fails = fails + expect('without definition listed', pos('<li data-path="new/archive.nsf">', dom) > 0, 1)
fails = fails + expect('title is text', pos('Archive &lt;i&gt;old&lt;/i&gt; &amp; "gone"', dom) > 0, 1)
fails = fails + expect('no markup from the title', pos('<i>old', dom), 0)
fails = fails + expect('script ran', pos('id="filter-text"', dom) > 0, 1)

address system chromium '--window-size=1280,800 --screenshot='home'/report.png file://'home'/report.html >/dev/null 2>&1'
fails = fails + expect('screenshot', stream('report.png', 'c', 'query size') > 10000, 1)
call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* The grid row of a database in the DOM, '' when there is none. */
rowOf: procedure expose dom
  at = pos('data-path="'arg(1)'" data-status="', dom)
  if at = 0 then return ''
  start = lastpos('<tr', dom, at)
  return substr(dom, start, pos('</tr>', dom, at) - start)

cellOf: procedure
  parse arg row, name
  at = pos('data-entry="'name'"', row)
  if at = 0 then return ''
  return substr(row, at, pos('</td>', row, at) - at)

count: procedure
  parse arg text, wanted
  n = 0
  at = pos(wanted, text)
  do while at > 0
    n = n + 1
    at = pos(wanted, text, at + 1)
  end
  return n
