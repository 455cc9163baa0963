// Fuzz target: time-date text through ConvertTextToTIMEDATE and
// ConvertTextToTIMEDATEPAIR with text formats chosen by the first four bytes.
// Properties: no crash or leak; the text pointer only ever moves forward and
// stays inside the text; a value read is one the runtime can write as text.
#include <cstdint>
#include <string>

#include "notes/api/status.h"
#include "notes/api/timedate.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4 || size - 4 > 0xFFFF) return 0;
  TFMT format;
  format.Date = data[0] % 5;  // one past the last valid value: a bad format must be a status
  format.Time = data[1] % 3;
  format.Zone = data[2] % 4;
  format.Structure = data[3] % 5;
  const TFMT *chosen = (data[0] & 0x80) ? nullptr : &format;
  std::string text(reinterpret_cast<const char *>(data) + 4, size - 4);
  char *start = text.data();
  char *cursor = start;
  TIMEDATE value{};
  STATUS status = ConvertTextToTIMEDATE(nullptr, chosen, &cursor, static_cast<WORD>(text.size()), &value);
  FUZZ_REQUIRE(cursor >= start && cursor <= start + text.size());
  if (status == NOERROR) {
    char buffer[MAXALPHATIMEDATE + 1];
    WORD length = 0;
    const STATUS written = ConvertTIMEDATEToText(nullptr, nullptr, &value, buffer, MAXALPHATIMEDATE, &length);
    FUZZ_REQUIRE(written == NOERROR || written == ERR_TD_WILDCARD);
    FUZZ_REQUIRE(length <= MAXALPHATIMEDATE);
  } else {
    FUZZ_REQUIRE(cursor == start);
  }
  cursor = start;
  TIMEDATE_PAIR pair{};
  status = ConvertTextToTIMEDATEPAIR(nullptr, chosen, &cursor, static_cast<WORD>(text.size()), &pair);
  FUZZ_REQUIRE(cursor >= start && cursor <= start + text.size());
  return 0;
}
