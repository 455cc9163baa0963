/* korvante refuses a damaged script image before it runs anything: copies of
   the installed korvante whose image section is cut short, replaced by random
   bytes, holds a single byte, or has 64 bytes overwritten in the middle each
   end with "Error 3:  Cannot access REXX binary image" and exit code 3. The
   undamaged copy still runs. */
fails = 0
korvante = which('korvante')
address system 'readelf -S -W' korvante with output stem sections.
offset = ''
do i = 1 to sections.0
  parse var sections.i '.korvante.rexx' . . offset size .
  if offset \== '' then leave
end
if offset == '' then do
  say 'FAIL no .korvante.rexx section in' korvante
  exit 1
end
offset = x2d(offset)
size = x2d(size)
call shell 'objcopy --dump-section .korvante.rexx=section.bin' korvante 'plain'

/* name, how the copy is made */
cases = 'truncated random one-byte overwritten'
call shell 'head -c' size % 2 'section.bin > truncated.bin'
call shell 'head -c' size '/dev/urandom > random.bin'
call shell "printf 'NB0\\005X' > one-byte.bin"
do c = 1 to 3
  name = word(cases, c)
  call shell 'objcopy --update-section .korvante.rexx='name'.bin' korvante name
end
call shell 'cp' korvante 'overwritten'
call shell 'dd if=/dev/urandom of=overwritten bs=1 count=64 seek='offset + size % 2 'conv=notrunc status=none'

do c = 1 to words(cases)
  name = word(cases, c)
  out = run('./'name 'nothere 0')
  fails = fails + expect(name, out, '3 Error 3:  Cannot access REXX binary image')
end

/* The copy made the same way but left whole runs the procedure. */
out = run('./plain nothere 0')
fails = fails + expect('plain exit', word(out, 1), 0)
fails = fails + expect('plain ran', pos('ACL Manager Database not found', out) > 0, 1)

if fails > 0 then exit 1
say 'ok'
exit 0

/* A command's exit code, then its output lines, blanks between. */
run: procedure
  address system arg(1) with output stem out.
  text = rc
  do i = 1 to out.0
    text = text out.i
  end
  return text

which: procedure
  address system 'command -v' arg(1) with output stem found.
  return found.1

/* The tools run without the sanitizer runtime a sanitized build preloads
   into regina (dd's aligned buffers trip it). */
shell: procedure
  address system 'env -u LD_PRELOAD sh -c "'arg(1)'"'
  if rc \= 0 then do
    say 'FAIL command' arg(1) 'rc' rc
    exit 1
  end
  return
