// ID files inside the runtime: the record an ID file holds (a key pair, the
// private key sealed under the password, the certificate chain; or, in the
// earlier format, only a password hash), its text form
// (docs/formats/id-file.md), writing it (mode 0600, whole or not at all,
// never over another file), reading it back, and verifying it for use. The C
// API of identity.h, registration and the session's identity
// (current_identity.h) are built on this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notes/api/notes_types.h"
#include "notes/identity/certificate.h"
#include "notes/identity/id_crypto.h"

namespace notesrt {

// Version 2: certified IDs. Version 1, the earlier format (a name and a
// password hash, no key), is still read, never written by the runtime API.
inline constexpr int kIdFileVersion = 2;
inline constexpr int kEarlierIdFileVersion = 1;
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
  int version = kIdFileVersion;
  uint16_t type = 0;          // KFM_IDFILE_TYPE_
  std::string name;           // canonical
  std::string certifier;      // canonical; "" for a self-certified ID
  std::string license;        // kLicenseSize bytes
  int64_t created = 0;        // seconds since 1970-01-01 GMT
  std::optional<int64_t> expires;  // none: never
  std::optional<PasswordHash> password;  // version 1 only
  // Version 2: the public key; the private key (its seed) sealed under the
  // password, or in plainKey for an ID without password; the chain, the ID's
  // own certificate first and the organization certifier's last (empty: an
  // uncertified ID).
  std::string publicKey;
  std::optional<SealedKey> sealedKey;
  std::string plainKey;
  std::vector<Certificate> chain;

  bool hasPassword() const { return version == kEarlierIdFileVersion ? password.has_value() : sealedKey.has_value(); }
  // The certifier name its certificate names: certifier, or the ID itself.
  std::string certifierName() const { return certifier.empty() ? name : certifier; }
};

// A certifier ID taken into use: the ID and its private key (wiped on destruction).
struct CertifierKey {
  CertifierKey() = default;
  CertifierKey(const CertifierKey &) = delete;
  CertifierKey &operator=(const CertifierKey &) = delete;
  ~CertifierKey();
  IdFile id;
  std::string seed;
};

// A new ID: the names canonicalized, a fresh license identifier and key
// pair, now as its creation time, the private key sealed under the password
// when password is not empty. An organization certifier (type ORG, certifier
// empty or its own name) certifies itself; any other ID made here has no
// certificate (an uncertified ID: only registration certifies, through
// certifyIdFile). ERR_ID_BAD_NAME, ERR_BAD_PARAMETER (type beyond 4) or
// ERR_ID_WRITE (no random bytes or memory for the sealing).
STATUS makeIdFile(uint16_t type, std::string_view name, std::string_view certifier, std::string_view password,
                  std::optional<int64_t> expires, IdFile *id);
// The same with the password given as its digest.
STATUS makeIdFileWithDigest(uint16_t type, std::string_view name, std::string_view certifier,
                            const PasswordDigest &digest, std::optional<int64_t> expires, IdFile *id);

// Certifies *id (made by makeIdFile, certifier: certifier->id's name) with
// the certifier's key, its certificate expiring at expires: the chain is the
// new certificate and then the certifier's chain. ERR_ID_BAD_NAME when a
// hierarchical name is not directly under the certifier's.
STATUS certifyIdFile(const CertifierKey &certifier, std::optional<int64_t> expires, IdFile *id);

// Verifies an ID for use at time now: its keys and certificate chain.
// Returns 0 with *certified (and *facts when certified); an ID of the earlier
// format or without certificate is uncertified. ERR_ID_CERT_INVALID,
// ERR_ID_EXPIRED (verifyChain).
STATUS verifyIdFile(const IdFile &id, int64_t now, bool *certified, ChainFacts *facts);

// Takes a certifier ID into use with its password digest: verified (as
// verifyIdFile) and certified, of type ORG or ORGUNIT, its key unsealed.
// ERR_ID_NOT_CERTIFIER, ERR_ID_WRONG_PASSWORD, verifyIdFile's statuses.
STATUS unlockCertifier(const IdFile &id, const PasswordDigest &digest, int64_t now, CertifierKey *key);

// The text form, and back. parseIdFile: ERR_ID_DAMAGED for anything that is
// not a whole, unchanged ID file of this format; ERR_ID_NEWER_FORMAT.
std::string formatIdFile(const IdFile &id);
STATUS parseIdFile(std::string_view text, IdFile *id);

// Writes the file at path (absolute or relative to the current directory).
// ERR_ID_EXISTS when any file is there, ERR_ID_WRITE when it cannot be written.
STATUS writeIdFile(const std::string &path, const IdFile &id);
// ERR_ID_NOT_FOUND when the file cannot be opened; parseIdFile's statuses.
STATUS readIdFile(const std::string &path, IdFile *id);

// Whether password is the ID's (an ID without password takes only ""). For a
// certified ID's sealed key the password must open it.
bool checkIdPassword(const IdFile &id, std::string_view password);

// A TIMEDATE's instant in seconds since 1970 (date only: its midnight GMT);
// none for the wildcard; false for a time without a date. And back (GMT).
bool timeDateToSeconds(const DWORD innards[2], std::optional<int64_t> *seconds);
void secondsToTimeDate(std::optional<int64_t> seconds, DWORD innards[2]);

}  // namespace notesrt
