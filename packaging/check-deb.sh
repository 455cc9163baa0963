#!/bin/sh
# Checks a built Debian package as a user gets it: unpacks it into a scratch
# root (dpkg-deb -x, nothing installed on the machine), runs the ACL manager
# demo against that tree alone, and checks the man pages and that RXVERSION
# answers the package's version. A file missing from the package fails here.
# Usage: packaging/check-deb.sh talvorin_VERSION_ARCH.deb
set -eu
deb=$(readlink -f "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
usr=$root/usr
fail() { echo "check-deb: $*" >&2; exit 1; }

for page in korvante nsfinspect talvorin-setup talvohst talvorin-aclreport; do
  [ -s "$usr/share/man/man1/$page.1.gz" ] || fail "man page $page.1.gz missing"
done
for program in korvante nsfinspect talvorin-setup talvohst talvorin-aclreport; do
  [ -x "$usr/bin/$program" ] || fail "program $program missing"
done

# The tree alone: its programs first on PATH, its libraries the only ones found.
export PATH="$usr/bin:$PATH" LD_LIBRARY_PATH="$usr/lib"
unset NOTES_INI
data=$root/demo-data
mkdir "$data"
export NOTES_DATA="$data"

(cd "$data" && regina "$usr/share/talvorin/demo.rexx" "$usr") > "$root/demo.log" 2>&1 || {
  cat "$root/demo.log"
  fail "the demo failed against the unpacked package"
}
version=$(dpkg-deb -f "$deb" Version)
cat > "$root/version.rexx" <<'REXX'
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
if zephlink('NotesInit', 'QUIET') <> 0 then exit 1
if zephlink('RxVersion', 'v') <> 0 then exit 1
call zephlink 'NotesTerm'
say v
REXX
answered=$(cd "$data" && regina "$root/version.rexx")
[ "$answered" = "$version" ] || fail "RXVERSION answers '$answered', the package is $version"

tail -n 5 "$root/demo.log"
echo "check-deb: $(basename "$deb") unpacked and ran the demo"
