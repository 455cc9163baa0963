/* DUMPDB database: every note of an open database (documents, forms and
   views: DOC_CLASS_ALL) in note ID order, with every item DocRead gives
   (name, type, flags, and each value tail that is set, in hexadecimal), then
   the database's title and its ACL (roles and entries), as lines joined by
   '0A'x. The stored-format fixtures are checked against this text: the
   fixture's maker wrote it with the build that made the files, and every
   later build must read the same. Values are hex so that binary items
   (time-dates, rich text, user data) compare byte for byte. */
parse arg db
out = ''
drop found.
if zephlink('DatabaseSearch', db, 'found', '', '', 'DOC_CLASS_ALL') <> 0 then return 'search failed'
do k = 1 to found.0
  drop r.
  if zephlink('DocRead', db, found.k, 'r') <> 0 then do
    out = out || 'note' c2x(found.k) 'unreadable' || '0A'x
    iterate
  end
  out = out || 'note' c2x(r.1) 'unid' c2x(r.7.1) c2x(r.7.2) 'items' r.2.0 || '0A'x
  do i = 1 to r.2.0
    out = out || '  ' r.2.i.1 r.2.i.2 'flags['r.2.i.4']' || '0A'x
    out = out || tails('r.2.'i'.3')
  end
end
if zephlink('DatabaseACLGet', db, 'roles', 'acl') <> 0 then return out || 'acl failed'
line = 'roles'
do k = 1 to roles.0; line = line '['roles.k']'; end
out = out || line || '0A'x
do i = 1 to acl.0
  line = 'entry'
  do t = 1 to 5; line = line '|'acl.i.t; end
  out = out || line || '0A'x
end
return out

/* Each set tail of a value stem in hex: the value itself, .0, and .k with its
   own .0 and .1 to .n (or .1 and .2), two levels deep. */
tails: procedure expose r.
  base = arg(1)
  text = ''
  if symbol(base) = 'VAR' then text = text || '    =' c2x(value(base)) || '0A'x
  if symbol(base'.0') = 'VAR' then text = text || '    .0=' value(base'.0') || '0A'x
  do k = 1 to 64
    sub = base'.'k
    if symbol(sub) \= 'VAR' & symbol(sub'.0') \= 'VAR' & symbol(sub'.1') \= 'VAR' then iterate
    if symbol(sub) = 'VAR' then text = text || '    .'k'=' c2x(value(sub)) || '0A'x
    if symbol(sub'.0') = 'VAR' then text = text || '    .'k'.0=' value(sub'.0') || '0A'x
    do j = 1 to 64
      if symbol(sub'.'j) = 'VAR' then text = text || '    .'k'.'j'=' c2x(value(sub'.'j)) || '0A'x
    end
  end
  return text
