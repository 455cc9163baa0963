// The result-code families and the ZEPHLINK_LAST_ERROR form the driver checks
// every call against; the texts are the ones the dispatcher publishes.
#include "tests/robustness/call_checks.h"

#include <cctype>

namespace talvorin::robustness {

namespace {

// The highest position that resultFamilyProblem accepts in a 200000 or 300000 code.
constexpr int kArgumentsReachingWorker = 19;  // after the operation name
constexpr const char *kPreviousFailed = "Previous function terminated with a non-zero return code.";

struct Family {
  int64_t low;
  int64_t high;  // inclusive
  const char *text;
};

// The ranges do not overlap, so each code has at most one family. Negative codes and the gaps,
// such as 65536 to 69999 or 70007 to 70999, have none.
constexpr Family kFamilies[] = {
    {0, 65535, ""},
    {70000, 70000, "Must use NOTESINIT before any other Notes API function."},
    {70001, 70001, "Notes already initialized, recommend using NotesTerm and then NotesInit"},
    {70002, 70002, "Invalid function, function not found in table"},
    {70003, 70003, "Notes Terminated, but DB_IDs were left open, API closed them"},
    {70004, 70004, "Internal Rexx error 1 adding db_ID to a list"},
    {70005, 70005, "Internal Rexx error 2 removing a db_ID from a list"},
    {70006, 70006, "Bad Buffer returned from LOTUS NOTES!!!"},
    {71000, 71799, "UNKNOWN REXX ERROR"},
    {100000, 199999, "Not enough parameters to the function"},
    {200000, 299999, "Error setting a REXX variable name specified in parameter: "},
    {300000, 399999, "Bad Parameter: "},
    {400000, 499999, "Memory error"},
};

// Returns a pointer into the constant table, or null for a code in a gap; callers must test it
// before use.
const Family *familyOf(int64_t code) {
  for (const Family &family : kFamilies)
    if (code >= family.low && code <= family.high) return &family;
  return nullptr;
}

}  // namespace

// Accepts only the plain decimal form of a 32-bit integer: no blanks, plus sign or leading zeros.
std::optional<int64_t> parseResultCode(const std::string &text) {
  size_t at = 0;
  if (!text.empty() && text[0] == '-') at = 1;
  // Eleven characters is the length of "-2147483648". The limit also keeps the digits far below
  // int64_t overflow, so the range can be tested after the loop.
  if (at == text.size() || text.size() > 11) return std::nullopt;
  if (text[at] == '0' && text.size() > at + 1) return std::nullopt;
  int64_t value = 0;
  for (size_t i = at; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  if (at == 1) value = -value;
  // Tested after the sign is applied, so that -2147483648 passes while 2147483648 is refused.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  if (at == 1 && value == 0) return std::nullopt;  // "-0"
  return value;
}

std::string resultFamilyProblem(int64_t code) {
  const Family *family = familyOf(code);
  if (family == nullptr) return "code " + std::to_string(code) + " is in no documented family";
  if (family->low == 200000 || family->low == 300000) {
    // The last five digits are the argument position: 300005 names argument 5, while 200000 gives
    // 0 and 300020 gives 20, and both are reported.
    const int64_t position = code % 100000;
    if (position < 1 || position > kArgumentsReachingWorker)
      return "code " + std::to_string(code) + " names argument " + std::to_string(position) +
             ", which no call can pass";
  }
  return "";
}

std::string familyText(int64_t code) {
  if (code <= 65535) return "";
  const Family *family = familyOf(code);
  // Some codes without a family still have a text: 70007 yields this one, although
  // resultFamilyProblem reports the code.
  if (family == nullptr) return code >= 500000 || (code > 65535 && code < 100000) ? "UNKNOWN REXX ERROR" : "";
  std::string text = family->text;
  // The position completes the text, so 300005 gives "Bad Parameter: 5".
  if (family->low == 200000 || family->low == 300000) text += std::to_string(code % 100000);
  return text;
}

std::vector<std::string> lastErrorProblems(const LastErrorStem &stem, const std::string &result,
                                           const std::string &operation, bool handlerRan) {
  std::vector<std::string> problems;
  // The declared return type makes this a reference, and the static empty value gives it something
  // lasting to refer to when an index is past the stem.
  const auto line = [&](size_t i) -> const std::optional<std::string> & {
    static const std::optional<std::string> unset;
    return i < stem.lines.size() ? stem.lines[i] : unset;
  };
  if (!line(0)) {
    if (result != "0") problems.push_back("ZEPHLINK_LAST_ERROR.0 is not set after result " + result);
    return problems;
  }
  const std::optional<int64_t> count = parseResultCode(*line(0));
  if (!count || *count < 1) {
    problems.push_back("ZEPHLINK_LAST_ERROR.0 is not a count of at least 1: <" + *line(0) + ">");
    return problems;
  }
  for (int64_t i = 1; i <= *count; ++i) {
    if (!line(static_cast<size_t>(i))) {
      problems.push_back("ZEPHLINK_LAST_ERROR." + std::to_string(i) + " is not set, line 0 counts " +
                         std::to_string(*count));
      return problems;
    }
  }
  if (line(static_cast<size_t>(*count) + 1))
    problems.push_back("ZEPHLINK_LAST_ERROR." + std::to_string(*count + 1) + " is set beyond the count");
  if (*line(1) != result) problems.push_back("ZEPHLINK_LAST_ERROR.1 <" + *line(1) + "> is not the result " + result);
  const std::optional<int64_t> code = parseResultCode(result);
  if (code && *code > 65535) {
    const std::string wanted = familyText(*code);
    if (*count < 2 || *line(2) != wanted)
      problems.push_back("ZEPHLINK_LAST_ERROR.2 is not <" + wanted + ">");
  }
  // A handler that failed closes the stem with its name and the text that
  // refers to it. (One that returned 0 after recording a code has no such
  // lines: the recorded code became the result when it was published.)
  if (handlerRan && code && *code != 0 && *count >= 2) {
    const size_t last = static_cast<size_t>(*count);
    for (size_t i = 2; i < last; ++i)
      if (*line(i) == kPreviousFailed) problems.push_back("<" + std::string(kPreviousFailed) + "> is not the last line");
    if (*line(last) == kPreviousFailed && (last < 3 || *line(last - 1) != operation))
      problems.push_back("the line before the last is not the operation name " + operation);
  }
  return problems;
}

}  // namespace talvorin::robustness
