// DocWrite: a REXX stem into a new document or into changes of an existing
// one, entry by entry on the open note, saved once at the end. A failing step
// ends the write before the save, so the database stays as it was.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "package/core/error_context.h"
#include "package/core/flag_names.h"
#include "package/core/rexx_variables.h"
#include "package/databases/operation_support.h"
#include "package/documents/document_operations.h"
#include "package/documents/item_values.h"
#include "package/documents/ln_object.h"

namespace talvorin {

namespace {

using databases::finish;
using databases::given;
using databases::guarded;
using databases::kBadArgumentBase;
using databases::kSetFailedBase;
using databases::kTooFewArguments;
using databases::readDatabaseId;
using databases::readTimeDate;
using databases::trimmedText;

constexpr size_t kMaxStemLength = 230;
constexpr size_t kMaxOidStemLength = 228;  // stem.7.n: fewer than 229 characters
constexpr int32_t kModifiedSince = 517;
constexpr WORD kFlagsWithoutSince = UPDATE_DUPLICATES | UPDATE_FORCE;
constexpr WORD kFlagsWithSince = UPDATE_DUPLICATES;
constexpr int32_t kStepFailed = -1;
// A note holds at most this many items, so a stem of more entries cannot
// describe one; a larger count (a negative one reads as 4294967295 and up) is
// refused instead of processed entry by entry.
constexpr uint32_t kMaxEntries = 65535;

enum class Action { Ignore, Add, Update, Delete };

// The action words, searched in this order as substrings of the upper-cased text.
struct ActionWord {
  const char *word;
  Action action;
};
constexpr ActionWord kActionWords[] = {
    {"IGNORE", Action::Ignore}, {"ADD", Action::Add}, {"UPDATE", Action::Update}, {"DELETE", Action::Delete}};

enum class Mode { New, Update };

std::string upper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The stem and a tail joined, when within the stem limit; else the name and
// "Error, variable name is too long" are added and false returned.
bool tailName(const std::string &stem, const std::string &tail, size_t limit, std::string *name) {
  *name = stem + tail;
  if (name->size() <= limit) return true;
  addErrorText(name->c_str());
  addErrorText("Error, variable name is too long");
  return false;
}

// The action of an action tail (default IGNORE); kStepFailed after the texts.
int32_t readAction(const std::string &stem, const std::string &tail, Action *action) {
  std::string name;
  if (!tailName(stem, tail, kMaxStemLength, &name)) return kStepFailed;
  std::string text;
  if (varString(name.c_str(), true, "IGNORE", &text) != 0) return kStepFailed;
  const std::string words = upper(text);
  for (const ActionWord &entry : kActionWords) {
    if (words.find(entry.word) != std::string::npos) {
      *action = entry.action;
      return 0;
    }
  }
  addErrorText(words.c_str());
  addErrorText("Unknown String, expecting IGNORE, ADD, UPDATE, or DELETE");
  addErrorText(name.c_str());
  return kStepFailed;
}

// Reads a flag list that must be set and not empty.
int32_t readRequiredFlags(const std::string &name, const FlagTable &table, int32_t *value) {
  std::string text;
  if (varString(name.c_str(), false, nullptr, &text) != 0) return kStepFailed;
  if (parseFlagList(table, text.c_str(), value) != 0) return kStepFailed;
  return 0;
}

// The data type of an entry: one name of FIELD_TYPE_FLAGS (parseItemType).
// One made only of blanks and tabs is refused as an unset one is (rather than
// read as type 0, which would drop the entry unnoticed).
int32_t readEntryType(const std::string &name, int32_t *type) {
  static const ParseConversion parse = [](const char *text, int32_t *value) -> int {
    if (text[std::strspn(text, " \t")] == '\0') return kReadNoValue;
    return parseItemType(text, value);
  };
  return varConverted(name.c_str(), false, 0, parse, type) == 0 ? 0 : kStepFailed;
}

// The text a variable reader adds for a read status.
const char *readFailureText(int status) {
  if (status == kReadNoValue) return "REXX Variable is not set, default not allowed.";
  if (status == kReadTooLarge) return "String value in previouse rexx variable is too large.";
  return "Error Getting previous variable from Rexx";
}

// The item flags of an entry. Not set: unset (the summary flag, none for
// rich text). Set: its flag list, so that an empty or blank value means no
// flag at all, as DocRead writes it for an item without flags. kStepFailed
// after the variable's name and the texts of the failure.
int32_t readEntryFlags(const std::string &name, int32_t unset, int32_t *flags) {
  FetchedValue fetched;
  const uint32_t fetchStatus = fetchRexxVar(name.c_str(), &fetched);
  if (fetchStatus == kBadVariableName) return kStepFailed;
  if (fetchStatus == kFetchNotSet) {
    *flags = unset;
    return 0;
  }
  RXSTRING value{fetched.length(), const_cast<char *>(fetched.data())};
  const int status = readConvertedSilent(value, fetchStatus, true, 0, flagParser(kFieldFlags), flags);
  if (status == 0) return 0;
  addErrorText(name.c_str());
  addErrorText(readFailureText(status));
  return kStepFailed;
}

// One DocWrite call: the document, the stem and the mode.
class DocumentWrite {
 public:
  DocumentWrite(LNDoc &doc, std::string stem, Mode mode) : doc_(doc), stem_(std::move(stem)), mode_(mode) {}

  // Step 2 for UPDATE: the document named by stem.1; kStepFailed after
  // "Error Getting DOCID value".
  int32_t openExisting() {
    NOTEID noteId = 0;
    if (varFixed((stem_ + ".1").c_str(), false, nullptr, 0, &noteId, sizeof noteId) != 0 ||
        doc_.openById(noteId) != 0) {
      addErrorText("Error Getting DOCID value");
      return kStepFailed;
    }
    return 0;
  }

  int32_t writeHeader() {
    if (const int32_t status = writeClass(); status != 0) return status;
    if (const int32_t status = writePrivileges(); status != 0) return status;
    return writeOid();
  }

  // Step 4: the entries stem.2.1 to stem.2.n; the read status of stem.2.0
  // when it cannot be read.
  int32_t writeEntries() {
    uint32_t count = 0;
    const std::string countName = stem_ + ".2.0";
    int read = varULong(countName.c_str(), false, 0, &count);
    if (read == 0 && count > kMaxEntries) {
      addErrorText(countName.c_str());
      addErrorText("A document can not hold more than 65535 fields");
      read = kReadTooLarge;
    }
    if (read != 0) {
      addErrorText("Error Getting Number of Fields to process.");
      addErrorText("If not updating any fields, then set nnn.2.0=0.");
      return read;
    }
    for (uint32_t i = 1; i <= count; ++i) {
      if ((i - 1) % kEntriesFetchedAhead == 0) fetchEntriesAhead(i, count);
      if (const int32_t status = writeEntry(stem_ + ".2." + std::to_string(i)); status != 0) return status;
    }
    return 0;
  }

  // The variables every write reads first (the header's actions, the entry
  // count; stem.1 too for UPDATE) fetched together.
  void fetchHeaderAhead() {
    std::vector<std::string> names;
    if (!isNew()) names.push_back(stem_ + ".1");
    for (const char *tail : {".4..5", ".5..5", ".7..5", ".2.0"}) names.push_back(stem_ + tail);
    prefetchRexxVariables(names);
  }

 private:
  // Entries whose variables are fetched together: their action, name, type,
  // value and flags, in the order writeEntry reads them.
  static constexpr uint32_t kEntriesFetchedAhead = 50;

  void fetchEntriesAhead(uint32_t first, uint32_t count) {
    std::vector<std::string> names;
    const uint32_t last = count - first < kEntriesFetchedAhead ? count : first + kEntriesFetchedAhead - 1;
    for (uint32_t i = first; i <= last; ++i) {
      const std::string base = stem_ + ".2." + std::to_string(i);
      for (const char *tail : {".5", ".1", ".2", ".3", ".4"}) names.push_back(base + tail);
    }
    prefetchRexxVariables(names);
  }

  bool isNew() const { return mode_ == Mode::New; }

  int32_t writeClass() {
    Action action = Action::Ignore;
    if (const int32_t status = readAction(stem_, ".4..5", &action); status != 0) return status;
    if (action != Action::Update) return 0;
    const std::string name = stem_ + ".4";
    int32_t noteClass = NOTE_CLASS_DOCUMENT;
    if (isNew()) {
      if (varConverted(name.c_str(), true, NOTE_CLASS_DOCUMENT, flagParser(kDocClassFlags), &noteClass) != 0)
        return kStepFailed;
    } else if (readRequiredFlags(name, kDocClassFlags, &noteClass) != 0) {
      return kStepFailed;
    }
    return doc_.setClass(static_cast<WORD>(noteClass));
  }

  int32_t writePrivileges() {
    Action action = Action::Ignore;
    if (const int32_t status = readAction(stem_, ".5..5", &action); status != 0) return status;
    if (action != Action::Update) return 0;
    for (uint32_t k = 1; k <= 5; ++k) {
      int32_t level = 0;
      int32_t status = 0;
      if (varLong((stem_ + ".5." + std::to_string(k)).c_str(), true, 0, &level) != 0) {
        addErrorText("Error getting privilege level for Document Privileges");
        status = kStepFailed;
      } else {
        status = doc_.setPrivilege(k, level == 1);
      }
      if (status != 0) {
        addErrorText("Error Getting DOC_PRIVILEGES data");
        return status;
      }
    }
    return 0;
  }

  int32_t writeOid() {
    Action action = Action::Ignore;
    if (const int32_t status = readAction(stem_, ".7..5", &action); status != 0) return status;
    if (action != Action::Update) return 0;
    std::string name;
    if (!tailName(stem_, "", kMaxOidStemLength, &name)) return kStepFailed;
    static constexpr char kWildcard[8] = {'\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF'};
    ORIGINATORID oid{};
    if (varFixed((stem_ + ".7.1").c_str(), false, nullptr, 0, &oid.File, sizeof oid.File) != 0) {
      addErrorText("Error getting oid .1 - DBID");
      return kStepFailed;
    }
    if (varFixed((stem_ + ".7.2").c_str(), true, kWildcard, sizeof kWildcard, &oid.Note, sizeof oid.Note) != 0) {
      addErrorText("Error getting oid .2 - Document Timedate");
      return kStepFailed;
    }
    if (varULong((stem_ + ".7.3").c_str(), true, 0, &oid.Sequence) != 0) {
      addErrorText("Error getting oid .3 - Sequence");
      return kStepFailed;
    }
    if (varFixed((stem_ + ".7.4").c_str(), true, kWildcard, sizeof kWildcard, &oid.SequenceTime,
                 sizeof oid.SequenceTime) != 0) {
      addErrorText("Error getting oid .4 - SequenceTime");
      return kStepFailed;
    }
    return doc_.setOid(oid);
  }

  // Removes what the document holds under the entry's name (an attachment by
  // its object identifier for TYPE_OBJECT). 0 when there is nothing to remove.
  int32_t removeExisting(const std::string &base, uint16_t type, const std::string &name) {
    if (type != TYPE_OBJECT) return doc_.deleteField(name);
    std::string kind;
    if (varString((base + ".3.1").c_str(), true, "OBJECT_FILE", &kind) != 0) {
      addErrorText("Error getting data for OBJECT field");
      return kStepFailed;
    }
    trimBlanks(kind.data());
    if (strcasecmp(kind.c_str(), "OBJECT_FILE") != 0) return 0;
    DWORD objectId = 0;
    if (varFixed((base + ".3.4").c_str(), false, nullptr, 0, &objectId, sizeof objectId) != 0) {
      addErrorText("Error getting unique file object id from rexx");
      return kStepFailed;
    }
    if (!doc_.selectAttachment(objectId)) return 0;
    if (const int32_t status = doc_.deleteAttachment(); status != 0) {
      addErrorText("Error Deleting Field");
      return status;
    }
    return 0;
  }

  int32_t writeEntry(const std::string &base) {
    Action action = Action::Ignore;
    if (const int32_t status = readAction(base, ".5", &action); status != 0) return status;
    if (isNew() ? action == Action::Delete : action == Action::Ignore) return 0;

    std::string name;
    if (varString((base + ".1").c_str(), false, nullptr, &name) != 0) {
      addErrorText((base + ".1").c_str());
      addErrorText("Error Getting Field name");
      return kStepFailed;
    }
    int32_t parsedType = 0;
    if (readEntryType(base + ".2", &parsedType) != 0) return kStepFailed;
    const uint16_t type = static_cast<uint16_t>(parsedType);
    const std::string valueName = base + ".3";

    if (action == Action::Delete || (action == Action::Update && !isNew())) {
      if (const int32_t status = removeExisting(base, type, name); status != 0) {
        addErrorText(valueName.c_str());
        return status;
      }
    }
    if (action == Action::Delete) return 0;
    if (!hasItemValueReader(type) || (type == TYPE_NOTEREF_LIST && name.empty())) return 0;
    if (name.size() > kMaxFieldNameLength) {
      fieldFailure(kFieldNameTooLong, "LNField Field name too long");
      addErrorText(name.c_str());
      return kFieldNameTooLong;
    }

    std::unique_ptr<LNField> field;
    if (readItemValue(valueName.c_str(), type, name, &field) != 0) {
      addErrorText(name.c_str());
      addErrorText(valueName.c_str());
      return kStepFailed;
    }
    const std::string flagsName = base + ".4";
    int32_t flags = 0;
    if (readEntryFlags(flagsName, type == TYPE_COMPOSITE ? 0 : ITEM_SUMMARY, &flags) != 0) return kStepFailed;
    field->setFlags(static_cast<uint16_t>(flags));

    auto *object = dynamic_cast<LNObject *>(field.get());
    const int32_t status = object != nullptr ? doc_.attachFile(*object) : doc_.addField(std::move(field));
    if (status != 0) addErrorText(flagsName.c_str());
    return status;
  }

  LNDoc &doc_;
  const std::string stem_;
  const Mode mode_;
};

// The mode argument: absent or empty NEW; containing NEW, NEW; else
// containing UPDATE, UPDATE; else false after adding the upper-cased text.
bool readMode(int16_t argc, RXSTRING *argv, Mode *mode) {
  *mode = Mode::New;
  if (!given(argc, argv, 3)) return true;
  const std::string text = upper(trimmedText(argv[3]));
  if (text.empty() || text.find("NEW") != std::string::npos) return true;
  if (text.find("UPDATE") != std::string::npos) {
    *mode = Mode::Update;
    return true;
  }
  addErrorText(text.c_str());
  return false;
}

// A step's status as the call's result: negative ones are the stem's fault.
int32_t stepResult(int32_t status) { return status < 0 ? kBadArgumentBase + 2 : status; }

}  // namespace

int16_t opDocWrite(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 3) return finish(kTooFewArguments, result);
    LNDoc doc;
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id) || doc.bindDatabase(id) != 0) {
      addErrorText("Gave a bad database handle");
      return finish(kBadArgumentBase + 1, result);
    }
    const std::string stem = trimmedText(argv[2]);
    if (stem.empty() || stem.size() > kMaxStemLength) return finish(kBadArgumentBase + 2, result);
    Mode mode = Mode::New;
    if (!readMode(argc, argv, &mode)) return finish(kBadArgumentBase + 3, result);
    TIMEDATE since{};
    const bool hasSince = given(argc, argv, 4);
    if (hasSince && !readTimeDate(argv[4], &since)) return finish(kBadArgumentBase + 4, result);
    const WORD updateFlags = hasSince ? kFlagsWithSince : kFlagsWithoutSince;

    DocumentWrite write(doc, stem, mode);
    write.fetchHeaderAhead();
    if (mode == Mode::New) {
      doc.newDoc();
    } else {
      if (write.openExisting() != 0) return finish(kBadArgumentBase + 2, result);
      if (hasSince) {
        ORIGINATORID oid{};
        if (const int32_t status = doc.getOid(&oid); status != 0) return finish(status, result);
        if (LNTimeDate(since).compare(LNTimeDate(oid.SequenceTime)) < 0) {
          addErrorText("Document has been modified scince timedate specified.");
          return finish(kModifiedSince, result);
        }
      }
    }
    if (const int32_t status = write.writeHeader(); status != 0) return finish(stepResult(status), result);
    if (const int32_t status = write.writeEntries(); status != 0) return finish(stepResult(status), result);
    if (const int32_t status = doc.update(updateFlags); status != 0) {
      addErrorText("Error trying to write the changes to disk");
      return finish(status, result);
    }
    if (mode == Mode::New) {
      const int32_t status = writeDocumentHeader(doc, stem);
      if (status != 0) return finish(status == kHeaderSetFailed ? kSetFailedBase + 2 : status, result);
    }
    return finish(0, result);
  });
}

}  // namespace talvorin
