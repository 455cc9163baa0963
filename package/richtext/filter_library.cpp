// Filter library names to files: the installed folder found from where the
// package library itself was loaded, so an installed tree can be moved.
#include "package/richtext/filter_library.h"

#include <dlfcn.h>

#include <cctype>

namespace talvorin {

std::string filtersDirectory() {
  Dl_info info{};
  std::string here;
  if (dladdr(reinterpret_cast<void *>(&filtersDirectory), &info) != 0 && info.dli_fname != nullptr)
    here = info.dli_fname;
  const size_t slash = here.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string(".") : here.substr(0, slash);
  return directory + "/talvorin/filters";
}

std::string resolveFilterLibrary(const std::string &name) {
  if (name.find('/') != std::string::npos) return name;
  std::string bare = !name.empty() && name[0] == '$' ? name.substr(1) : name;
  if (bare.empty() || bare == "." || bare == "..") return {};
  for (char &c : bare) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return filtersDirectory() + "/" + bare + ".so";
}

}  // namespace talvorin
