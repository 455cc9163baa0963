// The fetch benchmark's worker: the real relay (serveRelay) with a dispatcher
// whose one operation fetches a variable many times in one call, so that the
// cost of a fetch can be followed over hundreds of thousands of fetches.
//   FETCHES n name step   fetches name n times (a name ending in "." fetches
//                         name1 to namen instead); sets FETCH.k (k = 1, 2, ...)
//                         to the microseconds the k-th run of step fetches took
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "package/core/variable_pool_link.h"
#include "package/relay/worker_side.h"

namespace {

void setVariable(const std::string &name, const std::string &value) {
  talvorin::variablePoolLink()->setVariable(name.data(), static_cast<uint32_t>(name.size()), value.data(),
                                            static_cast<uint32_t>(value.size()));
}

int fetchDispatch(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  const std::string op(argv[0].strptr, argv[0].strlength);
  if (op == "NOTESTERM" || op != "FETCHES" || argc < 4) {
    std::strcpy(result->strptr, "0");
    result->strlength = 1;
    return op == "NOTESTERM" ? 1 : 0;
  }
  const long count = std::atol(std::string(argv[1].strptr, argv[1].strlength).c_str());
  const long step = std::atol(std::string(argv[3].strptr, argv[3].strlength).c_str());
  auto *link = talvorin::variablePoolLink();
  const std::string name(argv[2].strptr, argv[2].strlength);
  const bool stem = !name.empty() && name.back() == '.';
  long run = 0;
  auto start = std::chrono::steady_clock::now();
  for (long i = 1; i <= count; ++i) {
    talvorin::FetchedValue value;
    const std::string fetched = stem ? name + std::to_string(i) : name;
    link->fetchVariable(fetched.data(), static_cast<uint32_t>(fetched.size()), &value);
    if (step > 0 && i % step == 0) {
      const auto now = std::chrono::steady_clock::now();
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - start).count();
      setVariable("FETCH." + std::to_string(++run), std::to_string(us));
      start = std::chrono::steady_clock::now();
    }
  }
  setVariable("FETCH.0", std::to_string(run));
  std::strcpy(result->strptr, "0");
  result->strlength = 1;
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 5 && std::strcmp(argv[1], "STARTUP") == 0) talvorin::relay::serveRelay(argv, fetchDispatch);
  return 1;
}
