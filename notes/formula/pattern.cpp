// Parsing and matching @Matches and @Like patterns. The matcher keeps the set
// of pattern positions reachable after each character (a repeated atom may be
// skipped), which bounds its work by text length times pattern length.
#include "notes/formula/pattern.h"

#include <algorithm>

namespace notesrt::formula {

// Brings both pattern notations into one list of atoms, so that a single matcher serves them. The
// parsers turn the whole pattern into code points first and look ahead by index, while
// patternMatches decodes its text one character at a time; both go through nextCodePoint, so
// pattern and text are cut into characters alike. atomAccepts judges one character against one
// atom, and repetition is left to patternMatches.
std::uint32_t nextCodePoint(std::string_view s, std::size_t &i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  // A sequence cut short by the end of the text is read as a single byte, which keeps s[i + k]
  // below within bounds.
  if (i + length > s.size()) length = 1;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) length = 1;
  // The mask strips the length bits of the lead byte: for C3 A9 the length is 2, C3 & 1F = 3, and
  // the loop below makes 3 * 64 + 0x29 = 0xE9.
  std::uint32_t cp = length == 1 ? c : (c & (0xFF >> (length + 1)));
  for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += length;
  return cp;
}

namespace {

bool atomAccepts(const PatternAtom &atom, std::uint32_t c) {
  switch (atom.kind) {
    case PatternAtom::Kind::Any: return true;
    case PatternAtom::Kind::Literal: return (c == atom.character) != atom.negated;
    case PatternAtom::Kind::Set: {
      bool in = false;
      for (const auto &[low, high] : atom.ranges)
        if (c >= low && c <= high) in = true;
      return in != atom.negated;
    }
  }
  return false;
}

}  // namespace

std::vector<std::uint32_t> codePoints(std::string_view text) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < text.size();) out.push_back(nextCodePoint(text, i));
  return out;
}

bool parseMatchesPattern(std::string_view text, Pattern &out) {
  out.clear();
  const std::vector<std::uint32_t> p = codePoints(text);
  std::size_t i = 0;
  while (i < p.size()) {
    PatternAtom atom;
    // Tested before the prefixes, so a '*' that follows '+' or '!' is the character itself.
    if (p[i] == '*') {
      atom.kind = PatternAtom::Kind::Any;
      atom.repeated = true;
      out.push_back(atom);
      ++i;
      continue;
    }
    // A '+' or '!' that ends the pattern has nothing to apply to and becomes a literal. '+' is
    // looked for first: +!A repeats "not A", while !+A is "not +" followed by A.
    if (p[i] == '+' && i + 1 < p.size()) {
      atom.repeated = true;
      ++i;
    }
    if (p[i] == '!' && i + 1 < p.size()) {
      atom.negated = true;
      ++i;
    }
    if (p[i] == '?') {
      // !? is an empty set: it matches no character.
      atom.kind = atom.negated ? PatternAtom::Kind::Set : PatternAtom::Kind::Any;
      // Left set, it would turn the empty set into one that accepts every character.
      atom.negated = false;
      ++i;
    } else if (p[i] == '{') {
      atom.kind = PatternAtom::Kind::Set;
      ++i;
      if (i < p.size() && p[i] == '!') {
        // Flipped rather than set, so !{!AB} means the same as {AB}.
        atom.negated = !atom.negated;
        ++i;
      }
      while (i < p.size() && p[i] != '}') {
        std::uint32_t low = p[i++];
        if (low == '\\' && i < p.size()) low = p[i++];
        std::uint32_t high = low;
        // A '-' right before the closing brace forms no range: {A-} holds A and '-'.
        if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != '}') {
          high = p[i + 1];
          i += 2;
        }
        atom.ranges.emplace_back(low, high);
      }
      if (i >= p.size()) return false;
      ++i;
    } else {
      if (p[i] == '\\' && i + 1 < p.size()) ++i;
      atom.kind = PatternAtom::Kind::Literal;
      atom.character = p[i++];
    }
    out.push_back(std::move(atom));
  }
  return true;
}

Pattern parseLikePattern(std::string_view text, std::optional<std::uint32_t> escape) {
  Pattern out;
  const std::vector<std::uint32_t> p = codePoints(text);
  for (std::size_t i = 0; i < p.size(); ++i) {
    PatternAtom atom;
    // Tested before the wildcards: with escape '!', the pattern 5!%% is 5, the character %, then
    // any run.
    if (escape && p[i] == *escape && i + 1 < p.size()) {
      atom.character = p[++i];
    } else if (p[i] == '%') {
      atom.kind = PatternAtom::Kind::Any;
      atom.repeated = true;
    } else if (p[i] == '_') {
      atom.kind = PatternAtom::Kind::Any;
    } else {
      atom.character = p[i];
    }
    out.push_back(std::move(atom));
  }
  return out;
}

bool patternMatches(const Pattern &pattern, std::string_view text, std::size_t &steps) {
  const std::size_t m = pattern.size();
  // State i means that the first i atoms are satisfied. For A* on the text AB the set starts as
  // {0} and is {1, 2} after A and after B; state m = 2 is in it, so the text matches.
  std::vector<char> current(m + 1, 0), next(m + 1, 0);
  // Marks state i and the states reachable from it by skipping repeated atoms.
  auto reach = [&](std::vector<char> &set, std::size_t i) {
    for (; i <= m; ++i) {
      set[i] = 1;
      if (i == m || !pattern[i].repeated) break;
    }
  };
  reach(current, 0);
  steps = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::uint32_t c = nextCodePoint(text, at);
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (std::size_t i = 0; i < m; ++i) {
      ++steps;
      if (!current[i] || !atomAccepts(pattern[i], c)) continue;
      any = true;
      // A repeated atom keeps its own state for the next character; reach adds the states after
      // it.
      if (pattern[i].repeated) reach(next, i);
      else reach(next, i + 1);
    }
    if (!any) {
      // No state is left, so the rest cannot match; its bytes are charged although they are not
      // read.
      steps += text.size() - at;
      return false;
    }
    current.swap(next);
  }
  return current[m] != 0;
}

}  // namespace notesrt::formula
