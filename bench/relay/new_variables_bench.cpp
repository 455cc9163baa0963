// How the interpreter's variable pool costs grow when an external function
// sets the elements of a stem that does not exist yet (as DocRead and
// DatabaseFTSearch do into a fresh stem), against setting the same elements
// again and after the program dropped the stem, and against a REXX loop making
// the same variables; and the same new elements made in another order (every
// S.i first, then every S.i.1; or those that share the interpreter's slot
// first, S.(10i+1) with S.i.1, then the rest in that grouped order, as
// package/core/gathered_sets.h makes them), into other new stems. No relay
// and no worker: Regina alone, embedded here.
// Usage: new_variables_bench [N ...]   (default 10000 20000 40000)
#define INCL_RXSHV
#define INCL_RXFUNC
#include <rexxsaa.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// FILL(n [, stem [, 'G' | 'O']]): sets stem.i and stem.i.1 (stem S by
// default) for i = 1..n in one chain of symbolic sets, alternating, or with G
// every stem.i first, or with O the pairs that share a slot first; returns
// the milliseconds the pool took.
APIRET APIENTRY fill(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc < 1 || argc > 3) return 40;
  const long n = std::atol(argv[0].strptr);
  const std::string stem = argc >= 2 ? std::string(argv[1].strptr, argv[1].strlength) : "S";
  const char mode = argc == 3 && argv[2].strlength > 0 ? static_cast<char>(std::toupper(argv[2].strptr[0])) : ' ';
  const bool grouped = mode == 'G' || mode == 'O';
  std::vector<std::string> names;
  if (mode == 'O')
    for (long i = 1; 10 * i + 1 <= n; ++i) {
      names.push_back(stem + "." + std::to_string(i) + ".1");
      names.push_back(stem + "." + std::to_string(10 * i + 1));
    }
  for (long i = 1; i <= n; ++i) {
    if (mode == 'O' && i % 10 == 1 && i > 1) continue;
    names.push_back(stem + "." + std::to_string(i));
    if (!grouped) names.push_back(stem + "." + std::to_string(i) + ".1");
  }
  if (grouped)
    for (long i = 1; i <= n; ++i)
      if (mode != 'O' || 10 * i + 1 > n) names.push_back(stem + "." + std::to_string(i) + ".1");
  static char value[] = "abcd";
  std::vector<SHVBLOCK> chain(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    SHVBLOCK &r = chain[i];
    std::memset(&r, 0, sizeof r);
    r.shvcode = RXSHV_SYSET;
    r.shvname.strptr = names[i].data();
    r.shvname.strlength = r.shvnamelen = names[i].size();
    r.shvvalue.strptr = value;
    r.shvvalue.strlength = r.shvvaluelen = 4;
    r.shvnext = i + 1 < names.size() ? &chain[i + 1] : nullptr;
  }
  const auto start = std::chrono::steady_clock::now();
  if (!chain.empty()) RexxVariablePool(chain.data());
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  result->strlength = std::snprintf(result->strptr, 250, "%.1f", ms);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> sizes;
  for (int i = 1; i < argc; ++i) sizes.emplace_back(argv[i]);
  if (sizes.empty()) sizes = {"10000", "20000", "40000"};
  RexxRegisterFunctionExe("FILL", reinterpret_cast<RexxFunctionHandler *>(fill));
  static char program[] =
      "parse arg n\n"
      "if n <= 40000 then new = fill(n); else do; new = 'skipped'; call fill n, 'S', 'O'; end\n"
      "again = fill(n); drop s.; dropped = fill(n); drop s.\n"
      "grouped = fill(n, 'G', 'G'); drop g.\n"
      "ordered = fill(n, 'O', 'O'); drop o.\n"
      "t = time('R'); do i = 1 to n; r.i = 'abcd'; r.i.1 = 'abcd'; end; loop = time('E') * 1000\n"
      "if datatype(new, 'N') then new = format(new,, 1)\n"
      "say right(n, 7) right(new, 12) right(format(again,, 1), 12) right(format(dropped,, 1), 12)"
      " right(format(loop,, 1), 12) right(format(grouped,, 1), 12) right(format(ordered,, 1), 12)\n";
  std::printf("%7s %12s %12s %12s %12s %12s %12s   (milliseconds for 2n variables)\n", "n", "new stem",
              "again", "after drop", "REXX loop", "new, grouped", "new, ordered");
  for (std::string &size : sizes) {
    RXSTRING instore[2];
    MAKERXSTRING(instore[0], program, std::strlen(program));
    MAKERXSTRING(instore[1], nullptr, 0);
    RXSTRING argument;
    MAKERXSTRING(argument, size.data(), size.size());
    short rc = 0;
    char buffer[250];
    RXSTRING result;
    MAKERXSTRING(result, buffer, sizeof buffer);
    RexxStart(1, &argument, const_cast<char *>("new_variables_bench"), instore, const_cast<char *>("CMD"), RXCOMMAND,
              nullptr, &rc, &result);
    if (result.strptr != buffer) RexxFreeMemory(result.strptr);
  }
  return 0;
}
