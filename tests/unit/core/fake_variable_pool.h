// An in-memory variable pool for the core's unit tests. It behaves as the
// interpreter does for the package's requests: names are upper-cased, an unset
// variable fetches as its own name with flag 0x01, and tests can inject flags
// or failed transfers. Installs itself as the link while it lives.
#pragma once

#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "package/core/error_context.h"
#include "package/core/variable_pool_link.h"

namespace talvorin::testing {

class FakeVariablePool : public VariablePoolLink {
 public:
  FakeVariablePool() { setVariablePoolLink(this); }
  ~FakeVariablePool() override { setVariablePoolLink(nullptr); }
  FakeVariablePool(const FakeVariablePool &) = delete;
  FakeVariablePool &operator=(const FakeVariablePool &) = delete;

  static std::string upper(std::string name) {
    for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }

  // The value of a variable (name in any case), or nullopt when not set.
  std::optional<std::string> value(const std::string &name) const {
    auto it = variables.find(upper(name));
    if (it == variables.end()) return std::nullopt;
    return it->second;
  }
  void assign(const std::string &name, const std::string &value) { variables[upper(name)] = value; }

  PoolOutcome setVariable(const char *name, uint32_t nameLength, const char *value,
                          uint32_t valueLength) override {
    const std::string given(name, nameLength);
    requestedNames.push_back(given);
    if (failTransfers) return {999, 0};
    const std::string key = upper(given);
    uint32_t flags = injected(key);
    if ((flags & 0x98) == 0) {
      if (variables.count(key) == 0) flags |= 0x01;
      variables[key] = std::string(value, valueLength);
    }
    return {0, flags};
  }

  PoolOutcome fetchVariable(const char *name, uint32_t nameLength, FetchedValue *out) override {
    const std::string given(name, nameLength);
    requestedNames.push_back(given);
    if (failTransfers) return {999, 0};
    const std::string key = upper(given);
    uint32_t flags = injected(key);
    auto it = variables.find(key);
    const std::string &text = it == variables.end() ? key : it->second;
    if (it == variables.end()) flags |= 0x01;
    char *copy = new char[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    ++liveValues;
    *out = FetchedValue(copy, static_cast<uint32_t>(text.size()), [this, copy] {
      delete[] copy;
      --liveValues;
    });
    return {0, flags};
  }

  std::map<std::string, std::string> variables;  // by upper-case name
  std::map<std::string, uint32_t> flags;           // injected into requests for a name (upper case)
  bool failTransfers = false;
  std::vector<std::string> requestedNames;          // every request's name as it arrived
  int liveValues = 0;                               // fetched values not yet released

 private:
  uint32_t injected(const std::string &key) const {
    auto it = flags.find(key);
    return it == flags.end() ? 0 : it->second;
  }
};

// The texts of the error list, oldest first.
inline std::vector<std::string> errorTexts() {
  std::vector<std::string> texts;
  for (int i = 0; i < errorTextCount(); ++i) texts.emplace_back(errorTextAt(i));
  return texts;
}

// A clean error context (collection on, nothing recorded) for each test.
inline void freshErrorContext() {
  resetErrorState();
  setErrorTextCollection(true);
}

// An RXSTRING over a test-owned string.
inline RXSTRING rx(std::string &text) {
  RXSTRING s;
  s.strlength = text.size();
  s.strptr = text.data();
  return s;
}

inline RXSTRING nullRx() {
  RXSTRING s;
  s.strlength = 0;
  s.strptr = nullptr;
  return s;
}

}  // namespace talvorin::testing
