// How cost grows with the size of a database and of a data directory.
//   scale_bench documents N     one database of N documents (5 items each,
//                               one transaction per document): the write rate
//                               of the last 1,000 saves, a formula search, a
//                               view's first open, its open after 100 changed
//                               documents (and a close and open of the
//                               database, whose checkpoint would otherwise
//                               fall in the view's open), key lookups on the
//                               open view,
//                               full-text indexing and a query, compaction
//   scale_bench databases M     a data directory of M small databases: the
//                               file-type search of DatabaseFind, and each
//                               database opened, read and closed as
//                               DatabaseOpen and DatabaseClose do
//   scale_bench viewchange DIR N R   on a database of N documents in DIR
//                               (made there first when DIR holds none): R
//                               rounds of 100 changed documents and the
//                               view's open, with the reads the open made
// Each figure is printed with the process's peak memory so far (VmHWM), and
// the run's whole time. NOTES_DATA is made under /tmp and removed. Checks
// nothing beyond what both halves of a figure find; the tests do.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "notes/api/database.h"
#include "notes/api/formula.h"
#include "notes/api/fulltext.h"
#include "notes/api/item.h"
#include "notes/api/memory.h"
#include "notes/api/note.h"
#include "notes/api/runtime.h"
#include "notes/api/search.h"
#include "notes/api/view.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "scale_bench: %s failed\n", what);
    std::exit(1);
  }
}

// The process's peak resident memory in KB (VmHWM of /proc/self/status).
long peakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  struct rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void report(const char *what, double value, const char *unit) {
  std::printf("  %-44s %12.3f %-6s peak %7ld KB\n", what, value, unit, peakKb());
  std::fflush(stdout);
}

struct Random {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
};

constexpr const char *kWords[] = {"alpha", "bravo", "copper", "delta", "ember",  "falcon", "garnet", "harbor",
                                  "indigo", "juniper", "kestrel", "lantern", "meadow", "nickel", "orchid", "pepper"};

std::string customerOf(uint32_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "Customer %07u", n);
  return text;
}

std::string word(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

void append(NOTEHANDLE note, const char *name, WORD type, const void *value, size_t length) {
  check(NSFItemAppend(note, ITEM_SUMMARY, name, static_cast<WORD>(std::strlen(name)), type, value,
                      static_cast<DWORD>(length)) == NOERROR,
        "NSFItemAppend");
}

void saveDocument(DBHANDLE db, Random &random, uint32_t customers) {
  NOTEHANDLE note = 0;
  check(NSFNoteCreate(db, &note) == NOERROR, "NSFNoteCreate");
  const std::string form = random.next() % 2 ? "Order" : "Invoice";
  const std::string customer = customerOf(random.next() % customers);
  const std::string status = random.next() % 3 ? "Open" : "Closed";
  const double amount = static_cast<double>(random.next() % 100000) / 100.0;
  std::string subject = "Order of";
  for (int i = 0; i < 4; ++i) subject += std::string(" ") + kWords[random.next() % std::size(kWords)];
  append(note, "Form", TYPE_TEXT, form.data(), form.size());
  append(note, "Customer", TYPE_TEXT, customer.data(), customer.size());
  append(note, "Status", TYPE_TEXT, status.data(), status.size());
  append(note, "Amount", TYPE_NUMBER, &amount, sizeof amount);
  append(note, "Subject", TYPE_TEXT, subject.data(), subject.size());
  check(NSFNoteUpdate(note, 0) == NOERROR, "NSFNoteUpdate");
  NSFNoteClose(note);
}

NOTEID saveView(DBHANDLE db) {
  NOTEHANDLE note = 0;
  check(NSFNoteCreate(db, &note) == NOERROR, "NSFNoteCreate");
  const WORD viewClass = NOTE_CLASS_VIEW;
  NSFNoteSetInfo(note, _NOTE_CLASS, &viewClass);
  const std::string title = "By Customer", selection = "SELECT Form = \"Order\"";
  append(note, "$TITLE", TYPE_TEXT, title.data(), title.size());
  append(note, "$FORMULA", TYPE_TEXT, selection.data(), selection.size());
  const std::string formulas = word(2) + word(8) + word(6) + "CustomerAmount";
  const std::string options = word(2) + word(14) + word(0) + "SORT_ASCENDING";
  append(note, "$ColumnFormulas", TYPE_TEXT_LIST, formulas.data(), formulas.size());
  append(note, "$ColumnOptions", TYPE_TEXT_LIST, options.data(), options.size());
  check(NSFNoteUpdate(note, 0) == NOERROR, "NSFNoteUpdate (view)");
  NOTEID id = 0;
  NSFNoteGetInfo(note, _NOTE_ID, &id);
  NSFNoteClose(note);
  return id;
}

DWORD formulaSearch(DBHANDLE db) {
  static constexpr const char *kFormula = "SELECT Form = \"Order\" & Amount > 900";
  DHANDLE formula = NULLHANDLE;
  check(NSFFormulaCompile(kFormula, static_cast<WORD>(std::strlen(kFormula)), &formula, nullptr, nullptr, nullptr,
                          nullptr) == NOERROR,
        "NSFFormulaCompile");
  DWORD found = 0;
  check(NSFSearch(
            db, formula, nullptr, 0, NOTE_CLASS_DOCUMENT, nullptr,
            [](void *context, const SEARCH_MATCH *match, const ITEM_TABLE *) -> STATUS {
              if (match->SERetFlags == SE_FMATCH) ++*static_cast<DWORD *>(context);
              return NOERROR;
            },
            &found, nullptr) == NOERROR,
        "NSFSearch");
  OSMemFree(formula);
  return found;
}

DWORD lookUp(HCOLLECTION collection, const std::string &value) {
  const std::string key = word(static_cast<unsigned>(4 + 4 + 2 + value.size())) + word(1) + word(0) +
                          word(static_cast<unsigned>(2 + value.size())) + word(TYPE_TEXT) + value;
  COLLECTIONPOSITION position{};
  DWORD matches = 0;
  if (NIFFindByKey(collection, key.data(), FIND_CASE_INSENSITIVE, &position, &matches) != NOERROR) return 0;
  DHANDLE buffer = NULLHANDLE;
  DWORD returned = 0;
  check(NIFReadEntries(collection, &position, NAVIGATE_CURRENT, 0, NAVIGATE_NEXT, matches, READ_MASK_NOTEID, &buffer,
                       nullptr, nullptr, &returned, nullptr) == NOERROR,
        "NIFReadEntries");
  if (buffer != NULLHANDLE) OSMemFree(buffer);
  return returned;
}

// A hundred documents drawn at random get another Amount.
void changeDocuments(DBHANDLE db, Random &random, int count) {
  for (int i = 0; i < 100; ++i) {
    NOTEHANDLE note = 0;
    const NOTEID id = 4 + 4 * (random.next() % static_cast<uint32_t>(count));
    if (NSFNoteOpen(db, id, 0, &note) != NOERROR) continue;
    const double amount = 1.5;
    NSFItemDelete(note, "Amount", 6);
    append(note, "Amount", TYPE_NUMBER, &amount, sizeof amount);
    check(NSFNoteUpdate(note, 0) == NOERROR, "NSFNoteUpdate (change)");
    NSFNoteClose(note);
  }
}

HCOLLECTION openView(DBHANDLE db, NOTEID view) {
  HCOLLECTION collection = 0;
  check(NIFOpenCollection(db, db, view, 0, NULLHANDLE, &collection, nullptr, nullptr, nullptr, nullptr) == NOERROR,
        "NIFOpenCollection");
  return collection;
}

int documentsRun(int count) {
  check(NSFDbCreate("scale.nsf", DBCLASS_NOTEFILE, 1) == NOERROR, "NSFDbCreate");
  DBHANDLE db = 0;
  check(NSFDbOpen("scale.nsf", &db) == NOERROR, "NSFDbOpen");
  std::printf("scale_bench: one database of %d documents\n", count);
  const uint32_t customers = static_cast<uint32_t>(std::max(1, count / 4));
  Random random;
  constexpr int kLast = 1000;
  auto start = Clock::now();
  for (int i = 0; i < count - kLast; ++i) saveDocument(db, random, customers);
  const double first = secondsSince(start);
  start = Clock::now();
  for (int i = 0; i < std::min(kLast, count); ++i) saveDocument(db, random, customers);
  const double last = secondsSince(start);
  report("saving every document", first + last, "s");
  report("write rate, the last 1,000 saves", std::min(kLast, count) / last, "doc/s");

  start = Clock::now();
  const DWORD matches = formulaSearch(db);
  report("formula search (Form = Order & Amount > 900)", secondsSince(start), "s");
  check(matches > 0, "matches of the search");

  const NOTEID view = saveView(db);
  start = Clock::now();
  HCOLLECTION collection = openView(db, view);
  report("view: first open, building the index", secondsSince(start), "s");
  NIFCloseCollection(collection);
  changeDocuments(db, random, count);
  // Closed and opened again before the open is timed, so that the log moves
  // into the file now (the last connection's checkpoint) and not in whichever
  // later commit finds the log past SQLite's 1,000 pages: that may be the
  // view's open, which would then be timed with a checkpoint of the build's
  // and the changes' pages (about 30 ms at 100,000 documents against 3).
  check(NSFDbClose(db) == NOERROR, "NSFDbClose");
  check(NSFDbOpen("scale.nsf", &db) == NOERROR, "NSFDbOpen");
  start = Clock::now();
  collection = openView(db, view);
  report("view: open after 100 changed documents", secondsSince(start) * 1e3, "ms");

  constexpr int kLookups = 2000;
  std::vector<std::string> keys;
  for (int i = 0; i < kLookups; ++i) keys.push_back(customerOf(random.next() % customers));
  DWORD read = 0;
  start = Clock::now();
  for (const std::string &key : keys) read += lookUp(collection, key);
  report("key lookup + read of the matches, open view", secondsSince(start) / kLookups * 1e6, "us");
  NIFCloseCollection(collection);

  start = Clock::now();
  FT_INDEX_STATS stats{};
  check(FTIndex(db, 0, nullptr, &stats) == NOERROR, "FTIndex");
  report("full-text index, first build", secondsSince(start), "s");
  DHANDLE search = NULLHANDLE;
  check(FTOpenSearch(&search) == NOERROR, "FTOpenSearch");
  constexpr const char *kQueries[] = {"kestrel", "copper AND meadow", "\"orchid pepper\"", "lant*"};
  DWORD hits = 0;
  start = Clock::now();
  for (const char *query : kQueries) {
    DWORD found = 0;
    DHANDLE results = NULLHANDLE;
    check(FTSearch(db, search, NULLHANDLE, query, FT_SEARCH_SCORES, 0, NULLHANDLE, &found, &results) == NOERROR,
          "FTSearch");
    hits += found;
    if (results != NULLHANDLE) OSMemFree(results);
  }
  report("full-text query (mean of 4, every hit)", secondsSince(start) / std::size(kQueries) * 1e3, "ms");
  FTCloseSearch(search);
  NSFDbClose(db);

  start = Clock::now();
  DWORD compactStats = 0;
  check(NSFDbCompact("scale.nsf", 0, &compactStats) == NOERROR, "NSFDbCompact");
  report("compaction", secondsSince(start), "s");
  std::printf("  (%u search matches, %u entries read by the lookups, %u full-text hits)\n", matches, read, hits);
  return 0;
}

int databasesRun(const std::string &directory, int count) {
  std::printf("scale_bench: a data directory of %d databases\n", count);
  auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "d%02d/db%05d.nsf", i % 50, i);
    std::filesystem::create_directories(directory + "/" + std::string(name).substr(0, 3));
    check(NSFDbCreate(name, DBCLASS_NOTEFILE, 1) == NOERROR, "NSFDbCreate");
  }
  report("making the databases", secondsSince(start), "s");
  DBHANDLE top = 0;
  check(NSFDbOpen("", &top) == NOERROR, "NSFDbOpen (the data directory)");
  DWORD found = 0;
  start = Clock::now();
  check(NSFSearch(
            top, NULLHANDLE, nullptr, SEARCH_SUMMARY | SEARCH_FILETYPE, FILE_DBANY | FILE_RECURSE, nullptr,
            [](void *context, const SEARCH_MATCH *, const ITEM_TABLE *) -> STATUS {
              ++*static_cast<DWORD *>(context);
              return NOERROR;
            },
            &found, nullptr) == NOERROR,
        "NSFSearch (file types)");
  const double search = secondsSince(start);
  NSFDbClose(top);
  check(found == static_cast<DWORD>(count), "every database found");
  report("DatabaseFind's search of every database", search * 1e3, "ms");
  report("  per database", search / count * 1e6, "us");
  // What DatabaseOpen and DatabaseClose ask of the runtime for each database
  // (the ACL manager's share of them): the open, the header's information,
  // the space figures, the close. Twice: the first round meets cold caches.
  for (int round = 1; round <= 2; ++round) {
    start = Clock::now();
    for (int i = 0; i < count; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "d%02d/db%05d.nsf", i % 50, i);
      DBHANDLE db = 0;
      TIMEDATE data{}, nonData{};
      check(NSFDbOpenExtended(name, 0, NULLHANDLE, nullptr, &db, &data, &nonData) == NOERROR, "NSFDbOpenExtended");
      char info[NSF_INFO_SIZE];
      check(NSFDbInfoGet(db, info) == NOERROR, "NSFDbInfoGet");
      DWORD allocated = 0, unused = 0;
      check(NSFDbSpaceUsage(db, &allocated, &unused) == NOERROR, "NSFDbSpaceUsage");
      check(NSFDbClose(db) == NOERROR, "NSFDbClose");
    }
    const double opens = secondsSince(start);
    report(round == 1 ? "opening and closing every database" : "the same again", opens * 1e3, "ms");
    report("  per database", opens / count * 1e6, "us");
  }
  return 0;
}

// The read calls and bytes the process has made so far (/proc/self/io).
std::pair<long, long> readsSoFar() {
  std::ifstream io("/proc/self/io");
  std::string name;
  long value = 0, calls = 0, bytes = 0;
  while (io >> name >> value) {
    if (name == "syscr:") calls = value;
    if (name == "rchar:") bytes = value;
  }
  return {calls, bytes};
}

// On the database of N documents in DIR (made first when it is not there):
// R rounds of 100 changed documents and the view's open, each with the read
// calls and bytes the open made.
int viewChangeRun(const std::string &directory, int count, int rounds) {
  if (!std::filesystem::exists(directory + "/scale.nsf")) {
    check(NSFDbCreate("scale.nsf", DBCLASS_NOTEFILE, 1) == NOERROR, "NSFDbCreate");
    DBHANDLE db = 0;
    check(NSFDbOpen("scale.nsf", &db) == NOERROR, "NSFDbOpen");
    Random random;
    const uint32_t customers = static_cast<uint32_t>(std::max(1, count / 4));
    for (int i = 0; i < count; ++i) saveDocument(db, random, customers);
    NIFCloseCollection(openView(db, saveView(db)));
    NSFDbClose(db);
  }
  DBHANDLE db = 0;
  check(NSFDbOpen("scale.nsf", &db) == NOERROR, "NSFDbOpen");
  NOTEID view = 0;
  check(NIFFindView(db, "By Customer", &view) == NOERROR, "NIFFindView");
  Random random;
  for (int round = 0; round < rounds; ++round) {
    changeDocuments(db, random, count);
    const auto before = readsSoFar();
    const auto start = Clock::now();
    NIFCloseCollection(openView(db, view));
    const double took = secondsSince(start);
    const auto after = readsSoFar();
    report("view: open after 100 changed documents", took * 1e3, "ms");
    std::printf("    %ld read calls, %ld bytes read\n", after.first - before.first, after.second - before.second);
  }
  NSFDbClose(db);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 5 && std::strcmp(argv[1], "viewchange") == 0) {
    setenv("NOTES_DATA", argv[2], 1);
    unsetenv("NOTES_INI");
    check(NotesInit() == NOERROR, "NotesInit");
    const int rc = viewChangeRun(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    NotesTerm();
    return rc;
  }
  if (argc != 3 || (std::strcmp(argv[1], "documents") != 0 && std::strcmp(argv[1], "databases") != 0)) {
    std::fprintf(stderr, "usage: scale_bench documents N | databases M\n");
    return 2;
  }
  const int count = std::max(1000, std::atoi(argv[2]));
  char directory[] = "/tmp/scale-bench.XXXXXX";
  check(mkdtemp(directory) != nullptr, "mkdtemp");
  setenv("NOTES_DATA", directory, 1);
  unsetenv("NOTES_INI");
  check(NotesInit() == NOERROR, "NotesInit");
  const auto start = Clock::now();
  const int rc = argv[1][1] == 'o' ? documentsRun(count) : databasesRun(directory, count);
  std::printf("  whole run %.1f s\n", secondsSince(start));
  NotesTerm();
  // SCALE_KEEP=1 leaves the data directory for a closer look.
  const char *keep = std::getenv("SCALE_KEEP");
  if (keep != nullptr && std::strcmp(keep, "1") == 0) {
    std::printf("  kept %s\n", directory);
    return rc;
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return rc;
}
