// Fuzz target: arbitrary bytes as a rich-text value (the first byte chooses
// the conversion level) through the safe CD record walk and RichText2Stem's
// element writers into an in-memory variable pool, then Stem2RichText of the
// stem. Properties: the walk covers the bytes exactly, in forward steps, and
// never more steps than half the bytes plus one; writing the stem always
// succeeds; and when the stem builds a stream y, y's own stem builds y again.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "package/core/error_context.h"
#include "package/core/variable_pool_link.h"
#include "package/richtext/cd_walk.h"
#include "package/richtext/rich_stem.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The interpreter's part of the variable pool: upper-cased names, an unset
// variable fetched as its own name with flag 1.
class MemoryPool : public talvorin::VariablePoolLink {
 public:
  talvorin::PoolOutcome setVariable(const char *name, uint32_t nameLength, const char *value,
                                    uint32_t valueLength) override {
    variables[upper(name, nameLength)] = std::string(value, valueLength);
    return {};
  }
  talvorin::PoolOutcome fetchVariable(const char *name, uint32_t nameLength, talvorin::FetchedValue *out) override {
    const std::string key = upper(name, nameLength);
    auto found = variables.find(key);
    const bool set = found != variables.end();
    const std::string &text = set ? found->second : key;
    char *copy = new char[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    *out = talvorin::FetchedValue(copy, static_cast<uint32_t>(text.size()), [copy] { delete[] copy; });
    return {0, set ? 0u : 1u};
  }
  static std::string upper(const char *name, uint32_t length) {
    std::string key(name, length);
    for (char &c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
  }
  std::map<std::string, std::string> variables;
};

void checkWalk(const uint8_t *data, size_t size) {
  talvorin::CdWalk walk(data, size);
  talvorin::CdWalkRecord record;
  size_t covered = 0, steps = 0;
  while (walk.next(&record)) {
    FUZZ_REQUIRE(record.offset == covered);
    FUZZ_REQUIRE(record.step >= 1 && record.step <= size - covered);
    FUZZ_REQUIRE(record.length <= record.step);
    if (record.whole()) FUZZ_REQUIRE(record.length >= 2);
    else FUZZ_REQUIRE(record.offset + record.step == size);
    covered += record.step;
    FUZZ_REQUIRE(++steps <= size / 2 + 1);
  }
  FUZZ_REQUIRE(covered == size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint32_t level = data[0] & 1u;
  const uint8_t *stream = data + 1;
  const size_t length = size - 1;
  checkWalk(stream, length);

  MemoryPool pool;
  talvorin::setVariablePoolLink(&pool);
  talvorin::setErrorTextCollection(true);
  {
    auto rich = talvorin::LNRichStem::create(stream, length, level);
    FUZZ_REQUIRE(rich->writeStem("S") == 0);
    FUZZ_REQUIRE(pool.variables.count("S.0") == 1);
    talvorin::resetErrorState();
    auto built = talvorin::LNRichStem::create(nullptr, 0, level);
    if (built->readStem("S") == 0) {
      const std::string y = built->bytes();
      pool.variables.clear();
      auto again = talvorin::LNRichStem::create(y.data(), y.size(), level);
      FUZZ_REQUIRE(again->writeStem("T") == 0);
      auto rebuilt = talvorin::LNRichStem::create(nullptr, 0, level);
      FUZZ_REQUIRE(rebuilt->readStem("T") == 0);
      FUZZ_REQUIRE(rebuilt->bytes() == y);
    }
  }
  talvorin::resetErrorState();
  talvorin::setVariablePoolLink(nullptr);
  return 0;
}
