// What the argument driver requires of every ZEPHLINK call's outcome: a result
// code of one of the documented families, and a ZEPHLINK_LAST_ERROR stem whose
// line 0 counts its lines, whose line 1 is the result and whose line 2 is the
// family's text for codes above 65535. Pure functions; the driver fetches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvorin::robustness {

// The result code of a result text, when the text is signed decimal without
// leading zeros or blanks and fits 32 bits; nullopt otherwise.
std::optional<int64_t> parseResultCode(const std::string &text);

// "" when code belongs to a documented family, else why not. An argument
// position (200000 + N, 300000 + N) must be one of the 19 that reach the worker.
std::string resultFamilyProblem(int64_t code);

// The line-2 text that codes above 65535 publish ("" for the others).
std::string familyText(int64_t code);

// ZEPHLINK_LAST_ERROR as the driver read it after a call: lines[i] is line i
// (nullopt: not set), for i from 0 to one past the count line 0 gives (or up
// to the driver's limit when line 0 is no count).
struct LastErrorStem {
  std::vector<std::optional<std::string>> lines;
};

// The problems of the stem for a call that returned result and whose handler
// ran (a call the dispatcher refused has no operation-name lines), in the
// order found; empty when the stem is well formed. A stem left unset is well
// formed only for result "0"; a failed handler's closing lines (its name,
// then "Previous function terminated ...") are the last two when present.
std::vector<std::string> lastErrorProblems(const LastErrorStem &stem, const std::string &result,
                                           const std::string &operation, bool handlerRan);

}  // namespace talvorin::robustness
