// The cryptography of certified ID files, all of it libsodium's: Ed25519 key
// pairs and signatures, the password digest (keyed BLAKE2b), the sealing of a
// private key under a password (Argon2id, then XChaCha20-Poly1305 with the
// public key as associated data), and base64. Nothing here reads files or
// knows the ID file's text form (id_file.h). Pure functions, thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace notesrt {

inline constexpr size_t kPublicKeySize = 32;  // Ed25519
inline constexpr size_t kKeySeedSize = 32;    // the private key: the Ed25519 seed
inline constexpr size_t kSignatureSize = 64;
// The password digest a certifier context is given instead of the password:
// a format byte (1) and 48 bytes of keyed BLAKE2b of the password.
inline constexpr size_t kPasswordDigestSize = 49;
using PasswordDigest = std::array<uint8_t, kPasswordDigestSize>;

// The sealing parameters stored with a sealed key, and their bounds on reading.
struct SealedKey {
  uint64_t opsLimit = 0;
  uint64_t memLimit = 0;
  std::string salt;        // crypto_pwhash_SALTBYTES
  std::string nonce;       // XChaCha20-Poly1305 nonce
  std::string ciphertext;  // the seed and its tag
};
bool sealParametersFit(const SealedKey &sealed);

// false only when libsodium cannot start (no random source).
bool cryptoReady();

// A fresh key pair: the seed (the private key) and its public key.
bool makeKeyPair(std::string *seed, std::string *publicKey);
// The public key of a seed; "" when the seed is not kKeySeedSize bytes.
std::string publicKeyOf(std::string_view seed);
// The detached signature of message under seed, and its check under publicKey.
std::string signMessage(std::string_view seed, std::string_view message);
bool verifySignature(std::string_view publicKey, std::string_view message, std::string_view signature);

PasswordDigest digestPassword(std::string_view password);
// Whether the digest is of the empty password (an ID without password).
bool isEmptyPasswordDigest(const PasswordDigest &digest);

// Seals seed under the digest, bound to publicKey. false when no memory or
// random bytes. unsealKey: false for a wrong password, or a sealed key that
// belongs to another public key or was changed.
bool sealKey(std::string_view seed, const PasswordDigest &digest, std::string_view publicKey, SealedKey *sealed);
bool unsealKey(const SealedKey &sealed, const PasswordDigest &digest, std::string_view publicKey, std::string *seed);

std::string toBase64(std::string_view bytes);
bool fromBase64(std::string_view text, std::string *bytes);

}  // namespace notesrt
