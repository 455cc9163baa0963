// Soundex codes against known values of the American rules: h and w do not
// separate, vowels do, the first letter's own code counts, non-letters are
// ignored, and a text without letters has no code.
#include <string>

#include <gtest/gtest.h>

#include "notes/api/names.h"
#include "notes/api/status.h"

namespace {

// Returns the code for a text whose length is passed explicitly. The buffer starts as xxxx, so a
// call that succeeds without writing a code does not match any expected value, not even the empty
// one.
std::string soundex(const std::string &text) {
  char code[SOUNDEX_CODE_SIZE] = "xxxx";
  EXPECT_EQ(OSSoundex(text.data(), static_cast<WORD>(text.size()), code), NOERROR);
  return code;
}

TEST(Soundex, KnownCodes) {
  const struct {
    const char *text;
    const char *code;
  } cases[] = {
      {"Robert", "R163"},     {"Rupert", "R163"},      {"Rubin", "R150"},      {"Ashcraft", "A261"},
      {"Ashcroft", "A261"},   {"Tymczak", "T522"},     {"Pfister", "P236"},    {"Honeyman", "H555"},
      {"Lee", "L000"},        {"Gutierrez", "G362"},   {"Jackson", "J250"},    {"Washington", "W252"},
      {"Smith", "S530"},      {"Smyth", "S530"},       {"Lloyd", "L300"},      {"Euler", "E460"},
      {"Ellery", "E460"},     {"Gauss", "G200"},       {"Ghosh", "G200"},      {"Hilbert", "H416"},
      {"Heilbronn", "H416"},  {"Knuth", "K530"},       {"Kant", "K530"},       {"Ladd", "L300"},
      {"Lukasiewicz", "L222"}, {"Lissajous", "L222"},  {"Burroughs", "B620"},  {"Burrows", "B620"},
      {"robert", "R163"},     {"ROBERT", "R163"},      {"O'Hara", "O600"},     {"van Dyke", "V532"},
      {"  Robert  ", "R163"}, {"M\xc3\xbcller", "M460"}, {"A", "A000"},        {"Aeiouy", "A000"},
      {"Bb", "B000"},         {"Bwb", "B000"},         {"Bab", "B100"},        {"12 Robert", "R163"},
      {"", ""},               {"1234", ""},            {"--", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(soundex(c.text), c.code) << c.text;
}

TEST(Soundex, LengthBoundsTheTextAndNullIsEmpty) {
  char code[SOUNDEX_CODE_SIZE] = "xxxx";
  EXPECT_EQ(OSSoundex("RobertXYZ", 6, code), NOERROR);
  EXPECT_STREQ(code, "R163");
  EXPECT_EQ(OSSoundex("Robert", 0, code), NOERROR);
  EXPECT_STREQ(code, "");
  // A null text is taken as empty whatever length comes with it; a null code buffer is refused.
  EXPECT_EQ(OSSoundex(nullptr, 5, code), NOERROR);
  EXPECT_STREQ(code, "");
  EXPECT_EQ(OSSoundex("Robert", 6, nullptr), ERR_BAD_PARAMETER);
}

}  // namespace
