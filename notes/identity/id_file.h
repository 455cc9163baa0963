// ID files inside the runtime: the record an ID file holds, its text form
// (docs/formats/id-file.md), and writing it (mode 0600, whole or not at all,
// never over another file) and reading it back. The C API of identity.h and
// the session's identity (current_identity.h) are built on this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "notes/api/notes_types.h"

namespace notesrt {

inline constexpr int kIdFileVersion = 1;
inline constexpr uint32_t kPasswordIterations = 600000;
inline constexpr size_t kPasswordSaltSize = 16;
inline constexpr size_t kPasswordKeySize = 32;
inline constexpr size_t kLicenseSize = 8;

struct PasswordHash {
  uint32_t iterations = 0;
  std::string salt;  // kPasswordSaltSize bytes
  std::string key;   // kPasswordKeySize bytes: PBKDF2-HMAC-SHA-256 of the password
};

struct IdFile {
  uint16_t type = 0;          // KFM_IDFILE_TYPE_
  std::string name;           // canonical
  std::string certifier;      // canonical; "" for a self-certified ID
  std::string license;        // kLicenseSize bytes
  int64_t created = 0;        // seconds since 1970-01-01 GMT
  std::optional<int64_t> expires;  // none: never
  std::optional<PasswordHash> password;
};

// A new ID: the names canonicalized, a fresh license identifier, now as its
// creation time, and the password's hash (with a fresh salt) when password is
// not empty. ERR_ID_BAD_NAME, ERR_BAD_PARAMETER (type beyond 4) or ERR_ID_WRITE
// (no random bytes).
STATUS makeIdFile(uint16_t type, std::string_view name, std::string_view certifier, std::string_view password,
                  std::optional<int64_t> expires, IdFile *id);

// The text form, and back. parseIdFile: ERR_ID_DAMAGED for anything that is
// not a whole, unchanged ID file of this format; ERR_ID_NEWER_FORMAT.
std::string formatIdFile(const IdFile &id);
STATUS parseIdFile(std::string_view text, IdFile *id);

// Writes the file at path (absolute or relative to the current directory).
// ERR_ID_EXISTS when any file is there, ERR_ID_WRITE when it cannot be written.
STATUS writeIdFile(const std::string &path, const IdFile &id);
// ERR_ID_NOT_FOUND when the file cannot be opened; parseIdFile's statuses.
STATUS readIdFile(const std::string &path, IdFile *id);

// Whether password is the ID's (an ID without password takes only "").
bool checkIdPassword(const IdFile &id, std::string_view password);

// A TIMEDATE's instant in seconds since 1970 (date only: its midnight GMT);
// none for the wildcard; false for a time without a date. And back (GMT).
bool timeDateToSeconds(const DWORD innards[2], std::optional<int64_t> *seconds);
void secondsToTimeDate(std::optional<int64_t> seconds, DWORD innards[2]);

}  // namespace notesrt
