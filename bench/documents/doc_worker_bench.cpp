// The documents benchmark's worker half: DocWrite NEW and DocRead of the same
// 20-item documents as doc_bench.rexx, run inside this process through the
// dispatcher (as the worker runs them) over an in-memory variable pool, so
// that the package's and the runtime's share of a call is measured apart from
// the relay and the REXX program. Best of three runs.
// Usage: doc_worker_bench [DOCUMENTS]   (default 2000)
// Prints: microseconds per DocWrite and per DocRead.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/documents/in_process_calls.h"
#include "package/core/variable_pool_link.h"

namespace {

bench::MapPool pool;

std::string call(std::vector<std::string> arguments) { return bench::call(pool, std::move(arguments)); }

// One run of count documents; microseconds per DocWrite and per DocRead.
bool run(const std::string &db, long count, double *write, double *read) {
  std::vector<std::string> ids;
  double written = 0, readBack = 0;
  for (long d = 1; d <= count; ++d) {
    pool.drop("DOC");
    pool.variables["DOC.2.0"] = "20";
    for (int i = 1; i <= 10; ++i) {
      const std::string t = "DOC.2." + std::to_string(i), n = "DOC.2." + std::to_string(i + 10);
      pool.variables[t + ".1"] = "Text" + std::to_string(i);
      pool.variables[t + ".2"] = "TYPE_TEXT";
      pool.variables[t + ".3"] = "value " + std::to_string(i) + " of document " + std::to_string(d);
      pool.variables[t + ".4"] = "FIELD_SUMMARY";
      pool.variables[t + ".5"] = "ADD";
      pool.variables[n + ".1"] = "Number" + std::to_string(i);
      pool.variables[n + ".2"] = "TYPE_NUMBER";
      pool.variables[n + ".3"] = std::to_string(d * 100 + i);
      pool.variables[n + ".4"] = "FIELD_SUMMARY";
      pool.variables[n + ".5"] = "ADD";
    }
    const auto start = std::chrono::steady_clock::now();
    if (call({"DocWrite", db, "doc", "NEW"}) != "0") return false;
    written += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    ids.push_back(pool.variables["DOC.1"]);
  }
  for (const std::string &id : ids) {
    const auto start = std::chrono::steady_clock::now();
    if (call({"DocRead", db, id, "back"}) != "0") return false;
    readBack += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (pool.variables["BACK.2.0"] != "20") return false;
  }
  *write = written / static_cast<double>(count);
  *read = readBack / static_cast<double>(count);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 2000;
  talvorin::setVariablePoolLink(&pool);
  if (call({"NOTESINIT", "Q"}) != "0") return 1;
  double bestWrite = 1e30, bestRead = 1e30;
  for (int r = 1; r <= 3; ++r) {
    const std::string file = "worker" + std::to_string(r) + ".nsf";
    if (call({"DatabaseCreate", file}) != "0" || call({"DatabaseOpen", file, "db"}) != "0") return 2;
    const std::string db = pool.variables["DB"];
    double write = 0, read = 0;
    if (!run(db, count, &write, &read)) return 3;
    bestWrite = std::min(bestWrite, write);
    bestRead = std::min(bestRead, read);
    call({"DatabaseClose", db});
  }
  call({"NOTESTERM"});
  talvorin::setVariablePoolLink(nullptr);
  std::printf("worker side, in-process: DocWrite %.1f us, DocRead %.1f us (best of 3 runs of %ld)\n", bestWrite,
              bestRead, count);
  return 0;
}
