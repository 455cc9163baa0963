// Searches and views benchmark, on one database of 100,000 documents:
//  1. a two-condition formula search through NSFSearch (what DatabaseSearch
//     runs) against the same condition as one SQL query over the stored items;
//  2. view key lookups on a view whose index exists (NIFFindByKey and the
//     matches read with NIFReadEntries; and the whole round of finding the
//     view, opening, looking up, reading and closing, as DatabaseSearchByView
//     does) against a lookup through an SQLite index of the same values.
// Also prints what building and updating the index take. Prints the times
// and the ratios; it checks only that both sides find the same documents.
// Usage: views_bench [documents]   (NOTES_DATA is made and removed by it)
//        views_bench search DIRECTORY [documents] [times]
// The second form runs the formula search alone, `times` times (default 20),
// on the database in DIRECTORY (made and filled the first time, kept for the
// next run), so that a profiler sees the search and little else.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "notes/api/formula.h"
#include "notes/api/item.h"
#include "notes/api/memory.h"
#include "notes/api/note.h"
#include "notes/api/runtime.h"
#include "notes/api/search.h"
#include "notes/api/view.h"

namespace {

constexpr int kDefaultDocuments = 100000;
constexpr int kLookups = 5000;
constexpr int kRounds = 3;
// This must stay equal to the number written in kFormula: the SQL search binds this constant while
// the runtime compiles the text, and a difference between them would make the comparison of the
// two result lists fail.
constexpr double kThreshold = 900;
constexpr const char *kFormula = "SELECT Form = \"Order\" & Amount > 900";

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Unlike assert, this is a plain function, so the calls wrapped in it run in every build; many of
// them do the benchmark's real work.
void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "views_bench: %s failed\n", what);
    std::exit(1);
  }
}

// A fixed sequence of pseudo-random numbers, the same in every run.
struct Random {
  // Each new Random starts from this same state, so the generators made separately in
  // makeDocuments and in main all draw the same sequence from its beginning.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint32_t next() {
    // The unsigned product wraps modulo 2^64, which is defined behaviour and part of the
    // generator. The result takes the top 31 bits, because the low bits of such a generator repeat
    // after short periods and the callers reduce the number with %.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
};

// Six padded digits give names of equal length, such as "Customer 000042" with 15 characters, for
// numbers below a million. The longest 32-bit number makes 19 characters and the terminator, well
// within the buffer.
std::string customerOf(uint32_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "Customer %06u", n);
  return text;
}

// The value goes in without a leading type word, since the type is passed on its own; a number is
// passed as the address and size of a double.
void append(NOTEHANDLE note, const char *name, WORD type, const void *value, size_t length) {
  check(NSFItemAppend(note, ITEM_SUMMARY, name, static_cast<WORD>(std::strlen(name)), type, value,
                      static_cast<DWORD>(length)) == NOERROR,
        "NSFItemAppend");
}

struct Document {
  std::string form, customer, status;
  double amount;
};

// Needs a count of at least 4, or the modulo below divides by zero; main raises it to at least
// 100. With count / 4 customers and about half the documents being orders, a customer has around
// four documents and around two orders.
std::vector<Document> makeDocuments(int count) {
  Random random;
  std::vector<Document> documents;
  for (int i = 0; i < count; ++i) {
    Document d;
    d.form = random.next() % 2 ? "Order" : "Invoice";
    d.customer = customerOf(random.next() % static_cast<uint32_t>(count / 4));
    d.status = random.next() % 3 ? "Open" : "Closed";
    // The draw is in hundredths, from 0.00 to 999.99: 90000 gives 900.00, which "Amount > 900"
    // leaves out, and 90001 gives 900.01, which it takes. About a tenth of the orders match.
    d.amount = static_cast<double>(random.next() % 100000) / 100.0;
    documents.push_back(d);
  }
  return documents;
}

// The documents must be the first notes saved in a new database, in this order: the loop in main
// that changes documents counts on IDs running 4, 8, 12 and so on, as the SQL baseline does.
void saveDocuments(DBHANDLE db, const std::vector<Document> &documents) {
  for (const Document &d : documents) {
    NOTEHANDLE note = 0;
    check(NSFNoteCreate(db, &note) == NOERROR, "NSFNoteCreate");
    append(note, "Form", TYPE_TEXT, d.form.data(), d.form.size());
    append(note, "Customer", TYPE_TEXT, d.customer.data(), d.customer.size());
    append(note, "Status", TYPE_TEXT, d.status.data(), d.status.size());
    append(note, "Amount", TYPE_NUMBER, &d.amount, sizeof d.amount);
    const std::string subject = "Order of " + d.customer;
    append(note, "Subject", TYPE_TEXT, subject.data(), subject.size());
    check(NSFNoteUpdate(note, 0) == NOERROR, "NSFNoteUpdate");
    NSFNoteClose(note);
  }
}

// Two bytes, low byte first, so 14 becomes 0E 00. The braces build the string from a list of
// characters, which keeps zero bytes that a C string would end at. Only values up to 65535 fit.
std::string word(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

NOTEID saveView(DBHANDLE db) {
  NOTEHANDLE note = 0;
  check(NSFNoteCreate(db, &note) == NOERROR, "NSFNoteCreate");
  const WORD viewClass = NOTE_CLASS_VIEW;
  // The class is set before the update, so that the note is stored as a view and not as a
  // document, which the searches would then have to consider.
  NSFNoteSetInfo(note, _NOTE_CLASS, &viewClass);
  const std::string title = "By Customer", selection = "SELECT Form = \"Order\"";
  append(note, "$TITLE", TYPE_TEXT, title.data(), title.size());
  append(note, "$FORMULA", TYPE_TEXT, selection.data(), selection.size());
  // A text list is a count, one length word per entry, then the texts run together: 2 entries of 8
  // and 6 characters, "Customer" and "Amount". Changing a column means changing its length here as
  // well.
  const std::string formulas = word(2) + word(8) + word(6) + "CustomerAmount";
  // The same layout with lengths 14 and 0: all 14 characters of "SORT_ASCENDING" belong to the
  // first column's entry, and the second entry has no characters.
  const std::string options = word(2) + word(14) + word(0) + "SORT_ASCENDING";
  append(note, "$ColumnFormulas", TYPE_TEXT_LIST, formulas.data(), formulas.size());
  append(note, "$ColumnOptions", TYPE_TEXT_LIST, options.data(), options.size());
  check(NSFNoteUpdate(note, 0) == NOERROR, "NSFNoteUpdate (view)");
  NOTEID id = 0;
  // Read while the note handle is still open; main opens the collection by this ID.
  NSFNoteGetInfo(note, _NOTE_ID, &id);
  NSFNoteClose(note);
  return id;
}

// ---- 1. Formula search ---------------------------------------------------

std::vector<NOTEID> searchThroughRuntime(DBHANDLE db) {
  DHANDLE formula = NULLHANDLE;
  // Compiled anew on every call, so the measured time includes it, just as searchThroughSql
  // prepares its statement anew on every call.
  check(NSFFormulaCompile(kFormula, static_cast<WORD>(std::strlen(kFormula)), &formula, nullptr, nullptr, nullptr,
                          nullptr) == NOERROR,
        "NSFFormulaCompile");
  std::vector<NOTEID> found;
  // The lambda captures nothing, so it converts to the plain function pointer the call takes; the
  // result vector reaches it through the context argument.
  check(NSFSearch(
            db, formula, "Search", 0, NOTE_CLASS_DOCUMENT, nullptr,
            [](void *context, const SEARCH_MATCH *match, const ITEM_TABLE *) -> STATUS {
              // IDs are kept in the order they are reported. The callers compare this vector with
              // the SQL result element by element, so the order has to be ascending for the check
              // to pass.
              if (match->SERetFlags == SE_FMATCH) static_cast<std::vector<NOTEID> *>(context)->push_back(match->ID);
              return NOERROR;
            },
            &found, nullptr) == NOERROR,
        "NSFSearch");
  OSMemFree(formula);
  return found;
}

void numberOf(sqlite3_context *context, int, sqlite3_value **values) {
  double d = 0;
  // A number item is stored as the 8 raw bytes of a double. Copying them avoids reading a double
  // from an address that may not be aligned. A value of another length counts as 0, which fails
  // the threshold.
  if (sqlite3_value_bytes(values[0]) == 8) std::memcpy(&d, sqlite3_value_blob(values[0]), 8);
  sqlite3_result_double(context, d);
}

std::vector<NOTEID> searchThroughSql(sqlite3 *raw) {
  // EXISTS yields a note once however many items fit, where a join could repeat it. The types are
  // part of the condition, 1280 for text and 768 for numbers, and the order by noteid makes the
  // result comparable with the runtime's.
  static constexpr const char *kSql =
      "SELECT n.noteid FROM notes n WHERE n.deleted = 0 AND (n.note_class & 1) != 0 "
      "AND EXISTS (SELECT 1 FROM items i WHERE i.noteid = n.noteid AND i.name = ?1 AND i.type = 1280 AND i.value = ?2) "
      "AND EXISTS (SELECT 1 FROM items i WHERE i.noteid = n.noteid AND i.name = ?3 AND i.type = 768 "
      "AND number_of(i.value) > ?4) ORDER BY n.noteid";
  sqlite3_stmt *statement = nullptr;
  // number_of must already be registered on this connection, or the statement does not prepare.
  check(sqlite3_prepare_v2(raw, kSql, -1, &statement, nullptr) == SQLITE_OK, "prepare search");
  // Bound as blobs because SQLite never treats a text value as equal to a blob, even with the same
  // bytes. The lengths are written by hand and must follow the literals.
  sqlite3_bind_blob(statement, 1, "Form", 4, SQLITE_STATIC);
  sqlite3_bind_blob(statement, 2, "Order", 5, SQLITE_STATIC);
  sqlite3_bind_blob(statement, 3, "Amount", 6, SQLITE_STATIC);
  sqlite3_bind_double(statement, 4, kThreshold);
  std::vector<NOTEID> found;
  while (sqlite3_step(statement) == SQLITE_ROW) found.push_back(static_cast<NOTEID>(sqlite3_column_int64(statement, 0)));
  sqlite3_finalize(statement);
  return found;
}

// ---- 2. Key lookups --------------------------------------------------------

std::string keyBuffer(const std::string &value) {
  // Five words and the text: the whole length, one item, a name length of 0, the value's length,
  // and its type, which counts as 2 bytes of the value. For "Customer 000042" with 15 characters,
  // the value's length is 17 and the whole length 25.
  return word(static_cast<unsigned>(4 + 4 + 2 + value.size())) + word(1) + word(0) +
         word(static_cast<unsigned>(2 + value.size())) + word(TYPE_TEXT) + value;
}

// Looks a key up on an open collection and reads its matches; returns the
// number of documents read.
DWORD lookUp(HCOLLECTION collection, const std::string &key) {
  COLLECTIONPOSITION position{};
  DWORD matches = 0;
  // Any status other than NOERROR counts as no match, so a customer without orders adds 0, as it
  // does in lookUpSql. The find also sets the position where the read below starts.
  if (NIFFindByKey(collection, key.data(), FIND_CASE_INSENSITIVE | FIND_ACCENT_INSENSITIVE, &position, &matches) !=
      NOERROR)
    return 0;
  DHANDLE buffer = NULLHANDLE;
  DWORD returned = 0;
  // Starts at the found entry itself, skipping none, and reads at most as many entries as the find
  // counted. Only note IDs are asked for, which keeps the cost of building entries small.
  check(NIFReadEntries(collection, &position, NAVIGATE_CURRENT, 0, NAVIGATE_NEXT, matches, READ_MASK_NOTEID, &buffer,
                       nullptr, nullptr, &returned, nullptr) == NOERROR,
        "NIFReadEntries");
  // The buffer belongs to the caller and is freed on each lookup; the handle stays null when no
  // buffer was handed back.
  if (buffer != NULLHANDLE) OSMemFree(buffer);
  return returned;
}

// The whole round DatabaseSearchByView makes.
DWORD lookUpRound(DBHANDLE db, const std::string &key) {
  NOTEID view = 0;
  // The title must be the one saveView stores.
  check(NIFFindView(db, "By Customer", &view) == NOERROR, "NIFFindView");
  HCOLLECTION collection = 0;
  check(NIFOpenCollection(db, db, view, 0, NULLHANDLE, &collection, nullptr, nullptr, nullptr, nullptr) == NOERROR,
        "NIFOpenCollection");
  const DWORD found = lookUp(collection, key);
  NIFCloseCollection(collection);
  return found;
}

// The baseline: the same values in an SQLite table with an index, looked up
// without regard to case.
struct SqlIndex {
  sqlite3 *raw = nullptr;
  sqlite3_stmt *lookup = nullptr;
  // The statement goes first: sqlite3_close refuses a connection that still has unfinalized
  // statements and leaves it open. Both calls accept null, so a partly built index can be
  // destroyed too.
  ~SqlIndex() {
    sqlite3_finalize(lookup);
    sqlite3_close(raw);
  }
};

void buildSqlIndex(SqlIndex &index, const std::string &path, const std::vector<Document> &documents) {
  check(sqlite3_open(path.c_str(), &index.raw) == SQLITE_OK, "open baseline");
  // The journal mode comes before BEGIN because SQLite cannot switch to WAL inside a transaction.
  // The single transaction then spares a commit per row.
  sqlite3_exec(index.raw,
               "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
               "CREATE TABLE entries (customer TEXT NOT NULL, amount REAL NOT NULL, noteid INTEGER NOT NULL); "
               "BEGIN",
               nullptr, nullptr, nullptr);
  sqlite3_stmt *insert = nullptr;
  sqlite3_prepare_v2(index.raw, "INSERT INTO entries VALUES (?1, ?2, ?3)", -1, &insert, nullptr);
  NOTEID id = 4;
  for (const Document &d : documents) {
    if (d.form == "Order") {
      sqlite3_bind_text(insert, 1, d.customer.data(), static_cast<int>(d.customer.size()), SQLITE_STATIC);
      sqlite3_bind_double(insert, 2, d.amount);
      sqlite3_bind_int64(insert, 3, id);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    // Advances for invoices too, though they are not inserted, so that IDs follow the document's
    // place: order, invoice, order gives rows 4 and 12.
    id += 4;
  }
  sqlite3_finalize(insert);
  // Built after the rows are in, which is cheaper than maintaining it row by row. Its NOCASE
  // collation must match the lookup's, or SQLite cannot use it for the equality. As it also holds
  // amount and noteid, the lookup needs neither the table nor a sort.
  sqlite3_exec(index.raw,
               "COMMIT; CREATE INDEX entries_by_customer ON entries (customer COLLATE NOCASE, amount, noteid)",
               nullptr, nullptr, nullptr);
  check(sqlite3_prepare_v2(index.raw,
                           "SELECT noteid FROM entries WHERE customer = ?1 COLLATE NOCASE ORDER BY amount, noteid", -1,
                           &index.lookup, nullptr) == SQLITE_OK,
        "prepare lookup");
}

DWORD lookUpSql(SqlIndex &index, const std::string &key) {
  sqlite3_bind_text(index.lookup, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  DWORD found = 0;
  while (sqlite3_step(index.lookup) == SQLITE_ROW) ++found;
  // Without the reset, the next call could not bind a new key to the statement.
  sqlite3_reset(index.lookup);
  return found;
}

template <class Fn>
double best(Fn fn) {
  // Keeps the fastest round, the one least disturbed by other activity. As fn runs kRounds times,
  // it has to assign or zero its results rather than add to those of an earlier round.
  double fastest = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Clock::now();
    fn();
    fastest = std::min(fastest, secondsSince(start));
  }
  return fastest;
}

// The search alone, times times, on a kept database; then the SQL query once
// more for the agreement and the ratio.
int searchOnly(const char *directory, int count, int times) {
  std::error_code ignored;
  std::filesystem::create_directories(directory, ignored);
  // Set before NotesInit, so that the runtime starts with this directory.
  setenv("NOTES_DATA", directory, 1);
  unsetenv("NOTES_INI");
  check(NotesInit() == NOERROR, "NotesInit");
  const std::string path = std::string(directory) + "/bench.nsf";
  // The count matters only when the database is made here; a later run searches what is already
  // stored, whatever count it is given.
  if (!std::filesystem::exists(path)) {
    check(NSFDbCreate("bench.nsf", DBCLASS_NOTEFILE, 1) == NOERROR, "NSFDbCreate");
    DBHANDLE db = 0;
    check(NSFDbOpen("bench.nsf", &db) == NOERROR, "NSFDbOpen");
    const auto start = Clock::now();
    saveDocuments(db, makeDocuments(count));
    std::printf("  saving %d documents                          %8.3f s\n", count, secondsSince(start));
    NSFDbClose(db);
  }
  DBHANDLE db = 0;
  check(NSFDbOpen("bench.nsf", &db) == NOERROR, "NSFDbOpen");
  std::vector<NOTEID> byRuntime;
  std::vector<double> seconds;
  for (int i = 0; i < times; ++i) {
    const auto start = Clock::now();
    byRuntime = searchThroughRuntime(db);
    seconds.push_back(secondsSince(start));
  }
  // The runtime's side is finished before the SQL side opens the file, so the two measurements do
  // not overlap.
  NSFDbClose(db);
  sqlite3 *raw = nullptr;
  check(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open for SQL");
  sqlite3_create_function(raw, "number_of", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, numberOf, nullptr,
                          nullptr);
  std::vector<NOTEID> bySql;
  const double sqlSearch = best([&] { bySql = searchThroughSql(raw); });
  sqlite3_close(raw);
  NotesTerm();
  check(byRuntime == bySql, "the same matches from both searches");
  // Sorted for the two figures below: the first element is the fastest, and with 20 runs element
  // 10 is taken as the median. main passes at least 1 for times, so the vector is not empty.
  std::sort(seconds.begin(), seconds.end());
  std::printf("formula search alone  %s  (%zu matches, %d runs)\n", kFormula, byRuntime.size(), times);
  std::printf("  NSFSearch, fastest                           %8.3f s\n", seconds.front());
  std::printf("  NSFSearch, median                            %8.3f s\n", seconds[seconds.size() / 2]);
  std::printf("  SQL over the stored items                    %8.3f s\n", sqlSearch);
  std::printf("  ratio, fastest                               %8.2f x\n", seconds.front() / sqlSearch);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 2 && std::strcmp(argv[1], "search") == 0)
    return searchOnly(argv[2], argc > 3 ? std::max(100, std::atoi(argv[3])) : kDefaultDocuments,
                      argc > 4 ? std::max(1, std::atoi(argv[4])) : 20);
  // Text that is no number reads as 0 and becomes 100. The floor also keeps count / 4 at 25 or
  // more, so the draws never divide by zero.
  const int count = argc > 1 ? std::max(100, std::atoi(argv[1])) : kDefaultDocuments;
  char directory[] = "/tmp/views-bench.XXXXXX";
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  check(mkdtemp(directory) != nullptr, "mkdtemp");
  setenv("NOTES_DATA", directory, 1);
  unsetenv("NOTES_INI");
  check(NotesInit() == NOERROR, "NotesInit");
  check(NSFDbCreate("bench.nsf", DBCLASS_NOTEFILE, 1) == NOERROR, "NSFDbCreate");
  DBHANDLE db = 0;
  check(NSFDbOpen("bench.nsf", &db) == NOERROR, "NSFDbOpen");

  std::printf("views_bench: %d documents of 5 items each\n", count);
  const std::vector<Document> documents = makeDocuments(count);
  auto start = Clock::now();
  saveDocuments(db, documents);
  std::printf("  saving the documents (one transaction each)   %8.3f s\n", secondsSince(start));

  // 1. Formula search.
  sqlite3 *raw = nullptr;
  // A second, read-only connection to the file the runtime still has open; it is closed again
  // before the view is saved.
  check(sqlite3_open_v2((std::string(directory) + "/bench.nsf").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK,
        "open for SQL");
  sqlite3_create_function(raw, "number_of", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, numberOf, nullptr,
                          nullptr);
  std::vector<NOTEID> byRuntime, bySql;
  const double runtimeSearch = best([&] { byRuntime = searchThroughRuntime(db); });
  const double sqlSearch = best([&] { bySql = searchThroughSql(raw); });
  sqlite3_close(raw);
  check(byRuntime == bySql, "the same matches from both searches");
  std::printf("\nformula search  %s  (%zu matches)\n", kFormula, byRuntime.size());
  std::printf("  NSFSearch with the compiled formula          %8.3f s\n", runtimeSearch);
  std::printf("  SQL over the stored items                    %8.3f s\n", sqlSearch);
  std::printf("  ratio                                        %8.2f x   (goal: at most 1.5)\n", runtimeSearch / sqlSearch);

  // 2. Views.
  const NOTEID view = saveView(db);
  HCOLLECTION collection = 0;
  start = Clock::now();
  check(NIFOpenCollection(db, db, view, 0, NULLHANDLE, &collection, nullptr, nullptr, nullptr, nullptr) == NOERROR,
        "NIFOpenCollection (build)");
  const double build = secondsSince(start);
  COLLECTIONINFO info{};
  // Taken before the close and before the documents change, so the entry count printed later is
  // that of the first build.
  NIFGetCollectionInfo(collection, &info);
  NIFCloseCollection(collection);
  start = Clock::now();
  check(NIFOpenCollection(db, db, view, 0, NULLHANDLE, &collection, nullptr, nullptr, nullptr, nullptr) == NOERROR,
        "NIFOpenCollection (reopen)");
  const double reopen = secondsSince(start);
  NIFCloseCollection(collection);
  // A hundred documents changed: the next open takes only those.
  {
    Random random;
    for (int i = 0; i < 100; ++i) {
      NOTEHANDLE note = 0;
      // Draws 0 to count - 1 and maps them to 4 up to 4 * count, the IDs of the documents; the
      // view note was saved after them. A document may be drawn twice, so 100 is the upper limit
      // of distinct changes.
      const NOTEID id = 4 + 4 * (random.next() % static_cast<uint32_t>(count));
      if (NSFNoteOpen(db, id, 0, &note) != NOERROR) continue;
      const double amount = 1.5;
      // Appending does not replace an item of the same name, so the old Amount has to go first or
      // the note would hold two.
      NSFItemDelete(note, "Amount", 6);
      append(note, "Amount", TYPE_NUMBER, &amount, sizeof amount);
      NSFNoteUpdate(note, 0);
      NSFNoteClose(note);
    }
  }
  start = Clock::now();
  // This collection stays open for the lookups on the open view below.
  check(NIFOpenCollection(db, db, view, 0, NULLHANDLE, &collection, nullptr, nullptr, nullptr, nullptr) == NOERROR,
        "NIFOpenCollection (update)");
  const double update = secondsSince(start);
  std::printf("\nview By Customer (Customer, Amount sorted; %u document entries)\n", info.DocumentEntries);
  std::printf("  first open: building the index               %8.3f s\n", build);
  std::printf("  open again, nothing changed                  %8.6f s\n", reopen);
  std::printf("  open after 100 documents changed             %8.6f s\n", update);

  Random random;
  std::vector<std::string> keys, buffers;
  for (int i = 0; i < kLookups; ++i) {
    // Drawn from the same range as the documents' customers, so most keys have matches; one whose
    // documents are all invoices finds none on either side.
    keys.push_back(customerOf(random.next() % static_cast<uint32_t>(count / 4)));
    buffers.push_back(keyBuffer(keys.back()));
  }
  SqlIndex index;
  // Filled from the original documents, without the 100 changes. The counts still agree, because
  // only Amount changed, and neither the view's selection nor the lookup key depends on it.
  buildSqlIndex(index, std::string(directory) + "/baseline.db", documents);
  DWORD viewFound = 0, roundFound = 0, sqlFound = 0;
  const double viewLookups = best([&] {
    viewFound = 0;
    for (const std::string &key : buffers) viewFound += lookUp(collection, key);
  });
  // Closed first, so that the whole rounds below open the view with no collection held open from
  // here.
  NIFCloseCollection(collection);
  const double roundLookups = best([&] {
    roundFound = 0;
    for (const std::string &key : buffers) roundFound += lookUpRound(db, key);
  });
  const double sqlLookups = best([&] {
    sqlFound = 0;
    for (const std::string &key : keys) sqlFound += lookUpSql(index, key);
  });
  std::printf("\nkey lookups (%d keys, %u matching documents read)\n", kLookups, viewFound);
  // Compares how many documents each way found over all the keys, not which ones.
  check(viewFound == sqlFound && roundFound == sqlFound, "the same documents from the view and from SQL");
  // Seconds for all lookups become microseconds for one: 0.05 s over 5,000 keys is 10 us.
  const double perView = viewLookups / kLookups * 1e6, perRound = roundLookups / kLookups * 1e6,
               perSql = sqlLookups / kLookups * 1e6;
  std::printf("  NIFFindByKey + NIFReadEntries, open view     %8.2f us each\n", perView);
  std::printf("  find view, open, look up, read, close        %8.2f us each\n", perRound);
  std::printf("  SQLite index lookup                          %8.2f us each\n", perSql);
  std::printf("  ratio, open view                             %8.2f x   (goal: at most 2)\n", perView / perSql);
  std::printf("  ratio, whole round                           %8.2f x\n", perRound / perSql);

  // Database, then runtime, then directory: the files are removed only after the runtime has let
  // go of them.
  NSFDbClose(db);
  NotesTerm();
  std::error_code ignored;
  // The overload with an error code does not throw, so a failed removal does not spoil a finished
  // run.
  std::filesystem::remove_all(directory, ignored);
  return 0;
}
