#!/bin/sh
# Writes the contents of korvante's image section: the 4-byte marker, the
# image's length and its CRC-32 (each 32 bits, little-endian), then the
# tokenized REXX image. gzip's trailer holds exactly that CRC-32 and length.
# Usage: make_image_section.sh IMAGE SECTION
# (IMAGE "-": the marker alone, for tests of a section without an image)
set -eu
printf 'NB0\005' > "$2"
if [ "$1" = "-" ]; then exit 0; fi
trailer="$2.trailer"
gzip -c -n "$1" | tail -c 8 > "$trailer"
tail -c 4 "$trailer" >> "$2"
head -c 4 "$trailer" >> "$2"
rm -f "$trailer"
cat "$1" >> "$2"
