// The error sink of the record builders inside a filter library. The
// builders (package/richtext/cd_builders.cpp) report a refused value through
// addErrorText and setErrorCode; in a filter nothing publishes those texts,
// and the writer only gives values within the builders' limits, so they are
// kept for the last failure and otherwise dropped.
#include <cstdint>
#include <string>

namespace talvorin {

namespace {
thread_local std::string lastText;
thread_local int32_t lastCode = 0;
}  // namespace

void addErrorText(const char *text) { lastText = text != nullptr ? text : ""; }
void setErrorCode(int32_t code) {
  if (lastCode == 0) lastCode = code;
}
int32_t callErrorCode() { return lastCode; }

}  // namespace talvorin
