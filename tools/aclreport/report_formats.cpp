// Writes an ACL report as JSON, as CSV and as one HTML page. Names and titles
// come from databases and are untrusted: every text is made valid UTF-8, then
// escaped for its form (JSON string escapes, CSV quoting, HTML entities); the
// page loads nothing and runs only its own inline script, which sorts and
// filters rows the page already shows. Reading the report is acl_report.cpp's.
#include "tools/aclreport/report_formats.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace aclreport {

namespace {

// The text with every byte that does not begin a well-formed UTF-8 sequence
// replaced by U+FFFD, so that no form carries malformed text.
std::string validUtf8(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence length: 0xC3 shifted right by 5 is 6, so two
    // bytes. A stray continuation byte such as 0x80 matches no pattern and gets 0, which marks it
    // bad.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool good = length > 0 && i + length <= text.size();
    for (size_t k = 1; good && k < length; ++k) good = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    // 0xC0 and 0xC1 could only begin overlong two-byte spellings of ASCII characters.
    if (good && length == 2 && c < 0xC2) good = false;
    if (good) {
      out.append(text, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      // Skips one byte, not the length the lead byte promised, so a good character after a broken
      // one survives: the bytes C3 41 become U+FFFD followed by A.
      ++i;
    }
  }
  return out;
}

// Returns the complete literal, quotes included. The control character test uses the unsigned copy
// of the byte, because where char is signed the bytes of a multi-byte character are negative and
// would be escaped as control characters.
std::string json(const std::string &raw) {
  const std::string text = validUtf8(raw);
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

// For fields where an empty text means there is no value. Fields that go through json directly
// keep an empty text as "".
std::string jsonOrNull(const std::string &text) { return text.empty() ? "null" : json(text); }

std::string jsonList(const std::vector<std::string> &items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + json(items[i]);
  return out + "]";
}

// Shared by the JSON and both CSV writers, so they spell the flags alike and in one order. The
// HTML page draws its own marks from the same two booleans.
std::vector<std::string> flagNames(const Entry &entry) {
  std::vector<std::string> flags;
  if (entry.noCreate) flags.emplace_back("NOCREATE");
  if (entry.noDelete) flags.emplace_back("NODELETE");
  return flags;
}

// Writes the members "roles" and "entries" without enclosing braces or a trailing comma. The
// caller must have an object open, and adds the comma itself if another member follows.
void jsonAcl(const Acl &acl, const std::string &indent, std::ostream &out) {
  out << indent << "\"roles\": [";
  bool any = false;
  for (size_t slot = 0; slot < acl.roles.size(); ++slot) {
    // Unused slots are left out, but the others keep their position, counted from 1: with slot 0
    // empty and a role in slot 1, the single element has "slot": 2. The separator therefore
    // depends on whether something was written, not on the slot index.
    if (acl.roles[slot].empty()) continue;
    out << (any ? ", " : "") << "{\"slot\": " << slot + 1 << ", \"name\": " << json(acl.roles[slot]) << "}";
    any = true;
  }
  out << "],\n" << indent << "\"entries\": [";
  for (size_t i = 0; i < acl.entries.size(); ++i) {
    const Entry &entry = acl.entries[i];
    out << (i ? "," : "") << "\n" << indent << "  {\"name\": " << json(entry.name) << ", \"level\": " << json(entry.level)
        << ", \"flags\": " << jsonList(flagNames(entry)) << ", \"roles\": " << jsonList(acl.roleNames(entry)) << "}";
  }
  // An empty list closes on the same line as [], while a filled one puts the bracket on a line of
  // its own.
  out << (acl.entries.empty() ? "" : "\n" + indent) << "]";
}

// Follows the same contract as jsonAcl: one bare member, inside an object the caller has opened.
void jsonDifferences(const std::vector<Difference> &differences, const std::string &indent, std::ostream &out) {
  out << indent << "\"differences\": [";
  for (size_t i = 0; i < differences.size(); ++i) {
    const Difference &d = differences[i];
    // A negative slot means the difference concerns no role slot and becomes null. Others are
    // raised by one to match the slot numbers jsonAcl writes, so slot 0 appears as 1.
    out << (i ? "," : "") << "\n" << indent << "  {\"kind\": " << json(d.kind) << ", \"entry\": " << jsonOrNull(d.entry)
        << ", \"slot\": " << (d.slot >= 0 ? std::to_string(d.slot + 1) : "null") << ", \"defined\": " << json(d.defined)
        << ", \"current\": " << json(d.current) << ", \"text\": " << json(d.text) << "}";
  }
  out << (differences.empty() ? "" : "\n" + indent) << "]";
}

// Returns one field. Text without a comma, quote or line end stays as it is; otherwise it is
// wrapped in quotes and inner quotes are doubled, so a"b,c becomes "a""b,c".
std::string csv(const std::string &raw) {
  const std::string text = validUtf8(raw);
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Does no escaping, so callers join first and pass the whole result through csv or html. An item
// that contains the separator cannot be told apart from two items afterwards.
std::string joined(const std::vector<std::string> &items, const char *separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
  return out;
}

// Escapes both kinds of quote as well, so the result fits element text and quoted attribute values
// alike. It works in one pass over the source, so the ampersands it adds are not escaped again.
std::string html(const std::string &raw) {
  const std::string text = validUtf8(raw);
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A level's position here is its number throughout the page: it picks the label in the parallel
// array below, the lv0 to lv6 style class and the sort rank. A change in the list must also be
// made in the labels, the bound in levelIndex, the legend loop in writeHtml and the styles.
constexpr const char *kLevels[] = {"NOACCESS", "DEPOSITOR", "READER", "AUTHOR", "EDITOR", "DESIGNER", "MANAGER"};
constexpr const char *kLevelLabels[] = {"No access", "Depositor", "Reader", "Author", "Editor", "Designer", "Manager"};

// The comparison is exact, including case. An unlisted level gives -1, which htmlEntryCell turns
// into the lvx class and the raw level text.
int levelIndex(const std::string &level) {
  for (int i = 0; i < 7; ++i)
    if (level == kLevels[i]) return i;
  return -1;
}

// Makes the key under which entry names are compared without regard to case. The cast is needed
// because toupper is undefined for negative char values, which the bytes of non-ASCII names can
// be.
std::string upperCase(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The st- rules are tied to the standingName texts that writeHtml puts in the row classes; a
// standing renamed there loses its colour here. The text goes into the page unescaped.
const char *kStyle = R"(
body{font:14px/1.4 system-ui,sans-serif;margin:1.5em;color:#222;background:#fff}
h1{font-size:1.5em;margin:0 0 .2em}h2{font-size:1.15em;margin:1.4em 0 .4em}
.meta{color:#555;margin:0 0 1em}
table{border-collapse:collapse}
.summary td,.summary th{padding:.2em .8em;border:1px solid #ccc;text-align:left}
.summary td{text-align:right;font-weight:600}
#grid th,#grid td{border:1px solid #ccc;padding:.15em .35em;vertical-align:top;white-space:nowrap}
#grid thead th{background:#f4f4f4;position:sticky;top:0}
#grid thead th.entry{writing-mode:vertical-rl;transform:rotate(180deg);max-height:14em;overflow:hidden;text-overflow:ellipsis}
#grid tbody th{text-align:left;font-weight:600}
#grid td.diffs{white-space:normal;min-width:16em;max-width:28em;font-size:.85em}
#grid td.rid{font-size:.8em;color:#555}
#grid td.diffs ul{margin:0;padding-left:1.1em}
.lv0{background:#e0e0e0;color:#444}.lv1{background:#ede0f3}.lv2{background:#dcebfa}.lv3{background:#dcf1dc}
.lv4{background:#fff4b0}.lv5{background:#ffdcae}.lv6{background:#ffc4c4}.lvx{background:#fff;outline:1px dashed #999}
.lv{font-size:.9em}.fl{color:#8a1c1c;font-size:.8em;margin-left:.3em}.rl{display:block;font-size:.8em;color:#333}
.status{font-weight:600}
tr.st-differs th,tr.st-differs td.status{background:#ffe3e3;color:#8a1c1c}
tr.st-differs th::before{content:"\25B6  ";color:#c62828}
tr.st-in-line td.status{color:#1b5e20}
tr.st-no-definition td.status{color:#6d4c00;background:#fff8e1}
tr.st-not-readable td.status{color:#555;background:#eee}
.legend span{display:inline-block;padding:0 .4em;margin-right:.2em;border:1px solid #ccc}
.controls{margin:.5em 0}.controls input,.controls select{margin-right:.8em}
ul.plain{padding-left:1.2em}
)";

// Sorting (click a column heading) and filtering (text, status), on rows the
// page shows already; the controls exist only when the script runs.
const char *kScript = R"(
(function(){
var grid=document.getElementById('grid');if(!grid)return;
var body=grid.tBodies[0],rows=Array.prototype.slice.call(body.rows);
var bar=document.createElement('div');bar.className='controls';
var text=document.createElement('input');text.type='search';text.placeholder='Filter databases and entries';text.id='filter-text';
var status=document.createElement('select');status.id='filter-status';
['all','differs','no-definition','in-line','not-readable'].forEach(function(s){var o=document.createElement('option');o.value=s;o.textContent=s==='all'?'every status':s;status.appendChild(o);});
bar.appendChild(text);bar.appendChild(status);grid.parentNode.insertBefore(bar,grid);
function apply(){var t=text.value.toLowerCase(),s=status.value;
rows.forEach(function(r){var ok=(s==='all'||r.getAttribute('data-status')===s)&&(t===''||r.textContent.toLowerCase().indexOf(t)>=0);r.hidden=!ok;});}
text.addEventListener('input',apply);status.addEventListener('change',apply);
var heads=grid.tHead.rows[0].cells;
Array.prototype.forEach.call(heads,function(th,col){th.style.cursor='pointer';th.title='Sort by this column';
th.addEventListener('click',function(){var down=th.getAttribute('data-order')!=='up';
Array.prototype.forEach.call(heads,function(h){h.removeAttribute('data-order');});th.setAttribute('data-order',down?'up':'down');
var key=function(r){var c=r.cells[col];var l=c.getAttribute('data-rank');return l!==null?('0000'+l).slice(-4):c.textContent.toLowerCase();};
rows.sort(function(a,b){var x=key(a),y=key(b);return (x<y?-1:x>y?1:0)*(down?1:-1);});
rows.forEach(function(r){body.appendChild(r);});});});
})();
)";

// Writes one filled grid cell. The ACL is passed along because the entry's role names are looked
// up through it.
void htmlEntryCell(const Acl &acl, const Entry &entry, std::ostream &out) {
  const int level = levelIndex(entry.level);
  // data-rank is the level number plus one, so an unknown level ranks 0 and NOACCESS 1; the script
  // pads it with zeros and compares it as text. The temporary string behind c_str() lives until
  // the end of this whole statement, so the pointer is still valid when it is printed.
  out << "<td class=\"lv " << (level >= 0 ? "lv" + std::to_string(level) : std::string("lvx")) << "\" data-entry=\""
      << html(entry.name) << "\" data-level=\"" << html(entry.level) << "\" data-rank=\"" << level + 1 << "\">"
      << (level >= 0 ? kLevelLabels[level] : html(entry.level).c_str());
  if (entry.noCreate || entry.noDelete) {
    out << "<span class=\"fl\" title=\"" << (entry.noCreate ? "may not create documents " : "")
        << (entry.noDelete ? "may not delete documents" : "") << "\">" << (entry.noCreate ? "&minus;C" : "")
        << (entry.noDelete ? "&minus;D" : "") << "</span>";
  }
  for (const std::string &role : acl.roleNames(entry)) out << "<span class=\"rl\">[" << html(role) << "]</span>";
  out << "</td>";
}

}  // namespace

// Streams the document piece by piece and puts each separator before an element instead of after
// it, so no trailing comma can appear. An empty managerDatabase or managerError becomes null,
// whereas generated, dataDirectory and server stay strings even when empty.
void writeJson(const Report &report, std::ostream &out) {
  out << "{\n  \"format\": \"talvorin-acl-report\",\n  \"version\": 1,\n"
      << "  \"generated\": " << json(report.generated) << ",\n"
      << "  \"dataDirectory\": " << json(report.dataDirectory) << ",\n"
      << "  \"server\": " << json(report.server) << ",\n"
      << "  \"managerDatabase\": " << jsonOrNull(report.managerDatabase) << ",\n"
      << "  \"managerError\": " << jsonOrNull(report.managerError) << ",\n"
      << "  \"summary\": {\"databases\": " << report.databases.size()
      << ", \"inLine\": " << report.count(Standing::InLine) << ", \"differ\": " << report.count(Standing::Differs)
      << ", \"withoutDefinition\": " << report.count(Standing::NoDefinition)
      << ", \"notReadable\": " << report.count(Standing::NotReadable)
      << ", \"definitions\": " << report.definitions.size() << "},\n  \"databases\": [";
  for (size_t i = 0; i < report.databases.size(); ++i) {
    const Database &d = report.databases[i];
    out << (i ? "," : "") << "\n    {\n      \"path\": " << json(d.path) << ",\n      \"title\": " << json(d.title)
        << ",\n      \"replicaId\": " << json(d.replicaId) << ",\n      \"status\": " << json(standingName(d.standing))
        << ",\n      \"error\": " << jsonOrNull(d.error) << ",\n      \"definition\": " << jsonOrNull(d.definition)
        << ",\n      \"serverListed\": " << (d.serverListed ? "true" : "false")
        << ",\n      \"applicable\": " << (d.applicable ? "true" : "false")
        << ",\n      \"otherDefinitions\": " << jsonList(d.otherDefinitions) << ",\n";
    // The helpers emit bare members, so the comma between them is written here and the object is
    // closed afterwards.
    jsonAcl(d.acl, "      ", out);
    out << ",\n";
    jsonDifferences(d.differences, "      ", out);
    out << "\n    }";
  }
  out << (report.databases.empty() ? "" : "\n  ") << "],\n  \"definitions\": [";
  for (size_t i = 0; i < report.definitions.size(); ++i) {
    // "usable" and "problem" both come from the unusable text: empty gives true and null, anything
    // else gives false and the text as the reason.
    const Definition &d = report.definitions[i];
    out << (i ? "," : "") << "\n    {\n      \"uniqueId\": " << json(d.uniqueId) << ",\n      \"replicaId\": "
        << json(d.replicaId) << ",\n      \"fileName\": " << json(d.fileName) << ",\n      \"title\": " << json(d.title)
        << ",\n      \"servers\": " << jsonList(d.servers) << ",\n      \"incomplete\": " << (d.incomplete ? "true" : "false")
        << ",\n      \"usable\": " << (d.unusable.empty() ? "true" : "false") << ",\n      \"problem\": "
        << jsonOrNull(d.unusable) << ",\n      \"database\": " << jsonOrNull(d.database)
        << ",\n      \"listsServer\": " << (d.listsServer ? "true" : "false")
        << ",\n      \"compared\": " << (d.compared ? "true" : "false") << ",\n";
    jsonAcl(d.acl, "      ", out);
    out << ",\n";
    jsonDifferences(d.differences, "      ", out);
    out << "\n    }";
  }
  out << (report.definitions.empty() ? "" : "\n  ") << "]\n}\n";
}

void writeAclCsv(const Report &report, std::ostream &out) {
  out << "path,title,replica_id,entry,level,flags,roles,status\r\n";
  for (const Database &d : report.databases) {
    // The first three columns are the same for all rows of a database, so they are escaped once.
    // The trailing comma lets the entry column follow directly.
    const std::string head = csv(d.path) + "," + csv(d.title) + "," + csv(d.replicaId) + ",";
    const std::string status = csv(standingName(d.standing));
    // A database without entries still gets a row, so it is not missing from the table. The four
    // commas leave entry, level, flags and roles empty and put the status in the eighth column.
    if (d.acl.entries.empty()) out << head << ",,,," << status << "\r\n";
    for (const Entry &e : d.acl.entries)
      out << head << csv(e.name) << "," << csv(e.level) << "," << csv(joined(flagNames(e), ";")) << ","
          << csv(joined(d.acl.roleNames(e), ";")) << "," << status << "\r\n";
  }
}

// Works in two passes per definition: entry rows first, each taking the differences that name it,
// then a row for every difference left over. The order matters, because the first pass records
// which differences have been placed.
void writeDefinitionsCsv(const Report &report, std::ostream &out) {
  out << "unique_id,file_name,title,replica_id,servers,database,entry,level,flags,roles,difference\r\n";
  for (const Definition &d : report.definitions) {
    const std::string head = csv(d.uniqueId) + "," + csv(d.fileName) + "," + csv(d.title) + "," + csv(d.replicaId) + "," +
                             csv(joined(d.servers, ";")) + "," + csv(d.database) + ",";
    // Parallel to the differences; true once a difference stands in some entry's row.
    std::vector<bool> used(d.differences.size(), false);
    // Returns the difference texts for one entry and marks them in used as a side effect. Names
    // match without regard to case, so a difference for "alice" lands in the row of "Alice". A
    // difference with an empty entry name matches nothing and is left to the second pass.
    const auto differencesOf = [&](const std::string &entry) {
      std::vector<std::string> texts;
      for (size_t k = 0; k < d.differences.size(); ++k)
        if (!d.differences[k].entry.empty() && upperCase(d.differences[k].entry) == upperCase(entry)) {
          texts.push_back(d.differences[k].text);
          used[k] = true;
        }
      return joined(texts, "; ");
    };
    for (const Entry &e : d.acl.entries)
      out << head << csv(e.name) << "," << csv(e.level) << "," << csv(joined(flagNames(e), ";")) << ","
          << csv(joined(d.acl.roleNames(e), ";")) << "," << csv(differencesOf(e.name)) << "\r\n";
    // Records whether the definition has produced a row. One with neither entries nor leftover
    // differences gets a row with its last five columns empty, so each definition appears at least
    // once.
    bool any = !d.acl.entries.empty();
    for (size_t k = 0; k < d.differences.size(); ++k) {
      if (used[k]) continue;
      const Difference &diff = d.differences[k];
      // Level, flags and roles stay empty, since no defined entry supplies them; the entry column
      // is empty too when the difference names none.
      out << head << csv(diff.entry) << ",,,," << csv(diff.text) << "\r\n";
      any = true;
    }
    if (!any) out << head << ",,,,\r\n";
  }
}

// Writes the page from top to bottom in one pass. kScript relies on the table id grid, the rows'
// data-status and the cells' data-rank, so these must change together with it. Names and titles go
// through html, while the style and script constants are inserted raw.
void writeHtml(const Report &report, std::ostream &out) {
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
         "script-src 'unsafe-inline'\">\n"
      << "<title>ACL report of " << html(report.server) << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n"
      << "<h1>ACL report of server " << html(report.server) << "</h1>\n<p class=\"meta\">Data directory "
      << html(report.dataDirectory) << " &middot; ACL manager database "
      << (report.managerDatabase.empty() ? std::string("(none)") : html(report.managerDatabase)) << " &middot; made "
      << html(report.generated) << "</p>\n";
  if (!report.managerError.empty()) out << "<p class=\"meta\" id=\"manager-error\">" << html(report.managerError) << "</p>\n";

  out << "<section id=\"summary\">\n<h2>Summary</h2>\n<table class=\"summary\">\n"
      << "<tr><th>Databases</th><td id=\"count-databases\">" << report.databases.size() << "</td></tr>\n"
      << "<tr><th>In line with their definition</th><td id=\"count-in-line\">" << report.count(Standing::InLine)
      << "</td></tr>\n<tr><th>Differing from their definition</th><td id=\"count-differs\">"
      << report.count(Standing::Differs) << "</td></tr>\n<tr><th>Without a definition</th><td id=\"count-no-definition\">"
      << report.count(Standing::NoDefinition) << "</td></tr>\n";
  // This row appears only when there is something to count, so count-not-readable can be absent
  // from a page, unlike the other count ids.
  if (report.count(Standing::NotReadable) > 0)
    out << "<tr><th>Not readable</th><td id=\"count-not-readable\">" << report.count(Standing::NotReadable)
        << "</td></tr>\n";
  out << "<tr><th>Definitions in the manager database</th><td id=\"count-definitions\">" << report.definitions.size()
      << "</td></tr>\n</table>\n</section>\n";

  out << "<section id=\"databases\">\n<h2>Databases and their ACL entries</h2>\n<p class=\"legend\">Levels: ";
  // Runs from the highest level down and uses the same classes as the grid cells, so legend and
  // grid share their colours.
  for (int i = 6; i >= 0; --i) out << "<span class=\"lv" << i << "\">" << kLevelLabels[i] << "</span>";
  out << " &middot; <span class=\"fl\">&minus;C</span> may not create, <span class=\"fl\">&minus;D</span> may not "
         "delete documents &middot; [Role] the roles an entry holds &middot; &#9654; differs from its definition</p>\n"
      << "<table id=\"grid\">\n<thead><tr><th>Database</th><th>Title</th><th>Replica ID</th><th>Status</th><th>Differences</th>";
  // The name is repeated as the title attribute because the style cuts long vertical headings off.
  for (const std::string &name : report.entryNames)
    out << "<th class=\"entry\" data-entry=\"" << html(name) << "\" title=\"" << html(name) << "\">" << html(name) << "</th>";
  out << "</tr></thead>\n<tbody>\n";
  // Maps the upper-cased entry name to its grid column. emplace keeps the first index, so if two
  // names differed only in case, their entries would all go to the first column and the second
  // would stay empty.
  std::map<std::string, size_t> column;
  for (size_t c = 0; c < report.entryNames.size(); ++c) column.emplace(upperCase(report.entryNames[c]), c);
  for (const Database &d : report.databases) {
    // Goes unescaped into the class and data-status attributes, so standingName must return plain
    // class-like words. They must also equal the option values in kScript, or the status filter
    // hides the rows.
    const std::string status = standingName(d.standing);
    out << "<tr class=\"st-" << status << "\" data-path=\"" << html(d.path) << "\" data-status=\"" << status << "\"><th>"
        << html(d.path) << "</th><td>" << html(d.title) << "</td><td class=\"rid\">" << html(d.replicaId)
        << "</td><td class=\"status\">" << status << "</td>";
    out << "<td class=\"diffs\">";
    if (!d.error.empty()) out << html(d.error);
    if (!d.differences.empty()) {
      out << "<ul>";
      for (const Difference &diff : d.differences)
        out << "<li data-kind=\"" << html(diff.kind) << "\">" << html(diff.text) << "</li>";
      out << "</ul>";
      // Only the first difference is checked for the kind "unusable", so that one has to come
      // first in the list to suppress this sentence. front() is valid because the list was found
      // non-empty above.
      if (d.standing == Standing::Differs && !d.applicable && d.differences.front().kind != "unusable")
        out << "korvante does not apply this definition: it lacks a Manager or a -Default- entry";
    }
    // Covers a database whose ACL matches a definition that does not list this server; the status
    // column alone would not show that.
    if (d.standing == Standing::InLine && !d.serverListed)
      out << "in line with definition " << html(d.definition) << " of another server (korvante adds this server to it)";
    out << "</td>";
    // One place per heading, null where the database has no such entry. Nulls are written as empty
    // cells, because the script sorts by cell index and a missing cell would shift the rest of the
    // row under wrong headings. The pointers refer into the report, which outlives them.
    std::vector<const Entry *> cells(report.entryNames.size(), nullptr);
    for (const Entry &e : d.acl.entries) {
      const auto at = column.find(upperCase(e.name));
      // An entry whose name has no column is left out of the grid. If two entries share a column,
      // the later one is shown.
      if (at != column.end()) cells[at->second] = &e;
    }
    for (const Entry *e : cells) {
      if (e == nullptr) out << "<td></td>";
      else htmlEntryCell(d.acl, *e, out);
    }
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n</section>\n";

  out << "<section id=\"without-definition\">\n<h2>Databases without a definition</h2>\n";
  if (report.count(Standing::NoDefinition) == 0) out << "<p>None.</p>\n";
  else {
    out << "<ul class=\"plain\">\n";
    for (const Database &d : report.databases) {
      if (d.standing != Standing::NoDefinition) continue;
      out << "<li data-path=\"" << html(d.path) << "\">" << html(d.path) << " &mdash; " << html(d.title);
      if (!d.otherDefinitions.empty())
        out << " (definitions of other servers, with another ACL: " << html(joined(d.otherDefinitions, ", ")) << ")";
      out << "</li>\n";
    }
    out << "</ul>\n<p>korvante records each of them as a new definition, from its current ACL.</p>\n";
  }
  out << "</section>\n";

  out << "<section id=\"definitions\">\n<h2>Definitions</h2>\n";
  if (report.definitions.empty()) out << "<p>None.</p>\n";
  else {
    out << "<table class=\"summary\" id=\"definition-list\">\n<tr><th>Unique ID</th><th>File name</th><th>Servers</th>"
           "<th>Database here</th><th>Entries</th><th>State</th></tr>\n";
    for (const Definition &d : report.definitions) {
      // The first condition that holds decides the state, so the order ranks them: a definition
      // with no database here that was also not compared reads "no such database here". "in line"
      // is reached only by a usable definition that was compared and has no differences.
      std::string state = d.incomplete ? "incomplete (korvante removes it)"
                          : !d.unusable.empty() ? "not usable: " + d.unusable
                          : d.database.empty() ? "no such database here"
                          : !d.compared ? "not compared"
                          : d.differences.empty() ? "in line" : std::to_string(d.differences.size()) + " differences";
      out << "<tr><td>" << html(d.uniqueId) << "</td><td>" << html(d.fileName) << "</td><td>" << html(joined(d.servers, ", "))
          << "</td><td>" << html(d.database) << "</td><td>" << d.acl.entries.size() << "</td><td>" << html(state)
          << "</td></tr>\n";
    }
    out << "</table>\n";
  }
  // The script comes after the table because it looks for the grid as soon as it runs and gives up
  // if the element does not exist yet.
  out << "</section>\n<script>" << kScript << "</script>\n</body>\n</html>\n";
}

}  // namespace aclreport
