// Patterns of @Matches and @Like: parsed into a list of atoms and matched by
// stepping a set of states over the text, so matching takes at most
// (characters x atoms) steps, never backtracking. Matching is case-sensitive
// and counts characters as UTF-8 code points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace notesrt::formula {

struct PatternAtom {
  enum class Kind : unsigned char { Literal, Any, Set } kind = Kind::Literal;
  bool negated = false;  // Literal or Set: any character but these
  bool repeated = false;  // zero or more of it
  std::uint32_t character = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // Set: inclusive ranges
};

using Pattern = std::vector<PatternAtom>;

// @Matches: C itself, ? any character, * any run, {ABC} {A-Z} one of a set,
// {!ABC} none of it, !C any but C, +C any number of C (also +? +{..}),
// \C the character C itself. False for a malformed pattern (an unclosed set).
bool parseMatchesPattern(std::string_view text, Pattern &out);

// @Like: % any run, _ any character, escape (when given) makes the next
// character itself.
Pattern parseLikePattern(std::string_view text, std::optional<std::uint32_t> escape);

// Whether all of text matches; steps is the work done (for the budget).
bool patternMatches(const Pattern &pattern, std::string_view text, std::size_t &steps);

// The code points of UTF-8 text (a stray byte stands for itself).
std::vector<std::uint32_t> codePoints(std::string_view text);
// The code point at text[i]; advances i past it (i < text.size()).
std::uint32_t nextCodePoint(std::string_view text, std::size_t &i);

}  // namespace notesrt::formula
