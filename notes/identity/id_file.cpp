// ID files: the text form of docs/formats/id-file.md (a header, one field a
// line in fixed order, a SHA-256 check line over everything before it) in
// both versions, the making, certifying and verifying of version 2 IDs, and
// the file itself: written to a fresh temporary file, fchmod 0600 whatever the
// umask, fsync, then linked into place so no existing file is ever replaced.
#include "notes/identity/id_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "notes/api/identity.h"
#include "notes/api/names.h"
#include "notes/api/status.h"
#include "notes/identity/password_hash.h"
#include "notes/names/distinguished_name.h"

namespace notesrt {

namespace {

// Builds ID records, turns them into checked text and back, and decides whether a record may be
// used. A record starts in makeIdFileWithDigest, may get its certificate from certifyIdFile, and
// reaches disk through formatIdFile and writeIdFile. The way back is readIdFile, then parseIdFile,
// which proves that the text is whole but not that its certificates hold; verifyIdFile does that,
// and unlockCertifier runs it before releasing a signing key. Writer and parser share the field
// tables below, so a change of order or wording must reach both.
constexpr std::string_view kMagic = "TALVORIN ID ";
constexpr std::string_view kHashMethod = "pbkdf2-sha256";
constexpr size_t kMaxFileSize = 64 * 1024;
constexpr uint16_t kHighestType = 4;  // KFM_IDFILE_TYPE_DERIVED
// Bounds the PBKDF2 work that a file can demand of checkIdPassword.
constexpr uint32_t kMaxIterations = 100000000;

// The fields in file order, after the header line and before the check line:
// the common ones, then those of each version.
constexpr const char *kCommonFields[] = {"type", "name", "certifier", "license", "created", "expires"};
constexpr const char *kEarlierFields[] = {"password"};
// formatIdFile's values array and parseIdFile's indexes 6 to 8 rely on this order.
constexpr const char *kCertifiedFields[] = {"public-key", "private-key", "certificates"};
constexpr size_t kCommonCount = std::size(kCommonFields);
constexpr std::string_view kSealMethod = "argon2id-xchacha20poly1305";
constexpr std::string_view kPlainKey = "plain";

bool parseNumber(const std::string &text, uint32_t limit, uint32_t *value) {
  // At most ten digits, so the largest input, 9999999999, fits the 64-bit conversion and the limit
  // is compared with the true number. Signs and blanks are refused; leading zeros pass.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long number = std::strtoull(text.c_str(), nullptr, 10);
  if (number > limit) return false;
  *value = static_cast<uint32_t>(number);
  return true;
}

bool hasLineEnd(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The canonical form of a name for an ID file; false when it cannot be one.
bool idName(std::string_view given, bool mayBeEmpty, std::string *canonical) {
  // A line end inside a name would add a line to the text form, where each field is exactly one
  // line.
  if (hasLineEnd(given)) return false;
  *canonical = canonicalName(given);
  // Leaves room for the terminating NUL in a buffer of MAXUSERNAME bytes.
  if (canonical->size() >= MAXUSERNAME) return false;
  return mayBeEmpty || !canonical->empty();
}

std::vector<std::string> splitWords(const std::string &text) {
  std::vector<std::string> words;
  size_t at = 0;
  // The bound is inclusive so that a trailing or doubled blank yields an empty word: "a " gives
  // "a" and "", and empty text gives one empty word. Callers that count words thereby refuse stray
  // blanks.
  while (at <= text.size()) {
    const size_t blank = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, blank - at));
    at = blank + 1;
  }
  return words;
}

// Holds a descriptor and closes it.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int get() const { return fd_; }
  // Gives up ownership: the destructor then sees -1 and does not close the number a second time,
  // when it might already belong to another open file.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string directoryOf(const std::string &path) {
  // "ids/a.id" gives "ids", "a.id" gives ".", and "/a.id" gives "/" rather than an empty string.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const std::string &text) {
  for (size_t done = 0; done < text.size();) {
    // write may take just part of the data, so the loop continues from what was accepted. An
    // interrupted call is repeated; a result of 0 counts as failure, which keeps the loop from
    // spinning.
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace

namespace {

std::string sealedText(const SealedKey &sealed) {
  // Six words separated by single blanks, in the order parsePrivateKey reads them back.
  return std::string(kSealMethod) + " " + std::to_string(sealed.opsLimit) + " " + std::to_string(sealed.memLimit) +
         " " + toHex(sealed.salt) + " " + toHex(sealed.nonce) + " " + toHex(sealed.ciphertext);
}

bool parseLimit(const std::string &text, uint64_t *value) {
  // Twelve digits cannot overflow 64 bits. Whether the value is acceptable is left to
  // sealParametersFit in parsePrivateKey.
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

bool parsePrivateKey(const std::string &text, IdFile *id) {
  const std::vector<std::string> words = splitWords(text);
  // The word count and the first word choose the form: two words for a plain seed, six for a
  // sealed one. A failure may leave id partly filled, so parseIdFile passes a local record that it
  // drops on error.
  if (words.size() == 2 && words[0] == kPlainKey)
    return fromHex(words[1], &id->plainKey) && id->plainKey.size() == kKeySeedSize;
  SealedKey sealed;
  if (words.size() != 6 || words[0] != kSealMethod || !parseLimit(words[1], &sealed.opsLimit) ||
      !parseLimit(words[2], &sealed.memLimit) || !fromHex(words[3], &sealed.salt) ||
      !fromHex(words[4], &sealed.nonce) || !fromHex(words[5], &sealed.ciphertext) || !sealParametersFit(sealed))
    return false;
  id->sealedKey = std::move(sealed);
  return true;
}

bool parseCertificates(const std::string &text, IdFile *id) {
  // Leaves the chain empty, which verifyIdFile reports as uncertified rather than as an error.
  if (text == "none") return true;
  for (const std::string &word : splitWords(text)) {
    std::string bytes;
    Certificate certificate;
    if (!fromBase64(word, &bytes) || !decodeCertificate(bytes, &certificate)) return false;
    id->chain.push_back(std::move(certificate));
  }
  return !id->chain.empty();
}

}  // namespace

CertifierKey::~CertifierKey() { sodium_memzero(seed.data(), seed.size()); }

// Works on a local record and assigns *id at the very end, so a failure leaves the caller's record
// untouched.
STATUS makeIdFileWithDigest(uint16_t type, std::string_view name, std::string_view certifier,
                            const PasswordDigest &digest, std::optional<int64_t> expires, IdFile *id) {
  if (type > kHighestType) return ERR_BAD_PARAMETER;
  IdFile made;
  made.type = type;
  if (!idName(name, false, &made.name) || !idName(certifier, true, &made.certifier)) return ERR_ID_BAD_NAME;
  // Self-certification has one representation, an empty certifier; certifierName() turns it back
  // into the ID's own name.
  if (made.certifier == made.name) made.certifier.clear();
  if (!randomBytes(kLicenseSize, &made.license)) return ERR_ID_WRITE;
  made.created = static_cast<int64_t>(time(nullptr));
  made.expires = expires;
  std::string seed;
  if (!makeKeyPair(&seed, &made.publicKey)) return ERR_ID_WRITE;
  // An empty password means no sealing. The seed is copied, not moved, because the self-signature
  // below may still need it.
  if (isEmptyPasswordDigest(digest)) {
    made.plainKey = seed;
  } else {
    SealedKey sealed;
    const bool ok = sealKey(seed, digest, made.publicKey, &sealed);
    if (!ok) {
      sodium_memzero(seed.data(), seed.size());
      return ERR_ID_WRITE;
    }
    made.sealedKey = std::move(sealed);
  }
  // An organization without another certifier is the root of its chain, so it signs its own public
  // key. Other IDs leave here with an empty chain. The certificate takes the same expiry as the
  // record because verifyIdFile compares the two.
  if (type == KFM_IDFILE_TYPE_ORG && made.certifier.empty()) {
    Certificate own;
    own.name = made.name;
    own.type = type;
    own.publicKey = made.publicKey;
    own.certifier = made.name;
    own.issued = made.created;
    own.expires = expires;
    signCertificate(seed, &own);
    made.chain.push_back(std::move(own));
  }
  // Comes after signCertificate, the last use of the seed.
  sodium_memzero(seed.data(), seed.size());
  *id = std::move(made);
  return NOERROR;
}

STATUS makeIdFile(uint16_t type, std::string_view name, std::string_view certifier, std::string_view password,
                  std::optional<int64_t> expires, IdFile *id) {
  return makeIdFileWithDigest(type, name, certifier, digestPassword(password), expires, id);
}

STATUS certifyIdFile(const CertifierKey &certifier, std::optional<int64_t> expires, IdFile *id) {
  const IdFile &by = certifier.id;
  // An uncertified ID has no chain to extend, so it cannot certify.
  if (by.chain.empty()) return ERR_ID_NOT_CERTIFIER;
  // Flat names have no hierarchy to check, so they are exempt from the rule that an ID sits
  // directly below its certifier.
  if (id->type != KFM_IDFILE_TYPE_FLAT && !isDirectlyUnder(id->name, by.name)) return ERR_ID_BAD_NAME;
  Certificate own;
  own.name = id->name;
  own.type = id->type;
  own.publicKey = id->publicKey;
  own.certifier = by.name;
  own.issued = static_cast<int64_t>(time(nullptr));
  own.expires = expires;
  signCertificate(certifier.seed, &own);
  // The record must repeat what the new certificate says: verifyIdFile passes certifierName() to
  // verifyChain and compares the expiry itself.
  id->certifier = by.name;
  id->expires = expires;
  // Replaces whatever chain the ID had. With a unit's chain of unit, organization, the result is
  // ID, unit, organization: the ID's own certificate stays in front, where verifyIdFile looks for
  // it.
  id->chain.clear();
  id->chain.push_back(std::move(own));
  id->chain.insert(id->chain.end(), by.chain.begin(), by.chain.end());
  return NOERROR;
}

STATUS verifyIdFile(const IdFile &id, int64_t now, bool *certified, ChainFacts *facts) {
  *certified = false;
  // NOERROR alone does not mean certified: this return and the one for an empty chain leave
  // *certified false, so callers must test both.
  if (id.version == kEarlierIdFileVersion) return NOERROR;
  // An unsealed key must be the public key's; a sealed one is bound to it by the seal.
  if (!id.plainKey.empty() && publicKeyOf(id.plainKey) != id.publicKey) return ERR_ID_CERT_INVALID;
  if (id.chain.empty()) return NOERROR;
  if (STATUS status = verifyChain(id.chain, id.name, id.type, id.publicKey, id.certifierName(), now, facts))
    return status;
  // The expires line stands outside the signed certificate, so a date that differs from the
  // certificate's is refused. Two absent dates compare equal.
  if (id.expires != id.chain.front().expires) return ERR_ID_CERT_INVALID;
  *certified = true;
  return NOERROR;
}

STATUS unlockCertifier(const IdFile &id, const PasswordDigest &digest, int64_t now, CertifierKey *key) {
  bool certified = false;
  ChainFacts facts;
  // Verification comes before any key is opened, so a broken or expired chain is reported ahead of
  // a wrong password.
  if (STATUS status = verifyIdFile(id, now, &certified, &facts)) return status;
  if (!certified || (id.type != KFM_IDFILE_TYPE_ORG && id.type != KFM_IDFILE_TYPE_ORGUNIT))
    return ERR_ID_NOT_CERTIFIER;
  std::string seed;
  if (id.sealedKey) {
    if (!unsealKey(*id.sealedKey, digest, id.publicKey, &seed)) return ERR_ID_WRONG_PASSWORD;
  } else {
    // A plain key has no seal to test the password against, so just the empty password's digest is
    // accepted.
    if (!isEmptyPasswordDigest(digest)) return ERR_ID_WRONG_PASSWORD;
    seed = id.plainKey;
  }
  // The key is filled in after every check has passed; on an error return it keeps its former
  // content.
  key->id = id;
  key->seed = std::move(seed);
  return NOERROR;
}

std::string formatIdFile(const IdFile &id) {
  std::string text = std::string(kMagic) + std::to_string(id.version) + "\n";
  // The order must match kCommonFields, since the loop pairs names and values by index.
  const std::string common[kCommonCount] = {std::to_string(id.type), id.name, id.certifier, toHex(id.license),
                                            isoTime(id.created), id.expires ? isoTime(*id.expires) : "never"};
  for (size_t i = 0; i < kCommonCount; ++i) text += std::string(kCommonFields[i]) + ": " + common[i] + "\n";
  if (id.version == kEarlierIdFileVersion) {
    const std::string password =
        id.password ? std::string(kHashMethod) + " " + std::to_string(id.password->iterations) + " " +
                          toHex(id.password->salt) + " " + toHex(id.password->key)
                    : std::string("none");
    text += std::string(kEarlierFields[0]) + ": " + password + "\n";
  } else {
    std::string certificates;
    for (const Certificate &certificate : id.chain)
      certificates += (certificates.empty() ? "" : " ") + toBase64(encodeCertificate(certificate));
    const std::string values[] = {toHex(id.publicKey),
                                  id.sealedKey ? sealedText(*id.sealedKey)
                                               : std::string(kPlainKey) + " " + toHex(id.plainKey),
                                  certificates.empty() ? std::string("none") : certificates};
    for (size_t i = 0; i < std::size(kCertifiedFields); ++i)
      text += std::string(kCertifiedFields[i]) + ": " + values[i] + "\n";
  }
  // Computed after the last field, since the hash covers the header and every field line including
  // their line ends.
  const Sha256Digest check = sha256(text);
  text += "check: " + toHex(std::string_view(reinterpret_cast<const char *>(check.data()), check.size())) + "\n";
  return text;
}

STATUS parseIdFile(std::string_view text, IdFile *id) {
  // With this prefix present the text is not empty and its first line holds the whole prefix, so
  // lines[0] and the substr on it below are valid.
  if (text.substr(0, kMagic.size()) != kMagic) return ERR_ID_DAMAGED;
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return ERR_ID_DAMAGED;  // a file cut short
    lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  uint32_t version = 0;
  if (!parseNumber(lines[0].substr(kMagic.size()), 0xFFFF, &version) || version == 0) return ERR_ID_DAMAGED;
  // Decided before the line count and check line are looked at, because a later version may lay
  // those out differently.
  if (version > static_cast<uint32_t>(kIdFileVersion)) return ERR_ID_NEWER_FORMAT;
  const bool earlier = version == static_cast<uint32_t>(kEarlierIdFileVersion);
  std::vector<const char *> names(std::begin(kCommonFields), std::end(kCommonFields));
  if (earlier) names.insert(names.end(), std::begin(kEarlierFields), std::end(kEarlierFields));
  else names.insert(names.end(), std::begin(kCertifiedFields), std::end(kCertifiedFields));
  // The two extra lines are the header and the check line: 7 + 2 = 9 lines in version 1, 9 + 2 =
  // 11 in version 2. Extra, missing or blank lines are damage.
  if (lines.size() != names.size() + 2) return ERR_ID_DAMAGED;

  const std::string checkPrefix = "check: ";
  const std::string &checkLine = lines.back();
  if (checkLine.compare(0, checkPrefix.size(), checkPrefix) != 0) return ERR_ID_DAMAGED;
  // Drops the check line and its line end. With a 64-digit hash that is 7 + 64 + 1 = 72 bytes,
  // leaving exactly what formatIdFile hashed.
  const std::string_view covered = text.substr(0, text.size() - checkLine.size() - 1);
  const Sha256Digest check = sha256(covered);
  const std::string wanted = toHex(std::string_view(reinterpret_cast<const char *>(check.data()), check.size()));
  // toHex writes lower case, so a check line in upper-case digits does not match.
  if (!equalInConstantTime(checkLine.substr(checkPrefix.size()), wanted)) return ERR_ID_DAMAGED;

  std::vector<std::string> values(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string prefix = std::string(names[i]) + ": ";
    if (lines[i + 1].compare(0, prefix.size(), prefix) != 0) return ERR_ID_DAMAGED;
    values[i] = lines[i + 1].substr(prefix.size());
  }
  IdFile read;
  read.version = static_cast<int>(version);
  uint32_t type = 0;
  if (!parseNumber(values[0], kHighestType, &type)) return ERR_ID_DAMAGED;
  read.type = static_cast<uint16_t>(type);
  read.name = values[1];
  read.certifier = values[2];
  // The same length limit as in idName; IDReadFile copies these names with their NUL. An empty
  // certifier is valid and means self-certified.
  if (read.name.empty() || read.name.size() >= MAXUSERNAME || read.certifier.size() >= MAXUSERNAME)
    return ERR_ID_DAMAGED;
  if (!fromHex(values[3], &read.license) || read.license.size() != kLicenseSize) return ERR_ID_DAMAGED;
  if (!parseIsoTime(values[4], &read.created)) return ERR_ID_DAMAGED;
  if (values[5] != "never") {
    int64_t expires = 0;
    if (!parseIsoTime(values[5], &expires)) return ERR_ID_DAMAGED;
    read.expires = expires;
  }
  if (earlier) {
    if (values[6] != "none") {
      const std::vector<std::string> words = splitWords(values[6]);
      PasswordHash hash;
      // Zero iterations and an empty salt are refused. The key must have its full size because
      // checkIdPassword derives as many bytes as the stored key holds, so a shorter one would
      // weaken the comparison.
      if (words.size() != 4 || words[0] != kHashMethod || !parseNumber(words[1], kMaxIterations, &hash.iterations) ||
          hash.iterations == 0 || !fromHex(words[2], &hash.salt) || hash.salt.empty() ||
          !fromHex(words[3], &hash.key) || hash.key.size() != kPasswordKeySize)
        return ERR_ID_DAMAGED;
      read.password = std::move(hash);
    }
  } else if (!fromHex(values[6], &read.publicKey) || read.publicKey.size() != kPublicKeySize ||
             !parsePrivateKey(values[7], &read) || !parseCertificates(values[8], &read)) {
    return ERR_ID_DAMAGED;
  }
  *id = std::move(read);
  return NOERROR;
}

STATUS writeIdFile(const std::string &path, const IdFile &id) {
  // The temporary file lies beside the target because link cannot cross file systems. mkostemp
  // replaces the X characters in place.
  std::string temporary = path + ".XXXXXX";
  Descriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) return ERR_ID_WRITE;
  // The mode is set before any content is written, and fsync runs before the link, so the final
  // name never refers to data still waiting to be flushed.
  bool ok = fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), formatIdFile(id)) && fsync(fd.get()) == 0;
  // close stands first so that it runs even when an earlier step failed; its own error also counts
  // as a failed write.
  ok = ::close(fd.release()) == 0 && ok;
  int linkError = 0;
  // link fails with EEXIST where rename would replace the target. errno is saved at once because
  // the unlink below may change it.
  if (ok && link(temporary.c_str(), path.c_str()) != 0) linkError = errno;
  // Runs on success as well: the linked file keeps its contents under the final name.
  unlink(temporary.c_str());
  if (!ok) return ERR_ID_WRITE;
  if (linkError == EEXIST) return ERR_ID_EXISTS;
  if (linkError != 0) return ERR_ID_WRITE;
  // Syncing the directory asks for the new name itself to reach the disk; the outcome does not
  // alter the status.
  Descriptor directory(::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) fsync(directory.get());
  return NOERROR;
}

STATUS readIdFile(const std::string &path, IdFile *id) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the S_ISREG test then
  // refuses it.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return ERR_ID_NOT_FOUND;
  struct stat info{};
  if (fstat(fd.get(), &info) != 0) return ERR_ID_NOT_FOUND;
  // Checked before the buffer is allocated, so the file's size cannot ask for more than 65536
  // bytes.
  if (!S_ISREG(info.st_mode) || info.st_size > static_cast<off_t>(kMaxFileSize)) return ERR_ID_DAMAGED;
  std::string text(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = ::read(fd.get(), text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    // Zero bytes here means that the file became shorter after fstat.
    if (got <= 0) return ERR_ID_DAMAGED;
    done += static_cast<size_t>(got);
  }
  return parseIdFile(text, id);
}

bool checkIdPassword(const IdFile &id, std::string_view password) {
  if (id.version != kEarlierIdFileVersion) {
    if (!id.sealedKey) return password.empty();
    std::string seed;
    // The verdict is whether the seal opens; the recovered seed is not needed and is wiped.
    const bool opened = unsealKey(*id.sealedKey, digestPassword(password), id.publicKey, &seed);
    sodium_memzero(seed.data(), seed.size());
    return opened;
  }
  if (!id.password) return password.empty();
  const PasswordHash &hash = *id.password;
  // Repeats the derivation with the stored salt and iteration count.
  return equalInConstantTime(pbkdf2Sha256(password, hash.salt, hash.iterations, hash.key.size()), hash.key);
}

namespace {
constexpr int64_t kUnixEpochJulianDay = 2440588;
// The low 24 bits of the second word hold the Julian day; the upper eight are ignored on reading
// and written as zero.
constexpr DWORD kJulianDayMask = 0x00FFFFFF;
constexpr DWORD kAllOnes = 0xFFFFFFFF;
}  // namespace

bool timeDateToSeconds(const DWORD innards[2], std::optional<int64_t> *seconds) {
  if (innards[0] == kAllOnes && innards[1] == kAllOnes) {
    seconds->reset();
    return true;
  }
  if (innards[1] == kAllOnes) return false;
  // Day 2440589 with 150 hundredths gives 1 * 86400 + 1 = 86401 seconds; fractions of a second are
  // dropped.
  const int64_t day = static_cast<int64_t>(innards[1] & kJulianDayMask) - kUnixEpochJulianDay;
  const int64_t hundredths = innards[0] == kAllOnes ? 0 : static_cast<int64_t>(innards[0]);
  *seconds = day * 86400 + hundredths / 100;
  return true;
}

void secondsToTimeDate(std::optional<int64_t> seconds, DWORD innards[2]) {
  if (!seconds) {
    innards[0] = innards[1] = kAllOnes;
    return;
  }
  int64_t day = *seconds / 86400;
  int64_t rest = *seconds % 86400;
  // Division truncates toward zero, so instants before 1970 need a borrow: -1 gives day 0, rest
  // -1, which becomes day -1, rest 86399, stored as 8639900 hundredths on Julian day 2440587.
  if (rest < 0) {
    rest += 86400;
    --day;
  }
  innards[0] = static_cast<DWORD>(rest * 100);
  innards[1] = static_cast<DWORD>((day + kUnixEpochJulianDay) & kJulianDayMask);
}

}  // namespace notesrt
