// Ground of the full-text tests: a data directory with NotesInit, a small
// database of known documents (text, text-list, number, time and rich-text
// items), and searches that come back as sets or lists of document numbers.
#pragma once

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "notes/api/fulltext.h"
#include "notes/api/memory.h"
#include "tests/unit/notes/views/view_fixture.h"

namespace fttest {

using storetest::Item;
using viewtest::at;
using viewtest::number;
using viewtest::text;
using viewtest::texts;
using viewtest::time;

// A rich-text item of paragraphs (one text record each).
inline Item richText(const std::string &name, const std::vector<std::string> &paragraphs) {
  // The stream is built as raw bytes. For each paragraph it holds a two-byte record followed by
  // one text record, in the order given.
  std::string stream;
  // Writes a 16-bit value low byte first, so 0xFF85 goes out as 85 then FF.
  auto word = [&](unsigned v) {
    stream += static_cast<char>(v & 0xFF);
    stream += static_cast<char>(v >> 8);
  };
  for (const std::string &paragraph : paragraphs) {
    stream += static_cast<char>(0x81);
    stream += static_cast<char>(2);
    word(0xFF85);
    // The length counts the text record's own 8 bytes (two words and the four bytes after them)
    // plus the text, so a 5-letter paragraph gives 13.
    word(static_cast<unsigned>(8 + paragraph.size()));
    // The explicit length 4 keeps the zero bytes; built from the bare literal, the string would
    // end at the first of them.
    stream += std::string("\x01\x00\x00\x0A", 4);
    stream += paragraph;
    // An odd text gets a pad byte so the next record starts at an even offset. The length word
    // above does not count it.
    if (paragraph.size() % 2) stream += '\0';
  }
  return Item{name, TYPE_COMPOSITE, 0, stream};
}

// The results buffer as (NOTEID, score) pairs, freed.
struct Results {
  STATUS status = NOERROR;
  // As FTSearch set it; it can be above zero while ids is empty, as in a count-only search.
  DWORD count = 0;
  std::vector<NOTEID> ids;
  std::vector<int> scores;
  // When true, scores[i] belongs to ids[i]; when false, scores stays empty.
  bool scoresFlag = false;
  std::string error;  // FTGetQueryError after a failure
};

// Runs one query in a search context of its own. The status is handed back unchecked, so tests of
// failing queries can use this too, and the results are copied out so that the caller has nothing
// to free.
inline Results search(DBHANDLE db, const std::string &query, DWORD options = FT_SEARCH_SCORES,
                      DHANDLE idTable = NULLHANDLE, WORD limit = 0) {
  Results out;
  DHANDLE context = NULLHANDLE;
  EXPECT_EQ(FTOpenSearch(&context), NOERROR);
  DHANDLE buffer = NULLHANDLE;
  out.status = FTSearch(db, context, NULLHANDLE, query.c_str(), options, limit, idTable, &out.count, &buffer);
  char text[600];
  // Read while the context is still open, as the text is asked for by context.
  FTGetQueryError(context, text, sizeof text);
  out.error = text;
  EXPECT_EQ(FTCloseSearch(context), NOERROR);
  if (buffer != NULLHANDLE) {
    const auto *bytes = static_cast<const unsigned char *>(OSLock(buffer));
    FT_SEARCH_RESULTS header;
    // Copied rather than cast, so nothing depends on how the buffer is aligned.
    std::memcpy(&header, bytes, sizeof header);
    EXPECT_EQ(header.NumHits, out.count);
    out.scoresFlag = (header.Flags & FT_RESULTS_SCORES) != 0;
    for (DWORD i = 0; i < header.NumHits; ++i) {
      NOTEID id;
      std::memcpy(&id, bytes + sizeof header + 4 * i, 4);
      out.ids.push_back(id);
      // The score bytes follow the whole ID array, one for each hit: with 3 hits the IDs start at
      // 0, 4 and 8 after the header and the scores at 12, 13 and 14.
      if (out.scoresFlag) out.scores.push_back(bytes[sizeof header + 4 * header.NumHits + i]);
    }
    OSUnlock(buffer);
    OSMemFree(buffer);
  }
  return out;
}

class FullTextTest : public storetest::DataDirectoryTest {
 protected:
  // Documents 1 to 5 of the fixture database ("ft.nsf"), by number.
  void SetUp() override {
    storetest::DataDirectoryTest::SetUp();
    db_ = createAndOpen("ft.nsf");
    add({text("Subject", "Red apples"), richText("Body", {"The quick brown fox jumps over the lazy dog. Apples are red."}),
         number("Count", 5), time("Date", at(2460325, 4320000))});  // 2024-01-15 12:00 GMT
    add({text("Subject", "Green pears"), text("Body", "Running shoes for the marathon runner"), number("Count", 10),
         time("Date", at(2460371, 4320000))});  // 2024-03-01
    add({text("Subject", "Apple pie recipe"),
         richText("Body", {"Bake the apple pie. Serve it warm.", "A second paragraph about dogs."}), number("Count", 15)});
    add({text("Subject", "Banana"), text("Body", "banana bread and bananas"), texts("Tags", {"fruit", "yellow"}),
         number("Count", 20)});
    add({text("Subject", "Notes"), text("Body", "Case matters: Apple Inc versus the apple fruit"), number("Count", 25)});
    // A design note is never indexed.
    viewtest::saveView(db_, "All apples", "SELECT @All", {{"Subject", ""}});
  }
  void TearDown() override {
    // Closed before the base class tears down. A test that closes the database itself sets db_ to
    // 0, so it is not closed twice.
    if (db_) NSFDbClose(db_);
    storetest::DataDirectoryTest::TearDown();
  }

  // Numbers follow the order of adding and stay fixed: a deleted document keeps its place in ids_,
  // so the next one added after the five is 6 either way.
  NOTEID add(const std::vector<Item> &items) {
    const NOTEID id = storetest::saveNote(db_, items);
    EXPECT_NE(id, 0u);
    ids_.push_back(id);
    return id;
  }
  // The document number (1-based) of id; 0 for an unknown one.
  int numberOf(NOTEID id) const {
    auto found = std::find(ids_.begin(), ids_.end(), id);
    return found == ids_.end() ? 0 : static_cast<int>(found - ids_.begin()) + 1;
  }
  // Fails the test on a bad status but still returns what was found. A hit that is not a known
  // document becomes 0 and so spoils the comparison with the expected set.
  std::set<int> found(const std::string &query, DWORD options = FT_SEARCH_SCORES) {
    const Results results = search(db_, query, options);
    EXPECT_EQ(results.status, NOERROR) << query << ": " << results.error;
    std::set<int> numbers;
    for (NOTEID id : results.ids) numbers.insert(numberOf(id));
    return numbers;
  }
  // Keeps the order of the hits, which found() loses. The status is not checked, so a failed
  // search looks like an empty list.
  std::vector<int> listed(const std::string &query, DWORD options) {
    std::vector<int> numbers;
    for (NOTEID id : search(db_, query, options).ids) numbers.push_back(numberOf(id));
    return numbers;
  }

  DBHANDLE db_ = 0;
  std::vector<NOTEID> ids_;
};

}  // namespace fttest
