// Appended to a copy of an HTML export: reads the rendered styles of the
// sample's text with getComputedStyle and writes one line per check into
// <pre id="style-checks">, which the test reads from chromium --dump-dom.
(function () {
  function find(text) {
    var all = document.body.getElementsByTagName('*'), best = null;
    for (var i = 0; i < all.length; i++) {
      if (all[i].id !== 'style-checks' && all[i].textContent.trim() === text) best = all[i];
    }
    return best;  // the innermost element holding exactly the text
  }
  var checks = [
    ['Quarterly report', 'font-weight', '700'],
    ['Quarterly report', 'font-size', '24px'],
    ['Details', 'font-size', '21.3333px'],
    ['bold', 'font-weight', '700'],
    ['italic', 'font-style', 'italic'],
    ['underlined', 'text-decoration-line', 'underline'],
    ['struck', 'text-decoration-line', 'line-through'],
    ['red', 'color', 'rgb(255, 0, 0)'],
    ['14 points', 'font-size', '18.6667px'],
    ['Courier', 'font-family', '"Courier New", monospace'],
    ['Centred: Grüße aus Köln, 日本語, ☃.', 'text-align', 'center'],
    ['the full report', 'display', 'inline'],
    ['Äpfel', 'border-top-style', 'solid', 'td'],
    ['Größe', 'font-weight', '700']
  ];
  var lines = [];
  checks.forEach(function (c) {
    var element = find(c[0]);
    if (element && c[3]) element = element.closest(c[3]);
    var value = element ? getComputedStyle(element).getPropertyValue(c[1]) : '(no element)';
    lines.push((value === c[2] ? 'PASS ' : 'FAIL ') + c[0] + ' ' + c[1] + ': ' + value + ' (want ' + c[2] + ')');
  });
  var link = find('the full report');
  var anchor = link && link.closest('a');
  lines.push((anchor && anchor.href === 'https://example.org/report?q=1&x=2' ? 'PASS' : 'FAIL') + ' link href: ' +
             (anchor ? anchor.href : '(none)'));
  var rows = document.querySelectorAll('table tr');
  lines.push((rows.length === 2 && rows[0].cells.length === 2 ? 'PASS' : 'FAIL') + ' table: ' + rows.length + ' rows');
  var out = document.createElement('pre');
  out.id = 'style-checks';
  out.textContent = lines.join('\n');
  document.body.appendChild(out);
})();
