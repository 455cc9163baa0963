// The hashes of ID files: SHA-256 (libsodium's) for the check line, and the
// password hash of ID files of the earlier format, PBKDF2-HMAC-SHA-256
// (RFC 8018) over libsodium's HMAC-SHA-256, kept so that those files still
// verify (new IDs seal their key with id_crypto.h instead); a comparison that
// takes the same time for every mismatch. Pure functions, thread-safe. The
// file format is id_file.h's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace notesrt {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest sha256(std::string_view data);
Sha256Digest hmacSha256(std::string_view key, std::string_view data);

// PBKDF2 with HMAC-SHA-256: length bytes derived from password and salt in
// iterations rounds (iterations >= 1).
std::string pbkdf2Sha256(std::string_view password, std::string_view salt, uint32_t iterations, size_t length);

// Whether the two strings are equal, in time that depends on their lengths only.
bool equalInConstantTime(std::string_view a, std::string_view b);

// length bytes from the system's random source; false when it cannot give them.
bool randomBytes(size_t length, std::string *out);

// Lower-case hexadecimal of bytes, and back (false for anything but an even
// number of hexadecimal digits).
std::string toHex(std::string_view bytes);
bool fromHex(std::string_view hex, std::string *bytes);

}  // namespace notesrt
