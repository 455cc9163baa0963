// A process that ends with indexed databases still open and closes them from
// an exit-time destructor (as the worker does when its caller went away
// without NotesTerm) exits cleanly: the connections closed on the way out
// still find the tokenizer's registry.
#include <cstdlib>
#include <utility>
#include <vector>

#include "tests/unit/notes/fulltext/fulltext_fixture.h"

namespace {

using fttest::FullTextTest;

// Closes its databases when destroyed at exit.
struct ClosedAtExit {
  std::vector<DBHANDLE> handles;
  ~ClosedAtExit() {
    for (DBHANDLE db : handles) NSFDbClose(db);
  }
};

// Indexes the databases, then exits with them open.
[[noreturn]] void indexAndExit(std::vector<DBHANDLE> handles) {
  // Made before the first index, so destroyed after everything the index makes.
  static ClosedAtExit open;
  open.handles = std::move(handles);
  for (DBHANDLE db : open.handles) {
    if (FTIndex(db, FT_INDEX_STEM_INDEX, nullptr, nullptr) != NOERROR) std::_Exit(3);
  }
  std::exit(0);
}

TEST_F(FullTextTest, ExitWithIndexedDatabasesOpenEndsCleanly) {
  const std::vector<DBHANDLE> handles{db_, createAndOpen("second.nsf"), createAndOpen("third.nsf")};
  EXPECT_EXIT(indexAndExit(handles), ::testing::ExitedWithCode(0), "");
}

}  // namespace
