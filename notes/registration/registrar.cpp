// One registration: every check first (names, options, the registration
// server, the ID file's place, the directory entry, the password's length),
// then the ID file, then the directory document, then a mail database; what
// was made is removed again when a later step fails. The log line is written
// last, for successes and failures alike.
#include "notes/registration/registrar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <utility>

#include "notes/api/acl.h"
#include "notes/api/database.h"
#include "notes/api/identity.h"
#include "notes/api/memory.h"
#include "notes/api/netpath.h"
#include "notes/api/registration.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/directory/directory.h"
#include "notes/names/distinguished_name.h"

namespace notesrt::registration {

namespace {

// A failure: its status and the sentence for the message buffer.
struct Failure {
  // Callers test this as a truth value: the default Failure, returned as {}, means success.
  STATUS status = NOERROR;
  std::string message;
};

Failure failed(STATUS status, std::string message) { return {status, std::move(message)}; }

// A slash or equals sign inside a value would be read as name syntax by nameComponents, and a line
// break would split the log record. The limit is 127 bytes, not characters. An empty value passes,
// so callers test for missing values themselves.
bool fitComponent(const std::string &value) {
  return value.find_first_of("/=\r\n") == std::string::npos && value.size() < 128;
}

// Strips spaces and tabs alone; a text made of nothing else becomes "", which the checks treat as
// missing.
std::string trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Counts UTF-8 characters by leaving out continuation bytes, those of the form 10xxxxxx: "é" is
// two bytes but counts once.
size_t characterCount(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

// lstat does not follow a symbolic link, so a dangling link also counts as an existing file. An
// error of lstat reads as absent, which is why the later write still has its own ERR_ID_EXISTS
// case.
bool exists(const std::string &path) {
  struct stat info{};
  return lstat(path.c_str(), &info) == 0;
}

// An absolute path stays as it is; "people/ann.id" in "/data" becomes "/data/people/ann.id".
std::string resolvedIn(const std::string &directory, const std::string &path) {
  return !path.empty() && path[0] == '/' ? path : directory + "/" + path;
}

// The canonical name the request registers, or a failure.
Failure nameOf(const Certifying &certifying, const Request &request, std::string *name) {
  const std::string certifier = certifying.key ? certifying.key->id.name : "";
  const bool flat = request.type == KFM_IDFILE_TYPE_FLAT;
  // Shared by servers and persons, which pass "CN=" and a checked value. Under the certifier
  // "O=Acme", "CN=Mail1" becomes "CN=Mail1/O=Acme"; for the flat type the text after the first
  // equals sign is kept, "Mail1". Without a certifier key the flat type alone is possible.
  auto under = [&](const std::string &component) -> Failure {
    if (!certifying.key) {
      if (!flat) return failed(ERR_REG_NEEDS_CERTIFIER, "A hierarchical name needs a certifier stem.");
      *name = component.substr(component.find('=') + 1);
    } else {
      *name = flat ? component.substr(component.find('=') + 1) : component + "/" + certifier;
    }
    return {};
  };
  switch (request.kind) {
    case Kind::Certifier: {
      // An organization is the root of its own name tree, so a certifier above it is refused
      // rather than ignored.
      if (request.type == KFM_IDFILE_TYPE_ORG) {
        if (certifying.key)
          return failed(ERR_REG_SELF_CERTIFIED, "An organization certifier is registered without a certifier stem.");
        const std::string organization = trimmed(request.organization), country = trimmed(request.country);
        if (organization.empty()) return failed(ERR_REG_MISSING_VALUE, "The organization name is missing.");
        // The country is optional: an empty one passes these tests and adds no "/C=" to the name.
        if (!fitComponent(organization) || !fitComponent(country) || country.size() > 2)
          return failed(ERR_ID_BAD_NAME, "The organization or country is not a fit name.");
        *name = "O=" + organization + (country.empty() ? "" : "/C=" + country);
        return {};
      }
      if (request.type != KFM_IDFILE_TYPE_ORGUNIT)
        return failed(ERR_BAD_PARAMETER, "A certifier is of type KFM_IDFILE_TYPE_ORG or KFM_IDFILE_TYPE_ORGUNIT.");
      // Without this check the empty certifier name would give a name that ends in a slash, such
      // as "OU=Sales/".
      if (!certifying.key)
        return failed(ERR_REG_NEEDS_CERTIFIER, "An organizational unit certifier needs a certifier stem.");
      const std::string unit = trimmed(request.orgUnit);
      if (unit.empty()) return failed(ERR_REG_MISSING_VALUE, "The organizational unit name is missing.");
      if (!fitComponent(unit)) return failed(ERR_ID_BAD_NAME, "The organizational unit is not a fit name.");
      *name = "OU=" + unit + "/" + certifier;
      return {};
    }
    case Kind::Server: {
      if (request.type != KFM_IDFILE_TYPE_STD && !flat)
        return failed(ERR_BAD_PARAMETER, "A server is of type KFM_IDFILE_TYPE_STD or KFM_IDFILE_TYPE_FLAT.");
      const std::string server = trimmed(request.serverName);
      if (server.empty()) return failed(ERR_REG_MISSING_VALUE, "The server name is missing.");
      if (!fitComponent(server)) return failed(ERR_ID_BAD_NAME, "The server name is not a fit name.");
      return under("CN=" + server);
    }
    case Kind::Person: {
      if (request.type != KFM_IDFILE_TYPE_STD && !flat)
        return failed(ERR_BAD_PARAMETER, "A user is of type KFM_IDFILE_TYPE_STD or KFM_IDFILE_TYPE_FLAT.");
      const std::string last = trimmed(request.lastName);
      // The last name is the one part a person must have; the loop below skips blank first names
      // and initials.
      if (last.empty()) return failed(ERR_REG_MISSING_VALUE, "The last name is missing.");
      std::string common;
      // The order of the list is the order in the name. "Ann", "" and "Lee" give "Ann Lee": a
      // space is added only once there is a word before it, so a missing part leaves no double
      // blank.
      for (const std::string *part : {&request.firstName, &request.middleInitial, &request.lastName}) {
        const std::string word = trimmed(*part);
        if (!fitComponent(word)) return failed(ERR_ID_BAD_NAME, "A part of the user's name is not a fit name.");
        if (!word.empty()) common += (common.empty() ? "" : " ") + word;
      }
      return under("CN=" + common);
    }
  }
  // Reached when kind holds a value outside the enumeration; without it the function would end
  // without a result.
  return failed(ERR_BAD_PARAMETER, "Unknown registration.");
}

// Whether the directory holds a document of this kind and name already.
STATUS findEntry(Kind kind, const std::string &directory, const std::string &name, bool *found) {
  // The document found is thrown away; the status alone answers the question.
  STATUS status = NOERROR;
  switch (kind) {
    case Kind::Certifier: {
      directory::CertifierDocument document;
      status = directory::findCertifier(directory, name, &document);
      break;
    }
    case Kind::Server: {
      directory::ServerDocument document;
      status = directory::findServer(directory, name, &document);
      break;
    }
    case Kind::Person: {
      directory::PersonDocument document;
      status = directory::findPerson(directory, name, &document);
      break;
    }
  }
  *found = status == NOERROR;
  // Not finding the entry is an ordinary answer here, given through *found, so the caller sees a
  // nonzero status for real lookup errors alone.
  return status == ERR_NOT_FOUND ? NOERROR : status;
}

// These are the words stored in the person document. A value that matches no case is written as
// "None" instead of failing the registration.
const char *mailSystemName(uint16_t mailSystem) {
  switch (mailSystem) {
    case REG_MAILSYSTEM_NOTES: return "Notes";
    case REG_MAILSYSTEM_CCMAIL: return "cc:Mail";
    case REG_MAILSYSTEM_VIMMAIL: return "Other";
    default: return "None";
  }
}

// id is null when no ID file was made; the document then carries an empty issuer, public key and
// certificate, and the caller passes an empty idFile.
STATUS writeEntry(const Request &request, const std::string &directory, const std::string &name, const IdFile *id,
                  const std::string &idFile) {
  // The same flag makes registerSteps skip its findEntry check. Without the flag the write is also
  // told to refuse, so an entry that appears after the check is not knowingly replaced.
  const directory::Existing existing = (request.flags & REG_OKAY_TO_MODIFY_DIRECTORY) ? directory::Existing::Replace
                                                                                      : directory::Existing::Refuse;
  const std::string issuedBy = id ? id->certifier : "";
  const std::string publicKey = id ? id->publicKey : "";
  // The chain is tested first because front() on an empty vector is undefined.
  const std::string certificate = id && !id->chain.empty() ? encodeCertificate(id->chain.front()) : "";
  switch (request.kind) {
    case Kind::Certifier: {
      directory::CertifierDocument document;
      document.fullName = name;
      document.issuedBy = issuedBy;
      document.publicKey = publicKey;
      document.certificate = certificate;
      document.idFile = idFile;
      // The country belongs to an organization certifier; a country given for an organizational
      // unit is left out here, as nameOf also ignores it.
      if (request.type == KFM_IDFILE_TYPE_ORG) document.country = trimmed(request.country);
      document.comment = request.comment;
      document.minPasswordLength = request.minPasswordLength;
      return directory::writeCertifier(directory, document, existing, nullptr);
    }
    case Kind::Server: {
      directory::ServerDocument document;
      document.fullName = name;
      document.issuedBy = issuedBy;
      document.publicKey = publicKey;
      document.certificate = certificate;
      document.domain = trimmed(request.domain);
      document.administrator = trimmed(request.administrator);
      document.network = trimmed(request.network);
      document.idFile = idFile;
      document.comment = request.comment;
      return directory::writeServer(directory, document, existing, nullptr);
    }
    case Kind::Person: {
      directory::PersonDocument document;
      document.fullName = name;
      // A blank other name is skipped so that the list of names does not gain an empty entry.
      if (!trimmed(request.otherName).empty()) document.otherNames.push_back(trimmed(request.otherName));
      document.firstName = trimmed(request.firstName);
      document.middleInitial = trimmed(request.middleInitial);
      document.lastName = trimmed(request.lastName);
      document.shortName = trimmed(request.shortName);
      document.issuedBy = issuedBy;
      document.publicKey = publicKey;
      document.certificate = certificate;
      document.mailSystem = mailSystemName(request.mailSystem);
      document.mailServer = trimmed(request.mailServer);
      document.mailFile = trimmed(request.mailFile);
      document.idFile = idFile;
      document.comment = request.comment;
      return directory::writePerson(directory, document, existing, nullptr);
    }
  }
  return ERR_BAD_PARAMETER;
}

// The user's mail database: made, the user its Manager, -Default- No Access.
STATUS makeMailFile(const std::string &path, const std::string &user) {
  // A failed create returns at once, before the cleanup below, so that a file this call did not
  // make is not deleted.
  if (STATUS status = NSFDbCreate(path.c_str(), DBCLASS_NOTEFILE, 0)) return status;
  DBHANDLE db = NULLHANDLE;
  // From here on each step runs only while status is NOERROR, and the first error is the one
  // returned; the cleanup at the end runs either way and goes by the handles that were obtained.
  STATUS status = NSFDbOpen(path.c_str(), &db);
  DHANDLE acl = NULLHANDLE;
  if (status == NOERROR) status = ACLCreate(&acl);
  // All bits zero: the entry carries no additional privileges beyond its level.
  ACL_PRIVILEGES none;
  std::memset(&none, 0, sizeof none);
  if (status == NOERROR) status = ACLAddEntry(acl, user.c_str(), ACL_LEVEL_MANAGER, &none, 0);
  if (status == NOERROR) status = NSFDbStoreACL(db, acl);
  // The ACL handle is still owned here after NSFDbStoreACL and is released whether or not storing
  // succeeded.
  if (acl != NULLHANDLE) OSMemFree(acl);
  if (db != NULLHANDLE) NSFDbClose(db);
  // Runs after the close, on the database created above; a failure of the delete itself does not
  // change the status returned.
  if (status != NOERROR) NSFDbDelete(path.c_str());
  return status;
}

// Logging is best effort: an empty path, a failed open or a failed write is passed over, and the
// result of the registration does not depend on it.
void appendLog(const Certifying &certifying, Kind kind, const std::string &name, const std::string &idPath,
               STATUS status) {
  if (certifying.logPath.empty()) return;
  // O_APPEND puts the record at the end of the file even when other processes write to it too. The
  // mode takes effect only when the file is created here: readable and writable by its owner
  // alone.
  const int fd = ::open(certifying.logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char text[MAXUSERNAME + 2 * MAXPATH + 200];
  char statusText[256] = "";
  if (status != NOERROR) OSLoadString(NULLHANDLE, status, statusText, sizeof statusText);
  // Name and ID path print as "(none)" when empty. A success ends as in "user CN=Ann Lee/O=Acme ID
  // file /data/ann.id: 0 registered", a failure with the status number and its text.
  const int length = std::snprintf(text, sizeof text, "%s %s %s ID file %s: %u %s\n",
                                   isoTime(static_cast<int64_t>(time(nullptr))).c_str(), kindName(kind),
                                   name.empty() ? "(none)" : name.c_str(), idPath.empty() ? "(none)" : idPath.c_str(),
                                   static_cast<unsigned>(status), status == NOERROR ? "registered" : statusText);
  if (length > 0) {
    // snprintf returns the length the full text would have had, which can exceed the buffer; the
    // cap keeps write() from reading past its end.
    const size_t size = std::min(static_cast<size_t>(length), sizeof text - 1);
    [[maybe_unused]] const ssize_t wrote = ::write(fd, text, size);
  }
  ::close(fd);
}

// Runs in two phases. Up to the mail file's checks nothing is created, so a failure there needs no
// undoing. Then come the ID file, the directory document, which takes its key and certificate from
// the new ID, and the mail database. An ID file already written is unlinked when one of the later
// two fails.
Failure registerSteps(const Certifying &certifying, const Request &request, std::string_view password,
                      const std::string &directory, bool inSession, Outcome *outcome) {
  std::string name;
  if (Failure failure = nameOf(certifying, request, &name); failure.status) return failure;
  // Set before the remaining checks so that registerEntity can log the name even when a later step
  // fails.
  outcome->name = name;
  const std::string regServer = trimmed(request.regServer);
  // The order matters: OSIsLocalServer is asked only when the runtime runs. A blank registration
  // server skips the test.
  if (!regServer.empty() && (!inSession || !OSIsLocalServer(regServer.c_str())))
    return failed(ERR_SERVER_NOT_LOCAL, "The registration server " + regServer + " is not this server.");
  const bool makeId = request.flags & REG_CREATE_ID_FILE_NOW;
  const bool makeEntry = request.flags & REG_CREATE_DIRECTORY_ENTRY;
  // The mail flag has an effect for persons with the Notes mail system alone; in other cases it is
  // ignored without an error.
  const bool makeMail = request.kind == Kind::Person && (request.flags & REG_CREATE_MAIL_FILE_NOW) &&
                        request.mailSystem == REG_MAILSYSTEM_NOTES;
  const std::string idFile = trimmed(request.idFile);
  std::string idPath;
  if (makeId) {
    if (idFile.empty()) return failed(ERR_REG_MISSING_VALUE, "The ID file name is missing.");
    idPath = resolvedIn(directory, idFile);
    // Checked early so that no key pair is made in vain; a file that appears after this is caught
    // when writeIdFile reports ERR_ID_EXISTS.
    if (exists(idPath)) return failed(ERR_ID_EXISTS, "The ID file " + idFile + " exists already; it is left as it is.");
    // The minimum counts characters, not bytes: "passwörd" has nine bytes but eight characters, so
    // it passes a minimum of 8 and fails one of 9. With no ID file to make, the password is not
    // tested.
    if (characterCount(password) < request.minPasswordLength)
      return failed(ERR_ID_PASSWORD_SHORT, "The password is shorter than " +
                                               std::to_string(request.minPasswordLength) + " characters.");
  }
  if (makeEntry && !(request.flags & REG_OKAY_TO_MODIFY_DIRECTORY)) {
    bool found = false;
    // A lookup error stops the registration; taking it for "no entry" could lead to a second
    // document of the same name.
    if (STATUS status = findEntry(request.kind, directory, name, &found))
      return failed(status, "The directory cannot be read.");
    if (found) return failed(ERR_DIRECTORY_ENTRY_EXISTS, "The directory holds an entry for " + name + " already.");
  }
  std::string mailPath;
  if (makeMail) {
    const std::string mailFile = trimmed(request.mailFile), mailServer = trimmed(request.mailServer);
    if (mailFile.empty()) return failed(ERR_REG_MISSING_VALUE, "The mail file name is missing.");
    // A blank mail server means this one. As above, the session test comes first and shields the
    // OSIsLocalServer call.
    if (!inSession || (!mailServer.empty() && !OSIsLocalServer(mailServer.c_str())))
      return failed(ERR_SERVER_NOT_LOCAL, "The mail file can only be made on this server.");
    mailPath = resolvedIn(directory, mailFile);
    if (exists(mailPath)) return failed(ERR_FILE_EXISTS, "The mail file " + mailFile + " exists already.");
  }

  if (makeId) {
    IdFile id;
    // An organization's ID gets no expiry, while other types take the one of the certifier
    // context, which is empty when there is no context.
    if (STATUS status = makeIdFile(request.type, name, certifying.key ? certifying.key->id.name : "", password,
                                   request.type == KFM_IDFILE_TYPE_ORG ? std::nullopt : certifying.expires, &id))
      return failed(status, "The ID cannot be made.");
    // The key is absent for an organization certifier, or for a flat ID registered without a
    // context; such an ID is written without this step.
    if (certifying.key) {
      if (STATUS status = certifyIdFile(*certifying.key, certifying.expires, &id))
        return failed(status, "The certifier cannot certify " + name + ".");
    }
    // Until this write the new ID exists in memory alone, so the failures above it leave nothing
    // on disk.
    if (STATUS status = writeIdFile(idPath, id))
      return failed(status, status == ERR_ID_EXISTS ? "The ID file " + idFile + " exists already; it is left as it is."
                                                    : "The ID file " + idFile + " cannot be written.");
    outcome->idPath = idPath;
    outcome->id = std::move(id);
  }
  if (makeEntry) {
    // Uses outcome->id because the local id has been moved from. The document records the ID file
    // as the request spelled it, without surrounding blanks, not the resolved path.
    if (STATUS status = writeEntry(request, directory, name, makeId ? &outcome->id : nullptr, makeId ? idFile : "")) {
      // The file was made by this very call, so the unlink takes away nothing older. Clearing
      // idPath keeps the outcome from naming a file that is gone.
      if (makeId) unlink(idPath.c_str());
      outcome->idPath.clear();
      return failed(status, "The directory document for " + name + " cannot be written.");
    }
  }
  if (makeMail) {
    if (STATUS status = makeMailFile(mailPath, name)) {
      if (makeId) unlink(idPath.c_str());
      outcome->idPath.clear();
      return failed(status, "The mail file " + trimmed(request.mailFile) + " cannot be made.");
    }
  }
  return {};
}

}  // namespace

const char *kindName(Kind kind) {
  switch (kind) {
    case Kind::Certifier: return "certifier";
    case Kind::Server: return "server";
    case Kind::Person: return "user";
  }
  return "?";
}

// Settles the data directory, runs registerSteps, then logs the result. If the directory cannot be
// found it returns before the log step, since no registration was attempted.
STATUS registerEntity(const Certifying &certifying, const Request &request, std::string_view password,
                      const std::string &dataDirectory, bool inSession, Outcome *outcome, std::string *message) {
  std::string directory = dataDirectory;
  if (directory.empty()) {
    char buffer[MAXPATH];
    if (OSGetDataDirectory(buffer) != NOERROR) {
      *message = "There is no data directory.";
      return ERR_DATA_DIRECTORY;
    }
    directory = buffer;
  }
  // The result is collected in a local object and moved out on success alone, so a failed
  // registration leaves the caller's *outcome as it was.
  Outcome made;
  const Failure failure = registerSteps(certifying, request, password, directory, inSession, &made);
  // On failure the path is withheld from the record. The name is there if nameOf got as far as
  // building it, otherwise the log shows "(none)".
  appendLog(certifying, request.kind, made.name, failure.status ? "" : made.idPath, failure.status);
  *message = failure.message;
  if (failure.status == NOERROR) *outcome = std::move(made);
  return failure.status;
}

}  // namespace notesrt::registration
