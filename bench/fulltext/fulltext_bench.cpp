// Full-text benchmark: documents of about 100 words drawn with a Zipf
// distribution from a fixed-seed vocabulary, saved through the runtime's API;
// then, in the same run,
//   1. FTIndex over all of them against raw FTS5 inserting the same text
//      (subject and body columns, 500 rows per transaction, same journal);
//   2. 20 queries (single words, AND of two, phrases, prefix wildcards, OR,
//      field queries) through FTSearch against the same queries as
//      SELECT rowid, rank ... MATCH ... ORDER BY rank on the raw table;
//   3. FTIndex after 100 changed documents, and with none changed.
// Usage: fulltext_bench [DOCUMENTS] [--keep DIRECTORY]
//          (default 10000 documents; the reference run is 100000)
//        fulltext_bench --raw-queries DIRECTORY
// --keep builds in DIRECTORY and leaves there the indexed bench.nsf, the raw
// table raw.db and queries.txt (kind, query, FTS5 expression; tab-separated)
// for the REXX half (fulltext_bench.rexx, run.sh), which times the queries
// through ZEPHLINK and then calls --raw-queries for the raw FTS5 times of the
// same queries: one line per query, kind, hits and milliseconds.
// Prints times and ratios; it checks nothing (the tests do).
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "notes/api/fulltext.h"
#include "notes/api/item.h"
#include "notes/api/memory.h"
#include "notes/api/note.h"
#include "notes/api/runtime.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "fulltext_bench: %s failed\n", what);
    std::exit(1);
  }
}

// Large enough for every rank queriesOf asks for, the highest being w[9999]; a smaller vocabulary
// must stay above that index.
constexpr int kVocabulary = 20000;
// Both query functions run a query this many times and divide by it, so the times they return are
// means for one run.
constexpr int kQueryRounds = 5;

// subjects[i] and bodies[i] belong to one document, which the raw table holds under rowid 4 * (i +
// 1).
struct Corpus {
  std::vector<std::string> words;  // by rank: words[0] is the most frequent
  std::vector<std::string> subjects, bodies;
};

// Everything comes from one generator in a fixed order: the words first, then for each document
// its subject, its body length and its body. Adding or moving a draw changes all text after it, so
// times from before and after such an edit compare different corpora.
Corpus makeCorpus(int documents) {
  std::mt19937_64 random(20261225);
  Corpus corpus;
  std::uniform_int_distribution<int> length(3, 9), letter(0, 25);
  while (static_cast<int>(corpus.words.size()) < kVocabulary) {
    std::string word;
    // The length is drawn once, in the loop's initialiser. Nothing looks for duplicates, so one
    // spelling may hold two ranks.
    for (int i = length(random); i > 0; --i) word += static_cast<char>('a' + letter(random));
    corpus.words.push_back(word);
  }
  std::vector<double> cumulative(kVocabulary);
  double sum = 0;
  // Running sums of the weights 1/rank: 1, 1.5, 1.833 and so on up to about 10.48. The most
  // frequent word therefore takes about 1 / 10.48, or 9.5 percent, of all draws.
  for (int r = 0; r < kVocabulary; ++r) cumulative[r] = sum += 1.0 / (r + 1);
  // Built only after the loop, because its upper bound is the finished total.
  std::uniform_real_distribution<double> uniform(0, sum);
  auto draw = [&]() -> const std::string & {
    // Finds the first running sum not below the drawn number. A draw of 1.2 passes 1 and stops at
    // 1.5, giving words[1]. The last sum equals the upper bound of the draw, so the index stays
    // within the vocabulary.
    return corpus.words[std::lower_bound(cumulative.begin(), cumulative.end(), uniform(random)) - cumulative.begin()];
  };
  std::uniform_int_distribution<int> bodyLength(90, 110);
  for (int d = 0; d < documents; ++d) {
    std::string subject, body;
    for (int i = 0; i < 5; ++i) (subject += draw()) += ' ';
    // The counter runs down, so full stops fall where the words left are a multiple of 12. A body
    // of 100 words gets its first stop after the fifth word (i = 96) and eight in all; the last
    // word is followed by a space.
    for (int i = bodyLength(random); i > 0; --i) (body += draw()) += (i % 12 == 0 ? ". " : " ");
    corpus.subjects.push_back(subject);
    corpus.bodies.push_back(body);
  }
  return corpus;
}

struct Query {
  const char *kind;
  std::string runtime;  // the runtime's query language
  std::string fts5;     // the same as a raw FTS5 expression
};

// Each entry states one search twice, and the two forms must stay equivalent, or the times compare
// different work. The ranks are spread from very common to rare words, so that long and short hit
// lists both occur.
std::vector<Query> queriesOf(const Corpus &c) {
  const auto &w = c.words;
  // Quotes make FTS5 read the text as a string and not as syntax; several words inside one pair
  // form a phrase.
  auto q = [](const std::string &s) { return "\"" + s + "\""; };
  // In the prefix entries the star stands outside the quotes, since inside them FTS5 would not
  // take it as the prefix operator. Words have at least three letters, so substr(0, 3) is always
  // full, while substr(0, 4) may return a whole three-letter word.
  return {
      {"word", w[0], q(w[0])},
      {"word", w[9], q(w[9])},
      {"word", w[99], q(w[99])},
      {"word", w[999], q(w[999])},
      {"word", w[9999], q(w[9999])},
      {"and", w[5] + " AND " + w[50], q(w[5]) + " AND " + q(w[50])},
      {"and", w[20] + " AND " + w[200], q(w[20]) + " AND " + q(w[200])},
      {"and", w[100] + " & " + w[300], q(w[100]) + " AND " + q(w[300])},
      {"and", w[2] + " " + w[3], q(w[2]) + " AND " + q(w[3])},
      {"phrase", "\"" + w[0] + " " + w[1] + "\"", q(w[0] + " " + w[1])},
      {"phrase", "\"" + w[3] + " " + w[7] + "\"", q(w[3] + " " + w[7])},
      {"phrase", "\"" + w[10] + " " + w[0] + "\"", q(w[10] + " " + w[0])},
      {"prefix", w[4].substr(0, 3) + "*", q(w[4].substr(0, 3)) + " *"},
      {"prefix", w[40].substr(0, 3) + "*", q(w[40].substr(0, 3)) + " *"},
      {"prefix", w[400].substr(0, 4) + "*", q(w[400].substr(0, 4)) + " *"},
      {"or", w[30] + " OR " + w[31], q(w[30]) + " OR " + q(w[31])},
      {"or", w[300] + " | " + w[301], q(w[300]) + " OR " + q(w[301])},
      {"or", w[3000] + " OR " + w[3001] + " OR " + w[3002], q(w[3000]) + " OR " + q(w[3001]) + " OR " + q(w[3002])},
      {"field", "[Subject] CONTAINS " + w[6], "subject : " + q(w[6])},
      {"field", "FIELD Subject CONTAINS " + w[60], "subject : " + q(w[60])},
  };
}

// With a write-ahead log and NORMAL, SQLite syncs at checkpoints and not at each commit, so the
// commits in rawIndex cost little disk waiting.
void configure(sqlite3 *db) {
  sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
}

// Leaves the new database open in *out for the caller to close. Opening the file, creating the
// table and preparing the statement are outside the measured time.
double rawIndex(const std::string &file, const Corpus &corpus, sqlite3 **out) {
  // Each build starts from an empty file. The caller closes the handle of the round before first,
  // so no connection still uses the file removed here.
  unlink(file.c_str());
  check(sqlite3_open(file.c_str(), out) == SQLITE_OK, "sqlite3_open");
  sqlite3 *db = *out;
  configure(db);
  check(sqlite3_exec(db, "CREATE VIRTUAL TABLE t USING fts5(subject, body)", nullptr, nullptr, nullptr) == SQLITE_OK,
        "CREATE VIRTUAL TABLE");
  sqlite3_stmt *insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t (rowid, subject, body) VALUES (?1, ?2, ?3)", -1, &insert, nullptr);
  const auto start = Clock::now();
  for (size_t i = 0; i < corpus.bodies.size(); ++i) {
    // Opens a transaction at rows 0, 500, 1000 and so on, paired with the COMMIT below. With 1200
    // documents the commits follow rows 500, 1000 and 1200; the second condition there closes the
    // short last batch.
    if (i % 500 == 0) sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // Rowids run 4, 8, 12. The update loop in main uses one number as both note id and rowid, so
    // this formula must match the one there.
    sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i + 1) * 4);
    // SQLITE_STATIC avoids a copy and is valid because the corpus outlives the statement.
    sqlite3_bind_text(insert, 2, corpus.subjects[i].data(), static_cast<int>(corpus.subjects[i].size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, corpus.bodies[i].data(), static_cast<int>(corpus.bodies[i].size()), SQLITE_STATIC);
    check(sqlite3_step(insert) == SQLITE_DONE, "raw insert");
    sqlite3_reset(insert);
    if (i % 500 == 499 || i + 1 == corpus.bodies.size()) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(insert);
  return secondsSince(start);
}

// Returns the mean seconds of one run and sets *hits to the count of the last run. Preparing is
// not timed, just as runtimeQuery leaves out FTOpenSearch.
double rawQuery(sqlite3 *db, const std::string &expression, size_t *hits) {
  sqlite3_stmt *statement = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT rowid, rank FROM t WHERE t MATCH ?1 ORDER BY rank", -1, &statement, nullptr) ==
            SQLITE_OK,
        "raw prepare");
  const auto start = Clock::now();
  for (int round = 0; round < kQueryRounds; ++round) {
    sqlite3_bind_text(statement, 1, expression.c_str(), -1, SQLITE_STATIC);
    *hits = 0;
    // Every row is stepped to and both columns are read, so the time covers delivering the whole
    // ranked result.
    while (sqlite3_step(statement) == SQLITE_ROW) {
      (void)sqlite3_column_int64(statement, 0);
      (void)sqlite3_column_double(statement, 1);
      ++*hits;
    }
    // Needed before the next round, since SQLite refuses to bind to a statement that is still
    // running.
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  return secondsSince(start) / kQueryRounds;
}

double runtimeQuery(DBHANDLE db, const std::string &query, size_t *hits) {
  DHANDLE search = NULLHANDLE;
  check(FTOpenSearch(&search) == NOERROR, "FTOpenSearch");
  const auto start = Clock::now();
  for (int round = 0; round < kQueryRounds; ++round) {
    DWORD count = 0;
    DHANDLE results = NULLHANDLE;
    // Scores are requested because the raw query computes a rank for each row as well.
    check(FTSearch(db, search, NULLHANDLE, query.c_str(), FT_SEARCH_SCORES, 0, NULLHANDLE, &count, &results) ==
              NOERROR,
          "FTSearch");
    *hits = count;
    // Each round gets its own result block, so it is freed inside the loop; the handle stays null
    // when no block was returned.
    if (results != NULLHANDLE) OSMemFree(results);
  }
  FTCloseSearch(search);
  return secondsSince(start) / kQueryRounds;
}

// Stores one document as two text items, Subject with the summary flag and Body without. The
// numbers 7 and 4 are the lengths of the item names.
void saveDocument(DBHANDLE db, const std::string &subject, const std::string &body) {
  NOTEHANDLE note = 0;
  check(NSFNoteCreate(db, &note) == NOERROR, "NSFNoteCreate");
  check(NSFItemAppend(note, ITEM_SUMMARY, "Subject", 7, TYPE_TEXT, subject.data(), static_cast<DWORD>(subject.size())) ==
            NOERROR,
        "NSFItemAppend");
  check(NSFItemAppend(note, 0, "Body", 4, TYPE_TEXT, body.data(), static_cast<DWORD>(body.size())) == NOERROR,
        "NSFItemAppend");
  // Comes after both appends, as it writes the note with the items it holds by then.
  check(NSFNoteUpdate(note, 0) == NOERROR, "NSFNoteUpdate");
  NSFNoteClose(note);
}

}  // namespace

// The raw FTS5 half of the REXX comparison: the queries of queries.txt on raw.db.
int rawQueries(const std::string &directory) {
  sqlite3 *raw = nullptr;
  check(sqlite3_open((directory + "/raw.db").c_str(), &raw) == SQLITE_OK, "sqlite3_open");
  std::ifstream lines(directory + "/queries.txt");
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string kind, query, expression;
    std::getline(fields, kind, '\t');
    // The runtime's form is not used here, but it must be read to reach the third field.
    std::getline(fields, query, '\t');
    std::getline(fields, expression, '\t');
    size_t hits = 0;
    const double seconds = rawQuery(raw, expression, &hits);
    std::printf("%s\t%zu\t%.3f\n", kind.c_str(), hits, seconds * 1e3);
  }
  sqlite3_close(raw);
  return 0;
}

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Handled before any directory is made or the runtime started, as this mode only reads files an
  // earlier --keep run left.
  if (args.size() == 2 && args[0] == "--raw-queries") return rawQueries(args[1]);
  std::string keep;
  // The option counts only as the last but one argument. It is cut off with its directory, so
  // "2000 --keep DIR" leaves 2000 as args[0] and "--keep DIR" alone leaves the default count.
  if (args.size() >= 2 && args[args.size() - 2] == "--keep") {
    keep = args.back();
    args.resize(args.size() - 2);
  }
  // Fewer than 200 is raised to 200, and so is text without a number, which atoi turns into 0.
  const int documents = !args.empty() ? std::max(200, std::atoi(args[0].c_str())) : 10000;
  // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
  // characters.
  char pattern[] = "/tmp/fulltext-bench.XXXXXX";
  if (keep.empty()) check(mkdtemp(pattern) != nullptr, "mkdtemp");
  const std::string root = keep.empty() ? pattern : keep;
  // The environment has to be set before NotesInit, so that the runtime starts with this directory
  // and without a NOTES_INI inherited from the shell.
  setenv("NOTES_DATA", root.c_str(), 1);
  unsetenv("NOTES_INI");
  check(NotesInit() == NOERROR, "NotesInit");

  const Corpus corpus = makeCorpus(documents);
  check(NSFDbCreate("bench.nsf", DBCLASS_NOTEFILE, 1) == NOERROR, "NSFDbCreate");
  DBHANDLE db = 0;
  check(NSFDbOpen("bench.nsf", &db) == NOERROR, "NSFDbOpen");
  auto start = Clock::now();
  for (int i = 0; i < documents; ++i) saveDocument(db, corpus.subjects[i], corpus.bodies[i]);
  const double saving = secondsSince(start);

  // Builds alternate, best of three each, so that other work on the machine
  // weighs on both alike.
  FT_INDEX_STATS stats{};
  // Starts far above any real time, so the first round always replaces it.
  double indexing = 1e9, rawIndexing = 1e9;
  sqlite3 *raw = nullptr;
  for (int round = 0; round < 3; ++round) {
    start = Clock::now();
    // The first round builds an index that does not exist yet; later rounds need the flag, as a
    // plain call would find nothing changed and measure no build.
    check(FTIndex(db, round == 0 ? 0 : FT_INDEX_REINDEX, nullptr, &stats) == NOERROR, "FTIndex");
    indexing = std::min(indexing, secondsSince(start));
    if (raw) sqlite3_close(raw);
    // The handle of the third round stays open and serves the queries and updates below.
    rawIndexing = std::min(rawIndexing, rawIndex(root + "/raw.db", corpus, &raw));
  }

  std::printf("full-text benchmark: %d documents of ~100 words (Zipf over %d words), saved in %.2f s\n", documents,
              kVocabulary, saving);
  std::printf("index build (best of 3): FTIndex %.2f s (%u documents, %u bytes), raw FTS5 inserts %.2f s, ratio %.2f\n", indexing,
              stats.DocsAdded, stats.BytesIndexed, rawIndexing, indexing / rawIndexing);

  std::printf("\n%-7s %-44s %8s %10s %10s %6s\n", "kind", "query", "hits", "FTSearch", "raw MATCH", "ratio");
  double totalRuntime = 0, totalRaw = 0;
  // Both sides run each query back to back, and differing hit counts are marked in the output
  // without ending the run.
  for (const Query &query : queriesOf(corpus)) {
    size_t runtimeHits = 0, rawHits = 0;
    const double runtime = runtimeQuery(db, query.runtime, &runtimeHits);
    const double direct = rawQuery(raw, query.fts5, &rawHits);
    totalRuntime += runtime;
    totalRaw += direct;
    std::printf("%-7s %-44.44s %8zu %8.2fms %8.2fms %6.2f%s\n", query.kind, query.runtime.c_str(), runtimeHits,
                runtime * 1e3, direct * 1e3, runtime / direct, runtimeHits == rawHits ? "" : "  (hit counts differ)");
  }
  // This is the ratio of the sums, so slow queries weigh more: 10 ms against 5 and 1 ms against 2
  // give 11 / 7 = 1.57, not the mean of 2 and 0.5.
  std::printf("20 queries: FTSearch %.2f ms, raw MATCH ... ORDER BY rank %.2f ms, ratio %.2f\n", totalRuntime * 1e3,
              totalRaw * 1e3, totalRuntime / totalRaw);

  start = Clock::now();
  // Must run before the changes below, while the index still matches the database.
  check(FTIndex(db, 0, nullptr, &stats) == NOERROR, "FTIndex (no change)");
  const double unchanged = secondsSince(start);
  // The raw table takes the same changes (untimed), so that both halves of
  // the REXX comparison search the same text.
  sqlite3_stmt *rawUpdate = nullptr;
  sqlite3_prepare_v2(raw, "UPDATE t SET body = ?2 WHERE rowid = ?1", -1, &rawUpdate, nullptr);
  std::mt19937 pick(7);
  for (int n = 0; n < 100; ++n) {
    // A remainder of 0 gives id 4, the first document saved. Picks may repeat; the later body then
    // replaces the earlier one on both sides.
    const NOTEID id = static_cast<NOTEID>(4 * (1 + pick() % documents));
    NOTEHANDLE note = 0;
    check(NSFNoteOpen(db, id, 0, &note) == NOERROR, "NSFNoteOpen");
    // The old item goes first because NSFItemAppend adds an item and does not replace one of the
    // same name.
    NSFItemDelete(note, "Body", 4);
    // The stride takes bodies from all over the corpus: with 10000 documents, n = 2 takes body
    // 15838 % 10000 = 5838. The added word makes the text differ even if a document gets its own
    // body back.
    const std::string body = "changed " + corpus.bodies[(n * 7919) % documents];
    NSFItemAppend(note, 0, "Body", 4, TYPE_TEXT, body.data(), static_cast<DWORD>(body.size()));
    check(NSFNoteUpdate(note, 0) == NOERROR, "NSFNoteUpdate");
    NSFNoteClose(note);
    sqlite3_bind_int64(rawUpdate, 1, id);
    // SQLite must copy this text, since body ends with the iteration while the binding lasts until
    // the next one.
    sqlite3_bind_text(rawUpdate, 2, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    check(sqlite3_step(rawUpdate) == SQLITE_DONE, "raw update");
    sqlite3_reset(rawUpdate);
  }
  sqlite3_finalize(rawUpdate);
  start = Clock::now();
  check(FTIndex(db, 0, nullptr, &stats) == NOERROR, "FTIndex (100 changed)");
  const double incremental = secondsSince(start);
  std::printf("\nincremental: FTIndex after 100 changed documents %.1f ms (%u updated), with none changed %.1f ms; "
              "full build %.0f ms\n",
              incremental * 1e3, stats.DocsUpdated, unchanged * 1e3, indexing * 1e3);

  // Closing the last connection also moves the write-ahead log into raw.db, so the kept file is
  // complete by itself.
  sqlite3_close(raw);
  NSFDbClose(db);
  NotesTerm();
  if (!keep.empty()) {
    std::ofstream out(root + "/queries.txt");
    // The queries are made again from the same corpus, so the file lists exactly those timed
    // above, in the same order.
    for (const Query &query : queriesOf(corpus))
      out << query.kind << '\t' << query.runtime << '\t' << query.fts5 << '\n';
    return 0;
  }
  // With an error code the removal does not throw, so a failed cleanup leaves the printed results
  // and the exit status as they are.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return 0;
}
