// Fuzz target: ID file contents through the runtime's parser. Properties: no
// crash or leak; a text that parses formats back to a text that parses to
// the same record; anything else is a status.
#include <cstdint>
#include <string>

#include "notes/api/status.h"
#include "notes/identity/id_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool same(const notesrt::IdFile &a, const notesrt::IdFile &b) {
  if (a.type != b.type || a.name != b.name || a.certifier != b.certifier || a.license != b.license ||
      a.created != b.created || a.expires != b.expires || a.password.has_value() != b.password.has_value())
    return false;
  return !a.password || (a.password->iterations == b.password->iterations && a.password->salt == b.password->salt &&
                         a.password->key == b.password->key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  notesrt::IdFile id;
  if (notesrt::parseIdFile(text, &id) != NOERROR) return 0;
  notesrt::IdFile again;
  FUZZ_REQUIRE(notesrt::parseIdFile(notesrt::formatIdFile(id), &again) == NOERROR);
  FUZZ_REQUIRE(same(id, again));
  return 0;
}
