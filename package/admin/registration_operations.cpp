// RegNewCertifier, RegNewServer and RegNewWorkstation: the certifier context
// built from the certifier stem (S.1 ID file, S.2 expiration, S.3 password,
// S.4 log file) and freed on every way out, the flag lists read with their
// tables, the texts passed through unchanged (not given: null), and Notes'
// own message put before the status texts when a registration fails.
#include <string.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "notes/api/registration.h"
#include "notes/api/timedate.h"
#include "package/admin/operation_support.h"
#include "package/admin/registration_operations.h"
#include "package/core/flag_names.h"
#include "package/core/flag_tables.h"
#include "package/core/session.h"

namespace talvorin {

using namespace admin;

namespace {

// Every failure inside CertifierContext::build returns this one code, 300001; the error texts
// added before it say which step failed.
constexpr int kStemCode = kBadArgumentBase + 1;
constexpr int kTypeCode = kBadArgumentBase + 2;
constexpr size_t kTimeDateSize = 8;

// The certifier context of one operation call, fields as the package keeps
// them; the texts and the digest are wiped and the Notes context freed when
// it goes.
class CertifierContext {
 public:
  // Starts as the same all-ones pattern that build uses as the default for tail 2, so an
  // expiration nobody supplied looks the same in both places.
  CertifierContext() { expiration_.Innards[0] = expiration_.Innards[1] = 0xFFFFFFFF; }
  // Runs on each return of runRegistration and also while an exception unwinds to guarded().
  // explicit_bzero is used because a plain memset just before the memory is released may be
  // optimized away.
  ~CertifierContext() {
    if (handle_ != 0) SECKFMFreeCertifierCtx(handle_);
    if (password_) explicit_bzero(password_->data(), password_->size());
    if (digest_) explicit_bzero(digest_->data(), digest_->size());
  }
  // A copy would hold the same handle, and both destructors would free it.
  CertifierContext(const CertifierContext &) = delete;
  CertifierContext &operator=(const CertifierContext &) = delete;

  // Reads the stem named by argument and builds the context: 0 or 300001.
  int32_t build(RXSTRING &argument) {
    trimBlanks(argument);
    // strnlen ends the stem at a NUL inside the argument, or at strlength when there is none, so
    // the argument need not be terminated.
    const std::string stem(argument.strptr, strnlen(argument.strptr, argument.strlength));
    char name[kVariableNameBufferSize];
    std::string text;
    // The ID file is the one tail read without a default value; tails 2 to 4 each supply one.
    if (stemElementName(name, stem.c_str(), 1) != 0 || varString(name, false, nullptr, &text) != kReadOk) {
      addErrorText("Error getting Certificate ID File name.");
      return kStemCode;
    }
    idPath_ = text;
    unsigned char bytes[kTimeDateSize];
    // Default for tail 2. Its eight 0xFF bytes make both halves of expiration_ 0xFFFFFFFF, which
    // the test further down replaces with a computed date.
    static const unsigned char kWildcard[kTimeDateSize] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    if (stemElementName(name, stem.c_str(), 2) != 0 ||
        varFixed(name, true, reinterpret_cast<const char *>(kWildcard), sizeof kWildcard, bytes, sizeof bytes) !=
            kReadOk) {
      addErrorText("Bad timedate value");
      return kStemCode;
    }
    // The value arrives as raw bytes: the first four fill Innards[0], the last four Innards[1].
    // memcpy avoids any demand on the alignment of the buffer.
    std::memcpy(&expiration_.Innards[0], bytes, 4);
    std::memcpy(&expiration_.Innards[1], bytes + 4, 4);
    if (stemElementName(name, stem.c_str(), 3) != 0 || varString(name, true, "", &text) != kReadOk) {
      addErrorText("Error getting password for ID File");
      return kStemCode;
    }
    // An empty password counts as none: password_ stays unset, no digest is made, and the
    // certifier call gets a null digest.
    if (!text.empty()) password_ = text;
    // text held the password in clear and is reused for the log file name, so it is wiped before
    // the next read.
    explicit_bzero(text.data(), text.size());
    if (stemElementName(name, stem.c_str(), 4) != 0 || varString(name, true, "", &text) != kReadOk) {
      addErrorText("Error getting log file name.");
      return kStemCode;
    }
    if (!text.empty()) logPath_ = text;
    // Both halves must be all ones. The expiration then becomes the current time plus two years,
    // the last argument of TimeDateAdjust being the years.
    if (expiration_.Innards[0] == 0xFFFFFFFF && expiration_.Innards[1] == 0xFFFFFFFF) {
      OSCurrentTIMEDATE(&expiration_);
      TimeDateAdjust(&expiration_, 0, 0, 0, 0, 0, 2);
    }
    if (password_) {
      // Hashing goes through the runtime, so the session must be ready first. A failure is still
      // returned as 300001, not as the code requireNotesInit gave.
      if (requireNotesInit() != 0) return kStemCode;
      // The optional must hold an array before data() can serve as the output buffer; the
      // destructor also wipes it if the hashing fails.
      digest_.emplace();
      STATUS status = SECHashPassword(password_->c_str(), digest_->data());
      if (status != NOERROR) {
        reportNotesStatus(status);
        return kStemCode;
      }
    }
    // A context already held is kept, so a repeated build cannot overwrite a handle that still has
    // to be freed.
    if (handle_ == 0) {
      WORD hierarchical = 0, version = 0;
      STATUS status = SECKFMGetCertifierCtx(idPath_->c_str(), digest_ ? digest_->data() : nullptr,
                                            logPath_ ? logPath_->c_str() : nullptr, &expiration_, certifierName_,
                                            &handle_, &hierarchical, &version);
      if (status != NOERROR) {
        // Whatever the failed call left in the handle is discarded, so the destructor does not
        // free a context that was never made.
        handle_ = 0;
        reportNotesStatus(status);
        return kStemCode;
      }
    }
    return 0;
  }

  // Is 0 when build was not called, which is what the registration calls receive when argument 1
  // is blank.
  HCERTIFIER handle() const { return handle_; }

 private:
  std::optional<std::string> idPath_;
  std::optional<std::string> password_;
  std::optional<std::string> logPath_;
  char certifierName_[256] = "";
  std::optional<std::array<BYTE, REG_PASSWORD_DIGEST_SIZE>> digest_;
  HCERTIFIER handle_ = 0;
  TIMEDATE expiration_;
};

// A flag list argument that is required: 0 with *value, or code after the
// parser's texts (a missing list gets the table's message alone).
int32_t requiredFlags(int16_t argc, RXSTRING *argv, int n, const FlagTable &table, int32_t code, WORD *value) {
  // The parser delivers 32 bits, while the runtime takes a WORD: only the low 16 bits reach
  // *value. On failure *value is not changed.
  int32_t parsed = 0;
  if (!given(argc, argv, n)) {
    addErrorText(table.parseMessage);
    return code;
  }
  const std::optional<std::string> list = argumentText(argc, argv, n);
  // A list that cannot be copied and one that cannot be parsed both return the caller's code, such
  // as 300012 for argument 12.
  if (!list || parseFlagList(table, list->c_str(), &parsed) != 0) return code;
  *value = static_cast<WORD>(parsed);
  return 0;
}

// The texts of arguments first..last; a text not given stays null.
class Texts {
 public:
  // Stops at the first text that cannot be copied and returns 300000 plus its number. It may be
  // called again for another range, as the workstation case does to step over the flag list at 12.
  int32_t read(int16_t argc, RXSTRING *argv, int first, int last) {
    for (int n = first; n <= last; ++n) {
      if (!given(argc, argv, n)) continue;
      const std::optional<std::string> text = argumentText(argc, argv, n);
      if (!text) return kBadArgumentBase + n;
      texts_[n] = *text;
    }
    return 0;
  }
  // The pointer belongs to this object: it is valid while the object lives and that entry is not
  // read again.
  const char *at(int n) const { return texts_[n] ? texts_[n]->c_str() : nullptr; }
  // All texts are wiped alike, so nothing here has to know which arguments are secret.
  ~Texts() {
    for (auto &text : texts_)
      if (text) explicit_bzero(text->data(), text->size());
  }

 private:
  // Indexed by argument number, not by position in the range, so entries 0 to 2 stay unused. Slots
  // run to 20; a larger argument number would need a larger array.
  std::array<std::optional<std::string>, 21> texts_;
};

// An argument that is blank or missing gives 0 without adding an error text.
WORD optionalNumber(int16_t argc, RXSTRING *argv, int n) {
  uint16_t number = 0;
  if (given(argc, argv, n)) readUShort(argv[n], kFetchOk, true, 0, &number);
  return number;
}

// Reports a failed registration: Notes' message first, then the status texts.
int32_t registrationResult(STATUS status, const char *message) {
  if (status == NOERROR) return 0;
  // The buffer starts as an empty string in runRegistration, so this test also holds when the
  // runtime wrote no message.
  if (message[0] != '\0') addErrorText(message);
  return reported(status);
}

enum class Which { Certifier, Server, Workstation };

int16_t runRegistration(Which which, int16_t argc, RXSTRING *argv, RXSTRING *result) {
  // Declared before texts and therefore destroyed after it; the handle stays valid until the
  // registration call has returned.
  CertifierContext context;
  // The minimum is the position of the registration flags, the last required argument. The number
  // after it (13, 15 or 17) may be left out.
  const int minimum = which == Which::Certifier ? 12 : which == Which::Server ? 14 : 16;
  if (!haveArguments(argc, minimum)) return finish(kTooFewArguments, result);
  if (given(argc, argv, 1)) {
    if (const int32_t code = context.build(argv[1])) return finish(code, result);
  }
  WORD type = 0;
  // The ID file type is checked before any text is read, so a bad type gives 300002 even when a
  // later argument is bad too.
  if (const int32_t code = requiredFlags(argc, argv, 2, kIdFileTypes, kTypeCode, &type)) return finish(code, result);
  Texts texts;
  char message[REG_MESSAGE_SIZE] = "";
  WORD options = 0;
  STATUS status = NOERROR;
  switch (which) {
    case Which::Certifier: {
      if (const int32_t code = texts.read(argc, argv, 3, 11)) return finish(code, result);
      if (const int32_t code = requiredFlags(argc, argv, 12, kRegistrationFlags, kBadArgumentBase + 12, &options))
        return finish(code, result);
      // Arguments 3 to 10 go through in order, but 11 follows two nulls; keep this in mind when
      // matching argument numbers to parameters.
      status = REGNewCertifier(context.handle(), type, texts.at(3), texts.at(4), texts.at(5), texts.at(6),
                               texts.at(7), texts.at(8), texts.at(9), texts.at(10), nullptr, nullptr, texts.at(11),
                               options, 0, optionalNumber(argc, argv, 13), nullptr, message);
      break;
    }
    case Which::Server: {
      if (const int32_t code = texts.read(argc, argv, 3, 13)) return finish(code, result);
      if (const int32_t code = requiredFlags(argc, argv, 14, kRegistrationFlags, kBadArgumentBase + 14, &options))
        return finish(code, result);
      status = REGNewServer(context.handle(), type, texts.at(3), texts.at(4), texts.at(5), texts.at(6), texts.at(7),
                            texts.at(8), texts.at(9), texts.at(10), texts.at(11), texts.at(12), texts.at(13),
                            options, optionalNumber(argc, argv, 15), nullptr, message);
      break;
    }
    case Which::Workstation: {
      // Read in two ranges around the mail system list at 12, so errors come in argument order: a
      // bad 12 is reported before a bad 13.
      if (const int32_t code = texts.read(argc, argv, 3, 11)) return finish(code, result);
      WORD mailSystem = 0;
      if (const int32_t code = requiredFlags(argc, argv, 12, kMailSystems, kBadArgumentBase + 12, &mailSystem))
        return finish(code, result);
      if (const int32_t code = texts.read(argc, argv, 13, 15)) return finish(code, result);
      if (const int32_t code = requiredFlags(argc, argv, 16, kRegistrationFlags, kBadArgumentBase + 16, &options))
        return finish(code, result);
      status = REGNewWorkstation(context.handle(), type, texts.at(3), texts.at(4), texts.at(5), texts.at(6),
                                 texts.at(7), texts.at(8), texts.at(9), texts.at(10), texts.at(11), mailSystem,
                                 texts.at(13), texts.at(14), texts.at(15), options, optionalNumber(argc, argv, 17),
                                 nullptr, message);
      break;
    }
  }
  return finish(registrationResult(status, message), result);
}

// guarded() takes a plain function pointer with three parameters, so each operation needs a small
// function that fixes its Which value.
int16_t runCertifier(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return runRegistration(Which::Certifier, argc, argv, result);
}
int16_t runServer(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return runRegistration(Which::Server, argc, argv, result);
}
int16_t runWorkstation(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return runRegistration(Which::Workstation, argc, argv, result);
}

}  // namespace

// An exception reaches guarded() only after the context and the texts have been destroyed, so they
// are wiped and freed before 400000 is set.
int16_t opRegNewCertifier(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runCertifier);
}
int16_t opRegNewServer(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runServer);
}
int16_t opRegNewWorkstation(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runWorkstation);
}

}  // namespace talvorin
