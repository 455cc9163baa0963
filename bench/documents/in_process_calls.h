// The worker halves of the document benchmarks: a variable pool kept in a map
// (names upper-cased as the interpreter does; an unset variable fetches as its
// own name with flag 0x01) and a ZEPHLINK call made through the dispatcher
// over it, inside the benchmark's process, without relay or interpreter.
#pragma once

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "package/core/dispatcher.h"
#include "package/core/error_context.h"
#include "package/core/variable_pool_link.h"

namespace bench {

class MapPool : public talvorin::VariablePoolLink {
 public:
  talvorin::PoolOutcome setVariable(const char *name, uint32_t nameLength, const char *value,
                                    uint32_t valueLength) override {
    variables[upper(name, nameLength)] = std::string(value, valueLength);
    return {};
  }
  talvorin::PoolOutcome fetchVariable(const char *name, uint32_t nameLength, talvorin::FetchedValue *out) override {
    const std::string key = upper(name, nameLength);
    const auto found = variables.find(key);
    const std::string &text = found != variables.end() ? found->second : key;
    char *copy = new char[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    *out = talvorin::FetchedValue(copy, static_cast<uint32_t>(text.size()), [copy] { delete[] copy; });
    return {0, found != variables.end() ? 0u : 1u};
  }
  // Drops name. and every element under it.
  void drop(const std::string &stem) {
    const std::string prefix = upper(stem.data(), static_cast<uint32_t>(stem.size())) + ".";
    variables.erase(variables.lower_bound(prefix), variables.lower_bound(prefix + '\xFF'));
  }
  static std::string upper(const char *name, uint32_t length) {
    std::string key(name, length);
    for (char &c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
  }
  std::map<std::string, std::string> variables;
};

// One call through the dispatcher with pool as the variable pool; its result.
inline std::string call(MapPool &pool, std::vector<std::string> arguments) {
  std::vector<RXSTRING> args;
  for (std::string &a : arguments) args.push_back({a.size(), a.data()});
  char area[300] = {};
  RXSTRING result{0, area};
  talvorin::dispatchCall(static_cast<int16_t>(args.size()), args.data(), &result);
  talvorin::publishLastError(&result);
  pool.endCall();
  return std::string(result.strptr, result.strlength);
}

}  // namespace bench
