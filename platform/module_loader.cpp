// Module loading over dlopen/dlsym. RTLD_LOCAL keeps one library's symbols
// from resolving another's; RTLD_NOW makes a missing dependency a load failure
// instead of a crash at the first call.
#include "platform/module_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform {

// Each object owns at most one dlopen handle, null when nothing is loaded: load fills it, entry
// looks symbols up through it, and close gives it back. Keep the object alive while addresses
// obtained from entry are in use.
Module::~Module() { close(); }

// The source is emptied, or both destructors would dlclose one handle.
Module::Module(Module &&other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

Module &Module::operator=(Module &&other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

void Module::close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

ApiRet Module::load(const std::string &path, std::string *failure, size_t failureSize, Module *out) {
  auto explain = [&](const char *text) {
    if (failure == nullptr) return;
    failure->assign(text != nullptr ? text : "");
    // A size of 80 keeps at most 79 bytes; testing 0 first stops the subtraction from wrapping.
    if (failureSize == 0) failure->clear();
    else if (failure->size() > failureSize - 1) failure->resize(failureSize - 1);
  };
  struct stat info{};
  if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    explain(path.c_str());
    return ERROR_FILE_NOT_FOUND;
  }
  void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    explain(dlerror());
    return ERROR_BAD_FORMAT;
  }
  // Closing the old library only now leaves *out untouched when loading fails.
  out->close();
  out->handle_ = handle;
  explain("");
  return NO_ERROR;
}

ApiRet Module::entry(const char *name, void **address) const {
  *address = nullptr;
  if (handle_ == nullptr || name == nullptr) return ERROR_PROC_NOT_FOUND;
  dlerror();
  void *symbol = dlsym(handle_, name);
  // A symbol whose address is null also counts as not found.
  if (symbol == nullptr) return ERROR_PROC_NOT_FOUND;
  *address = symbol;
  return NO_ERROR;
}

}  // namespace platform
