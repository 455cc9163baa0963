// The @function and [keyword] tables. Rows are sorted by name without regard
// to case (checked at compile time) for binary search; ids are stored in
// compiled forms, so a row keeps its id for ever and new rows take new ids.
#include "notes/formula/functions.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "notes/formula/function_impls.h"

namespace notesrt::formula {

namespace {

// Looks up functions and keywords by name or by id in two constant tables. compareNames folds
// ASCII letters to upper case and compares bytes as unsigned; the compile-time order check and the
// binary search both rely on it, so they cannot disagree about the order. Id lookups use 256-slot
// arrays of pointers into the tables, built on first use. A keyword travels through evaluation as
// bracketed text, which keywordValue makes and keywordOf turns back into an id.
constexpr int compareNames(const char *a, const char *b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    if (x == 0) return 0;
  }
}

// No arguments is bit 0 set, not an empty mask; an empty mask would refuse every count.
constexpr ArityMask kNone = arity({0});
constexpr ArityMask kOne = arity({1});
constexpr ArityMask kTwo = arity({2});
constexpr ArityMask kThree = arity({3});

// Place follows the name and not the id: @Select has id 74 but stands between 54 and 55. Each mask
// lists the accepted counts, so arity({1, 3, 6}) is 2 + 8 + 64 = 0x4A. Counts from 31 up share one
// bit, so @If takes 3, 5, 7 and so on, but also 32.
constexpr FunctionRow kFunctions[] = {
    {"@Abs", 1, kOne, kPlainArguments, fnAbs},
    {"@Adjust", 2, arity({7}), kPlainArguments, fnAdjust},
    {"@All", 3, kNone, kPlainArguments, fnAll},
    {"@Begins", 4, kTwo, kPlainArguments, fnBegins},
    {"@Char", 5, kOne, kPlainArguments, fnChar},
    {"@Contains", 6, kTwo, kPlainArguments, fnContains},
    {"@Created", 7, kNone, kPlainArguments, fnCreated},
    {"@Date", 8, arity({1, 3, 6}), kPlainArguments, fnDate},
    {"@Day", 9, kOne, kPlainArguments, fnDay},
    {"@DbName", 10, kNone, kPlainArguments, fnDbName},
    {"@DbTitle", 11, kNone, kPlainArguments, fnDbTitle},
    {"@DocumentUniqueID", 12, kNone, kPlainArguments, fnDocumentUniqueID},
    {"@Elements", 13, kOne, kPlainArguments, fnElements},
    {"@Ends", 14, kTwo, kPlainArguments, fnEnds},
    {"@Error", 15, kNone, kPlainArguments, fnError},
    {"@Explode", 16, arity({1, 2, 3, 4}), kPlainArguments, fnExplode},
    {"@False", 17, kNone, kPlainArguments, fnFalse},
    {"@Hour", 18, kOne, kPlainArguments, fnHour},
    {"@If", 19, arityOdd(3), kTakesErrors, fnIf},
    {"@Implode", 20, arity({1, 2}), kPlainArguments, fnImplode},
    {"@Integer", 21, kOne, kPlainArguments, fnInteger},
    {"@IsAvailable", 22, kOne, kFieldNameArgument, fnIsAvailable},
    {"@IsError", 23, kOne, kTakesErrors, fnIsError},
    {"@IsMember", 24, kTwo, kPlainArguments, fnIsMember},
    {"@IsNotMember", 25, kTwo, kPlainArguments, fnIsNotMember},
    {"@IsNumber", 26, kOne, kPlainArguments, fnIsNumber},
    {"@IsResponseDoc", 27, kNone, kPlainArguments, fnIsResponseDoc},
    {"@IsText", 28, kOne, kPlainArguments, fnIsText},
    {"@IsTime", 29, kOne, kPlainArguments, fnIsTime},
    {"@IsUnavailable", 30, kOne, kFieldNameArgument, fnIsUnavailable},
    {"@Left", 31, kTwo, kPlainArguments, fnLeft},
    {"@LeftBack", 32, kTwo, kPlainArguments, fnLeftBack},
    {"@Length", 33, kOne, kPlainArguments, fnLength},
    {"@Like", 34, arity({2, 3}), kPlainArguments, fnLike},
    {"@Lowercase", 35, kOne, kPlainArguments, fnLowercase},
    {"@Matches", 36, kTwo, kPlainArguments, fnMatches},
    {"@Max", 37, arity({1, 2}), kPlainArguments, fnMax},
    {"@Member", 38, kTwo, kPlainArguments, fnMember},
    {"@Middle", 39, kThree, kPlainArguments, fnMiddle},
    {"@Min", 40, arity({1, 2}), kPlainArguments, fnMin},
    {"@Minute", 41, kOne, kPlainArguments, fnMinute},
    {"@Modified", 42, kNone, kPlainArguments, fnModified},
    {"@Month", 43, kOne, kPlainArguments, fnMonth},
    {"@Name", 44, kTwo, kPlainArguments, fnName},
    {"@NewLine", 45, kNone, kPlainArguments, fnNewLine},
    {"@NoteID", 46, kNone, kPlainArguments, fnNoteID},
    {"@Now", 47, kNone, kPlainArguments, fnNow},
    {"@ProperCase", 48, kOne, kPlainArguments, fnProperCase},
    {"@Replace", 49, kThree, kPlainArguments, fnReplace},
    {"@ReplaceSubstring", 50, kThree, kPlainArguments, fnReplaceSubstring},
    {"@Right", 51, kTwo, kPlainArguments, fnRight},
    {"@RightBack", 52, kTwo, kPlainArguments, fnRightBack},
    {"@Round", 53, arity({1, 2}), kPlainArguments, fnRound},
    {"@Second", 54, kOne, kPlainArguments, fnSecond},
    {"@Select", 74, arityAtLeast(2), kTakesErrors, fnSelect},
    {"@Sort", 55, arity({1, 2}), kPlainArguments, fnSort},
    {"@Subset", 56, kTwo, kPlainArguments, fnSubset},
    {"@Sum", 57, arityAtLeast(1), kPlainArguments, fnSum},
    {"@Text", 58, arity({1, 2}), kPlainArguments, fnText},
    {"@TextToNumber", 59, kOne, kPlainArguments, fnTextToNumber},
    {"@TextToTime", 60, kOne, kPlainArguments, fnTextToTime},
    {"@Time", 72, arity({1, 3, 6}), kPlainArguments, fnTime},
    {"@Today", 61, kNone, kPlainArguments, fnToday},
    {"@Tomorrow", 62, kNone, kPlainArguments, fnTomorrow},
    {"@ToNumber", 73, kOne, kPlainArguments, fnToNumber},
    {"@Trim", 63, kOne, kPlainArguments, fnTrim},
    {"@True", 64, kNone, kPlainArguments, fnTrue},
    {"@Unique", 65, kOne, kPlainArguments, fnUnique},
    {"@Uppercase", 66, kOne, kPlainArguments, fnUppercase},
    {"@UserName", 67, kNone, kPlainArguments, fnUserName},
    {"@Weekday", 68, kOne, kPlainArguments, fnWeekday},
    {"@Word", 69, kThree, kPlainArguments, fnWord},
    {"@Year", 70, kOne, kPlainArguments, fnYear},
    {"@Yesterday", 71, kNone, kPlainArguments, fnYesterday},
};

// Names stand without brackets, and a prefix sorts before longer names, so C precedes Canonicalize
// and CN. No id is 0, which leaves 0 free to mean "no keyword" in keywordOf.
constexpr KeywordRow kKeywords[] = {
    {"Abbreviate", kKeywordAbbreviate}, {"Ascending", kKeywordAscending}, {"C", kKeywordC},
    {"Canonicalize", kKeywordCanonicalize}, {"CN", kKeywordCN},       {"Descending", kKeywordDescending},
    {"O", kKeywordO},                     {"OU1", kKeywordOU1},       {"OU2", kKeywordOU2},
    {"OU3", kKeywordOU3},                 {"OU4", kKeywordOU4},
};

template <class Row, std::size_t N>
constexpr bool sortedByName(const Row (&rows)[N]) {
  // Equal neighbours fail as well, so two names that differ only in case do not compile.
  for (std::size_t i = 1; i < N; ++i)
    if (compareNames(rows[i - 1].name, rows[i].name) >= 0) return false;
  return true;
}
// A row out of order would make the binary search miss names that are in the table.
static_assert(sortedByName(kFunctions), "the @function table must be sorted by name");
static_assert(sortedByName(kKeywords), "the keyword table must be sorted by name");

template <class Row, std::size_t N>
const Row *findByName(const Row (&rows)[N], std::string_view name) {
  // The copy supplies the terminating NUL that compareNames needs, since a string_view need not
  // have one.
  std::string key(name);
  const Row *row = std::lower_bound(std::begin(rows), std::end(rows), key, [](const Row &r, const std::string &k) {
    return compareNames(r.name, k.c_str()) < 0;
  });
  // lower_bound gives the first row not below the key, which need not be a match: "@Foo" lands on
  // "@Hour" and must be rejected.
  if (row == std::end(rows) || compareNames(row->name, key.c_str()) != 0) return nullptr;
  return row;
}

template <class Row, std::size_t N>
std::array<const Row *, 256> indexById(const Row (&rows)[N]) {
  // Value-initialised, so ids without a row stay nullptr. With 256 slots, every uint8_t is a valid
  // index.
  std::array<const Row *, 256> index{};
  // Ids must be unique within a table; of two rows with the same id, only the later could be found
  // here.
  for (const Row &row : rows) index[row.id] = &row;
  return index;
}

}  // namespace

const FunctionRow *findFunction(std::string_view name) {
  // compareNames stops at the first NUL, so without this test "@Abs" followed by a NUL and more
  // characters would match @Abs.
  if (name.find('\0') != std::string_view::npos) return nullptr;
  return findByName(kFunctions, name);
}

const KeywordRow *findKeyword(std::string_view name) {
  // The same guard matters here because keywordOf passes in text taken from values at run time.
  if (name.find('\0') != std::string_view::npos) return nullptr;
  return findByName(kKeywords, name);
}

const FunctionRow *functionById(std::uint8_t id) {
  // The index is built once, on the first call, and C++ makes that initialisation thread-safe.
  static const std::array<const FunctionRow *, 256> index = indexById(kFunctions);
  return index[id];
}

const KeywordRow *keywordById(std::uint8_t id) {
  static const std::array<const KeywordRow *, 256> index = indexById(kKeywords);
  return index[id];
}

std::size_t functionCount() { return std::size(kFunctions); }
// Not range-checked: index must be below functionCount().
const FunctionRow &functionAt(std::size_t index) { return kFunctions[index]; }

// Round trip: keywordOf applied to this value gives row.id again.
Value keywordValue(const KeywordRow &row) { return Value::text(std::string("[") + row.name + "]"); }

std::uint8_t keywordOf(const Value &v) {
  // Only a single text can be a keyword; a list of two keywords gives 0.
  if (v.kind() != ValueKind::Text || v.size() != 1) return 0;
  const std::string &s = v.texts()[0];
  // The shortest keyword is "[C]", three characters. The size test comes first, so front() and
  // back() are never called on an empty string.
  if (s.size() < 3 || s.front() != '[' || s.back() != ']') return 0;
  // Case does not matter: "[cn]" becomes "cn" and finds CN. Any text of this shape counts, whether
  // or not keywordValue made it.
  const KeywordRow *row = findKeyword(std::string_view(s).substr(1, s.size() - 2));
  return row != nullptr ? row->id : 0;
}

// An empty result means the kind is right. Otherwise callers return the contained error as their
// own result.
std::optional<Value> expectKind(const Value &v, ValueKind kind) {
  if (v.kind() == kind) return std::nullopt;
  switch (kind) {
    case ValueKind::Number: return Value::error(kNumberExpected);
    case ValueKind::Time: return Value::error(kTimeExpected);
    default: return Value::error(kTextExpected);
  }
}

}  // namespace notesrt::formula
