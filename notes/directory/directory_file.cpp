// The directory database itself: made on first use with its look-up views and
// its ACL, and read into a snapshot of its documents that is kept per file and
// taken anew only when the file's latest change key (or the file) changed, so
// that ACL evaluation reads names.nsf once per change, not once per request.
#include "notes/directory/directory_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>

#include "notes/api/acl.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/core/text.h"
#include "notes/db/access_checks.h"
#include "notes/db/in_use_lock.h"
#include "notes/names/distinguished_name.h"
#include "notes/server/local_server.h"
#include "notes/store/time_keys.h"
#include "notes/views/view_design.h"

namespace notesrt::directory {

namespace {

struct ViewSpec {
  const char *title;
  const char *form;
  const char *keyColumn;
  const char *keyOptions;
  const char *secondColumn;
};

// Keys are categorized where a document holds several (a person's names, a
// group's names), so that each of them finds the document.
constexpr ViewSpec kViews[] = {
    {kUsersView, kPersonForm, "FullName", "CATEGORIZED", "MailFile"},
    {kServersView, kServerForm, "FullName", "SORT_ASCENDING", "Domain"},
    {kCertifiersView, kCertifierForm, "FullName", "SORT_ASCENDING", "IssuedBy"},
    {kGroupsView, kGroupForm, "ListName", "CATEGORIZED", "Members"},
};

std::atomic<uint64_t> gSnapshotReads{0};

void appendTextList(std::string &value, const std::vector<std::string> &texts) {
  store::putWord(value, static_cast<uint16_t>(texts.size()));
  for (const std::string &text : texts) store::putWord(value, static_cast<uint16_t>(text.size()));
  for (const std::string &text : texts) value += text;
}

store::NoteRecord viewNote(const ViewSpec &spec) {
  store::NoteRecord note;
  note.noteClass = NOTE_CLASS_VIEW;
  const std::string selection = std::string("SELECT Form = \"") + spec.form + "\"";
  note.items.push_back(textItem("$TITLE", spec.title, ITEM_SUMMARY));
  note.items.push_back(textItem("$FORMULA", selection, ITEM_SUMMARY));
  note.items.push_back(textListItem("$ColumnFormulas", {spec.keyColumn, spec.secondColumn}, ITEM_SUMMARY));
  note.items.push_back(textListItem("$ColumnOptions", {spec.keyOptions, ""}, ITEM_SUMMARY));
  return note;
}

// The names of the views the file holds.
std::vector<std::vector<std::string>> viewNames(store::DatabaseFile &file) {
  std::vector<std::vector<std::string>> names;
  file.forEachChanged(NOTE_CLASS_VIEW, 0, false, [&](store::NoteRecord &note) {
    for (const store::StoredItem &item : note.items)
      if (equalIgnoringCase(item.name, "$TITLE")) names.push_back(views::titleNames(item.type(), item.value()));
    return true;
  });
  return names;
}

void addMissingViews(store::DatabaseFile &file) {
  const std::vector<std::vector<std::string>> present = viewNames(file);
  for (const ViewSpec &spec : kViews) {
    bool found = false;
    for (const std::vector<std::string> &names : present) found = found || views::nameMatches(names, spec.title);
    if (found) continue;
    store::NoteRecord note = viewNote(spec);
    file.saveNote(note, 0);
  }
}

std::string configuredServerName() {
  if (!NotesIsInitialized()) return "";
  return localServerName();
}

// Default Reader: everyone may look names up through a server path, only
// managers change the directory. Without any manager to name, the default
// entry stays Manager (as for any database made without a creator).
void setDirectoryAcl(store::DatabaseFile &file) {
  std::vector<std::string> managers;
  if (NotesIsInitialized()) managers.push_back(db::currentIdName());
  managers.push_back(configuredServerName());
  acl::Acl acl(ACL_LEVEL_READER);
  for (const std::string &manager : managers) {
    if (trimBlanks(manager).empty() || acl.find(manager) != nullptr) continue;
    acl.add(manager, ACL_LEVEL_MANAGER, ACL_PRIVILEGES{}, 0);
  }
  if (acl.checkStorable() != NOERROR) acl = acl::Acl(ACL_LEVEL_MANAGER);
  file.writeAcl(acl);
}

bool exists(const std::string &path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

void removeQuietly(const std::string &path) {
  try {
    if (exists(path)) store::DatabaseFile::remove(path);
  } catch (const store::StoreError &) {
  }
}

std::string firstText(const store::StoredItem &item) {
  const std::vector<std::string> texts = textsOf(item);
  return texts.empty() ? std::string() : std::string(trimBlanks(texts.front()));
}

// The fields of one document, by name (case ignored), as texts.
class Fields {
 public:
  explicit Fields(const store::NoteRecord &note) : note_(note) {}
  const store::StoredItem *item(std::string_view name) const {
    for (const store::StoredItem &item : note_.items)
      if (equalIgnoringCase(item.name, name)) return &item;
    return nullptr;
  }
  std::string text(std::string_view name) const {
    const store::StoredItem *found = item(name);
    return found ? firstText(*found) : std::string();
  }
  std::vector<std::string> texts(std::string_view name) const {
    const store::StoredItem *found = item(name);
    std::vector<std::string> result;
    if (!found) return result;
    for (const std::string &text : textsOf(*found))
      if (!trimBlanks(text).empty()) result.emplace_back(trimBlanks(text));
    return result;
  }
  WORD number(std::string_view name) const {
    const store::StoredItem *found = item(name);
    if (!found || found->type() != TYPE_NUMBER || found->value().size() != sizeof(double)) return 0;
    double value = 0;
    std::memcpy(&value, found->value().data(), sizeof value);
    return value >= 0 && value <= 65535 ? static_cast<WORD>(value) : 0;
  }

 private:
  const store::NoteRecord &note_;
};

void readDocument(Snapshot &snapshot, const store::NoteRecord &note) {
  const Fields fields(note);
  const std::string form = fields.text("Form");
  if (equalIgnoringCase(form, kGroupForm)) {
    GroupDocument group;
    const std::vector<std::string> names = fields.texts("ListName");
    group.listName = names.empty() ? std::string() : names.front();
    group.members = fields.texts("Members");
    group.description = fields.text("ListDescription");
    snapshot.groupRecords.push_back({names, group.members});
    snapshot.groups.emplace_back(note.id, std::move(group));
  } else if (equalIgnoringCase(form, kPersonForm)) {
    PersonDocument person;
    std::vector<std::string> names = fields.texts("FullName");
    person.fullName = names.empty() ? std::string() : canonicalName(names.front());
    person.firstName = fields.text("FirstName");
    person.middleInitial = fields.text("MiddleInitial");
    person.lastName = fields.text("LastName");
    person.shortName = fields.text("ShortName");
    person.issuedBy = fields.text("IssuedBy");
    person.publicKey = fields.text("PublicKey");
    person.certificate = fields.text("Certificate");
    person.mailSystem = fields.text("MailSystem");
    person.mailServer = fields.text("MailServer");
    person.mailFile = fields.text("MailFile");
    person.idFile = fields.text("IDFile");
    person.comment = fields.text("Comment");
    // Entries past the canonical and the abbreviated name are the other names.
    for (size_t i = 1; i < names.size(); ++i)
      if (!(i == 1 && sameName(names[i], names.front()))) person.otherNames.push_back(names[i]);
    snapshot.personNames.push_back(std::move(names));
    snapshot.persons.emplace_back(note.id, std::move(person));
  } else if (equalIgnoringCase(form, kServerForm)) {
    ServerDocument server;
    server.fullName = canonicalName(fields.text("FullName"));
    server.issuedBy = fields.text("IssuedBy");
    server.publicKey = fields.text("PublicKey");
    server.certificate = fields.text("Certificate");
    server.domain = fields.text("Domain");
    server.administrator = fields.text("Administrator");
    server.network = fields.text("Network");
    server.idFile = fields.text("IDFile");
    server.comment = fields.text("Comment");
    snapshot.servers.emplace_back(note.id, std::move(server));
  } else if (equalIgnoringCase(form, kCertifierForm)) {
    CertifierDocument certifier;
    certifier.fullName = canonicalName(fields.text("FullName"));
    certifier.issuedBy = fields.text("IssuedBy");
    certifier.publicKey = fields.text("PublicKey");
    certifier.certificate = fields.text("Certificate");
    certifier.idFile = fields.text("IDFile");
    certifier.country = fields.text("Country");
    certifier.comment = fields.text("Comment");
    certifier.minPasswordLength = fields.number("MinPasswordLength");
    snapshot.certifiers.emplace_back(note.id, std::move(certifier));
  }
}

// A new snapshot of file, read in one snapshot of the file.
std::shared_ptr<Snapshot> readSnapshot(store::DatabaseFile &file, const struct stat &info,
                                       const store::DatabaseHeader &header) {
  auto snapshot = std::make_shared<Snapshot>();
  snapshot->device = info.st_dev;
  snapshot->inode = info.st_ino;
  snapshot->dbId = header.dbId;
  snapshot->lastChange = file.forEachChanged(NOTE_CLASS_DOCUMENT, 0, false, [&](store::NoteRecord &note) {
    readDocument(*snapshot, note);
    return true;
  });
  snapshot->groupIndex = GroupIndex(snapshot->groupRecords);
  snapshot->present = true;
  ++gSnapshotReads;
  return snapshot;
}

// What is kept per directory: the connection that checks it and its snapshot.
struct CachedDirectory {
  std::unique_ptr<store::DatabaseFile> file;
  std::shared_ptr<const Snapshot> snapshot;
};

// Directories a process keeps open for checking (a worker has one data
// directory; tests make many in turn).
constexpr size_t kCachedDirectories = 4;

}  // namespace

std::recursive_mutex &directoryMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::string dataDirectoryOf(const std::string &dataDirectory) {
  if (!dataDirectory.empty()) return dataDirectory;
  char buffer[MAXPATH] = {};
  if (OSGetDataDirectory(buffer) != NOERROR || buffer[0] == '\0') store::fail(ERR_DATA_DIRECTORY);
  return buffer;
}

void ensureDirectoryFile(const std::string &path) {
  if (!exists(path)) {
    // Made whole under a name of its own and only then linked to its name,
    // so that no process ever sees the directory without its ACL.
    const size_t slash = path.rfind('/');
    const std::string made = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".new-" + std::to_string(getpid());
    removeQuietly(made);
    try {
      store::DatabaseFile::create(made, DBCLASS_NOTEFILE, true, "");
      {
        store::DatabaseFile file(made, 0);
        file.setInfo(kDirectoryTitle);
        setDirectoryAcl(file);
        addMissingViews(file);
      }
      // link fails when another process made the directory meanwhile: take theirs.
      if (link(made.c_str(), path.c_str()) != 0 && errno != EEXIST) store::fail(ERR_DB_IO);
    } catch (...) {
      removeQuietly(made);
      throw;
    }
    removeQuietly(made);
  }
  const auto inUse = db::InUseLock::take(path, db::InUseLock::Kind::Shared);
  store::DatabaseFile file(path, 0);
  addMissingViews(file);
}

std::shared_ptr<const Snapshot> snapshotOf(const std::string &path) {
  static std::map<std::string, CachedDirectory> cache;
  static const auto absent = std::make_shared<const Snapshot>();
  std::lock_guard<std::recursive_mutex> lock(directoryMutex());
  try {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
      cache.erase(path);
      return absent;
    }
    auto cached = cache.find(path);
    if (cached != cache.end()) {
      const Snapshot &known = *cached->second.snapshot;
      // Another file in its place needs a connection of its own.
      if (known.device != info.st_dev || known.inode != info.st_ino) {
        cache.erase(cached);
        cached = cache.end();
      }
    }
    if (cached == cache.end()) {
      if (cache.size() >= kCachedDirectories) cache.clear();
      CachedDirectory fresh;
      fresh.file = std::make_unique<store::DatabaseFile>(path, store::DatabaseFile::ReadOnlyTag{});
      fresh.snapshot = absent;
      cached = cache.emplace(path, std::move(fresh)).first;
    }
    CachedDirectory &entry = cached->second;
    const store::DatabaseHeader header = entry.file->header();
    const Snapshot &known = *entry.snapshot;
    if (known.present && known.lastChange == header.lastChange &&
        std::memcmp(&known.dbId, &header.dbId, sizeof known.dbId) == 0)
      return entry.snapshot;
    entry.snapshot = readSnapshot(*entry.file, info, header);
    return entry.snapshot;
  } catch (...) {
    // A directory that cannot be read names no one in any group.
    cache.erase(path);
    return absent;
  }
}

uint64_t snapshotReads() { return gSnapshotReads.load(); }

std::vector<std::string> textsOf(const store::StoredItem &item) {
  const std::string_view value = item.value();
  if (item.type() == TYPE_TEXT) return {std::string(value)};
  if (item.type() != TYPE_TEXT_LIST || value.size() < 2) return {};
  const size_t count = store::wordAt(value, 0);
  size_t offset = 2 + 2 * count;
  if (offset > value.size()) return {};
  std::vector<std::string> texts;
  for (size_t i = 0; i < count; ++i) {
    const size_t length = store::wordAt(value, 2 + 2 * i);
    if (length > value.size() - offset) return {};
    texts.emplace_back(value.substr(offset, length));
    offset += length;
  }
  return texts;
}

store::StoredItem textItem(std::string_view name, std::string_view text, WORD flags) {
  return store::makeItem(name, flags, TYPE_TEXT, text);
}

store::StoredItem textListItem(std::string_view name, const std::vector<std::string> &texts, WORD flags) {
  std::string value;
  appendTextList(value, texts);
  return store::makeItem(name, flags, TYPE_TEXT_LIST, value);
}

}  // namespace notesrt::directory
