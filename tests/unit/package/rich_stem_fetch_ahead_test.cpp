// Stem2RichText over a link that fetches ahead, as the relay does: the
// element names and their tails travel in requests of many names, each tail
// is fetched once, and every stem gives the same result, stream and texts as
// over a link that fetches one variable at a time.
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package/core/error_context.h"
#include "package/richtext/stem_operations.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin {
namespace {

using testing::FakeVariablePool;

// Answers announced names at once (one round trip per 256 of them, as the
// relay does), keeps the answers until they are fetched, a set or the call's
// end; every other fetch is a round trip of its own.
class FetchingAheadPool : public FakeVariablePool {
 public:
  void prefetchVariables(const std::vector<std::string> &names) override {
    size_t asked = 0;
    for (const std::string &name : names) {
      if (ahead_.count(name) != 0) continue;
      if (asked++ % 256 == 0) ++roundTrips;
      FetchedValue value;
      const PoolOutcome outcome = FakeVariablePool::fetchVariable(name.data(), static_cast<uint32_t>(name.size()), &value);
      ahead_[name] = {outcome, std::string(value.data() != nullptr ? value.data() : "", value.length())};
    }
  }
  PoolOutcome fetchVariable(const char *name, uint32_t nameLength, FetchedValue *out) override {
    const auto found = ahead_.find(std::string(name, nameLength));
    if (found == ahead_.end()) {
      ++roundTrips;
      return FakeVariablePool::fetchVariable(name, nameLength, out);
    }
    char *copy = new char[found->second.text.size() + 1];
    std::memcpy(copy, found->second.text.data(), found->second.text.size());
    *out = FetchedValue(copy, static_cast<uint32_t>(found->second.text.size()), [copy] { delete[] copy; });
    const PoolOutcome outcome = found->second.outcome;
    ahead_.erase(found);
    return outcome;
  }
  PoolOutcome setVariable(const char *name, uint32_t nameLength, const char *value, uint32_t valueLength) override {
    ahead_.clear();
    return FakeVariablePool::setVariable(name, nameLength, value, valueLength);
  }
  void endCall() override { ahead_.clear(); }

  long roundTrips = 0;

 private:
  struct Answer {
    PoolOutcome outcome;
    std::string text;
  };
  std::map<std::string, Answer> ahead_;
};

struct Outcome {
  std::string result;
  std::optional<std::string> stream;
  std::vector<std::string> texts;
};

// Stem2RichText('S', 'OUT', 'RICH_VAR', level) over pool, whose variables
// are set from the table first.
Outcome convert(FakeVariablePool &pool, const std::map<std::string, std::string> &variables, const char *level) {
  testing::freshErrorContext();
  for (const auto &[name, value] : variables) pool.assign(name, value);
  std::string stem = "s", output = "out", form = "RICH_VAR", conversion = level;
  RXSTRING argv[] = {testing::nullRx(), testing::rx(stem), testing::rx(output), testing::rx(form),
                     testing::rx(conversion)};
  char area[300] = {};
  RXSTRING result{0, area};
  opStem2RichText(5, argv, &result);
  pool.endCall();
  return {std::string(result.strptr, result.strlength), pool.value("OUT"), testing::errorTexts()};
}

// A body of paragraphs as the benchmark writes it: a definition, then a
// reference and a text in one of three faces per paragraph.
std::map<std::string, std::string> body(int paragraphs) {
  const char *faces[] = {"FACE_ROMAN", "4", "FACE_TYPEWRITER"};
  std::map<std::string, std::string> v{{"S.1", "P_DEF"}, {"S.1.9.0", "2"}};
  int n = 1;
  for (int p = 1; p <= paragraphs; ++p) {
    v["S." + std::to_string(++n)] = "P_REF";
    const std::string e = "S." + std::to_string(++n);
    v[e] = "p_text";
    v[e + ".1"] = faces[p % 3];
    v[e + ".4"] = std::to_string(8 + 2 * (p % 5));
    if (p % 7 == 0) v[e + ".2"] = "TEXT_BOLD";
    v[e + ".5"] = "Paragraph " + std::to_string(p);
  }
  v["S.0"] = std::to_string(n);
  return v;
}

TEST(Stem2RichTextFetchAhead, ABodyTakesAFewRoundTripsPerFiftyElements) {
  FetchingAheadPool pool;
  const Outcome outcome = convert(pool, body(1000), "BASIC");
  ASSERT_EQ(outcome.result, "0");
  ASSERT_TRUE(outcome.stream.has_value());
  // 2,001 elements (6,000 tails): one fetch each would be over 8,000.
  EXPECT_LE(pool.roundTrips, 2001 / 50 * 3 + 10);
}

TEST(Stem2RichTextFetchAhead, EveryStemGivesWhatOneFetchAtATimeGives) {
  std::map<std::string, std::map<std::string, std::string>> stems;
  stems["paragraphs"] = body(60);
  stems["colour and face numbers and names"] = {
      {"S.0", "4"}, {"S.1", "HEADER"}, {"S.1.1", "FAMILY_ROMAN"}, {"S.1.2", "2"}, {"S.1.4", "FACE_SWISS"},
      {"S.1.6", "COLOR_RED"}, {"S.1.8", "head"}, {"S.2", "P_REF"}, {"S.3", "P_TEXT"}, {"S.3.1", "0"},
      {"S.3.3", "5"}, {"S.4", "FONTTABLE"}};
  stems["unknown face name"] = {{"S.0", "2"}, {"S.1", "P_REF"}, {"S.2", "P_TEXT"}, {"S.2.1", "FACE_NONE"}};
  stems["face of blanks"] = {{"S.0", "2"}, {"S.1", "P_REF"}, {"S.2", "P_TEXT"}, {"S.2.1", "   "}};
  stems["element 70 not set"] = body(60);
  stems["element 70 not set"].erase("S.70");
  stems["element 30 empty"] = body(60);
  stems["element 30 empty"]["S.30"] = "";
  stems["element 40 no element"] = body(60);
  stems["element 40 no element"]["S.40"] = "P_NONE";
  stems["advanced element at the basic level"] = {{"S.0", "2"}, {"S.1", "TABLEEND"}, {"S.2", "P_REF"}};
  stems["out of order"] = {{"S.0", "2"}, {"S.1", "P_TEXT"}, {"S.2", "P_REF"}};
  stems["fonts"] = {{"S.0", "1"}, {"S.1", "FONTTABLE"}, {"S.1.0", "60"}, {"S.1.59.1", "FACE_BAD"}};
  stems["tabs"] = {{"S.0", "1"}, {"S.1", "P_DEF"}, {"S.1.9.0", "3"}, {"S.1.9.2", "1000"}, {"S.1.9.3", "x"}};
  for (const char *level : {"BASIC", "ADVANCED"}) {
    for (const auto &[what, variables] : stems) {
      FakeVariablePool plain;
      const Outcome expected = convert(plain, variables, level);
      FetchingAheadPool ahead;
      const Outcome got = convert(ahead, variables, level);
      EXPECT_EQ(got.result, expected.result) << what << " " << level;
      EXPECT_EQ(got.stream, expected.stream) << what << " " << level;
      EXPECT_EQ(got.texts, expected.texts) << what << " " << level;
    }
  }
}

// Pool flags on a face tail and on an element name: the texts of the
// failing fetch come once, in their place.
TEST(Stem2RichTextFetchAhead, FailingFetchesAddTheirTextsOnce) {
  for (const char *flagged : {"S.2.1", "S.2", "S.1"}) {
    const std::map<std::string, std::string> variables{
        {"S.0", "2"}, {"S.1", "P_REF"}, {"S.2", "P_TEXT"}, {"S.2.1", "FACE_ROMAN"}};
    FakeVariablePool plain;
    plain.flags[flagged] = 0x04;
    const Outcome expected = convert(plain, variables, "BASIC");
    FetchingAheadPool ahead;
    ahead.flags[flagged] = 0x04;
    const Outcome got = convert(ahead, variables, "BASIC");
    EXPECT_NE(expected.result, "0") << flagged;
    EXPECT_EQ(got.result, expected.result) << flagged;
    EXPECT_EQ(got.texts, expected.texts) << flagged;
  }
}

}  // namespace
}  // namespace talvorin
