// DatabaseView and DatabaseSearchByView: the view found by name, its
// collection opened with the open options and closed on every path, the key
// lookup with the search options, and the documents of the view read in
// passes into a list of NOTEIDs for the note-ID stem.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "notes/api/memory.h"
#include "notes/api/view.h"
#include "package/core/error_context.h"
#include "package/core/flag_names.h"
#include "package/core/rexx_variables.h"
#include "package/databases/key_stem.h"
#include "package/databases/ln_database.h"
#include "package/databases/note_id_stem.h"
#include "package/databases/operation_support.h"
#include "package/databases/search_operations.h"

namespace talvorin {

using namespace databases;

namespace {

constexpr int32_t kKeyArgumentsMismatch = 71007;
constexpr const char *kKeyArgumentsMismatchText = "Bad parameters, Key Search needs key data and key index non NULL.";
constexpr int32_t kNullBuffer = 71005;
constexpr const char *kNullBufferText = "Search returned documents, but buffer from Notes was NULL!";
constexpr int32_t kNotFound = 1028;
constexpr DWORD kUnlimited = 0xFFFFFFFF;
constexpr int32_t kDefaultViewFindOptions = FIND_PARTIAL | FIND_CASE_INSENSITIVE;
constexpr int32_t kDefaultByViewFindOptions = FIND_CASE_INSENSITIVE;

int32_t fail(int32_t code, const char *text) {
  setErrorCode(code);
  addErrorText(text);
  return code;
}

int32_t reported(STATUS status) {
  reportNotesStatus(status);
  return status;
}

// A collection handle closed on every path; close() gives the close's status.
class Collection {
 public:
  ~Collection() { close(); }
  int32_t close() {
    if (handle == NULLHANDLE) return 0;
    const STATUS status = NIFCloseCollection(handle);
    handle = NULLHANDLE;
    return reported(status);
  }
  HCOLLECTION handle = NULLHANDLE;
};

// A buffer of NIFReadEntries, freed with the object.
struct EntryBuffer {
  ~EntryBuffer() {
    if (handle != NULLHANDLE) OSMemFree(handle);
  }
  DHANDLE handle = NULLHANDLE;
};

NOTEID noteIdAt(const unsigned char *entries, DWORD index) {
  NOTEID id;
  std::memcpy(&id, entries + 4 * index, sizeof id);
  return id;
}

// Finds the view by name and opens its collection.
int32_t openView(LNDatabase &database, const std::string &name, WORD openOptions, Collection *collection) {
  if (const int32_t status = database.checkUsable(); status != 0) return status;
  NOTEID view = 0;
  if (const STATUS status = NIFFindView(database.handle(), name.c_str(), &view); status != NOERROR) {
    addErrorText(("Error locating view: " + name).c_str());
    return reported(status);
  }
  const STATUS status = NIFOpenCollection(database.handle(), database.handle(), view, openOptions, NULLHANDLE,
                                          &collection->handle, nullptr, nullptr, nullptr, nullptr);
  return status == NOERROR ? 0 : reported(status);
}

struct KeyMatch {
  NOTEID first = 0;
  uint32_t count = 0;
};

// The key lookup: the first matching document and the number of matches
// (both 0 when nothing matches). The matching entries are read with the
// document navigator, so that category entries between matching documents
// (a key on the first of two categorized columns) are not counted for them.
int32_t lookUpKey(HCOLLECTION collection, const SearchKey &key, WORD findOptions, KeyMatch *match) {
  *match = KeyMatch{};
  COLLECTIONPOSITION position{};
  DWORD matches = 0;
  STATUS status = NIFFindByKey(collection, key.buffer.data(), findOptions, &position, &matches);
  if (status == ERR_NOT_FOUND) return 0;
  if (status != NOERROR) return reported(status);
  EntryBuffer buffer;
  DWORD returned = 0;
  status = NIFReadEntries(collection, &position, NAVIGATE_CURRENT, 0, NAVIGATE_NEXT_NONCATEGORY, matches,
                          READ_MASK_NOTEID, &buffer.handle, nullptr, nullptr, &returned, nullptr);
  if (status != NOERROR) return reported(status);
  if (buffer.handle == NULLHANDLE) return fail(kNullBuffer, kNullBufferText);
  const auto *entries = static_cast<const unsigned char *>(OSLock(buffer.handle));
  for (DWORD i = 0; entries != nullptr && i < returned; ++i) {
    const NOTEID id = noteIdAt(entries, i);
    if (id & NOTEID_CATEGORY) continue;
    if (match->count++ == 0) match->first = id;
  }
  OSUnlock(buffer.handle);
  return 0;
}

// The NOTEID of every document of the collection in view order into notes;
// *position receives the 1-based place in the list of the document
// firstMatch (0 when not met).
int32_t readView(HCOLLECTION collection, NOTEID firstMatch, std::vector<NOTEID> &notes, uint32_t *position) {
  COLLECTIONPOSITION at{};
  *position = 0;
  NOTEID lastAppended = 0;
  for (bool firstPass = true;; firstPass = false) {
    const COLLECTIONPOSITION before = at;
    EntryBuffer buffer;
    DWORD returned = 0;
    WORD signals = 0;
    const STATUS status = NIFReadEntries(collection, &at, NAVIGATE_CURRENT, 0, NAVIGATE_NEXT, kUnlimited,
                                         READ_MASK_NOTEID, &buffer.handle, nullptr, nullptr, &returned, &signals);
    if (status != NOERROR) return reported(status);
    if (returned == 0) break;
    // A pass that stays where it began would repeat itself for ever.
    if (!firstPass && before.Entry == at.Entry) break;
    if (buffer.handle == NULLHANDLE) return fail(kNullBuffer, kNullBufferText);
    const auto *entries = static_cast<const unsigned char *>(OSLock(buffer.handle));
    for (DWORD i = 0; entries != nullptr && i < returned; ++i) {
      const NOTEID id = noteIdAt(entries, i);
      if (id & NOTEID_CATEGORY) continue;
      // Each pass begins with the entry the one before ended on.
      if (i == 0 && !notes.empty() && id == lastAppended) continue;
      notes.push_back(id);
      lastAppended = id;
      if (firstMatch != 0 && *position == 0 && id == firstMatch) *position = static_cast<uint32_t>(notes.size());
    }
    OSUnlock(buffer.handle);
    if (!(signals & SIGNAL_MORE_TO_DO)) break;
  }
  return 0;
}

// Options read from an optional argument: 0 with *value (default when not
// given), or the Bad Parameter code of the argument after the parser's texts.
int32_t readOptions(int16_t argc, RXSTRING *argv, int n, const FlagTable &table, int32_t fallback,
                    int32_t *value) {
  *value = fallback;
  if (!given(argc, argv, n)) return 0;
  const std::string list = trimmedText(argv[n]);
  return parseFlagList(table, list.c_str(), value) == 0 ? 0 : kBadArgumentBase + n;
}

// Reads the key stem of argument n: 0, its Bad Parameter code, or 71008.
int32_t readKey(RXSTRING &argument, int n, SearchKey *key) {
  const int32_t status = readKeyStem(trimmedText(argument), key);
  if (status == kKeyTooLarge) return kKeyTooLarge;
  return status == 0 ? 0 : kBadArgumentBase + n;
}

int32_t setNoteIdVariable(RXSTRING &name, NOTEID id) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                                  static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
  return setArgNamedVar(name, reinterpret_cast<const char *>(bytes), sizeof bytes);
}

int32_t setCountVariable(RXSTRING &name, uint32_t count) {
  const std::string text = std::to_string(count);
  return setArgNamedVar(name, text.data(), text.size());
}

}  // namespace

int16_t opDatabaseView(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 4) return finish(kTooFewArguments, result);
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id)) return finish(kBadArgumentBase + 1, result);
    if (!given(argc, argv, 2)) return finish(kBadArgumentBase + 2, result);
    const std::string name = trimmedText(argv[2]);
    int32_t openOptions = 0, findOptions = 0;
    if (int32_t bad = readOptions(argc, argv, 4, kViewOpenFlags, 0, &openOptions)) return finish(bad, result);
    if (int32_t bad = readOptions(argc, argv, 8, kViewSearchFlags, kDefaultViewFindOptions, &findOptions))
      return finish(bad, result);
    const bool keyGiven = given(argc, argv, 5), positionGiven = given(argc, argv, 6);
    if (keyGiven && !positionGiven) return finish(kBadArgumentBase + 6, result);
    SearchKey key;
    if (keyGiven)
      if (int32_t bad = readKey(argv[5], 5, &key)) return finish(bad, result);
    if (key.empty() == positionGiven)
      return finish(fail(kKeyArgumentsMismatch, kKeyArgumentsMismatchText), result);

    LNDatabase database;
    if (const int32_t status = database.adopt(id); status != 0) return finish(status, result);
    Collection collection;
    if (const int32_t status = openView(database, name, static_cast<WORD>(openOptions), &collection))
      return finish(status, result);
    KeyMatch match;
    if (!key.empty())
      if (const int32_t status = lookUpKey(collection.handle, key, static_cast<WORD>(findOptions), &match))
        return finish(status, result);
    std::vector<NOTEID> notes;
    uint32_t position = 0;
    if (const int32_t status = readView(collection.handle, match.first, notes, &position))
      return finish(status, result);
    const int32_t closed = collection.close();
    if (closed != 0) return finish(closed, result);

    const std::string stem = trimmedText(argv[3]);
    if (setNoteIdStem(stem.c_str(), notes) != 0) return finish(kSetFailedBase + 3, result);
    if (positionGiven && setCountVariable(argv[6], position) != 0) return finish(kSetFailedBase + 6, result);
    if (given(argc, argv, 7) && setCountVariable(argv[7], match.count) != 0) return finish(kSetFailedBase + 7, result);
    return finish(0, result);
  });
}

int16_t opDatabaseSearchByView(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 4) return finish(kTooFewArguments, result);
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id)) return finish(kBadArgumentBase + 1, result);
    if (!given(argc, argv, 2)) return finish(kBadArgumentBase + 2, result);
    const std::string name = trimmedText(argv[2]);
    int32_t findOptions = 0, openOptions = 0;
    if (int32_t bad = readOptions(argc, argv, 6, kViewSearchFlags, kDefaultByViewFindOptions, &findOptions))
      return finish(bad, result);
    if (int32_t bad = readOptions(argc, argv, 7, kViewOpenFlags, 0, &openOptions)) return finish(bad, result);
    if (!given(argc, argv, 3)) return finish(kBadArgumentBase + 3, result);
    SearchKey key;
    if (int32_t bad = readKey(argv[3], 3, &key)) return finish(bad, result);
    if (key.empty()) return finish(fail(kKeyArgumentsMismatch, kKeyArgumentsMismatchText), result);

    LNDatabase database;
    if (const int32_t status = database.adopt(id); status != 0) return finish(status, result);
    Collection collection;
    if (const int32_t status = openView(database, name, static_cast<WORD>(openOptions), &collection))
      return finish(status, result);
    KeyMatch match;
    if (const int32_t status = lookUpKey(collection.handle, key, static_cast<WORD>(findOptions), &match))
      return finish(status, result);
    if (match.count == 0) {
      collection.close();
      return finish(kNotFound, result);
    }
    RXSTRING noName{0, nullptr};
    RXSTRING &target = argc > 4 ? argv[4] : noName;
    if (setNoteIdVariable(target, match.first) != 0) return finish(kSetFailedBase + 4, result);
    if (given(argc, argv, 5) && setCountVariable(argv[5], match.count) != 0)
      return finish(kSetFailedBase + 5, result);
    return finish(collection.close(), result);
  });
}

}  // namespace talvorin
