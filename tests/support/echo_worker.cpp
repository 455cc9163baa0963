// A worker for relay tests: the real relay (serveRelay) with a dispatcher that
// echoes instead of running Notes operations, so tests can push arguments and
// variable values of any size and content through both directions.
//   ECHO a1 ... an   sets ECHO.0 = n and ECHO.i = ai; result 0
//   FETCH name       fetches the variable, sets ECHO.VALUE to its value; result = pool return code
//   SETFETCH n v     sets n to v, then fetches n into ECHO.VALUE (held-back sets
//                    must reach the pool before a fetch); result 0
//   BADSET n         sets the name n without checking it; result = the flags
//                    the held-back set failed with, ECHO.NAME = the name reported
//   AHEAD s1 ... sn  fetches every name si ahead in one request, then goes
//                    through them: si "name=value" sets name, any other si is
//                    fetched; then ECHO.i = "return code:value" of each fetch;
//                    result 0
//   AHEADSTEM s n    fetches s.1 to s.n ahead (one hint for them all), then
//                    each; sets ECHO.i to the value of s.i; result: how many
//                    fetches failed
//   STOPFETCH n ...  stops the REXX process (SIGSTOP), then sends the fetches
//                    of the names in one request; result 0
//   STOPSET n v      holds back the set of n to v, stops the REXX process,
//                    then sends the set; result 0
//   CRASH            ends the process at once, without exit routines
//   NOTESTERM        result 0, the worker ends after replying
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "package/core/variable_pool_link.h"
#include "package/relay/worker_side.h"

namespace {

void writeResult(RXSTRING *result, long value) {
  result->strlength = static_cast<size_t>(std::snprintf(result->strptr, 300, "%ld", value));
}

void setVariable(const std::string &name, const char *value, size_t length) {
  talvorin::variablePoolLink()->setVariable(name.data(), static_cast<uint32_t>(name.size()), value,
                                            static_cast<uint32_t>(length));
}

int echoDispatch(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  const std::string op(argv[0].strptr, argv[0].strlength);
  if (op == "ECHO") {
    const std::string count = std::to_string(argc - 1);
    setVariable("ECHO.0", count.data(), count.size());
    for (int i = 1; i < argc; ++i) setVariable("ECHO." + std::to_string(i), argv[i].strptr, argv[i].strlength);
    writeResult(result, 0);
  } else if (op == "FETCH" && argc > 1) {
    talvorin::FetchedValue value;
    const auto outcome = talvorin::variablePoolLink()->fetchVariable(argv[1].strptr,
                                                                      static_cast<uint32_t>(argv[1].strlength), &value);
    setVariable("ECHO.VALUE", value.data() ? value.data() : "", value.length());
    writeResult(result, static_cast<long>(outcome.poolReturn));
  } else if (op == "SETFETCH" && argc > 2) {
    auto *link = talvorin::variablePoolLink();
    link->setVariable(argv[1].strptr, static_cast<uint32_t>(argv[1].strlength), argv[2].strptr,
                      static_cast<uint32_t>(argv[2].strlength));
    talvorin::FetchedValue value;
    link->fetchVariable(argv[1].strptr, static_cast<uint32_t>(argv[1].strlength), &value);
    setVariable("ECHO.VALUE", value.data() ? value.data() : "", value.length());
    writeResult(result, 0);
  } else if (op == "BADSET" && argc > 1) {
    auto *link = talvorin::variablePoolLink();
    link->setVariable(argv[1].strptr, static_cast<uint32_t>(argv[1].strlength), "x", 1);
    std::string name;
    const auto outcome = link->flushSets(&name);
    setVariable("ECHO.NAME", name.data(), name.size());
    writeResult(result, static_cast<long>(outcome.poolReturn));
  } else if (op == "AHEAD") {
    auto *link = talvorin::variablePoolLink();
    std::vector<std::string> steps;
    for (int i = 1; i < argc; ++i) steps.emplace_back(argv[i].strptr, argv[i].strlength);
    std::vector<std::string> names;
    for (const std::string &step : steps)
      if (step.find('=') == std::string::npos) names.push_back(step);
    link->prefetchVariables(names);
    std::vector<std::string> answers(steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
      const std::string &step = steps[i];
      const size_t equals = step.find('=');
      if (equals != std::string::npos) {
        setVariable(step.substr(0, equals), step.data() + equals + 1, step.size() - equals - 1);
        continue;
      }
      talvorin::FetchedValue value;
      const auto outcome = link->fetchVariable(step.data(), static_cast<uint32_t>(step.size()), &value);
      answers[i] = std::to_string(outcome.poolReturn) + ":";
      if (value.data() != nullptr) answers[i].append(value.data(), value.length());
    }
    // Set only now: a set makes the link forget what it fetched ahead.
    for (size_t i = 0; i < steps.size(); ++i)
      if (steps[i].find('=') == std::string::npos)
        setVariable("ECHO." + std::to_string(i + 1), answers[i].data(), answers[i].size());
    writeResult(result, 0);
  } else if (op == "AHEADSTEM" && argc > 2) {
    auto *link = talvorin::variablePoolLink();
    const std::string stem(argv[1].strptr, argv[1].strlength);
    const long count = std::atol(std::string(argv[2].strptr, argv[2].strlength).c_str());
    std::vector<std::string> names;
    for (long i = 1; i <= count; ++i) names.push_back(stem + "." + std::to_string(i));
    link->prefetchVariables(names);
    std::vector<std::string> values;
    long failed = 0;
    for (const std::string &name : names) {
      talvorin::FetchedValue value;
      if (link->fetchVariable(name.data(), static_cast<uint32_t>(name.size()), &value).poolReturn != 0) ++failed;
      values.emplace_back(value.data() ? value.data() : "", value.length());
    }
    for (long i = 1; i <= count; ++i) setVariable("ECHO." + std::to_string(i), values[i - 1].data(), values[i - 1].size());
    writeResult(result, failed);
  } else if (op == "STOPFETCH") {
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) names.emplace_back(argv[i].strptr, argv[i].strlength);
    kill(getppid(), SIGSTOP);
    talvorin::variablePoolLink()->prefetchVariables(names);
    writeResult(result, 0);
  } else if (op == "STOPSET" && argc > 2) {
    setVariable(std::string(argv[1].strptr, argv[1].strlength), argv[2].strptr, argv[2].strlength);
    kill(getppid(), SIGSTOP);
    talvorin::variablePoolLink()->flushSets(nullptr);
    writeResult(result, 0);
  } else if (op == "CRASH") {
    _exit(9);
  } else if (op == "NOTESTERM") {
    writeResult(result, 0);
    return 1;
  } else {
    writeResult(result, 70002);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 5 && std::strcmp(argv[1], "STARTUP") == 0) talvorin::relay::serveRelay(argv, echoDispatch);
  return 1;
}
