/* RichText2Stem into a stem whose name leaves room for the tails of the first
   nine elements but not for those of the tenth: the call ends with 8 at the
   tenth element's first tail; the nine elements before it and the tenth's
   name hold exactly what a stem with room gets, nothing after them is set,
   and S.0 is not written. Then the same body into a short stem, element for
   element equal to the first nine. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'

drop s.
s.0 = 12
do i = 1 to 12 by 2
  j = i + 1
  s.i = 'P_REF'; s.i.1 = i
  s.j = 'P_TEXT'; s.j.1 = 'FACE_ROMAN'; s.j.3 = 'COLOR_BLUE'; s.j.4 = 10; s.j.5 = 'run' j
end
fails = fails + expect('body', zephlink('Stem2RichText', 's', 'body', 'RICH_VAR'), 0)
fails = fails + expect('short stem', zephlink('RichText2Stem', body, 'r', 'RICH_VAR'), 0)
fails = fails + expect('short stem elements', r.0 r.10 r.10.5 r.11.1, '12 P_TEXT run 10 11')

long = 'L'copies('X', 245)  /* long.10.1 is 251 characters */
rc = zephlink('RichText2Stem', body, long, 'RICH_VAR')
fails = fails + expect('result', rc, 8)
fails = fails + expect('failing tail', zephlink_last_error.2 || '|' || zephlink_last_error.3,,
                       long'.10.1|Previous variable name is too long')
fails = fails + expect('count not written', symbol(long'.0'), 'LIT')
same = 0
do i = 1 to 9
  same = same + (value(long'.'i) == r.i)
  do k = 1 to 5
    set = symbol(long'.'i'.'k) == 'VAR'
    if set \= (symbol('r.'i'.'k) == 'VAR') then leave i
    if set then same = same + (value(long'.'i'.'k) == value('r.'i'.'k))
  end
end
fails = fails + expect('first nine elements', same, 9 + 5 * 1 + 4 * 5)
fails = fails + expect('tenth name', value(long'.10'), 'P_TEXT')
fails = fails + expect('tenth tails', symbol(long'.10.1') symbol(long'.10.5'), 'LIT LIT')
fails = fails + expect('after the tenth', symbol(long'.11') symbol(long'.12'), 'LIT LIT')

call zephlink 'NotesTerm'
exit fails > 0
