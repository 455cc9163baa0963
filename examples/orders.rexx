/* orders.rexx: the opening example of the guide's chapter on searches and
   views, whole. It makes orders.nsf in the data directory when it is not
   there (a few order documents and a view "By Customer"), then finds the big
   orders with a formula search and the orders of one customer with a view.
   Usage: regina orders.rexx */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
call zephlink 'NotesInit', 'Q'
if zephlink('DatabaseOpen', 'orders.nsf', 'db') <> 0 then call makeOrders

if zephlink('DatabaseSearch', db, 'big', 'SELECT Form = "Order" & Amount > 1000') <> 0 then signal failed
do i = 1 to big.0
  call zephlink 'DocRead', db, big.i, 'doc'
  say 'note' c2d(reverse(big.i)) doc.2.2.3 doc.2.3.3
end
key.0 = 1; key.1.1 = 'TYPE_TEXT'; key.1.2 = 'ACME'
select
  when zephlink('DatabaseSearchByView', db, 'By Customer', 'key', 'first', 'count') = 0 then
    say count 'orders of ACME, the first is note' c2d(reverse(first))
  when zephlink_last_error.1 = 1028 then say 'no order of ACME'
  otherwise signal failed
end
call zephlink 'DatabaseClose', db
call zephlink 'NotesTerm'
exit 0

failed:
  do i = 1 to zephlink_last_error.0; say zephlink_last_error.i; end
  call zephlink 'NotesTerm'
  exit 1

/* orders.nsf with five orders and the view "By Customer", opened as db. */
makeOrders:
  if zephlink('DatabaseCreate', 'orders.nsf') <> 0 then signal failed
  if zephlink('DatabaseOpen', 'orders.nsf', 'db') <> 0 then signal failed
  call order 'ACME', 1200
  call order 'ACME', 300
  call order 'Globex', 5000
  call order 'Initech', 80
  call order 'ACME', 2500
  drop v.
  v.4 = 'DOC_CLASS_VIEW'; v.4..5 = 'UPDATE'
  v.2.0 = 4
  v.2.1.1 = '$TITLE';          v.2.1.2 = 'TYPE_TEXT';      v.2.1.3 = 'By Customer|customers'
  v.2.2.1 = '$FORMULA';        v.2.2.2 = 'TYPE_TEXT';      v.2.2.3 = 'SELECT Form = "Order"'
  v.2.3.1 = '$ColumnFormulas'; v.2.3.2 = 'TYPE_TEXT_LIST'
  v.2.3.3.0 = 2; v.2.3.3.1 = 'Customer'; v.2.3.3.2 = 'Amount'
  v.2.4.1 = '$ColumnOptions';  v.2.4.2 = 'TYPE_TEXT_LIST'
  v.2.4.3.0 = 2; v.2.4.3.1 = 'SORT_ASCENDING'; v.2.4.3.2 = 'SORT_DESCENDING'
  if zephlink('DocWrite', db, 'v') <> 0 then signal failed
  return

/* order customer, amount: one order document. */
order:
  drop o.
  o.2.0 = 3
  o.2.1.1 = 'Form';     o.2.1.2 = 'TYPE_TEXT';   o.2.1.3 = 'Order'
  o.2.2.1 = 'Customer'; o.2.2.2 = 'TYPE_TEXT';   o.2.2.3 = arg(1)
  o.2.3.1 = 'Amount';   o.2.3.2 = 'TYPE_NUMBER'; o.2.3.3 = arg(2)
  if zephlink('DocWrite', db, 'o') <> 0 then signal failed
  return
