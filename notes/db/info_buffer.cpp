// The database information buffer: four fields (title, categories, class,
// design class) separated by line ends in at most 127 bytes. Parsing and
// modifying a caller's buffer, and reading and writing a database's.
#include <cstring>
#include <string>
#include <vector>

#include "notes/api/database.h"
#include "notes/db/access_checks.h"
#include "notes/db/handles.h"

using notesrt::db::guarded;

namespace {

constexpr size_t kFields = 4;
// One byte of the buffer is kept for the terminating zero.
constexpr size_t kMaxText = NSF_INFO_SIZE - 1;

// Returns exactly four fields, empty where info has fewer: "A\n\nC" gives "A", "", "C", "". A
// fourth line end stops the loop, so text behind it is dropped. Reads at most NSF_INFO_SIZE bytes,
// even with no terminating zero.
std::vector<std::string> fieldsOf(const char *info) {
  std::vector<std::string> fields(kFields);
  const size_t length = strnlen(info, NSF_INFO_SIZE);
  size_t field = 0;
  for (size_t i = 0; i < length && field < kFields; ++i) {
    if (info[i] == '\n') ++field;
    else fields[field].push_back(info[i]);
  }
  return fields;
}

// Trailing empty fields lose their line ends, while inner ones keep theirs so that later fields
// stay in position: "A", "", "C", "" gives "A\n\nC".
std::string joined(const std::vector<std::string> &fields) {
  size_t used = kFields;
  while (used > 1 && fields[used - 1].empty()) --used;
  std::string text;
  for (size_t i = 0; i < used; ++i) {
    if (i) text.push_back('\n');
    text += fields[i];
  }
  return text;
}

}  // namespace

NOTESAPI void NSFDbInfoParse(const char *info, WORD what, char *buffer, WORD bufferLength) {
  if (buffer == nullptr || bufferLength == 0) return;
  // Set before the checks, so a null info or an unknown field yields an empty string.
  buffer[0] = '\0';
  if (info == nullptr || what >= kFields) return;
  const std::string field = fieldsOf(info)[what];
  // Cuts a long field to fit: with bufferLength 4, "Sales" becomes "Sal".
  const size_t length = std::min<size_t>(field.size(), bufferLength - 1u);
  std::memcpy(buffer, field.data(), length);
  buffer[length] = '\0';
}

NOTESAPI STATUS NSFDbInfoModify(char *info, WORD what, const char *text) {
  if (info == nullptr || text == nullptr || what >= kFields) return ERR_BAD_PARAMETER;
  // A line end inside a field would push the fields after it out of place.
  if (std::strchr(text, '\n') != nullptr || std::strchr(text, '\r') != nullptr) return ERR_DBINFO_BAD_TEXT;
  std::vector<std::string> fields = fieldsOf(info);
  fields[what] = text;
  const std::string result = joined(fields);
  // Checked before the copy, so on failure info is unchanged.
  if (result.size() > kMaxText) return ERR_DBINFO_TOO_LONG;
  std::memcpy(info, result.c_str(), result.size() + 1);
  return NOERROR;
}

NOTESAPI STATUS NSFDbInfoGet(DBHANDLE handle, char *buffer) {
  return guarded([&]() -> STATUS {
    if (buffer == nullptr) return ERR_BAD_PARAMETER;
    // databaseHandle throws for a directory, whose file is null; guarded makes that the status.
    const std::string info = notesrt::db::databaseHandle(handle).file->header().info;
    // The zeros also terminate the text, as at most kMaxText bytes are copied over them.
    std::memset(buffer, 0, NSF_INFO_SIZE);
    std::memcpy(buffer, info.data(), std::min(info.size(), kMaxText));
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbInfoSet(DBHANDLE handle, const char *buffer) {
  return guarded([&]() -> STATUS {
    if (buffer == nullptr) return ERR_BAD_PARAMETER;
    // No zero within the buffer's size means the text is too long.
    if (strnlen(buffer, NSF_INFO_SIZE) == NSF_INFO_SIZE) return ERR_DBINFO_TOO_LONG;
    notesrt::db::OpenDatabase &database = notesrt::db::databaseHandle(handle);
    notesrt::db::requireRight(database, notesrt::acl::Right::ChangeSettings);
    // Splitting and rejoining stores the text without trailing empty fields.
    database.file->setInfo(joined(fieldsOf(buffer)));
    return NOERROR;
  });
}
