// Inside the directory: where names.nsf lies, making it (with its views and
// ACL) on first use, the fields of its documents as text, and the in-memory
// snapshot of its documents that look-ups and group membership read. The
// snapshot is taken anew only when the file changed. directory.h is the
// interface; this header is for the directory's own sources and its tests.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "notes/directory/directory.h"
#include "notes/directory/group_membership.h"
#include "notes/store/database_file.h"

namespace notesrt::directory {

// The one lock of the directory code in this process.
std::recursive_mutex &directoryMutex();

// The absolute data directory: dataDirectory, or the running runtime's for
// "". Throws StoreError(ERR_DATA_DIRECTORY) when there is none.
std::string dataDirectoryOf(const std::string &dataDirectory);

// Creates names.nsf at path when it is missing (title, views, ACL: default
// Reader, Manager for the current ID and the local server when known, else
// the default at Manager), and adds any look-up view it lacks. Throws.
void ensureDirectoryFile(const std::string &path);

// The documents of the directory as they were when the snapshot was taken.
// Certificate-bearing documents hold their base64 texts in publicKey and
// certificate (decoded by the look-ups).
struct Snapshot {
  bool present = false;  // names.nsf existed and could be read
  dev_t device = 0;
  ino_t inode = 0;
  TIMEDATE dbId{};
  int64_t lastChange = 0;
  std::vector<std::pair<NOTEID, CertifierDocument>> certifiers;
  std::vector<std::pair<NOTEID, ServerDocument>> servers;
  std::vector<std::pair<NOTEID, PersonDocument>> persons;  // fullName: the first FullName entry
  std::vector<std::vector<std::string>> personNames;      // every FullName entry, per person
  std::vector<std::pair<NOTEID, GroupDocument>> groups;
  std::vector<GroupRecord> groupRecords;  // the same groups: all their names, their members
  GroupIndex groupIndex;                  // made from groupRecords
};

// The snapshot of the directory at path, taken anew when the file's identity,
// its database ID or its latest change key differ from the cached one's. The
// check reads the header row through a read-only connection kept open for
// the purpose (for the last few directories asked about), so that an
// unchanged directory costs a stat and one row. A missing or unreadable file
// gives a snapshot that is not present. Never throws.
std::shared_ptr<const Snapshot> snapshotOf(const std::string &path);

// How many times this process has read the directory's documents (a new
// snapshot); for tests of the caching.
uint64_t snapshotReads();

// Field helpers shared by the writers and the snapshot.
std::vector<std::string> textsOf(const store::StoredItem &item);
store::StoredItem textItem(std::string_view name, std::string_view text, WORD flags);
store::StoredItem textListItem(std::string_view name, const std::vector<std::string> &texts, WORD flags);

}  // namespace notesrt::directory
