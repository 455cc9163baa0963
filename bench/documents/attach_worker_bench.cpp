// The attachments benchmark's worker half: the calls of attach_bench.rexx on
// one document of N small file attachments (DocWrite NEW attaching them, a
// DocRead, DocWrite UPDATE detaching every one, last first), run inside this
// process through the dispatcher over an in-memory variable pool, so that the
// package's and the runtime's share is measured apart from the relay and the
// interpreter. Also times the note's save alone: a DocWrite UPDATE that adds
// one text field to the document of N attachments.
// Usage: attach_worker_bench N   (run in a data directory of its own)
// Prints: N attach-s read-s update-one-field-s detach-s
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "bench/documents/in_process_calls.h"
#include "package/core/variable_pool_link.h"

namespace {

bench::MapPool pool;

std::string call(std::vector<std::string> arguments) { return bench::call(pool, std::move(arguments)); }

// Seconds taken by one call, which must return "0"; -1 when it does not.
double timed(std::vector<std::string> arguments) {
  const auto start = std::chrono::steady_clock::now();
  if (call(std::move(arguments)) != "0") return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char **argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 1000;
  talvorin::setVariablePoolLink(&pool);
  if (call({"NOTESINIT", "Q"}) != "0" || call({"DatabaseCreate", "files.nsf"}) != "0" ||
      call({"DatabaseOpen", "files.nsf", "db"}) != "0")
    return 1;
  const std::string db = pool.variables["DB"];
  mkdir("in", 0700);
  auto &v = pool.variables;
  v["DOC.2.0"] = std::to_string(count);
  for (long i = 1; i <= count; ++i) {
    const std::string path = "in/f" + std::to_string(i) + ".txt";
    std::ofstream(path) << "attachment " << i << "\n";
    const std::string e = "DOC.2." + std::to_string(i);
    v[e + ".1"] = "$FILE";
    v[e + ".2"] = "TYPE_OBJECT";
    v[e + ".5"] = "ADD";
    v[e + ".3.1"] = "OBJECT_FILE";
    v[e + ".3.2"] = path;
  }
  const double attached = timed({"DocWrite", db, "doc", "NEW"});
  const std::string noteId = v["DOC.1"];
  const double read = timed({"DocRead", db, noteId, "back"});
  if (attached < 0 || read < 0 || v["BACK.2.0"] != std::to_string(count)) return 2;
  v["ONE.1"] = noteId;
  v["ONE.2.0"] = "1";
  v["ONE.2.1.1"] = "Note";
  v["ONE.2.1.2"] = "TYPE_TEXT";
  v["ONE.2.1.3"] = "x";
  v["ONE.2.1.5"] = "ADD";
  const double oneField = timed({"DocWrite", db, "one", "UPDATE"});
  v["GONE.1"] = noteId;
  v["GONE.2.0"] = std::to_string(count);
  for (long k = 1; k <= count; ++k) {
    const std::string e = "GONE.2." + std::to_string(k);
    v[e + ".1"] = "$FILE";
    v[e + ".2"] = "TYPE_OBJECT";
    v[e + ".5"] = "DELETE";
    v[e + ".3.1"] = "OBJECT_FILE";
    v[e + ".3.4"] = v["BACK.2." + std::to_string(count - k + 1) + ".3.4"];
  }
  const double detached = timed({"DocWrite", db, "gone", "UPDATE"});
  if (oneField < 0 || detached < 0) return 3;
  call({"DatabaseClose", db});
  call({"NOTESTERM"});
  talvorin::setVariablePoolLink(nullptr);
  std::printf("%ld %.3f %.3f %.3f %.3f\n", count, attached, read, oneField, detached);
  return 0;
}
