/* The guide's sample programs run as the guide shows them: orders.rexx makes
   orders.nsf on its first run and prints the same lines on every run. */
fails = 0
parse source . . me
examples = left(me, lastpos('/tests/', me))'examples'
expected = 'note 4 ACME 1200|note 12 Globex 5000|note 20 ACME 2500|3 orders of ACME, the first is note 20'
do run = 1 to 2
  address system 'regina' examples'/orders.rexx' with output stem out.
  fails = fails + expect('orders run' run 'rc', rc, 0)
  shown = ''
  do k = 1 to out.0; shown = shown'|'out.k; end
  fails = fails + expect('orders run' run 'output', substr(shown, 2), expected)
end
exit fails <> 0
