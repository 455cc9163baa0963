// The hash primitives against published test vectors: SHA-256 (FIPS 180-2
// examples), HMAC-SHA-256 (RFC 4231) and PBKDF2-HMAC-SHA-256.
#include <string>

#include <gtest/gtest.h>

#include "notes/identity/password_hash.h"

namespace {

using notesrt::toHex;

// Checks the hash, key derivation, hex, comparison and random helpers directly, without a data
// directory or a running runtime. Results are turned into lower-case hex and compared with known
// answers. A digest is a fixed array and goes through hex, while the PBKDF2 result goes straight
// to toHex. The last test covers toHex itself, on which the vector tests rely.
std::string hex(const notesrt::Sha256Digest &digest) {
  return toHex(std::string_view(reinterpret_cast<const char *>(digest.data()), digest.size()));
}

TEST(PasswordHash, Sha256Vectors) {
  // The 56-byte message leaves no room in its 64-byte block for the padding and length, so a
  // second block is needed. The million letters fill 1000000 / 64 = 15625 blocks exactly, so their
  // padding gets a block of its own.
  const struct {
    std::string data;
    const char *digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto &c : cases) EXPECT_EQ(hex(notesrt::sha256(c.data)), c.digest) << c.data.size();
}

TEST(PasswordHash, HmacVectors) {
  // The last key has 131 bytes, more than the 64-byte block, so HMAC has to hash it before use.
  const struct {
    std::string key, data;
    const char *mac;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto &c : cases) EXPECT_EQ(hex(notesrt::hmacSha256(c.key, c.data)), c.mac) << c.data;
}

TEST(PasswordHash, Pbkdf2Vectors) {
  // The first rows change only the iteration count. The last asks for 40 bytes, more than one
  // 32-byte digest, so a second block is derived and cut to 8 bytes.
  const struct {
    std::string password, salt;
    uint32_t iterations;
    size_t length;
    const char *key;
  } cases[] = {
      {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(toHex(notesrt::pbkdf2Sha256(c.password, c.salt, c.iterations, c.length)), c.key) << c.iterations;
}

TEST(PasswordHash, HexAndComparison) {
  std::string bytes;
  EXPECT_TRUE(notesrt::fromHex("00ff7A", &bytes));
  // The length is explicit because the first byte is zero and would otherwise end the string.
  EXPECT_EQ(bytes, std::string("\x00\xff\x7a", 3));
  // Upper-case digits are accepted on input, but output is lower case.
  EXPECT_EQ(toHex(bytes), "00ff7a");
  // An odd number of digits, one bad digit after a good one, and two bad digits.
  for (const char *bad : {"0", "0g", "zz"}) EXPECT_FALSE(notesrt::fromHex(bad, &bytes)) << bad;
  EXPECT_TRUE(notesrt::equalInConstantTime("abc", "abc"));
  EXPECT_FALSE(notesrt::equalInConstantTime("abc", "abd"));
  // Equal as far as the shorter one goes, so the length has to count as well.
  EXPECT_FALSE(notesrt::equalInConstantTime("abc", "ab"));
  std::string first, second;
  ASSERT_TRUE(notesrt::randomBytes(16, &first));
  ASSERT_TRUE(notesrt::randomBytes(16, &second));
  EXPECT_EQ(first.size(), 16u);
  // Two honest draws of 16 bytes agree with a chance of 1 in 2^128, so a match means the source
  // repeats itself.
  EXPECT_NE(first, second);
}

}  // namespace
