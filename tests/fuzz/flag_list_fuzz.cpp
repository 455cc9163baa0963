// Fuzz target: flag lists as REXX programs write them, through the parser of
// every flag table (the first byte chooses the table) and the font-identifier
// parser. Properties: no crash or leak; a failing parse leaves 0; a list that
// parses renders, for a bit-set table, to names that parse to the same value.
#include <cstdint>
#include <string>

#include "package/core/error_context.h"
#include "package/core/flag_names.h"
#include "package/core/flag_tables.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const auto tables = talvorin::allFlagTables();
  const talvorin::FlagTable &table = *tables[data[0] % tables.size()];
  const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);  // cut at a NUL by the parser
  int32_t value = -1;
  if (&table == &talvorin::kFontIds) {
    if (talvorin::parseFontId(text.c_str(), &value) != 0) FUZZ_REQUIRE(value == 0);
  } else if (talvorin::parseFlagList(table, text.c_str(), &value) != 0) {
    FUZZ_REQUIRE(value == 0);
  } else if (table.mode == talvorin::RenderMode::BitSet) {
    std::string names;
    if (talvorin::renderFlags(table, value, &names) == talvorin::kRenderOk) {
      int32_t again = -1;
      FUZZ_REQUIRE(talvorin::parseFlagList(table, names.c_str(), &again) == 0);
      FUZZ_REQUIRE(again == value);
    }
  } else if (table.mode != talvorin::RenderMode::NotRendered) {
    std::string names;
    talvorin::renderFlags(table, value, &names);
  }
  talvorin::resetErrorState();
  return 0;
}
