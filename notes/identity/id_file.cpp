// ID files: the text form of docs/formats/id-file.md (a header, one field a
// line in fixed order, a SHA-256 check line over everything before it), and
// the file itself: written to a fresh temporary file, fchmod 0600 whatever the
// umask, fsync, then linked into place so no existing file is ever replaced.
#include "notes/identity/id_file.h"

#include <fcntl.h>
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

#include "notes/api/names.h"
#include "notes/api/status.h"
#include "notes/identity/password_hash.h"
#include "notes/names/distinguished_name.h"

namespace notesrt {

namespace {

constexpr std::string_view kMagic = "TALVORIN ID ";
constexpr std::string_view kHashMethod = "pbkdf2-sha256";
constexpr size_t kMaxFileSize = 64 * 1024;
constexpr uint16_t kHighestType = 4;  // KFM_IDFILE_TYPE_DERIVED
constexpr uint32_t kMaxIterations = 100000000;

// The fields in file order, after the header line and before the check line.
constexpr const char *kFieldNames[] = {"type", "name", "certifier", "license", "created", "expires", "password"};
constexpr size_t kFieldCount = std::size(kFieldNames);

std::string isoTime(int64_t seconds) {
  const time_t when = static_cast<time_t>(seconds);
  tm utc{};
  gmtime_r(&when, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

bool parseIsoTime(const std::string &text, int64_t *seconds) {
  tm utc{};
  int year = 0, month = 0;
  char end = '\0';
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &utc.tm_mday, &utc.tm_hour,
                  &utc.tm_min, &utc.tm_sec, &end) != 7 || end != 'Z')
    return false;
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  *seconds = static_cast<int64_t>(timegm(&utc));
  return isoTime(*seconds) == text;  // only the form formatIdFile writes
}

bool parseNumber(const std::string &text, uint32_t limit, uint32_t *value) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long number = std::strtoull(text.c_str(), nullptr, 10);
  if (number > limit) return false;
  *value = static_cast<uint32_t>(number);
  return true;
}

bool hasLineEnd(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The canonical form of a name for an ID file; false when it cannot be one.
bool idName(std::string_view given, bool mayBeEmpty, std::string *canonical) {
  if (hasLineEnd(given)) return false;
  *canonical = canonicalName(given);
  if (canonical->size() >= MAXUSERNAME) return false;
  return mayBeEmpty || !canonical->empty();
}

std::vector<std::string> splitWords(const std::string &text) {
  std::vector<std::string> words;
  size_t at = 0;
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
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string directoryOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const std::string &text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace

STATUS makeIdFile(uint16_t type, std::string_view name, std::string_view certifier, std::string_view password,
                  std::optional<int64_t> expires, IdFile *id) {
  if (type > kHighestType) return ERR_BAD_PARAMETER;
  IdFile made;
  made.type = type;
  if (!idName(name, false, &made.name) || !idName(certifier, true, &made.certifier)) return ERR_ID_BAD_NAME;
  if (!randomBytes(kLicenseSize, &made.license)) return ERR_ID_WRITE;
  made.created = static_cast<int64_t>(time(nullptr));
  made.expires = expires;
  if (!password.empty()) {
    PasswordHash hash;
    hash.iterations = kPasswordIterations;
    if (!randomBytes(kPasswordSaltSize, &hash.salt)) return ERR_ID_WRITE;
    hash.key = pbkdf2Sha256(password, hash.salt, hash.iterations, kPasswordKeySize);
    made.password = std::move(hash);
  }
  *id = std::move(made);
  return NOERROR;
}

std::string formatIdFile(const IdFile &id) {
  std::string text = std::string(kMagic) + std::to_string(kIdFileVersion) + "\n";
  const std::string password =
      id.password ? std::string(kHashMethod) + " " + std::to_string(id.password->iterations) + " " +
                        toHex(id.password->salt) + " " + toHex(id.password->key)
                  : std::string("none");
  const std::string values[kFieldCount] = {std::to_string(id.type), id.name, id.certifier, toHex(id.license),
                                           isoTime(id.created), id.expires ? isoTime(*id.expires) : "never",
                                           password};
  for (size_t i = 0; i < kFieldCount; ++i) text += std::string(kFieldNames[i]) + ": " + values[i] + "\n";
  const Sha256Digest check = sha256(text);
  text += "check: " + toHex(std::string_view(reinterpret_cast<const char *>(check.data()), check.size())) + "\n";
  return text;
}

STATUS parseIdFile(std::string_view text, IdFile *id) {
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
  if (version > static_cast<uint32_t>(kIdFileVersion)) return ERR_ID_NEWER_FORMAT;
  if (lines.size() != kFieldCount + 2) return ERR_ID_DAMAGED;

  const std::string checkPrefix = "check: ";
  const std::string &checkLine = lines.back();
  if (checkLine.compare(0, checkPrefix.size(), checkPrefix) != 0) return ERR_ID_DAMAGED;
  const std::string_view covered = text.substr(0, text.size() - checkLine.size() - 1);
  const Sha256Digest check = sha256(covered);
  const std::string wanted = toHex(std::string_view(reinterpret_cast<const char *>(check.data()), check.size()));
  if (!equalInConstantTime(checkLine.substr(checkPrefix.size()), wanted)) return ERR_ID_DAMAGED;

  std::string values[kFieldCount];
  for (size_t i = 0; i < kFieldCount; ++i) {
    const std::string prefix = std::string(kFieldNames[i]) + ": ";
    if (lines[i + 1].compare(0, prefix.size(), prefix) != 0) return ERR_ID_DAMAGED;
    values[i] = lines[i + 1].substr(prefix.size());
  }
  IdFile read;
  uint32_t type = 0;
  if (!parseNumber(values[0], kHighestType, &type)) return ERR_ID_DAMAGED;
  read.type = static_cast<uint16_t>(type);
  read.name = values[1];
  read.certifier = values[2];
  if (read.name.empty() || read.name.size() >= MAXUSERNAME || read.certifier.size() >= MAXUSERNAME)
    return ERR_ID_DAMAGED;
  if (!fromHex(values[3], &read.license) || read.license.size() != kLicenseSize) return ERR_ID_DAMAGED;
  if (!parseIsoTime(values[4], &read.created)) return ERR_ID_DAMAGED;
  if (values[5] != "never") {
    int64_t expires = 0;
    if (!parseIsoTime(values[5], &expires)) return ERR_ID_DAMAGED;
    read.expires = expires;
  }
  if (values[6] != "none") {
    const std::vector<std::string> words = splitWords(values[6]);
    PasswordHash hash;
    if (words.size() != 4 || words[0] != kHashMethod || !parseNumber(words[1], kMaxIterations, &hash.iterations) ||
        hash.iterations == 0 || !fromHex(words[2], &hash.salt) || hash.salt.empty() ||
        !fromHex(words[3], &hash.key) || hash.key.size() != kPasswordKeySize)
      return ERR_ID_DAMAGED;
    read.password = std::move(hash);
  }
  *id = std::move(read);
  return NOERROR;
}

STATUS writeIdFile(const std::string &path, const IdFile &id) {
  std::string temporary = path + ".XXXXXX";
  Descriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) return ERR_ID_WRITE;
  bool ok = fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), formatIdFile(id)) && fsync(fd.get()) == 0;
  ok = ::close(fd.release()) == 0 && ok;
  int linkError = 0;
  if (ok && link(temporary.c_str(), path.c_str()) != 0) linkError = errno;
  unlink(temporary.c_str());
  if (!ok) return ERR_ID_WRITE;
  if (linkError == EEXIST) return ERR_ID_EXISTS;
  if (linkError != 0) return ERR_ID_WRITE;
  Descriptor directory(::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) fsync(directory.get());
  return NOERROR;
}

STATUS readIdFile(const std::string &path, IdFile *id) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return ERR_ID_NOT_FOUND;
  struct stat info{};
  if (fstat(fd.get(), &info) != 0) return ERR_ID_NOT_FOUND;
  if (!S_ISREG(info.st_mode) || info.st_size > static_cast<off_t>(kMaxFileSize)) return ERR_ID_DAMAGED;
  std::string text(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = ::read(fd.get(), text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return ERR_ID_DAMAGED;
    done += static_cast<size_t>(got);
  }
  return parseIdFile(text, id);
}

bool checkIdPassword(const IdFile &id, std::string_view password) {
  if (!id.password) return password.empty();
  const PasswordHash &hash = *id.password;
  return equalInConstantTime(pbkdf2Sha256(password, hash.salt, hash.iterations, hash.key.size()), hash.key);
}

namespace {
constexpr int64_t kUnixEpochJulianDay = 2440588;
constexpr DWORD kJulianDayMask = 0x00FFFFFF;
constexpr DWORD kAllOnes = 0xFFFFFFFF;
}  // namespace

bool timeDateToSeconds(const DWORD innards[2], std::optional<int64_t> *seconds) {
  if (innards[0] == kAllOnes && innards[1] == kAllOnes) {
    seconds->reset();
    return true;
  }
  if (innards[1] == kAllOnes) return false;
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
  if (rest < 0) {
    rest += 86400;
    --day;
  }
  innards[0] = static_cast<DWORD>(rest * 100);
  innards[1] = static_cast<DWORD>((day + kUnixEpochJulianDay) & kJulianDayMask);
}

}  // namespace notesrt
