// SHA-256, HMAC-SHA-256 and the PBKDF2 construction over it for the ID files'
// password hashes, on libsodium: the hash and the MAC are the library's; this
// file only chains HMAC rounds as PBKDF2 defines them. PBKDF2 keys the HMAC
// once and copies the keyed state for every round. Random bytes and the
// constant-time comparison are libsodium's too.
#include "notes/identity/password_hash.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace notesrt {

namespace {

// libsodium must be initialised once before use; sodium_init is thread-safe
// and may be called again. It fails only when no random source can be opened.
bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

const unsigned char *bytesOf(std::string_view text) { return reinterpret_cast<const unsigned char *>(text.data()); }

}  // namespace

Sha256Digest sha256(std::string_view data) {
  sodiumReady();
  Sha256Digest digest{};
  crypto_hash_sha256(digest.data(), bytesOf(data), data.size());
  return digest;
}

Sha256Digest hmacSha256(std::string_view key, std::string_view data) {
  sodiumReady();
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, bytesOf(key), key.size());
  crypto_auth_hmacsha256_update(&state, bytesOf(data), data.size());
  Sha256Digest digest{};
  crypto_auth_hmacsha256_final(&state, digest.data());
  sodium_memzero(&state, sizeof state);
  return digest;
}

std::string pbkdf2Sha256(std::string_view password, std::string_view salt, uint32_t iterations, size_t length) {
  sodiumReady();
  crypto_auth_hmacsha256_state keyed;
  crypto_auth_hmacsha256_init(&keyed, bytesOf(password), password.size());
  auto mac = [&keyed](const unsigned char *data, size_t size) {
    crypto_auth_hmacsha256_state state = keyed;
    crypto_auth_hmacsha256_update(&state, data, size);
    Sha256Digest digest{};
    crypto_auth_hmacsha256_final(&state, digest.data());
    sodium_memzero(&state, sizeof state);
    return digest;
  };
  std::string derived;
  derived.reserve(length);
  for (uint32_t blockIndex = 1; derived.size() < length; ++blockIndex) {
    std::string first(salt);
    for (int shift = 24; shift >= 0; shift -= 8) first.push_back(static_cast<char>((blockIndex >> shift) & 0xFF));
    Sha256Digest u = mac(bytesOf(first), first.size());
    Sha256Digest block = u;
    for (uint32_t round = 1; round < iterations; ++round) {
      u = mac(u.data(), u.size());
      for (size_t i = 0; i < block.size(); ++i) block[i] ^= u[i];
    }
    const size_t take = std::min(block.size(), length - derived.size());
    derived.append(reinterpret_cast<const char *>(block.data()), take);
  }
  sodium_memzero(&keyed, sizeof keyed);
  return derived;
}

bool equalInConstantTime(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool randomBytes(size_t length, std::string *out) {
  if (!sodiumReady()) return false;
  std::string bytes(length, '\0');
  randombytes_buf(bytes.data(), length);
  *out = std::move(bytes);
  return true;
}

std::string toHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 0xF]);
  }
  return hex;
}

bool fromHex(std::string_view hex, std::string *bytes) {
  if (hex.size() % 2 != 0) return false;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = value(hex[i]), low = value(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<char>(high << 4 | low));
  }
  *bytes = std::move(out);
  return true;
}

}  // namespace notesrt
