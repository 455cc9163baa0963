// The forms of an ACL report (acl_report.h): JSON (docs/formats/acl-export.md,
// its schema docs/formats/acl-export.schema.json), two CSV tables and one
// self-contained HTML page. Each writer only formats the report it is given,
// so every form of one run shows the same data.
#pragma once

#include <ostream>

#include "tools/aclreport/acl_report.h"

namespace aclreport {

// The whole report as one JSON document.
void writeJson(const Report &report, std::ostream &out);
// One row per ACL entry of every database: path, title, replica_id, entry,
// level, flags, roles, status (RFC 4180: commas, quotes and line ends quoted).
void writeAclCsv(const Report &report, std::ostream &out);
// One row per defined entry of every definition, with its differences, plus
// one per difference that belongs to no defined entry.
void writeDefinitionsCsv(const Report &report, std::ostream &out);
// The report page: summary, grid of databases against entries, differences,
// databases without a definition. Styles and script inline; every name and
// title HTML-escaped; readable without the script.
void writeHtml(const Report &report, std::ostream &out);

}  // namespace aclreport
