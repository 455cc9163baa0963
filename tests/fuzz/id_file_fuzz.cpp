// Fuzz target: ID file contents through the runtime's parser. Properties: no
// crash or leak; a text that parses formats back to a text that parses to
// the same record; anything else is a status.
#include <cstdint>
#include <string>

#include "notes/api/status.h"
#include "notes/identity/id_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool sameCertificate(const notesrt::Certificate &a, const notesrt::Certificate &b) {
  return a.name == b.name && a.type == b.type && a.publicKey == b.publicKey && a.certifier == b.certifier &&
         a.issued == b.issued && a.expires == b.expires && a.signature == b.signature;
}

// Every field of both formats: the earlier one's password hash, the current
// one's keys and certificate chain.
bool same(const notesrt::IdFile &a, const notesrt::IdFile &b) {
  if (a.version != b.version || a.type != b.type || a.name != b.name || a.certifier != b.certifier ||
      a.license != b.license || a.created != b.created || a.expires != b.expires ||
      a.password.has_value() != b.password.has_value() || a.sealedKey.has_value() != b.sealedKey.has_value() ||
      a.publicKey != b.publicKey || a.plainKey != b.plainKey || a.chain.size() != b.chain.size())
    return false;
  if (a.password && (a.password->iterations != b.password->iterations || a.password->salt != b.password->salt ||
                     a.password->key != b.password->key))
    return false;
  if (a.sealedKey && (a.sealedKey->opsLimit != b.sealedKey->opsLimit || a.sealedKey->memLimit != b.sealedKey->memLimit ||
                      a.sealedKey->salt != b.sealedKey->salt || a.sealedKey->nonce != b.sealedKey->nonce ||
                      a.sealedKey->ciphertext != b.sealedKey->ciphertext))
    return false;
  for (size_t i = 0; i < a.chain.size(); ++i)
    if (!sameCertificate(a.chain[i], b.chain[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  notesrt::IdFile id;
  if (notesrt::parseIdFile(text, &id) != NOERROR) return 0;
  notesrt::IdFile again;
  FUZZ_REQUIRE(notesrt::parseIdFile(notesrt::formatIdFile(id), &again) == NOERROR);
  FUZZ_REQUIRE(same(id, again));
  return 0;
}
