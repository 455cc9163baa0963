// The C calls of registration.h: the password digest, certifier contexts in
// a table of 16-bit handles (each holding the unsealed certifier key, wiped
// when freed), and the three registrations as requests for registrar.h.
#include <sodium.h>

#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "notes/api/identity.h"
#include "notes/api/registration.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/identity/current_identity.h"
#include "notes/identity/id_file.h"
#include "notes/registration/registrar.h"

namespace {

using notesrt::registration::Kind;
using notesrt::registration::Request;

// certifying.key points at the key member of the same object, so a Context must not be copied or
// moved once that pointer is set; it is created in place and handed around by shared_ptr.
struct Context {
  notesrt::CertifierKey key;
  notesrt::registration::Certifying certifying;
};

// The mutex guards both the map and next. Shared ownership lets a registration go on with its
// context after the handle has been freed. Handle 0 is kept out of the map, because run() reads it
// as "no context".
struct ContextTable {
  std::mutex mutex;
  std::map<HCERTIFIER, std::shared_ptr<Context>> contexts;
  HCERTIFIER next = 1;
};

ContextTable &table() {
  // Allocated once and not deleted, so the table is still there for calls made while static
  // objects are being destroyed. The language makes this first initialization thread-safe.
  static ContextTable *instance = new ContextTable;
  return *instance;
}

std::shared_ptr<Context> contextOf(HCERTIFIER handle) {
  ContextTable &all = table();
  std::lock_guard<std::mutex> lock(all.mutex);
  const auto found = all.contexts.find(handle);
  // The shared_ptr is copied while the lock is held; the caller then uses the context without the
  // lock. An unknown handle gives null.
  return found == all.contexts.end() ? nullptr : found->second;
}

// Constructing a std::string from a null pointer is undefined, so null becomes the empty string
// here.
std::string text(const char *value) { return value ? value : ""; }
// A text of spaces and tabs alone counts as not given, the same rule as the registrar's trimming.
bool givenText(const char *value) {
  return value != nullptr && text(value).find_first_not_of(" \t") != std::string::npos;
}

// Empty and absolute paths come back unchanged. A relative one is placed in the data directory, or
// stays relative when that directory cannot be obtained.
std::string resolvedPath(const std::string &path) {
  if (path.empty() || path[0] == '/') return path;
  char directory[MAXPATH];
  if (OSGetDataDirectory(directory) == NOERROR) return std::string(directory) + "/" + path;
  return path;
}

// Cuts the message to REG_MESSAGE_SIZE - 1 bytes so that the NUL fits; the caller's buffer must
// hold REG_MESSAGE_SIZE bytes. A null buffer means that no message is wanted.
void putMessage(char *retMessage, const std::string &message) {
  if (retMessage == nullptr) return;
  const size_t length = std::min(message.size(), static_cast<size_t>(REG_MESSAGE_SIZE - 1));
  std::memcpy(retMessage, message.data(), length);
  retMessage[length] = '\0';
}

// Runs a registration through the context (0: none); the password is wiped after.
STATUS run(HCERTIFIER handle, const Request &request, const char *password, bool reservedGiven, char *retMessage) {
  // Cleared before the first check, so that returns without a sentence of their own leave an empty
  // string instead of the buffer's old content.
  putMessage(retMessage, "");
  if (!NotesIsInitialized()) return ERR_NOT_INITIALIZED;
  if (reservedGiven) {
    putMessage(retMessage, "A reserved registration value was given; it must be empty.");
    return ERR_BAD_PARAMETER;
  }
  try {
    // Held until the registration is over: SECKFMFreeCertifierCtx on another thread drops the
    // table's reference, but the key stays alive for this call.
    std::shared_ptr<Context> context;
    // Stands in for handle 0. Its null key limits nameOf to organization certifiers and flat
    // names.
    notesrt::registration::Certifying none;
    if (handle != 0) {
      context = contextOf(handle);
      if (!context) {
        putMessage(retMessage, "The certifier context is not valid.");
        return ERR_REG_BAD_CONTEXT;
      }
    }
    notesrt::registration::Outcome outcome;
    std::string message;
    std::string secret = text(password);
    // The empty directory makes registerEntity ask the runtime for its data directory, and true
    // states that a session runs, which the NotesIsInitialized check above has established.
    const STATUS status = notesrt::registration::registerEntity(context ? context->certifying : none, request,
                                                                 secret, "", true, &outcome, &message);
    sodium_memzero(secret.data(), secret.size());
    putMessage(retMessage, status == NOERROR ? "" : message);
    return status;
  } catch (...) {
    return ERR_MEMORY;
  }
}

}  // namespace

NOTESAPI STATUS SECHashPassword(const char *password, BYTE *retDigest) {
  if (retDigest == nullptr) return ERR_BAD_PARAMETER;
  // A null password gives the digest of the empty one. The caller's buffer must have room for
  // digest.size() bytes.
  const notesrt::PasswordDigest digest = notesrt::digestPassword(text(password));
  std::memcpy(retDigest, digest.data(), digest.size());
  return NOERROR;
}

// Reads the certifier ID, unlocks its key with the digest, checks that the root of its chain is
// trusted, and only then enters a context in the table. The output parameters are written at the
// very end, so a call that fails leaves them untouched.
NOTESAPI STATUS SECKFMGetCertifierCtx(const char *certIdFile, const BYTE *digest, const char *logFile,
                                      const TIMEDATE *expiration, char *retCertifierName, HCERTIFIER *retContext,
                                      WORD *retHierarchical, WORD *retFileVersion) {
  if (!NotesIsInitialized()) return ERR_NOT_INITIALIZED;
  if (!givenText(certIdFile) || retContext == nullptr) return ERR_BAD_PARAMETER;
  try {
    // Stays empty when no expiration is passed, which means certificates that do not expire; a
    // time that cannot be converted is refused.
    std::optional<int64_t> expires;
    if (expiration != nullptr && !notesrt::timeDateToSeconds(expiration->Innards, &expires)) return ERR_BAD_PARAMETER;
    notesrt::IdFile id;
    if (STATUS status = notesrt::readIdFile(resolvedPath(certIdFile), &id)) return status;
    // The empty password's digest is the default for a null digest; otherwise the caller must
    // supply given.size() bytes.
    notesrt::PasswordDigest given = notesrt::digestPassword("");
    if (digest != nullptr) std::memcpy(given.data(), digest, given.size());
    // Made before unlocking so that the key is written straight to its final place, with no second
    // copy to wipe.
    auto context = std::make_shared<Context>();
    const int64_t now = static_cast<int64_t>(time(nullptr));
    const STATUS status = notesrt::unlockCertifier(id, given, now, &context->key);
    // Comes before the status test, so the digest is wiped whether or not the unlocking succeeded.
    sodium_memzero(given.data(), given.size());
    if (status != NOERROR) return status;
    notesrt::ChainFacts facts;
    // The last link of the chain supplies the organization's name and root key, the two facts the
    // trust check is given.
    facts.organization = id.chain.back().name;
    facts.rootKey = id.chain.back().publicKey;
    bool trusted = false;
    // An error of the check itself and the answer "not trusted" return different statuses.
    if (STATUS trust = notesrt::checkTrusted(notesrt::sessionTrust(), facts, &trusted)) return trust;
    if (!trusted) return ERR_ID_UNTRUSTED;
    context->certifying.key = &context->key;
    context->certifying.expires = expires;
    // Resolved now because Certifying expects an absolute log path; a blank name leaves it empty,
    // which turns logging off.
    if (givenText(logFile)) context->certifying.logPath = resolvedPath(text(logFile));
    ContextTable &all = table();
    // Taken only after the file has been read and unlocked, so other calls wait just for the
    // search of a free handle.
    std::lock_guard<std::mutex> lock(all.mutex);
    HCERTIFIER handle = 0;
    // Tries each nonzero 16-bit handle at most once. When next is 65535 the increment wraps to 0
    // and is set to 1, so 0 is not given out. Since next moves on with each try, a freed handle is
    // not reused until the count comes round again.
    for (int tries = 0; tries < 0xFFFF && handle == 0; ++tries) {
      const HCERTIFIER candidate = all.next++;
      if (all.next == 0) all.next = 1;
      if (candidate != 0 && all.contexts.count(candidate) == 0) handle = candidate;
    }
    if (handle == 0) return ERR_TOO_MANY_HANDLES;
    all.contexts[handle] = context;
    *retContext = handle;
    // The caller's buffer must hold the whole name and its NUL; no size is passed to check
    // against.
    if (retCertifierName != nullptr) std::memcpy(retCertifierName, id.name.c_str(), id.name.size() + 1);
    if (retHierarchical != nullptr) *retHierarchical = 1;
    if (retFileVersion != nullptr) *retFileVersion = static_cast<WORD>(id.version);
    return NOERROR;
  } catch (...) {
    return ERR_MEMORY;
  }
}

NOTESAPI STATUS SECKFMFreeCertifierCtx(HCERTIFIER context) {
  ContextTable &all = table();
  std::lock_guard<std::mutex> lock(all.mutex);
  // Removes the table's reference alone; the context goes away once no running registration holds
  // it. Handle 0 or one already freed is not in the map and gives ERR_REG_BAD_CONTEXT.
  return all.contexts.erase(context) == 1 ? NOERROR : ERR_REG_BAD_CONTEXT;
}

NOTESAPI STATUS REGNewCertifier(HCERTIFIER context, WORD idType, const char *regServer, const char *country,
                                const char *organization, const char *orgUnit, const char *password,
                                const char *idFile, const char *comment, const char *reserved1,
                                const char *reserved2, const char *reserved3, const char *reserved4, WORD flags,
                                WORD reserved5, WORD minPasswordLength, void *reserved6, char *retMessage) {
  // Copying the arguments can run out of memory before run() and its own handler are reached, so
  // this layer has to stop exceptions too.
  try {
    Request request;
    request.kind = Kind::Certifier;
    request.type = idType;
    request.regServer = text(regServer);
    // Country, organization and unit are all passed on; nameOf uses the first two for an
    // organization and the third for an organizational unit, going by idType.
    request.country = text(country);
    request.organization = text(organization);
    request.orgUnit = text(orgUnit);
    request.idFile = text(idFile);
    request.comment = text(comment);
    request.flags = flags;
    request.minPasswordLength = minPasswordLength;
    // Merely collected here; run() rejects it after its session check, so ERR_NOT_INITIALIZED
    // takes precedence.
    const bool reserved = givenText(reserved1) || givenText(reserved2) || givenText(reserved3) ||
                          givenText(reserved4) || reserved5 != 0 || reserved6 != nullptr;
    return run(context, request, password, reserved, retMessage);
  } catch (...) {
    return ERR_MEMORY;
  }
}

NOTESAPI STATUS REGNewServer(HCERTIFIER context, WORD idType, const char *regServer, const char *serverName,
                             const char *domain, const char *password, const char *idFile, const char *administrator,
                             const char *network, const char *comment, const char *reserved1, const char *reserved2,
                             const char *reserved3, WORD flags, WORD minPasswordLength, void *reserved4,
                             char *retMessage) {
  try {
    Request request;
    request.kind = Kind::Server;
    request.type = idType;
    request.regServer = text(regServer);
    request.serverName = text(serverName);
    // Domain, administrator and network do not enter the server's name or its ID; they go into the
    // directory document, and so have no effect unless one is requested by the flags.
    request.domain = text(domain);
    request.idFile = text(idFile);
    request.administrator = text(administrator);
    request.network = text(network);
    request.comment = text(comment);
    request.flags = flags;
    request.minPasswordLength = minPasswordLength;
    const bool reserved = givenText(reserved1) || givenText(reserved2) || givenText(reserved3) || reserved4 != nullptr;
    return run(context, request, password, reserved, retMessage);
  } catch (...) {
    return ERR_MEMORY;
  }
}

NOTESAPI STATUS REGNewWorkstation(HCERTIFIER context, WORD idType, const char *regServer, const char *lastName,
                                  const char *firstName, const char *middleInitial, const char *password,
                                  const char *idFile, const char *mailServer, const char *mailFile,
                                  const char *shortName, WORD mailSystem, const char *comment, const char *otherName,
                                  const char *reserved1, WORD flags, WORD minPasswordLength, void *reserved2,
                                  char *retMessage) {
  try {
    Request request;
    request.kind = Kind::Person;
    request.type = idType;
    request.regServer = text(regServer);
    request.lastName = text(lastName);
    request.firstName = text(firstName);
    request.middleInitial = text(middleInitial);
    request.idFile = text(idFile);
    request.mailServer = text(mailServer);
    request.mailFile = text(mailFile);
    request.shortName = text(shortName);
    // Has two uses in the registrar: it selects the word stored in the person document, and a mail
    // database is made for REG_MAILSYSTEM_NOTES alone.
    request.mailSystem = mailSystem;
    request.comment = text(comment);
    request.otherName = text(otherName);
    request.flags = flags;
    request.minPasswordLength = minPasswordLength;
    const bool reserved = givenText(reserved1) || reserved2 != nullptr;
    return run(context, request, password, reserved, retMessage);
  } catch (...) {
    return ERR_MEMORY;
  }
}
