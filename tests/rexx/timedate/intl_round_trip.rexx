/* The stem IntlSettingsGet writes is a valid INTLFORMAT stem for the text
   conversions in every zone in use, including those beyond 11 hours east
   and those with minutes. Each zone gets a worker of its own: the worker
   started after NotesTerm inherits the TZ this program sets. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0

zones = 'Pacific/Auckland -12 Pacific/Chatham -1245 Pacific/Kiritimati -14 Asia/Kolkata -530',
        'Asia/Kathmandu -545 America/St_Johns 330 Pacific/Pago_Pago 11 America/New_York 5 UTC 0'
do while zones <> ''
  parse var zones zone field zones
  call value 'TZ', zone, 'ENVIRONMENT'
  r = zephlink('NotesInit', 'Q')
  fails = fails + expect(zone 'notesinit', r, 0)
  drop intl.
  r = zephlink('IntlSettingsGet', 'intl')
  fails = fails + expect(zone 'settings', r, 0)
  fails = fails + expect(zone 'zone field', intl.3, field)
  drop text
  r = zephlink('TimeDate2Text', '0000000059682500'x, 'text', 'intl')
  fails = fails + expect(zone 'stem passed back', r, 0)
  r = zephlink('Text2TimeDate', text, 'back', 'intl')
  fails = fails + expect(zone 'text read back', r, 0)
  r = zephlink('NotesTerm')
  fails = fails + expect(zone 'notesterm', r, 0)
end

if fails > 0 then exit 1
say 'ok'
exit 0
