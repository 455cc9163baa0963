// The rich-text stems benchmark's count of relay round trips: runs
// Stem2RichText and RichText2Stem on the same body as stem_bench.rexx inside
// this process (dispatchCall, as the worker runs them) over an in-memory pool
// whose link counts the round trips the relay would make for the same
// requests: one for the call, one per fetch not answered ahead, one per
// request of fetches together (at most 64 KiB of names, 4 bytes each besides
// its own; a fetch of a name asked
// ahead then costs none), and one per batch of sets (sets wait for the next
// fetch or the end of the call, a batch holds at most 1 MiB, a value over
// 64 KiB travels alone, the sets held at the end travel with the call's
// answer; a set forgets what was fetched ahead), as
// package/relay/worker_side.cpp sends them. Prints: requests and round trips of each call.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "notes/api/runtime.h"
#include "package/core/dispatcher.h"
#include "package/core/error_context.h"
#include "package/core/variable_pool_link.h"

namespace {

class CountingPool : public talvorin::VariablePoolLink {
 public:
  talvorin::PoolOutcome setVariable(const char *name, uint32_t nameLength, const char *value,
                                    uint32_t valueLength) override {
    ++sets;
    if (valueLength > kAloneLimit) {
      closeBatch();
      ++roundTrips;
    } else {
      if (pending + 8 + nameLength + valueLength > kBatchLimit) closeBatch();
      pending += 8 + nameLength + valueLength;
      held = true;
    }
    variables[upper(name, nameLength)] = std::string(value, valueLength);
    ahead.clear();
    return {};
  }
  talvorin::PoolOutcome fetchVariable(const char *name, uint32_t nameLength, talvorin::FetchedValue *out) override {
    ++fetches;
    const std::string key = upper(name, nameLength);
    if (ahead.erase(std::string(name, nameLength)) == 0) {
      closeBatch();
      ++roundTrips;
    }
    auto found = variables.find(key);
    const std::string &text = found != variables.end() ? found->second : key;
    char *copy = new char[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    *out = talvorin::FetchedValue(copy, static_cast<uint32_t>(text.size()), [copy] { delete[] copy; });
    return {0, found != variables.end() ? 0u : 1u};
  }
  void prefetchVariables(const std::vector<std::string> &names) override {
    closeBatch();
    size_t bytes = 0;
    bool open = false;
    for (const std::string &name : names) {
      if (!ahead.insert(name).second) continue;
      if (!open || bytes + 4 + name.size() > kFetchRequestBytes) {
        ++roundTrips;
        open = true;
        bytes = 0;
      }
      bytes += 4 + name.size();
    }
  }
  void endCall() override { ahead.clear(); }
  // Only the end of a call flushes here (publishLastError): the sets still
  // held then travel with the call's answer, no round trip of their own.
  talvorin::PoolOutcome flushSets(std::string *) override {
    held = false;
    pending = 0;
    return {};
  }
  void reset() { sets = fetches = roundTrips = 0; }

  std::map<std::string, std::string> variables;
  long sets = 0, fetches = 0, roundTrips = 0;

 private:
  static constexpr size_t kBatchLimit = 1024 * 1024;
  static constexpr size_t kAloneLimit = 64 * 1024;
  static constexpr size_t kFetchRequestBytes = 64 * 1024;
  void closeBatch() {
    if (held) ++roundTrips;
    held = false;
    pending = 0;
  }
  static std::string upper(const char *name, uint32_t length) {
    std::string key(name, length);
    for (char &c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
  }
  size_t pending = 0;
  bool held = false;
  std::set<std::string> ahead;  // names fetched ahead, not yet asked for
};

// One call through the dispatcher, as the worker makes it; its result code.
std::string call(std::vector<std::string> arguments) {
  std::vector<RXSTRING> args;
  for (std::string &a : arguments) args.push_back({a.size(), a.data()});
  char area[300] = {};
  RXSTRING result{0, area};
  talvorin::dispatchCall(static_cast<int16_t>(args.size()), args.data(), &result);
  talvorin::publishLastError(&result);
  if (talvorin::VariablePoolLink *link = talvorin::variablePoolLink()) link->endCall();  // as the worker does
  return std::string(result.strptr, result.strlength);
}

}  // namespace

int main(int argc, char **argv) {
  const long paragraphs = argc > 1 ? std::atol(argv[1]) : 10000;
  CountingPool pool;
  talvorin::setVariablePoolLink(&pool);
  if (call({"NOTESINIT", "Q"}) != "0") return 1;
  const char *faces[] = {"FACE_ROMAN", "FACE_SWISS", "FACE_TYPEWRITER"};
  long n = 1;
  pool.variables["S.1"] = "P_DEF";
  for (long p = 1; p <= paragraphs; ++p) {
    pool.variables["S." + std::to_string(++n)] = "P_REF";
    const std::string e = "S." + std::to_string(++n);
    pool.variables[e] = "P_TEXT";
    pool.variables[e + ".1"] = faces[p % 3];
    pool.variables[e + ".4"] = std::to_string(8 + 2 * (p % 5));
    if (p % 7 == 0) pool.variables[e + ".2"] = "TEXT_BOLD";
    pool.variables[e + ".5"] = "Paragraph " + std::to_string(p) + " of the benchmark body, a sentence of ordinary length.";
  }
  pool.variables["S.0"] = std::to_string(n);
  pool.reset();
  if (call({"STEM2RICHTEXT", "s", "body", "RICH_VAR"}) != "0") return 2;
  std::printf("Stem2RichText: %ld elements, %ld fetches, %ld sets, %ld relay round trips (the call included)\n", n,
              pool.fetches, pool.sets, pool.roundTrips + 1);
  const std::string body = pool.variables["BODY"];
  pool.reset();
  if (call({"RICHTEXT2STEM", body, "r", "RICH_VAR"}) != "0") return 3;
  std::printf("RichText2Stem: %ld elements, %ld fetches, %ld sets, %ld relay round trips (the call included)\n", n,
              pool.fetches, pool.sets, pool.roundTrips + 1);
  call({"NOTESTERM"});
  talvorin::setVariablePoolLink(nullptr);
  return 0;
}
