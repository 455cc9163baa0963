#!/bin/sh
# Writes the contents of korvante's image section: the 4-byte marker, then
# the tokenized REXX image. Usage: make_image_section.sh IMAGE SECTION
# (IMAGE "-": the marker alone, for tests of a section without an image)
set -eu
printf 'NB0\005' > "$2"
if [ "$1" != "-" ]; then cat "$1" >> "$2"; fi
