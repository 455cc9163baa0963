// Appending items from a memory block, the way the worker builds every item
// of a DocWrite, throws nothing inside the runtime: the usual path returns its
// status without an exception thrown and caught on the way. Exceptions are
// counted where the C++ runtime throws them (this definition comes first and
// hands each one on to the real one).
#include <cxxabi.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <string>
#include <typeinfo>

#include "tests/unit/notes/items/items_fixture.h"

namespace {
std::atomic<int> thrownCount{0};
}  // namespace

namespace __cxxabiv1 {
extern "C" void __cxa_throw(void *object, std::type_info *type, void (*destroy)(void *)) {
  thrownCount.fetch_add(1);
  using Throw = void (*)(void *, std::type_info *, void (*)(void *));
  static const Throw real = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
  real(object, type, destroy);
  __builtin_unreachable();
}
}  // namespace __cxxabiv1

namespace {

using namespace itemtest;

class ItemAppendThrowTest : public ItemFixture {};

TEST_F(ItemAppendThrowTest, AppendingFromAMemoryBlockThrowsNothing) {
  const WORD type = TYPE_TEXT;
  std::string value(sizeof type, '\0');
  std::memcpy(value.data(), &type, sizeof type);
  value += "text";
  DHANDLE memory = NULLHANDLE;
  ASSERT_EQ(OSMemAlloc(0, static_cast<DWORD>(value.size()), &memory), NOERROR);
  std::memcpy(OSLock(memory), value.data(), value.size());
  OSUnlock(memory);
  NOTEHANDLE note = create();
  const int before = thrownCount.load();
  for (int i = 0; i < 20; ++i) {
    const std::string name = "Item" + std::to_string(i);
    ASSERT_EQ(NSFItemAppendByBLOCKID(note, ITEM_SUMMARY, name.c_str(), static_cast<WORD>(name.size()),
                                     BLOCKID{memory, 0, 0}, static_cast<DWORD>(value.size()), nullptr),
              NOERROR);
  }
  EXPECT_EQ(thrownCount.load() - before, 0);
  EXPECT_EQ(itemsNamed(note, "Item19").size(), 1u);
  NSFNoteClose(note);
  ASSERT_EQ(OSMemFree(memory), NOERROR);
}

}  // namespace
