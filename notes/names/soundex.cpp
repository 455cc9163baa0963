// The Soundex code of a text, as OSSoundex in names.h describes it: the
// American rules, in which h and w do not separate letters of one code while
// vowels (and y) do. One table of the 26 letters' digits.
#include <cstring>

#include "notes/api/names.h"
#include "notes/api/status.h"

namespace {

// Digit of each letter a to z; '0' for the vowels and y, 'h' for h and w
// (ignored without separating).
constexpr char kLetterDigits[] = "01230120022455012623010202";
static_assert(sizeof kLetterDigits == 27);

char letterDigit(char upperLetter) {
  const char digit = kLetterDigits[upperLetter - 'A'];
  return (upperLetter == 'H' || upperLetter == 'W') ? 'h' : digit;
}

char upperLetter(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return (c >= 'A' && c <= 'Z') ? c : '\0';
}

}  // namespace

NOTESAPI STATUS OSSoundex(const char *text, WORD textLength, char *retCode) {
  if (retCode == nullptr) return ERR_BAD_PARAMETER;
  std::memset(retCode, 0, SOUNDEX_CODE_SIZE);
  if (text == nullptr) return NOERROR;
  int written = 0;
  char previous = '\0';  // digit of the last letter coded or skipped, '0' after a vowel
  for (WORD i = 0; i < textLength && written < 4; ++i) {
    const char letter = upperLetter(text[i]);
    if (letter == '\0') continue;
    const char digit = letterDigit(letter);
    if (written == 0) {
      retCode[written++] = letter;
      previous = digit == 'h' ? '0' : digit;
      continue;
    }
    if (digit == 'h') continue;
    if (digit != '0' && digit != previous) retCode[written++] = digit;
    previous = digit;
  }
  if (written == 0) return NOERROR;
  while (written < 4) retCode[written++] = '0';
  return NOERROR;
}
