#!/bin/sh
# The HTML export in a real browser: the sample imported and exported again
# through the filter libraries, opened in headless Chromium with a page
# script that checks the rendered styles and writes its results into the
# DOM, which --dump-dom prints. Exits 77 (skipped) without chromium.
# Usage: html_in_browser.sh FILTER_CONVERT IMPORT_LIB EXPORT_LIB SAMPLE CHECKS_JS|- [SCREENSHOT]
# ("-" for no checks: only the screenshot, as the guide's was made).
set -eu
convert=$1 importer=$2 exporter=$3 sample=$4 checks=$5 screenshot=${6:-}
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "SKIPPED: chromium is not installed (the Makefile's set-up installs it)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/talvorin-browser.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$convert" "$importer" "$exporter" "$sample" "$work/export.html"
grep -q '<script' "$work/export.html" && { echo "FAIL: the export holds a script"; exit 1; }
flags="--headless --no-sandbox --disable-gpu --no-first-run --disable-extensions --user-data-dir=$work/profile"
if [ "$checks" != "-" ]; then
# The checks go into a copy; the export itself stays as the filter wrote it.
sed 's|</body>||; s|</html>||' "$work/export.html" > "$work/checked.html"
{ echo '<script>'; cat "$checks"; echo '</script></body></html>'; } >> "$work/checked.html"
# shellcheck disable=SC2086
timeout 90 "$browser" $flags --virtual-time-budget=5000 --dump-dom "file://$work/checked.html" \
  > "$work/dom.html" 2> "$work/browser.log" || { cat "$work/browser.log"; exit 1; }
sed -n '/<pre id="style-checks">/,/<\/pre>/p' "$work/dom.html" | sed 's/<[^>]*>//g' | grep -v '^$' > "$work/results" || true
cat "$work/results"
[ -s "$work/results" ] || { echo "FAIL: no results in the rendered DOM"; exit 1; }
if grep -q '^FAIL' "$work/results"; then exit 1; fi
fi
if [ -n "$screenshot" ]; then
  # shellcheck disable=SC2086
  timeout 90 "$browser" $flags --hide-scrollbars --window-size=600,290 --screenshot="$screenshot" \
    "file://$work/export.html" 2>> "$work/browser.log"
fi
echo "all checks passed"
