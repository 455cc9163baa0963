// DatabaseOpen, DatabaseClose, DatabaseFind and DatabaseLocateByReplicaID:
// their arguments, their stems (laid out in tables below), and the directory
// a search opens and registers for the length of that search only.
#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "notes/api/runtime.h"
#include "notes/api/search.h"
#include "package/core/error_context.h"
#include "package/core/flag_names.h"
#include "package/core/gathered_sets.h"
#include "package/core/rexx_variables.h"
#include "package/core/session.h"
#include "package/databases/database_operations.h"
#include "package/databases/ln_database.h"
#include "package/databases/operation_support.h"

namespace talvorin {

using namespace databases;

namespace {

std::string bytesOf(const void *data, size_t length) { return std::string(static_cast<const char *>(data), length); }

// ---------------------------------------------------------------------------
// DatabaseOpen: the information stem

// Makes the value of one tail from the database object; false when it cannot
// be made (the texts are added).
using TailValue = bool (*)(LNDatabase &database, std::string *value);

struct OpenTail {
  const char *tail;         // below the name: "1", "2.1", ...
  TailValue value;
  const char *failureText;  // added when the tail cannot be set; nullptr: none of its own
};

template <int Field>
bool infoFieldValue(LNDatabase &database, std::string *value) {
  *value = database.infoField(Field).value_or(std::string());
  return true;
}

bool replicaIdValue(LNDatabase &database, std::string *value) {
  *value = bytesOf(&database.replicaInfo().ID, sizeof(TIMEDATE));
  return true;
}

bool replicationFlagsValue(LNDatabase &database, std::string *value) {
  return renderReplicationFlags(database.replicaInfo().Flags, value) == kRenderOk;
}

bool cutoffIntervalValue(LNDatabase &database, std::string *value) {
  *value = std::to_string(database.replicaInfo().CutoffInterval);
  return true;
}

bool cutoffTimeValue(LNDatabase &database, std::string *value) {
  *value = bytesOf(&database.replicaInfo().Cutoff, sizeof(TIMEDATE));
  return true;
}

bool nonDataModifiedValue(LNDatabase &database, std::string *value) {
  *value = database.nonDataModified().bytes();
  return true;
}

bool databaseIdValue(LNDatabase &database, std::string *value) {
  const TIMEDATE id = database.databaseId();
  *value = bytesOf(&id, sizeof id);
  return true;
}

bool buildVersionValue(LNDatabase &database, std::string *value) {
  *value = std::to_string(database.buildVersion());
  return true;
}

// The later of the two modification times, as Notes compares them.
bool lastModifiedValue(LNDatabase &database, std::string *value) {
  const LNTimeDate &data = database.dataModified();
  const LNTimeDate &nonData = database.nonDataModified();
  *value = data.compare(nonData) > 0 ? data.bytes() : nonData.bytes();
  return true;
}

template <bool First>
bool spaceUsageValue(LNDatabase &database, std::string *value) {
  uint32_t first = 0;
  uint32_t second = 0;
  database.spaceUsage(&first, &second);
  *value = std::to_string(First ? first : second);
  return true;
}

// The tails in the order they are set; name.0 comes last.
constexpr OpenTail kOpenTails[] = {
    {"1", infoFieldValue<0>, nullptr},
    {"2.1", replicaIdValue, "Error returning ReplicaInfo stem .1 - DBID"},
    {"2.2", replicationFlagsValue, "Error returning ReplicaInfo stem .2 - Replication Flags"},
    {"2.3", cutoffIntervalValue, "Error returning ReplicaInfo stem .3 - CutoffInterval"},
    {"2.4", cutoffTimeValue, "Error returning ReplicaInfo stem .4 - Cutoff value"},
    {"4", nonDataModifiedValue, nullptr},
    {"5", databaseIdValue, nullptr},
    {"6", buildVersionValue, nullptr},
    {"7", infoFieldValue<1>, nullptr},
    {"8", infoFieldValue<2>, nullptr},
    {"9", infoFieldValue<3>, nullptr},
    {"3", lastModifiedValue, nullptr},
    {"11", spaceUsageValue<true>, nullptr},
    {"12", spaceUsageValue<false>, nullptr},
};
// name.0: the tails directly below the name (1 to 9, 11, 12; there is no 10).
constexpr const char *kOpenTailCount = "11";

// Sets the name argument to the ID and the tails below it; false after the
// texts of the first that cannot be set.
bool setOpenVariables(LNDatabase &database, RXSTRING &nameArgument) {
  const uint16_t id = database.handle();
  const unsigned char idBytes[2] = {static_cast<unsigned char>(id & 0xFF), static_cast<unsigned char>(id >> 8)};
  if (setArgNamedVar(nameArgument, reinterpret_cast<const char *>(idBytes), sizeof idBytes) != 0) return false;
  const std::string base = trimmedText(nameArgument) + ".";
  for (const OpenTail &tail : kOpenTails) {
    std::string value;
    const bool made = tail.value(database, &value);
    if (!made || setVarBytes((base + tail.tail).c_str(), value.data(), value.size()) != 0) {
      if (tail.failureText != nullptr) addErrorText(tail.failureText);
      return false;
    }
  }
  return setVarText((base + "0").c_str(), kOpenTailCount) == 0;
}

// ---------------------------------------------------------------------------
// The directory of a search

constexpr const char *kDirectoryOpenText = "Error opening directory to find database by replica ID.";

// A directory opened for one search and registered while it is open; the
// destructor closes it on every path that did not call close().
class SearchDirectory {
 public:
  SearchDirectory() = default;
  ~SearchDirectory() { close(); }
  SearchDirectory(const SearchDirectory &) = delete;
  SearchDirectory &operator=(const SearchDirectory &) = delete;

  // 0, 70000, or the reported Notes status followed by the directory text.
  int32_t open(const char *path) {
    if (const int32_t refused = requireNotesInit(); refused != 0) return refused;
    DBHANDLE handle = NULLHANDLE;
    STATUS status = NSFDbOpen(path, &handle);
    if (status != NOERROR) {
      reportNotesStatus(status);
      addErrorText(kDirectoryOpenText);
      return status;
    }
    registerDbId(handle);
    handle_ = handle;
    return 0;
  }

  DBHANDLE handle() const { return handle_; }

  // Unregisters and closes the directory; the close's status, not reported
  // (0 when nothing is open).
  STATUS close() {
    if (handle_ == NULLHANDLE) return NOERROR;
    const DBHANDLE handle = handle_;
    handle_ = NULLHANDLE;
    unregisterDbId(handle);
    return NSFDbClose(handle);
  }

 private:
  DBHANDLE handle_ = NULLHANDLE;
};

// The search's own status, or the close's when the search succeeded; reported.
int32_t endSearch(SearchDirectory &directory, STATUS status) {
  const STATUS closing = directory.close();
  if (status == NOERROR) status = closing;
  reportNotesStatus(status);
  return status;
}

// ---------------------------------------------------------------------------
// DatabaseFind: the file-type search and its stem

constexpr size_t kMaxFindDirectoryLength = 100;
constexpr int32_t kDefaultFileTypes = FILE_DBANY | FILE_RECURSE;
constexpr WORD kFileTypeSearch = SEARCH_SUMMARY | SEARCH_FILETYPE;

// The summary items a match contributes, and where each goes below stem.i.
struct FindItem {
  const char *name;         // compared without regard to case
  WORD type;                // items of another type are ignored
  uint32_t subTail;         // stem.i.subTail; 0: stem.i itself
  bool emptyWhenMissing;    // set "" when the match has no such item; else leave it unset
  const char *failureText;  // added when the variable cannot be set
};

constexpr FindItem kFindItems[] = {
    {"$Path", TYPE_TEXT, 0, false, "Error returning file_path"},
    {"$Type", TYPE_TEXT, 1, true, "Error returning file_type"},
    {"$Length", TYPE_NUMBER, 2, false, "Error returning file_size"},
};
constexpr size_t kFindItemCount = std::size(kFindItems);

// One match: the data of each item of kFindItems it holds (after the type word).
using FoundFile = std::array<std::optional<std::string>, kFindItemCount>;

struct FindContext {
  std::vector<FoundFile> files;
  STATUS status = NOERROR;  // set by the callback; replaces the search's own
};

uint16_t wordAt(const unsigned char *bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

// Takes the items of kFindItems from a summary buffer of at most length
// bytes; every read stays inside the buffer.
void takeSummaryItems(const ITEM_TABLE *summary, size_t length, FoundFile *file) {
  const auto *buffer = reinterpret_cast<const unsigned char *>(summary);
  if (length < sizeof(ITEM_TABLE)) return;
  length = std::min<size_t>(length, wordAt(buffer));
  const size_t items = wordAt(buffer + 2);
  size_t descriptor = sizeof(ITEM_TABLE);
  size_t data = descriptor + items * sizeof(ITEM);
  size_t seen = 0;
  for (size_t i = 0; i < items && seen < kFindItemCount; ++i, descriptor += sizeof(ITEM)) {
    if (descriptor + sizeof(ITEM) > length) return;
    const size_t nameLength = wordAt(buffer + descriptor);
    const size_t valueLength = wordAt(buffer + descriptor + 2);
    if (data + nameLength + valueLength > length) return;
    const char *name = reinterpret_cast<const char *>(buffer + data);
    const unsigned char *value = buffer + data + nameLength;
    data += nameLength + valueLength;
    if (valueLength < sizeof(WORD)) continue;
    for (size_t k = 0; k < kFindItemCount; ++k) {
      const FindItem &item = kFindItems[k];
      if ((*file)[k] || std::strlen(item.name) != nameLength || strncasecmp(item.name, name, nameLength) != 0)
        continue;
      if (wordAt(value) != item.type) continue;
      if (item.type == TYPE_NUMBER && valueLength != sizeof(WORD) + sizeof(double)) continue;
      (*file)[k] = bytesOf(value + sizeof(WORD), valueLength - sizeof(WORD));
      ++seen;
    }
  }
}

// Called by the runtime for every match; no exception may leave it.
STATUS collectFile(void *context, const SEARCH_MATCH *match, const ITEM_TABLE *summary) {
  auto *found = static_cast<FindContext *>(context);
  try {
    FoundFile file;
    if (summary != nullptr) takeSummaryItems(summary, match->SummaryLength, &file);
    found->files.push_back(std::move(file));
  } catch (...) {  // only allocation can fail here
    found->status = ERR_MEMORY;
  }
  return found->status;
}

// The text of one item as its variable holds it.
std::string findValueText(const FindItem &item, const std::string &data) {
  if (item.type != TYPE_NUMBER) return data;
  double number = 0;
  std::memcpy(&number, data.data(), sizeof number);
  char text[kFormatDoubleBufferSize];
  formatDouble(text, number);
  return text;
}

// Writes stem.i (subTail 0) or stem.i.subTail into name; 0 or 1 after the texts.
int elementName(char *name, const std::string &stem, uint32_t i, uint32_t subTail) {
  if (stemElementName(name, stem.c_str(), i) != 0) return 1;
  return subTail == 0 ? 0 : stemElementName(name, name, subTail);
}

// Fills stem from the matches; 0, or 200002 after the texts of the failure.
// The elements are made in the order of gathered_sets.h, .0 last.
int32_t setFindStem(const std::string &stem, const FindContext &found) {
  constexpr int32_t kStemFailed = kSetFailedBase + 2;
  char name[kVariableNameBufferSize];
  GatheredSets gathered(stem.size());
  const auto setElements = [&]() -> int32_t {
    uint32_t i = 0;
    for (const FoundFile &file : found.files) {
      ++i;
      for (size_t k = 0; k < kFindItemCount; ++k) {
        const FindItem &item = kFindItems[k];
        if (!file[k] && !item.emptyWhenMissing) continue;
        const std::string text = file[k] ? findValueText(item, *file[k]) : std::string();
        if (elementName(name, stem, i, item.subTail) != 0 || setVarBytes(name, text.data(), text.size()) != 0) {
          addErrorText(item.failureText);
          return kStemFailed;
        }
      }
    }
    return 0;
  };
  // The elements gathered before a name that fails its check are made too.
  const int32_t named = setElements();
  if (gathered.send() != 0 || named != 0) return kStemFailed;
  const auto count = static_cast<uint32_t>(found.files.size());
  if (elementName(name, stem, 0, 0) != 0 || setVarULong(name, count) != 0) return kStemFailed;
  return 0;
}

int32_t findFiles(const std::string &directory, int32_t fileTypes, FindContext *found) {
  SearchDirectory searched;
  if (const int32_t status = searched.open(directory.c_str()); status != 0) return status;
  STATUS status = NSFSearch(searched.handle(), NULLHANDLE, nullptr, kFileTypeSearch, static_cast<WORD>(fileTypes),
                            nullptr, collectFile, found, nullptr);
  if (found->status != NOERROR) status = found->status;
  return endSearch(searched, status);
}

}  // namespace

// ---------------------------------------------------------------------------
// The operations

int16_t opDatabaseOpen(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 3) return finish(kTooFewArguments, result);
    std::string path;
    if (!given(argc, argv, 1) || argCopy(&path, argv[1]) != 0) return finish(kBadArgumentBase + 1, result);
    int32_t options = 0;
    if (readConvertedSilent(argumentOrEmpty(argc, argv, 4), kFetchOk, true, 0, flagParser(kDbOpenFlags),
                            &options) != kReadOk)
      return finish(kBadArgumentBase + 4, result);
    TIMEDATE since;
    const TIMEDATE *sinceTime = nullptr;
    if (given(argc, argv, 3)) {
      if (!readTimeDate(argv[3], &since)) return finish(kBadArgumentBase + 3, result);
      sinceTime = &since;
    }

    LNDatabase database;
    if (const int32_t status = database.open(path.c_str(), sinceTime, static_cast<uint16_t>(options)); status != 0)
      return finish(status, result);
    // The handle outlives the call only when every variable is set and
    // nothing failed on the way (a failure recorded but not returned would
    // still make the call fail when its texts are published).
    database.setOwnsHandle(false);
    int32_t outcome = setOpenVariables(database, argv[2]) ? callErrorCode() : kSetFailedBase + 2;
    if (outcome != 0) database.setOwnsHandle(true);
    return finish(outcome, result);
  });
}

int16_t opDatabaseClose(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 2) return finish(kTooFewArguments, result);
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id)) return finish(kBadArgumentBase + 1, result);
    LNDatabase database;
    if (const int32_t status = database.adopt(id); status != 0) return finish(status, result);
    database.setOwnsHandle(true);
    return finish(database.close(), result);
  });
}

int16_t opDatabaseFind(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 3) return finish(kTooFewArguments, result);
    std::string directory;
    if (given(argc, argv, 1)) {
      if (argv[1].strlength > kMaxFindDirectoryLength) {
        addErrorText("Error, path is too long");
        return finish(kBadArgumentBase + 1, result);
      }
      if (argCopy(&directory, argv[1]) != 0) return finish(kBadArgumentBase + 1, result);
    }
    const std::string stem = trimmedText(argv[2]);
    if (stem.empty()) {
      addErrorText("Error, variable name is too long");
      return finish(kBadArgumentBase + 2, result);
    }
    int32_t fileTypes = 0;
    if (readConvertedSilent(argumentOrEmpty(argc, argv, 3), kFetchOk, true, kDefaultFileTypes,
                            flagParser(kFileFlags), &fileTypes) != kReadOk)
      return finish(kBadArgumentBase + 3, result);

    FindContext found;
    if (const int32_t status = findFiles(directory, fileTypes, &found); status != 0) return finish(status, result);
    return finish(setFindStem(stem, found), result);
  });
}

int16_t opDatabaseLocateByReplicaId(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 4) return finish(kTooFewArguments, result);
    std::string directory;
    if (argCopy(&directory, argv[1]) != 0) return finish(kBadArgumentBase + 1, result);
    TIMEDATE replicaId;
    if (!readTimeDate(argv[2], &replicaId)) return finish(kBadArgumentBase + 2, result);

    SearchDirectory searched;
    if (const int32_t status = searched.open(directory.c_str()); status != 0) return finish(status, result);
    // The whole path, however deep: a path cut short would name another file.
    char path[MAXPATH] = {};
    const STATUS status = NSFDbLocateByReplicaID(searched.handle(), &replicaId, path, sizeof path);
    if (const int32_t outcome = endSearch(searched, status); outcome != 0) return finish(outcome, result);
    if (setArgNamedVar(argv[3], path, std::strlen(path)) != 0) return finish(kSetFailedBase + 3, result);
    return finish(0, result);
  });
}

}  // namespace talvorin
