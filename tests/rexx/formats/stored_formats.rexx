/* Files made by earlier builds still open: each set of tests/fixtures/formats
   (a NOTES.INI, its ID files and a database) is copied into the data
   directory; NotesInit starts with it, every note, item and the ACL read
   back are what the build that made them read (expected.txt), the ID files
   are not rewritten, and a full-text index of an earlier format is brought
   up to date by the next DatabaseFTIndex and then answers. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
parse source . . me
fixtures = left(me, lastpos('/tests/', me)) || 'tests/fixtures/formats'
sets = 'db3-id1-ft1'
ids = 'cert.id server.id user.id'

do s = 1 to words(sets)
  set = word(sets, s)
  from = fixtures'/'set
  address system 'env -u LD_PRELOAD sh -c "rm -rf ./* && cp' from'/* ."'
  fails = fails + expect(set 'copied', rc, 0)
  before. = ''
  do k = 1 to words(ids); before.k = contents(word(ids, k)); end

  fails = fails + expect(set 'NotesInit', zephlink('NotesInit', 'Q'), 0)
  fails = fails + expect(set 'open', zephlink('DatabaseOpen', 'fixture.nsf', 'db'), 0)
  fails = fails + expect(set 'every note, item and the ACL', DUMPDB(db), contents('expected.txt'))

  /* The old index counts as none or answers; after an FTIndex it answers. */
  fails = fails + expect(set 'FTIndex', zephlink('DatabaseFTIndex', db, , , 'st'), 0)
  drop hits.
  fails = fails + expect(set 'FTSearch', zephlink('DatabaseFTSearch', db, 'harbour', 'hits'), 0)
  fails = fails + expect(set 'the one hit', hits.0 c2x(value('hits.1')), '1 08000000')
  call zephlink 'DatabaseClose', db
  call zephlink 'NotesTerm'

  do k = 1 to words(ids)
    fails = fails + expect(set word(ids, k) 'unchanged', contents(word(ids, k)) == before.k, 1)
  end
end
exit fails > 0

contents: procedure
  parse arg file
  text = charin(file, 1, chars(file))
  call stream file, 'c', 'close'
  return text
