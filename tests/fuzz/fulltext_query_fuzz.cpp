// Fuzz target: any bytes as a full-text query, through the parser and through
// FTSearch against small indexed databases (with and without letter case,
// stems and breaks, chosen by the first byte). Properties: no crash or hang;
// the parser either gives a tree or names a position inside the query (or
// just after it); FTSearch answers a result or one of the query statuses,
// never a storage failure (which would mean the translation made an FTS5
// expression or SQL that does not run), and never more hits than documents.
#include <cstdint>
#include <cstring>
#include <string>

#include "notes/api/fulltext.h"
#include "notes/api/memory.h"
#include "notes/api/note.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/fulltext/query_parser.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int kDocuments = 4;
constexpr WORD kOptions[] = {0, FT_INDEX_CASE_SENS | FT_INDEX_PSW, FT_INDEX_STEM_INDEX, FT_INDEX_STEM_INDEX | FT_INDEX_PSW};

void save(DBHANDLE db, const char *subject, const char *body, double count) {
  NOTEHANDLE note = NULLHANDLE;
  if (NSFNoteCreate(db, &note) != NOERROR) return;
  NSFItemAppend(note, ITEM_SUMMARY, "Subject", 7, TYPE_TEXT, subject, static_cast<DWORD>(std::strlen(subject)));
  NSFItemAppend(note, 0, "Body", 4, TYPE_TEXT, body, static_cast<DWORD>(std::strlen(body)));
  NSFItemAppend(note, ITEM_SUMMARY, "Count", 5, TYPE_NUMBER, &count, sizeof count);
  NSFNoteUpdate(note, 0);
  NSFNoteClose(note);
}

// The open databases, one per option set, made on first use.
DBHANDLE database(size_t which) {
  static DBHANDLE handles[4] = {};
  static bool made = false;
  if (!made) {
    made = true;
    fuzzsupport::dataDirectory();
    FUZZ_REQUIRE(NotesInit() == NOERROR);
    for (size_t i = 0; i < 4; ++i) {
      const std::string name = "fuzz" + std::to_string(i) + ".nsf";
      NSFDbCreate(name.c_str(), DBCLASS_NOTEFILE, 1);
      FUZZ_REQUIRE(NSFDbOpen(name.c_str(), &handles[i]) == NOERROR);
      save(handles[i], "Red apples", "The quick brown fox. Jumps over the lazy dog!", 5);
      save(handles[i], "Running shoes", "Marathon runners run in the rain", 10);
      save(handles[i], "Apple Pie", "Bake it.\n\nServe it warm, with cream", 15);
      save(handles[i], "[odd] \"names\"", "AND OR NOT * ? ( ) quotes \" and brackets [x]", 20);
      FUZZ_REQUIRE(FTIndex(handles[i], kOptions[i], nullptr, nullptr) == NOERROR);
    }
  }
  return handles[which % 4];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const std::string query(reinterpret_cast<const char *>(data) + 1, size - 1);

  const notesrt::fulltext::ParseResult parsed = notesrt::fulltext::parseQuery(query);
  if (!parsed.root) {
    FUZZ_REQUIRE(parsed.errorPosition >= 1 && parsed.errorPosition <= query.size() + 1);
    FUZZ_REQUIRE(!parsed.errorText.empty());
  }

  const DBHANDLE db = database(data[0]);
  DHANDLE search = NULLHANDLE;
  FUZZ_REQUIRE(FTOpenSearch(&search) == NOERROR);
  const std::string text = query.substr(0, query.find('\0'));
  DWORD count = 0;
  DHANDLE results = NULLHANDLE;
  const DWORD options = FT_SEARCH_SCORES | ((data[0] & 0x10) ? FT_SEARCH_SORT_DATE : 0);
  const STATUS status = FTSearch(db, search, NULLHANDLE, text.c_str(), options, 0, NULLHANDLE, &count, &results);
  FUZZ_REQUIRE(status == NOERROR || status == ERR_FT_QUERY_SYNTAX || status == ERR_FT_NEEDS_PSW ||
               status == ERR_FT_TOO_MANY_TERMS);
  char error[600];
  FTGetQueryError(search, error, sizeof error);
  if (status == NOERROR) {
    FUZZ_REQUIRE(count <= kDocuments);
    FUZZ_REQUIRE((count == 0) == (results == NULLHANDLE));
    FUZZ_REQUIRE(error[0] == '\0');
  } else {
    FUZZ_REQUIRE(std::strncmp(error, "Full-text query error at position ", 34) == 0);
  }
  if (results != NULLHANDLE) {
    const auto *bytes = static_cast<const unsigned char *>(OSLock(results));
    FT_SEARCH_RESULTS header;
    std::memcpy(&header, bytes, sizeof header);
    FUZZ_REQUIRE(header.NumHits == count && (header.Flags & FT_RESULTS_SCORES));
    OSUnlock(results);
    FUZZ_REQUIRE(OSMemFree(results) == NOERROR);
  }
  FUZZ_REQUIRE(FTCloseSearch(search) == NOERROR);
  return 0;
}
