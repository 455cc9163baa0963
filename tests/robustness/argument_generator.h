// The hostile arguments of the argument driver: random counts, lengths and
// bytes, database and note IDs that are valid or stale, variable names that are
// too long or invalid, stems with missing, huge and wrongly typed tails, and
// flag lists with unknown names, rich-text values and stems in the rich-text
// stem layout. Knows no operation: every argument of every
// call is drawn from the same pools. Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace talvorin::robustness {

// What the session offers the generator: IDs it may hand out as valid or stale.
struct SessionValues {
  std::vector<std::string> openDatabaseIds;   // 2 bytes each, open in the worker
  std::vector<std::string> staleDatabaseIds;  // closed since they were opened
  std::vector<std::string> liveNoteIds;       // 4 bytes each, notes of the open databases
  std::vector<std::string> staleNoteIds;      // deleted notes (deletion stubs)
  std::vector<std::string> databasePaths;     // paths the data directory holds, and some it does not
};

// One argument: omitted (no value at all) or a byte string, possibly empty.
struct Argument {
  bool omitted = false;
  std::string bytes;
};

// A stem the driver sets in the REXX program before the call, whose name may
// appear among the arguments. tails maps a tail ("0", "3", "2.1") to its value;
// value, when set, is the stem's own variable (the name without tails).
struct PreparedStem {
  std::string name;
  std::optional<std::string> value;
  std::vector<std::pair<std::string, std::string>> tails;
};

struct GeneratedCall {
  std::vector<Argument> arguments;  // after the operation name
  std::vector<PreparedStem> stems;
};

class ArgumentGenerator {
 public:
  // maxLength bounds every argument and tail value (100 KB by default).
  ArgumentGenerator(uint64_t seed, size_t maxLength);

  // A call of 0 to 25 arguments drawn from every pool.
  GeneratedCall nextCall(const SessionValues &session);
  // A call like parent with one to three changes: an argument drawn again,
  // omitted, added, removed or with some bytes changed, or its stems drawn again.
  GeneratedCall mutate(const GeneratedCall &parent, const SessionValues &session);

  // Random helpers the driver shares (same stream, so a seed fixes them too).
  uint64_t next() { return random_(); }
  size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(random_() % n); }
  bool chance(unsigned percent) { return below(100) < percent; }

 private:
  std::string value(const SessionValues &session, int depth);
  std::string binary(size_t length);
  size_t length();
  std::string variableName();
  std::string stemName();
  std::string number();
  std::string flagList();
  std::string timeText();
  std::string formulaText();
  // Rich text: CD record streams (well formed, cut, or with hostile lengths)
  // and stems in the rich-text stem layout with tails of every element.
  std::string richStream();
  void richTextStem(PreparedStem *stem, const SessionValues &session);
  void richTextDocument(PreparedStem *stem);
  std::string richTail(size_t element, size_t tail, const SessionValues &session);
  std::string text(size_t length);
  PreparedStem stem(const std::string &name, const SessionValues &session);
  void prepareNamedStems(GeneratedCall *call, const SessionValues &session);
  template <typename T>
  const T &pick(const std::vector<T> &pool) { return pool[below(pool.size())]; }

  std::mt19937_64 random_;
  size_t maxLength_;
  std::vector<std::string> flagNames_;
};

// The stems the driver may prepare: the generator names only these, so that a
// driver can drop them before each call.
const std::vector<std::string> &preparedStemNames();

}  // namespace talvorin::robustness
