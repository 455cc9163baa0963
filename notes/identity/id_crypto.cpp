// libsodium under the certified ID files: every primitive is the library's;
// this file only fixes the choices (Ed25519 from a stored seed, Argon2id at
// the library's interactive limits, XChaCha20-Poly1305 bound to the public
// key) and wipes secrets it held.
#include "notes/identity/id_crypto.h"

#include <sodium.h>

#include <cstring>
#include <utility>

namespace notesrt {

namespace {

// Wraps libsodium calls so that callers deal in strings and a digest array, with sizes checked
// before raw pointers reach the library. Signing and key derivation expand a stored seed on each
// call and wipe the expanded key afterwards. Sealing turns a password into a digest, the digest
// and a random salt into a key, and encrypts the seed with that key; unsealing repeats the
// derivation from the stored parameters. Failures come back as false or an empty string, and
// output parameters are written only on success.
const unsigned char *bytesOf(std::string_view text) { return reinterpret_cast<const unsigned char *>(text.data()); }

// The key of the password digest: it only separates this use of BLAKE2b from others.
constexpr char kDigestKey[] = "TALVORIN ID password digest v1";
// These bound the work a stored ID file can demand before its password is even tested. They must
// stay at or above the interactive limits sealKey uses, or keys sealed here could not be opened
// again.
constexpr uint64_t kMaxOpsLimit = 16;
constexpr uint64_t kMaxMemLimit = 1024ULL * 1024 * 1024;

// A secret-holding buffer wiped when it goes.
struct Wiped {
  // The size is fixed here and should not change later: a reallocation would leave an unwiped copy
  // behind. Copying is deleted for the same reason.
  explicit Wiped(size_t size) : bytes(size, '\0') {}
  ~Wiped() { sodium_memzero(bytes.data(), bytes.size()); }
  Wiped(const Wiped &) = delete;
  Wiped &operator=(const Wiped &) = delete;
  unsigned char *data() { return reinterpret_cast<unsigned char *>(bytes.data()); }
  std::string bytes;
};

// Argon2id gets the 48 hash bytes as its password, without the format byte, so a holder of the
// digest can unseal without the password. The salt must already have the library's size, as no
// length is passed for it. False usually means the memory could not be had.
bool deriveSealingKey(const SealedKey &sealed, const PasswordDigest &digest, Wiped *key) {
  return crypto_pwhash(key->data(), crypto_aead_xchacha20poly1305_ietf_KEYBYTES,
                       reinterpret_cast<const char *>(digest.data() + 1), digest.size() - 1, bytesOf(sealed.salt),
                       sealed.opsLimit, static_cast<size_t>(sealed.memLimit), crypto_pwhash_ALG_ARGON2ID13) == 0;
}

}  // namespace

bool cryptoReady() {
  // The static runs sodium_init once, even with several threads arriving together, and keeps the
  // result. The library returns 1 when it was started already, hence the test for >= 0.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The library reads salt and nonce without being told their lengths, so a short one would be read
// past its end. The ciphertext must be 48 bytes: the 32-byte seed and a 16-byte tag.
bool sealParametersFit(const SealedKey &sealed) {
  return sealed.opsLimit >= crypto_pwhash_OPSLIMIT_MIN && sealed.opsLimit <= kMaxOpsLimit &&
         sealed.memLimit >= crypto_pwhash_MEMLIMIT_MIN && sealed.memLimit <= kMaxMemLimit &&
         sealed.salt.size() == crypto_pwhash_SALTBYTES &&
         sealed.nonce.size() == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES &&
         sealed.ciphertext.size() == kKeySeedSize + crypto_aead_xchacha20poly1305_ietf_ABYTES;
}

bool makeKeyPair(std::string *seed, std::string *publicKey) {
  if (!cryptoReady()) return false;
  std::string made(kKeySeedSize, '\0');
  randombytes_buf(made.data(), made.size());
  *publicKey = publicKeyOf(made);
  *seed = std::move(made);
  return true;
}

std::string publicKeyOf(std::string_view seed) {
  if (seed.size() != kKeySeedSize || !cryptoReady()) return "";
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  // The library's secret key is 64 bytes, the seed followed by the public key, so it needs wiping
  // like the seed itself.
  Wiped secret(crypto_sign_SECRETKEYBYTES);
  crypto_sign_seed_keypair(publicKey, secret.data(), bytesOf(seed));
  return std::string(reinterpret_cast<const char *>(publicKey), sizeof publicKey);
}

// Ed25519 is deterministic: the same seed and message give the same 64 bytes. A seed of the wrong
// size gives an empty string, which verifySignature rejects by its length.
std::string signMessage(std::string_view seed, std::string_view message) {
  if (seed.size() != kKeySeedSize || !cryptoReady()) return "";
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  Wiped secret(crypto_sign_SECRETKEYBYTES);
  crypto_sign_seed_keypair(publicKey, secret.data(), bytesOf(seed));
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr, bytesOf(message), message.size(),
                       secret.data());
  return signature;
}

bool verifySignature(std::string_view publicKey, std::string_view message, std::string_view signature) {
  // The library takes both as bare pointers of assumed length, so the sizes are checked first.
  if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES || !cryptoReady())
    return false;
  return crypto_sign_verify_detached(bytesOf(signature), bytesOf(message), message.size(), bytesOf(publicKey)) == 0;
}

// Unsalted on purpose of comparison: equal passwords give equal digests, which
// isEmptyPasswordDigest relies on, while the salt enters in deriveSealingKey. The key is passed
// without its terminator, 30 bytes. Changing it or the format would make existing sealed keys
// impossible to open.
PasswordDigest digestPassword(std::string_view password) {
  cryptoReady();
  PasswordDigest digest{};
  digest[0] = 1;
  crypto_generichash(digest.data() + 1, digest.size() - 1, bytesOf(password), password.size(),
                     reinterpret_cast<const unsigned char *>(kDigestKey), sizeof kDigestKey - 1);
  return digest;
}

bool isEmptyPasswordDigest(const PasswordDigest &digest) {
  const PasswordDigest empty = digestPassword("");
  // sodium_memcmp takes the same time wherever the digests differ, so timing does not show how
  // much matched.
  return sodium_memcmp(digest.data(), empty.data(), digest.size()) == 0;
}

bool sealKey(std::string_view seed, const PasswordDigest &digest, std::string_view publicKey, SealedKey *sealed) {
  if (seed.size() != kKeySeedSize || !cryptoReady()) return false;
  SealedKey made;
  // The limits are stored with the result, so raising them later leaves older sealed keys readable
  // within the bounds above.
  made.opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  made.memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  made.salt.resize(crypto_pwhash_SALTBYTES);
  made.nonce.resize(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
  // Salt and nonce are drawn afresh for each sealing, and the salt must be filled before the key
  // is derived from it.
  randombytes_buf(made.salt.data(), made.salt.size());
  randombytes_buf(made.nonce.data(), made.nonce.size());
  Wiped key(crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
  if (!deriveSealingKey(made, digest, &key)) return false;
  made.ciphertext.resize(seed.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  unsigned long long length = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char *>(made.ciphertext.data()), &length,
                                             bytesOf(seed), seed.size(), bytesOf(publicKey), publicKey.size(),
                                             nullptr, bytesOf(made.nonce), key.data());
  *sealed = std::move(made);
  return true;
}

bool unsealKey(const SealedKey &sealed, const PasswordDigest &digest, std::string_view publicKey, std::string *seed) {
  // Comes before the derivation, so unfit parameters cost no Argon2 run.
  if (!sealParametersFit(sealed) || !cryptoReady()) return false;
  Wiped key(crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
  if (!deriveSealingKey(sealed, digest, &key)) return false;
  std::string opened(kKeySeedSize, '\0');
  unsigned long long length = 0;
  // The tag covers the ciphertext and the public key, so a wrong password and a changed file look
  // alike here.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char *>(opened.data()), &length, nullptr,
                                                 bytesOf(sealed.ciphertext), sealed.ciphertext.size(),
                                                 bytesOf(publicKey), publicKey.size(), bytesOf(sealed.nonce),
                                                 key.data()) != 0 ||
      length != kKeySeedSize) {
    sodium_memzero(opened.data(), opened.size());
    return false;
  }
  *seed = std::move(opened);
  return true;
}

std::string toBase64(std::string_view bytes) {
  cryptoReady();
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  // The library's length includes a terminator: 32 bytes need 45, and the resize below trims the
  // text to 44 characters.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytesOf(bytes), bytes.size(), variant);
  text.resize(std::strlen(text.c_str()));
  return text;
}

bool fromBase64(std::string_view text, std::string *bytes) {
  cryptoReady();
  // Room for the decoded bytes with some to spare: 44 characters give 44 * 3 / 4 + 3 = 36, of
  // which a key fills 32.
  std::string out(text.size() * 3 / 4 + 3, '\0');
  size_t length = 0;
  const char *end = nullptr;
  // Because end is passed, the library can succeed after stopping at a foreign character, so
  // comparing end with the text's end is what rejects trailing matter. No characters are skipped,
  // so line breaks fail too.
  if (sodium_base642bin(reinterpret_cast<unsigned char *>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return false;
  out.resize(length);
  *bytes = std::move(out);
  return true;
}

}  // namespace notesrt
