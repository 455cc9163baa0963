// Certificates of certified IDs: what one says (a name, its type and public
// key, the certifier's name, issue and expiry), its signed text form, issuing
// one with a certifier's private key, and verifying a chain of them from an
// ID up to its self-certified organization certifier. The ID file that
// carries the chain is id_file.h's; which organizations a server trusts is
// current_identity.h's. Pure functions, thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notes/api/notes_types.h"

namespace notesrt {

struct Certificate {
  std::string name;       // canonical
  uint16_t type = 0;      // KFM_IDFILE_TYPE_
  std::string publicKey;  // kPublicKeySize bytes
  std::string certifier;  // canonical; the name itself for an organization certifier
  int64_t issued = 0;     // seconds since 1970-01-01 GMT
  std::optional<int64_t> expires;  // none: never
  std::string signature;  // by the certifier's key over the text before the signature line
};

// The text that is signed, and the whole certificate (that text and its
// signature line): the bytes an ID file and the directory keep (in base64).
std::string certificateBody(const Certificate &certificate);
std::string encodeCertificate(const Certificate &certificate);
// false for anything but a whole certificate of this form.
bool decodeCertificate(std::string_view bytes, Certificate *certificate);

// Signs *certificate (its fields filled, the signature empty) with the
// certifier's private key seed.
void signCertificate(std::string_view certifierSeed, Certificate *certificate);

// What a verified chain shows.
struct ChainFacts {
  std::string organization;  // canonical name of the organization certifier at the root
  std::string rootKey;       // its public key
};

// Verifies chain (the ID's own certificate first, each next one the certifier
// of the one before, the organization certifier last, which certifies
// itself) against the ID's own fields, at time now. Returns 0 with *facts;
// ERR_ID_EXPIRED when any certificate of the chain has expired;
// ERR_ID_CERT_INVALID for a certificate that does not match the ID, a
// signature that does not verify, a certifier that is no certifier, or a
// hierarchical name that is not directly under its certifier.
STATUS verifyChain(const std::vector<Certificate> &chain, std::string_view name, uint16_t type,
                   std::string_view publicKey, std::string_view certifier, int64_t now, ChainFacts *facts);

// Whether name (canonical) lies directly under certifier: one more component
// in front of the certifier's (names compared without regard to case).
bool isDirectlyUnder(std::string_view name, std::string_view certifier);

// Times in ID files and certificates: "2026-12-25T11:30:00Z".
std::string isoTime(int64_t seconds);
bool parseIsoTime(const std::string &text, int64_t *seconds);

}  // namespace notesrt
