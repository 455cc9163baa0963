// talvorin-aclreport: writes the ACL report of a data directory (every
// database's ACL, the ACL manager's definitions and how they differ) as JSON,
// CSV and an HTML page, all from one reading. It only reads. Usage:
// docs/tools/aclreport.md; the report itself is acl_report.cpp's, its forms
// report_formats.cpp's.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "tools/aclreport/acl_report.h"
#include "tools/aclreport/report_formats.h"

namespace {

// Parses the arguments into report options and a list of outputs, then builds one report and hands
// it to each output's writer in command line order. Options take effect as they are parsed, so
// --data has changed the environment before NotesInit is called. The exit code is 0 for help or
// when all outputs were written, and 2 for wrong usage, a failed NotesInit or a failed output.
constexpr const char *kUsage =
    "usage: talvorin-aclreport [--data DIRECTORY] [--manager DATABASE] [--server NAME]\n"
    "                          [--json FILE] [--csv FILE] [--definitions-csv FILE] [--html FILE]\n"
    "  --data DIRECTORY        the data directory (default: NOTES_DATA or NOTES.INI's)\n"
    "  --manager DATABASE      the ACL manager database, as korvante takes it (default ACLDEMO)\n"
    "  --server NAME           the server the definitions are checked for (default: the server ID's name)\n"
    "  --json FILE             the report as JSON (docs/formats/acl-export.md)\n"
    "  --csv FILE              every database's ACL entries, one row each\n"
    "  --definitions-csv FILE  the definitions' entries with their differences\n"
    "  --html FILE             the report page\n"
    "FILE - is standard output. Without any of the four, the JSON goes to standard output.\n";

using Writer = void (*)(const aclreport::Report &, std::ostream &);

// One requested form and where it goes; asking for a form twice makes two of these.
struct Output {
  Writer writer;
  std::string file;
};

bool write(const aclreport::Report &report, const Output &output) {
  if (output.file == "-") {
    output.writer(report, std::cout);
    std::cout.flush();
    return static_cast<bool>(std::cout);
  }
  // Written beside the file and renamed over it: a reader never sees half a report.
  const std::string partial = output.file + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) {
      std::fprintf(stderr, "talvorin-aclreport: cannot write %s\n", partial.c_str());
      return false;
    }
    output.writer(report, out);
    // Closed before the test because buffered bytes may reach the file only now, so a full disk
    // can first show here.
    out.close();
    if (!out) {
      std::fprintf(stderr, "talvorin-aclreport: cannot write %s\n", partial.c_str());
      std::remove(partial.c_str());
      return false;
    }
  }
  if (std::rename(partial.c_str(), output.file.c_str()) != 0) {
    std::fprintf(stderr, "talvorin-aclreport: cannot write %s\n", output.file.c_str());
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  aclreport::Options options;
  std::vector<Output> outputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // True when another argument follows. An option given last without its value falls through to
    // the usage text and exit code 2.
    const bool value = i + 1 < argc;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--data" && value) {
      // Replaces an inherited NOTES_DATA and drops NOTES_INI, so neither inherited setting reaches
      // NotesInit.
      setenv("NOTES_DATA", argv[++i], 1);
      unsetenv("NOTES_INI");
    } else if (a == "--manager" && value) {
      options.manager = argv[++i];
    } else if (a == "--server" && value) {
      options.server = argv[++i];
    } else if (a == "--json" && value) {
      outputs.push_back({aclreport::writeJson, argv[++i]});
    } else if (a == "--csv" && value) {
      outputs.push_back({aclreport::writeAclCsv, argv[++i]});
    } else if (a == "--definitions-csv" && value) {
      outputs.push_back({aclreport::writeDefinitionsCsv, argv[++i]});
    } else if (a == "--html" && value) {
      outputs.push_back({aclreport::writeHtml, argv[++i]});
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (outputs.empty()) outputs.push_back({aclreport::writeJson, "-"});
  if (STATUS status = NotesInit()) {
    char text[256];
    OSLoadString(0, status, text, sizeof text);
    std::fprintf(stderr, "talvorin-aclreport: NotesInit: %s\n", text);
    return 2;
  }
  // The report is written after NotesTerm, so it must hold its own data and the writers must not
  // call the Notes API.
  const aclreport::Report report = aclreport::buildReport(options);
  NotesTerm();
  bool written = true;
  // write stands left of && so that it still runs after an earlier output failed; the other order
  // would skip the remaining files.
  for (const Output &output : outputs) written = write(report, output) && written;
  return written ? 0 : 2;
}
