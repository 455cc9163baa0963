// The memory an operation that returns a note-ID stem holds while it runs,
// against the real runtime: DatabaseView, DatabaseSearch and
// DatabaseDeletions over a database of many notes keep a few bytes a note
// until the stem is written, not an object a note. The heap held through
// operator new is counted while a call runs: the most held at once, less what
// is still held after it (the variables the call set), divided by the notes.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "notes/api/note.h"
#include "tests/unit/documents/document_fixture.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long long> held{0};
std::atomic<long long> mostHeld{0};

void counted(void *block, long long sign) {
  if (block == nullptr || !counting.load(std::memory_order_relaxed)) return;
  const long long now = held += sign * static_cast<long long>(malloc_usable_size(block));
  long long most = mostHeld.load(std::memory_order_relaxed);
  while (now > most && !mostHeld.compare_exchange_weak(most, now)) {
  }
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Every new and delete of the test program comes here (the array and
// nothrow forms call these); a block freed while counting that was made
// before counting began only lowers the figures.
void *operator new(std::size_t size) {
  void *block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  counted(block, 1);
  return block;
}
void operator delete(void *block) noexcept {
  counted(block, -1);
  std::free(block);
}
void operator delete(void *block, std::size_t) noexcept { operator delete(block); }
#pragma GCC diagnostic pop

namespace talvorin {
namespace {

using testing::DocumentFixture;

constexpr int kNotes = 2000;
// A document object a note came to about 600 bytes; a NOTEID in a growing
// vector is at most 12 (the old and the new storage while it grows).
constexpr long long kMostBytesANote = 64;

class NoteListMemoryTest : public DocumentFixture {
 protected:
  std::string databaseId() const { return std::string{static_cast<char>(db_ & 0xFF), static_cast<char>(db_ >> 8)}; }

  void saveView() {
    const std::string title = "All", selection = "SELECT @All", column = "Subject";
    const std::string list = std::string{1, 0, static_cast<char>(column.size()), 0} + column;
    const std::string options = std::string{1, 0, 0, 0};
    NOTEHANDLE note = NULLHANDLE;
    ASSERT_EQ(NSFNoteCreate(db_, &note), NOERROR);
    const WORD viewClass = NOTE_CLASS_VIEW;
    NSFNoteSetInfo(note, _NOTE_CLASS, &viewClass);
    NSFItemAppend(note, ITEM_SUMMARY, "$TITLE", 6, TYPE_TEXT, title.data(), static_cast<DWORD>(title.size()));
    NSFItemAppend(note, ITEM_SUMMARY, "$FORMULA", 8, TYPE_TEXT, selection.data(), static_cast<DWORD>(selection.size()));
    NSFItemAppend(note, ITEM_SUMMARY, "$ColumnFormulas", 15, TYPE_TEXT_LIST, list.data(), static_cast<DWORD>(list.size()));
    NSFItemAppend(note, ITEM_SUMMARY, "$ColumnOptions", 14, TYPE_TEXT_LIST, options.data(), static_cast<DWORD>(options.size()));
    ASSERT_EQ(NSFNoteUpdate(note, 0), NOERROR);
    NSFNoteClose(note);
  }

  // The call's result, and the most heap it held at once beyond what it left
  // held, per note.
  std::pair<std::string, long long> measured(std::initializer_list<std::string> arguments) {
    pool.requestedNames.reserve(4 * kNotes);  // its growth is not the call's
    held = 0;
    mostHeld = 0;
    counting = true;
    const std::string code = call(arguments);
    counting = false;
    return {code, (mostHeld - held) / kNotes};
  }
};

TEST_F(NoteListMemoryTest, NoteIdStemsOfManyNotesHoldAFewBytesANote) {
  saveView();
  std::vector<NOTEID> ids;
  for (int i = 0; i < kNotes; ++i) ids.push_back(saveNote({{"Subject", TYPE_TEXT, "note " + std::to_string(i)}}));
  const std::string id = databaseId();

  const auto [viewCode, viewBytes] = measured({"DatabaseView", id, "All", "V"});
  EXPECT_EQ(viewCode, "0");
  EXPECT_EQ(pool.value("V.0"), std::to_string(kNotes));
  EXPECT_LT(viewBytes, kMostBytesANote) << "DatabaseView";

  const auto [searchCode, searchBytes] = measured({"DatabaseSearch", id, "S", "SELECT @All"});
  EXPECT_EQ(searchCode, "0");
  EXPECT_EQ(pool.value("S.0"), std::to_string(kNotes));
  EXPECT_LT(searchBytes, kMostBytesANote) << "DatabaseSearch";

  for (const NOTEID note : ids) ASSERT_EQ(NSFNoteDelete(db_, note, 0), NOERROR);
  const auto [deletionsCode, deletionsBytes] = measured({"DatabaseDeletions", id, "EXAMINED", "COUNT", "D"});
  EXPECT_EQ(deletionsCode, "0");
  EXPECT_EQ(pool.value("D.0"), std::to_string(kNotes));
  EXPECT_LT(deletionsBytes, kMostBytesANote) << "DatabaseDeletions";
}

}  // namespace
}  // namespace talvorin
