/* The fetch benchmark's REXX side: one call that fetches a variable many
   times (with "stem": the elements S.1 to S.n, as DocWrite reads a stem);
   prints the cost of a fetch in each run of the given step.
   Usage: regina fetch_bench.rexx [fetches] [step] [stem] */
parse arg fetches step kind .
if fetches = '' then fetches = 700000
if step = '' then step = 100000
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
value = 'a value of some thirty bytes..'
name = 'value'
if kind = 'stem' then do
  do i = 1 to fetches; s.i = value; end
  name = 's.'
end
call time 'R'
if zephlink('FETCHES', fetches, name, step) <> 0 then exit 1
total = time('E')
do k = 1 to fetch.0
  say 'fetches' right((k - 1) * step + 1, 8) '-' right(k * step, 8)':',
      format(fetch.k / step, , 2) 'us each'
end
say 'whole call:' format(total, , 2) 's,' format(total * 1e6 / fetches, , 2) 'us per fetch'
