// A fresh Notes data directory with the package's session started (NotesInit
// through the dispatcher), one database opened and registered as DatabaseOpen
// leaves it, and the in-memory variable pool installed: what the document
// units need to run LNDoc and the item value forms against the real runtime.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/api/item.h"
#include "package/core/dispatcher.h"
#include "package/core/error_context.h"
#include "package/core/session.h"
#include "package/databases/ln_database.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin::testing {

class DocumentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/documents-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    setenv("NOTES_DATA", directory_.c_str(), 1);
    unsetenv("NOTES_INI");
    ASSERT_EQ(call({"NOTESINIT", "Q"}), "0");
    ASSERT_EQ(NSFDbCreate("docs.nsf", DBCLASS_NOTEFILE, 0), NOERROR);
    LNDatabase database;
    ASSERT_EQ(database.open("docs.nsf", nullptr, 0), 0);
    database.setOwnsHandle(false);
    db_ = database.handle();
    freshErrorContext();
  }
  void TearDown() override {
    if (notesInitDone()) call({"NOTESTERM"});
    unsetenv("NOTES_DATA");
    std::system(("rm -rf '" + directory_ + "'").c_str());
  }

  // One dispatched call with text arguments; its result text.
  static std::string call(std::initializer_list<std::string> arguments) {
    std::vector<std::string> texts(arguments);
    std::vector<RXSTRING> args;
    for (std::string &text : texts) args.push_back({text.size(), text.data()});
    char area[300] = {};
    RXSTRING result{0, area};
    dispatchCall(static_cast<int16_t>(args.size()), args.data(), &result);
    return std::string(result.strptr, result.strlength);
  }

  // Saves a note of the items (name, type, value) and returns its NOTEID.
  struct Item {
    std::string name;
    WORD type;
    std::string value;
    WORD flags = ITEM_SUMMARY;
  };
  NOTEID saveNote(const std::vector<Item> &items) {
    NOTEHANDLE note = NULLHANDLE;
    EXPECT_EQ(NSFNoteCreate(db_, &note), NOERROR);
    for (const Item &item : items)
      EXPECT_EQ(NSFItemAppend(note, item.flags, item.name.data(), static_cast<WORD>(item.name.size()), item.type,
                              item.value.data(), static_cast<DWORD>(item.value.size())),
                NOERROR);
    EXPECT_EQ(NSFNoteUpdate(note, UPDATE_DUPLICATES), NOERROR);
    NOTEID id = 0;
    NSFNoteGetInfo(note, _NOTE_ID, &id);
    NSFNoteClose(note);
    return id;
  }

  // The items of a saved note as (name, type, value length), in item order.
  struct Stored {
    std::string name;
    WORD type;
    DWORD length;
    bool operator==(const Stored &) const = default;
  };
  std::vector<Stored> storedItems(NOTEID id) {
    std::vector<Stored> items;
    NOTEHANDLE note = NULLHANDLE;
    if (NSFNoteOpen(db_, id, 0, &note) != NOERROR) return items;
    NSFItemScan(
        note,
        [](WORD, WORD, const char *name, WORD nameLength, const void *value, DWORD valueLength, void *context) {
          WORD type = 0;
          std::memcpy(&type, value, 2);
          static_cast<std::vector<Stored> *>(context)->push_back({std::string(name, nameLength), type, valueLength - 2});
          return NOERROR;
        },
        &items);
    NSFNoteClose(note);
    return items;
  }

  FakeVariablePool pool;
  std::string directory_;
  DBHANDLE db_ = NULLHANDLE;
};

}  // namespace talvorin::testing
