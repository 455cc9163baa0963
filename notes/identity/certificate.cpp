// Certificates: one field a line in fixed order under a header, then the
// signature line; a chain is checked link by link (names, types, keys,
// signatures, expiry) and ends at an organization certifier that signed
// itself. Which root a server trusts is decided by the caller.
#include "notes/identity/certificate.h"

#include <strings.h>
#include <time.h>

#include <cstdio>
#include <iterator>

#include "notes/api/identity.h"
#include "notes/api/status.h"
#include "notes/identity/id_crypto.h"
#include "notes/identity/password_hash.h"

namespace notesrt {

namespace {

// The newline belongs to the constant, so the comparison covers the whole first line and a version
// such as 12 does not pass for 1.
constexpr std::string_view kHeader = "TALVORIN CERTIFICATE 1\n";
// The order here fixes the signed text as well as the value indices used when encoding and
// decoding. Reordering or renaming a field would invalidate existing signatures.
constexpr const char *kFields[] = {"name", "type", "public-key", "certifier", "issued", "expires"};
constexpr size_t kFieldCount = std::size(kFields);
constexpr std::string_view kSignaturePrefix = "signature: ";

bool isCertifierType(uint16_t type) { return type == KFM_IDFILE_TYPE_ORG || type == KFM_IDFILE_TYPE_ORGUNIT; }

// Names compare without regard to letter case. Sizes are compared first because string views need
// not be terminated and strncasecmp is given only one length.
bool equalNames(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// An organization certifier's name: "O=..." and at most a country after it.
bool isOrganizationName(std::string_view name) {
  // O=Org and O=Org/C=DE pass; a bare O= and O=Org/OU=Unit do not.
  if (name.substr(0, 2) != "O=" && name.substr(0, 2) != "o=") return false;
  const size_t slash = name.find('/');
  if (slash == std::string_view::npos) return name.size() > 2;
  const std::string_view rest = name.substr(slash + 1);
  return (rest.substr(0, 2) == "C=" || rest.substr(0, 2) == "c=") && rest.find('/') == std::string_view::npos;
}

}  // namespace

std::string isoTime(int64_t seconds) {
  const time_t when = static_cast<time_t>(seconds);
  tm utc{};
  gmtime_r(&when, &utc);
  // Large enough for six integers of any size with their separators, so even an extreme year is
  // not cut off.
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

// The trailing %c must pick up the Z, which also proves the seconds were read. *seconds may be
// written even when the result is false, so use it only after true.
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
  // timegm normalizes impossible dates instead of rejecting them: 2023-02-30 becomes 2 March and
  // no longer equals the input. The same comparison catches missing zeros and text after the Z.
  return isoTime(*seconds) == text;  // only the form isoTime writes
}

bool isDirectlyUnder(std::string_view name, std::string_view certifier) {
  // Guarantees at least one character before the slash, which the indexing at cut - 1 and the call
  // to first.back() rely on.
  if (certifier.empty() || name.size() <= certifier.size() + 1) return false;
  const size_t cut = name.size() - certifier.size();
  if (name[cut - 1] != '/' || !equalNames(name.substr(cut), certifier)) return false;
  // For CN=Ann/O=Org under O=Org, cut is 7 and this part is CN=Ann. CN=Ann/OU=Unit/O=Org fails
  // because the part still contains a slash: it lies two levels down.
  const std::string_view first = name.substr(0, cut - 1);
  return first.find('/') == std::string_view::npos && first.find('=') != std::string_view::npos &&
         first.back() != '=';
}

// Produces the exact bytes that are signed and verified. Verification rebuilds them from the
// decoded fields, so any change in formatting here breaks certificates already issued.
std::string certificateBody(const Certificate &c) {
  const std::string values[kFieldCount] = {c.name, std::to_string(c.type), toHex(c.publicKey), c.certifier,
                                           isoTime(c.issued), c.expires ? isoTime(*c.expires) : "never"};
  std::string text(kHeader);
  for (size_t i = 0; i < kFieldCount; ++i) text += std::string(kFields[i]) + ": " + values[i] + "\n";
  return text;
}

std::string encodeCertificate(const Certificate &c) {
  return certificateBody(c) + std::string(kSignaturePrefix) + toHex(c.signature) + "\n";
}

// Strict by design of the format: each line must be present, in order and ended by a newline.
bool decodeCertificate(std::string_view bytes, Certificate *certificate) {
  if (bytes.substr(0, kHeader.size()) != kHeader) return false;
  std::string values[kFieldCount + 1];
  size_t at = kHeader.size();
  // Runs one step past the fields, so the signature line lands in the last slot, values[6].
  for (size_t i = 0; i <= kFieldCount; ++i) {
    const size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) return false;
    const std::string_view line = bytes.substr(at, end - at);
    const std::string prefix = i < kFieldCount ? std::string(kFields[i]) + ": " : std::string(kSignaturePrefix);
    if (line.substr(0, prefix.size()) != prefix) return false;
    values[i] = std::string(line.substr(prefix.size()));
    at = end + 1;
  }
  // Bytes after the signature line are not covered by the signature, so they make the certificate
  // invalid.
  if (at != bytes.size()) return false;
  // Filled locally and moved out at the end, so a failed decode leaves the caller's certificate
  // untouched.
  Certificate read;
  read.name = values[0];
  // Exactly one digit from 0 to 4; 04 or 5 is refused.
  if (values[1].size() != 1 || values[1][0] < '0' || values[1][0] > '4') return false;
  read.type = static_cast<uint16_t>(values[1][0] - '0');
  if (!fromHex(values[2], &read.publicKey) || read.publicKey.size() != kPublicKeySize) return false;
  read.certifier = values[3];
  if (read.name.empty() || read.certifier.empty() || read.name.size() >= MAXUSERNAME ||
      read.certifier.size() >= MAXUSERNAME)
    return false;
  if (!parseIsoTime(values[4], &read.issued)) return false;
  // "never" leaves expires empty, which certificateBody writes back as the same word.
  if (values[5] != "never") {
    int64_t expires = 0;
    if (!parseIsoTime(values[5], &expires)) return false;
    read.expires = expires;
  }
  if (!fromHex(values[6], &read.signature) || read.signature.size() != kSignatureSize) return false;
  *certificate = std::move(read);
  return true;
}

// The signature covers all the other fields, so they must be final before this call; a later
// change requires signing again.
void signCertificate(std::string_view certifierSeed, Certificate *certificate) {
  certificate->signature = signMessage(certifierSeed, certificateBody(*certificate));
}

// The chain runs from the holder's own certificate to the root. Each link is checked against the
// next one as its signer, and the last against itself.
STATUS verifyChain(const std::vector<Certificate> &chain, std::string_view name, uint16_t type,
                   std::string_view publicKey, std::string_view certifier, int64_t now, ChainFacts *facts) {
  if (chain.empty()) return ERR_ID_CERT_INVALID;
  const Certificate &own = chain.front();
  // The holder's claims must match exactly, including letter case, unlike the names between links.
  if (own.name != name || own.type != type || own.publicKey != publicKey || own.certifier != certifier)
    return ERR_ID_CERT_INVALID;
  bool expired = false;
  for (size_t i = 0; i < chain.size(); ++i) {
    const Certificate &link = chain[i];
    const bool root = i + 1 == chain.size();
    const Certificate &signer = root ? link : chain[i + 1];
    // Every certificate after the first signs another one, so it must be of a certifier type; the
    // first may be of any type.
    if (i > 0 && !isCertifierType(link.type)) return ERR_ID_CERT_INVALID;
    if (!equalNames(link.certifier, signer.name)) return ERR_ID_CERT_INVALID;
    if (root) {
      // Flat certificates are exempt from the naming hierarchy, but their certifier name and
      // signature are still checked.
      if (link.type != KFM_IDFILE_TYPE_ORG || !isOrganizationName(link.name)) return ERR_ID_CERT_INVALID;
    } else if (link.type == KFM_IDFILE_TYPE_ORG || (link.type != KFM_IDFILE_TYPE_FLAT &&
                                                    !isDirectlyUnder(link.name, link.certifier))) {
      return ERR_ID_CERT_INVALID;  // only the root certifies itself; names follow the hierarchy
    }
    if (!verifySignature(signer.publicKey, certificateBody(link), link.signature)) return ERR_ID_CERT_INVALID;
    // A certificate counts as expired from the very second named in it. The flag is only
    // remembered, so the remaining links are still verified.
    if (link.expires && *link.expires <= now) expired = true;
  }
  // A forged chain is reported as such even when it has also expired.
  if (expired) return ERR_ID_EXPIRED;
  // Written only on success; after an error the caller's facts are unchanged.
  facts->organization = chain.back().name;
  facts->rootKey = chain.back().publicKey;
  return NOERROR;
}

}  // namespace notesrt
